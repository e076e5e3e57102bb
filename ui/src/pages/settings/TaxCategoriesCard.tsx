import { Plus, Receipt, Trash2 } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { confirmDone } from "../../store/notices";
import { DEFAULT_TAX_CATEGORIES, parseTaxCategories } from "./settingsValues";
import { SettingsCard } from "./SettingsCard";

export function TaxCategoriesCard({ clubId }: { clubId: string }) {
  const list = useLoad(clubId, async () => parseTaxCategories(await getSetting(clubId, "tax_categories")), "get_setting tax_categories");
  const save = useAction((categories: string[]) => setSetting(clubId, "tax_categories", JSON.stringify(categories)), "save");
  const [draft, setDraft] = useState("");
  const categories = list.data ?? [];

  const add = () => {
    const text = draft.trim();
    if (text === "") return;
    list.setData((c) => [...(c ?? []), text]);
    setDraft("");
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      add();
    }
  };
  const store = async () => {
    const r = await save.run(categories);
    if (!r.ok) await messageBox(errorBoxText("Fehler: ", r.error));
    else confirmDone("Steuerliche Kategorien gespeichert.");
  };

  return (
    <SettingsCard
      title="Steuerliche Kategorien"
      icon={Receipt}
      description="Kategorien für die steuerliche Zuordnung im Kassenbuch (z.B. für gemeinnützige Vereine)."
      testId="tax-categories"
    >
      {list.error && <InlineNotice title="Die Kategorien konnten nicht geladen werden." error={list.error} />}
      {categories.length === 0 ? (
        <div className="flex flex-wrap items-center gap-3">
          <p className="text-sm text-muted-foreground">Keine Kategorien definiert.</p>
          <Button variant="outline" size="sm" onClick={() => list.setData(() => [...DEFAULT_TAX_CATEGORIES])}>
            Standardkategorien laden
          </Button>
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {categories.map((c, i) => (
            <li key={i} className="flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate rounded-md border px-3 py-2 text-sm" title={c}>
                {c}
              </span>
              <Button
                variant="ghost"
                size="icon"
                className="text-destructive hover:text-destructive"
                aria-label={`${c} entfernen`}
                onClick={() => list.setData((cur) => (cur ?? []).filter((_, k) => k !== i))}
              >
                <Trash2 aria-hidden="true" />
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <Input
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKey}
          placeholder="Neue Kategorie..."
          aria-label="Neue Kategorie"
          className="max-w-[20rem]"
        />
        <Button variant="outline" onClick={add}>
          <Plus aria-hidden="true" />
          Hinzufügen
        </Button>
      </div>
      <div>
        <Button onClick={() => void store()} disabled={save.busy}>
          {save.busy ? "Wird gespeichert..." : "Kategorien speichern"}
        </Button>
      </div>
    </SettingsCard>
  );
}
