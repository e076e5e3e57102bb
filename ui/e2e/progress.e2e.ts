import { writeFileSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// Long work shows how far it has come, from the program, and "Abbrechen" leaves the data as it
// was. The program runs slowed down (every row 40 ms) so that the progress can be seen.

test.use({ clubs: ["Alpha e.V."], serverEnv: { TALMORA_SLOW_STEP_MS: "40" } });

interface Stored {
  last_name: string;
}

test("a member import shows its progress, and Abbrechen stores nothing", async ({ page, server }) => {
  const club = clubId(server);
  addMember(server, club, { first_name: "Erst", last_name: "Mitglied" });
  const file = path.join(server.dataHome, "viele.csv");
  const lines = Array.from({ length: 300 }, (_, i) => `Vorname${i};Nachname${i}`);
  writeFileSync(file, ["Vorname;Nachname", ...lines].join("\n") + "\n", "utf8");
  const dialogs = await answerDialogs(page, { open: file });

  await page.goto(`${server.url}#/members`);
  await expect(page.getByTestId("member-count")).toHaveText("1 von 1 Mitgliedern");
  await page.getByRole("button", { name: "Importieren" }).click();
  await page.getByRole("dialog", { name: "Import prüfen" }).getByRole("button", { name: "Nur neue anlegen" }).click();

  // The program's own label with the count, and the bar moving.
  const panel = page.getByTestId("task-progress");
  await expect(panel.getByTestId("task-progress-label")).toHaveText(/^Mitglieder werden importiert … \d+ von 300$/);
  const done = async () => Number(/… (\d+) von/.exec((await panel.getByTestId("task-progress-label").textContent()) ?? "")?.[1] ?? -1);
  const first = await done();
  await expect.poll(done).toBeGreaterThan(first);
  await panel.getByRole("button", { name: "Abbrechen" }).click();

  await expect.poll(() => dialogs.messages.length).toBe(1);
  expect(dialogs.messages[0]).toBe("Der Import wurde abgebrochen. Es wurde nichts geändert.");
  await expect(panel).toHaveCount(0);
  const stored = server.call<Stored[]>("list_members", { clubId: club, filters: {} });
  expect(stored.map((m) => m.last_name)).toEqual(["Mitglied"]);
  await expect(page.getByTestId("member-count")).toHaveText("1 von 1 Mitgliedern");
});
