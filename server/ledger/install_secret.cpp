/*
 * Makes install secrets, hashes them and checks a presented one against a hash, with OpenSSL
 * supplying the random bytes, SHA-256 and the comparison. Token and digest go through the same hex
 * encoder, and a failed OpenSSL call throws instead of returning a partial result.
 */
#include "server/ledger/install_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {

namespace {

// High nibble first: byte 0x3f becomes "3f", and 32 bytes give 64 characters.
std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::string NewInstallSecret() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for an install secret");
  return Hex(bytes, sizeof bytes);
}

std::string HashInstallSecret(std::string_view secret) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(secret.data(), secret.size(), digest, &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return Hex(digest, len);
}

bool InstallSecretMatches(std::string_view secret, std::string_view hash) {
  std::string computed = HashInstallSecret(secret);
  // The sizes are compared first because CRYPTO_memcmp reads hash.size() bytes from both buffers;
  // an empty hash therefore never matches.
  return computed.size() == hash.size() && CRYPTO_memcmp(computed.data(), hash.data(), hash.size()) == 0;
}

}  // namespace server
