import { CalendarDays, Database, ListChecks, Palette, Plus, Receipt, Settings, Trash2, type LucideIcon } from "lucide-react";
import { useState, type KeyboardEvent, type ReactNode } from "react";
import { deleteSampleClub, seedTestData } from "../../api/backup";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { chooseCurrentClub } from "../../store/restart";
import { SAMPLE_CLUB_NAME } from "../../lib/startClub";
import type { Club } from "../../api/clubs";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { ErrorLine, InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { confirmDone, notify } from "../../store/notices";
import { MONTH_NAMES } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import type { Theme } from "../../lib/theme";
import { setTheme, useAppState } from "../../store/appState";
import { fetchClubs, updateClub, useClubStore } from "../../store/clubStore";
import { BoardMemberCard } from "./BoardMemberCard";
import { TaxExemptionCard } from "./TaxExemptionCard";
import {
  DEFAULT_TAX_CATEGORIES,
  FIELD_TYPES,
  fieldNameFromLabel,
  fiscalYearStart,
  labelledFields,
  parseFieldDefinitions,
  parseTaxCategories,
  profileChanges,
  splitOptions,
  type FieldDefinition,
  type FieldType,
  type ProfileForm,
} from "./settingsValues";

function SettingsCard({
  title,
  icon: Icon,
  description,
  testId,
  children,
}: {
  title: string;
  icon: LucideIcon;
  description?: string;
  testId: string;
  children: ReactNode;
}) {
  return (
    <Card data-testid={testId}>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <Icon className="h-5 w-5" aria-hidden="true" />
          {title}
        </CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}

function profileOf(club: Club): ProfileForm {
  return {
    name: club.name,
    email: club.email ?? "",
    phone: club.phone ?? "",
    website: club.website ?? "",
    address_street: club.address_street ?? "",
    address_zip: club.address_zip ?? "",
    address_city: club.address_city ?? "",
  };
}

/** Filled from the club's record; the page gives it a new key whenever that record changes. */
function ProfileCard({ club }: { club: Club }) {
  const [form, setForm] = useState<ProfileForm>(() => profileOf(club));
  const save = useAction((data: ReturnType<typeof profileChanges>) => updateClub(club.id, data), "save");
  const text = (key: keyof ProfileForm, label: string, type = "text") => (
    <Field label={label}>
      <Input type={type} value={form[key]} onChange={(e) => setForm({ ...form, [key]: e.target.value })} />
    </Field>
  );
  return (
    <SettingsCard title="Vereinsprofil" icon={Settings} description="Grunddaten Ihres Vereins bearbeiten." testId="profile">
      {text("name", "Vereinsname *")}
      <div className="grid gap-4 sm:grid-cols-2">
        {text("email", "E-Mail", "email")}
        {text("phone", "Telefon", "tel")}
      </div>
      {text("website", "Website", "url")}
      <div className="grid gap-4 sm:grid-cols-4">
        <div className="sm:col-span-2">{text("address_street", "Straße")}</div>
        {text("address_zip", "PLZ")}
        {text("address_city", "Ort")}
      </div>
      <ErrorLine error={save.error} />
      <div>
        <Button
          onClick={() =>
            void save.run(profileChanges(form)).then((r) => {
              if (r.ok) confirmDone("Vereinsprofil gespeichert.");
            })
          }
          disabled={save.busy || form.name.trim() === ""}
        >
          {save.busy ? "Wird gespeichert..." : "Speichern"}
        </Button>
      </div>
    </SettingsCard>
  );
}

const THEMES: ReadonlyArray<{ value: Theme; label: string }> = [
  { value: "light", label: "Hell" },
  { value: "dark", label: "Dunkel" },
  { value: "system", label: "System" },
];

function ThemeCard() {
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

function FiscalYearCard({ clubId }: { clubId: string }) {
  const stored = useLoad(clubId, () => getSetting(clubId, "fiscal_year_start"), "get_setting fiscal_year_start");
  const save = useAction((month: string) => setSetting(clubId, "fiscal_year_start", month), "save");
  const month = fiscalYearStart(stored.data);
  const choose = async (next: string) => {
    stored.setData(() => next);
    const r = await save.run(next);
    // The list shows what is stored, so a month that could not be written goes back.
    if (!r.ok) stored.setData(() => month);
    else confirmDone("Beginn des Geschäftsjahres gespeichert.");
  };
  return (
    <SettingsCard
      title="Geschäftsjahr"
      icon={CalendarDays}
      description="Legen Sie fest, in welchem Monat Ihr Geschäftsjahr beginnt."
      testId="fiscal-year"
    >
      <Field label="Geschäftsjahr beginnt im" className="max-w-xs">
        <Select
          value={month}
          onChange={(e) => void choose(e.target.value)}
          options={MONTH_NAMES.map((m, i) => ({ value: String(i + 1), label: m }))}
        />
      </Field>
      <ErrorLine error={save.error} />
    </SettingsCard>
  );
}

function TaxCategoriesCard({ clubId }: { clubId: string }) {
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

/** What is stored of a definition: options only for a selection list. */
function storedDefinition(f: FieldDefinition): FieldDefinition {
  const { options, ...rest } = f;
  return f.type === "select" ? { ...rest, options: options ?? [] } : rest;
}

/**
 * The options of a selection list as one text. Every change splits the text into options at
 * once, but while the field has the focus it keeps the text as typed: shown split at every key,
 * a comma typed at the end would vanish before the next option could be typed after it.
 */
function OptionsInput({ options, onChange, id }: { options: string[]; onChange: (options: string[]) => void; id?: string }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <Input
      id={id}
      value={typed ?? options.join(", ")}
      placeholder="S, M, L, XL"
      onFocus={() => setTyped(options.join(", "))}
      onChange={(e) => {
        setTyped(e.target.value);
        onChange(splitOptions(e.target.value));
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

function CustomFieldsCard({ clubId }: { clubId: string }) {
  const list = useLoad(clubId, async () => parseFieldDefinitions(await getSetting(clubId, "custom_fields")), "get_setting custom_fields");
  const save = useAction((fields: FieldDefinition[]) => setSetting(clubId, "custom_fields", JSON.stringify(fields)), "save");
  const fields = list.data ?? [];

  const change = (index: number, update: Partial<FieldDefinition>) =>
    list.setData((cur) => (cur ?? []).map((f, i) => (i === index ? { ...f, ...update } : f)));
  const store = async () => {
    const kept = labelledFields(fields).map(storedDefinition);
    const r = await save.run(kept);
    if (r.ok) {
      list.setData(() => kept);
      confirmDone("Eigene Felder gespeichert.");
    } else await messageBox(errorBoxText("Fehler: ", r.error));
  };

  return (
    <SettingsCard
      title="Eigene Felder (Mitglieder)"
      icon={ListChecks}
      description="Definieren Sie zusätzliche Felder, die bei jedem Mitglied erfasst werden."
      testId="custom-fields"
    >
      {list.error && <InlineNotice title="Die eigenen Felder konnten nicht geladen werden." error={list.error} />}
      {fields.map((f, i) => (
        <div key={i} className="flex flex-wrap items-end gap-3 rounded-md border p-3" data-testid="custom-field">
          <Field label="Bezeichnung" className="min-w-40 flex-1">
            <Input
              value={f.label}
              placeholder="z.B. Trikotgröße"
              onChange={(e) => change(i, { label: e.target.value, name: fieldNameFromLabel(e.target.value) })}
            />
          </Field>
          <Field label="Typ" className="w-36">
            <Select value={f.type} onChange={(e) => change(i, { type: e.target.value as FieldType })} options={FIELD_TYPES} />
          </Field>
          {f.type === "select" && (
            <Field label="Optionen (kommagetrennt)" className="min-w-40 flex-1">
              <OptionsInput options={f.options ?? []} onChange={(options) => change(i, { options })} />
            </Field>
          )}
          <Button
            variant="ghost"
            size="icon"
            className="mb-0.5 text-destructive hover:text-destructive"
            aria-label="Feld entfernen"
            onClick={() => list.setData((cur) => (cur ?? []).filter((_, k) => k !== i))}
          >
            <Trash2 aria-hidden="true" />
          </Button>
        </div>
      ))}
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={() => list.setData((cur) => [...(cur ?? []), { name: "", label: "", type: "text" }])}>
          <Plus aria-hidden="true" />
          Feld hinzufügen
        </Button>
        <Button onClick={() => void store()} disabled={save.busy}>
          {save.busy ? "Wird gespeichert..." : "Felder speichern"}
        </Button>
      </div>
    </SettingsCard>
  );
}

function SampleDataCard() {
  const seed = useAction(seedTestData, "save");
  const remove = useAction(deleteSampleClub, "delete");
  const [asking, setAsking] = useState<"create" | "delete" | null>(null);
  const sample = useClubStore((s) => s.clubs.find((c) => c.name === SAMPLE_CLUB_NAME));
  const create = async () => {
    const r = await seed.run();
    if (!r.ok) {
      await messageBox(errorBoxText("Fehler: ", r.error));
      return;
    }
    // The club worked on stays the current one; the sample club joins the club list.
    await fetchClubs();
    confirmDone(`${r.value}. Wechseln Sie über die Vereinsauswahl in der Seitenleiste zum Beispielverein.`);
  };
  const removeSample = async (id: string) => {
    const r = await remove.run(id);
    if (!r.ok) {
      await messageBox(errorBoxText("Fehler: ", r.error));
      return;
    }
    await chooseCurrentClub();
    confirmDone("Der Beispielverein wurde gelöscht.");
  };
  return (
    <SettingsCard
      title="Testdaten"
      icon={Database}
      description="Erstellen Sie einen Beispielverein mit 30 Mitgliedern, Gruppen, Terminen und Buchungen."
      testId="sample-data"
    >
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={() => setAsking("create")} disabled={seed.busy || remove.busy}>
          Testdaten erstellen
        </Button>
        {sample && (
          <Button variant="outline" className="text-destructive" onClick={() => setAsking("delete")} disabled={seed.busy || remove.busy}>
            <Trash2 aria-hidden="true" />
            Beispielverein löschen
          </Button>
        )}
      </div>
      <ConfirmDialog
        open={asking === "create"}
        onOpenChange={(open) => !open && setAsking(null)}
        title="Beispielverein anlegen?"
        description={`Es wird ein eigener Beispielverein „${SAMPLE_CLUB_NAME}“ mit 30 erfundenen Mitgliedern, Gruppen, Terminen und Buchungen angelegt. Ihr eigener Verein und seine Daten bleiben unverändert, und Sie arbeiten weiter in ihm. Zum Beispielverein wechseln Sie über die Vereinsauswahl in der Seitenleiste; hier können Sie ihn später wieder löschen.`}
        confirmLabel="Beispielverein anlegen"
        onConfirm={() => void create()}
      />
      <ConfirmDialog
        open={asking === "delete" && !!sample}
        onOpenChange={(open) => !open && setAsking(null)}
        title="Beispielverein löschen?"
        description={`Der Beispielverein „${SAMPLE_CLUB_NAME}“ wird mit allen seinen Mitgliedern, Gruppen, Terminen, Beiträgen, Buchungen, Nachrichten und Dokumenten gelöscht. Andere Vereine bleiben unverändert. Dies kann nicht rückgängig gemacht werden.`}
        confirmLabel="Beispielverein löschen"
        variant="destructive"
        onConfirm={() => sample && void removeSample(sample.id)}
      />
    </SettingsCard>
  );
}

export default function SettingsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const club = useClubStore((s) => s.clubs.find((c) => c.id === clubId));
  return (
    <>
      <PageHeader title={title} />
      <div className="flex max-w-[42rem] flex-col gap-6 p-6">
        {club && <ProfileCard key={`${club.id} ${club.updated_at}`} club={club} />}
        <ThemeCard />
        {clubId && (
          <>
            <BoardMemberCard clubId={clubId} />
            <FiscalYearCard clubId={clubId} />
            <TaxCategoriesCard clubId={clubId} />
            <TaxExemptionCard clubId={clubId} />
            <CustomFieldsCard clubId={clubId} />
          </>
        )}
        <SampleDataCard />
      </div>
    </>
  );
}
