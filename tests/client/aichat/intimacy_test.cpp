// Intimacy points and levels, the progress bar, the stored states and the picture sets.
#include <gmock/gmock.h>

#include "aichat_fixture.h"
#include "client/aichat/gpt_message.h"
#include "client/aichat/intimacy_class.h"
#include "client/aichat/intimacy_manager.h"
#include "client/data/pref_keys.h"
#include "client/services/gem_report_outbox.h"
#include "engine/prefs/prefs.h"

using namespace solvane;
using namespace aichat_test;
using ::testing::ElementsAre;

namespace {

// Drives the intimacy code through the singleton manager: a test starts it with Init, changes
// points, pictures or stored text, then checks the getters, the saved preferences and the events.
// A point change runs from mood to points, level, gem gift, unlocked picture and save, so one call
// is checked at several of these ends. Stored text and the picture config have to be in place
// before Init, which loads them. The scheme and parser tests at the end call free functions and
// need neither the fixture nor Init.
class Intimacy : public AiChatTest {
 protected:
  void SetUp() override {
    AiChatTest::SetUp();
    // Each set probes one rule: Aiko lists level 3 before level 2 to show that the result is
    // sorted, Nobody matches no character, and Jun claims level 1, which is taken by the card
    // picture.
    WritePackageFile("RoleVerticalDrawingConfig.json",
                     R"({"AllRoleVerticalDrawingList":[)"
                     R"({"RoleName":"Aiko","RoleVerticalDrawDic":{"3":"standing_Aiko_3","2":"standing_Aiko_2"}},)"
                     R"({"RoleName":"Nobody","RoleVerticalDrawDic":{"2":"standing_Nobody_2"}},)"
                     R"({"RoleName":"Jun","RoleVerticalDrawDic":{"1":"oops","2":"standing_Jun_2"}}]})");
    LoadCatalogue();
  }
  void Init() {
    bool done = false;
    // The flag is passed as a parameter because a coroutine copies its parameters into its own
    // frame, while captures would stay behind in the lambda object.
    auto run = [](bool* d) -> engine::Task<void> {
      co_await IntimacyManager::Instance().InitAsync();
      *d = true;
    };
    engine::Spawn(run(&done));
    ASSERT_TRUE(Pump([&] { return done; }));
  }
  static IntimacyManager& M() { return IntimacyManager::Instance(); }
};

TEST_F(Intimacy, ANewPlayersStateIsStoredForEveryCharacter) {
  Init();
  for (const char* name : {"Rin", "Aiko", "Jun"}) {
    EXPECT_EQ(M().GetIntimacy(name), 0);
    EXPECT_EQ(M().GetLevel(name), 1);
    EXPECT_EQ(M().GetCurrentVerticalDrawingIndex(name), 1);
  }
  // The whole string is compared, so the order of the fields and all ten picture entries are part
  // of the expected format. Only picture 1 starts unlocked.
  EXPECT_EQ(engine::Prefs::Instance().GetString("KeyName_AllRoleIntimacy_Aiko", ""),
            R"({"Aiko":{"Intimacy":0,"IntimacyLevel":1,"CurrentVerticalDrawingIndex":1,"VerticalDrawingToLevelDic":)"
            R"({"1":true,"2":false,"3":false,"4":false,"5":false,"6":false,"7":false,"8":false,"9":false,"10":false}}})");
  EXPECT_EQ(M().GetLevel("Stranger"), 1);
  // Index 0 tells an unknown character from a new one, whose index is 1, whereas the level falls
  // back to 1 for both.
  EXPECT_EQ(M().GetCurrentVerticalDrawingIndex("Stranger"), 0);
  EXPECT_FALSE(M().GetVerticalDrawingIsUnlock("Stranger", 1));
}

TEST_F(Intimacy, MoodsAddPointsAndRaiseTheLevelOnlyWhenTheyMay) {
  Init();
  auto levelUp = Listen(EMessageSubject::RoleIntimacyLevelUp);
  auto collapse = Listen(EMessageSubject::CloseAIChatSettingShow);
  struct Case {
    const char* name;
    int points, level;
    GPTMood mood;
    int pointsAfter, levelAfter;
    bool event;
  };
  // Happy adds 3, Orgasm 5 and Others 1. Sad and Neutral may not carry the points over a boundary:
  // at 29 or 89 the whole addition is dropped, so the points stay one below the next level.
  for (Case c : {Case{"29 + Happy reaches level 2", 29, 1, GPTMood::Happy, 32, 2, true},
                 Case{"29 + Sad is refused at 29", 29, 1, GPTMood::Sad, 29, 1, false},
                 Case{"29 + Others may raise", 29, 1, GPTMood::Others, 30, 2, true},
                 Case{"89 + Neutral is refused one below level 3", 89, 2, GPTMood::Neutral, 89, 2, false},
                 Case{"88 + Orgasm reaches level 3", 88, 2, GPTMood::Orgasm, 93, 3, true},
                 Case{"10 + Afraid adds nothing", 10, 1, GPTMood::Afraid, 10, 1, false},
                 Case{"level 10 never rises", 1700, 10, GPTMood::Orgasm, 1705, 10, false},
                 Case{"an unknown mood adds nothing", 5, 1, static_cast<GPTMood>(42), 5, 1, false}}) {
    // State returns the live object, so writing through the pointer sets the starting point
    // without a save, an event or a level check.
    IntimacyClass* s = M().State("Aiko");
    ASSERT_NE(s, nullptr);
    *s = IntimacyClass::New();
    s->Intimacy = c.points;
    s->IntimacyLevel = c.level;
    // The listener counts across all rows, so each row compares against the count taken just
    // before its call.
    int before = levelUp->count;
    int actions = 0;
    M().IntimacyChange("Aiko", c.mood, [&] { ++actions; });
    EXPECT_EQ(M().GetIntimacy("Aiko"), c.pointsAfter) << c.name;
    EXPECT_EQ(M().GetLevel("Aiko"), c.levelAfter) << c.name;
    EXPECT_EQ(levelUp->count - before, c.event ? 1 : 0) << c.name;
    // The callback runs exactly once even when the rise is refused or the mood adds nothing.
    EXPECT_EQ(actions, 1) << c.name;
    if (c.event) {
      EXPECT_TRUE(M().GetVerticalDrawingIsUnlock("Aiko", c.levelAfter)) << c.name;
    }
    // The closing quote in the key keeps IntimacyLevel from matching. Refused changes are saved
    // too: the second row finds 29 although the first one stored 32.
    EXPECT_NE(engine::Prefs::Instance().GetString("KeyName_AllRoleIntimacy_Aiko", "").find(
                  "\"Intimacy\":" + std::to_string(c.pointsAfter)),
              std::string::npos)
        << "saved: " << c.name;
  }
  EXPECT_EQ(collapse->count, levelUp->count) << "every level-up also collapses the settings header";
  auto ups = Events("IntimacyLevelUp");
  // Three rows of the table raise the level, so a new row that does so changes this number as
  // well.
  ASSERT_EQ(ups.size(), 3u);
  EXPECT_EQ(services_test::TextOf(ups[0], "roleName"), "Aiko");
  EXPECT_EQ(services_test::IntOf(ups[0], "level"), 2);
  EXPECT_EQ(IntimacyManager::CurrentRoleName, "Aiko");
}

TEST_F(Intimacy, ANewLevelPaysItsGiftOnceInTheSaveThatStoresTheLevel) {
  Init();
  UserInfoManager::Instance().SetGem(20);
  M().State("Aiko")->Intimacy = 29;
  M().IntimacyChange("Aiko", GPTMood::Happy);
  ASSERT_EQ(M().GetLevel("Aiko"), 2);
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 25) << "paid as the level is reached, before any window";
  // A second store over the same file sees what a process ended right now would leave.
  auto disk = engine::Prefs::OpenFolder(dir.string());
  // Level, balance and report are looked up in the same reopened store, because a level stored
  // without its gift would not be reached a second time to pay it.
  EXPECT_NE(disk->GetString("KeyName_AllRoleIntimacy_Aiko").find("\"IntimacyLevel\":2"), std::string::npos);
  EXPECT_NE(disk->GetString(PrefKeys::LocalDataChatting).find("\"Gem\":25"), std::string::npos);
  const std::string reports = disk->GetString(GemReportOutbox::kPrefKey);
  EXPECT_NE(reports.find("\"gem\":5"), std::string::npos) << reports;
  auto gained = Events("GainGem");
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(services_test::TextOf(gained[0], "from"), "LevelUp");
  EXPECT_EQ(services_test::IntOf(gained[0], "value"), 5);
  // This goes from 32 to 35, still inside level 2, so points alone pay nothing.
  M().IntimacyChange("Aiko", GPTMood::Happy);
  M().State("Aiko")->Intimacy = 89;
  M().IntimacyChange("Aiko", GPTMood::Sad);
  EXPECT_EQ(M().GetLevel("Aiko"), 2) << "a refused rise";
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 25) << "no level, no gift";
  // The refused Sad left 89, so Happy gives 92 and crosses the start of level 3 at 90.
  M().IntimacyChange("Aiko", GPTMood::Happy);
  EXPECT_EQ(M().GetLevel("Aiko"), 3);
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 35) << "10 for level 3";
  // The outbox adds up what is still unreported: 5 for level 2 plus 10 for level 3.
  EXPECT_EQ(GemReportOutbox::Instance().PendingDelta(), 15);
}

