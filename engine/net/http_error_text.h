#pragma once
// The error text of an HTTP failure status, written to read well in a hint to the player:
// "HTTP/1.1 402 Payment Required: not enough gems".
#include <string>
#include <string_view>

namespace engine {

// `statusLine` as received; when it lacks a reason phrase (HTTP/2 has none) the standard
// reason of `status` is added. The body's "message" is appended when the body is a JSON
// object whose "message" is a non-empty string; any other body adds nothing.
std::string HttpErrorText(std::string_view statusLine, long status, std::string_view body);

}  // namespace engine
