/*
 * Checks how the character catalogue is read, merged and used, from composing a prompt to loading
 * pictures and figures. The catalogue tests write small configuration files to the package folder,
 * wait for LoadAllRoleModelsAsync and then ask the RoleManager singleton. The contact tests work
 * on the local user document, where the contacts live, and call Init once that data is in place,
 * because Init deals with the stored return times. Restart stands for a new launch, so what a test
 * expects afterwards must have been saved before. Two tests work on plain values without the
 * environment.
 */
#include <gtest/gtest.h>

#include "client/characters/prompt_composer.h"
#include "client/characters/role_manager.h"
#include "client/characters/role_vertical_draw.h"
#include "engine/skeleton/skeleton_data.h"
#include "client/story/story_test_env.h"

using namespace solvane;
using namespace std::chrono_literals;
using solvane::testing_support::StoryTestEnv;
namespace fs = std::filesystem;

namespace {

class Catalogue : public StoryTestEnv {
 protected:
  // The load needs both files, so they are written as a pair; a test without GPT characters passes
  // GptConfig("[]").
  void WriteConfigs(const std::string& roleConfig, const std::string& gptConfig) {
    WritePackageFile("RoleConfig.json", roleConfig);
    WritePackageFile("GPTRoleConfig.json", gptConfig);
  }
  // The short templates G, U and F mark their blocks, so a composed prompt shows where each part
  // came from. The load stops when a required template key is missing, so all five are given even
  // where a test uses none.
  std::string GptConfig(const std::string& roles) {
    return R"({"roles":)" + roles + R"(,"format_prompt":" Speak as RoleName.","IPChatPrompt":"[rolename] of [origin] meets [username].",)"
           R"("GPTRole":"G","Unbounded":"U","Format":"F"})";
  }
  // Follows the order in which the names were first inserted, not the alphabet.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& r : RoleManager::Instance().RoleModels().InOrder()) names.push_back(r->Name);
    return names;
  }
};

}  // namespace

