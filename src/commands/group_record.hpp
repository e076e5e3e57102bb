// The group record, declared once (see core/record_description.hpp): list_groups and get_group
// read it, create_group inserts and update_group changes what it marks.
#pragma once

#include <string_view>

#include "core/record_description.hpp"

namespace talmora {

inline constexpr FieldDescription kGroupRecord[] = {
    // clang-format off
    // name, column, JSON name, type, on create, updatable, nullable
    {"id",          "id",          "id",          FieldType::text, OnInsert::computed, false, false},
    {"club_id",     "club_id",     "club_id",     FieldType::text, OnInsert::required, false, false},
    {"name",        "name",        "name",        FieldType::text, OnInsert::required, true,  false},
    {"description", "description", "description", FieldType::text, OnInsert::optional, true},
    {"color",       "color",       "color",       FieldType::text, OnInsert::optional, true},
    // A member of the same club (checked by the commands).
    {"leader_id",   "leader_id",   "leader_id",   FieldType::text, OnInsert::optional, true},
    {"created_at",  "created_at",  "created_at",  FieldType::text, OnInsert::computed, false, false},
    {"updated_at",  "updated_at",  "updated_at",  FieldType::text, OnInsert::computed, false, false},
    // clang-format on
};

}  // namespace talmora
