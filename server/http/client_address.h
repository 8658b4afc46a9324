#pragma once
// The real client address behind trusted reverse proxies. A request whose peer is one of the
// configured proxies takes its client from X-Forwarded-For: the entries are read from the
// right (the hop nearest to us) and trusted proxies are skipped; the first address that is not
// a trusted proxy is the client. A peer that is not a trusted proxy is the client whatever the
// header says, so nobody can choose the address the rate limits and caps count.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class TrustedProxies {
 public:
  // `list`: comma-separated addresses and CIDR blocks ("127.0.0.1, 10.0.0.0/8, fd00::/8").
  // Throws std::invalid_argument naming the entry that does not parse.
  static TrustedProxies Parse(std::string_view list);

  bool empty() const { return blocks_.empty(); }
  bool Contains(std::string_view address) const;
  // The client of a request from `peer` carrying `forwarded_for` (the header's value; several
  // headers joined with commas).
  std::string ClientOf(const std::string& peer, std::string_view forwarded_for) const;

 private:
  struct Block {
    std::array<unsigned char, 16> address{};  // IPv4 as IPv4-mapped IPv6
    int prefix = 128;
  };
  std::vector<Block> blocks_;
};

// "1.2.3.4", "::1", "::ffff:1.2.3.4" (as 1.2.3.4), or nothing when `text` is no address.
std::optional<std::string> CanonicalAddress(std::string_view text);

// What per-address limits and caps count: an IPv4 address as it is, an IPv6 address by its
// /64 network ("2001:db8:1:2::/64"), since one subscriber is handed a whole /64 and could
// otherwise pick a fresh address for every request. Anything else is returned unchanged.
std::string AddressKey(std::string_view address);

}  // namespace server
