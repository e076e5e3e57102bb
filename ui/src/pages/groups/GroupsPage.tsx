import { Plus, Users, UsersRound } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router-dom";
import { DEFAULT_GROUP_COLOR, createGroup, getGroupMemberCounts, listGroups } from "../../api/groups";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { EmptyState } from "../../components/ui/empty-state";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { ColorField } from "./ColorField";
import { groupColor, groupFields, memberCountText, unusedColor } from "./groupLogic";

export default function GroupsPage() {
  const title = useRouteTitle();
  const navigate = useNavigate();
  const clubId = useAppState((s) => s.currentClubId);
  const groups = useLoad(clubId, () => listGroups(clubId!), "list_groups");
  const counts = useLoad(clubId, () => getGroupMemberCounts(clubId!), "get_group_member_counts");
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [color, setColor] = useState(DEFAULT_GROUP_COLOR);
  const creating = useAction(createGroup, "save");

  const create = async () => {
    if (!clubId) return;
    const result = await creating.run({ club_id: clubId, ...groupFields(name, description, color), leader_id: null });
    if (!result.ok) return;
    setOpen(false);
    setName("");
    setDescription("");
    void groups.reload();
    void counts.reload();
  };

  const newButton = (label: string) => (
    <Button
      size="sm"
      onClick={() => {
        creating.clearError();
        // A new group gets a colour no other group has, so the cards stay apart.
        setColor(unusedColor((groups.data ?? []).map((g) => g.color)));
        setOpen(true);
      }}
    >
      <Plus aria-hidden="true" />
      {label}
    </Button>
  );

  const list = groups.data ?? [];
  return (
    <>
      <PageHeader title={title} actions={newButton("Neue Gruppe")} />
      <div className="flex flex-col gap-4 p-4 md:p-6">
        {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
        {groups.loading && list.length === 0 ? (
          <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3" aria-label="Wird geladen">
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-20 animate-pulse rounded-lg bg-muted" />
            ))}
          </div>
        ) : list.length === 0 && !groups.error ? (
          <EmptyState
            icon={UsersRound}
            title="Keine Gruppen"
            description="Erstellen Sie Gruppen und Abteilungen, um Mitglieder zu organisieren."
            action={newButton("Gruppe erstellen")}
          />
        ) : (
          <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid="group-grid">
            {list.map((g) => (
              <Card
                key={g.id}
                role="link"
                tabIndex={0}
                className="flex cursor-pointer items-start gap-3 p-4 transition-shadow hover:shadow-md focus:outline-none focus-visible:ring-2 focus-visible:ring-ring"
                onClick={() => navigate(`/groups/${g.id}`)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") navigate(`/groups/${g.id}`);
                }}
                data-testid="group-card"
              >
                <span
                  className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-white"
                  style={{ backgroundColor: groupColor(g.color) }}
                  data-testid="group-circle"
                >
                  <Users className="h-4 w-4" aria-hidden="true" />
                </span>
                <div className="min-w-0">
                  <p className="break-words font-semibold">
                    {g.name}
                  </p>
                  <p className="text-sm text-muted-foreground" data-testid="group-count">
                    {counts.data ? memberCountText(counts.data[g.id] ?? 0) : "\u00a0"}
                  </p>
                  {g.description && <p className="line-clamp-3 break-words text-sm text-muted-foreground">{g.description}</p>}
                </div>
              </Card>
            ))}
          </div>
        )}
      </div>
      <FormDialog
        open={open}
        onOpenChange={setOpen}
        title="Neue Gruppe"
        error={creating.error}
        busy={creating.busy}
        submitLabel="Erstellen"
        busyLabel="Wird erstellt..."
        submitDisabled={name.trim() === ""}
        onSubmit={() => void create()}
      >
        <Field label="Name *">
          <Input placeholder="z.B. Jugend, Senioren, Vorstand" value={name} onChange={(e) => setName(e.target.value)} autoFocus />
        </Field>
        <Field label="Beschreibung">
          <Textarea placeholder="Optionale Beschreibung..." value={description} onChange={(e) => setDescription(e.target.value)} />
        </Field>
        <Field label="Farbe">
          <ColorField value={color} onChange={setColor} />
        </Field>
      </FormDialog>
    </>
  );
}
