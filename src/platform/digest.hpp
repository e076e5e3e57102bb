// SHA-256 from the operating system's own cryptography (libcrypto on Linux, CNG on Windows).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace talmora::platform {

using Sha256 = std::array<unsigned char, 32>;

// The digest of `data`; nothing when the system cannot compute it.
std::optional<Sha256> sha256(std::string_view data);

}  // namespace talmora::platform