TEST(PromptComposition, EachKindOfCharacterGetsItsPromptAndVersion) {
  GptPromptTemplates t;
  // The leading space is the only thing between a character's own prompt and this tail. The
  // placeholder here is the bare word RoleName, while the other templates use [rolename] in
  // brackets.
  t.format_prompt = " Reply as RoleName, always RoleName.";
  t.IPChatPrompt = "You are [rolename] from [origin]. Talk to [username], [rolename].";
  t.GPTRole = "G [rolename]";
  t.Unbounded = "U";
  t.Format = "F [username]";
  struct Case {
    const char* what;
    RoleModel role;
    const char* userName;
    const char* prompt;
    int version;
  };
  // Builds a role that has just the name Celeste, then lets the case set the fields it is about;
  // whatever it leaves alone keeps its default.
  auto role = [](auto setup) {
    RoleModel r;
    r.Name = "Celeste";
    setup(r);
    return r;
  };
  // IsIP is looked at first, then the character setting, and a role with neither gets the plain
  // form. In the version 2 case, "G Celeste", "U", "C Celeste", the empty scenario and "F Mika"
  // are joined by line feeds, which leaves two in a row before the last block.
  std::vector<Case> cases = {
      {"IP: origin in angle brackets, every placeholder replaced",
       role([](RoleModel& r) { r.IsIP = true; r.Origin = "Vael"; }), "Mika",
       "You are Celeste from <<Vael>>. Talk to Mika, Celeste.", 1},
      {"IP with an absent player name",
       role([](RoleModel& r) { r.IsIP = true; r.Origin = "Vael"; }), "",
       "You are Celeste from <<Vael>>. Talk to , Celeste.", 1},
      {"IP wins over a character setting",
       role([](RoleModel& r) { r.IsIP = true; r.CharSetting = "C"; }), "Mika",
       "You are Celeste from <<>>. Talk to Mika, Celeste.", 1},
      {"version 2: five blocks, an empty scenario keeps its line feeds",
       role([](RoleModel& r) { r.CharSetting = "C [rolename]"; r.ScenarioSetting = ""; }), "Mika",
       "G Celeste\nU\nC Celeste\n\nF Mika", 2},
      {"plain: own prompt plus the format tail",
       role([](RoleModel& r) { r.Prompt = "Be kind."; }), "Mika",
       "Be kind. Reply as Celeste, always Celeste.", 1},
      {"plain with no prompt of its own still becomes an AI character",
       role([](RoleModel&) {}), "Mika", " Reply as Celeste, always Celeste.", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoleModel r = c.role;
    ComposeRolePrompt(r, t, c.userName);
    EXPECT_EQ(r.Prompt, c.prompt);
    EXPECT_EQ(r.PromptVersion, c.version);
    // However little a character brings, the composed prompt makes it an AI character, even when
    // it is nothing but the format tail.
    EXPECT_TRUE(r.IsAI());
  }
  // A template without "[username]" ignores the player's name.
  RoleModel ip = role([](RoleModel& r) { r.IsIP = true; r.Origin = "Vael"; });
  t.IPChatPrompt = "[rolename]/[origin]";
  ComposeRolePrompt(ip, t, "Mika");
  EXPECT_EQ(ip.Prompt, "Celeste/<<Vael>>");
}

TEST_F(Catalogue, BothFilesMergeByNameInFirstInsertionOrder) {
  // Set before the load, because the prompts are composed with the player's name while the files
  // are read.
  UserDataManager::LocalData().BasicData.UserName = "Mika";
  WriteConfigs(R"([{"Name":"Rin","Chapters":["Rin.C1","Rin.C2"]},
                   {"Name":"Celeste","Signature":"old"},
                   {"Name":"Ren","Prompt":"Own prompt","PromptVersion":7, "Unknown": {"x": 1}}])",
               GptConfig(R"([{"Name":"Jun","CharSetting":"Jun here","ScenarioSetting":""},
                             {"Name":"Celeste","IsIP":true,"Origin":"Vael","Signature":"new","PromptVersion":9}])"));
  AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
  auto& roles = RoleManager::Instance();
  // Celeste is in both files: the later record replaces the earlier one but keeps its second
  // place. Jun, known only to the second file, goes to the end.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Rin", "Celeste", "Ren", "Jun"}));

  auto celeste = roles.GetRoleModel("Celeste");
  EXPECT_EQ(celeste->Signature, "new");
  EXPECT_EQ(celeste->Prompt, "Celeste of <<Vael>> meets Mika.");
  EXPECT_EQ(celeste->PromptVersion, 1) << "the version in the file is overwritten";
  // The blocks are G, U, the character setting, an empty scenario and F; the empty one shows as
  // the double line feed.
  EXPECT_EQ(roles.GetRoleModel("Jun")->Prompt, "G\nU\nJun here\n\nF");
  EXPECT_EQ(roles.GetRoleModel("Jun")->PromptVersion, 2);

  auto ren = roles.GetRoleModel("Ren");
  EXPECT_TRUE(ren->IsAI()) << "a RoleConfig character with a prompt is an AI character";
  EXPECT_EQ(ren->Prompt, "Own prompt") << "not composed";
  EXPECT_FALSE(roles.GetRoleModel("Rin")->IsAI());
  // Rin's record gives no opening line, so this is the default.
  EXPECT_EQ(roles.GetRoleModel("Rin")->OpeningCues, "Hello~");

  // Rin has no picture configured, so the sprite name is built from the character's name.
  EXPECT_EQ(roles.FormatRoleAvatarSprite("Rin"), "avatar_Rin");
  EXPECT_EQ(roles.GetRoleChapterName("Rin", 2), "Rin.C2");
  // Chapter numbers start at 1: with two chapters, 2 is the last, and both 0 and 3 are out of
  // range. An unknown character throws here as well, whereas GetRoleModel answers with null.
  EXPECT_THROW(roles.GetRoleChapterName("Rin", 0), std::out_of_range);
  EXPECT_THROW(roles.GetRoleChapterName("Rin", 3), std::out_of_range);
  EXPECT_THROW(roles.GetRoleChapterName("Nobody", 1), std::out_of_range);
  EXPECT_EQ(roles.GetRoleModel("Nobody"), nullptr);

  // A reload (the player renamed) replaces every record; a record fetched before keeps the
  // prompt it had.
  UserDataManager::LocalData().BasicData.UserName = "Aki";
  AwaitVoid(roles.LoadAllRoleModelsAsync());
  EXPECT_EQ(roles.GetRoleModel("Celeste")->Prompt, "Celeste of <<Vael>> meets Aki.");
  EXPECT_EQ(celeste->Prompt, "Celeste of <<Vael>> meets Mika.");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Rin", "Celeste", "Ren", "Jun"}));
}

