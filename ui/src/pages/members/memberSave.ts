import { addMemberToGroup, removeMemberFromGroup } from "../../api/groups";
import type { CreateMemberDto, Member, UpdateMemberDto } from "../../api/members";
import { mandateFieldsOf, mandateRecord, type MandateFields } from "./mandateFields";
import { buildMemberRecord, groupChanges, type MemberFormFields, type parseDefinitions } from "./memberLogic";

export interface MemberSave {
  clubId: string;
  /** null for a new member. */
  member: Member | null;
  fields: MemberFormFields;
  definitions: ReturnType<typeof parseDefinitions>;
  customValues: Record<string, string>;
  mandate: MandateFields;
  /** The member's groups as loaded, and as chosen in the form. */
  initialIds: string[];
  chosen: string[];
  create: (record: CreateMemberDto) => Promise<Member>;
  update: (id: string, data: UpdateMemberDto) => Promise<Member>;
}

/** Stores the form: the record, then the group changes (a new member's groups need its id). */
export async function saveMember({ clubId, member, fields, definitions, customValues, mandate, initialIds, chosen, create, update }: MemberSave) {
  const record = {
    ...buildMemberRecord(clubId, fields, definitions, customValues),
    ...mandateRecord(mandate, member ? mandateFieldsOf(member) : null),
  };
  if (member) {
    const { club_id: _club, ...data } = record;
    void _club;
    const saved = await update(member.id, data);
    const { add, remove } = groupChanges(initialIds, chosen);
    await Promise.all([
      ...add.map((g) => addMemberToGroup(g, member.id)),
      ...remove.map((g) => removeMemberFromGroup(g, member.id)),
    ]);
    return saved;
  }
  // A new member's exit date is written by an update: creating takes none.
  const { exit_date: exitDate, ...createRecord } = record;
  let saved = await create(createRecord);
  if (exitDate) saved = await update(saved.id, { exit_date: exitDate });
  // A new member's groups need its identifier, so they follow the creation.
  await Promise.all(chosen.map((g) => addMemberToGroup(g, saved.id)));
  return saved;
}
