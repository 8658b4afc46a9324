/*
 * Checks how the player's document travels between its JSON text in Prefs and the tree in memory.
 * LoadLocalData reads the text into LocalData(), filling gaps with defaults, and returns false
 * only when no document is stored. A damaged document leaves defaults in memory, is copied to a
 * second key and to a file, and raises a notice that can be taken once. The tests plant text under
 * the key, load it, then compare the tree, the stored text and the copies.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/app_reset.h"
#include "client/data/pref_keys.h"
#include "client/data/user_data_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"

using namespace solvane;
namespace fs = std::filesystem;

namespace {
// Gives each test a data folder and Prefs store of its own. The folder is set and Prefs opened
// before the manager is first used; on the way down the application state is reset while Prefs is
// still open, and the folder is deleted last.
class UserData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and neighbouring tests out of each
    // other's files.
    dir = fs::temp_directory_path() / ("solvane-userdata-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    engine::DataFolder::Set(dir.string());
    engine::Prefs::Open(dir.string());
    UserDataManager::Instance();  // registers and resets the tree, as the boot scene does
  }
  void TearDown() override {
    ResetAppState();
    engine::Lifecycle::Reset();
    engine::Prefs::Close();
    fs::remove_all(dir);
  }
  // Returns the raw stored text, so a test sees what was really saved and not the tree in memory.
  static std::string Stored() { return engine::Prefs::Instance().GetString(PrefKeys::LocalDataChatting); }
  fs::path dir;
};
}  // namespace

TEST_F(UserData, FirstLaunchStoresTheDefaults) {
  EXPECT_FALSE(UserDataManager::LoadLocalData());
  UserDataManager::CheckSave();
  // The whole text is compared, so member order, the -1 defaults and the empty containers all
  // count. A new or renamed field needs a change here too.
  EXPECT_EQ(Stored(),
            R"({"BasicData":{"UserId":"","UserName":"","UserAvatar":"","UserConstellation":"","UserTargetGender":-1,"UserGender":-1},)"
            R"("CurrencyData":{"Gem":0},"RoleData":{"MatchCount":0,"MatchedCount":0,"SeedRefreshTime":"","ProfileRecoverIndex":-1,)"
            R"("ProfilesRestoreTime":"","MatchChanceList":[],"MatchedRoles":[],"MatchingRoles":[],"RoleContacts":{}},)"
            R"("ChattingRecordData":{"StoryRecords":{},"InteractiveRecorde":{}}})");
}

TEST_F(UserData, PartialDocumentsKeepDefaultsAndDropUnknownMembers) {
  // The check is a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case { const char* doc; void (*check)(const UserLocalData&); };
  // The second row shows two repairs: a Gem of -5 loads as 0, and a null RoleData is accepted.
  std::vector<Case> cases = {
      {R"({"BasicData":{"UserName":"Mika"},"Extra":{"x":1}})",
       [](const UserLocalData& d) {
         EXPECT_EQ(d.BasicData.UserName, "Mika");
         EXPECT_EQ(d.RoleData.ProfileRecoverIndex, -1);
       }},
      {R"({"CurrencyData":{"Gem":-5},"RoleData":null})",
       [](const UserLocalData& d) { EXPECT_EQ(d.CurrencyData.Gem, 0); }},
      {R"({"RoleData":{"RoleContacts":{"Aiko":{"RoleName":"Aiko","Favor":40,"Online":false,"NextOnlineTime":"1/2/2027 3:04:05 PM"}}},)"
       R"("ChattingRecordData":{"StoryRecords":{"Aiko":{"ChapterId":2,"MessageIndex":7}}}})",
       [](const UserLocalData& d) {
         auto& c = d.RoleData.RoleContacts.at("Aiko");
         EXPECT_EQ(c.Favor, 40);
         EXPECT_FALSE(c.Online);
         auto& s = d.ChattingRecordData.StoryRecords.at("Aiko");
         EXPECT_EQ(s.ChapterId, 2);
         EXPECT_EQ(s.MessageIndex, 7);
         // Order is missing from the stored record and keeps its default.
         EXPECT_EQ(s.Order, 0);
       }},
  };
  for (auto& c : cases) {
    engine::Prefs::Instance().SetString(PrefKeys::LocalDataChatting, c.doc);
    ASSERT_TRUE(UserDataManager::LoadLocalData()) << c.doc;
    c.check(UserDataManager::LocalData());
    EXPECT_EQ(Stored().find("Extra"), std::string::npos) << "the load saves again without unknown members";
  }
}

TEST_F(UserData, UnreadableDocumentIsKeptAndTheNextSaveLeavesTheCopy) {
  // One value of the wrong type spoils the whole document: the readable UserName is not rescued,
  // so it is empty after the load.
  const std::string broken = R"({"BasicData":{"UserName":"Mika"},"CurrencyData":{"Gem":"lots"}})";
  engine::Prefs::Instance().SetString(PrefKeys::LocalDataChatting, broken);
  // True although nothing could be read, because a document was there; the notice is what tells
  // damage apart from a normal load.
  EXPECT_TRUE(UserDataManager::LoadLocalData());
  EXPECT_EQ(UserDataManager::LocalData().BasicData.UserName, "");
  auto notice = UserDataManager::TakeRecoveryNotice();
  ASSERT_TRUE(notice);
  EXPECT_FALSE(UserDataManager::TakeRecoveryNotice()) << "told once";
  UserDataManager::LocalData().BasicData.UserName = "New";
  UserDataManager::ForceStorageSave();
  // The save replaced the main document, yet the copy still holds the damaged text unchanged.
  EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::LocalDataChattingUnreadable), broken);
  int files = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("LocalData_Chatting.unreadable-")) ++files;
  EXPECT_EQ(files, 1);
}

// A number beyond an int is damage: it is kept aside and told, never cut down to another value
// (4294967297 gems once read as 1).
TEST_F(UserData, ANumberOutOfRangeMakesTheDocumentUnreadableNotAnotherValue) {
  // Each number lies outside -2147483648 to 2147483647. The low 32 bits of 4294967297 (2^32 + 1)
  // are 1, and 2147483648 is just one too large.
  for (const char* doc : {R"({"CurrencyData":{"Gem":4294967297}})", R"({"CurrencyData":{"Gem":18446744073709551615}})",
                          R"({"RoleData":{"MatchCount":-3000000000}})",
                          R"({"RoleData":{"RoleContacts":{"Aiko":{"Favor":2147483648}}}})"}) {
    engine::Prefs::Instance().SetString(PrefKeys::LocalDataChatting, doc);
    EXPECT_TRUE(UserDataManager::LoadLocalData()) << doc;
    EXPECT_TRUE(UserDataManager::TakeRecoveryNotice()) << doc;
    EXPECT_EQ(UserDataManager::LocalData().CurrencyData.Gem, 0) << doc;
    EXPECT_EQ(UserDataManager::LocalData().RoleData.MatchCount, 0) << doc;
    EXPECT_TRUE(UserDataManager::LocalData().RoleData.RoleContacts.empty()) << doc;
    // The key holds the latest damaged document, each pass replacing the one before.
    EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::LocalDataChattingUnreadable), doc);
  }
  // The largest int is still valid, which pins the limit from the inside.
  engine::Prefs::Instance().SetString(PrefKeys::LocalDataChatting, R"({"CurrencyData":{"Gem":2147483647}})");
  ASSERT_TRUE(UserDataManager::LoadLocalData());
  EXPECT_FALSE(UserDataManager::TakeRecoveryNotice());
  EXPECT_EQ(UserDataManager::LocalData().CurrencyData.Gem, 2147483647);
}

// A document key that holds nothing is a lost write, not a first launch: the player is told.
TEST_F(UserData, AnEmptyStoredDocumentIsReportedNotTakenForAFirstLaunch) {
  // Text of nothing but white space counts as empty too.
  for (const char* empty : {"", "  \n"}) {
    engine::Prefs::Instance().SetString(PrefKeys::LocalDataChatting, empty);
    EXPECT_TRUE(UserDataManager::LoadLocalData());
    EXPECT_TRUE(UserDataManager::TakeRecoveryNotice()) << "'" << empty << "'";
    EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::LocalDataChattingUnreadable), empty);
  }
  int files = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("LocalData_Chatting.unreadable-")) ++files;
  // Unlike the key, which keeps the last text only, the files add up: two damaged loads, two
  // files.
  EXPECT_EQ(files, 2) << "each damaged document keeps a file of its own";
  // A missing key and a key with empty text are different cases, so the key itself has to go.
  engine::Prefs::Instance().DeleteKey(PrefKeys::LocalDataChatting);
  EXPECT_FALSE(UserDataManager::LoadLocalData()) << "no document at all is a first launch";
  EXPECT_FALSE(UserDataManager::TakeRecoveryNotice());
}

TEST_F(UserData, QuitSavesAndTheDocumentSurvivesReopening) {
  // Nothing is stored yet, so this returns false and leaves the defaults to build on.
  UserDataManager::LoadLocalData();
  UserDataManager::LocalData().ChattingRecordData.StoryRecords["Aiko"].MessageIndex = 12;
  // The test calls no save itself; the quit notification has to write the tree to Prefs.
  engine::Lifecycle::NotifyQuit();
  // Closing and reopening makes Prefs read its data from disk again.
  engine::Prefs::Close();
  engine::Prefs::Open(dir.string());
  ASSERT_TRUE(UserDataManager::LoadLocalData());
  EXPECT_EQ(UserDataManager::LocalData().ChattingRecordData.StoryRecords.at("Aiko").MessageIndex, 12);
}
