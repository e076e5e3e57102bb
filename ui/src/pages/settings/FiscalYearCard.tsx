import { CalendarDays } from "lucide-react";
import { getSetting, setSetting } from "../../api/settings";
import { Field } from "../../components/ui/form";
import { ErrorLine } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirmDone } from "../../store/notices";
import { MONTH_NAMES } from "../../lib/format";
import { fiscalYearStart } from "./settingsValues";
import { SettingsCard } from "./SettingsCard";

export function FiscalYearCard({ clubId }: { clubId: string }) {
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
