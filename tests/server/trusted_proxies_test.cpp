// The client address behind reverse proxies: X-Forwarded-For is believed only from a trusted
// proxy, read from the nearest hop outwards, so nobody can pick the address limits count.
#include <gtest/gtest.h>

#include "server/config/config.h"
#include "server/http/client_address.h"
#include "server/support/http_client.h"
#include "server/support/json.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

using server::TrustedProxies;

TEST(TrustedProxies, TheClientIsTheFirstUntrustedHopFromTheRight) {
  TrustedProxies proxies = TrustedProxies::Parse("127.0.0.1, 10.0.0.0/8, fd00::/8");
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* client;
  };
  for (const Case& c : {
           Case{"127.0.0.1", "203.0.113.7", "203.0.113.7"},
           Case{"127.0.0.1", "203.0.113.7, 10.1.2.3", "203.0.113.7"},             // two proxies
           Case{"127.0.0.1", "198.51.100.1, 203.0.113.7", "203.0.113.7"},         // a forged left part
           Case{"127.0.0.1", "", "127.0.0.1"},                                     // no header
           Case{"127.0.0.1", "10.0.0.1, 10.0.0.2", "10.0.0.1"},                   // proxies all the way
           Case{"127.0.0.1", "203.0.113.7, not-an-address", "127.0.0.1"},         // malformed hop
           Case{"::ffff:127.0.0.1", "2001:db8::5", "2001:db8::5"},                // mapped IPv4 peer
           Case{"fd12::1", "[2001:db8::9]", "2001:db8::9"},
           Case{"192.0.2.50", "203.0.113.7", "192.0.2.50"},                       // untrusted peer
       }) {
    EXPECT_EQ(proxies.ClientOf(c.peer, c.forwarded), c.client) << c.peer << " / " << c.forwarded;
  }
  EXPECT_EQ(TrustedProxies::Parse("").ClientOf("127.0.0.1", "203.0.113.7"), "127.0.0.1");
}

TEST(TrustedProxies, BlocksMatchByTheirPrefix) {
  TrustedProxies proxies = TrustedProxies::Parse("192.168.4.0/22,2001:db8:abcd::/48");
  EXPECT_TRUE(proxies.Contains("192.168.7.255"));
  EXPECT_FALSE(proxies.Contains("192.168.8.0"));
  EXPECT_TRUE(proxies.Contains("2001:db8:abcd:ffff::1"));
  EXPECT_FALSE(proxies.Contains("2001:db8:abce::1"));
  EXPECT_FALSE(proxies.Contains("garbage"));
  for (const char* bad : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/x", "proxy.example", "1.2.3.4/"}) {
    EXPECT_THROW(TrustedProxies::Parse(bad), std::invalid_argument) << bad;
    server::ServerConfig c;
    EXPECT_THROW(server::ApplySetting(c, "trusted_proxies", bad, "test"), server::ConfigError) << bad;
  }
}

TEST(TrustedProxies, LimitsCountAnIpv6ClientByItsNetwork) {
  for (auto [address, key] : std::vector<std::pair<const char*, const char*>>{
           {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
           {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:db8:1:2::/64"},
           {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
           {"::ffff:203.0.113.4", "203.0.113.4"},
           {"203.0.113.4", "203.0.113.4"},
           {"not an address", "not an address"}}) {
    EXPECT_EQ(server::AddressKey(address), key) << address;
  }
  // Two addresses of one /64 behind a trusted proxy share one bucket; another network has its own.
  TestServer server([](server::ServerConfig& c) {
    c.rate_limit_address = 0.001;
    c.rate_limit_address_burst = 1;
    c.trusted_proxies = "127.0.0.1";
  });
  HttpClient client(server.url());
  std::vector<long> statuses;
  for (const char* who : {"2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:9:9::1"}) {
    statuses.push_back(client.Send("POST", "/api/v1/users/login", LoginBody(std::string("dev-") + who),
                                   {"Content-Type: application/json", std::string("X-Forwarded-For: ") + who})
                           .status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{200, 429, 200}));
}

TEST(TrustedProxies, LimitsCountTheForwardedClientOnlyBehindATrustedProxy) {
  // One login a second per address, no burst: a second login from the same client is refused.
  auto run = [](const std::string& trusted) {
    TestServer server([&](server::ServerConfig& c) {
      c.rate_limit_address = 0.001;
      c.rate_limit_address_burst = 1;
      c.trusted_proxies = trusted;
    });
    HttpClient client(server.url());
    std::vector<long> statuses;
    for (const char* who : {"203.0.113.1", "203.0.113.2", "203.0.113.1"}) {
      statuses.push_back(client.Send("POST", "/api/v1/users/login", LoginBody(std::string("dev-") + who),
                                     {"Content-Type: application/json", std::string("X-Forwarded-For: ") + who})
                             .status);
    }
    return statuses;
  };
  // Behind the trusted proxy (the test's own loopback address) each client has its own bucket.
  EXPECT_EQ(run("127.0.0.1"), (std::vector<long>{200, 200, 429}));
  // Without it the header is ignored: every request is the proxy's.
  EXPECT_EQ(run(""), (std::vector<long>{200, 429, 429}));
}

}  // namespace
}  // namespace server_test
