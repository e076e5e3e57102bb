import { call } from "./client";

/**
 * The keys the interface keeps per club, and "last_backup_at", which the program writes itself
 * after every successful backup (the time in UTC, under every club).
 */
export type SettingKey =
  | "fiscal_year_start"
  | "tax_categories"
  | "custom_fields"
  | "sepa_creditor"
  | "last_backup_at"
  /** The member the program acts as: sender of messages, voter and commenter; "" for none. */
  | "board_member_id"
  | TaxSettingKey;

/** The club's tax exemption, which every donation receipt cites; the program reads these. */
export type TaxSettingKey =
  | "tax_office"
  | "tax_number"
  /** "exemption_notice" or "assessment_60a" */
  | "tax_notice_kind"
  /** YYYY-MM-DD */
  | "tax_notice_date"
  | "tax_purposes"
  /** "true" or "false" */
  | "tax_fees_confirmable";

/** A club's own member field ("custom_fields" setting). */
export interface CustomFieldDefinition {
  name: string;
  label: string;
  type: "text" | "number" | "date" | "select" | string;
  options?: string[];
}

/** null when the club has no value for the key. */
export const getSetting = (clubId: string, key: SettingKey) => call<string | null>("get_setting", { clubId, key });
export const setSetting = (clubId: string, key: SettingKey, value: string) =>
  call<null>("set_setting", { clubId, key, value });

/** Preferences of the program itself, kept across starts: the club worked on, the colour scheme. */
export type AppPreferenceKey = "current_club_id" | "theme";
export const getAppPreference = (key: AppPreferenceKey) => call<string | null>("get_app_preference", { key });
/** A null value removes the preference. */
export const setAppPreference = (key: AppPreferenceKey, value: string | null) =>
  call<null>("set_app_preference", { key, value });
