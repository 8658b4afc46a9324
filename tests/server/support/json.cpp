/*
 * Parses without exceptions: malformed text gives a discarded value, reported as a non-fatal
 * failure and returned as null.
 */
#include "server/support/json.h"

#include <gtest/gtest.h>

namespace server_test {

nlohmann::json ParseJson(const std::string& text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << "not JSON: " << text;
  return j.is_discarded() ? nlohmann::json() : j;
}

}  // namespace server_test
