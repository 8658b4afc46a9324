/*
 * Turns textual client addresses into one 16-byte form so that IPv4 and IPv6 can be compared by
 * the same code. ToBytes does the parsing for everything else: CanonicalAddress and AddressKey
 * print the bytes back, while Parse stores them as blocks that Contains matches bit by bit.
 * ClientOf builds on both, canonicalizing each hop and asking Contains whether to look further
 * left. Text that does not parse yields no value, an unchanged key or no match, but makes Parse
 * throw.
 */
#include "server/http/client_address.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace server {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses an IPv4 or IPv6 address into 16 bytes (IPv4 as ::ffff:a.b.c.d).
bool ToBytes(std::string_view text, std::array<unsigned char, 16>& out, bool* is_v4 = nullptr) {
  std::string s(text);
  // Accepts the bracketed form too, so "[::1]" parses like "::1"; inet_pton itself knows no
  // brackets.
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    out.fill(0);
    out[10] = out[11] = 0xff;
    std::memcpy(out.data() + 12, &v4, 4);
    if (is_v4) *is_v4 = true;
    return true;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(out.data(), &v6, 16);
    if (is_v4) *is_v4 = false;
    return true;
  }
  return false;
}

bool IsMappedV4(const std::array<unsigned char, 16>& a) {
  for (int i = 0; i < 10; ++i) {
    if (a[i] != 0) return false;
  }
  return a[10] == 0xff && a[11] == 0xff;
}

}  // namespace

std::optional<std::string> CanonicalAddress(std::string_view text) {
  std::array<unsigned char, 16> bytes{};
  if (!ToBytes(Trim(text), bytes)) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  if (IsMappedV4(bytes)) {
    inet_ntop(AF_INET, bytes.data() + 12, buffer, sizeof(buffer));
  } else {
    inet_ntop(AF_INET6, bytes.data(), buffer, sizeof(buffer));
  }
  return std::string(buffer);
}

std::string AddressKey(std::string_view address) {
  std::array<unsigned char, 16> bytes{};
  if (!ToBytes(Trim(address), bytes)) return std::string(address);
  char buffer[INET6_ADDRSTRLEN] = {};
  if (IsMappedV4(bytes)) {
    inet_ntop(AF_INET, bytes.data() + 12, buffer, sizeof(buffer));
    return buffer;
  }
  // Clears the low 64 bits, so that all addresses of one /64 print the same key.
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  inet_ntop(AF_INET6, bytes.data(), buffer, sizeof(buffer));
  return std::string(buffer) + "/64";
}

TrustedProxies TrustedProxies::Parse(std::string_view list) {
  TrustedProxies out;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view entry = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    Block block;
    std::string_view address = entry;
    int prefix = -1;
    if (size_t slash = entry.find('/'); slash != std::string_view::npos) {
      address = entry.substr(0, slash);
      std::string bits(entry.substr(slash + 1));
      char* end = nullptr;
      long n = std::strtol(bits.c_str(), &end, 10);
      if (bits.empty() || *end != '\0' || n < 0) throw std::invalid_argument("\"" + std::string(entry) + "\" is not an address or CIDR block");
      prefix = static_cast<int>(n);
    }
    bool v4 = false;
    if (!ToBytes(address, block.address, &v4)) {
      throw std::invalid_argument("\"" + std::string(entry) + "\" is not an address or CIDR block");
    }
    int max = v4 ? 32 : 128;
    if (prefix > max) throw std::invalid_argument("\"" + std::string(entry) + "\": the prefix is longer than the address");
    block.prefix = (prefix < 0 ? max : prefix) + (v4 ? 96 : 0);
    out.blocks_.push_back(block);
  }
  return out;
}

bool TrustedProxies::Contains(std::string_view address) const {
  std::array<unsigned char, 16> a{};
  if (!ToBytes(Trim(address), a)) return false;
  for (const Block& b : blocks_) {
    int full = b.prefix / 8, rest = b.prefix % 8;
    if (std::memcmp(a.data(), b.address.data(), static_cast<size_t>(full)) != 0) continue;
    if (rest != 0) {
      auto mask = static_cast<unsigned char>(0xff << (8 - rest));
      if ((a[static_cast<size_t>(full)] & mask) != (b.address[static_cast<size_t>(full)] & mask)) continue;
    }
    return true;
  }
  return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer, std::string_view forwarded_for) const {
  std::string client = CanonicalAddress(peer).value_or(peer);
  if (blocks_.empty() || !Contains(client)) return client;
  // From the right: each hop we trust vouches for the one to its left.
  while (!forwarded_for.empty()) {
    size_t comma = forwarded_for.rfind(',');
    std::string_view entry = Trim(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
    forwarded_for = comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
    std::optional<std::string> hop = CanonicalAddress(entry);
    if (!hop) return client;  // a malformed entry: the last hop we could trust is the client
    client = *hop;
    if (!Contains(client)) return client;
  }
  // Reached when the header is empty, which gives the peer itself, or when every hop is trusted,
  // which gives the leftmost one.
  return client;
}

}  // namespace server
