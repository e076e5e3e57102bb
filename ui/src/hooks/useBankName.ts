import { useEffect, useState } from "react";
import { lookupBank } from "../api/banks";
import { compactIban, isValidIban } from "../lib/iban";

/**
 * The bank behind a German IBAN as typed ("Commerzbank, Köln"), or null while the IBAN is
 * incomplete, mistyped, foreign or unknown to the program's bank directory. Only a complete IBAN
 * with right check digits is looked up, so typing does not send a call per key.
 */
export function useBankName(iban: string): string | null {
  const compact = compactIban(iban);
  const ask = compact.startsWith("DE") && isValidIban(compact) ? compact : null;
  const [answer, setAnswer] = useState<{ iban: string; text: string | null } | null>(null);
  useEffect(() => {
    if (!ask) return;
    let live = true;
    lookupBank(ask).then(
      (bank) => {
        if (live) setAnswer({ iban: ask, text: bank ? [bank.bank_name, bank.place].filter(Boolean).join(", ") : null });
      },
      (e) => {
        // Only a hint: without it the field works as before.
        console.error("lookup_bank:", e);
        if (live) setAnswer({ iban: ask, text: null });
      },
    );
    return () => {
      live = false;
    };
  }, [ask]);
  return ask && answer?.iban === ask ? answer.text : null;
}
