// Bank statements (camt.053, MT940): preview, import with matching to fees, the list of imports.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> bank_statement_commands();

}  // namespace talmora
