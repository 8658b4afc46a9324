/*
 * Drives the match, unmatch and profile windows, the avatar and the hearts through a launched
 * client with four characters. Tests usually begin with Like, which leaves a pending match and
 * opens its window; running frames then lets the window complete the match before the profile or
 * unmatch window opens. Results are read from the node tree, the managers, the photo record store
 * and recorded messages. Those singletons are shared state, so the order of storing photos,
 * setting gems and opening windows matters within a test.
 */
#include "client/widgets/avatar.h"
#include "client/widgets/hearts.h"
#include "client/characters/ui/match_ui_ctl.h"
#include "client/characters/ui/role_ui_ctl.h"
#include "client/characters/ui/role_ui_photo_slot.h"
#include "client/characters/ui/un_match_ui_ctl.h"
#include "client/data/chatting_record_system.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "client/ui/face_framing_check.h"
#include "screens_fixture.h"

using namespace solvane;
using solvane::testing::ScreensFixture;

namespace {

class MatchScreens : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Launch({"Rin", "Mei", "Noa", "Ai"}, 0);
  }
  // Likes a character as the seeds screen does, without the screen.
  void Like(const std::string& name) {
    // The pending match must exist before the window opens, because the window completes whatever
    // is pending. The count goes up only after Open returns, so code run inside Open still sees
    // the count without this match.
    RoleMatchManager::Instance().MatchingRole(RoleManager::Instance().GetRoleModel(name));
    MatchUiCtl::Open(name);
    Roles().MatchedCount += 1;
  }
  bool MatchedWith(const std::string& name) {
    for (const auto& m : RoleMatchManager::Instance().GetMatchedRoles())
      if (m->Name == name) return true;
    return false;
  }
  RoleUiCtl* Profile() { return UiManager::Instance().GetOpenedWindow<RoleUiCtl>(); }
  // Needs an open profile. The loop asks for the nodes named PhotoSlot by index and ends at the
  // first index with no node; an inactive slot is skipped rather than ending the search, so active
  // slots behind it are still found.
  std::vector<RoleUiPhotoSlot*> PhotoSlots() {
    std::vector<RoleUiPhotoSlot*> out;
    for (int i = 0;; ++i) {
      engine::Node* n = Profile()->node().FindDeep("PhotoSlot", i);
      if (!n) break;
      if (!n->activeInHierarchy()) continue;
      if (auto* s = n->GetComponent<RoleUiPhotoSlot>()) out.push_back(s);
    }
    return out;
  }
  // Looks among the active slots only and returns null if none shows the photo, so tests that use
  // the result directly must have stored the photo and let the profile fill its slots first.
  RoleUiPhotoSlot* Slot(const std::string& photo) {
    for (RoleUiPhotoSlot* s : PhotoSlots())
      if (s->Data().PhotoName == photo) return s;
    return nullptr;
  }
};

}  // namespace

TEST_F(MatchScreens, FirstMatchOffersOnlyTheChatAndCompletesTheMatch) {
  Like("Rin");
  Frames(5);
  EXPECT_FALSE(Active("MatchUi", "BackBtn")) << "a first match leads straight into the chat";
  EXPECT_TRUE(Active("MatchUi", "ChatBtn"));
  EXPECT_TRUE(MatchedWith("Rin"));
  // Completing a match moves it: the role joins the matched list and the contacts, and the pending
  // entry is gone.
  EXPECT_EQ(RoleMatchManager::Instance().GetMatchingRoleMatch("Rin"), nullptr);
  EXPECT_TRUE(RoleManager::Instance().Contacts().count("Rin"));
  // The card picture (727 x 1274) covers the 1080 x 1920 canvas: its height decides.
  engine::Node* card = Find("MatchUi", "CardImage");
  ASSERT_NE(card->GetComponent<engine::Image>()->sprite, nullptr);
  // Covering takes the larger of the two ratios: 1920 / 1274 = 1.507 against 1080 / 727 = 1.486.
  // The extra 0.01 makes the picture slightly larger than an exact fit, and the equal x and y
  // scales keep it undistorted.
  EXPECT_NEAR(card->rect().localScale.x, 1920.f / 1274.f + 0.01f, 1e-4);
  EXPECT_NEAR(card->rect().localScale.y, card->rect().localScale.x, 1e-6);
  EXPECT_TRUE(solvane::testing::SoftShade(Find("MatchUi", "Shade"))) << "no flat band across the face";

  UiManager::Instance().GetOpenedWindow<MatchUiCtl>()->OnClickChat();
  Frame();
  EXPECT_FALSE(Opened("MatchUi"));
  ASSERT_TRUE(Opened("ChattingUi"));
  auto* chat = dynamic_cast<solvane::testing::ChattingUiCtl*>(UiManager::Instance().Find("ChattingUi"));
  ASSERT_NE(chat, nullptr);
  ASSERT_EQ(chat->args.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(chat->args[0]), "Rin");

  Like("Mei");
  Frame();
  EXPECT_TRUE(Active("MatchUi", "BackBtn")) << "later matches may be dismissed";
}

