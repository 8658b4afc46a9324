#pragma once
// Percent-decoding of URL parts that are read leniently (a proxy's or a database URL's user
// information): a well-formed "%XX" becomes its byte, anything else stays as written. Request
// paths are decoded strictly instead (static_files.cpp).
#include <string>
#include <string_view>

namespace server {

std::string PercentDecodedLeniently(std::string_view text);

}  // namespace server
