/*
 * Runs the onboarding window through its three questions in order: name, avatar, constellation.
 * Answers are written to the shared user data as they are confirmed, and Open() reads the same
 * data to decide which panel to start on, or to run the callback without a window when nothing is
 * missing. The tests fill in that data or act on the window's controls, then look at the current
 * panel, the stored answers and how often the callback ran. Panel changes and closing need frames
 * to pass before the next check.
 */
#include "client/ui/ui_fixture.h"

#include "client/characters/ui/starter_ui_ctl.h"
#include "client/data/user_data_manager.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

using namespace solvane;

namespace {
// Onboarding against the app's real StarterUi layout.
class Onboarding : public solvane::testing::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The base fixture has its own resources folder, so the root is moved to the real one. The
    // layout cache and the asset index must be renewed after that, or they could still answer from
    // the former root.
    ResourceManager::SetResourcesRoot(std::string(SOLVANE_SOURCE_ROOT) + "/content/resources");
    engine::LayoutLibrary::Instance().ClearCache();
    AssetsIndexManager::Instance().Reload();
    UiControllerRegistry::Register<StarterUiCtl>("StarterUiCtl");
    UserDataManager::Instance();
  }
  // A reference into the live record: writing through it changes what Open() finds.
  static UserBasicData& Basic() { return UserDataManager::LocalData().BasicData; }
  StarterUiCtl* Window() { return UiManager::Instance().GetOpenedWindow<StarterUiCtl>(); }
  // Needs the window to be open; there is no check for null here.
  engine::Node* Find(const std::string& path) { return Window()->node().Find(path); }
  bool Active(const std::string& path) {
    engine::Node* n = Find(path);
    return n && n->activeInHierarchy();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};
}  // namespace

TEST_F(Onboarding, ResumesAtTheFirstMissingAnswerOrSkipsStraightOn) {
  struct Case { const char* name; const char* avatar; const char* sign; StarterUiCtl::StarterPanel expected; };
  // The second case has a sign but no avatar and must stop at the avatar: the first gap in the
  // order counts, not the number of answers given.
  for (Case c : {Case{"", "", "", StarterUiCtl::StarterPanel::Name}, Case{"Mika", "", "Leo", StarterUiCtl::StarterPanel::Avatar},
                 Case{"Mika", "avatar_2", "", StarterUiCtl::StarterPanel::Constellation},
                 Case{"Mika", "avatar_2", "Leo", StarterUiCtl::StarterPanel::None}}) {
    // All three are set for each case, since the record outlives the loop round.
    Basic().UserName = c.name;
    Basic().UserAvatar = c.avatar;
    Basic().UserConstellation = c.sign;
    int ended = 0;
    StarterUiCtl::Open([&] { ++ended; });
    if (c.expected == StarterUiCtl::StarterPanel::None) {
      EXPECT_EQ(Window(), nullptr);
      EXPECT_EQ(ended, 1) << "nothing missing: the callback runs at once";
    } else {
      ASSERT_NE(Window(), nullptr);
      EXPECT_EQ(Window()->CurrentPanel(), c.expected) << c.name << "/" << c.avatar << "/" << c.sign;
      EXPECT_EQ(ended, 0);
      // Closed before the next round, so that Open() starts on a fresh window and not on the panel
      // of this case.
      UiManager::Instance().CloseWindow("StarterUi", true);
      Frame();
    }
  }
}