TEST_F(Catalogue, BadConfigurationStopsTheLoadNamingTheFault) {
  struct Case {
    const char* what;
    // Without a value the file is not written at all, which is how a case leaves one out.
    std::optional<std::string> roleConfig;
    std::optional<std::string> gptConfig;
    // A piece of the expected error text: the file, or the path to the faulty field, such as
    // "RoleConfig[0].Chapters" for the first record.
    const char* mentions;
  };
  std::vector<Case> cases = {
      {"missing RoleConfig", std::nullopt, std::string(R"({})"), "RoleConfig"},
      {"RoleConfig not JSON", std::string("[{"), std::nullopt, "RoleConfig"},
      {"a field of the wrong type", std::string(R"([{"Name":"Rin","Chapters":"Rin.C1"}])"), std::nullopt,
       "RoleConfig[0].Chapters"},
      {"a required GPTRoleConfig key missing", std::string("[]"),
       std::string(R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":""})"),
       "GPTRoleConfig.Format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so a file from the case before cannot stand in for a
    // missing one.
    fs::remove_all(packageDir);
    fs::create_directories(packageDir);
    if (c.roleConfig) WritePackageFile("RoleConfig.json", *c.roleConfig);
    if (c.gptConfig) WritePackageFile("GPTRoleConfig.json", *c.gptConfig);
    std::string failure;
    // The coroutine takes its target as a parameter because parameters are kept in the coroutine's
    // own frame, while captures stay in the lambda object. It catches the exception itself so that
    // the message can be examined after the wait.
    auto load = [](std::string* failure) -> engine::Task<void> {
      try {
        co_await RoleManager::Instance().LoadAllRoleModelsAsync();
      } catch (const std::exception& e) {
        *failure = e.what();
      }
    };
    AwaitVoid(load(&failure));
    // If the load did not throw, the text is empty and nothing is found in it, so an unexpected
    // success fails here too.
    EXPECT_NE(failure.find(c.mentions), std::string::npos) << failure;
  }
}

TEST_F(Catalogue, ContactsComeBackOnlineAfterARestart) {
  auto& contacts = UserDataManager::LocalData().RoleData.RoleContacts;
  auto offline = [](const std::string& name, const std::string& back) {
    RoleContactData c;
    c.RoleName = name;
    c.Online = false;
    c.NextOnlineTime = back;
    c.Favor = 30;
    return c;
  };
  // The test clock stands at noon on 12/23/2026: Past was due a minute ago, Soon is due in 30
  // seconds, and Garbled has no time that can be read.
  contacts["Past"] = offline("Past", "12/23/2026 11:59:00 AM");
  contacts["Soon"] = offline("Soon", "12/23/2026 12:00:30 PM");
  contacts["Garbled"] = offline("Garbled", "not a time");
  // The restart reads the stored document again, so the contacts must be written out first.
  UserDataManager::ForceStorageSave();
  Restart();

  // Listening starts before Init, so an event published by Init for Past would be noticed.
  auto& online = Record(EMessageSubject::OnLine);
  RoleManager::Instance().Init();
  auto& roles = RoleManager::Instance();
  EXPECT_TRUE(roles.GetRoleContact("Past")->Online);
  EXPECT_TRUE(online.calls.empty()) << "a return time in the past needs no event";
  EXPECT_TRUE(roles.GetRoleContact("Garbled")->Online) << "an unreadable return time must not leave it offline for good";
  EXPECT_TRUE(Logged("Garbled"));
  EXPECT_FALSE(roles.GetRoleContact("Soon")->Online);

  // After 29 seconds Soon is still a second short; the next 1.5 seconds bring it to 30.5 and past
  // its time.
  TickSeconds(29);
  EXPECT_TRUE(online.calls.empty());
  TickSeconds(1.5);
  ASSERT_EQ(online.calls.size(), 1u);
  EXPECT_EQ(Param<std::string>(online.calls[0], 0), "Soon");
  EXPECT_TRUE(roles.GetRoleContact("Soon")->Online);
  // Coming back online changes the state and leaves the rest of the record alone.
  EXPECT_EQ(roles.GetRoleContact("Soon")->Favor, 30);

  // The contacts are the user document's own records.
  EXPECT_EQ(&roles.Contacts(), &UserDataManager::LocalData().RoleData.RoleContacts);
  // Asking for a name without a contact creates one in the user document, which is why the change
  // can be read back there. An empty name creates nothing and gives null.
  roles.GetRoleContact("New")->Favor = 5;
  EXPECT_EQ(UserDataManager::LocalData().RoleData.RoleContacts.at("New").Favor, 5);
  EXPECT_EQ(roles.GetRoleContact(""), nullptr);
}

TEST_F(Catalogue, FavorFillsUpAndCarriesTheRemainder) {
  struct Case {
    int favor, gain;
    std::optional<EMessageSubject> event;
    // With FavorFull the value is the remainder carried over, with FavorUp the new total; `stored`
    // is what the contact holds afterwards.
    int eventValue, stored;
  };
  // The gauge is full at 100: 95 + 10 makes 105, so 5 stays, and 0 + 100 fills it exactly and
  // leaves 0. 40 + 20 only rises to 60. A gain of zero or less changes nothing and publishes
  // nothing.
  std::vector<Case> cases = {
      {95, 10, EMessageSubject::FavorFull, 5, 5},
      {0, 100, EMessageSubject::FavorFull, 0, 0},
      {40, 20, EMessageSubject::FavorUp, 60, 60},
      {40, 0, std::nullopt, 0, 40},
      {40, -5, std::nullopt, 0, 40},
  };
  RoleManager::Instance().Init();
  auto& up = Record(EMessageSubject::FavorUp);
  auto& full = Record(EMessageSubject::FavorFull);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.favor << " + " << c.gain);
    up.calls.clear();
    full.calls.clear();
    RoleManager::Instance().GetRoleContact("Rin")->Favor = c.favor;
    RoleManager::Instance().ProveFavor("Rin", c.gain, true);
    EXPECT_EQ(RoleManager::Instance().GetRoleContact("Rin")->Favor, c.stored);
    if (!c.event) {
      // Both recordings are checked, so a gain of nothing may not show up under the other subject
      // either.
      EXPECT_TRUE(up.calls.empty() && full.calls.empty());
      continue;
    }
    auto& calls = *c.event == EMessageSubject::FavorUp ? up.calls : full.calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Param<bool>(calls[0], 0), true);
    EXPECT_EQ(Param<int>(calls[0], 1), c.eventValue);
    EXPECT_EQ(Param<std::string>(calls[0], 2), "Rin") << "the event names its character";
  }
  // Each full gauge made one gift due; taking them leaves none.
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 2);
  EXPECT_TRUE(RoleManager::Instance().TakeFavorGift("Rin"));
  EXPECT_TRUE(RoleManager::Instance().TakeFavorGift("Rin"));
  EXPECT_FALSE(RoleManager::Instance().TakeFavorGift("Rin"));
  EXPECT_FALSE(RoleManager::Instance().TakeFavorGift("Stranger"));
  // Every gain is saved at once (the last one took it to 60); a character without a contact
  // gets nothing.
  Restart();
  // The last two cases put 40 into the record in memory, but without a gain nothing saved it. The
  // restart therefore brings back the 60 stored by the third case.
  EXPECT_EQ(UserDataManager::LocalData().RoleData.RoleContacts.at("Rin").Favor, 60);
  RoleManager::Instance().Init();
  RoleManager::Instance().ProveFavor("Stranger", 10, false);
  // Unlike GetRoleContact, gaining favor does not create a missing contact.
  EXPECT_EQ(UserDataManager::LocalData().RoleData.RoleContacts.count("Stranger"), 0u);
}

