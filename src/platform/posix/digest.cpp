/*
 * Computes SHA-256 of a byte string through OpenSSL's one-shot EVP_Digest.
 */
#include "platform/digest.hpp"

#include <openssl/evp.h>

namespace talmora::platform {

std::optional<Sha256> sha256(std::string_view data) {
  Sha256 digest{};
  unsigned int size = 0;
  // Any OpenSSL failure, or a length other than the digest array's size, yields nullopt.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace talmora::platform
