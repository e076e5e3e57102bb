// The rules of the message screens that do not depend on the page: option lists, who acts as
// sender, the badge look, poll shares and the record a composed message is sent as.

import type { CreateMessageDto } from "../../api/messages";

export const MESSAGE_TYPE_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "announcement", label: "Ankündigung" },
  { value: "info", label: "Information" },
  { value: "urgent", label: "Dringend" },
];

export const RECIPIENT_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "all", label: "Alle Mitglieder" },
  { value: "group", label: "Gruppe" },
  { value: "role_board", label: "Vorstand" },
  { value: "role_admin", label: "Administratoren" },
];

/** The list's longer type label ("Information"); an unknown type is shown as stored. */
export function listTypeLabel(type: string): string {
  return MESSAGE_TYPE_OPTIONS.find((o) => o.value === type)?.label ?? type;
}

/**
 * The type decides the colour in every place a message appears (list, page, dashboard), so one
 * message never looks different in two places.
 */
export function typeBadgeVariant(type: string): "destructive" | "outline" {
  return type === "urgent" ? "destructive" : "outline";
}

export interface OptionResult {
  votes: number;
  /** Share of all votes of the poll, 0–100, unrounded (the bar's width). */
  share: number;
  /** The share as shown: rounded to a whole number. */
  percent: number;
}

/** Shares of a poll's options; a poll without votes gives 0 for every option. */
export function pollResults(voteCounts: readonly number[]): { total: number; options: OptionResult[] } {
  const total = voteCounts.reduce((sum, n) => sum + n, 0);
  return {
    total,
    options: voteCounts.map((votes) => {
      const share = total > 0 ? (votes / total) * 100 : 0;
      return { votes, share, percent: Math.round(share) };
    }),
  };
}

export interface ComposeForm {
  authorId: string;
  title: string;
  content: string;
  messageType: string;
  targetType: string;
  groupId: string;
}

/** The `message` record of `create_message` for a filled-in compose form. */
export function composeRecord(clubId: string, form: ComposeForm): CreateMessageDto {
  const record: CreateMessageDto = {
    club_id: clubId,
    author_id: form.authorId,
    title: form.title.trim(),
    content: form.content.trim(),
    message_type: form.messageType,
    target_type: form.targetType,
  };
  // A group message without a chosen group still records that it was meant for a group.
  if (form.targetType === "group") record.target_id = form.groupId;
  return record;
}

/** "1 Stimme", "0 Stimmen", "2 Stimmen". */
export function votesText(count: number): string {
  return count === 1 ? "1 Stimme" : `${count.toLocaleString("de-DE")} Stimmen`;
}

/** Who a message is for, in words: "Alle Mitglieder", "Gruppe Jugend", "Vorstand", or a removed group. */
export function recipientsText(
  message: { target_type: string; target_id: string | null },
  groups: ReadonlyArray<{ id: string; name: string }>,
): string {
  if (message.target_type === "role_board") return "Vorstand";
  if (message.target_type === "role_admin") return "Administratoren";
  if (message.target_type !== "group") return "Alle Mitglieder";
  const group = groups.find((g) => g.id === message.target_id);
  return group ? `Gruppe ${group.name}` : "eine gelöschte Gruppe";
}

export interface PollForm {
  question: string;
  /** The answers in their order; the form starts with two empty ones. */
  options: string[];
  multipleChoice: boolean;
  /** "YYYY-MM-DD" or "" for none. */
  closesAt: string;
}

export const EMPTY_POLL: PollForm = { question: "", options: ["", ""], multipleChoice: false, closesAt: "" };

/** At least this many answers; the remove buttons stop there. */
export const MIN_POLL_OPTIONS = 2;

/**
 * What keeps a poll from being published, in German, or null: a question, at least two answers,
 * none empty, none twice (without case and surrounding blanks), no closing date in the past.
 */
export function pollProblem(poll: PollForm, today: string): string | null {
  if (poll.question.trim() === "") return "Bitte geben Sie die Frage der Umfrage ein.";
  const seen = new Set<string>();
  for (const [i, raw] of poll.options.entries()) {
    const label = raw.trim();
    if (label === "") return `Antwort ${i + 1} der Umfrage ist leer. Bitte füllen oder entfernen Sie sie.`;
    const folded = label.toLocaleLowerCase("de-DE");
    if (seen.has(folded)) return `Die Antwort „${label}“ steht zweimal in der Umfrage.`;
    seen.add(folded);
  }
  if (poll.options.length < MIN_POLL_OPTIONS) return "Eine Umfrage braucht mindestens zwei Antworten.";
  if (poll.closesAt !== "" && poll.closesAt < today) return "Das Enddatum der Umfrage liegt in der Vergangenheit.";
  return null;
}

/** The `poll` record of `publish_message` for a checked poll form. */
export function pollRecord(poll: PollForm): { question: string; options: string[]; multiple_choice: boolean; closes_at?: string } {
  const record: { question: string; options: string[]; multiple_choice: boolean; closes_at?: string } = {
    question: poll.question.trim(),
    options: poll.options.map((o) => o.trim()),
    multiple_choice: poll.multipleChoice,
  };
  if (poll.closesAt !== "") record.closes_at = poll.closesAt;
  return record;
}
