/*
 * Checks the story's data layer without a screen: how type texts become kinds, how chapter JSON is
 * read, how a saved position turns back into the messages already seen, and how text markers are
 * replaced. The first two tests work on plain values. The others start from a written story of
 * three chapters, loaded through the managers before the test body runs; the history tests then
 * compare the texts and ids rebuilt for a position.
 */
#include <gtest/gtest.h>

#include "client/data/chatting_record_system.h"
#include "client/story/message_converter.h"
#include "client/story/message_manager.h"
#include "story_fixture.h"

using namespace solvane;
using solvane::testing_support::StoryFixture;

// The match is exact, letter case included: "Mate" is a kind while "mate" gives None. Two
// misspelled forms, "Character apear" and "Character disapear", map to the same kinds as the
// correct spelling.
TEST(StoryKinds, TypeTextsMapToKinds) {
  struct Case {
    const char* type;
    MsgOrderType kind;
  };
  const Case cases[] = {
      {"variative", MsgOrderType::Variant},          {"straight", MsgOrderType::Straight},
      {"Mate", MsgOrderType::Mate},                  {"", MsgOrderType::Mate},
      {"User", MsgOrderType::User},                  {"offline", MsgOrderType::Offline},
      {"Change back", MsgOrderType::ChangeBack},     {"Character appear", MsgOrderType::Appear},
      {"Character apear", MsgOrderType::Appear},     {"Character disappear", MsgOrderType::Disappear},
      {"Character disapear", MsgOrderType::Disappear}, {"Bubble", MsgOrderType::Bubble},
      {"Description", MsgOrderType::Description},    {"character appear", MsgOrderType::None},
      {"Waite", MsgOrderType::None},                 {"mate", MsgOrderType::None},
      {"Straight", MsgOrderType::None},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfType(c.type), c.kind) << '"' << c.type << '"';

  // KindOfType turns an empty text into Mate, but Kind() also looks at the phrase: with both empty
  // it answers None, and setting a phrase makes it Mate.
  MessageBase m;
  EXPECT_EQ(m.Kind(), MsgOrderType::None) << "no type and no phrase";
  m.phrase = "hi";
  EXPECT_EQ(m.Kind(), MsgOrderType::Mate) << "no type but a phrase";
  EXPECT_EQ(static_cast<int>(MsgOrderType::Description), 10);
}

TEST(StoryReader, ChaptersReadLenientlyButNameTheirFaults) {
  MessageModel m;
  std::string error;
  ASSERT_TRUE(ReadMessageModel(R"({"chapterId":"c1","isDate":true,"extra":[1]})", m, error, "Rin.C1")) << error;
  EXPECT_EQ(m.chapterId, "c1");
  EXPECT_TRUE(m.isDate);
  EXPECT_TRUE(m.entries.empty()) << "no entries key: an empty chapter";

  // The null in the branch must keep its slot, since positions in a branch become part of message
  // ids: "x" stays at index 1 instead of sliding to 0. A price left out reads as 0.
  ASSERT_TRUE(ReadMessageModel(
      R"({"entries":[{"type":"variative","SelectingVariantIndex":1,
          "variants":[{"phraseId":"v1","branch":[null,{"phrase":"x","emojis":[{"type":"heart","rp":2}]}]}]}]})",
      m, error, "Rin.C1"));
  EXPECT_EQ(m.entries[0].SelectingVariantIndex, -1) << "the run-time choice is not taken from the file";
  ASSERT_EQ(m.entries[0].variants[0].branch.size(), 2u) << "a null message keeps its position";
  EXPECT_EQ(m.entries[0].variants[0].branch[1]->emojis->at(0).rp, 2);
  EXPECT_EQ(m.entries[0].variants[0].price, 0);

  // A fault ends the read with false and a path made of the label passed last and the indexes down
  // to the field, counted from 0. The quoted "15" is not turned into a number.
  EXPECT_FALSE(ReadMessageModel(R"({"entries":[{"type":"straight"},{"messages":[{"price":"15"}]}]})", m, error, "Rin.C2"));
  EXPECT_EQ(error, "Rin.C2.entries[1].messages[0].price: expected a number");
  EXPECT_FALSE(ReadMessageModel("{\"entries\":[", m, error, "Rin.C3"));
  EXPECT_NE(error.find("Rin.C3: not valid JSON"), std::string::npos) << error;
}

