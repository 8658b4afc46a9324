// Parsing structured replies, the prefix stripping of replies and the wrapping of the
// player's words.
#include <gmock/gmock.h>

#include "aichat_fixture.h"
#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_request_manager.h"

using namespace solvane;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The parser reports trouble through analytics events, so these tests need the fixture that
// records them, even though parsing itself takes nothing but the text.
class StructuredReply : public aichat_test::AiChatTest {};

TEST_F(StructuredReply, FirstFormatReadsEveryMemberInItsOrder) {
  // The options are deliberately written C, A, B. A parser that keeps objects in a sorted map
  // would return A, B, C and fail here.
  FormattedGptResponse r(
      R"({"words":"You came back!","emotion":"happy","psychological_thoughts":"I missed them.",)"
      R"("options":{"C":"C. Later","A":"A. Of course","B":"B. Maybe"},"limb_movement":"waves"})");
  EXPECT_EQ(r.Text, "You came back!");
  EXPECT_EQ(r.Emotion, "happy");
  EXPECT_EQ(r.MoodEnum, GPTMood::Happy);
  EXPECT_EQ(r.Thought, "I missed them.");
  EXPECT_THAT(r.Options, ElementsAre("C. Later", "A. Of course", "B. Maybe")) << "in the object's own order";
  EXPECT_THAT(r.Actions, ElementsAre("waves"));
  EXPECT_THAT(EventNames(), IsEmpty());
}

TEST_F(StructuredReply, MoodWordsMatchWithoutRegardToCase) {
  struct Case {
    const char* word;
    GPTMood mood;
  };
  // The last two cases mark the limits of the match: "joyful" is no known mood, and "happy " with
  // its trailing space is not trimmed, so both end as Others.
  for (Case c : {Case{"happy", GPTMood::Happy}, Case{"HAPPY", GPTMood::Happy}, Case{"hApPy", GPTMood::Happy},
                 Case{"disappointed", GPTMood::Disappointed}, Case{"Neutral", GPTMood::Neutral},
                 Case{"joyful", GPTMood::Others}, Case{"happy ", GPTMood::Others}}) {
    FormattedGptResponse r(std::string(R"({"words":"hi","emotion":")") + c.word + "\"}");
    EXPECT_EQ(r.MoodEnum, c.mood) << c.word;
    EXPECT_EQ(r.Emotion, c.word) << "the word stays as the model wrote it";
  }
}

TEST_F(StructuredReply, SecondFormatWithAndWithoutItsOptionalParts) {
  {
    // In this format the narration becomes the text, while the mood, interaction and subconscious
    // inside the character become the mood, the single action and the thought.
    FormattedGptResponse r(
        R"({"narration":"The rain stops.","character":{"mood":"Curious","interaction":"tilts her head","subconscious":"who is this?"},)"
        R"("user_interactions":["Say hello","Leave"]})");
    EXPECT_EQ(r.Text, "The rain stops.");
    EXPECT_EQ(r.MoodEnum, GPTMood::Curious);
    EXPECT_THAT(r.Actions, ElementsAre("tilts her head"));
    EXPECT_EQ(r.Thought, "who is this?");
    EXPECT_THAT(r.Options, ElementsAre("Say hello", "Leave"));
    EXPECT_THAT(EventNames(), IsEmpty());
  }
  {
    // "character" written as JSON text, options under the escaped key.
    FormattedGptResponse r(R"({"narration":"n","character":"{\"mood\":\"sad\"}","user\\_interactions":["a"]})");
    // The raw literal hands both backslashes to the JSON parser, which decodes them to one, so the
    // key read here is user\_interactions. The character is a string that has to be parsed a
    // second time to reach the mood.
    EXPECT_EQ(r.MoodEnum, GPTMood::Sad);
    EXPECT_THAT(r.Options, ElementsAre("a"));
    EXPECT_THAT(EventNames(), IsEmpty());
  }
  {
    FormattedGptResponse r(R"({"narration":"Only words.","character":{"mood":"Happy"}})");
    EXPECT_THAT(r.Options, IsEmpty());
    // Records add up across the blocks of this test. The two blocks above left none, so the one
    // event seen here comes from this reply.
    EXPECT_THAT(EventNames(), ElementsAre("JsonLackField")) << "options missing: one event";
  }
  // Without this the event of the missing options would still be counted in the blocks below.
  records.clear();
  {
    FormattedGptResponse r(R"({"narration":"No character.","user_interactions":["x"]})");
    EXPECT_EQ(r.MoodEnum, GPTMood::Others);
    EXPECT_THAT(EventNames(), IsEmpty()) << "a missing character is not reported";
  }
  {
    FormattedGptResponse r(R"({"narration":"n","character":{"interaction":"nods"},"user_interactions":["x"]})");
    EXPECT_EQ(r.MoodEnum, GPTMood::Others);
    EXPECT_THAT(EventNames(), ElementsAre("JsonLackField")) << "a character without a mood is reported";
    // The assertion stops the test before the index below could read an empty list.
    ASSERT_EQ(Events("JsonLackField").size(), 1u);
    EXPECT_EQ(services_test::TextOf(Events("JsonLackField")[0], "rawMessage"),
              R"({"narration":"n","character":{"interaction":"nods"},"user_interactions":["x"]})");
  }
}