TEST_F(MatchScreens, MatchWindowWithoutAPendingMatchCompletesNothing) {
  // Opens the window directly instead of through Like, so no match is pending for it to complete.
  MatchUiCtl::Open("Noa");
  Frame();
  EXPECT_TRUE(Opened("MatchUi"));
  EXPECT_FALSE(MatchedWith("Noa"));
  EXPECT_TRUE(RoleMatchManager::Instance().GetMatchedRoles().empty());
}

TEST_F(MatchScreens, ConfirmingAnUnmatchClosesTheChatAndLandsOnTheMessageTab) {
  Like("Rin");
  Frame();
  // Builds the stack an unmatch has to clear: the tab bar stays, the chat opens over it and the
  // profile opens on top.
  UiManager::Instance().CloseWindow("MatchUi", true);
  UiManager::Instance().OpenPopWindow("MainTopTab");
  UiManager::Instance().OpenNormalWindow("ChattingUi", nullptr, UiArgs{std::string("Rin")});
  RoleUiCtl::Open("Rin");
  Frame();
  ChattingRecordSystem::Instance().SetRolePhotoRecord("Rin", PhotoData{"photo_Rin_1", false, 15});
  // Recording begins before the clicks so that the tab change sent on confirming is caught;
  // exactly one is expected.
  auto& tabs = Record(EMessageSubject::SetMainBottomTab);
  Profile()->OnClickUnMatch();
  Frame();
  auto* confirm = UiManager::Instance().GetOpenedWindow<UnMatchUiCtl>();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->roleName, "Rin");
  confirm->OnClickUnMatch();
  Frame();
  EXPECT_FALSE(Opened("UnMatchUi"));
  // Find returning null is stricter than a window not being open: neither the profile nor the chat
  // may remain with the manager, even hidden.
  EXPECT_EQ(UiManager::Instance().Find("RoleUi"), nullptr);
  EXPECT_EQ(UiManager::Instance().Find("ChattingUi"), nullptr) << "the chat with that character is closed";
  EXPECT_FALSE(MatchedWith("Rin"));
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRolePhotoRecords("Rin").size(), 1u) << "its chat records stay for a later match";
  ASSERT_EQ(tabs.calls.size(), 1u);
  EXPECT_EQ(std::any_cast<int>(tabs.calls[0][0]), 1) << "the message tab";
  EXPECT_TRUE(Opened("MainTopTab"));
}

TEST_F(MatchScreens, CancellingAnUnmatchKeepsTheMatch) {
  Like("Rin");
  Frame();
  UnMatchUiCtl::Open("Rin");
  Frame();
  // Clicks the button itself rather than calling a controller method, so the button's wiring is
  // tested too.
  UiManager::Instance().Find("UnMatchUi")->node().Find("CancelBtn")->GetComponent<engine::Button>()->Click();
  Frame();
  EXPECT_FALSE(Opened("UnMatchUi"));
  EXPECT_TRUE(MatchedWith("Rin"));
}

TEST_F(MatchScreens, ProfileWithoutPhotosShowsTheCardPictureAlone) {
  Like("Rin");
  RoleUiCtl::Open("Rin");
  Frames(3);
  ASSERT_EQ(Profile()->Photos().size(), 1u);
  // The card picture joins the list as an entry that is already unlocked and costs 0, which is why
  // its slot has no lock and opens the preview at once.
  EXPECT_EQ(Profile()->Photos()[0], (PhotoData{"avatar_Rin", true, 0}));
  EXPECT_FALSE(Active("RoleUi", "Gem")) << "nothing to pay for";
  auto slots = PhotoSlots();
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_FALSE(slots[0]->LockShown());
  EXPECT_EQ(Find("RoleUi", "NameText")->GetComponent<engine::Text>()->text, "Rin");
  EXPECT_EQ(Find("RoleUi", "DescriptionText")->GetComponent<engine::Text>()->text, "About Rin");
  slots[0]->OnClickPhoto();
  EXPECT_TRUE(Profile()->PreviewShown());
  EXPECT_EQ(Profile()->CurrentPhoto(), "avatar_Rin");
  Frames(3);
  EXPECT_NE(Find("RoleUi", "PreviewImage")->GetComponent<engine::Image>()->sprite, nullptr);
  Profile()->OnClickView();
  EXPECT_FALSE(Profile()->PreviewShown());
}

