import { ArrowLeft, Calendar, CreditCard, Hash, Mail, MapPin, Pencil, Phone, Trash2, User, Users } from "lucide-react";
import type { ReactNode } from "react";
import type { GroupSummary } from "../../api/groups";
import type { Member } from "../../api/members";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DetailRow } from "../../components/ui/detail-row";
import { formatDate } from "../../lib/format";
import { roleLabel, statusLabel } from "../../lib/labels";
import { fullName, genderLabel, zipCity } from "./memberLogic";

export interface MemberDetailProps {
  member: Member;
  groups: readonly GroupSummary[];
  /** Name of the member's fee category, when one is known. */
  feeCategory?: string | null;
  onBack: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

function DetailCard({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <Card className={className} data-testid={`detail-${title}`}>
      <CardHeader className="pb-3">
        <CardTitle className="text-base">{title}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2 break-words">{children}</CardContent>
    </Card>
  );
}

export function GroupBadges({ groups }: { groups: readonly GroupSummary[] }) {
  if (groups.length === 0) return <p className="text-sm text-muted-foreground">Keiner Gruppe zugeordnet.</p>;
  return (
    <div className="flex flex-wrap gap-2">
      {groups.map((g) => (
        <Badge
          key={g.id}
          variant="outline"
          className="gap-1"
          style={g.color ? { borderColor: g.color, color: g.color } : undefined}
        >
          <Users className="h-3 w-3" aria-hidden="true" />
          {g.name}
        </Badge>
      ))}
    </div>
  );
}

export function MemberDetail({ member: m, groups, feeCategory, onBack, onEdit, onDelete }: MemberDetailProps) {
  return (
    <div className="flex flex-col gap-4" data-testid="member-detail">
      <div className="flex flex-wrap items-center gap-3">
        <Button variant="ghost" size="icon" aria-label="Zurück" onClick={onBack}>
          <ArrowLeft />
        </Button>
        <div className="min-w-0 flex-1">
          <p className="truncate text-xl font-bold" title={fullName(m)}>
            {fullName(m)}
          </p>
          <p className="text-sm text-muted-foreground">Mitgliedsnr. {m.member_number || "–"}</p>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" onClick={onEdit}>
            <Pencil aria-hidden="true" />
            Bearbeiten
          </Button>
          <Button variant="destructive" onClick={onDelete}>
            <Trash2 aria-hidden="true" />
            Löschen
          </Button>
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <Badge variant={m.status === "active" ? "success" : "secondary"}>{statusLabel(m.status)}</Badge>
        <Badge variant="outline">{roleLabel(m.role)}</Badge>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <DetailCard title="Persönliche Daten">
          <DetailRow label="Vorname" value={m.first_name} icon={User} />
          <DetailRow label="Nachname" value={m.last_name} icon={User} />
          <DetailRow label="Geburtsdatum" value={formatDate(m.date_of_birth)} icon={Calendar} />
          <DetailRow label="Geschlecht" value={genderLabel(m.gender)} />
        </DetailCard>
        <DetailCard title="Kontaktdaten">
          <DetailRow label="E-Mail" value={m.email} icon={Mail} />
          <DetailRow label="Telefon" value={m.phone} icon={Phone} />
          <DetailRow label="Straße" value={m.address_street} icon={MapPin} />
          <DetailRow label="PLZ / Ort" value={zipCity(m)} />
        </DetailCard>
        <DetailCard title="Mitgliedschaft">
          <DetailRow label="Mitgliedsnr." value={m.member_number} icon={Hash} />
          <DetailRow label="Eintrittsdatum" value={formatDate(m.join_date)} icon={Calendar} />
          <DetailRow label="Austrittsdatum" value={formatDate(m.exit_date)} icon={Calendar} />
          <DetailRow label="Status" value={statusLabel(m.status)} />
          <DetailRow label="Rolle" value={roleLabel(m.role)} />
          {feeCategory && <DetailRow label="Beitrag" value={feeCategory} icon={CreditCard} />}
        </DetailCard>
        <DetailCard title="Bankverbindung">
          <DetailRow label="IBAN" value={m.iban} icon={CreditCard} />
          <DetailRow label="BIC" value={m.bic} />
        </DetailCard>
        <DetailCard title="Gruppen">
          <GroupBadges groups={groups} />
        </DetailCard>
        <DetailCard title="Notizen" className="md:col-span-2">
          {m.notes ? (
            <p className="whitespace-pre-line text-sm">{m.notes}</p>
          ) : (
            <p className="text-sm text-muted-foreground">Keine Notizen vorhanden.</p>
          )}
        </DetailCard>
      </div>
    </div>
  );
}
