import type { InputHTMLAttributes } from "react";
import { useBankName } from "../../hooks/useBankName";
import { ibanHint } from "../../lib/iban";
import { Field } from "./form";
import { Input } from "./input";

type IbanFieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> & {
  label: string;
  value: string;
  onChange: (value: string) => void;
  className?: string;
};

/**
 * An IBAN as typed, with a warning below while its check digits are wrong (it never blocks
 * saving) and, for a German IBAN, the bank's name once the program knows it.
 */
export function IbanField({ label, value, onChange, className, ...props }: IbanFieldProps) {
  const warning = ibanHint(value);
  const bank = useBankName(value);
  return (
    <Field
      label={label}
      className={className}
      hint={warning ?? (bank ? <span data-testid="bank-name">Bank: {bank}</span> : undefined)}
      hintTone={warning ? "warning" : "muted"}
    >
      <Input
        value={value}
        onChange={(e) => onChange(e.target.value)}
        autoComplete="off"
        spellCheck={false}
        {...props}
      />
    </Field>
  );
}