TEST_F(Intimacy, ACharacterWithoutStateIsLeftAlone) {
  Init();
  int actions = 0;
  M().IntimacyChange("Stranger", GPTMood::Happy, [&] { ++actions; });
  // Unlike a refused change, an unknown character does not even get the callback, and no state is
  // stored for it.
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(engine::Prefs::Instance().GetString("KeyName_AllRoleIntimacy_Stranger", ""), "");
}

TEST(IntimacyScheme, LevelBoundariesAndTheProgressBar) {
  // The starts follow 15 * n * (n - 1), so level n is 30 * n points wide. Level 11 does not exist,
  // but its start of 1650 marks the end of the bar for level 10.
  EXPECT_THAT((std::vector<int>{IntimacyLevelStart(1), IntimacyLevelStart(2), IntimacyLevelStart(3), IntimacyLevelStart(4),
                                IntimacyLevelStart(10), IntimacyLevelStart(11)}),
              ElementsAre(0, 30, 90, 180, 1350, 1650));
  struct LevelCase {
    int points, level;
  };
  for (LevelCase c : {LevelCase{0, 1}, LevelCase{29, 1}, LevelCase{30, 2}, LevelCase{89, 2}, LevelCase{90, 3},
                      LevelCase{1349, 9}, LevelCase{1350, 10}, LevelCase{99999, 10}}) {
    EXPECT_EQ(IntimacyLevelForPoints(c.points), c.level) << c.points;
  }
  struct FillCase {
    int level, points;
    float fill;
  };
  // The fill runs from 0.11 to 0.88 across a level. Level 2 covers 30 to 90, so 60 points are
  // halfway: 0.11 + 0.5 * 0.77 = 0.495. Points past the end of level 10 stop at 0.88.
  for (FillCase c : {FillCase{1, 0, 0.11f}, FillCase{1, 15, 0.495f}, FillCase{1, 29, 0.11f + 29.f / 30.f * 0.77f},
                     FillCase{2, 30, 0.11f}, FillCase{2, 60, 0.495f}, FillCase{3, 90, 0.11f}, FillCase{3, 135, 0.495f},
                     FillCase{10, 1350, 0.11f}, FillCase{10, 1500, 0.495f}, FillCase{10, 5000, 0.88f}}) {
    EXPECT_NEAR(IntimacyProgressFill(c.level, c.points), c.fill, 1e-5) << c.level << "/" << c.points;
  }
}

