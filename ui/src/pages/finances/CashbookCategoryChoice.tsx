// Which cash-book category each kind of booked statement entry gets, when the import also books
// into the cash book. Starts on the usual three; any booking category of the cash book may be
// chosen instead.
import type { BankCashbookCategories } from "../../api/bankStatements";
import { Field } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { BOOKING_CATEGORIES } from "../cashbook/cashbookLogic";

export const DEFAULT_CASHBOOK_CATEGORIES: BankCashbookCategories = {
  payment: "Mitgliedsbeiträge",
  return: "Rücklastschrift",
  charges: "Bankgebühren",
};

const KINDS: ReadonlyArray<{ key: keyof BankCashbookCategories; label: string }> = [
  { key: "payment", label: "Zahlungseingänge" },
  { key: "return", label: "Rücklastschriften" },
  { key: "charges", label: "Bankgebühren" },
];

export function CashbookCategoryChoice({
  value,
  onChange,
}: {
  value: BankCashbookCategories;
  onChange: (next: BankCashbookCategories) => void;
}) {
  return (
    <div className="grid gap-3 sm:grid-cols-3" data-testid="bank-cashbook-categories">
      {KINDS.map(({ key, label }) => {
        const names = [...new Set([DEFAULT_CASHBOOK_CATEGORIES[key], ...BOOKING_CATEGORIES])];
        return (
          <Field key={key} label={`Kategorie für ${label}`}>
            <Select
              value={value[key]}
              onChange={(e) => onChange({ ...value, [key]: e.target.value })}
              options={names.map((n) => ({ value: n, label: n }))}
            />
          </Field>
        );
      })}
    </div>
  );
}
