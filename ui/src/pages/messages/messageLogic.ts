// The rules of the message screens that do not depend on the page: option lists, who acts as
// sender, the badge look, poll shares and the record a composed message is sent as.

import type { CreateMessageDto } from "../../api/messages";

export const MESSAGE_TYPE_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "announcement", label: "Ankündigung" },
  { value: "info", label: "Information" },
  { value: "urgent", label: "Dringend" },
];

export const RECIPIENT_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "all", label: "Alle Mitglieder" },
  { value: "group", label: "Gruppe" },
  { value: "role_board", label: "Vorstand" },
  { value: "role_admin", label: "Administratoren" },
];

/** The list's longer type label ("Information"); an unknown type is shown as stored. */
export function listTypeLabel(type: string): string {
  return MESSAGE_TYPE_OPTIONS.find((o) => o.value === type)?.label ?? type;
}

/**
 * The type decides the colour in every place a message appears (list, page, dashboard), so one
 * message never looks different in two places.
 */
export function typeBadgeVariant(type: string): "destructive" | "outline" {
  return type === "urgent" ? "destructive" : "outline";
}

interface MemberLike {
  id: string;
  status: string;
  role: string;
}

// Office holders are the natural authors of club announcements.
const OFFICE_ROLES = new Set(["board", "treasurer", "admin"]);

/** Who may write or vote: the club's active members, in the order they were loaded. */
export function activeMembers<M extends MemberLike>(members: readonly M[]): M[] {
  return members.filter((m) => m.status === "active");
}

/** The preselected sender: the first active office holder, else the first active member. */
export function defaultSenderId(members: readonly MemberLike[]): string {
  const active = members.filter((m) => m.status === "active");
  return (active.find((m) => OFFICE_ROLES.has(m.role)) ?? active[0])?.id ?? "";
}

export interface OptionResult {
  votes: number;
  /** Share of all votes of the poll, 0–100, unrounded (the bar's width). */
  share: number;
  /** The share as shown: rounded to a whole number. */
  percent: number;
}

/** Shares of a poll's options; a poll without votes gives 0 for every option. */
export function pollResults(voteCounts: readonly number[]): { total: number; options: OptionResult[] } {
  const total = voteCounts.reduce((sum, n) => sum + n, 0);
  return {
    total,
    options: voteCounts.map((votes) => {
      const share = total > 0 ? (votes / total) * 100 : 0;
      return { votes, share, percent: Math.round(share) };
    }),
  };
}

export interface ComposeForm {
  authorId: string;
  title: string;
  content: string;
  messageType: string;
  targetType: string;
  groupId: string;
}

/** The `message` record of `create_message` for a filled-in compose form. */
export function composeRecord(clubId: string, form: ComposeForm): CreateMessageDto {
  const record: CreateMessageDto = {
    club_id: clubId,
    author_id: form.authorId,
    title: form.title.trim(),
    content: form.content.trim(),
    message_type: form.messageType,
    target_type: form.targetType,
  };
  // A group message without a chosen group still records that it was meant for a group.
  if (form.targetType === "group") record.target_id = form.groupId;
  return record;
}

/** "1 Stimme", "0 Stimmen", "2 Stimmen". */
export function votesText(count: number): string {
  return count === 1 ? "1 Stimme" : `${count.toLocaleString("de-DE")} Stimmen`;
}

/** Who a message is for, in words: "Alle Mitglieder", "Gruppe Jugend", or a removed group. */
export function recipientsText(
  message: { target_type: string; target_id: string | null },
  groups: ReadonlyArray<{ id: string; name: string }>,
): string {
  if (message.target_type !== "group") return "Alle Mitglieder";
  const group = groups.find((g) => g.id === message.target_id);
  return group ? `Gruppe ${group.name}` : "eine gelöschte Gruppe";
}