TEST_F(Intimacy, StoredStatesLoadAndAnUnreadableOneIsSetAside) {
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString("KeyName_AllRoleIntimacy_Aiko",
                  R"({"Aiko":{"Intimacy":95,"IntimacyLevel":3,"CurrentVerticalDrawingIndex":2,"VerticalDrawingToLevelDic":{"1":true,"2":true,"3":false}}})");
  // This is valid JSON but has no entry for Rin, which counts as unreadable just as broken text
  // would.
  prefs.SetString("KeyName_AllRoleIntimacy_Rin", R"({"Someone else":{}})");
  Init();
  EXPECT_EQ(M().GetIntimacy("Aiko"), 95);
  EXPECT_EQ(M().GetLevel("Aiko"), 3);
  EXPECT_EQ(M().GetCurrentVerticalDrawingIndex("Aiko"), 2);
  EXPECT_TRUE(M().GetVerticalDrawingIsUnlock("Aiko", 2));
  EXPECT_FALSE(M().GetVerticalDrawingIsUnlock("Aiko", 3));
  // The original text is kept under a second key, so starting afresh does not destroy it.
  EXPECT_EQ(prefs.GetString("KeyName_UnreadableRoleIntimacy_Rin", ""), R"({"Someone else":{}})");
  EXPECT_EQ(M().GetLevel("Rin"), 1) << "starts afresh";
  EXPECT_NE(M().State("Jun"), nullptr) << "the characters after it still load";
  EXPECT_TRUE(Logged("KeyName_AllRoleIntimacy_Rin"));
}

