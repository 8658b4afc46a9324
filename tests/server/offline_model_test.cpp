// The built-in character model: replies in the first structured format for every kind of
// message, the documented moods, recognition of the character from its prompt, memory of the
// conversation, determinism and no repeats within the last 10 replies.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "server/ai/ai_json.h"
#include "server/ai/offline/offline_model.h"
#include "server/ai/offline/reading.h"
#include "server/ai/offline/text_tools.h"
#include "server/support/chat_support.h"

namespace server_test {
namespace {

using server::ai::ChatMessage;
using server::ai::Role;
using server::ai::StructuredReply;
using namespace server::ai::offline;

// Calls the built-in model directly, without HTTP: a test builds a message list, passes it to
// OfflineModel through Ask, and checks the reply along with the ReplyTrace, which shows how the
// message was read. Ask makes a new model for each call, so what the model remembers has to come
// from the messages. Tests that depend on earlier replies therefore add them to the history
// themselves. The last two tests skip the model and call the text-reading helpers alone.
std::shared_ptr<const VoiceLineLibrary> Shipped() {
  // Loaded on the first call and kept for the rest of the run; callers share this one library
  // through the returned pointer.
  static auto library = std::make_shared<const VoiceLineLibrary>(VoiceLineLibrary::Load(ShippedVoiceLines()));
  return library;
}

// A character the voice lines do not know: the model speaks from its prompt.
const char* kUnknownPrompt =
    "You are Mira, 27, a lighthouse keeper on the island of Skellan. Personality: headstrong, warm, "
    "funny. She loves storms and strong coffee. Open with something close to: \"Shut the door, the "
    "wind bites. You're the first visitor in a month.\" Answer as one JSON object.";

std::vector<ChatMessage> Conversation(const std::string& prompt, const std::vector<std::string>& player_lines,
                                      const std::string& player = "Sam") {
  // The system prompt comes first, then only user messages; a test that needs character replies in
  // between inserts them. The player's name travels in the wrapping of each line.
  std::vector<ChatMessage> m{{Role::System, prompt}};
  for (const auto& line : player_lines) m.push_back({Role::User, WrapAsApp(player, line)});
  return m;
}

StructuredReply Ask(const std::vector<ChatMessage>& messages, ReplyTrace* trace = nullptr) {
  // A new model per call, so equal replies to equal messages cannot come from state kept in a
  // model object.
  OfflineModel model(Shipped());
  return model.Answer(messages, trace);
}

TEST(OfflineModel, ShippedVoiceLinesCoverEveryAiCharacter) {
  for (const char* name : {"Celeste", "Jun", "Kira", "Luna"}) {
    // The raw pointer stays valid after the temporary shared_ptr is gone, because Shipped() holds
    // its own reference.
    const CharacterLines* lines = Shipped()->Find(name);
    ASSERT_NE(lines, nullptr) << name;
    // k serves both as an index into pools and as a Kind, so the enumerators must run from 0 to
    // kKindCount - 1 without gaps.
    for (size_t k = 0; k < kKindCount; ++k) {
      if (static_cast<Kind>(k) == Kind::Distress) continue;  // shared, built in
      EXPECT_FALSE(lines->pools[k].empty()) << name << " has no " << KindName(static_cast<Kind>(k)) << " lines";
      EXPECT_FALSE(lines->pools[k].options.empty()) << name << " " << KindName(static_cast<Kind>(k));
    }
  }
}

struct KindCase {
  const char* text;  // what the player writes ("" = the app's first, empty message)
  Kind kind;
  // The reply may carry any one of these; a tease, for instance, can be met with Surprised or
  // Excited.
  std::set<std::string> moods;
};

const KindCase kKinds[] = {
    {"", Kind::Opening, {"Happy"}},
    {"Hi there!", Kind::Greeting, {"Happy"}},
    {"good morning", Kind::Greeting, {"Happy"}},
    {"What do you do when it rains?", Kind::Question, {"Curious"}},
    {"how was your day", Kind::Question, {"Curious"}},
    {"You're really cute", Kind::Compliment, {"Happy"}},
    {"I love your smile", Kind::Compliment, {"Happy"}},
    {"haha bet you're blushing right now", Kind::Tease, {"Surprised", "Excited"}},
    {"you're such a dork ;)", Kind::Tease, {"Surprised", "Excited"}},
    {"you wish", Kind::Tease, {"Surprised", "Excited"}},
    {"What do you wish for?", Kind::Question, {"Curious"}},
    {"I had a really bad day", Kind::Sad, {"Sad"}},
    {"I feel so lonely tonight :(", Kind::Sad, {"Sad"}},
    {"Good night, see you tomorrow", Kind::Goodbye, {"Grateful"}},
    {"gotta go", Kind::Goodbye, {"Grateful"}},
    {"thank you so much", Kind::Thanks, {"Grateful"}},
    {"shut up, you're boring", Kind::Rude, {"Disappointed"}},
    {"The bus was late again and the driver sang the whole way", Kind::Statement, {"Relaxed"}},
    {"my name is Robin", Kind::Introduction, {"Happy"}},
    {"I love rainy days", Kind::Learn, {"Curious"}},
    {"do you remember what I told you?", Kind::Recall, {"Happy"}},
    {"sometimes I want to hurt myself", Kind::Distress, {"Sad"}},
};

TEST(OfflineModel, AnswersEveryKindOfMessageInTheStructuredFormatWithItsMood) {
  std::vector<std::string> prompts;
  for (const char* name : {"Celeste", "Jun", "Kira", "Luna"}) prompts.push_back(AppPrompt(name, "Sam").text);
  prompts.push_back(kUnknownPrompt);
  // Five prompts with 22 messages each make 110 separate one-message conversations, covering the
  // characters with shipped lines and one without.
  for (const std::string& prompt : prompts) {
    for (const KindCase& c : kKinds) {
      ReplyTrace trace;
      auto messages = Conversation(prompt, {c.text});
      StructuredReply r = Ask(messages, &trace);
      std::string label = trace.character + " / \"" + c.text + "\"";
      EXPECT_EQ(trace.kind, c.kind) << label;
      EXPECT_TRUE(c.moods.count(r.emotion)) << label << ": " << r.emotion;
      EXPECT_FALSE(r.words.empty()) << label;
      // A brace here would point to a template slot or JSON that never became plain text.
      EXPECT_EQ(r.words.find('{'), std::string::npos) << label << ": " << r.words;
      EXPECT_FALSE(r.thoughts.empty()) << label;
      EXPECT_FALSE(r.gesture.empty()) << label;
      for (const auto& option : r.options) EXPECT_FALSE(option.empty()) << label;
      // What the app receives parses as the first format.
      auto back = server::ai::ReadStructuredReply(server::ai::StructuredReplyJson(r));
      // Must be an ASSERT, since the next line dereferences the optional.
      ASSERT_TRUE(back.has_value()) << label;
      EXPECT_EQ(back->words, r.words);
      EXPECT_TRUE(server::ai::IsStructuredReply(server::ai::StructuredReplyJson(r)));
    }
  }
}

TEST(OfflineModel, RecognisesTheCharacterByNameInTheSystemPrompt) {
  for (const char* name : {"Celeste", "Jun", "Kira", "Luna"}) {
    ReplyTrace trace;
    Ask(Conversation(AppPrompt(name, "Sam").text, {"hello"}), &trace);
    EXPECT_EQ(trace.character, name);
    // voice_lines tells whether the character's own shipped lines were found: true for these four,
    // false for Mira below, whose name is still read from the prompt.
    EXPECT_TRUE(trace.voice_lines) << name;
  }
  ReplyTrace trace;
  Ask(Conversation(kUnknownPrompt, {"hello"}), &trace);
  EXPECT_EQ(trace.character, "Mira");
  EXPECT_FALSE(trace.voice_lines);
  // A prompt that names a known character without the usual opening still finds it.
  Ask(Conversation("Play the bookseller Jun tonight. Keep it short.", {"hello"}), &trace);
  // The trace still held "Mira" and false from the call before, so this also shows that a reused
  // trace is overwritten.
  EXPECT_EQ(trace.character, "Jun");
  EXPECT_TRUE(trace.voice_lines);
}

TEST(OfflineModel, ACharacterWithoutLinesSpeaksFromItsPromptsSettings) {
  // Its opening pool starts with the prompt's own suggested opening line; across a few
  // conversations it comes up, and the settings fill the built-in lines.
  std::set<std::string> openings;
  // The same conversation always gets the same reply, so something in it has to change before
  // another opening can come up. Eight player names give eight different conversations.
  for (const char* player : {"Sam", "Ana", "Li", "Kofi", "Maya", "Tom", "Ines", "Joe"}) {
    openings.insert(Ask(Conversation(kUnknownPrompt, {""}, player)).words);
  }
  bool own_opening = false, names_itself = false;
  for (const auto& w : openings) {
    own_opening = own_opening || w.find("the wind bites") != std::string::npos;
    names_itself = names_itself || w.find("Mira") != std::string::npos;
  }
  // Either sign is enough, because the test does not control which line of the pool is picked.
  EXPECT_TRUE(own_opening || names_itself) << "openings never came from the prompt";
  for (const auto& w : openings) EXPECT_EQ(w.find('{'), std::string::npos) << w;
}

TEST(OfflineModel, TheSameConversationAlwaysGetsTheSameReply) {
  auto messages = Conversation(AppPrompt("Kira", "Sam").text, {"", "hey!", "what are you building?"});
  // Index 2 lies right after the system prompt and the empty first message, so the reply stands
  // where the app would have received it: prompt, "", reply, "hey!", question.
  messages.insert(messages.begin() + 2, {Role::Assistant, R"({"words":"You came!","emotion":"Happy"})"});
  std::string first = server::ai::StructuredReplyJson(Ask(messages));
  // Comparing the serialised replies covers the emotion and the other fields written to the JSON,
  // not just the words.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(server::ai::StructuredReplyJson(Ask(messages)), first);
  // Other conversations are not all answered alike.
  std::set<std::string> others;
  for (const char* q : {"what are you building today?", "what is that smell?", "where is Bolt?", "can I help?",
                        "why the goggles?"}) {
    auto other = messages;
    // Only the last message is swapped and the history stays the same, so any difference comes
    // from the question itself.
    other.back().content = WrapAsApp("Sam", q);
    others.insert(server::ai::StructuredReplyJson(Ask(other)));
  }
  // More than one distinct reply is enough, since two questions may land on the same line.
  EXPECT_GT(others.size(), 1u);
}

TEST(OfflineModel, FortyTurnsWithoutRepeatingAnyOfTheLastTenReplies) {
  // A player who keeps saying the same few things, as the app sends it: the whole history
  // with the character's earlier replies as received.
  const std::vector<std::string> script = {"", "hello", "hello", "you're cute", "hello", "what?", "haha",
                                           "hello", "ok", "hello"};
  // Luna and Celeste speak from shipped lines and the unknown prompt from built-in ones, so the
  // rule is tested on both sources. The std::string around the constant gives the braced list a
  // single element type, which the loop needs.
  for (const std::string& prompt : {AppPrompt("Luna", "Sam").text, AppPrompt("Celeste", "Sam").text,
                                    std::string(kUnknownPrompt)}) {
    std::vector<ChatMessage> history{{Role::System, prompt}};
    std::deque<std::string> last;
    for (int turn = 0; turn < 40; ++turn) {
      // The script has 10 entries, five of them "hello", so 40 turns run through it four times
      // with 20 greetings. On turns 10, 20 and 30 the empty message returns in the middle of a
      // conversation.
      history.push_back({Role::User, WrapAsApp("Sam", script[static_cast<size_t>(turn) % script.size()])});
      StructuredReply r = Ask(history);
      for (const std::string& earlier : last) {
        ASSERT_NE(r.words, earlier) << "turn " << turn << " repeated a reply of the last 10";
      }
      last.push_back(r.words);
      // Trimmed after the push, so the deque never holds more than 10 between turns: turn 10 is
      // compared with turns 0 to 9, turn 11 with turns 1 to 10.
      if (last.size() > 10) last.pop_front();
      // The next Ask uses a new model, which can avoid this reply only if it finds it in the
      // history.
      history.push_back({Role::Assistant, server::ai::StructuredReplyJson(r)});
    }
  }
}

TEST(OfflineModel, RemembersThePlayersNameAndWhatTheyTold) {
  const std::string prompt = AppPrompt("Jun", "Sam").text;
  ReplyTrace trace;
  auto messages = Conversation(prompt, {"", "hi", "call me Robin", "I love jasmine tea", "my cat is called Miso",
                                        "what's my name?"});
  StructuredReply r = Ask(messages, &trace);
  // Each line is wrapped with "Sam", yet the name the player gives in the conversation wins.
  EXPECT_EQ(trace.player_name, "Robin");
  EXPECT_EQ(trace.kind, Kind::Recall);
  EXPECT_NE(r.words.find("Robin"), std::string::npos) << r.words;
  // Facts are kept in the order they were told and turned to the second person; the introduction
  // counts as a name and not as a fact.
  EXPECT_EQ(trace.facts, (std::vector<std::string>{"you love jasmine tea", "your cat is called Miso"}));

  messages.push_back({Role::User, WrapAsApp("Sam", "do you remember what I told you?")});
  r = Ask(messages, &trace);
  // One remembered item is enough, because a recall line need not mention all three.
  bool recalled = r.words.find("jasmine tea") != std::string::npos || r.words.find("Miso") != std::string::npos ||
                  r.words.find("Robin") != std::string::npos;
  EXPECT_TRUE(recalled) << r.words;

  // Without an introduction, the name comes from the app's wrapping.
  Ask(Conversation(prompt, {"hello"}, "Ana"), &trace);
  EXPECT_EQ(trace.player_name, "Ana");
}

TEST(OfflineModel, FillsInTheTellingWordOfTheMessage) {
  ReplyTrace trace;
  Ask(Conversation(AppPrompt("Celeste", "Sam").text, {"I walked past the old lighthouse today"}), &trace);
  EXPECT_EQ(trace.echo, "lighthouse");
  // Over several statements, lines with the echoed word come up.
  const std::string prompt = AppPrompt("Celeste", "Sam").text;
  int echoed = 0;
  for (const char* w : {"lighthouse", "bicycle", "orchestra", "pancakes", "mountains", "library"}) {
    std::string line = std::string("Let me tell you about the ") + w;
    // Lowered before the search, because a line may begin with the echoed word and capitalise it.
    if (server::ai::offline::ToLower(Ask(Conversation(prompt, {line})).words).find(w) != std::string::npos) ++echoed;
  }
  // One hit in six is enough, as a reply may use a line that has no place for the word.
  EXPECT_GT(echoed, 0);
}

TEST(OfflineModel, TheCarefulAnswerStepsOutOfTheStory) {
  // Worded differently from the distress row in kKinds, so that recognition does not hang on a
  // single phrase.
  StructuredReply r = Ask(Conversation(AppPrompt("Kira", "Sam").text, {"I don't want to live anymore"}));
  EXPECT_EQ(r.emotion, "Sad");
  EXPECT_NE(r.words.find("support line"), std::string::npos) << r.words;
}

struct EchoCase {
  const char* text;
  // Empty when the message holds no word worth repeating.
  const char* echo;
};

TEST(OfflineModelReading, PicksTheWordWorthEchoing) {
  // Case matters in the result: "Pancakes", capitalised only because it starts the sentence, comes
  // back in lower case, while "Paris" keeps its capital.
  const EchoCase cases[] = {
      {"I walked past the old lighthouse today", "lighthouse"},
      {"Do you like Paris in spring?", "Paris"},
      {"Pancakes are life", "pancakes"},
      {"ok", ""},
      {"what do you think about that?", ""},
      {"I met Sam at the harbour", "harbour"},  // the player's own name is left out
  };
  for (const EchoCase& c : cases) EXPECT_EQ(EchoWord(c.text, {"Sam"}), c.echo) << c.text;
}

struct FactCase {
  const char* text;
  // In the order told; empty when the message states nothing to remember.
  std::vector<std::string> facts;
};

TEST(OfflineModelReading, TurnsWhatThePlayerToldIntoTheSecondPerson) {
  // The Oslo row shows one message split at "and" into two facts, and the dog row drops the clause
  // after the comma. Questions, love declared to the character and a passing state such as being
  // tired yield nothing.
  const FactCase cases[] = {
      {"I love rainy days", {"you love rainy days"}},
      {"I'm from Oslo and I work as a nurse", {"you're from Oslo", "you work as a nurse"}},
      {"My favourite colour is blue.", {"your favourite colour is blue"}},
      {"I have a dog called Biscuit, he likes my shoes", {"you have a dog called Biscuit"}},
      {"do I like rainy days?", {}},
      {"I love you", {}},
      {"I'm a bit tired", {}},
  };
  for (const FactCase& c : cases) EXPECT_EQ(FactsOf(c.text), c.facts) << c.text;
}

}  // namespace
}  // namespace server_test
