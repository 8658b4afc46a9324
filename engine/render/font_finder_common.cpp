/*
 * Sorts characters into CJK and other, settles which language CJK text is drawn for, and
 * implements the finder that works from a fixed file list. The text itself decides first: kana or
 * hangul settles the language, and only without either does the caller's fallback stand, which may
 * be the value SystemCjkLanguage derives from SDL's locale list. The functions keep no state
 * between calls.
 */
#include "engine/render/font_finder.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

bool InRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool IsKana(char32_t c) {
  return InRange(c, 0x3040, 0x30FF) || InRange(c, 0x31F0, 0x31FF) || InRange(c, 0xFF66, 0xFF9F) ||
         InRange(c, 0x1B000, 0x1B16F);
}

bool IsHangul(char32_t c) {
  return InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3130, 0x318F) || InRange(c, 0xA960, 0xA97F) ||
         InRange(c, 0xAC00, 0xD7FF) || InRange(c, 0xFFA0, 0xFFDC);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

bool IsCjk(char32_t c) {
  // The full-width block is pieced together: FF00–FF65 and FFE0–FFEF are listed here, FF66–FF9F
  // comes from IsKana and FFA0–FFDC from IsHangul.
  return IsKana(c) || IsHangul(c) || InRange(c, 0x2E80, 0x2FFF) || InRange(c, 0x3000, 0x303F) ||
         InRange(c, 0x3100, 0x312F) || InRange(c, 0x31A0, 0x31EF) || InRange(c, 0x3200, 0x4DBF) ||
         InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xFE30, 0xFE4F) ||
         InRange(c, 0xFF00, 0xFF65) || InRange(c, 0xFFE0, 0xFFEF) || InRange(c, 0x20000, 0x3FFFF);
}

// Kana returns at once while hangul is only remembered, so one kana after a run of hangul still
// gives "ja". The result may be a view of `fallback`, so it lives no longer than the caller's
// string.
std::string_view CjkLanguageOf(std::u32string_view text, std::string_view fallback) {
  bool hangul = false;
  for (char32_t c : text) {
    if (IsKana(c)) return "ja";
    hangul = hangul || IsHangul(c);
  }
  return hangul ? std::string_view("ko") : fallback;
}

std::string SystemCjkLanguage() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  std::string found;
  // The list ends with an entry whose language is null. The first CJK locale wins: en, ko, ja
  // gives "ko".
  for (SDL_Locale* l = locales; l && l->language && found.empty(); ++l) {
    std::string lang = Lower(l->language), country = l->country ? Lower(l->country) : "";
    if (lang == "ja" || lang == "ko") found = lang;
    else if (lang == "zh") found = country == "tw" || country == "hk" || country == "mo" ? "zh-tw" : "zh-cn";
  }
  SDL_free(locales);
  return found.empty() ? "zh-cn" : found;
}

std::vector<FontFace> FileListFontFinder::BaseChain(std::string_view) {
  std::vector<FontFace> chain;
  std::error_code ec;
  // Each face is copied, so clearing a missing style below leaves _files intact and a later call
  // checks the disk again.
  for (FontFace f : _files) {
    if (!std::filesystem::is_regular_file(f.path, ec)) {
      Log::Error("text: font '{}' is missing; characters only it has will show as boxes", f.path);
      continue;
    }
    for (std::string* styled : {&f.boldPath, &f.italicPath, &f.boldItalicPath})
      if (!styled->empty() && !std::filesystem::is_regular_file(*styled, ec)) {
        Log::Warning("text: font '{}' is missing; that style is synthesised", *styled);
        styled->clear();
      }
    chain.push_back(std::move(f));
  }
  return chain;
}

std::optional<FontFace> FileListFontFinder::FaceFor(char32_t, std::string_view) { return std::nullopt; }

}  // namespace engine
