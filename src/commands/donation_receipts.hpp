// Donation receipts: issuing single and collective receipts, the register of issued receipts
// with their stored copies, and duplicates of them.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> donation_receipt_commands();

}  // namespace talmora