TEST_F(MatchScreens, LockedPhotosUnlockFreeOrForTheirPriceOnce) {
  Like("Rin");
  auto& records = ChattingRecordSystem::Instance();
  // Three states side by side: locked at price 0, locked at price 15, and already unlocked. They
  // are stored before the profile opens, and the list is expected in reverse order of storing.
  records.SetRolePhotoRecord("Rin", PhotoData{"photo_free", false, 0});
  records.SetRolePhotoRecord("Rin", PhotoData{"photo_paid", false, 15});
  records.SetRolePhotoRecord("Rin", PhotoData{"photo_seen", true, 0});
  SetGems(20);
  RoleUiCtl::Open("Rin");
  Frames(3);
  std::vector<std::string> order;
  for (const PhotoData& p : Profile()->Photos()) order.push_back(p.PhotoName);
  EXPECT_EQ(order, (std::vector<std::string>{"photo_seen", "photo_paid", "photo_free", "avatar_Rin"})) << "newest first, card last";
  EXPECT_TRUE(Active("RoleUi", "Gem")) << "a priced photo is locked";

  RoleUiPhotoSlot* free = Slot("photo_free");
  RoleUiPhotoSlot* paid = Slot("photo_paid");
  ASSERT_TRUE(free && paid);
  EXPECT_TRUE(free->LockShown());
  EXPECT_TRUE(free->node().Find("FreeBtn")->activeSelf());
  EXPECT_FALSE(free->node().Find("UnlockBtn")->activeSelf());
  EXPECT_TRUE(paid->node().Find("UnlockBtn")->activeSelf());
  EXPECT_FALSE(paid->node().Find("FreeBtn")->activeSelf());

  // Set up before the click, so the count covers just the free unlock: one refresh of the matched
  // roles.
  auto& badges = Record(EMessageSubject::RefreshMatchedRoles);
  free->OnClickPhoto();
  EXPECT_EQ(Gems(), 20);
  EXPECT_EQ(records.GetRolePhotoRecord("Rin", "photo_free"), (PhotoData{"photo_free", true, 0}));
  EXPECT_FALSE(free->LockShown());
  EXPECT_EQ(Profile()->CurrentPhoto(), "photo_free") << "an unlock opens the preview";
  EXPECT_EQ(badges.calls.size(), 1u);

  // The first click pays 20 - 15 = 5 and marks the record unlocked while its price stays 15. The
  // second click only opens the preview.
  paid->OnClickPhoto();
  EXPECT_EQ(Gems(), 5);
  EXPECT_EQ(records.GetRolePhotoRecord("Rin", "photo_paid"), (PhotoData{"photo_paid", true, 15}));
  paid->OnClickPhoto();
  EXPECT_EQ(Gems(), 5) << "an unlocked photo opens without charging";
  // Index 1 is photo_paid in the order checked above. Unlocking changes the entry in place and
  // does not reorder the list.
  EXPECT_EQ(Profile()->Photos()[1], (PhotoData{"photo_paid", true, 15})) << "the window's list follows the store";
}

TEST_F(MatchScreens, APricedPhotoWithTooFewGemsOpensTheShop) {
  Like("Rin");
  ChattingRecordSystem::Instance().SetRolePhotoRecord("Rin", PhotoData{"photo_paid", false, 15});
  // One gem short of the price of 15, the closest balance that must be refused. Nothing is
  // deducted, and both the slot and the record stay locked.
  SetGems(14);
  RoleUiCtl::Open("Rin");
  Frames(3);
  Slot("photo_paid")->OnClickPhoto();
  EXPECT_EQ(Gems(), 14);
  EXPECT_TRUE(Opened("ShopUi"));
  EXPECT_TRUE(Slot("photo_paid")->LockShown());
  EXPECT_FALSE(ChattingRecordSystem::Instance().GetRolePhotoRecord("Rin", "photo_paid")->Unlock);
}

TEST_F(MatchScreens, AnUnlockInTheChatTakesTheLockAwayInTheOpenProfile) {
  Like("Rin");
  ChattingRecordSystem::Instance().SetRolePhotoRecord("Rin", PhotoData{"photo_paid", false, 15});
  RoleUiCtl::Open("Rin");
  Frames(3);
  ASSERT_TRUE(Slot("photo_paid")->LockShown());
  PhotoData unlocked{"photo_paid", true, 15};
  // The message names the character as well as the photo, and the profile must match both. The
  // test does not write to the store itself, so the message alone makes the lock disappear,
  // without a frame in between.
  MsgEventCenter::Instance().Send(EMessageSubject::PhotoUnlocked, MsgParams{std::string("Mei"), unlocked});
  EXPECT_TRUE(Slot("photo_paid")->LockShown()) << "another character's photo of that name";
  MsgEventCenter::Instance().Send(EMessageSubject::PhotoUnlocked, MsgParams{std::string("Rin"), unlocked});
  EXPECT_FALSE(Slot("photo_paid")->LockShown());
}

