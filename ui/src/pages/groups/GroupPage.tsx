import { ArrowLeft, Pencil, Trash2, UserMinus, UserPlus, Users } from "lucide-react";
import { useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import {
  DEFAULT_GROUP_COLOR,
  deleteGroup,
  getGroup,
  getGroupMembers,
  removeMemberFromGroup,
  updateGroup,
  type Group,
  type GroupMember,
} from "../../api/groups";
import { addMembersToGroup } from "../../api/members";
import { MemberPicker } from "../../components/member-picker";
import { inform } from "../../store/notices";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { DataTable, type Column } from "../../components/ui/data-table";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { StatCard } from "../../components/ui/stat-card";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { errorBoxText, explainError, type ActionKind } from "../../lib/errors";
import { roleLabel, statusLabel } from "../../lib/labels";
import { ColorField } from "./ColorField";
import { memberStatusVariant } from "../members/memberLogic";
import { groupFields } from "./groupLogic";

const failed = (e: unknown, kind: ActionKind) => window.alert(errorBoxText("Fehler: ", explainError(e, kind)));

export default function GroupPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const group = useLoad(id, () => getGroup(id), "get_group");
  const members = useLoad(id, () => getGroupMembers(id), "get_group_members");
  const [editOpen, setEditOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [picked, setPicked] = useState<string[]>([]);
  const [toRemove, setToRemove] = useState<GroupMember | null>(null);
  const g = group.data;
  const list = members.data ?? [];

  const reload = () => Promise.all([group.reload(), members.reload()]);

  const remove = async (m: GroupMember) => {
    try {
      await removeMemberFromGroup(id, m.id);
    } catch (e) {
      failed(e, "groupMembership");
    }
    await reload();
  };

  const addPicked = async () => {
    try {
      const r = await addMembersToGroup(picked, id);
      inform(r.added === 1 ? "1 Mitglied hinzugefügt." : `${r.added} Mitglieder hinzugefügt.`);
      setPicked([]);
    } catch (e) {
      failed(e, "groupMembership");
    }
    await reload();
  };

  const openAdd = () => {
    setPicked([]);
    setAddOpen(true);
  };

  const doDelete = async () => {
    try {
      await deleteGroup(id);
      navigate("/groups");
    } catch (e) {
      failed(e, "deleteGroup");
    }
  };

  if (!g) {
    return (
      <>
        <PageHeader title="Gruppe" />
        {group.error ? (
          <div className="p-6">
            <InlineNotice title="Die Gruppe konnte nicht geladen werden." error={group.error} />
          </div>
        ) : (
          <FullSpinner />
        )}
      </>
    );
  }

  const columns: Column<GroupMember>[] = [
    {
      id: "name",
      header: "Name",
      cell: (m) => (
        <span className="block max-w-[16rem] truncate font-medium" title={`${m.first_name} ${m.last_name}`}>
          {`${m.first_name} ${m.last_name}`}
        </span>
      ),
    },
    {
      id: "email",
      header: "E-Mail",
      className: "hidden lg:table-cell",
      cell: (m) => (
        <span className="block max-w-[16rem] truncate" title={m.email ?? undefined}>
          {m.email || "–"}
        </span>
      ),
    },
    { id: "role", header: "Rolle", cell: (m) => <Badge variant="outline">{roleLabel(m.role)}</Badge> },
    {
      id: "status",
      header: "Status",
      cell: (m) => <Badge variant={memberStatusVariant(m.status)}>{statusLabel(m.status)}</Badge>,
    },
    {
      id: "action",
      header: "Aktion",
      className: "text-right",
      cell: (m) => (
        <Button
          variant="ghost"
          size="icon"
          aria-label={`${m.first_name} ${m.last_name} aus der Gruppe entfernen`}
          onClick={() => setToRemove(m)}
        >
          <UserMinus />
        </Button>
      ),
    },
  ];

  const active = list.filter((m) => m.status === "active").length;
  const memberIds = list.map((m) => m.id);

  return (
    <>
      <PageHeader
        title={g.name}
        actions={
          <>
            <Button variant="outline" size="sm" onClick={() => setEditOpen(true)}>
              <Pencil aria-hidden="true" />
              Bearbeiten
            </Button>
            <Button variant="outline" size="sm" className="text-destructive hover:text-destructive" onClick={() => setConfirming(true)}>
              <Trash2 aria-hidden="true" />
              Löschen
            </Button>
            <Button variant="outline" size="sm" onClick={() => navigate("/groups")}>
              <ArrowLeft aria-hidden="true" />
              Zurück
            </Button>
          </>
        }
      />
      <div className="mx-auto flex w-full max-w-[56rem] flex-col gap-4 p-4 md:p-6">
        {members.error && <InlineNotice title="Die Mitglieder der Gruppe konnten nicht geladen werden." error={members.error} />}
        {/* The description gets two columns' width: in a third of a narrow window a long German
            word such as "Fußballabteilung" would be broken in the middle. */}
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
          <StatCard title="Mitglieder" value={list.length} icon={Users} loading={members.loading && !members.data} />
          <StatCard title="Aktiv" value={active} icon={Users} loading={members.loading && !members.data} />
          <Card className="flex items-start gap-3 p-4 sm:col-span-2" data-testid="group-description">
            {g.color && (
              <span className="mt-0.5 h-6 w-6 shrink-0 rounded-full" style={{ backgroundColor: g.color }} data-testid="group-dot" />
            )}
            <div className="min-w-0">
              <p className="text-sm text-muted-foreground">Beschreibung</p>
              <p className="whitespace-pre-line break-words text-sm">{g.description || "Keine Beschreibung"}</p>
            </div>
          </Card>
        </div>
        <Card>
          <CardHeader className="flex-row items-center justify-between gap-2 pb-3">
            <CardTitle className="text-base">Mitglieder ({list.length})</CardTitle>
            <Button variant="outline" size="sm" onClick={openAdd}>
              <UserPlus aria-hidden="true" />
              Hinzufügen
            </Button>
          </CardHeader>
          <CardContent>
            {list.length === 0 && !members.loading ? (
              <p className="text-sm text-muted-foreground">Keine Mitglieder in dieser Gruppe.</p>
            ) : (
              <DataTable
                rows={list}
                columns={columns}
                rowId={(m) => m.id}
                emptyText="Keine Mitglieder in dieser Gruppe."
                loading={members.loading}
                className="max-h-[60vh]"
                data-testid="group-members"
              />
            )}
          </CardContent>
        </Card>
      </div>

      <Dialog open={addOpen} onOpenChange={setAddOpen}>
        <DialogContent className="max-w-xl">
          <DialogHeader>
            <DialogTitle>Mitglied hinzufügen</DialogTitle>
            <DialogDescription>Aktive Mitglieder, die noch nicht in der Gruppe sind.</DialogDescription>
          </DialogHeader>
          <MemberPicker
            clubId={g.club_id}
            mode="multiple"
            value={picked}
            onChange={(ids) => setPicked(ids)}
            excludeIds={memberIds}
            label="Mitglieder für die Gruppe"
          />
          <DialogFooter>
            <Button variant="outline" onClick={() => setAddOpen(false)}>
              Schließen
            </Button>
            <Button disabled={picked.length === 0} onClick={() => void addPicked()}>
              <UserPlus aria-hidden="true" />
              {picked.length === 1 ? "1 Mitglied hinzufügen" : `${picked.length} Mitglieder hinzufügen`}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      <ConfirmDialog
        open={toRemove !== null}
        onOpenChange={(o) => !o && setToRemove(null)}
        title="Aus der Gruppe entfernen?"
        description={toRemove ? `${toRemove.first_name} ${toRemove.last_name} aus der Gruppe „${g.name}“ entfernen? Das Mitglied selbst bleibt erhalten.` : ""}
        confirmLabel="Entfernen"
        onConfirm={() => {
          if (toRemove) void remove(toRemove);
        }}
      />

      <EditGroupDialog open={editOpen} onOpenChange={setEditOpen} group={g} onSaved={(changed) => group.setData(() => changed)} />

      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Gruppe löschen"
        description="Die Gruppe und alle Zuordnungen werden unwiderruflich gelöscht. Mitglieder bleiben erhalten."
        confirmLabel="Löschen"
        variant="destructive"
        onConfirm={() => void doDelete()}
      />
    </>
  );
}

function EditGroupDialog({
  open,
  onOpenChange,
  group,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  group: Group;
  onSaved: (group: Group) => void;
}) {
  if (!open) return null;
  return <EditGroupBody onOpenChange={onOpenChange} group={group} onSaved={onSaved} />;
}

function EditGroupBody({
  onOpenChange,
  group,
  onSaved,
}: {
  onOpenChange: (open: boolean) => void;
  group: Group;
  onSaved: (group: Group) => void;
}) {
  const [name, setName] = useState(group.name);
  const [description, setDescription] = useState(group.description ?? "");
  const [color, setColor] = useState(group.color ?? DEFAULT_GROUP_COLOR);
  const saving = useAction(updateGroup, "save");

  const save = async () => {
    const data = groupFields(name, description, color, group.description);
    const result = await saving.run(group.id, data);
    if (!result.ok) return;
    onSaved({ ...group, ...data });
    onOpenChange(false);
  };

  return (
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title="Gruppe bearbeiten"
      error={saving.error}
      busy={saving.busy}
      submitLabel="Speichern"
      busyLabel="Wird gespeichert..."
      submitDisabled={name.trim() === ""}
      onSubmit={() => void save()}
    >
      <Field label="Name *">
        <Input value={name} onChange={(e) => setName(e.target.value)} autoFocus />
      </Field>
      <Field label="Beschreibung">
        <Textarea value={description} onChange={(e) => setDescription(e.target.value)} />
      </Field>
      <Field label="Farbe">
        <ColorField value={color} onChange={setColor} wide />
      </Field>
    </FormDialog>
  );
}
