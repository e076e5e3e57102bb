// "Per E-Mail senden": the message as drafts for the user's own mail program, the recipients in
// blind copy, split into parts a mail program takes; each part is opened by its own click.
import { Check, Mail } from "lucide-react";
import { useMemo, useState } from "react";
import { getMessageMailRecipients } from "../../api/messages";
import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { InlineNotice } from "../../components/ui/notice";
import { Spinner } from "../../components/ui/spinner";
import { Textarea } from "../../components/ui/textarea";
import { useLoad } from "../../hooks/useLoad";
import { openMailDraft } from "../../lib/dialogs";
import { explainError } from "../../lib/errors";
import { notify } from "../../store/notices";
import { MAIL_MAX_ADDRESSES, batchLabel, invalidAddressText, missingAddressText, planMailBatches } from "./mailDraft";

export interface MailDraftTarget {
  messageId: string;
  subject: string;
  body: string;
  /** Who the message is for, in words ("Gruppe Jugend"). */
  recipients: string;
  /** Shown first when the message was published by the same click. */
  published?: boolean;
}

const inWindow = () => window.webkit?.messageHandlers?.talmora !== undefined;

export function MailDraftDialog({ target, onClose }: { target: MailDraftTarget | null; onClose: () => void }) {
  return (
    <Dialog open={target !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-xl">{target && <MailDraftContent key={target.messageId} target={target} onClose={onClose} />}</DialogContent>
    </Dialog>
  );
}

function MailDraftContent({ target, onClose }: { target: MailDraftTarget; onClose: () => void }) {
  const recipients = useLoad(target.messageId, () => getMessageMailRecipients(target.messageId), "get_message_mail_recipients");
  const plan = useMemo(
    () => (recipients.data ? planMailBatches(recipients.data.addresses, target.subject, target.body) : null),
    [recipients.data, target.subject, target.body],
  );
  const [opened, setOpened] = useState<ReadonlySet<number>>(new Set());

  const open = (index: number, url: string) => {
    setOpened((s) => new Set(s).add(index));
    // In the window the program starts the mail program; in the browser the link itself does.
    if (!inWindow()) return false;
    openMailDraft(url).catch((e: unknown) => notify("Das E-Mail-Programm konnte nicht geöffnet werden.", explainError(e, "openFile")));
    return true;
  };

  const count = plan?.batches.length ?? 0;
  const invalid = plan ? invalidAddressText(plan.invalid) : null;
  return (
    <>
      <DialogHeader>
        <DialogTitle>Per E-Mail senden</DialogTitle>
        <DialogDescription>
          {`„${target.subject}“ an ${target.recipients}: Ihr E-Mail-Programm öffnet einen Entwurf mit den Empfängern in Blindkopie (BCC). Prüfen Sie ihn und senden Sie ihn dort ab.`}
        </DialogDescription>
      </DialogHeader>
      {target.published && (
        <p className="text-sm" role="status">
          Die Nachricht wurde veröffentlicht.
        </p>
      )}
      {recipients.error && <InlineNotice title="Die E-Mail-Adressen konnten nicht geladen werden." error={recipients.error} />}
      {recipients.loading && (
        <div className="flex justify-center p-4">
          <Spinner className="h-6 w-6" />
        </div>
      )}
      {recipients.data && plan && (
        <div className="flex flex-col gap-3 text-sm" data-testid="mail-plan">
          <p data-testid="mail-missing">{missingAddressText(recipients.data.without_address)}</p>
          {invalid && (
            <p className="break-words text-amber-700 dark:text-amber-400" data-testid="mail-invalid">
              {invalid}
            </p>
          )}
          {count === 0 ? (
            <p className="font-medium" data-testid="mail-none">
              Keiner der Empfänger hat eine gültige E-Mail-Adresse. Es gibt nichts per E-Mail zu senden.
            </p>
          ) : (
            <>
              {count > 1 && (
                <p data-testid="mail-parts-hint">
                  {`Die ${plan.batches.reduce((n, b) => n + b.addresses.length, 0)} Adressen passen nicht in eine einzige E-Mail (höchstens ${MAIL_MAX_ADDRESSES} Empfänger je E-Mail). Öffnen Sie die ${count} Teile nacheinander und senden Sie jeden Entwurf ab.`}
                </p>
              )}
              <ul className="flex flex-col gap-2">
                {plan.batches.map((b, i) => (
                  <li key={i} className="flex items-center gap-2">
                    <a
                      href={b.url}
                      data-testid="mail-part"
                      onClick={(e) => {
                        if (open(i, b.url)) e.preventDefault();
                      }}
                      className="inline-flex h-9 items-center gap-2 rounded-md border border-input bg-background px-3 text-sm font-medium hover:bg-accent hover:text-accent-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
                    >
                      <Mail className="h-4 w-4" aria-hidden="true" />
                      {batchLabel(i, count, b.addresses.length)}
                    </a>
                    {opened.has(i) && (
                      <span className="flex items-center gap-1 text-xs text-muted-foreground">
                        <Check className="h-3 w-3" aria-hidden="true" />
                        geöffnet
                      </span>
                    )}
                  </li>
                ))}
              </ul>
            </>
          )}
          {plan.shortened && (
            <div className="flex flex-col gap-1">
              <p className="text-amber-700 dark:text-amber-400" data-testid="mail-shortened">
                Der Text ist für einen E-Mail-Entwurf zu lang und wurde im Entwurf gekürzt ([…]). Kopieren Sie den vollständigen Text von hier in die E-Mail:
              </p>
              <Textarea readOnly value={target.body} aria-label="Vollständiger Text" className="min-h-[6rem]" />
            </div>
          )}
        </div>
      )}
      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Schließen
        </Button>
      </DialogFooter>
    </>
  );
}
