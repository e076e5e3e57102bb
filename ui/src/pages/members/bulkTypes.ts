// What the bulk actions of the member list share: the selection they act on, the plan a form
// reports and the outcome a change hands back.
import type { ReactNode } from "react";
import type { Group } from "../../api/groups";

export interface BulkContext {
  clubId: string;
  /** The selected members' ids (across every page of the list). */
  memberIds: readonly string[];
  groups: readonly Group[];
}

export interface BulkOutcome {
  /** The notice after the change, e.g. "3 Mitglieder auf „Inaktiv“ gesetzt." */
  notice: string;
  /** Takes the change back; resolves to the notice after it. */
  undo?: () => Promise<string>;
}

export interface BulkPlan {
  /** The question, naming the number of members and the change. */
  question: string;
  /** The confirm button's text. */
  confirmLabel: string;
  run: () => Promise<BulkOutcome>;
}

export interface BulkFormProps {
  ctx: BulkContext;
  /** The plan once the choice is complete, null while it is not. */
  onPlan: (plan: BulkPlan | null) => void;
}

export interface BulkAction {
  id: string;
  /** The button in the bar above the list, ending in "…". */
  label: string;
  /** The dialog's title. */
  title: string;
  available?: (ctx: BulkContext) => boolean;
  Form: (props: BulkFormProps) => ReactNode;
}

