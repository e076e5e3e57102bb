import { useState } from "react";
import { getMemberGroups, listGroups } from "../../api/groups";
import type { CreateMemberDto, Member, UpdateMemberDto } from "../../api/members";
import { getSetting } from "../../api/settings";
import { DateField, Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { todayIso } from "../../lib/format";
import { ibanHint } from "../../lib/iban";
import { CustomFieldInputs } from "./CustomFieldInputs";
import { MandateFieldset } from "./MandateFieldset";
import { MemberGroupsField } from "./MemberGroupsField";
import { saveMember } from "./memberSave";
import { mandateFieldsOf } from "./mandateFields";
import { GENDER_OPTIONS, formProblem, withStatus, ROLE_OPTIONS, STATUS_OPTIONS, formFieldsOf, parseCustomValues, parseDefinitions, type MemberFormFields, withStored } from "./memberLogic";

export interface MemberFormProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The club the member belongs to (the current club, or the member's own on its page). */
  clubId: string;
  /** null for a new member. */
  member: Member | null;
  create: (record: CreateMemberDto) => Promise<Member>;
  update: (id: string, data: UpdateMemberDto) => Promise<Member>;
  /** After a successful save, with the saved record. */
  onSaved?: (member: Member) => void;
}

/** The member form: every opening starts afresh with the member's values and loads groups,
 * memberships and the club's own fields anew. */
export function MemberForm(props: MemberFormProps) {
  const [opening, setOpening] = useState(0);
  const [wasOpen, setWasOpen] = useState(props.open);
  if (props.open !== wasOpen) {
    setWasOpen(props.open);
    if (props.open) setOpening((n) => n + 1);
  }
  if (!props.open) return null;
  return <MemberFormBody key={opening} {...props} />;
}

function MemberFormBody({ open, onOpenChange, clubId, member, create, update, onSaved }: MemberFormProps) {
  const [fields, setFields] = useState<MemberFormFields>(() => formFieldsOf(member, todayIso()));
  const [customValues, setCustomValues] = useState<Record<string, string>>(() =>
    member ? parseCustomValues(member.custom_fields) : {},
  );
  const [mandate, setMandate] = useState(() => mandateFieldsOf(member));
  const [chosenState, setChosen] = useState<string[] | null>(null);
  const [invalid, setInvalid] = useState<string | null>(null);

  const groups = useLoad(clubId, () => listGroups(clubId), "list_groups");
  const memberGroups = useLoad(member ? member.id : null, () => getMemberGroups(member!.id), "get_member_groups");
  const definitionsText = useLoad(clubId, () => getSetting(clubId, "custom_fields"), "get_setting");
  const definitions = parseDefinitions(definitionsText.data);

  const initialIds = (memberGroups.data ?? []).map((g) => g.id);
  const chosen = chosenState ?? initialIds;
  const allGroups = groups.data ?? [];

  const set = (key: keyof MemberFormFields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));
  const text = (key: keyof MemberFormFields) => ({
    value: fields[key],
    onChange: (e: { target: { value: string } }) => set(key)(e.target.value),
  });

  const saving = useAction(
    () => saveMember({ clubId, member, fields, definitions, customValues, mandate, initialIds, chosen, create, update }),
    "save",
  );

  const submit = async () => {
    const problem = formProblem(fields);
    if (problem) {
      setInvalid(problem);
      return;
    }
    setInvalid(null);
    const result = await saving.run();
    if (!result.ok) return;
    onSaved?.(result.value);
    onOpenChange(false);
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={member ? "Mitglied bearbeiten" : "Neues Mitglied"}
      error={invalid ?? saving.error}
      busy={saving.busy}
      submitLabel={member ? "Speichern" : "Anlegen"}
      busyLabel="Wird gespeichert..."
      onSubmit={() => void submit()}
      className="max-h-[85vh] max-w-2xl"
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Vorname *">
          <Input {...text("first_name")} autoFocus />
        </Field>
        <Field label="Nachname *">
          <Input {...text("last_name")} />
        </Field>
        <Field label="E-Mail">
          <Input type="email" {...text("email")} />
        </Field>
        <Field label="Telefon">
          <Input {...text("phone")} />
        </Field>
      </div>
      <div className="grid gap-4 sm:grid-cols-3">
        <Field label="Geburtsdatum">
          <DateField value={fields.date_of_birth} onChange={set("date_of_birth")} />
        </Field>
        <Field label="Geschlecht">
          <Select {...text("gender")}>
            <option value="">Wählen...</option>
            {GENDER_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
            {fields.gender !== "" && !GENDER_OPTIONS.some((o) => o.value === fields.gender) && (
              <option value={fields.gender}>{fields.gender}</option>
            )}
          </Select>
        </Field>
        <Field label="Mitgliedsnr.">
          <Input {...text("member_number")} />
        </Field>
      </div>
      <div className="grid gap-4 sm:grid-cols-4">
        <Field label="Straße" className="sm:col-span-2">
          <Input {...text("address_street")} />
        </Field>
        <Field label="PLZ">
          <Input {...text("address_zip")} />
        </Field>
        <Field label="Ort">
          <Input {...text("address_city")} />
        </Field>
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Eintrittsdatum">
          <DateField value={fields.join_date} onChange={set("join_date")} />
        </Field>
        <Field
          label="Austrittsdatum"
          hint={fields.status === "exited" ? "Pflicht beim Status „Ausgetreten“; bitte prüfen." : undefined}
          hintTone="warning"
        >
          <DateField value={fields.exit_date} onChange={set("exit_date")} />
        </Field>
        <Field label="Rolle">
          <Select options={withStored(ROLE_OPTIONS, fields.role)} {...text("role")} />
        </Field>
        <Field label="Status">
          <Select
            options={withStored(STATUS_OPTIONS, fields.status)}
            value={fields.status}
            onChange={(e) => setFields((f) => withStatus(f, e.target.value, todayIso()))}
          />
        </Field>
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="IBAN" hint={ibanHint(fields.iban)} hintTone="warning">
          <Input placeholder="DE89 3704 0044 0532 0130 00" {...text("iban")} />
        </Field>
        <Field label="BIC">
          <Input placeholder="COBADEFFXXX" {...text("bic")} />
        </Field>
      </div>
      <MandateFieldset value={mandate} onChange={setMandate} />
      <Field label="Notizen">
        <Textarea className="min-h-[80px]" {...text("notes")} />
      </Field>

      {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
      {memberGroups.error && (
        <InlineNotice title="Die Gruppen des Mitglieds konnten nicht geladen werden." error={memberGroups.error} />
      )}
      <MemberGroupsField allGroups={allGroups} chosen={chosen} onChange={setChosen} />

      {definitionsText.error && (
        <InlineNotice title="Die eigenen Felder konnten nicht geladen werden." error={definitionsText.error} />
      )}
      <CustomFieldInputs definitions={definitions} values={customValues} onChange={setCustomValues} />
    </FormDialog>
  );
}