// Typed key by key, a space between two words stays while the player goes on typing (and a
// trailing one until the edit ends); a space typed first, or text pasted with spaces around
// it, is dropped at once. The stored name is trimmed.
TEST_F(Onboarding, NameTypedKeyByKeyKeepsItsInnerSpace) {
  StarterUiCtl::Open([] {});
  auto* input = Find("NameInput")->GetComponent<engine::InputField>();
  const std::vector<std::pair<std::string, std::string>> keys = {
      {" ", ""}, {"A", "A"}, {"n", "An"}, {"n", "Ann"}, {" ", "Ann "}, {"L", "Ann L"}, {"e", "Ann Le"}, {"e", "Ann Lee"}, {" ", "Ann Lee "}};
  for (const auto& [key, expected] : keys) {
    input->InsertText(key);
    EXPECT_EQ(input->text(), expected) << "after typing '" << key << "'";
  }
  EXPECT_TRUE(Active("NameConfirmBtn"));
  engine::InputEvent backspace;
  backspace.type = engine::InputType::KeyDown;
  backspace.key = "Backspace";
  // Takes "Ann Lee " back by four characters: the trailing space, then e, e and L.
  for (int i = 0; i < 4; ++i) input->HandleKey(backspace);
  EXPECT_EQ(input->text(), "Ann ") << "erasing back to the space keeps it";
  input->InsertText("Bo");
  EXPECT_EQ(input->text(), "Ann Bo");
  // The leading spaces end up inside the text and stay; the trailing ones are cut because they
  // came with a longer piece.
  input->InsertText("  pasted  ");
  EXPECT_EQ(input->text(), "Ann Bo  pasted") << "text pasted in one go is trimmed at once";
  // A single typed space is kept in the field, so the stored name below shows that confirming
  // trims it.
  input->InsertText(" ");
  Window()->OnClickNameConfirm();
  EXPECT_EQ(Basic().UserName, "Ann Bo  pasted");
  UiManager::Instance().CloseWindow("StarterUi", true);
  Frame();
}

TEST_F(Onboarding, TrimmedNameThenAvatarToggleThenScorpioFinishes) {
  int ended = 0;
  StarterUiCtl::Open([&] { ++ended; });
  auto* input = Find("NameInput")->GetComponent<engine::InputField>();
  input->SetText("  Mika  ");
  EXPECT_EQ(input->text(), "Mika");
  EXPECT_TRUE(Active("NameConfirmBtn"));
  EXPECT_FALSE(Active("NameDisableBtn"));
  input->SetText("   ");
  EXPECT_FALSE(Active("NameConfirmBtn")) << "a blank name cannot be confirmed";
  input->SetText("  Mika  ");
  Window()->OnClickNameConfirm();
  EXPECT_EQ(Basic().UserName, "Mika");
  // Looks into the saved preferences and not the record in memory, so a name that was set but not
  // yet saved would fail here.
  EXPECT_NE(engine::Prefs::Instance().GetString("LocalData_Chatting").find("\"UserName\":\"Mika\""), std::string::npos)
      << "stored the moment it is confirmed";
  // The next panel appears after a few frames, not within the click.
  Frames(3);
  ASSERT_EQ(Window()->CurrentPanel(), StarterUiCtl::StarterPanel::Avatar);
  auto slot = [&](const char* name, int n) { return Window()->node().FindDeep(name, n)->GetComponent<StarterAvatarSlot>(); };
  StarterAvatarSlot* third = slot("AvatarSlot", 3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->AvatarName, "avatar_3");
  Window()->OnClickAvatar(*third);
  EXPECT_TRUE(Active("AvatarConfirmBtn"));
  Window()->OnClickAvatar(*third);  // clicking the selected one again deselects it
  EXPECT_FALSE(Active("AvatarConfirmBtn"));
  StarterAvatarSlot* first = slot("AvatarSlot", 1);
  Window()->OnClickAvatar(*first);
  // The avatars allow one selection at a time: picking the third has to release the first, and
  // confirming stores the latest pick.
  Window()->OnClickAvatar(*third);  // moves the selection
  EXPECT_FALSE(first->_selected);
  Window()->OnClickAvatarConfirm();
  EXPECT_EQ(Basic().UserAvatar, "avatar_3");
  Frames(3);
  ASSERT_EQ(Window()->CurrentPanel(), StarterUiCtl::StarterPanel::Constellation);
  // Slot ids count from 1 in zodiac order, with Aries as 1, which makes Scorpio number 8.
  auto* sign = Window()->node().FindDeep("ConstellationSlot", 8)->GetComponent<StarterConstellationSlot>();
  EXPECT_EQ(sign->Id, 8) << "row 2, column 1";
  EXPECT_EQ(sign->ConstellationName, "Scorpio");
  Window()->OnClickConstellation(*sign);
  Window()->OnClickConstellationConfirm();
  EXPECT_EQ(Basic().UserConstellation, "Scorpio");
  // The callback has run exactly once, right at the last confirmation, while the window takes one
  // more frame to go away.
  EXPECT_EQ(ended, 1);
  Frame();
  EXPECT_EQ(Window(), nullptr);
}
