// Rich-text tag parsing: <b>, <i>, <color=…>, <sprite name="…">. Tags are matched per kind
// (a closing tag closes the nearest open tag of its own kind), so <b><i></b></i> is two
// well-formed ranges. Any tag without a partner, or one this parser does not know, stays in
// the text exactly as written.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/text.h"

namespace engine {
namespace {

enum class TagKind : uint8_t { Bold, Italic, Color };
// Tokenize sizes its per-kind stacks with this and indexes them by the enum value, so it must
// equal the number of TagKind entries.
constexpr int kTagKinds = 3;

struct Token {
  enum Type : uint8_t { Text, Open, Close, Sprite } type = Text;
  TagKind kind = TagKind::Bold;
  // A view into the text given to Tokenize, so a token is valid only while that text is alive.
  std::string_view raw;  // the source characters (text, or the whole tag)
  Color color;           // Open Color
  std::string sprite;    // Sprite
  bool matched = false;  // Open/Close with a partner
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Strips one matching pair of quotes and leaves a mismatched pair as it is. The size check keeps a
// single quote character from counting as both ends. Blanks inside the quotes survive, as trimming
// happens before they are removed.
std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return s;
}

// Parses the inside of <…>; nullopt when it is not a tag we know.
std::optional<Token> ParseTag(std::string_view body) {
  body = Trim(body);
  Token t;
  if (!body.empty() && body.front() == '/') {
    std::string name = Lower(Trim(body.substr(1)));
    t.type = Token::Close;
    if (name == "b") t.kind = TagKind::Bold;
    else if (name == "i") t.kind = TagKind::Italic;
    else if (name == "color") t.kind = TagKind::Color;
    else return std::nullopt;
    return t;
  }
  // The name is the leading run of letters, so "color=#a659ff" splits into "color" and "=#a659ff".
  // For "b2" the rest is "2", which fails the empty-rest test for bold and leaves the tag as text.
  size_t nameEnd = 0;
  while (nameEnd < body.size() && std::isalpha(static_cast<unsigned char>(body[nameEnd]))) ++nameEnd;
  std::string name = Lower(body.substr(0, nameEnd));
  std::string_view rest = Trim(body.substr(nameEnd));
  if ((name == "b" || name == "i") && rest.empty()) {
    t.type = Token::Open;
    t.kind = name == "b" ? TagKind::Bold : TagKind::Italic;
    return t;
  }
  if (name == "color" && !rest.empty() && rest.front() == '=') {
    auto c = Color::Parse(Unquote(rest.substr(1)));
    if (!c) return std::nullopt;
    t.type = Token::Open;
    t.kind = TagKind::Color;
    t.color = *c;
    return t;
  }
  if (name == "sprite") {
    // <sprite name="x">, <sprite name=x> or <sprite="x">
    std::string_view value;
    if (!rest.empty() && rest.front() == '=') {
      value = rest.substr(1);
    } else if (Lower(rest.substr(0, 4)) == "name") {
      std::string_view afterName = Trim(rest.substr(4));
      if (afterName.empty() || afterName.front() != '=') return std::nullopt;
      value = afterName.substr(1);
    } else {
      return std::nullopt;
    }
    value = Unquote(value);
    // An empty spriteName marks a text span, so a sprite without a name cannot be represented and
    // its tag stays as text.
    if (value.empty()) return std::nullopt;
    t.type = Token::Sprite;
    t.sprite = std::string(value);
    return t;
  }
  return std::nullopt;
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t textStart = 0;
  auto flushText = [&](size_t end) {
    if (end > textStart) tokens.push_back(Token{Token::Text, TagKind::Bold, text.substr(textStart, end - textStart), {}, {}, false});
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    // The search stops at another '<' as well as at '>'. In "a < b <i>c</i>" the first '<'
    // therefore meets a second one, stays text, and the scan goes on to find the real tag.
    size_t close = text.find_first_of("<>", i + 1);
    if (close == std::string_view::npos || text[close] != '>') {
      ++i;  // a lone '<' is plain text
      continue;
    }
    auto tag = ParseTag(text.substr(i + 1, close - i - 1));
    if (!tag) {
      // Stepping one character without moving textStart keeps the rejected tag inside the pending
      // text run.
      ++i;
      continue;
    }
    // The text before the tag must be pushed first, as the order of tokens is the order of the
    // output.
    flushText(i);
    tag->raw = text.substr(i, close - i + 1);
    tokens.push_back(std::move(*tag));
    i = close + 1;
    textStart = i;
  }
  flushText(text.size());

  // Pairing needs a second pass because an opening tag is only known to be matched once its
  // closing tag turns up. Each kind has its own stack of token indices. In "<b>x<b>y</b>" the
  // closing tag takes the second <b>, and the first stays unmatched.
  std::vector<size_t> open[kTagKinds];
  for (size_t k = 0; k < tokens.size(); ++k) {
    Token& t = tokens[k];
    auto& stack = open[static_cast<int>(t.kind)];
    if (t.type == Token::Open) {
      stack.push_back(k);
    } else if (t.type == Token::Close && !stack.empty()) {
      tokens[stack.back()].matched = true;
      t.matched = true;
      stack.pop_back();
    }
  }
  return tokens;
}

}  // namespace

std::vector<TextSpan> ParseRichText(std::string_view text, const TextStyle& base) {
  std::vector<TextSpan> spans;
  int boldDepth = 0, italicDepth = 0;
  std::vector<Color> colors;
  auto current = [&] {
    TextSpan s;
    s.color = colors.empty() ? base.color : colors.back();
    s.bold = base.bold || boldDepth > 0;
    s.italic = base.italic || italicDepth > 0;
    return s;
  };
  auto appendText = [&](std::string_view raw) {
    TextSpan s = current();
    // Neighbouring text of equal style is merged, so the unmatched tag in "a</b>c" gives one span
    // instead of three. A sprite span is never extended, which keeps text after a picture behind
    // it.
    if (!spans.empty()) {
      TextSpan& last = spans.back();
      if (last.spriteName.empty() && last.color == s.color && last.bold == s.bold && last.italic == s.italic) {
        last.text += raw;
        return;
      }
    }
    s.text = std::string(raw);
    spans.push_back(std::move(s));
  };

  for (Token& t : Tokenize(text)) {
    switch (t.type) {
      case Token::Text:
        appendText(t.raw);
        break;
      case Token::Sprite: {
        TextSpan s = current();
        s.spriteName = std::move(t.sprite);
        spans.push_back(std::move(s));
        break;
      }
      case Token::Open:
      case Token::Close: {
        if (!t.matched) {
          appendText(t.raw);
          break;
        }
        // Only matched tags get here, and each closing one follows its opening one. The depths
        // thus never go below zero, and the colour stack is never popped while empty.
        int delta = t.type == Token::Open ? 1 : -1;
        if (t.kind == TagKind::Bold) boldDepth += delta;
        if (t.kind == TagKind::Italic) italicDepth += delta;
        if (t.kind == TagKind::Color) {
          // A tag colour keeps the style's opacity, so fading the text fades every span.
          if (delta > 0) colors.push_back({t.color.r, t.color.g, t.color.b, t.color.a * base.color.a});
          else colors.pop_back();
        }
        break;
      }
    }
  }
  return spans;
}

// Sprites add nothing because their spans have empty text, while unmatched tags are kept:
// "<b>a</b><sprite=x></i>" gives "a</i>".
std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextSpan& s : ParseRichText(text, TextStyle{})) out += s.text;
  return out;
}

}  // namespace engine
