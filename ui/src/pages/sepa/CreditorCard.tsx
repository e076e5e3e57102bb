import { CreditCard } from "lucide-react";
import type { CollectionDateProposal } from "../../api/sepa";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { CheckboxField, DateField, Field } from "../../components/ui/form";
import { IbanField } from "../../components/ui/iban-field";
import { Input } from "../../components/ui/input";
import { formatDate } from "../../lib/format";

interface Props {
  iban: string;
  onIban: (iban: string) => void;
  bic: string;
  onBic: (bic: string) => void;
  creditorId: string;
  onCreditorId: (id: string) => void;
  collectionDate: string;
  /** A date the treasurer typed or picked. */
  onCollectionDate: (date: string) => void;
  /** The program's proposal, taken over by its button. */
  onProposedDate: (date: string) => void;
  /** Why the shown date was proposed instead of the first one; null once the user picked. */
  autoReason: string | null;
  proposal: CollectionDateProposal | null;
  remember: boolean;
  onRemember: (remember: boolean) => void;
}

/** The club's bank data as creditor and the collection date, checked against the bank calendar. */
export function CreditorCard({
  iban,
  onIban,
  bic,
  onBic,
  creditorId,
  onCreditorId,
  collectionDate,
  onCollectionDate,
  onProposedDate,
  autoReason,
  proposal,
  remember,
  onRemember,
}: Props) {
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <CreditCard className="h-5 w-5" aria-hidden="true" />
          SEPA-Lastschrift Export
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="grid gap-4 md:grid-cols-2">
          <IbanField
            label="Gläubiger-IBAN *"
            placeholder="DE89 3704 0044 0532 0130 00"
            value={iban}
            onChange={onIban}
          />
          <Field label="BIC">
            <Input placeholder="COBADEFFXXX" value={bic} onChange={(e) => onBic(e.target.value)} autoComplete="off" />
          </Field>
          <Field label="Gläubiger-ID *">
            <Input
              placeholder="DE98ZZZ09999999999"
              value={creditorId}
              onChange={(e) => onCreditorId(e.target.value)}
              autoComplete="off"
            />
          </Field>
          <Field label="Einzugsdatum *">
            <DateField
              value={collectionDate}
              onChange={onCollectionDate}
            />
          </Field>
        </div>
        {autoReason && (
          <p className="text-sm text-muted-foreground" data-testid="sepa-date-note">
            Einzugsdatum {formatDate(collectionDate)} vorgeschlagen. {autoReason}
          </p>
        )}
        {proposal?.reason && proposal.date !== collectionDate && (
          <div className="flex flex-wrap items-center gap-3 text-sm text-amber-700 dark:text-amber-400" data-testid="sepa-date-hint">
            <span>{proposal.reason}</span>
            <Button variant="outline" size="sm" onClick={() => onProposedDate(proposal.date)}>
              {formatDate(proposal.date)} übernehmen
            </Button>
          </div>
        )}
        <CheckboxField checked={remember} onChange={onRemember}>
          Für den nächsten Export merken
        </CheckboxField>
      </CardContent>
    </Card>
  );
}
