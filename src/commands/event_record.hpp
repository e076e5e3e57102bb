// The event record, declared once (see core/record_description.hpp): every event read selects it,
// create_event inserts and update_event changes what it marks. Cancelling has its own command.
#pragma once

#include <string_view>

#include "core/record_description.hpp"

namespace talmora {

inline constexpr FieldDescription kEventRecord[] = {
    // clang-format off
    // name, column, JSON name, type, on create, updatable, nullable, fallback
    {"id",              "id",              "id",              FieldType::text,      OnInsert::computed, false, false},
    {"club_id",         "club_id",         "club_id",         FieldType::text,      OnInsert::required, false, false},
    {"title",           "title",           "title",           FieldType::text,      OnInsert::required, true,  false},
    {"description",     "description",     "description",     FieldType::text,      OnInsert::optional, true},
    {"event_type",      "event_type",      "event_type",      FieldType::text,      OnInsert::optional, true,  false, "general"},
    {"location",        "location",        "location",        FieldType::text,      OnInsert::optional, true},
    // A date (YYYY-MM-DD) or a local date and time (YYYY-MM-DDTHH:MM[:SS]).
    {"start_date",      "start_date",      "start_date",      FieldType::text,      OnInsert::required, true,  false},
    {"end_date",        "end_date",        "end_date",        FieldType::text,      OnInsert::optional, true},
    {"all_day",         "all_day",         "all_day",         FieldType::integer32, OnInsert::optional, true,  false, "0"},
    {"recurrence_rule", "recurrence_rule", "recurrence_rule", FieldType::text,      OnInsert::optional, true},
    {"group_id",        "group_id",        "group_id",        FieldType::text,      OnInsert::optional, true},
    {"created_by",      "created_by",      "created_by",      FieldType::text,      OnInsert::optional, false},
    {"cancelled",       "cancelled",       "cancelled",       FieldType::integer,   OnInsert::computed, false, false},
    {"cancel_reason",   "cancel_reason",   "cancel_reason",   FieldType::text,      OnInsert::computed, false},
    {"created_at",      "created_at",      "created_at",      FieldType::text,      OnInsert::computed, false, false},
    {"updated_at",      "updated_at",      "updated_at",      FieldType::text,      OnInsert::computed, false, false},
    // clang-format on
};

}  // namespace talmora