TEST_F(Intimacy, PictureSetsStartWithTheCardPictureAndBadSetsAreLeftOut) {
  Init();
  ASSERT_EQ(M().RoleVerticalDrawList().size(), 1u) << "a set naming no character and a set with level 1 are left out";
  const RoleVerticalDraw* aiko = M().FindVerticalDraw("Aiko");
  ASSERT_NE(aiko, nullptr);
  std::vector<int> levels;
  std::vector<std::string> names;
  for (const auto& s : aiko->RoleVerticalDrawingStructList) {
    levels.push_back(s.VerticalDrawingToLevel);
    names.push_back(s.VerticalDrawingName);
  }
  EXPECT_THAT(levels, ElementsAre(1, 2, 3));
  // The config has no level 1 picture for Aiko; the card picture is put in front as level 1.
  EXPECT_THAT(names, ElementsAre("avatar_Aiko", "standing_Aiko_2", "standing_Aiko_3"));
  // This is the highest level in the set, not the zero-based position of the last picture, which
  // would be 2.
  EXPECT_EQ(aiko->MaxLevelIndex(), 3);
  EXPECT_EQ(M().FindVerticalDraw("Jun"), nullptr);
  EXPECT_TRUE(Logged("Nobody"));
}

TEST_F(Intimacy, PicturesUnlockAndChangeTheOneInUse) {
  Init();
  M().UnlockVerticalDrawing("Aiko", 3);
  EXPECT_TRUE(M().GetVerticalDrawingIsUnlock("Aiko", 3));
  // Unlocking also puts the picture in use, without a separate call to SetVerticalDrawingIndex.
  EXPECT_EQ(M().GetCurrentVerticalDrawingIndex("Aiko"), 3);
  M().SetVerticalDrawingIndex("Aiko", 1);
  EXPECT_EQ(M().GetCurrentVerticalDrawingIndex("Aiko"), 1);
  EXPECT_NE(engine::Prefs::Instance().GetString("KeyName_AllRoleIntimacy_Aiko", "").find("\"CurrentVerticalDrawingIndex\":1"),
            std::string::npos);
}

}  // namespace

// Stored numbers beyond an int are damage, never cut down to another value (4294967298 points
// once read as 2; a history author 4294967297 as the assistant).
TEST(StoredAiChatState, ANumberOutOfRangeIsUnreadableNotAnotherValue) {
  std::string error;
  EXPECT_FALSE(IntimacyFromJson(R"({"Aiko":{"Intimacy":4294967298}})", "Aiko", &error));
  EXPECT_NE(error.find("Intimacy"), std::string::npos) << error;
  // Cut to 32 bits this would become 1, a believable level, so the range has to be checked before
  // narrowing.
  EXPECT_FALSE(IntimacyFromJson(R"({"Aiko":{"IntimacyLevel":-4294967295}})", "Aiko", &error));
  // The largest int is still accepted, and the fields left out of the entry do not make it
  // unreadable.
  auto ok = IntimacyFromJson(R"({"Aiko":{"Intimacy":2147483647}})", "Aiko", &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->Intimacy, 2147483647);
  EXPECT_FALSE(GptHistoryFromJson(R"([{"Role":4294967297,"Content":"x"}])", &error));
  EXPECT_NE(error.find("Role"), std::string::npos) << error;
  EXPECT_TRUE(GptHistoryFromJson(R"([{"Role":1,"Content":"x"}])", &error)) << error;
}
