/*
 * Checks which characters are offered as seeds, how a like becomes a match, and what un-matching,
 * rejecting and rewinding do to the offer. Characters go from the pool into a current batch of
 * ten; MatchingRole turns a liked one into a pending match, and MatchedRole completes that.
 * Pending and matched names are kept in the user document, so they outlive a Restart once saved.
 * Each test writes its cast first and then launches. The tests about order seed the random source
 * before the launch, because the deck is dealt there.
 */
#include <gtest/gtest.h>

#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/services/user_info_manager.h"
#include "client/data/chatting_record_system.h"
#include "client/story/story_test_env.h"

using namespace solvane;
using solvane::testing_support::StoryTestEnv;
namespace fs = std::filesystem;

namespace {

class Matching : public StoryTestEnv {
 protected:
  // Scripted characters by name; `ai` get a prompt of their own.
  void Catalogue(const std::vector<std::string>& scripted, const std::vector<std::string>& ai = {},
                 const std::string& extra = "") {
    // Each name is added with a comma after it, so something has to close the list: the extra
    // records if there are any, otherwise a character named "_". A cast without extras is
    // therefore one larger than the names passed in, and the counts in the tests include it.
    std::string roles = "[";
    for (const auto& n : scripted) roles += R"({"Name":")" + n + R"("},)";
    for (const auto& n : ai) roles += R"({"Name":")" + n + R"(","Prompt":"p"},)";
    roles += extra.empty() ? R"({"Name":"_"}])" : extra + "]";
    WritePackageFile("RoleConfig.json", roles);
    WritePackageFile("GPTRoleConfig.json",
                     R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
    // Three recovery steps priced 10, 20 and 30; the last has an empty duration.
    WritePackageFile("SeedStore.json",
                     R"({"ProfilesWithPrices":[{"RecoverDuration":"00:30:00","Price":10},{"RecoverDuration":"01:00:00","Price":20},)"
                     R"({"RecoverDuration":"","Price":30}]})");
  }
  // The order matters: the seeds are picked from the loaded characters, and the stored contacts
  // are set up before the matches are read.
  void Launch() {
    AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
    AwaitVoid(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
  }
  static std::vector<std::string> Names(const std::vector<RoleModelPtr>& list) {
    std::vector<std::string> names;
    for (const auto& r : list) names.push_back(r->Name);
    return names;
  }
  // Likes the character and completes the match at once. The like must come first, since
  // MatchedRole ignores a name that has no pending match.
  void Match(const std::string& name) {
    auto& m = RoleMatchManager::Instance();
    m.MatchingRole(RoleManager::Instance().GetRoleModel(name));
    RoleMatch match;
    match.RoleName = name;
    m.MatchedRole(match);
  }
};

}  // namespace

TEST_F(Matching, AiCharactersAreOfferedFirstAtEveryLaunch) {
  Catalogue({"S1", "S2", "S3", "S4", "S5", "S6", "S7"}, {"Ai"});  // with "_", eight scripted
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    // Seeded before the launch, so each round deals its own deck; six different seeds make it
    // unlikely that Ai comes first by chance.
    engine::Random::Seed(seed);
    Launch();
    auto seeds = Names(RoleMatchManager::Instance().GetCurrentSeedList());
    ASSERT_EQ(seeds.size(), 10u);
    EXPECT_EQ(seeds.front(), "Ai") << "seed " << seed;
    Restart();
  }
}

TEST_F(Matching, GroupsComeInOrderAndShuffleWithin) {
  std::string ip = R"({"Name":"Ip","Prompt":"p","IsIP":true},{"Name":"Danger","Prompt":"p","IsIP":true,"IsDangerousIP":true},)"
                   R"({"Name":"ScriptedIp","IsIP":true,"IsDangerousIP":true})";
  // The extra records take the place of "_", so there are exactly five characters, and the first
  // five seeds show each of them once.
  Catalogue({}, {"Ai1", "Ai2"}, ip);
  std::set<std::vector<std::string>> orders;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    engine::Random::Seed(seed);
    Launch();
    auto seeds = Names(RoleMatchManager::Instance().GetCurrentSeedList());
    std::vector<std::string> first5(seeds.begin(), seeds.begin() + 5);
    // The two AI characters may come in either order, so they are compared as a set; the three
    // after them are each alone in their group and have fixed places.
    EXPECT_EQ(std::set<std::string>(first5.begin(), first5.begin() + 2), (std::set<std::string>{"Ai1", "Ai2"}));
    EXPECT_EQ(first5[2], "Ip");
    EXPECT_EQ(first5[3], "Danger");
    EXPECT_EQ(first5[4], "ScriptedIp") << "a scripted IP character is in the scripted group";
    orders.insert(first5);
    Restart();
  }
  // Only Ai1 and Ai2 can change places, so two orders are all there can be, and eight seeds have
  // to show both.
  EXPECT_EQ(orders.size(), 2u) << "both orders of the AI group turn up";
}

