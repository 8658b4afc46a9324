#pragma once
// Strict member readers for backend replies and content-server files: each throws
// BackendFormatError naming the key when a required member is missing or has the wrong type.
// Internal to client/services (.cpp files only: it includes nlohmann/json).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client/services/backend_format_error.h"

namespace solvane::json_readers {

// The member, or nullptr when it is absent.
const nlohmann::json* Find(const nlohmann::json& obj, const char* key);
// The member; throws when absent (`where` names the reply or file).
const nlohmann::json& Require(const nlohmann::json& obj, const char* key, const char* where);

// A JSON integer in the 32-bit range, or the text of one.
int ToInt(const nlohmann::json& v, const char* key, const char* where);
// A flag: a JSON boolean, a number (non-zero is true) or the text "true"/"false" (any case).
bool ToBool(const nlohmann::json& v, const char* key, const char* where);
// A JSON string.
std::string ToString(const nlohmann::json& v, const char* key, const char* where);
// Any non-null value as text: strings as they are, other values in their JSON form.
std::string AsText(const nlohmann::json& v, const char* key, const char* where);

// Parses a whole text as a JSON object; throws naming `where` when it is not one.
nlohmann::json ParseObject(const std::string& text, const char* where);

}  // namespace solvane::json_readers
