// The background and the standing-picture browser, the level-up presentation and window,
// and the settings header's intimacy figures.
#include <gmock/gmock.h>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/ai_chat_picture_browser.h"
#include "client/aichat/ui/ai_chat_setting.h"
#include "client/aichat/ui/level_up_ui_ctl.h"
#include "client/services/gem_report_outbox.h"
#include "client/ui/face_framing_check.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/image.h"

using namespace solvane;
using namespace aichat_ui_test;

namespace {

class Pictures : public ChatScreen {
 protected:
  static engine::InputEvent KeyM() {
    engine::InputEvent e;
    e.type = engine::InputType::KeyDown;
    e.key = "M";
    return e;
  }
  void SetUp() override {
    ChatScreen::SetUp();
    UiControllerRegistry::Register<ShopStandIn>("ShopUiCtl");
  }
  struct ShopStandIn : UiController {};
  AIChatSetting* Header() { return At("AIProgressAvatar")->GetComponent<AIChatSetting>(); }
  engine::Image* Background() { return At("CharacterBG")->GetComponent<engine::Image>(); }
  void Expand(bool on) {
    Header()->SetExpand(on, false);
    Step();
  }
  // The exchange and the background picture finish independently, so both are awaited. The result
  // of the second wait is not asserted here; a picture that never arrives shows in the checks of
  // the calling test.
  void OpenSettled(const std::string& role) {
    OpenChat(role);
    ASSERT_TRUE(Settled());
    Until([&] { return Background()->sprite != nullptr; });
  }
};

// Walks from level 1 to level 3 and back. The arrows mark the ends of the set, and a locked
// picture can be looked at, blurred, but not used.
TEST_F(Pictures, BrowsingThePictureSetArrowsAtBothEnds) {
  OpenSettled("Aiko");
  EXPECT_TRUE(Chat()->Pictures()->HasVerticalDrawing());
  EXPECT_EQ(Background()->spriteName, "avatar_Aiko") << "level 1 is the card picture";
  Expand(true);
  EXPECT_FALSE(Active("InteractiveMode"));
  EXPECT_FALSE(Active("UserInputField"));
  EXPECT_FALSE(Active("Top"));
  EXPECT_FALSE(Active("LeftSelectBtn")) << "level 1: no way left";
  EXPECT_TRUE(Active("RightSelectBtn"));
  EXPECT_FALSE(Active("TrueUseVerticalDrawingBtn"));
  EXPECT_FALSE(Active("UnlockVerticalDrawingBtn"));

  Click("RightSelectBtn");
  EXPECT_EQ(Chat()->Pictures()->CurrentVerticalDrawingLevel(), 2);
  EXPECT_TRUE(Active("LeftSelectBtn"));
  EXPECT_TRUE(Active("RightSelectBtn"));
  EXPECT_EQ(Background()->material, engine::Material::Blur) << "locked: blurred";
  EXPECT_TRUE(Active("UnlockVerticalDrawingBtn"));
  EXPECT_EQ(TextAt(At("LevelUnlockText")), "Unlock at Level 2");
  Click("RightSelectBtn");
  EXPECT_EQ(Chat()->Pictures()->CurrentVerticalDrawingLevel(), 3);
  EXPECT_FALSE(Active("RightSelectBtn")) << "the top level: no way right";
  EXPECT_EQ(TextAt(At("LevelUnlockText")), "Unlock at Level 3");
  // The level changes at once but its picture is loaded afterwards, so the name has to be awaited.
  Until([&] { return Background()->spriteName == "standing_Aiko_3"; });
  EXPECT_EQ(Background()->spriteName, "standing_Aiko_3");

  Click("LeftSelectBtn");
  Click("LeftSelectBtn");
  EXPECT_EQ(Chat()->Pictures()->CurrentVerticalDrawingLevel(), 1);
  EXPECT_EQ(Background()->material, engine::Material::Normal);
  EXPECT_FALSE(Active("TrueUseVerticalDrawingBtn")) << "the picture in use offers neither use nor unlock";
  EXPECT_FALSE(Active("UnlockVerticalDrawingBtn"));

  Expand(false);
  EXPECT_TRUE(Active("InteractiveMode"));
  EXPECT_TRUE(Active("Top"));
  EXPECT_FALSE(Active("LeftSelectBtn"));
  EXPECT_FALSE(Active("RightSelectBtn"));
}

// The figure belongs to the card picture alone. The test follows it through browsing, choosing
// another picture, reopening the chat and returning to the card.
TEST_F(Pictures, TheFigureIsDrawnOnlyOverTheCardPicture) {
  // Aiko gets an animated figure (drawn for her card, level 1).
  std::filesystem::copy(std::filesystem::path(SOLVANE_SOURCE_ROOT) / "content/package/animations/Celeste", packageDir / "Celeste");
  // The role list is replaced on disk and then loaded again, in that order, because the figure's
  // name is read from this configuration.
  WritePackage("GPTRoleConfig.json",
               R"({"roles":[{"Id":2001,"Name":"Aiko","Prompt":"You are Aiko.","CardAvatar":"avatar_Aiko","Figure":"figure_Celeste"}],)"
               R"("format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Await(RoleManager::Instance().LoadAllRoleModelsAsync());
  IntimacyManager::Instance().UnlockVerticalDrawing("Aiko", 2);
  // Level 1 is set explicitly, so the chat starts on the card whatever unlocking level 2 did to
  // the picture in use.
  IntimacyManager::Instance().SetVerticalDrawingIndex("Aiko", 1);
  // The node may not exist yet and its animation data arrives later, so both are checked before
  // data() counts as loaded.
  auto figureLoaded = [&] {
    engine::Node* n = At("CharacterBG/Figure");
    auto* anim = n ? n->GetComponent<engine::SkeletonAnimation>() : nullptr;
    return anim && anim->data() != nullptr;
  };
  auto showing = [&](const std::string& picture) { return Until([&] { return Background()->spriteName == picture; }); };

  OpenSettled("Aiko");
  ASSERT_TRUE(Until(figureLoaded));
  EXPECT_TRUE(Active("CharacterBG/Figure")) << "over the card";

  // Browsing: hidden over level 2 (unlocked) and level 3 (locked, blurred), back over the card.
  Expand(true);
  Click("RightSelectBtn");
  ASSERT_TRUE(showing("standing_Aiko_2"));
  EXPECT_FALSE(Active("CharacterBG/Figure")) << "browsing level 2";
  Click("RightSelectBtn");
  ASSERT_TRUE(showing("standing_Aiko_3"));
  EXPECT_FALSE(Active("CharacterBG/Figure")) << "browsing level 3";
  Click("LeftSelectBtn");
  Click("LeftSelectBtn");
  ASSERT_TRUE(showing("avatar_Aiko"));
  EXPECT_TRUE(Active("CharacterBG/Figure")) << "browsed back to the card";

  // Level 2 in use: hidden after the browser closes, and when the chat opens again.
  Click("RightSelectBtn");
  ASSERT_TRUE(Active("TrueUseVerticalDrawingBtn"));
  Click("TrueUseVerticalDrawingBtn");
  ASSERT_TRUE(showing("standing_Aiko_2"));
  EXPECT_FALSE(Active("CharacterBG/Figure")) << "level 2 in use";
  UiManager::Instance().CloseWindow("AIChatUi", true);
  Step();
  OpenSettled("Aiko");
  ASSERT_TRUE(showing("standing_Aiko_2"));
  Seconds(1);  // the figure loads meanwhile and must stay hidden
  // Confirms that the figure has really been loaded; without this, the next check could pass
  // merely because there was nothing to show yet.
  EXPECT_TRUE(figureLoaded());
  EXPECT_FALSE(Active("CharacterBG/Figure")) << "reopened on level 2";

  // The card back in use brings the figure back.
  Expand(true);
  Click("LeftSelectBtn");
  ASSERT_TRUE(Active("TrueUseVerticalDrawingBtn"));
  Click("TrueUseVerticalDrawingBtn");
  ASSERT_TRUE(showing("avatar_Aiko"));
  EXPECT_TRUE(Active("CharacterBG/Figure")) << "level 1 in use again";
}

// The price is tried from both sides: 19 gems open the shop and change nothing, 20 gems unlock the
// picture and leave 0.
TEST_F(Pictures, UnlockingAPictureCostsTwentyGemsOrOpensTheShop) {
  // Opening with no gems keeps the greeting from being requested. A reply arriving later would
  // overwrite the balances set below with its own.
  SetGems(0);
  OpenChat("Aiko");
  Step();
  SetGems(19);
  Expand(true);
  Click("RightSelectBtn");
  // Two steps lead to level 3 while level 2 is still locked, so a picture can be bought without
  // the ones below it.
  Click("RightSelectBtn");
  Click("UnlockVerticalDrawingBtn");
  EXPECT_TRUE(Opened("ShopUi")) << "19 gems are not enough";
  EXPECT_EQ(Gems(), 19);
  EXPECT_FALSE(IntimacyManager::Instance().GetVerticalDrawingIsUnlock("Aiko", 3));
  UiManager::Instance().CloseWindow("ShopUi", true);
  SetGems(20);
  Click("UnlockVerticalDrawingBtn");
  EXPECT_EQ(Gems(), 0);
  EXPECT_TRUE(IntimacyManager::Instance().GetVerticalDrawingIsUnlock("Aiko", 3));
  EXPECT_EQ(Background()->material, engine::Material::Normal);
  EXPECT_FALSE(Active("UnlockVerticalDrawingBtn"));
  EXPECT_EQ(EventCount("SpendGemUnlockVerticalDrawing"), 1);
  // Unlocking shows the picture sharp at once, and folding the header makes it the one in use.
  Expand(false);
  EXPECT_EQ(IntimacyManager::Instance().GetCurrentVerticalDrawingIndex("Aiko"), 3) << "in use once the browser closes";
  EXPECT_EQ(Chat()->Pictures()->LevelInUse(), 3);
  Until([&] { return Background()->spriteName == "standing_Aiko_3"; });
  EXPECT_EQ(Background()->spriteName, "standing_Aiko_3");
}

TEST_F(Pictures, UsingAnUnlockedPictureFoldsTheHeader) {
  IntimacyManager::Instance().UnlockVerticalDrawing("Aiko", 2);
  // Puts the card back in use so that the change to level 2 at the end can only come from the
  // button.
  IntimacyManager::Instance().SetVerticalDrawingIndex("Aiko", 1);
  OpenSettled("Aiko");
  Expand(true);
  Click("RightSelectBtn");
  ASSERT_TRUE(Active("TrueUseVerticalDrawingBtn"));
  Click("TrueUseVerticalDrawingBtn");
  EXPECT_FALSE(Header()->IsExpand());
  EXPECT_TRUE(Active("InteractiveMode"));
  EXPECT_EQ(IntimacyManager::Instance().GetCurrentVerticalDrawingIndex("Aiko"), 2);
}

// Without a picture set the card stays as the background and expanding the header offers nothing
// to browse.
TEST_F(Pictures, ACharacterWithoutPicturesShowsItsCardAndNoArrows) {
  OpenSettled("Jun");
  EXPECT_FALSE(Chat()->Pictures()->HasVerticalDrawing());
  EXPECT_EQ(Background()->spriteName, "avatar_Jun");
  Expand(true);
  EXPECT_FALSE(Active("LeftSelectBtn"));
  EXPECT_FALSE(Active("RightSelectBtn"));
  Expand(false);
  EXPECT_EQ(Background()->spriteName, "avatar_Jun");
}

TEST_F(Pictures, ALevelUpOpensTheWindowASecondLaterPaysAndOffersThePicture) {
  OpenSettled("Aiko");
  // Set after the greeting has been handled, so its mood cannot add to it. One point is missing to
  // the 30 that level 2 needs, and Happy brings 29 to 32.
  IntimacyManager::Instance().State("Aiko")->Intimacy = 29;
  replies = {Json(ChatBody(Structured("You are sweet!", "Happy"), 15))};
  Chat()->RequestGptMessage("You look lovely today");
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_EQ(TextAt(At("LevelBG/Text")), "Lv.2") << "the header follows the reply's mood";
  // The reply's balance has to be taken over before the gift is added. In the reverse order the 15
  // would replace the sum and the 5 gems would be lost.
  EXPECT_EQ(Gems(), 15 + 5) << "the gift is paid as the level is reached";
  const int before = Gems();
  // After 0.3 s the window must not be there yet; a further 0.7 s completes the second.
  Seconds(0.3);
  EXPECT_FALSE(Opened("LevelUpUi"));
  Seconds(0.7);
  ASSERT_TRUE(Opened("LevelUpUi"));
  auto* levelUp = UiManager::Instance().GetOpenedWindow<LevelUpUiCtl>();
  EXPECT_EQ(levelUp->Level(), 2);
  Seconds(0.6);
  engine::Node& w = levelUp->node();
  ASSERT_TRUE(w.Find("GemPop")->activeInHierarchy());
  EXPECT_EQ(TextAt(w.Find("CountText")), "5");
  w.Find("ClaimBtn")->GetComponent<engine::Button>()->Click();
  // Paying again on the button would give 25.
  EXPECT_EQ(Gems(), before) << "the window shows the gift as received; its button adds nothing";
  Seconds(0.6);
  ASSERT_TRUE(w.Find("RoleVerticalDrawingPop")->activeInHierarchy()) << "the new level's picture is offered";
  EXPECT_NE(w.Find("RoleVerticalDrawing")->GetComponent<engine::Image>()->sprite, nullptr);
  // Applying uses the offered picture and closes the window, so the references to its nodes must
  // not be used after this.
  w.Find("ApplyBtn")->GetComponent<engine::Button>()->Click();
  Step();
  EXPECT_FALSE(Opened("LevelUpUi"));
  EXPECT_EQ(IntimacyManager::Instance().GetCurrentVerticalDrawingIndex("Aiko"), 2);
  EXPECT_EQ(Chat()->Pictures()->LevelInUse(), 2);
}

// The gift is tied to reaching the level, not to the window that presents it. Leaving early
// cancels the window but neither the gems nor their report.
TEST_F(Pictures, LeavingWithinTheSecondKeepsTheLevelUpGift) {
  OpenSettled("Aiko");
  IntimacyManager::Instance().State("Aiko")->Intimacy = 29;
  replies = {Json(ChatBody(Structured("You are sweet!", "Happy"), 15))};
  Chat()->RequestGptMessage("You look lovely today");
  ASSERT_TRUE(Settled());
  Step();
  ASSERT_EQ(IntimacyManager::Instance().GetLevel("Aiko"), 2);
  Chat()->OnBackBtn();
  // Waits well past the one-second delay, so a window that was still scheduled would have opened
  // by now.
  Seconds(1.5);
  EXPECT_FALSE(Opened("LevelUpUi"));
  EXPECT_EQ(Gems(), 20);
  EXPECT_EQ(GemReportOutbox::Instance().PendingDelta(), 5) << "one report of the gift for the server";
  EXPECT_EQ(EventCount("GainGem"), 1);
}

TEST_F(Pictures, ALevelWithoutAPictureIsPresentedWithoutOne) {
  OpenSettled("Jun");
  IntimacyManager::Instance().State("Jun")->Intimacy = 29;
  // The mood is applied directly, without a reply, which shows that the level-up follows from the
  // change of intimacy itself.
  IntimacyManager::Instance().IntimacyChange("Jun", GPTMood::Excited);
  Seconds(1.2);
  ASSERT_TRUE(Opened("LevelUpUi"));
  Seconds(0.6);
  auto* levelUp = UiManager::Instance().GetOpenedWindow<LevelUpUiCtl>();
  levelUp->node().Find("ClaimBtn")->GetComponent<engine::Button>()->Click();
  Step();
  EXPECT_FALSE(Opened("LevelUpUi")) << "no picture to offer: claiming closes it";
}

TEST_F(Pictures, TheHeaderShowsLevelAndProgress) {
  IntimacyManager::Instance().State("Aiko")->Intimacy = 15;
  OpenSettled("Aiko");
  auto* bar = At("ProgressBar")->GetComponent<engine::Image>();
  EXPECT_EQ(TextAt(At("LevelBG/Text")), "Lv.1");
  // The bar maps progress to the range 0.11 to 0.88: 15 of 30 points give 0.5 * 0.77 + 0.11 =
  // 0.495.
  EXPECT_NEAR(bar->fillAmount, 0.495f, 1e-4);
  replies = {Json(ChatBody(Structured("Oh?", "Curious")))};
  Chat()->RequestGptMessage("Guess what");
  ASSERT_TRUE(Settled());
  Step();
  // 15 + 2 = 17 points, which makes a fill of about 0.546.
  EXPECT_NEAR(bar->fillAmount, 17.f / 30.f * 0.77f + 0.11f, 1e-4) << "Curious adds 2";
  // The avatar frames the card picture's face.
  engine::Node* avatar = At("AIProgressAvatar/AvatarFrame/Avatar");
  ASSERT_NE(avatar, nullptr);
  // The framing can be measured only once the picture is loaded, and the extra step lets the
  // layout follow it.
  ASSERT_TRUE(Until([&] { return avatar->GetComponent<engine::Image>()->sprite != nullptr; }));
  Step();
  solvane::testing::ExpectFaceFramed(*avatar, *At("AIProgressAvatar/AvatarFrame"), "AI chat header");
}

TEST_F(Pictures, TheDevelopmentShortcutAppliesHappy) {
  OpenSettled("Aiko");
  AIChatUiCtl::DevelopmentShortcuts = true;
  engine::InputQueue::Push(KeyM());
  // Takes the queued key press and dispatches it at once, as a frame would. Happy then brings the
  // intimacy from 0 to 3, a fill of 0.187.
  engine::UiSystem::Instance().Dispatch(engine::InputQueue::TakeAll());
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3);
  EXPECT_NEAR(At("ProgressBar")->GetComponent<engine::Image>()->fillAmount, 3.f / 30.f * 0.77f + 0.11f, 1e-4);
  // The switch is static and would outlast this test, so it is turned off; the same key must then
  // leave the 3 points unchanged.
  AIChatUiCtl::DevelopmentShortcuts = false;
  engine::InputQueue::Push(KeyM());
  engine::UiSystem::Instance().Dispatch(engine::InputQueue::TakeAll());
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "off outside development builds";
}

}  // namespace