// A seeded run deals the same deck whatever else drew from the random source meanwhile, and
// rebuilding the pool when the remote configuration arrives deals it again unchanged.
TEST_F(Matching, ASeededDeckIsTheSameEveryRunAndSurvivesARebuild) {
  // With "_" there are eleven characters, one more than a batch, so the deck depends on who is
  // left out as well as on the order.
  Catalogue({"S1", "S2", "S3", "S4", "S5", "S6"}, {"Ai1", "Ai2", "Ai3", "Ai4"});
  engine::Random::Seed(42);
  Launch();
  const auto deck = Names(RoleMatchManager::Instance().GetCurrentSeedList());
  Restart();
  for (int draws : {1, 7, 40}) {
    engine::Random::Seed(42);
    // Moves the random source on before the deal. A deck drawn from the shared sequence would come
    // out differently after 1, 7 or 40 values.
    for (int i = 0; i < draws; ++i) engine::Random::Value();  // the login, analytics, timers …
    Launch();
    EXPECT_EQ(Names(RoleMatchManager::Instance().GetCurrentSeedList()), deck) << draws << " draws first";
    for (int i = 0; i < draws; ++i) engine::Random::NewGuid();
    AwaitVoid(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());  // what the configuration's arrival runs
    EXPECT_EQ(Names(RoleMatchManager::Instance().GetCurrentSeedList()), deck) << "rebuilt after " << draws << " draws";
    Restart();
  }
  engine::Random::Seed(43);
  Launch();
  EXPECT_NE(Names(RoleMatchManager::Instance().GetCurrentSeedList()), deck) << "another seed, another deck";
}

TEST_F(Matching, AShortPoolIsDoubledAndRotates) {
  Catalogue({"A", "B"});  // with "_": three characters
  Launch();
  auto& m = RoleMatchManager::Instance();
  auto seeds = Names(m.GetCurrentSeedList());
  ASSERT_EQ(seeds.size(), 10u);
  EXPECT_EQ(std::set<std::string>(seeds.begin(), seeds.begin() + 3), (std::set<std::string>{"A", "B", "_"}));
  // Three characters fill ten places by repeating in the same order, so seed 3 equals seed 0, seed
  // 4 equals seed 1, and so on.
  for (size_t i = 3; i < seeds.size(); ++i) EXPECT_EQ(seeds[i], seeds[i % 3]) << i;
  // Doubling goes from 3 to 6 to 12, the first size that covers a batch of ten.
  EXPECT_EQ(m.SeedPool().size(), 12u);
  // Ten draws from a cycle of three end one past a full round (10 % 3 = 1), so the next in line is
  // the second seed.
  EXPECT_EQ(m.SeedPool().front()->Name, seeds[1]) << "the pool rotates: the next draw starts after the last drawn";
  EXPECT_EQ(Names(m.CreateSeedList(2)), (std::vector<std::string>{seeds[1], seeds[2]}));
  EXPECT_TRUE(m.CreateSeedList(0).empty());
}

