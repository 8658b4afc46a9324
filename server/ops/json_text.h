#pragma once
// JSON string literals for log lines, without a JSON library: quotes, backslashes and control
// characters are escaped, valid UTF-8 is kept and any invalid byte becomes U+FFFD, so a line
// always parses whatever a request carried.
#include <string>
#include <string_view>

namespace server {

// Appends `text` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace server
