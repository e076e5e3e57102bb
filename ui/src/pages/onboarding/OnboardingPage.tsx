import { ArrowRight, Users } from "lucide-react";
import { useState, type FormEvent } from "react";
import { Field } from "../../components/ui/form";
import { ErrorLine } from "../../components/ui/notice";
import { useAction } from "../../hooks/useAction";
import { useNavigate } from "react-router-dom";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { buildCreateClubDto, type ClubFormFields } from "../../lib/clubForm";
import { CLUB_TYPES } from "../../lib/labels";
import { setCurrentClub, setOnboarded } from "../../store/appState";
import { createClub } from "../../store/clubStore";

const EMPTY_FORM: ClubFormFields = {
  name: "",
  clubType: "sportverein",
  street: "",
  zip: "",
  city: "",
  email: "",
  phone: "",
  foundedYear: "",
};

export default function OnboardingPage() {
  const navigate = useNavigate();
  const [step, setStep] = useState<0 | 1>(0);
  const [form, setForm] = useState<ClubFormFields>(EMPTY_FORM);
  const [invalid, setInvalid] = useState<string | null>(null);
  const creating = useAction(createClub, "save");

  const field = (key: keyof ClubFormFields) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value })),
  });

  const nameGiven = form.name.trim() !== "";

  const next = (e: FormEvent) => {
    e.preventDefault();
    if (nameGiven) setStep(1);
  };

  const create = async (e: FormEvent) => {
    e.preventDefault();
    if (!nameGiven) {
      setInvalid("Bitte geben Sie einen Vereinsnamen ein.");
      return;
    }
    setInvalid(null);
    const result = await creating.run(buildCreateClubDto(form));
    if (!result.ok) return;
    setCurrentClub(result.value.id, result.value.name);
    setOnboarded(true);
    navigate("/");
  };

  return (
    <div className="flex min-h-full items-center justify-center bg-muted/40 px-4 py-10">
      <div className="flex w-full max-w-lg flex-col gap-6">
        <div className="flex flex-col items-center gap-3 text-center">
          <div className="flex h-16 w-16 items-center justify-center rounded-full bg-primary/10 text-primary">
            <Users className="h-8 w-8" aria-hidden="true" />
          </div>
          <h1 className="text-2xl font-bold">Willkommen beim Talmora</h1>
          <p className="text-muted-foreground">Verwalten Sie Ihren Verein einfach und effizient.</p>
        </div>

        {step === 0 ? (
          <Card>
            <CardHeader>
              <CardTitle>Verein erstellen</CardTitle>
              <CardDescription>Geben Sie die Grunddaten Ihres Vereins ein.</CardDescription>
            </CardHeader>
            <CardContent>
              <form className="flex flex-col gap-4" onSubmit={next}>
                <Field label="Vereinsname *">
                  <Input placeholder="z.B. TSV Musterstadt 1920 e.V." autoFocus {...field("name")} />
                </Field>
                <Field label="Vereinstyp">
                  <Select options={CLUB_TYPES} {...field("clubType")} />
                </Field>
                <Button type="submit" className="w-full" disabled={!nameGiven}>
                  Weiter
                  <ArrowRight aria-hidden="true" />
                </Button>
              </form>
            </CardContent>
          </Card>
        ) : (
          <Card>
            <CardHeader>
              <CardTitle>Adresse &amp; Kontakt</CardTitle>
              <CardDescription>Optional - können Sie später ergänzen.</CardDescription>
            </CardHeader>
            <CardContent>
              <form className="flex flex-col gap-4" onSubmit={create}>
                <Field label="Straße">
                  <Input placeholder="Musterstraße 1" autoFocus {...field("street")} />
                </Field>
                <div className="grid grid-cols-3 gap-3">
                  <Field label="PLZ">
                    <Input placeholder="12345" {...field("zip")} />
                  </Field>
                  <Field label="Ort" className="col-span-2">
                    <Input placeholder="Musterstadt" {...field("city")} />
                  </Field>
                </div>
                <Field label="E-Mail">
                  <Input type="email" placeholder="info@tsv-musterstadt.de" {...field("email")} />
                </Field>
                <Field label="Telefon">
                  <Input placeholder="+49 123 456789" {...field("phone")} />
                </Field>
                <Field label="Gründungsjahr">
                  <Input type="number" placeholder="1920" {...field("foundedYear")} />
                </Field>
                <ErrorLine error={invalid ?? creating.error} />
                <div className="flex gap-3">
                  <Button variant="outline" onClick={() => setStep(0)}>
                    Zurück
                  </Button>
                  <Button type="submit" className="flex-1" disabled={creating.busy}>
                    {creating.busy ? "Wird erstellt..." : "Verein erstellen"}
                  </Button>
                </div>
              </form>
            </CardContent>
          </Card>
        )}
      </div>
    </div>
  );
}
