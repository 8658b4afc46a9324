// The small readers under lint's messages: positions in a JSON text by field path, and the
// "did you mean" suggestion, each on a table of texts.
#include <gtest/gtest.h>

#include "tools/story/json_positions.h"
#include "tools/story/name_suggestion.h"
#include "tools/story/placeholders.h"

using solvane::story::JsonPositions;
using solvane::story::TextPosition;

namespace {

// Checks three text helpers behind the lint messages on tables of short inputs: where a field path
// or a syntax error lies in a JSON text, which known name is closest to a misspelt one, and which
// bracketed words in a phrase are unknown. Lines and columns count from 1. The position tables
// share one row type, and the syntax error table leaves its path empty.
struct PositionCase {
  const char* text;
  const char* path;
  int line, column;
};

TEST(JsonPositions, FindsEachFieldWhereItIsWritten) {
  const PositionCase cases[] = {
      {R"({"a": 1})", "", 1, 1},
      {R"({"a": 1})", "a", 1, 2},                                  // a member: its key
      {"{\n  \"entries\": [\n    {\"order\": \"1\"},\n    {\"order\": \"2\"}\n  ]\n}", "entries[1].order", 4, 6},
      {"{\n  \"entries\": [\n    {\"order\": \"1\"},\n    {\"order\": \"2\"}\n  ]\n}", "entries[1]", 4, 5},  // an element: its value
      {"[\n 1,\n  [true, null]\n]", "[1][1]", 3, 10},
      {R"({"a": {"b": {"c": []}}})", "a.b.c", 1, 14},
      {R"({"a": {"b": 1}})", "a.b.missing", 1, 8},                 // not in the text: the nearest parent
      {R"({"a": [1, 2]})", "a[7]", 1, 2},
      {R"({"a": 1})", "zzz", 1, 1},
      {"{\"é\": 1, \"x\": 2}", "x", 1, 10},                        // columns count characters, not bytes
      {"{\"s\": \"a\\\"b\", \"t\": 0}", "t", 1, 15},               // an escaped quote does not end the string
      {"{\"k.\\u0041\": 1}", "k.\\u0041", 1, 2},
      {"{\r\n\"a\": 1}", "a", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @ " + c.path);
    JsonPositions p = JsonPositions::Scan(c.text);
    EXPECT_FALSE(p.SyntaxError());
    EXPECT_EQ(p.Find(c.path), (TextPosition{c.line, c.column}));
  }
}

TEST(JsonPositions, SaysWhereTheTextStopsBeingJson) {
  // The position is the first character that cannot continue valid JSON, or the end of a text that
  // stops early. In {"a": 01} the 0 is a complete number, so the fault is the 1 at column 8; '[1,
  // 2' fails at column 6, just past its last character.
  const PositionCase cases[] = {
      {"{\"a\": 1,}", "", 1, 9},
      {"{\"a\" 1}", "", 1, 6},
      {"{\n  \"a\": tru\n}", "", 2, 11},
      {"[1, 2", "", 1, 6},
      {"{\"a\": \"line\nbreak\"}", "", 1, 12},
      {"{\"a\": 01}", "", 1, 8},
      {"{} {}", "", 1, 4},
      {"", "", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<TextPosition> at = JsonPositions::Scan(c.text).SyntaxError();
    // ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, (TextPosition{c.line, c.column}));
  }
}

TEST(JsonPositions, PointsAtATokenInsideAValue) {
  JsonPositions p = JsonPositions::Scan("{\n  \"phrase\": \"Hi [usrname]!\"\n}");
  // The value's opening quote is at column 13, so the bracket after 'Hi ' is at 17. The column is
  // that of the token, not of the field.
  EXPECT_EQ(p.FindInValue("phrase", "[usrname]"), (TextPosition{2, 17}));
  EXPECT_EQ(p.FindInValue("phrase", "[nothere]"), (TextPosition{2, 3}));  // not in it: the field
}

struct SuggestionCase {
  const char* name;
  std::vector<std::string> known;
  const char* expected;  // nullptr: no suggestion
};

TEST(NameSuggestion, SuggestsTheOneCloseName) {
  const std::vector<std::string> emoji = {"heart", "laugh", "blush", "wink", "star", "fire", "moon"};
  // One name must be strictly closest: Amy.Chaptr2 is one edit from Amy.Chapter2 and two from
  // Amy.Chapter1, while Amy.Chapter9 is one edit from both and gets no suggestion.
  const SuggestionCase cases[] = {
      {"hart", emoji, "heart"},                                                // a letter left out
      {"heaart", emoji, "heart"},                                              // one too many
      {"haert", emoji, "heart"},                                               // two swapped
      {"stra", emoji, "star"},
      {"Straight", {"straight", "variative", "offline"}, "straight"},         // letter case
      {"[usrname]", {"[charname]", "[username]"}, "[username]"},
      {"Amy.Chaptr2", {"Amy.Chapter1", "Amy.Chapter2"}, "Amy.Chapter2"},
      {"Amy.Chapter9", {"Amy.Chapter1", "Amy.Chapter2"}, nullptr},            // as close to both: no guess
      {"sparkles", emoji, nullptr},                                           // nothing close
      {"datebg_beach", {"datebg_park"}, nullptr},
      {"heart", emoji, nullptr},                                              // known already
      {"x", {"y"}, "y"},
      {"", {"a"}, "a"},
      {"", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> got = solvane::story::ClosestName(c.name, c.known);
    if (c.expected) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.expected);
    } else {
      EXPECT_FALSE(got) << *got;
    }
  }
  // The result is a ready tail for a message, and is empty without a suggestion, so a caller can
  // append it unconditionally.
  EXPECT_EQ(solvane::story::DidYouMean("hart", emoji), "; did you mean 'heart'?");
  EXPECT_EQ(solvane::story::DidYouMean("sparkles", emoji), "");
}

TEST(NameSuggestion, CountsEditsTheWayAuthorsSlip) {
  EXPECT_EQ(solvane::story::EditDistance("", ""), 0u);
  EXPECT_EQ(solvane::story::EditDistance("abc", ""), 3u);
  // Two letters replaced (k to s, e to i) and a g added.
  EXPECT_EQ(solvane::story::EditDistance("kitten", "sitting"), 3u);
  // Swapping two neighbours counts as one edit, where plain Levenshtein distance would give 2.
  EXPECT_EQ(solvane::story::EditDistance("Leo", "Loe"), 1u);
  EXPECT_EQ(solvane::story::EditDistance("mate", "Mate"), 1u);
}

TEST(Placeholders, FindsBracketedWordsTheAppDoesNotFillIn) {
  using solvane::story::FindUnknownPlaceholders;
  const std::vector<std::string> known = {"[charname]", "[username]"};
  // Keeps only the tokens, in the order they are returned; the markers flag says whether
  // [emoji:...] is filled in for this text.
  auto tokens = [&](const std::string& text, bool markers) {
    std::vector<std::string> out;
    for (const auto& u : FindUnknownPlaceholders(text, known, markers, "shown as written")) out.push_back(u.token);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(tokens("Hi [username], I'm [charname] [emoji:star]", true), V{});
  EXPECT_EQ(tokens("Hi [usrname] and [UserName]", true), (V{"[usrname]", "[UserName]"}));
  // A misspelt marker is reported only up to its colon, as the fault is in the word and not in the
  // key after it. Letter case matters, as it does for [UserName] above.
  EXPECT_EQ(tokens("[emojis:heart] [Emoji:fire] [emoji:fire]", true), (V{"[emojis:", "[Emoji:"}));
  EXPECT_EQ(tokens("[emojis:heart]", false), V{});                    // markers checked only where they are filled in
  EXPECT_EQ(tokens("[1] [a b] [] [ok", true), V{});                    // not a bracketed word
  // The inner [username] is recognized despite the extra bracket in front of it.
  EXPECT_EQ(tokens("[[username]]", true), V{});
}

}  // namespace
