// The SEPA direct-debit file (ISO 20022 pain.008.001.02) for selected fee items.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> sepa_commands();

}  // namespace talmora
