// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "platform/digest.hpp"

namespace talmora::platform {

// Hashes data with SHA-256 through CNG, and returns nullopt if any step fails.
std::optional<Sha256> sha256(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
    return std::nullopt;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t left = data.size();
  while (ok && left > 0) {
    // BCryptHashData takes a ULONG length, so the data goes in chunks of 1 GiB: 3 GiB takes three
    // calls.
    ULONG chunk = left > 0x40000000 ? 0x40000000 : static_cast<ULONG>(left);
    ok = BCryptHashData(hash, const_cast<PUCHAR>(bytes), chunk, 0) == 0;
    bytes += chunk;
    left -= chunk;
  }
  Sha256 digest{};
  if (ok) ok = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) == 0;
  // The hash and the provider are released whether hashing succeeded or failed.
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) return std::nullopt;
  return digest;
}

}  // namespace talmora::platform