TEST_F(MatchScreens, PreviewUnlockChargesFifteenOnceAndTellsTheChat) {
  Like("Rin");
  auto& records = ChattingRecordSystem::Instance();
  records.SetRolePhotoRecord("Rin", PhotoData{"photo_a", false, 40});
  SetGems(20);
  RoleUiCtl::Open("Rin");
  Frames(3);
  // Puts the photo into the profile's preview, the one OnClickUnlock acts on.
  MsgEventCenter::Instance().Send(EMessageSubject::ProfilePhotoView, PhotoData{"photo_a", false, 40});
  auto& unlocked = Record(EMessageSubject::PhotoUnlocked);
  auto& refresh = Record(EMessageSubject::RefreshMsg);
  Profile()->OnClickUnlock();
  // With 20 gems, a charge of 40 would be refused, so the 5 left shows that the preview's fixed
  // price applied. The record takes that price too: it was stored with 40 and now holds 15.
  EXPECT_EQ(Gems(), 5) << "15 whatever the shown price";
  EXPECT_EQ(records.GetRolePhotoRecord("Rin", "photo_a"), (PhotoData{"photo_a", true, 15}));
  ASSERT_EQ(unlocked.calls.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(unlocked.calls[0][0]), "Rin");
  ASSERT_EQ(refresh.calls.size(), 1u);
  EXPECT_FALSE(Slot("photo_a")->LockShown());
  Profile()->OnClickUnlock();
  EXPECT_EQ(Gems(), 5) << "already unlocked: nothing charged";
}

TEST_F(MatchScreens, BackReloadsTheStoryChatBeneath) {
  struct Chat : solvane::testing::StandInCtl {
    int reloads = 0;
    void OnReloadWindow() override { ++reloads; }
  };
  // Must be registered before ChattingUi opens, because the controller is created from the
  // registry at that point; otherwise the cast below would give null.
  UiControllerRegistry::Register<Chat>("ChattingUiCtl");
  Like("Rin");
  Frame();
  UiManager::Instance().CloseWindow("MatchUi", true);
  UiManager::Instance().OpenNormalWindow("ChattingUi", nullptr, UiArgs{std::string("Rin")});
  RoleUiCtl::Open("Rin");
  Frame();
  auto* chat = dynamic_cast<Chat*>(UiManager::Instance().Find("ChattingUi"));
  ASSERT_NE(chat, nullptr);
  // Taken just before closing, as opening the windows may already have caused reloads; only an
  // increase after this point counts.
  int before = chat->reloads;
  Profile()->OnClickClose();
  Frame();
  EXPECT_GT(chat->reloads, before);
  EXPECT_EQ(UiManager::Instance().Find("RoleUi"), nullptr) << "the profile is destroyed on close";
}

TEST_F(MatchScreens, AvatarShowsTheFaceInProportionAndTheOnlineDot) {
  struct Case {
    bool online, changeImg;
    engine::Material face;
    const char* dot;
  };
  // The dot follows the online state in each case, while the face turns grey only when the
  // character is offline and changeImg is set. The last case is offline but keeps its normal
  // colours.
  for (Case c : {Case{true, true, engine::Material::Normal, "img_state_online"},
                 Case{false, true, engine::Material::Grey, "img_state_offline"},
                 Case{false, false, engine::Material::Normal, "img_state_offline"}}) {
    engine::Node* avatarNode = ResourceManager::Instance().InstantiateUi("Avatar", &UiRoot::Instance().node());
    ASSERT_NE(avatarNode, nullptr);
    Frame();
    auto* avatar = avatarNode->GetComponent<Avatar>();
    ASSERT_NE(avatar, nullptr);
    auto* face = avatarNode->Find("AvatarImage")->GetComponent<engine::Image>();
    avatar->Init("Rin", c.online, c.changeImg, true);
    Frames(3);
    ASSERT_NE(face->sprite, nullptr);
    EXPECT_EQ(face->spriteName, "avatar_Rin");
    EXPECT_EQ(face->material, c.face);
    EXPECT_EQ(avatarNode->Find("RoleState/State")->GetComponent<engine::Image>()->spriteName, c.dot);
    EXPECT_NEAR(face->node().Size().y, face->node().Size().x * 1274.f / 727.f, 0.01f) << "keeps the card's proportions";
    solvane::testing::ExpectFaceFramed(face->node(), *avatarNode->Find("Frame"), "Avatar");
    // Flips the state on an avatar that is already set up; the dot must change at once, without
    // another Init or a frame.
    avatar->ResetAvatar(!c.online);
    EXPECT_EQ(avatarNode->Find("RoleState/State")->GetComponent<engine::Image>()->spriteName,
              std::string(!c.online ? "img_state_online" : "img_state_offline"));
    avatarNode->Destroy();
    Frame();
  }
}

