// The fee list and the cash book a screen at a time: one sorted, filtered page with the count
// of all matches (and, for the fee list, the ids of every match for selecting across pages).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

// list_member_fees_detailed: every fee item matching the fee list's filters (and periodStart),
// in the fee list's sort (default: latest due date first), without paging; for the fee items of
// one member and the open items a bank transfer may pay.
JsonText list_member_fees_detailed(AppDb& app, const Args& args);

std::span<const Command> finance_page_commands();

}  // namespace talmora