namespace {

// c1: a straight entry (two lines, a typing placeholder, a photo), a variative entry and a
// closing straight entry; d1: a date; c2: one more straight entry.
const char* kChapter1 = R"({"chapterId":"c1","entries":[
  {"order":"1","type":"straight","messages":[
     {"type":"Mate","phrase":"m0","phraseId":"p0"},
     {"type":"Bubble","phrase":"m1","phraseId":"p1"},
     {"type":"Waite","phraseId":"p2"},
     {"type":"","photoId":"photo_1","price":0,"phraseId":"p3"}]},
  {"order":"2","type":"variative","variants":[
     {"phrase":"v0","phraseId":"v0","price":0,"emojis":[{"type":"heart","rp":1},{"type":"wink","rp":2}],
      "branch":[{"type":"Mate","phrase":"b00","phraseId":"b00"}]},
     {"phrase":"v1","phraseId":"v1","price":5,"rp":3,
      "branch":[{"type":"Mate","phrase":"b10","phraseId":"b10"},{"type":"Mate","phrase":"b11","phraseId":"b11"}]}]},
  {"order":"3","type":"straight","messages":[{"type":"Mate","phrase":"m2","phraseId":"p4"}]}]})";
const char* kDate = R"({"chapterId":"d1","isDate":true,"entries":[
  {"order":"1","type":"straight","messages":[{"type":"Mate","phrase":"date line","phraseId":"d0"}]}]})";
const char* kChapter2 = R"({"chapterId":"c2","entries":[
  {"order":"1","type":"straight","messages":[{"type":"Mate","phrase":"n0","phraseId":"q0"},{"type":"Mate","phrase":"n1","phraseId":"q1"}]}]})";

// A record numbers the chapters from 1: here 1 is Rin.C1, 2 the date Rin.D1, 3 is Rin.C2, and 4
// lies past the end, for a finished story.
class StoryModel : public StoryFixture {
 protected:
  void SetUp() override {
    // The base set-up goes first because it creates the empty package folder that WriteStory
    // fills. The catalogue, which holds Rin's chapter names, is loaded before the chapters.
    StoryFixture::SetUp();
    WriteStory({{"Rin.C1", kChapter1}, {"Rin.D1", kDate}, {"Rin.C2", kChapter2}});
    LoadManagers();
    AwaitVoid(MessageManager::Instance().LoadAllChaptersAsync("Rin"));
  }
  // Takes the chapter from 1, the entry from 0 and the number of messages passed in that entry,
  // and flattens the rebuilt chapters into one list. A photo is told by its photoId, as kChapter1
  // gives it no phrase.
  std::pair<std::vector<std::string>, std::vector<std::string>> Rebuild(int c, int e, int m) {
    StoryRecorde r;
    r.ChapterId = c;
    r.Order = e;
    r.MessageIndex = m;
    RebuiltHistory h = MessageManager::Instance().GetMessages("Rin", r);
    std::vector<std::string> texts;
    for (const auto& [name, messages] : h.chapters)
      for (const auto& msg : messages) texts.push_back(msg->IsPhoto() ? msg->photoId : msg->phrase);
    EXPECT_EQ(texts.size(), h.ids.size()) << "ids run parallel to the messages";
    return {texts, h.ids};
  }
};

}  // namespace

