/*
 * Drives story runners through small chapters written as JSON text and checks the lines, pauses,
 * saved positions and events that come out. Each test writes its chapters, loads the managers,
 * gets a runner and then advances the fixed clock, with the fixture standing in for the chat
 * screen that answers offers. The managers, the event bus and the stored user data are shared
 * state reached through singletons. A restart renews the bus but keeps the stored records, so
 * recorders must be registered again before the events they should catch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/core/util.h"
#include "client/data/chatting_record_system.h"
#include "client/story/message_manager.h"
#include "story_fixture.h"

using namespace solvane;
using solvane::testing_support::StoryFixture;

namespace {

// The phrase doubles as its id and goes into the JSON unescaped, so it must hold no quotes or
// backslashes. The extra text is spliced in before the closing brace and has to bring its own
// leading comma, as in `,"emojis":[...]`.
std::string Mate(const std::string& phrase, const std::string& extra = "") {
  return R"({"type":"Mate","phrase":")" + phrase + R"(","phraseId":")" + phrase + "\"" + extra + "}";
}
// Takes the line type from the caller, for lines that are not the character's own; it has no room
// for extra fields, so a User line with emojis is written out by hand.
std::string Line(const std::string& type, const std::string& phrase) {
  return R"({"type":")" + type + R"(","phrase":")" + phrase + R"(","phraseId":")" + phrase + "\"}";
}
// The order text is the same "s" for each straight entry. That does no harm to message ids, which
// are built from the entry's index in the chapter and not from this text.
std::string Straight(const std::vector<std::string>& messages) {
  std::string list;
  for (const auto& m : messages) list += (list.empty() ? "" : ",") + m;
  return R"({"order":"s","type":"straight","messages":[)" + list + "]}";
}
std::string Choice(const std::string& id, const std::vector<std::string>& branch, const std::string& extra = "") {
  std::string list;
  for (const auto& m : branch) list += (list.empty() ? "" : ",") + m;
  return R"({"phrase":")" + id + R"(","phraseId":")" + id + "\"" + extra + R"(,"branch":[)" + list + "]}";
}
// The order given here ends up in the key of the offer: order "2" in chapter c1 gives the key
// c1_2_0, even where the entry's index is 1.
std::string Variative(const std::string& order, const std::vector<std::string>& choices) {
  std::string list;
  for (const auto& c : choices) list += (list.empty() ? "" : ",") + c;
  return R"({"order":")" + order + R"(","type":"variative","variants":[)" + list + "]}";
}
std::string Entry(const std::string& type, const std::string& extra = "") {
  return R"({"type":")" + type + "\"" + extra + "}";
}
// Entries keep the order of the vector, and their index there, counted from 0, is what saved
// positions and message ids refer to.
std::string Chapter(const std::string& id, const std::vector<std::string>& entries, bool date = false) {
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
  return R"({"chapterId":")" + id + R"(","isDate":)" + (date ? "true" : "false") + R"(,"entries":[)" + list + "]}";
}

// Plays the chat screen's part for the runner. Offers are read from a recorder on the event bus,
// so a test that restarts and still needs them must call ListenForOptions again before it looks at
// them.
class StoryRunner : public StoryFixture {
 protected:
  // Acts as the chat screen does when the player sends an option.
  void Send(const std::shared_ptr<MessageHandler>& runner, int index) {
    // A fatal assertion leaves only this helper, not the calling test, which then goes on without
    // the answer having been sent.
    ASSERT_FALSE(options->calls.empty()) << "nothing was offered";
    const MsgParams& offer = options->calls.back();
    // The list is copied but its elements are pointers, so setting the type to User below changes
    // the offered message itself.
    auto messages = *Param<std::vector<MessagePtr>>(offer, 0);
    bool variative = *Param<bool>(offer, 1);
    std::string key = *Param<std::string>(offer, 2);
    MessagePtr m = messages.at(index);
    m->type = "User";
    // Only a real choice is stored and passed to SelectVariant; a single line for the player has
    // nothing to select. The index is stored under the offer's key because a restart rebuilds the
    // taken branch from that record.
    if (variative) {
      ChattingRecordSystem::Instance().SetRoleVariantRecord(runner->RoleName(), key, index);
      runner->SelectVariant(index);
    }
    MsgEventCenter::Instance().Send(EMessageSubject::NoneMsgOption);
    runner->AddNewMsgPop(m);
  }
  // Steps the fixed clock until the history has `size` messages; the steps it took.
  int TicksUntil(const std::shared_ptr<MessageHandler>& runner, size_t size, int limit = 1000) {
    // Returns 0 if the history is long enough already. The check after the loop wants the exact
    // size, so it fails both when the limit runs out and when one step adds more lines than asked
    // for.
    int t = 0;
    while (runner->CurrentMessageList().size() < size && t < limit) {
      Tick();
      ++t;
    }
    EXPECT_EQ(runner->CurrentMessageList().size(), size) << "not reached in " << limit << " steps";
    return t;
  }
  // Throws if nothing has been saved for Rin yet, so call it only once the story has moved.
  StoryRecorde Stored() const {
    return UserDataManager::LocalData().ChattingRecordData.StoryRecords.at("Rin");
  }

  void SetUp() override {
    // The base set-up comes first, because the recorder is registered on the event bus the test
    // will use.
    StoryFixture::SetUp();
    ListenForOptions();
  }
  // The options offered to the player (again after a restart: the bus is new).
  void ListenForOptions() { options = &Record(EMessageSubject::RefreshMsgOption); }

  // Points at the recorder of the latest ListenForOptions call; after a restart it must be renewed
  // before new offers can be seen through it.
  Recorder* options = nullptr;
};

// Compares chapter, entry and message. Chapters count from 1, entries and messages from 0: (1, 1,
// 0) is the first chapter's second entry with none of its messages shown, and with one chapter (2,
// 0, 0) means the story is over.
MATCHER_P3(IsRecord, c, e, m, "") { return arg.ChapterId == c && arg.Order == e && arg.MessageIndex == m; }

}  // namespace

TEST_F(StoryRunner, LinesArriveWithTheirTypingPauses) {
  WriteStory({{"Rin.C1",
               Chapter("c1", {Straight({Mate("m0"), Line("Bubble", "m1"), Line("Description", "m2"), Line("Waite", "w"),
                                        Mate("m4", R"(,"emojis":[{"type":"heart","rp":4}])"), Mate("m5")}),
                              Variative("2", {Choice("v0", {Mate("b00")}), Choice("v1", {Mate("b10"), Mate("b11")})}),
                              Straight({Line("User", "u0"), R"({"photoId":"photo_1","price":0,"phraseId":"ph"})"})})}});
  LoadManagers();
  RoleManager::Instance().GetRoleContact("Rin");
  auto& none = Record(EMessageSubject::NoneMsgOption);
  auto& favor = Record(EMessageSubject::FavorUp);
  auto& refresh = Record(EMessageSubject::RefreshMsg);
  auto runner = Runner();
  ASSERT_TRUE(runner);
  runner->HandleNextMsg();
  EXPECT_EQ(none.calls.size(), 1u) << "a Mate line is announced at once";
  EXPECT_TRUE(runner->CurrentMessageList().empty());

  // Mate 1 s; Bubble 1 s; Description 1 s; the typing placeholder at once; Mate 1 s; then
  // a line with one emoji holds the story 1.5 s before the next Mate line's 1 s.
  std::vector<int> gaps;
  // Each call counts only the steps since the previous line, so the gaps are separate pauses and
  // not running totals. At 0.02 s a step, 1 s is 50 steps, and the last gap is 75 for the emoji
  // plus 50 for typing.
  for (size_t n = 1; n <= 5; ++n) gaps.push_back(TicksUntil(runner, n));
  // (Fixed steps of 0.02 s add up with a little float error, so a pause may take a step more.)
  const std::vector<int> expected = {50, 50, 50, 50, 125};
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 2) << "line " << i;
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"m0", "m1", "m2", "m4", "m5"}));
  // An id is chapter, entry index and message index. The typing placeholder at index 3 never
  // enters the history but keeps its number, so c1_0_4 follows c1_0_2.
  EXPECT_EQ(runner->MessageIds(), (std::vector<std::string>{"c1_0_0", "c1_0_1", "c1_0_2", "c1_0_4", "c1_0_5"}));
  // GetMsgId takes a place in the history, not a message index: place 4 holds message 5. A place
  // past the end gives an empty id.
  EXPECT_EQ(runner->GetMsgId(4), "c1_0_5");
  EXPECT_EQ(runner->GetMsgId(5), "");
  EXPECT_EQ(Param<std::string>(refresh.calls.at(0), 0), "Rin");
  ASSERT_EQ(favor.calls.size(), 1u) << "the single emoji's favor";
  // The amount is the emoji's rp value from the story text, 4 here.
  EXPECT_EQ(Param<int>(favor.calls[0], 1), 4);
  EXPECT_EQ(Param<bool>(favor.calls[0], 0), false);

  // The choice is offered as soon as the last line is in, and the position is saved.
  ASSERT_EQ(options->calls.size(), 1u);
  auto choices = *Param<std::vector<MessagePtr>>(options->calls[0], 0);
  EXPECT_EQ(Phrases(choices), (std::vector<std::string>{"v0", "v1"}));
  EXPECT_EQ(Param<bool>(options->calls[0], 1), true);
  // The key uses the entry's order text "2", while the saved position and the message ids use its
  // index 1. Mixing the two up would lose the stored choice on a restart.
  EXPECT_EQ(Param<std::string>(options->calls[0], 2), "c1_2_0");
  EXPECT_THAT(Stored(), IsRecord(1, 1, 0));

  // The picked choice shows at once (its id ends in _-1), then its branch plays.
  Send(runner, 1);
  EXPECT_EQ(runner->CurrentMessageList().back()->phrase, "v1");
  EXPECT_EQ(runner->MessageIds().back(), "c1_1_-1");
  // Sending the choice leaves the position where it was. What tells a taken choice from an open
  // one is the variant record that Send has stored.
  EXPECT_THAT(Stored(), IsRecord(1, 1, 0));
  // Five lines and the sent choice make six, so b10 is the seventh and b11 the eighth, each after
  // its own second of typing.
  EXPECT_NEAR(TicksUntil(runner, 7), 50, 1);
  EXPECT_NEAR(TicksUntil(runner, 8), 50, 1);
  EXPECT_EQ(std::vector<std::string>(runner->MessageIds().end() - 2, runner->MessageIds().end()),
            (std::vector<std::string>{"c1_1_0", "c1_1_1"}));

  // A line for the player waits for the send; a photo costs 15 whatever the story says.
  ASSERT_EQ(options->calls.size(), 2u);
  // The false flag marks a plain line to send and not a choice, so Send stores no variant for it.
  EXPECT_EQ(Param<bool>(options->calls[1], 1), false);
  Send(runner, 0);
  EXPECT_EQ(runner->CurrentMessageList().back()->phrase, "u0");
  TicksUntil(runner, 10);
  MessagePtr photo = runner->CurrentMessageList().back();
  // The photo's JSON names no type, yet it arrives as the character's message.
  EXPECT_EQ(photo->type, "Mate");
  EXPECT_EQ(photo->price, 15);
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRolePhotoRecord("Rin", "photo_1"), (PhotoData{"photo_1", false, 15}));

  // The end of the last chapter: the record is one beyond the chapter count, for good.
  EXPECT_TRUE(runner->IsFinished());
  // Chapter 2 of a one-chapter story is the finished mark; a runner created from it must come up
  // finished with the full history.
  EXPECT_THAT(Stored(), IsRecord(2, 0, 0));
  // Both lists are taken before the restart, to be compared with what the new runner rebuilds from
  // the stored data alone.
  const auto live = Phrases(runner->CurrentMessageList());
  const auto liveIds = runner->MessageIds();
  Restart();
  LoadManagers();
  auto resumed = Runner();
  EXPECT_TRUE(resumed->IsFinished());
  EXPECT_EQ(Phrases(resumed->CurrentMessageList()), live);
  EXPECT_EQ(resumed->MessageIds(), liveIds);
  resumed->HandleNextMsg();
  // 200 steps are 4 s, longer than the longest gap of this story (2.5 s), so a line that was
  // wrongly started would have shown by now.
  Tick(200);
  EXPECT_EQ(resumed->CurrentMessageList().size(), live.size());
  EXPECT_THAT(Stored(), IsRecord(2, 0, 0));
}

TEST_F(StoryRunner, ADateStartsSavedAndPlaysOneTapAtATime) {
  // The date is the second of three chapters, so the test sees the chat go into it and come out
  // again on the other side.
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("a")})})},
              {"Rin.D1", Chapter("d1",
                                 {Entry("Change back"),
                                  Straight({Mate("dm"), Line("User", "du"), Line("Bubble", "db"), Line("Description", "dd"),
                                            Line("Waite", "dw")}),
                                  Variative("3", {Choice("x0", {Mate("y0")}), Choice("x1", {Mate("y1")}),
                                                  Choice("x2", {Mate("y2")})}),
                                  Entry("Character appear"), Straight({Mate("last")})},
                                 true)},
              {"Rin.C2", Chapter("c2", {Straight({Mate("after")})})}});
  LoadManagers();
  auto& start = Record(EMessageSubject::StartDate);
  auto runner = Runner();
  runner->HandleNextMsg();
  TicksUntil(runner, 1);
  EXPECT_EQ(start.calls.size(), 1u);
  EXPECT_TRUE(runner->IsDate);
  EXPECT_THAT(Stored(), IsRecord(2, 0, 0)) << "saved at the date's first entry";
  Tick(200);
  EXPECT_EQ(runner->CurrentMessageList().size(), 1u) << "a date does not step in chat mode";

  // A restart during the date starts it over.
  Restart();
  LoadManagers();
  // Has to be registered before the runner is requested: creating a runner whose saved position is
  // in a date sends StartDate by itself, with no HandleNextMsg.
  auto& restarted = Record(EMessageSubject::StartDate);
  runner = Runner();
  EXPECT_EQ(restarted.calls.size(), 1u);
  EXPECT_TRUE(runner->IsDate);
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"a"}));

  std::vector<std::string> shown;
  auto listen = [&](EMessageSubject s, const char* tag) {
    MsgEventCenter::Instance().Register(s, MsgListener::Make(this, tag, [&shown, tag](const MsgParams& p) {
      std::string what = tag;
      // One listener serves events with different payloads. Only a payload of the asked type adds
      // text, so a message gives "mate:dm", a list of three choices gives "choose:3" and an event
      // with neither gives just its tag.
      if (auto m = Param<MessagePtr>(p, 0)) what += ":" + (*m)->phrase;
      if (auto v = Param<std::vector<MessageVariant>>(p, 0)) what += ":" + std::to_string(v->size());
      shown.push_back(what);
    }));
  };
  listen(EMessageSubject::DateChangeBack, "back");
  listen(EMessageSubject::ShowMateDialog, "mate");
  listen(EMessageSubject::ShowUserDialog, "user");
  listen(EMessageSubject::ShowBubble, "bubble");
  listen(EMessageSubject::ShowNarrator, "narrator");
  listen(EMessageSubject::ShowUserChoose, "choose");
  listen(EMessageSubject::ExitData, "exit");

  for (int tap = 0; tap < 5; ++tap) runner->HandleDateMsg();
  // Six events come from five taps, so a tap does not always stop at one event. The Waite line
  // leaves no trace in the list.
  EXPECT_EQ(shown, (std::vector<std::string>{"back", "mate:dm", "user:du", "bubble:db", "narrator:dd", "choose:3"}));
  runner->HandleDateMsg();  // a tap while the choices are up changes nothing
  EXPECT_EQ(shown.back(), "choose:3");
  runner->SelectVariant(2);
  runner->HandleDateMsg();
  runner->HandleDateMsg();
  // The picked branch plays y2, then the story rejoins the entries after the choice. Character
  // appear sends none of the events listened to here, and the exit follows the last line without a
  // further tap.
  EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
            (std::vector<std::string>{"mate:y2", "mate:last", "exit"}))
      << "the date ends right after its last line";
  EXPECT_FALSE(runner->IsDate);
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"a"})) << "date lines stay in the date";
  EXPECT_THAT(Stored(), IsRecord(3, 0, 0));
  // Nothing is lost by this: a restart during a date begins it again from its first entry, so
  // there is no branch to rebuild.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleVariantRecords("Rin").size(), 0u) << "date choices are not recorded";

  // The end of the date does not start the next chat chapter; a step from the chat screen does, as
  // it does when the story is first opened.
  runner->HandleNextMsg();
  TicksUntil(runner, 2);
  EXPECT_EQ(runner->CurrentMessageList().back()->phrase, "after");
}

TEST_F(StoryRunner, OfflineLastsTwentySecondsWhileTheStoryGoesOn) {
  // The first duration is half an hour, but the absence checked below is 20 s, so the value in the
  // story does not set its length. The entry with "abc" must be passed over without stopping the
  // story.
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("a")}), Entry("offline", R"(,"duration":"00:30:00")"),
                                        Straight({Mate("b")}), Entry("offline", R"(,"duration":"abc")"),
                                        Straight({Mate("c")}), Entry("offline", R"(,"duration":"")"),
                                        Straight({Mate("d")})})}});
  LoadManagers();
  auto& offline = Record(EMessageSubject::OffLine);
  auto& online = Record(EMessageSubject::OnLine);
  // The moment is caught inside the event, since the return time is counted from there and the
  // clock has moved on by the time the test can look.
  engine::WallClock::TimePoint wentOffline{};
  MsgEventCenter::Instance().Register(EMessageSubject::OffLine, MsgListener::Make(this, &wentOffline, [&](const MsgParams&) {
    wentOffline = engine::WallClock::UtcNow();
  }));
  auto runner = Runner();
  runner->HandleNextMsg();
  TicksUntil(runner, 1);
  ASSERT_EQ(offline.calls.size(), 1u);
  EXPECT_EQ(Param<std::string>(offline.calls[0], 0), "Rin");
  EXPECT_EQ(opened, (std::vector<std::string>{"Rin"})) << "the chat screen is opened";
  RoleContactData* contact = RoleManager::Instance().GetRoleContact("Rin");
  EXPECT_FALSE(contact->Online);
  // Back 20 s from now, in whole seconds rounded up.
  auto back = std::chrono::ceil<std::chrono::seconds>(wentOffline) + std::chrono::seconds(20);
  const std::string backText = Util::FormatLocalTime(engine::WallClock::ToLocal(back));
  EXPECT_EQ(contact->NextOnlineTime, backText);
  EXPECT_TRUE(Logged("offline time:" + backText));

  // The story moves on meanwhile; a malformed duration skips going offline.
  TicksUntil(runner, 4);
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(Logged("offline duration 'abc'"));
  EXPECT_EQ(offline.calls.size(), 1u);
  EXPECT_EQ(opened.size(), 1u);

  // The lines b, c and d have used up part of the absence, so that time is taken off. The two
  // checks then fall at about 19.5 s and 20.5 s after going offline, one on each side of the
  // return.
  const double sinceOffline = std::chrono::duration<double>(engine::WallClock::UtcNow() - wentOffline).count();
  TickSeconds(19.5 - sinceOffline);
  EXPECT_TRUE(online.calls.empty());
  EXPECT_FALSE(RoleManager::Instance().GetRoleContact("Rin")->Online);
  TickSeconds(1);
  ASSERT_EQ(online.calls.size(), 1u);
  EXPECT_TRUE(RoleManager::Instance().GetRoleContact("Rin")->Online);
}

TEST_F(StoryRunner, RepeatedStepsAndBadEntriesLeaveThePositionAlone) {
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("a"), Mate("b")}), Variative("2", {Choice("only", {Mate("x")})})})}});
  LoadManagers();
  auto runner = Runner();
  runner->HandleNextMsg();
  // 20 steps are 0.4 s of the line's 1 s, so the next call meets a line that is still pending and
  // must not start it twice.
  Tick(20);
  runner->HandleNextMsg();  // the screen reopened while the line was pending
  TicksUntil(runner, 1);
  Tick(10);
  runner->HandleNextMsg();
  TicksUntil(runner, 2);
  Tick(200);
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"a", "b"})) << "each line once";
  EXPECT_TRUE(options->calls.empty()) << "a variative entry with one choice offers nothing";
  EXPECT_TRUE(Logged("story step failed at chapter 1"));
  // The position rests on the entry that failed, with neither a step past it nor a fall back to
  // the lines before it.
  EXPECT_THAT(Stored(), IsRecord(1, 1, 0));
  runner->SelectVariant(5);  // out of range: ignored
  EXPECT_EQ(runner->CurrentMsgIndex(), 0);
}

TEST_F(StoryRunner, AResumedBranchKeepsUnlockedPhotosAndTheSameHistory) {
  WriteStory({{"Rin.C1",
               Chapter("c1", {Straight({Mate("hello")}),
                              Variative("2", {Choice("show", {R"({"photoId":"photo_2","price":30,"phraseId":"ph"})", Mate("more")}),
                                              Choice("hide", {Mate("pity")})}),
                              Straight({Mate("bye")})})}});
  LoadManagers();
  auto runner = Runner();
  runner->HandleNextMsg();
  TicksUntil(runner, 1);
  Send(runner, 0);
  TicksUntil(runner, 3);
  // Here the message index counts within the taken branch: 1 means the photo has been shown and
  // "more" comes next.
  EXPECT_THAT(Stored(), IsRecord(1, 1, 1)) << "one branch message shown";
  // The story asks 30 for this photo, but the stored price is 15. The flag is the part at risk,
  // because rebuilding the history passes over the photo again and must not lock it.
  ChattingRecordSystem::Instance().SetRolePhotoRecord("Rin", {"photo_2", true, 15});  // the player unlocks it
  const auto before = Phrases(runner->CurrentMessageList());

  Restart();
  LoadManagers();
  ListenForOptions();
  runner = Runner();
  // The choice stays taken: the history shows it with the branch so far, and the branch goes on.
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), before) << "the same lines as before the restart";
  runner->HandleNextMsg();
  TicksUntil(runner, 5);
  EXPECT_TRUE(options->calls.empty()) << "the taken choice is not offered again";
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRolePhotoRecord("Rin", "photo_2"), (PhotoData{"photo_2", true, 15}))
      << "the unlocked photo stays unlocked";
  // The empty phrase is the photo, which carries no text. "bye" shows that the story leaves the
  // resumed branch for the next entry.
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"hello", "show", "", "more", "bye"}));
}

TEST_F(StoryRunner, AKillRightAfterALineOrAnAnswerRestartsWithWhatWasShown) {
  // Each case: where the process ends, what the restart shows, what follows. The lines with
  // one emoji hold the story 1.5 s after they appear; the choices' branches follow them.
  const std::string heart = R"(,"emojis":[{"type":"heart","rp":1}])";
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("a", heart), Mate("b")}),
                                        Straight({R"({"type":"User","phrase":"u","phraseId":"u","emojis":[{"type":"smile","rp":1}]})",
                                                  Mate("c")}),
                                        Variative("3", {Choice("v0", {Mate("x0", heart), Mate("y0")}),
                                                        Choice("v1", {Mate("x1")})}),
                                        Straight({Mate("end")})})}});
  const std::vector<std::string> whole = {"a", "b", "u", "c", "v0", "x0", "y0", "end"};
  // The length of the history decides when the process ends: the loop below stops in the very step
  // that shows its last line, before any pause after that line has passed.
  struct Case {
    const char* what;
    std::vector<std::string> history;  // shown at the kill (the player takes the first answers)
  };
  const std::vector<Case> cases = {
      {"a character line in its emoji pause", {"a"}},
      {"the player's line in its emoji pause", {"a", "b", "u"}},
      {"a choice just sent", {"a", "b", "u", "c", "v0"}},
      {"the branch's first line in its emoji pause", {"a", "b", "u", "c", "v0", "x0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // The stored data outlives a restart, so the previous case's position and choices are cleared
    // by hand. This must come before the runner is requested, as it resumes from them.
    UserDataManager::LocalData().ChattingRecordData.StoryRecords.clear();
    ChattingRecordSystem::Instance().RemoveRoleVariantRecord("Rin");
    LoadManagers();
    ListenForOptions();
    auto runner = Runner();
    runner->HandleNextMsg();
    for (int t = 0; t < 2000 && runner->CurrentMessageList().size() < c.history.size(); ++t) {
      if (!options->calls.empty()) {
        Send(runner, 0);
        // Clearing marks the offer as answered, or the next round would send it again. It would
        // also drop an offer made during Send, so the story must not have two answers in a row;
        // here "c" follows "u" and a branch line follows the choice.
        options->calls.clear();
      } else {
        Tick();
      }
    }
    ASSERT_EQ(Phrases(runner->CurrentMessageList()), c.history);

    Restart();  // ended at once: nothing more is saved
    LoadManagers();
    ListenForOptions();
    runner = Runner();
    // Compared before the first step, so the lines can only come from the stored position and
    // choices.
    EXPECT_EQ(Phrases(runner->CurrentMessageList()), c.history) << "what the player saw";
    runner->HandleNextMsg();
    for (int t = 0; t < 2000 && !runner->IsFinished(); ++t) {
      if (!options->calls.empty()) {
        // In the case ending with "v0", for example, offering v0 and v1 again would fail here,
        // since v0 is already in the history.
        for (const auto& offered : Phrases(*Param<std::vector<MessagePtr>>(options->calls.back(), 0)))
          ASSERT_THAT(c.history, ::testing::Not(::testing::Contains(offered))) << "an answer already shown is offered again";
        Send(runner, 0);
        options->calls.clear();
      } else {
        Tick();
      }
    }
    EXPECT_EQ(Phrases(runner->CurrentMessageList()), whole);
  }
}

TEST_F(StoryRunner, EachRunnerKeepsItsOwnTypingPauses) {
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("r0", R"(,"emojis":[{"type":"heart","rp":1}])"), Mate("r1")})})}});
  WritePackageFile("Mei.C1.json", Chapter("m1", {Straight({Mate("m0", R"(,"emojis":[{"type":"smile","rp":1}])"), Mate("m1")})}));
  // Names both characters, each with one chapter, and must be in place before the managers load.
  WritePackageFile("RoleConfig.json", R"([{"Name":"Rin","Chapters":["Rin.C1"]},{"Name":"Mei","Chapters":["Mei.C1"]}])");
  LoadManagers();
  auto rin = Runner("Rin");
  auto mei = Runner("Mei");
  rin->HandleNextMsg();
  Tick(20);
  EXPECT_TRUE(rin->IsLinePending());
  EXPECT_FALSE(mei->IsLinePending());
  mei->HandleNextMsg();  // Mei's line comes due during Rin's typing pause
  Tick(2);
  EXPECT_TRUE(rin->IsLinePending()) << "Rin's pause is Rin's own";
  EXPECT_TRUE(mei->IsLinePending());
  // Rin is now at step 62 and her line was due at 50; a pause shared with Mei would have shifted
  // it. Mei, who started 20 steps later, is at 42.
  Tick(40);
  EXPECT_EQ(Phrases(rin->CurrentMessageList()), (std::vector<std::string>{"r0"}));
  // Brings Mei to step 62, past her own 50, while Rin at 82 is still in her emoji pause.
  Tick(20);
  EXPECT_EQ(Phrases(mei->CurrentMessageList()), (std::vector<std::string>{"m0"}));
  // Both emoji pauses run side by side, then both stories go on.
  Tick(300);
  EXPECT_EQ(Phrases(rin->CurrentMessageList()), (std::vector<std::string>{"r0", "r1"}));
  EXPECT_EQ(Phrases(mei->CurrentMessageList()), (std::vector<std::string>{"m0", "m1"}));
}

TEST_F(StoryRunner, ConcurrentRequestsShareOneRunner) {
  WriteStory({{"Rin.C1", Chapter("c1", {Straight({Mate("a")})})}});
  LoadManagers();
  // The optional tells a request that is still open from one that finished with a null runner.
  std::optional<std::shared_ptr<MessageHandler>> first, second;
  // Both requests are made before a frame is run, so the second cannot rely on the test having
  // waited for the first.
  engine::Spawn(solvane::testing_support::StoreResult(MessageHandlerManager::Instance().GetMessageHandler("Rin"), &first));
  engine::Spawn(solvane::testing_support::StoreResult(MessageHandlerManager::Instance().GetMessageHandler("Rin"), &second));
  for (int i = 0; i < 10 && !(first && second); ++i) Frame();
  // Also checks that the runner is not null, since two null results would pass the comparison
  // below.
  ASSERT_TRUE(first && second && *first);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(Await(MessageHandlerManager::Instance().GetMessageHandler("Nobody")), nullptr);
  EXPECT_TRUE(Logged("Nobody"));
}

// A preview's reload: the runner takes up a new version of its chapter. Unchanged at the
// current entry, the story goes on from the same message and later entries read as saved;
// with the current entry changed, it starts again from that entry's first message and the
// old version's pending line never shows.
TEST_F(StoryRunner, AReloadedChapterGoesOnFromTheSameMessageOrRestartsAChangedEntry) {
  const std::string before = Chapter("c1", {Straight({Mate("m0"), Mate("m1"), Mate("m2")}),
                                            Variative("2", {Choice("v0", {Mate("b0")}), Choice("v1", {Mate("b1")})})});
  WriteStory({{"Rin.C1", before}});
  LoadManagers();
  RoleManager::Instance().GetRoleContact("Rin");
  // The chapter is replaced in the manager first, so that the runner finds the new text when told
  // to reload. The caller decides on the restart: true when the current entry has changed, false
  // when only others have.
  auto reload = [](const std::string& text, const std::shared_ptr<MessageHandler>& runner, bool restart) {
    auto model = std::make_shared<MessageModel>();
    std::string error;
    ASSERT_TRUE(ReadMessageModel(text, *model, error, "Rin.C1")) << error;
    MessageManager::Instance().ReplaceChapter("Rin.C1", model);
    runner->ReloadChapter("Rin.C1", restart);
  };

  auto runner = Runner();
  ASSERT_TRUE(runner);
  runner->HandleNextMsg();
  // Stops with m0 shown and m1 still to come, so the reload falls in the middle of the straight
  // entry.
  TicksUntil(runner, 1);
  // A later entry edited: the straight entry plays on, the choice offers the new text.
  reload(Chapter("c1", {Straight({Mate("m0"), Mate("m1"), Mate("m2")}),
                        Variative("2", {Choice("w0", {Mate("b0")}), Choice("v1", {Mate("b1")})})}),
         runner, false);
  TicksUntil(runner, 3);
  EXPECT_EQ(Phrases(runner->CurrentMessageList()), (std::vector<std::string>{"m0", "m1", "m2"}));
  ASSERT_EQ(options->calls.size(), 1u);
  EXPECT_EQ(Phrases(*Param<std::vector<MessagePtr>>(options->calls.back(), 0)), (std::vector<std::string>{"w0", "v1"}));

  // The entry being shown edited: it starts again, its old pending line dropped.
  Restart();
  ListenForOptions();
  WriteStory({{"Rin.C1", before}});
  LoadManagers();
  RoleManager::Instance().GetRoleContact("Rin");
  // The first half left the saved position at the choice; this puts it back to the first message
  // so that the straight entry plays again.
  ChattingRecordSystem::Instance().SaveStoryRecord("Rin", StoryRecorde{1, "Rin.C1", 0, 0, 0});
  runner = Runner();
  runner->HandleNextMsg();
  // Counts from whatever history the runner begins with, so the checks below look only at lines
  // added from here on.
  const size_t start = runner->CurrentMessageList().size();
  TicksUntil(runner, start + 1);
  Tick(10);  // the old second line is on its way
  reload(Chapter("c1", {Straight({Mate("m0"), Mate("n1"), Mate("m2")}),
                        Variative("2", {Choice("v0", {Mate("b0")}), Choice("v1", {Mate("b1")})})}),
         runner, true);
  // Four lines are added: m0 from the old text, then m0, n1 and m2 from the new one. The line
  // already shown stays in the history, which is why m0 appears twice.
  TicksUntil(runner, start + 4);
  // Leaves 4 s for the dropped m1 to turn up, were it still pending.
  Tick(200);
  std::vector<std::string> shown = Phrases(runner->CurrentMessageList());
  EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<long>(start), shown.end()),
            (std::vector<std::string>{"m0", "m0", "n1", "m2"}));
  EXPECT_FALSE(options->calls.empty()) << "the choice after the entry is offered";
}
