// The text form of spreadsheet cell values and of dates found in member lists.
//
// Member lists come from many programs; the same birth date may arrive as a date cell, as a
// serial number with a date format, or as the text "12.04.1961". Everything that is clearly a
// date ends up as YYYY-MM-DD so that birthdays, ages and fee runs can use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talmora::spreadsheet {

// Whole numbers without a decimal part ("101", "34117"), others in their shortest decimal form
// ("0.1", "-2.75"). Not-a-number and infinities give an empty text.
std::string number_text(double value);

// "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when the time of day is not midnight.
std::string date_time_text(int year, int month, int day, int hour, int minute, double second);
// "HH:MM:SS".
std::string time_text(int hour, int minute, double second);

// A serial day number (days since `origin`, fraction = time of day) as date text; seconds are
// rounded to the nearest whole second. nullopt when the number is outside the years 1..9999.
// The origin 1899-12-30 is the 1900 date system with its 29 February 1900 (serial 60), which
// comes back as the text "29.02.1900", never as a date; 1904-01-01 is the 1904 date system.
std::optional<std::string> serial_date_text(double serial, int origin_year, int origin_month,
                                            int origin_day);
std::optional<std::string> serial_time_text(double serial);

// What a number format shows: the date, only a time of day, or a plain number.
enum class FormatKind { number, date, time };
// Built-in format identifiers of the spreadsheet file format.
FormatKind builtin_format_kind(size_t id);
// A format code such as "yyyy\-mm\-dd", "DD.MM.YY", "h:mm" or "#,##0.00".
FormatKind format_code_kind(std::string_view code);

// "D.M.YYYY" or "DD.MM.YYYY" naming a real calendar day -> "YYYY-MM-DD"; nullopt otherwise.
std::optional<std::string> german_date_to_iso(std::string_view text);

// Whitespace (ASCII and Unicode spaces such as U+00A0) removed from both ends.
std::string trim(std::string_view text);

}  // namespace talmora::spreadsheet