TEST_F(Catalogue, CardPicturesAreCachedBySpriteName) {
  WriteConfigs(R"([{"Name":"A","CardAvatar":"shared"},{"Name":"B","CardAvatar":"shared"},{"Name":"C"}])", GptConfig("[]"));
  AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
  // Notes each address the picture source is asked for, so repeated and cached loads can be told
  // apart.
  std::vector<std::string> loads;
  LoadManager::Source source;
  source.loadPicture = [&loads](std::string address) -> engine::Task<engine::TexturePtr> {
    loads.push_back(address);
    // C names no card picture, so its address is made from its name. The null picture stands for a
    // load that failed.
    if (address == "avatar_C") co_return nullptr;
    co_return engine::MakeSolidTexture(2, 2, engine::Color::White(), address);
  };
  LoadManager::Instance().SetSource(source);
  auto& roles = RoleManager::Instance();
  auto a = Await(roles.GetRoleCardImage("A"));
  auto b = Await(roles.GetRoleCardImage("B"));
  EXPECT_TRUE(a);
  // Both characters name the sprite "shared", so the second gets the first one's texture without
  // another load.
  EXPECT_EQ(a, b);
  EXPECT_EQ(Await(roles.GetRoleCardImage("C")), nullptr);
  EXPECT_EQ(Await(roles.GetRoleCardImage("C")), nullptr);
  EXPECT_EQ(loads, (std::vector<std::string>{"shared", "avatar_C", "avatar_C"})) << "a failed load is tried again";
}

