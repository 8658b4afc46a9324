/*
 * Plays the seeds screen as a user would, through drags, buttons and the profile pop-up, and
 * checks three things against each other: the card stack, the matching manager's lists and the
 * stored user data with its gems. The fixture launches a cast of twelve before each test, and a
 * test then opens the screen itself. Swipes change the data at once while the card animation runs
 * on, so tests step about a second of frames before the next action. The guide runs on the timer
 * service instead, which frames are not used to advance here.
 */
#include <cmath>
#include <numbers>

#include "client/characters/ui/match_ui_ctl.h"
#include "client/characters/ui/profile_ui_ctl.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "screens_fixture.h"

using namespace solvane;
using solvane::testing::ScreensFixture;

namespace {

class SeedsScreen : public ScreensFixture {
 protected:
  // The names are distinct, so a name identifies one character in the stack and in the match list.
  // There are more than ten, which the refill of ten profiles relies on.
  const std::vector<std::string> kCast = {"Rin", "Mei", "Noa", "Ren", "Kaito", "Akane", "Haruto", "Yuzuki", "Jun", "Luna", "Kira", "Celeste"};
  void SetUp() override {
    // The base comes first: it creates the package folder that Launch() writes its files to.
    ScreensFixture::SetUp();
    Launch(kCast);
  }
  static float Alpha(engine::Node& card, const char* child) {
    return card.Find(child)->GetComponent<engine::CanvasGroup>()->alpha;
  }
  static float WorldXForAngle(float degrees) {
    // The card's angle is the signed angle from up to (x, 1): x = -tan(angle).
    return static_cast<float>(-std::tan(static_cast<double>(degrees) * std::numbers::pi / 180.0));
  }
  bool RewindEnabled() { return Find("SeedsUi", "BackBtn")->GetComponent<engine::Button>()->IsInteractable(); }
  bool MatchedWith(const std::string& name) {
    // Looks at completed matches, not at those still pending between MatchingRole and MatchedRole.
    for (const auto& m : RoleMatchManager::Instance().GetMatchedRoles())
      if (m->Name == name) return true;
    return false;
  }
};

}  // namespace

