#pragma once
// The start-up version check against the store's published version.
#include <string>

#include "engine/task/task.h"

namespace solvane {

// Compares dotted versions part by part as integers (a missing part is 0): -1, 0 or 1.
// "1.2" equals "1.2.0" and "1.10" is newer than "1.9". A part that is not a number counts
// as 0, so a malformed version never stops start-up.
int CompareVersions(const std::string& currentVersion, const std::string& appStoreVersion);

// True when the store lookup at `lookupUrl` publishes a newer version than `runningVersion`.
// A failed request ("Error fetching App Store version: …") or an unreadable reply is false.
engine::Task<bool> CheckVersion(std::string lookupUrl, std::string runningVersion);

// The store lookup reply: the first result's version, or empty.
std::string ReadStoreVersion(const std::string& body, std::string* error);

}  // namespace solvane