TEST(StandingPictures, LevelLookups) {
  RoleVerticalDrawingSerialize file;
  std::string error;
  ASSERT_TRUE(ReadJson(R"({"AllRoleVerticalDrawingList":[{"RoleName":"Jun","RoleVerticalDrawDic":{"5":"j5","3":"j3"}}]})",
                       file, error))
      << error;
  RoleVerticalDraw jun = file.AllRoleVerticalDrawingList.at(0);
  jun.RoleVerticalDrawDic[1] = "avatar_Jun";  // added by the intimacy loader
  // Called after level 1 has been added, so the index lookups cover it: levels 1, 3 and 5 get the
  // indices 0, 1 and 2.
  jun.SetVerticalDrawingStructList();
  // Despite its name this gives the highest level, 5, and not the last index, 2.
  EXPECT_EQ(jun.MaxLevelIndex(), 5);
  EXPECT_EQ(jun.IndexToLevel(0), 1);
  EXPECT_EQ(jun.IndexToVerticalDrawingName(2), "j5");
  EXPECT_EQ(jun.LevelToIndex(3), 1);
  // Level 4 has no picture of its own. The index lookup says so with -1, while the name lookup
  // throws; neither falls back to level 3.
  EXPECT_EQ(jun.LevelToIndex(4), -1);
  EXPECT_EQ(jun.LevelToVerticalDrawingName(3), "j3");
  EXPECT_THROW(jun.LevelToVerticalDrawingName(4), std::out_of_range);
  EXPECT_THROW(jun.IndexToLevel(3), std::out_of_range);
  EXPECT_EQ(RoleVerticalDraw{}.MaxLevelIndex(), 0);

  // The levels are JSON keys and must read as numbers; the error has to quote the key that does
  // not.
  EXPECT_FALSE(ReadJson(R"({"AllRoleVerticalDrawingList":[{"RoleVerticalDrawDic":{"two":"x"}}]})", file, error));
  EXPECT_NE(error.find("two"), std::string::npos) << error;
}

TEST_F(Catalogue, FiguresComeWithTheirPictures) {
  WriteConfigs(R"([{"Name":"Sprout","Figure":"sprout"},{"Name":"Plain"}])", GptConfig("[]"));
  // Uses the project's own skeleton files, copied beside the configuration, so the figure is read
  // from real data.
  for (const auto& f : fs::directory_iterator(fs::path(SOLVANE_SOURCE_ROOT) / "content/resources/skeletons/sprout"))
    fs::copy_file(f.path(), packageDir / f.path().filename());
  AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
  auto figure = Await(RoleManager::Instance().GetRoleFigure("Sprout"));
  ASSERT_TRUE(figure);
  ASSERT_FALSE(figure->attachments.empty());
  // Each attachment must have its texture by the time the figure is handed out, so a caller can
  // draw it without a further load.
  for (size_t i = 0; i < figure->attachments.size(); ++i)
    EXPECT_TRUE(figure->TextureFor(static_cast<int>(i))) << figure->attachments[i].image;
  // A character without a figure is an ordinary case: the result is null with a log line, not an
  // exception.
  EXPECT_EQ(Await(RoleManager::Instance().GetRoleFigure("Plain")), nullptr);
  EXPECT_TRUE(Logged("Plain has no figure"));
}