TEST_F(Matching, PriceStepsClampTheirIndex) {
  Catalogue({"A"});
  Launch();
  auto& m = RoleMatchManager::Instance();
  // An index below the first step gives the first, and 7, past the last of the three, gives the
  // last.
  EXPECT_EQ(m.GetSeedRecoverPriceModel(-1), m.GetSeedRecoverPriceModel(0));
  EXPECT_EQ(m.GetSeedRecoverPriceModel(0)->Price, 10);
  EXPECT_EQ(m.GetSeedRecoverPriceModel(1)->Price, 20);
  EXPECT_EQ(m.GetSeedRecoverPriceModel(7)->Price, 30);
  // "00:30:00" is 30 minutes, or 1800 seconds; the empty duration of the last step reads as -1.
  EXPECT_EQ(m.GetSeedRecoverPriceModel(0)->RecoverSeconds(), 1800);
  EXPECT_EQ(m.GetSeedRecoverPriceModel(2)->RecoverSeconds(), -1);

  // No steps configured: no step, and a clear error.
  WritePackageFile("SeedStore.json", "{ not json");
  Restart();
  Launch();
  EXPECT_EQ(RoleMatchManager::Instance().GetSeedRecoverPriceModel(0), nullptr);
  EXPECT_TRUE(Logged("SeedStore"));
}

