// The PDF reports: cash report and member list (donation receipts: donation_receipts.hpp).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> report_commands();

}  // namespace talmora
