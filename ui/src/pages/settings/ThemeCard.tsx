import { Palette } from "lucide-react";
import { Button } from "../../components/ui/button";
import { explainError } from "../../lib/errors";
import { confirmDone, notify } from "../../store/notices";
import type { Theme } from "../../lib/theme";
import { setTheme, useAppState } from "../../store/appState";
import { SettingsCard } from "./SettingsCard";

export const THEMES: ReadonlyArray<{ value: Theme; label: string }> = [
  { value: "light", label: "Hell" },
  { value: "dark", label: "Dunkel" },
  { value: "system", label: "System" },
];

export function ThemeCard() {
  const theme = useAppState((s) => s.theme);
  // Shown at once; kept for the next start in the program's own settings.
  const choose = (next: Theme) => {
    setTheme(next, true).then(
      () => confirmDone("Darstellung gespeichert."),
      (e: unknown) => notify("Die Darstellung konnte nicht gespeichert werden.", explainError(e, "save")),
    );
  };
  return (
    <SettingsCard title="Darstellung" icon={Palette} testId="theme">
      <div className="flex flex-wrap gap-2">
        {THEMES.map((t) => (
          <Button
            key={t.value}
            variant={theme === t.value ? "default" : "outline"}
            aria-pressed={theme === t.value}
            onClick={() => choose(t.value)}
          >
            {t.label}
          </Button>
        ))}
      </div>
    </SettingsCard>
  );
}
