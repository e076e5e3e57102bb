import { describe, expect, it } from "vitest";
import { callEnded, callStarted, onPendingCalls, pendingCalls } from "./pendingCalls";

describe("pending calls", () => {
  it("counts overlapping calls and tells every listener, never below zero", () => {
    const seen: number[] = [];
    const stop = onPendingCalls((n) => seen.push(n));
    callStarted();
    callStarted();
    callEnded();
    callEnded();
    callEnded();
    stop();
    callStarted();
    expect(seen).toEqual([1, 2, 1, 0, 0]);
    expect(pendingCalls()).toBe(1);
    callEnded();
  });
});