TEST_F(MatchScreens, AFaceStillLoadingForAnEarlierCharacterIsDropped) {
  // Pictures arrive a frame late, as from the asset package.
  std::string folder = packageDir.string();
  LoadManager::Instance().UseFolder(folder);
  LoadManager::Source slow;
  // The address is taken by value because the coroutine suspends before using it, and a reference
  // could dangle by then. The captured folder lives in the lambda object, not in the coroutine, so
  // that object has to outlive any load still waiting.
  slow.loadPicture = [folder](std::string address) -> engine::Task<engine::TexturePtr> {
    co_await engine::NextFrame();
    std::string path = folder + "/" + address + ".svg";
    co_return std::filesystem::exists(path) ? engine::LoadTextureFile(path) : nullptr;
  };
  LoadManager::Instance().SetSource(slow);
  engine::Node* avatarNode = ResourceManager::Instance().InstantiateUi("Avatar", &UiRoot::Instance().node());
  Frame();
  auto* avatar = avatarNode->GetComponent<Avatar>();
  auto* face = avatarNode->Find("AvatarImage")->GetComponent<engine::Image>();
  // No frame runs between the two calls, so Rin's load is still waiting when Mei takes over the
  // avatar. Mei's load ends with no picture, so any sprite found later could only be Rin's late
  // result.
  avatar->Init("Rin", true);
  avatar->Init("Mei", true);  // a recycled row, given to a character without a picture
  EXPECT_EQ(LoadManager::LoadsInFlight(), 2) << "both faces are loading (what a scenario's wait-loaded waits for)";
  Frames(3);
  EXPECT_EQ(LoadManager::LoadsInFlight(), 0);
  EXPECT_EQ(face->sprite, nullptr) << "Rin's face must not turn up on Mei's row";
  // Dropping the outdated load must not block a later one: the same avatar asked for Rin again
  // gets her face.
  avatar->Init("Rin", true);
  Frames(3);
  EXPECT_NE(face->sprite, nullptr);
}

TEST_F(MatchScreens, HeartsGrowThenRiseAndWrap) {
  Like("Rin");
  Frame();
  auto* hearts = Find("MatchUi", "Hearts")->GetComponent<Hearts>();
  ASSERT_NE(hearts, nullptr);
  engine::Node* h1 = Find("MatchUi", "Hearts1");
  engine::Node* h2 = Find("MatchUi", "Hearts2");
  // Half the 1920 canvas height plus 640 gives 960 + 640 = 1600, the height at which a layer
  // wraps.
  EXPECT_FLOAT_EQ(hearts->_y, 1920 * 0.5f + 640);
  EXPECT_FALSE(h2->activeSelf());
  EXPECT_LT(h1->rect().localScale.x, 0.1f);
  // Just past one second, the first layer has grown to full size, the rise has begun and the
  // second layer has been switched on.
  Seconds(1.05);
  EXPECT_FLOAT_EQ(h1->rect().localScale.x, 1);
  EXPECT_TRUE(hearts->ani);
  EXPECT_TRUE(h2->activeSelf());
  float y1 = h1->LocalPosition().y, y2 = h2->LocalPosition().y;
  Seconds(1);
  // Both layers rise at about 200 units a second; the tolerance of 8 absorbs the rounding of time
  // to whole frames.
  EXPECT_NEAR(h1->LocalPosition().y - y1, 200, 8);
  EXPECT_NEAR(h2->LocalPosition().y - y2, 200, 8);
  Seconds(8);  // the first layer passes 1600 and starts again from the bottom
  // Nine seconds after y1 was read, the layer has risen about 9 * 200 = 1800, more than the 1600
  // limit. A position between -1600 and 0 shows that it wrapped and is climbing again, instead of
  // running on above the canvas.
  EXPECT_LT(h1->LocalPosition().y, 0);
  EXPECT_GT(h1->LocalPosition().y, -hearts->_y);
}
