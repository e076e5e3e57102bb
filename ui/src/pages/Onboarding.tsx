import { ArrowRight, Users } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
import { Button } from "../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../components/ui/card";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { Select } from "../components/ui/select";
import { errorText } from "../lib/bridge";
import { buildCreateClubDto, type ClubFormFields } from "../lib/clubForm";
import { CLUB_TYPES } from "../lib/labels";
import { setCurrentClub, setOnboarded } from "../store/appState";
import { createClub } from "../store/clubStore";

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

export function Onboarding() {
  const navigate = useNavigate();
  const [step, setStep] = useState<0 | 1>(0);
  const [form, setForm] = useState<ClubFormFields>(EMPTY_FORM);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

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
      setError("Bitte geben Sie einen Vereinsnamen ein.");
      return;
    }
    setError(null);
    setBusy(true);
    try {
      const club = await createClub(buildCreateClubDto(form));
      setCurrentClub(club.id, club.name);
      setOnboarded(true);
      navigate("/");
    } catch (err) {
      setError(errorText(err));
    } finally {
      setBusy(false);
    }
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
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-name">Vereinsname *</Label>
                  <Input id="club-name" placeholder="z.B. TSV Musterstadt 1920 e.V." autoFocus {...field("name")} />
                </div>
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-type">Vereinstyp</Label>
                  <Select id="club-type" options={CLUB_TYPES} {...field("clubType")} />
                </div>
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
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-street">Straße</Label>
                  <Input id="club-street" placeholder="Musterstraße 1" autoFocus {...field("street")} />
                </div>
                <div className="grid grid-cols-3 gap-3">
                  <div className="flex flex-col gap-2">
                    <Label htmlFor="club-zip">PLZ</Label>
                    <Input id="club-zip" placeholder="12345" {...field("zip")} />
                  </div>
                  <div className="col-span-2 flex flex-col gap-2">
                    <Label htmlFor="club-city">Ort</Label>
                    <Input id="club-city" placeholder="Musterstadt" {...field("city")} />
                  </div>
                </div>
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-email">E-Mail</Label>
                  <Input id="club-email" type="email" placeholder="info@tsv-musterstadt.de" {...field("email")} />
                </div>
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-phone">Telefon</Label>
                  <Input id="club-phone" placeholder="+49 123 456789" {...field("phone")} />
                </div>
                <div className="flex flex-col gap-2">
                  <Label htmlFor="club-founded">Gründungsjahr</Label>
                  <Input id="club-founded" type="number" placeholder="1920" {...field("foundedYear")} />
                </div>
                {error && (
                  <p role="alert" className="text-sm text-destructive">
                    {error}
                  </p>
                )}
                <div className="flex gap-3">
                  <Button variant="outline" onClick={() => setStep(0)}>
                    Zurück
                  </Button>
                  <Button type="submit" className="flex-1" disabled={busy}>
                    {busy ? "Wird erstellt..." : "Verein erstellen"}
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
