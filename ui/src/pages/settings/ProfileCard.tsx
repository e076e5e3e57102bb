import { Settings } from "lucide-react";
import { useState } from "react";
import type { Club } from "../../api/clubs";
import { Button } from "../../components/ui/button";
import { Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { ErrorLine } from "../../components/ui/notice";
import { useAction } from "../../hooks/useAction";
import { confirmDone } from "../../store/notices";
import { updateClub } from "../../store/clubStore";
import { profileChanges, type ProfileForm } from "./settingsValues";
import { SettingsCard } from "./SettingsCard";

export function profileOf(club: Club): ProfileForm {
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
export function ProfileCard({ club }: { club: Club }) {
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