TEST_F(Matching, MatchingLifecycleAndTheUnMatchRefreshRule) {
  Catalogue({"A", "B"});  // and "_"
  Launch();
  auto& m = RoleMatchManager::Instance();
  auto& matchedEvents = Record(EMessageSubject::RefreshMatchedRoles);
  auto& matchingEvents = Record(EMessageSubject::RefreshMatchingRoles);
  auto& bottom = Record(EMessageSubject::RefreshSeedBottom);

  // Completing a match that is not pending changes nothing and publishes nothing.
  RoleMatch stray;
  stray.RoleName = "A";
  // There is no pending match for A yet, so both event lists and the matched list must stay empty.
  m.MatchedRole(stray);
  EXPECT_TRUE(matchedEvents.calls.empty());
  EXPECT_TRUE(matchingEvents.calls.empty());
  EXPECT_TRUE(m.GetMatchedRoles().empty());

  auto countA = [&] {
    auto names = Names(m.GetCurrentSeedList());
    return std::count(names.begin(), names.end(), "A");
  };
  // A pool of three fills the batch with repeats, so A appears three or four times depending on
  // the shuffle. The count is taken first and compared, not fixed.
  const auto seedsOfA = countA();
  m.MatchingRole(RoleManager::Instance().GetRoleModel("A"));
  ASSERT_NE(m.GetMatchingRoleMatch("A"), nullptr);
  EXPECT_EQ(m.GetMatchingRoleMatch("A")->EndTime, "12/24/2026 12:00:00 PM") << "a pending match lasts a day";
  // One like removes one seed; the other repeats of A are still in the batch.
  EXPECT_EQ(countA(), seedsOfA - 1) << "the liked seed leaves the current list";
  EXPECT_EQ(matchingEvents.calls.size(), 1u);
  m.MatchedRole(*m.GetMatchingRoleMatch("A"));
  EXPECT_EQ(Names(m.GetMatchedRoles()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(UserDataManager::LocalData().RoleData.MatchedRoles, (std::vector<std::string>{"A"}));
  EXPECT_EQ(matchedEvents.calls.size(), 1u);
  Match("B");
  EXPECT_TRUE(m.CheckSeedPool());
  // Only "_" is still unmatched, and it counts once although the doubled pool had held it four
  // times.
  EXPECT_EQ(m.SeedPoolCount(), 1);

  // With a candidate left, un-matching leaves the refresh time alone.
  bottom.calls.clear();
  m.UnMatch("B");
  EXPECT_EQ(UserDataManager::LocalData().RoleData.SeedRefreshTime, "");
  EXPECT_TRUE(bottom.calls.empty());

  Match("B");
  Match("_");
  EXPECT_FALSE(m.CheckSeedPool());
  // Moves the clock off the launch time, so the refresh time below can only be the moment of the
  // un-match: noon plus 5 seconds.
  engine::WallClock::Advance(std::chrono::seconds(5));
  m.UnMatch("_");
  // With everyone matched there was nobody to offer, so the freed character makes the refresh due
  // at once and the bottom bar is told.
  EXPECT_EQ(UserDataManager::LocalData().RoleData.SeedRefreshTime, "12/23/2026 12:00:05 PM");
  ASSERT_EQ(bottom.calls.size(), 1u);
  EXPECT_TRUE(bottom.calls[0].empty()) << "published without arguments";
  EXPECT_EQ(Names(m.GetMatchedRoles()), (std::vector<std::string>{"A", "B"}));

  // The matched list survives a restart; unknown and repeated stored names are dropped.
  UserDataManager::LocalData().RoleData.MatchedRoles = {"A", "Gone", "B", "A"};
  UserDataManager::ForceStorageSave();
  Restart();
  Launch();
  EXPECT_EQ(Names(RoleMatchManager::Instance().GetMatchedRoles()), (std::vector<std::string>{"A", "B"}));
  // A and B are matched again after the launch, so "_" fills the whole batch by itself.
  for (const auto& seed : RoleMatchManager::Instance().GetCurrentSeedList()) EXPECT_EQ(seed->Name, "_");
}

TEST_F(Matching, AnUnmatchedCharacterReturnsToThePool) {
  const std::vector<std::string> cast = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  Catalogue(cast);  // with "_": eleven, more than a batch, so the pool holds each once
  Launch();
  auto& m = RoleMatchManager::Instance();
  for (const auto& name : cast) Match(name);
  Match("_");
  EXPECT_TRUE(m.CreateSeedList(1).empty()) << "everyone is matched";
  m.UnMatch("B");
  // B is the only candidate, so a request for three repeats it instead of coming up short.
  EXPECT_EQ(Names(m.CreateSeedList(3)), (std::vector<std::string>{"B", "B", "B"})) << "B can be offered again";
  EXPECT_EQ(m.AddNewSeeds(1), 1);
  m.UnMatch("B");  // not matched any more: nothing changes
  EXPECT_EQ(std::count_if(m.SeedPool().begin(), m.SeedPool().end(), [](const auto& r) { return r->Name == "A"; }), 0)
      << "matched characters stay out";
}

TEST_F(Matching, ALikeForAnAlreadyMatchedCharacterIsIgnored) {
  Catalogue({"A", "B"});
  Launch();
  auto& m = RoleMatchManager::Instance();
  Match("A");
  // The value serves as a mark: if the second like set the contact up anew, the 70 would be lost.
  RoleManager::Instance().GetRoleContact("A")->Favor = 70;
  // The doubled pool can still offer A; liking it again adds nothing and keeps its favor.
  m.MatchingRole(RoleManager::Instance().GetRoleModel("A"));
  EXPECT_EQ(m.GetMatchingRoleMatch("A"), nullptr);
  RoleMatch again;
  again.RoleName = "A";
  m.MatchedRole(again);
  EXPECT_EQ(Names(m.GetMatchedRoles()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(RoleManager::Instance().GetRoleContact("A")->Favor, 70);
  // A second like while pending adds no second pending match.
  m.MatchingRole(RoleManager::Instance().GetRoleModel("B"));
  m.MatchingRole(RoleManager::Instance().GetRoleModel("B"));
  EXPECT_EQ(m.MatchingRoles().size(), 1u);
  // The rebuild gets several frames to run; B's pending match must come through it without turning
  // into a completed one.
  m.ForceUpdateRoles();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Names(m.GetMatchedRoles()), (std::vector<std::string>{"A"}));
}

TEST_F(Matching, PendingMatchesLapseAndLimitedCharactersNeedTheFlag) {
  Catalogue({"A", "B"}, {}, R"({"Name":"Limited","IsLimited":true})");
  auto& pending = UserDataManager::LocalData().RoleData.MatchingRoles;
  // At noon A's time is an hour past and B's cannot be read, so both are dropped. Limited still
  // has thirteen hours and stays.
  pending = {{"A", "12/23/2026 11:00:00 AM"}, {"B", "garbage"}, {"Limited", "12/24/2026 1:00:00 AM"}};
  Launch();
  auto& m = RoleMatchManager::Instance();
  ASSERT_EQ(m.MatchingRoles().size(), 1u);
  // The pending match is kept even though its character is not on offer, as the list below shows.
  EXPECT_EQ(m.MatchingRoles()[0].RoleName, "Limited");
  EXPECT_EQ(m.AllRoleList(), (std::vector<std::string>{"A", "B"}));
  // The flag does not change a pool that is already built; Limited joins the list with the rebuild
  // that follows.
  UserInfoManager::Instance().Happy = true;
  AwaitVoid(m.CheckAndLoadSeedsAsync());
  EXPECT_EQ(m.AllRoleList(), (std::vector<std::string>{"A", "B", "Limited"}));
  // The remote configuration's rebuild reaches the pool.
  ASSERT_TRUE(UserInfoManager::Instance().ForceUpdateRolesHook);
}

TEST_F(Matching, RejectAndRewind) {
  // Eleven names and "_" make twelve characters, so none repeats in the batch and a position
  // identifies its character.
  Catalogue({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"});
  Launch();
  auto& m = RoleMatchManager::Instance();
  auto before = Names(m.GetCurrentSeedList());
  RoleModelPtr top = m.GetCurrentSeedList().front();
  m.Cross(top);
  // Cross remembers the rejected character, and BackLastRole clears that memory, so one rejection
  // can be taken back once.
  EXPECT_EQ(m.GetLastRole(), top);
  EXPECT_EQ(m.GetCurrentSeedList().size(), 9u);
  m.BackLastRole(m.GetLastRole());
  EXPECT_EQ(m.GetLastRole(), nullptr);
  auto after = Names(m.GetCurrentSeedList());
  ASSERT_EQ(after.size(), 10u);
  // Nine seeds are left after the rejection. The returned one goes in before the last, at index 8,
  // and the old last seed stays at index 9.
  EXPECT_EQ(after[8], top->Name) << "back in before the last seed";
  EXPECT_EQ(after[9], before[9]);
  EXPECT_TRUE(m.CheckSeedFull());
}

TEST_F(Matching, UnMatchKeepsTheChatRecordsWithTheStory) {
  Catalogue({"A", "B"});
  Launch();
  Match("A");
  auto& records = ChattingRecordSystem::Instance();
  // One record of each kind is written: a variant, an emoji, a photo and the story position.
  records.SetRoleVariantRecord("A", "c1_2_0", 1);
  records.SetRoleEmojiRecord("A", "c1_0_3", 2);
  records.SetRolePhotoRecord("A", {"photo_A_1", true, 15});
  records.SaveStoryRecord("A", {3, "", 4, 0, 2});
  RoleMatchManager::Instance().UnMatch("A");
  // The files are checked as well as the values below, because the record system could still
  // answer from memory after its files were gone.
  EXPECT_TRUE(fs::exists(ChattingRecordSystem::VariantFilePath("A")));
  EXPECT_TRUE(fs::exists(ChattingRecordSystem::EmojiFilePath("A")));
  EXPECT_TRUE(fs::exists(ChattingRecordSystem::PhotoFilePath()));
  EXPECT_EQ(records.GetRoleVariantRecord("A", "c1_2_0"), 1);
  EXPECT_EQ(records.GetRoleEmojiRecord("A", "c1_0_3"), 2);
  EXPECT_EQ(records.GetRolePhotoRecord("A", "photo_A_1"), (PhotoData{"photo_A_1", true, 15}));
  ASSERT_TRUE(records.LoadStoryRecorde("A"));
  // The 3 is the first value of the story record saved above, so the player's place in the story
  // is kept through the un-match.
  EXPECT_EQ(records.LoadStoryRecorde("A")->ChapterId, 3);
}
