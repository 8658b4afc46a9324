#pragma once
// Small text helpers of the built-in character model: normalising, word matching, a stable
// hash (the same on every machine and build, so replies are reproducible).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace server::ai::offline {

// Lower-cased ASCII letters and digits with single spaces between words, padded with one
// space at each end (" i can't sleep "); apostrophes stay inside words, curly ones become '.
std::string Normalise(std::string_view text);

// True when `normalised` (from Normalise) holds `phrase` (lower case, words separated by
// single spaces) as whole words.
bool HasPhrase(const std::string& normalised, std::string_view phrase);
bool HasAnyPhrase(const std::string& normalised, std::initializer_list<std::string_view> phrases);
// True when the raw text contains any of `needles` literally (emoticons, emoji).
bool HasAnySymbol(std::string_view raw, std::initializer_list<std::string_view> needles);

// The words of a text as typed (letters, digits, apostrophes and inner hyphens).
std::vector<std::string> Words(std::string_view text);
size_t WordCount(const std::string& normalised);

std::string Trim(std::string_view s);
std::string ToLower(std::string_view s);
// First letter upper-cased (ASCII).
std::string Capitalised(std::string s);

// 64-bit FNV-1a, and a mixer to derive independent choices from one seed.
uint64_t Fnv1a(std::string_view data, uint64_t seed = 1469598103934665603ull);
uint64_t Mix(uint64_t a, uint64_t b);

// Replaces every "{key}" of `text` by its value.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace server::ai::offline
