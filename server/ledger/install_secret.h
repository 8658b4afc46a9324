#pragma once
// Per-install secrets: a random token handed to the app once, kept by the server only as its
// SHA-256 (a token of 256 random bits needs no slow hash), compared in constant time.
#include <string>
#include <string_view>

namespace server {

// 64 hex characters from the system's random source. Throws std::runtime_error when that fails.
std::string NewInstallSecret();
// Lower-case hex SHA-256 of `secret`.
std::string HashInstallSecret(std::string_view secret);
// Whether `secret` hashes to `hash`, in time independent of where they differ.
bool InstallSecretMatches(std::string_view secret, std::string_view hash);

}  // namespace server