TEST_F(StoryModel, ChoiceLookupSharesTheChoicesEmojiList) {
  auto& mm = MessageManager::Instance();
  EXPECT_EQ(mm.CachedChapterCount(), 3u);
  // The file gives a choice no type; looked up by its phraseId it comes back as a "User" line with
  // the variant's phrase, price and rp.
  MessagePtr choice = mm.GetMessage("Rin.C1", "v0");
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->type, "User");
  EXPECT_EQ(choice->phrase, "v0");
  EXPECT_EQ(choice->emojis, mm.GetMessageModel("Rin.C1")->entries[1].variants[0].emojis) << "the same list object";
  MessagePtr priced = mm.GetMessage("Rin.C1", "v1");
  EXPECT_EQ(priced->price, 5);
  EXPECT_EQ(priced->rp, 3);
  EXPECT_EQ(mm.GetMessage("Rin.C1", "nope"), nullptr);
  EXPECT_TRUE(Logged("Rin.C1>>nope is not exist"));
  // The id joins chapter, entry index and message index. The index -1 marks the choice itself,
  // ahead of its branch, which counts from 0.
  EXPECT_EQ(MessageManager::GetMessageId(nullptr, "c1", 4, -1), "c1_4_-1");
}

TEST_F(StoryModel, HistoryRebuildFromASavedPosition) {
  // The record key and the message ids count entries differently. The variative entry sits at
  // index 1 with order "2": its record key is c1_2_0, while its messages have ids such as c1_1_-1.
  // As a message id, c1_2_0 is the line m2. The value 1 picks the second variant, v1.
  ChattingRecordSystem::Instance().SetRoleVariantRecord("Rin", "c1_2_0", 1);
  struct Case {
    const char* what;
    int c, e, m;
    std::vector<std::string> texts;
    std::vector<std::string> ids;
  };
  const std::vector<std::string> chapter1 = {"m0", "m1", "photo_1", "v1", "b10", "b11", "m2"};
  // There is no c1_0_2 because the typing placeholder is left out of the history but still takes
  // its index.
  const std::vector<std::string> chapter1Ids = {"c1_0_0", "c1_0_1", "c1_0_3", "c1_1_-1", "c1_1_0", "c1_1_1", "c1_2_0"};
  std::vector<Case> cases = {
      {"nothing seen yet", 1, 0, 0, {}, {}},
      {"before the first chapter", 0, 0, 0, {}, {}},
      {"two lines into a straight entry", 1, 0, 2, {"m0", "m1"}, {"c1_0_0", "c1_0_1"}},
      {"the typing placeholder is never part of a history", 1, 0, 3, {"m0", "m1"}, {"c1_0_0", "c1_0_1"}},
      {"a current variative entry with its choice taken adds the choice and the branch shown so far", 1, 1, 1,
       {"m0", "m1", "photo_1", "v1", "b10"}, {"c1_0_0", "c1_0_1", "c1_0_3", "c1_1_-1", "c1_1_0"}},
      {"a choice just taken shows alone", 1, 1, 0, {"m0", "m1", "photo_1", "v1"}, {"c1_0_0", "c1_0_1", "c1_0_3", "c1_1_-1"}},
      {"a past variative entry adds the recorded choice and its whole branch", 1, 2, 0,
       {"m0", "m1", "photo_1", "v1", "b10", "b11"}, {"c1_0_0", "c1_0_1", "c1_0_3", "c1_1_-1", "c1_1_0", "c1_1_1"}},
      {"a date chapter contributes nothing", 3, 0, 1, {}, {}},
      {"the story finished", 4, 0, 0, {}, {}},
  };
  // The last two rows are filled in by position, as they extend the chapter 1 lists, so a row
  // added or moved above them shifts these indexes. Row 7 stands one message into Rin.C2, which
  // adds n0 alone.
  cases[7].texts = chapter1;
  cases[7].texts.push_back("n0");
  cases[7].ids = chapter1Ids;
  cases[7].ids.push_back("c2_0_0");
  cases[8].texts = chapter1;
  cases[8].texts.insert(cases[8].texts.end(), {"n0", "n1"});
  cases[8].ids = chapter1Ids;
  cases[8].ids.insert(cases[8].ids.end(), {"c2_0_0", "c2_0_1"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [texts, ids] = Rebuild(c.c, c.e, c.m);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_FALSE(Logged("beyond")) << "a finished record is not an error";

  // The photo reads as the runner shows it: a character line priced 15.
  MessagePtr photo = MessageManager::Instance().GetMessageModel("Rin.C1")->entries[0].messages[3];
  EXPECT_EQ(photo->type, "Mate");
  EXPECT_EQ(photo->price, 15);

  // Without a variant record the past choice reads as choice 0, and a current variative
  // entry adds nothing (its choice is still to be made).
  ChattingRecordSystem::Instance().RemoveRoleVariantRecord("Rin");
  EXPECT_EQ(Rebuild(1, 2, 0).first, (std::vector<std::string>{"m0", "m1", "photo_1", "v0", "b00"}));
  EXPECT_EQ(Rebuild(1, 1, 1).first, (std::vector<std::string>{"m0", "m1", "photo_1"}));
}

TEST_F(StoryModel, ConvertMsgFillsNamesAndEmojiSprites) {
  UserDataManager::LocalData().BasicData.UserName = "Mika";
  struct Case {
    const char* phrase;
    const char* role;
    const char* expected;
  };
  // Sprite numbers are positions in the emoji order list: heart is at index 3, so it becomes
  // emoji_3. An unknown key still yields a sprite tag, with an empty name. In the last row the
  // match runs from the first opening bracket to the first closing one, so the key is
  // "[emoji:heart", which is unknown.
  const Case cases[] = {
      {"Hi [username], I'm [charname] [emoji:heart]!", "Rin", R"(Hi Mika, I'm Rin <sprite name="emoji_3">!)"},
      {"[emoji:smile][emoji:laugh]", "Rin", R"(<sprite name="emoji_0"><sprite name="emoji_1">)"},
      {"[charname] stays without a name", "", "[charname] stays without a name"},
      {"unknown [emoji:nope] key", "Rin", R"(unknown <sprite name=""> key)"},
      {"[emoji:wink] and again [emoji:wink]", "Rin", R"(<sprite name="emoji_4"> and again <sprite name="emoji_4">)"},
      {"no marker [emoji:broken\n] here", "Rin", "no marker [emoji:broken\n] here"},
      {"[emoji:[emoji:heart]", "Rin", R"(<sprite name="">)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageConverter::ConvertMsg(c.phrase, c.role), c.expected) << c.phrase;
  EXPECT_EQ(EmojiManager::Instance().GetEmojiName("heart"), "emoji_3");
  EXPECT_EQ(EmojiManager::Instance().GetEmojiName("nope"), std::nullopt);
  EXPECT_TRUE(EmojiManager::Instance().GetEmoji("heart")) << "the built-in picture emoji_3";
  EXPECT_EQ(EmojiManager::Instance().GetEmoji("nope"), nullptr);
}

TEST_F(StoryModel, BrokenChaptersStayOutOfTheCache) {
  WritePackageFile("Rin.C2.json", R"({"entries":[{"messages":"oops"}]})");
  // SetUp has already loaded the good Rin.C2. The restart drops the managers with their cache, so
  // the rewritten file is read afresh.
  Restart();
  LoadManagers();
  AwaitVoid(MessageManager::Instance().LoadAllChaptersAsync("Rin"));
  EXPECT_TRUE(MessageManager::Instance().GetMessageModel("Rin.C1"));
  EXPECT_FALSE(MessageManager::Instance().GetMessageModel("Rin.C2"));
  EXPECT_TRUE(Logged("Rin.C2.entries[0].messages: expected a list"));
  // The history stops before the chapter that could not be read.
  StoryRecorde r;
  r.ChapterId = 3;
  r.Order = 0;
  r.MessageIndex = 2;
  // Six is m0, m1, photo_1, v0, b00 and m2. Had Rin.C2 been readable, its two lines would have
  // made it eight.
  EXPECT_EQ(MessageManager::Instance().GetMessages("Rin", r).ids.size(), 6u) << "chapter 1 with choice 0";
}