TEST_F(SeedsScreen, ReleasingPastThirtyDegreesSelectsElseTheCardSnapsBack) {
  struct Case {
    const char* what;
    float dxWorld;
    bool selected;
    bool liked;
  };
  // World units per canvas unit. The limit of 30 degrees lies at 0.577 world units, about 110.9
  // canvas units, so 112 (0.583, 30.3 degrees) selects and 110 (0.573, 29.8 degrees) does not.
  const float canvasToWorld = 10.f / 1920.f;
  for (Case c : {Case{"-30 degrees (right of centre)", WorldXForAngle(-30.001f), true, true},
                 Case{"-29 degrees", WorldXForAngle(-29), false, false},
                 Case{"+30 degrees (left of centre)", WorldXForAngle(30.001f), true, false},
                 Case{"+29 degrees", WorldXForAngle(29), false, false},
                 Case{"112 canvas units right", 112 * canvasToWorld, true, true},
                 Case{"110 canvas units right", 110 * canvasToWorld, false, false}}) {
    SCOPED_TRACE(c.what);
    // Every case needs a clean start: user data, the remembered rejection, the dealt seeds and
    // both windows are reset, otherwise the counts and the rewind button would carry over from the
    // case before.
    Roles() = RoleData{};
    RoleMatchManager::Instance().ClearLastRole();
    RunTask(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
    UiManager::Instance().CloseWindow("MatchUi", true);
    UiManager::Instance().CloseWindow("SeedsUi", true);
    Frame();
    OpenSeeds();
    // Kept by name, because the stack has already moved on when the selected card is checked.
    std::string top = StackNames().front();
    SeedSlot* card = DragTop(c.dxWorld);
    if (!c.selected) {
      EXPECT_FALSE(SeedsUiCtl::Clicked);
      // This is 3 frames, in the middle of the return; the next wait adds 4, which makes 7 frames
      // or about 0.117 s, just past the 0.1 s the return takes.
      Seconds(0.05);
      EXPECT_GT(std::abs(card->node().LocalPosition().x), 1.f) << "still on its way back";
      Seconds(0.06);
      EXPECT_NEAR(card->node().LocalPosition().x, 0, 1e-3) << "back at rest within 0.1 s";
      EXPECT_NEAR(card->node().rect().rotation, 0, 1e-3);
      EXPECT_NEAR(Alpha(card->node(), "Like"), 0, 1e-4);
      EXPECT_NEAR(Alpha(card->node(), "Cross"), 0, 1e-4);
      EXPECT_EQ(StackNames().front(), top);
      EXPECT_EQ(Roles().MatchCount, 0);
      EXPECT_FALSE(Opened("MatchUi"));
      continue;
    }
    // From here on the card is past the limit. Stack, counter and match window have changed right
    // on release, before any frame has run; just the flight and the input block are still to
    // finish.
    EXPECT_TRUE(SeedsUiCtl::Clicked) << "the screen is blocked while the card flies out";
    EXPECT_TRUE(Active("SeedsUi", "SeedMask"));
    EXPECT_NE(StackNames().front(), top);
    EXPECT_EQ(Roles().MatchCount, 1);
    EXPECT_EQ(Opened("MatchUi"), c.liked);
    EXPECT_EQ(MatchedWith(top), c.liked) << "the match window completes the match";
    // A rejection is remembered for the rewind, a like is not.
    EXPECT_EQ(RoleMatchManager::Instance().GetLastRole() != nullptr, !c.liked);
    // 31 frames, slightly over half a second. The card pointer is still usable afterwards because
    // the slot is pooled and merely switched off.
    Seconds(0.52);
    EXPECT_FALSE(SeedsUiCtl::Clicked);
    EXPECT_FALSE(Active("SeedsUi", "SeedMask"));
    EXPECT_FALSE(card->node().activeSelf()) << "the card went back to the pool";
    EXPECT_EQ(RewindEnabled(), !c.liked);
  }
}

TEST_F(SeedsScreen, DraggingShowsTheOverlaysAndGrowsTheSecondCard) {
  OpenSeeds();
  SeedSlot* second = Spawner()->SlotAt(1);
  EXPECT_FLOAT_EQ(second->node().rect().localScale.x, 0.9f);
  // The drag is left unreleased, since letting go at 45 degrees would send the card out. The angle
  // is positive, so the card is left of centre and the cross shows.
  SeedSlot* top = DragTop(WorldXForAngle(45), false);
  EXPECT_NEAR(top->Angle(), 45, 1e-3);
  // The card tilts by a third of its drag angle: 45 / 3 = 15.
  EXPECT_NEAR(top->node().rect().rotation, 15, 1e-3);
  EXPECT_NEAR(Alpha(top->node(), "Cross"), 1, 1e-4);
  EXPECT_NEAR(Alpha(top->node(), "Like"), 0, 1e-4);
  // Halfway from the resting 0.9 to full size, in step with the content's alpha of 0.5.
  EXPECT_NEAR(second->node().rect().localScale.x, 0.95f, 1e-4);
  EXPECT_NEAR(Alpha(second->node(), "SeedContent"), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(Spawner()->SlotAt(2)->node().rect().localScale.x, 0) << "cards further down stay hidden";
}

TEST_F(SeedsScreen, NothingActsWhileACardAnimationRuns) {
  OpenSeeds();
  auto before = StackNames();
  Seeds()->OnClickLike();
  ASSERT_TRUE(SeedsUiCtl::Clicked);
  Seeds()->OnClickLike();
  Seeds()->OnClickDisLike();
  // Enough for a quick match, so an unchanged balance shows that the click was refused and not
  // merely unaffordable.
  SetGems(100);
  Seeds()->OnClickMatch();
  EXPECT_EQ(Gems(), 100) << "no quick match charged meanwhile";
  SeedSlot* next = Spawner()->Top();
  engine::Vec2 rest = next->node().LocalPosition();
  // The liked card has already left the stack, so this pulls at the next one. At 40 degrees it
  // would be selected if the drag were accepted.
  DragTop(WorldXForAngle(-40));
  EXPECT_EQ(next->node().LocalPosition().x, rest.x) << "the next card cannot be dragged meanwhile";
  Seconds(1.02);
  EXPECT_FALSE(SeedsUiCtl::Clicked);
  EXPECT_TRUE(MatchedWith(before[0]));
  EXPECT_EQ(RoleMatchManager::Instance().GetMatchedRoles().size(), 1u) << "only the first like acted";
  EXPECT_EQ(Names(RoleMatchManager::Instance().GetCurrentSeedList()).size(), before.size() - 1);
  // Compare the drag test, where a released card raises MatchCount to 1. MatchedCount counts the
  // completed match, whichever way it was started.
  EXPECT_EQ(Roles().MatchCount, 0) << "button swipes do not count as dragged seeds";
  EXPECT_EQ(Roles().MatchedCount, 1);
}

TEST_F(SeedsScreen, RewindBringsTheRejectedSeedBackOnceAndIsFree) {
  OpenSeeds();
  EXPECT_FALSE(RewindEnabled()) << "nothing rejected yet";
  std::string rejected = StackNames().front();
  Seeds()->OnClickDisLike();
  Seconds(1.02);
  EXPECT_TRUE(RewindEnabled());
  // Fewer gems than any priced action on this screen needs, so a hidden charge would show up as a
  // changed balance or a refusal.
  SetGems(5);
  Seeds()->OnClickLast();
  // The stack has the card back immediately; the swing back is animation and holds up dragging
  // until it ends.
  EXPECT_EQ(StackNames().front(), rejected) << "back on top of the stack";
  EXPECT_FALSE(RewindEnabled()) << "one rewind per rejection";
  EXPECT_EQ(RoleMatchManager::Instance().GetLastRole(), nullptr);
  EXPECT_EQ(Gems(), 5) << "a rewind costs nothing";
  EXPECT_FALSE(Spawner()->Top()->CanDrag()) << "draggable once it has swung back";
  Seconds(1.02);
  EXPECT_TRUE(Spawner()->Top()->CanDrag());
  EXPECT_NEAR(Spawner()->Top()->node().LocalPosition().x, 0, 1e-3);
  // Later siblings are drawn over earlier ones, so the last index is the front.
  EXPECT_EQ(Spawner()->Top()->node().SiblingIndex(), static_cast<int>(Spawner()->node().ChildCount()) - 1)
      << "drawn above every other card";
  // Counting, instead of just searching, also catches a seed that was put back twice.
  auto seeds = Names(RoleMatchManager::Instance().GetCurrentSeedList());
  EXPECT_EQ(std::count(seeds.begin(), seeds.end(), rejected), std::count(kCast.begin(), kCast.end(), rejected))
      << "the matching list has it back";
  Seeds()->OnClickLast();
  EXPECT_EQ(StackNames().front(), rejected) << "a second rewind does nothing";
}

TEST_F(SeedsScreen, RejectingTheLastSeedForgetsItAndOffersNewProfiles) {
  OpenSeeds();
  // Taken before the loop, because the stack shrinks with each rejection.
  size_t count = StackNames().size();
  for (size_t i = 0; i < count; ++i) {
    Seeds()->OnClickDisLike();
    Seconds(1.02);
  }
  EXPECT_TRUE(StackNames().empty());
  // With the stack empty there is no rewind left, unlike after earlier rejections.
  EXPECT_EQ(RoleMatchManager::Instance().GetLastRole(), nullptr);
  EXPECT_FALSE(Active("SeedsUi", "ButtonGrid"));
  EXPECT_TRUE(Active("SeedsUi", "OutProfile"));
  EXPECT_TRUE(Active("SeedsUi", "New")) << "characters remain to be matched";
  EXPECT_FALSE(Active("SeedsUi", "None"));
  EXPECT_FALSE(Active("SeedsUi", "SeedGuide"));
  Seeds()->OnClickGemRestoreProfiles();
  EXPECT_EQ(StackNames().size(), 10u) << "ten new profiles, free";
  EXPECT_TRUE(Active("SeedsUi", "ButtonGrid"));
  // An empty time means that no wait for a refresh is pending after the refill.
  EXPECT_TRUE(Roles().SeedRefreshTime.empty());
}

TEST_F(SeedsScreen, NewProfilePurchasesWalkThePriceSteps) {
  OpenSeeds();
  // Reads the label anew at each call, so it gives the price shown after the latest purchase.
  auto price = [&] { return Find("SeedsUi", "GemBtn/Price/PriceText")->GetComponent<engine::Text>()->text; };
  ASSERT_EQ(Roles().ProfileRecoverIndex, -1);
  EXPECT_EQ(price(), "10");
  SetGems(100);
  struct Step {
    int charged;
    int indexAfter;
    const char* priceAfter;
    const char* refreshTime;  // now (12:00 on 12/23/2026) plus the duration of the new step
  };
  int gems = 100;
  // A purchase costs the price on the label, then the index goes up and selects the next label and
  // duration. From -1 it goes to 0, which is the first step again, so 10 is charged twice; from
  // index 2 on the last step stays in force. The charges 10 + 10 + 20 + 30 + 30 use up the 100
  // gems exactly.
  for (Step s : {Step{10, 0, "10", "12/23/2026 12:30:00 PM"}, Step{10, 1, "20", "12/23/2026 1:00:00 PM"},
                 Step{20, 2, "30", "12/23/2026 2:00:00 PM"}, Step{30, 3, "30", "12/23/2026 2:00:00 PM"},
                 Step{30, 4, "30", "12/23/2026 2:00:00 PM"}}) {
    size_t before = RoleMatchManager::Instance().GetCurrentSeedList().size();
    Seeds()->OnClickGemRecoverProfile();
    gems -= s.charged;
    EXPECT_EQ(Gems(), gems);
    EXPECT_EQ(Roles().ProfileRecoverIndex, s.indexAfter);
    EXPECT_EQ(price(), s.priceAfter);
    EXPECT_EQ(Roles().SeedRefreshTime, s.refreshTime);
    auto seeds = RoleMatchManager::Instance().GetCurrentSeedList();
    EXPECT_EQ(seeds.size(), before + 1);
    // The new seed is appended to the list, and the stack is rebuilt to show it alone although the
    // list holds more.
    EXPECT_EQ(StackNames(), std::vector<std::string>{seeds.back()->Name}) << "the stack shows the new seed";
  }
  ASSERT_EQ(Gems(), 0);
  size_t before = RoleMatchManager::Instance().GetCurrentSeedList().size();
  Seeds()->OnClickGemRecoverProfile();
  EXPECT_EQ(Gems(), 0) << "too few gems: nothing is spent";
  EXPECT_EQ(Roles().ProfileRecoverIndex, 4);
  EXPECT_EQ(RoleMatchManager::Instance().GetCurrentSeedList().size(), before);
  EXPECT_TRUE(Opened("ShopUi"));
}

TEST_F(SeedsScreen, QuickMatchChargesThirtyThreeOrOpensTheShop) {
  OpenSeeds();
  SetGems(40);
  std::string top = StackNames().front();
  Seeds()->OnClickMatch();
  // 40 - 33 = 7, taken at the click and not when the animation ends. The 7 left are too few for
  // the second try.
  EXPECT_EQ(Gems(), 7);
  Seconds(1.02);
  EXPECT_TRUE(MatchedWith(top));
  EXPECT_TRUE(Opened("MatchUi"));
  UiManager::Instance().CloseWindow("MatchUi", true);
  Frame();
  std::string next = StackNames().front();
  Seeds()->OnClickMatch();
  EXPECT_EQ(Gems(), 7);
  EXPECT_TRUE(Opened("ShopUi"));
  Seconds(1.02);
  EXPECT_EQ(StackNames().front(), next) << "nothing else changes";
}

TEST_F(SeedsScreen, GuideAppearsTenSecondsAfterEnteringTheTabUntilACardIsTouched) {
  OpenSeeds();
  auto& bus = MsgEventCenter::Instance();
  // Hides the guide first, so the wait is measured from the refresh message that follows.
  bus.Send(EMessageSubject::HideSeedGuide);
  EXPECT_FALSE(Seeds()->GuideShown());
  bus.Send(EMessageSubject::RefreshSeedGuide);
  // The guide is due after 0.1 + 10 = 10.1 s: still hidden at 10.0, shown at 10.2.
  TimerSeconds(10.0);
  EXPECT_FALSE(Seeds()->GuideShown());
  TimerSeconds(0.2);
  EXPECT_TRUE(Seeds()->GuideShown()) << "0.1 s, then 10 s";

  bus.Send(EMessageSubject::RefreshSeedGuide);
  TimerSeconds(5);
  Spawner()->Top()->OnBeginDrag(*std::make_unique<engine::PointerEvent>());  // a drag hides and cancels it
  EXPECT_FALSE(Seeds()->GuideShown());
  // 5 + 6 = 11 s after the refresh, past the 10.1 s at which an uncancelled timer would have
  // fired.
  TimerSeconds(6);
  EXPECT_FALSE(Seeds()->GuideShown());

  bus.Send(EMessageSubject::RefreshSeedGuide);
  TimerSeconds(5);
  Seeds()->OnClickDisLike();  // a button hides it but leaves the timer running
  EXPECT_FALSE(Seeds()->GuideShown());
  // The same 11 s as above, but here the timer was left alone and brings the guide back.
  TimerSeconds(6);
  EXPECT_TRUE(Seeds()->GuideShown());
}

TEST_F(SeedsScreen, ProfilePopUpActsOnTheTopCard) {
  OpenSeeds();
  // A copy from before the like, which removes the top card and shifts the rest.
  auto stack = StackNames();
  // Opened from the second card's profile area, the pop-up still likes the top card.
  Spawner()->SlotAt(1)->OnClickProfile();
  auto* profile = UiManager::Instance().GetOpenedWindow<ProfileUiCtl>();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->RoleName(), stack[1]);
  EXPECT_EQ(Find("ProfileUi", "DescriptionText")->GetComponent<engine::Text>()->text, "About " + stack[1]);
  profile->OnClickLike();
  Seconds(1.02);
  EXPECT_FALSE(Opened("ProfileUi"));
  EXPECT_TRUE(MatchedWith(stack[0]));
  EXPECT_FALSE(MatchedWith(stack[1]));
}

TEST_F(SeedsScreen, WithEveryoneMatchedNothingIsChargedAndTheShopOffersMore) {
  auto& matching = RoleMatchManager::Instance();
  for (const std::string& name : kCast) {
    // A match takes two steps: MatchingRole makes it pending and MatchedRole completes it. Going
    // through the whole cast empties the pool before the screen opens.
    matching.MatchingRole(RoleManager::Instance().GetRoleModel(name));
    RoleMatch match;
    match.RoleName = name;
    matching.MatchedRole(match);
  }
  ASSERT_FALSE(matching.CheckSeedPool());
  ASSERT_TRUE(matching.GetCurrentSeedList().empty());
  OpenSeeds();
  EXPECT_TRUE(Active("SeedsUi", "None"));
  EXPECT_FALSE(Active("SeedsUi", "New"));
  // The balance covers both the quick match and a new profile, so the refusals below come from the
  // missing candidates, not from the price.
  SetGems(100);
  Seeds()->OnClickMatch();
  EXPECT_EQ(Gems(), 100) << "a quick match with no card to match charges nothing";
  Seeds()->OnClickGemRecoverProfile();
  EXPECT_EQ(Gems(), 100);
  EXPECT_EQ(Roles().ProfileRecoverIndex, -1);
  EXPECT_FALSE(Opened("ShopUi"));
  Seeds()->OnClickGemRestoreProfiles();
  EXPECT_TRUE(Opened("ShopUi")) << "no one left: the ten-profile button leads to the shop";
  EXPECT_TRUE(matching.GetCurrentSeedList().empty());
}

TEST_F(SeedsScreen, AnUnmatchedCharacterCanBeMetAgainAndOnlyADealtCardIsCharged) {
  auto& matching = RoleMatchManager::Instance();
  for (const std::string& name : kCast) {
    matching.MatchingRole(RoleManager::Instance().GetRoleModel(name));
    RoleMatch match;
    match.RoleName = name;
    matching.MatchedRole(match);
  }
  ASSERT_FALSE(matching.CheckSeedPool());
  EXPECT_TRUE(matching.CreateSeedList(1).empty()) << "a draw leaves the matched characters out of the pool";
  matching.UnMatch("Mei");
  ASSERT_TRUE(matching.CheckSeedPool()) << "Mei is a candidate again";
  OpenSeeds();
  EXPECT_TRUE(Active("SeedsUi", "New"));
  SetGems(100);
  // Mei is the sole candidate, which makes this random draw predictable. The first price step is
  // charged: 100 - 10 = 90.
  Seeds()->OnClickGemRecoverProfile();
  EXPECT_EQ(StackNames(), std::vector<std::string>{"Mei"}) << "the new profile is the unmatched character";
  EXPECT_EQ(Gems(), 90);
  EXPECT_EQ(Roles().ProfileRecoverIndex, 0);
  EXPECT_FALSE(Opened("ShopUi"));

  // Met again: a like matches Mei anew.
  matching.MatchingRole(RoleManager::Instance().GetRoleModel("Mei"));
  ASSERT_NE(matching.GetMatchingRoleMatch("Mei"), nullptr);
  // Completes the match with the pending record the manager holds, where the loop above built one
  // by hand.
  matching.MatchedRole(*matching.GetMatchingRoleMatch("Mei"));
  EXPECT_TRUE(MatchedWith("Mei"));

}