TEST_F(StructuredReply, TextThatIsNoStructuredFormatIsShownAsItCame) {
  struct Case {
    const char* name;
    std::string raw;
  };
  for (const Case& c : {Case{"plain text", "Hello there, traveller."}, Case{"a JSON array", R"(["words"])"},
                        Case{"an object of another shape", R"({"reply":"hi"})"},
                        Case{"first format, null words", R"({"words":null,"emotion":"happy"})"},
                        Case{"first format, empty emotion", R"({"words":"hi","emotion":""})"},
                        Case{"second format, null narration", R"({"narration":null})"},
                        Case{"second format, null character", R"({"narration":"n","character":null})"}}) {
    // Each case must produce exactly one event of its own, so the events of the case before are
    // dropped first.
    records.clear();
    FormattedGptResponse r(c.raw);
    EXPECT_EQ(r.Text, c.raw) << c.name;
    EXPECT_EQ(r.RawMessage, c.raw) << c.name;
    EXPECT_EQ(r.MoodEnum, GPTMood::Others) << c.name;
    // A null character ends here as a failure, whereas a reply with no character key at all is
    // accepted in the test above. Absent and null are different inputs to the parser.
    ASSERT_EQ(Events("JsonSerializeFail").size(), 1u) << c.name;
    EXPECT_EQ(services_test::TextOf(Events("JsonSerializeFail")[0], "rawMessage"), c.raw);
    EXPECT_EQ(services_test::TextOf(Events("JsonSerializeFail")[0], "is_retry"), "false");
  }
}

TEST_F(StructuredReply, AFirstFormatBrokenPartWayKeepsWhatWasRead) {
  // The words, emotion and thought are read before the options turn out to be a string. The mood
  // and thought stay as read, but the text "hi" is replaced by the whole raw reply.
  FormattedGptResponse r(R"({"words":"hi","emotion":"happy","psychological_thoughts":"t","options":"not an object"})");
  EXPECT_EQ(r.MoodEnum, GPTMood::Happy);
  EXPECT_EQ(r.Thought, "t");
  EXPECT_EQ(r.Text, r.RawMessage.value()) << "the text falls back to the raw reply";
  EXPECT_THAT(r.Options, IsEmpty());
  EXPECT_EQ(Events("JsonSerializeFail").size(), 1u);
}

TEST_F(StructuredReply, AnEmptyReplyKeepsEveryDefault) {
  // An empty reply leaves RawMessage without a value and sends no event, unlike unreadable text,
  // which is stored there and reported.
  FormattedGptResponse r("");
  EXPECT_FALSE(r.RawMessage.has_value());
  EXPECT_EQ(r.Text, "");
  EXPECT_EQ(r.MoodEnum, GPTMood::Others);
  EXPECT_THAT(EventNames(), IsEmpty());
}

TEST(ReplyPrefix, OnlyTheCharactersNameAndColonThenOneSpaceGo) {
  struct Case {
    const char* content;
    const char* expected;
  };
  // The space is removed whether or not the name matched: " Aiko: Hello" loses its leading space
  // and keeps the name. Just one space goes, so "Aiko:  Hello" with two keeps the second. The name
  // must stand at the start, in the same case and with its colon.
  for (Case c : {Case{"Aiko: Hello", "Hello"}, Case{"Aiko:Hello", "Hello"}, Case{" Aiko: Hello", "Aiko: Hello"},
                 Case{"Aiko:  Hello", " Hello"}, Case{"Aiko Hello", "Aiko Hello"}, Case{"aiko: Hello", "aiko: Hello"},
                 Case{"Hello Aiko:", "Hello Aiko:"}, Case{"", ""}}) {
    EXPECT_EQ(GptRequestManager::ProcessResponseMessage(c.content, "Aiko"), c.expected) << '"' << c.content << '"';
  }
}

TEST_F(StructuredReply, PlayerWordsAreWrappedByPlainConcatenation) {
  UserDataManager::LocalData().BasicData.UserName = "Mi\"ka";
  // The name comes from the local user data, not from the arguments. Its quote, and the quotes and
  // backslash of the words, are copied without escaping, so the result has the look of a JSON
  // object but must not be expected to parse as one.
  EXPECT_EQ(GptRequestManager::ProcessRequestMessage("say \"hi\"\\", "Aiko"), "{\"Mi\"ka\": \"Human: say \"hi\"\\\"}");
}

}  // namespace
