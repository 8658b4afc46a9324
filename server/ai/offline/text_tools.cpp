/*
 * Turns player text into forms that can be matched, counted and hashed. Normalise reduces a text
 * to lower-case ASCII words with one space on either side of each, and HasPhrase, HasAnyPhrase and
 * WordCount depend on that padding, so they must be given its output. HasAnySymbol and Words take
 * the raw text instead, because case and non-ASCII bytes matter there. Nothing here keeps state
 * between calls.
 */
#include "server/ai/offline/text_tools.h"

#include <cctype>

namespace server::ai::offline {

namespace {

// Bytes from 0x80 up belong to multi-byte UTF-8 characters; accepting them keeps accented letters
// inside their word.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

}  // namespace

std::string Normalise(std::string_view text) {
  // Starting with a space gives the first word its left edge and lets out.back() be read safely
  // from the first character on.
  std::string out = " ";
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // U+2019 RIGHT SINGLE QUOTATION MARK (E2 80 99) counts as an apostrophe.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(text[i + 2]) == 0x99) {
      c = '\'';
      // Skips the two remaining bytes, so the apostrophe test below looks at the character after
      // the quote.
      i += 2;
    }
    if (c < 0x80 && std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (c == '\'' && out.back() != ' ' && i + 1 < text.size() &&
               std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
      // Kept only between a word character and a letter: "don't" stays whole, while "'hello'"
      // becomes " hello ".
      out += '\'';
    } else if (c >= 0x80) {
      // Other UTF-8 text (accented letters, emoji) separates words; emoji are matched raw.
      if (out.back() != ' ') out += ' ';
    } else if (out.back() != ' ') {
      out += ' ';
    }
  }
  if (out.back() != ' ') out += ' ';
  return out;
}

bool HasPhrase(const std::string& normalised, std::string_view phrase) {
  std::string needle;
  needle.reserve(phrase.size() + 2);
  // The spaces on both sides force whole-word matches: " hi " is not found in " this ".
  needle += ' ';
  needle += phrase;
  needle += ' ';
  return normalised.find(needle) != std::string::npos;
}

bool HasAnyPhrase(const std::string& normalised, std::initializer_list<std::string_view> phrases) {
  for (std::string_view p : phrases) {
    if (HasPhrase(normalised, p)) return true;
  }
  return false;
}

bool HasAnySymbol(std::string_view raw, std::initializer_list<std::string_view> needles) {
  for (std::string_view n : needles) {
    if (raw.find(n) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // A hyphen or apostrophe counts only inside a word: "well-known" is one word, but "well-"
    // gives "well".
    bool inner = (c == '\'' || c == '-') && !cur.empty() && i + 1 < text.size() &&
                 IsWordChar(static_cast<unsigned char>(text[i + 1]));
    if (IsWordChar(c) || inner) {
      cur += static_cast<char>(c);
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

size_t WordCount(const std::string& normalised) {
  size_t n = 0;
  for (size_t i = 1; i < normalised.size(); ++i) {
    // Counts the space that ends each word: " i can't sleep " gives 3 and a lone " " gives 0.
    if (normalised[i] == ' ' && normalised[i - 1] != ' ') ++n;
  }
  return n;
}

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Capitalised(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

uint64_t Fnv1a(std::string_view data, uint64_t seed) {
  uint64_t h = seed;
  for (char c : data) {
    // The unsigned cast keeps the hash the same whether char is signed or not.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t Mix(uint64_t a, uint64_t b) {
  // The added constant keeps Mix(0, 0) away from 0, a value the steps below would leave at 0.
  uint64_t x = a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position, so the loop would never end.
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Continues after the inserted text, so a value that itself contains `from` is not replaced
    // again.
    pos += to.size();
  }
  return text;
}

}  // namespace server::ai::offline
