// The story chat: lines, options and their prices, emoji picks, photos, favor, going
// offline. Against the real layouts, with the story runner stepping on hand-ticked timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "client/startup/register_characters_windows.h"
#include "client/services/gem_report_outbox.h"
#include "client/story/ui/favor_hint.h"
#include "client/story/ui/off_line_ui_ctl.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/slider.h"
#include "story_ui_fixture.h"

using namespace solvane;
using namespace solvane::story_ui_test;
using State = ChattingMsgOption::MsgOptionState;

namespace {

class ChatScreen : public StoryUiTest {
 protected:
  // Answers false for a null root, a path that leads nowhere and a node without a button, as well
  // as for a disabled button. A test that expects false should therefore check by other means that
  // the node is there.
  static bool Interactable(engine::Node* root, const std::string& path) {
    engine::Node* n = root ? root->Find(path) : nullptr;
    auto* b = n ? n->GetComponent<engine::Button>() : nullptr;
    return b && b->IsInteractable();
  }
};

// Follows one chapter from the first typing dots to the branch of a free choice. The first line is
// still on its way 0.5 s after the chat opens and has arrived by 1.1 s, so the two Run calls stand
// on either side of its typing pause.
TEST_F(ChatScreen, LinesArriveWithTypingDotsAndAFreeChoiceIsRecorded) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Hi [username]!"), Msg("Mate", "Cake?")}),
                                               Variative("2", {Choice("Yes", {Msg("Mate", "Great")}),
                                                               Choice("No", {Msg("Mate", "Oh")})})})}});
  UserDataManager::LocalData().BasicData.UserName = "Mika";
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  ASSERT_NE(chat, nullptr);
  EXPECT_FALSE(Shown("MainTopTab"));
  EXPECT_EQ(chat->HistoryCount(), 0);
  Run(0.5);
  EXPECT_TRUE(chat->TypingShown()) << "the first line is on its way";
  // The dots are a list cell of their own that is not part of the history: cell 0 exists here
  // while HistoryCount is still 0. Once the line arrives, the same index holds the line.
  ASSERT_NE(CellAt(0), nullptr);
  EXPECT_TRUE(CellAt(0)->Typing()) << "the list ends with the typing dots";
  Run(0.6);
  ASSERT_EQ(chat->HistoryCount(), 1);
  EXPECT_EQ(TextAt(&CellAt(0)->node(), "MessageText"), "Hi Mika!");
  RunUntilHistory(2);
  // The options come after the last line rather than together with it, so a short run is needed
  // before their states are read.
  Run(0.1);
  EXPECT_FALSE(chat->TypingShown());
  EXPECT_EQ(chat->Option(0)->State(), State::Normal);
  EXPECT_EQ(chat->Option(1)->State(), State::Normal);
  EXPECT_EQ(TextAt(&chat->Option(1)->node(), "MsgText"), "No");

  chat->Option(0)->OnClickOption();
  EXPECT_EQ(chat->HistoryCount(), 3) << "the choice shows at once";
  // The two options end in different states: None keeps the first bar on screen, greyed and empty,
  // while Hide takes the second one away. OptionStatesShowTheirPictures checks both looks.
  EXPECT_EQ(chat->Option(0)->State(), State::None);
  EXPECT_EQ(chat->Option(1)->State(), State::Hide);
  // The record key is made with the entry's order "2", not with its index 1.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleVariantRecords("Rin").count("c1_2_0"), 1u);
  EXPECT_EQ(Favor(), 0) << "a free choice grants no favor";
  // Four is the two opening lines, the choice and the first line of its branch.
  RunUntilHistory(4);
  EXPECT_EQ(chat->HistoryAt(3)->phrase, "Great");
}

// Tries the same priced option twice, first with 3 gems and then with 25. The first try must leave
// the options, history, records, gems and favor untouched, because the second try relies on the
// option still being there to pay for.
TEST_F(ChatScreen, APricedChoiceIsPaidOrLeavesEverythingAsItWas) {
  WriteStory({{"Rin.Chapter1",
               Chapter("c1", {Straight("1", {Msg("Mate", "Hello")}),
                              Variative("2", {Choice("Cheap", {Msg("Mate", "ok")}),
                                              Choice("Pricey", {Msg("Mate", "wow")}, R"(,"price":10,"rp":5)")})})}});
  Launch();
  Match("Rin");
  User().SetGem(3);
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.1);
  ChattingMsgOption* priced = chat->Option(1);
  ASSERT_EQ(priced->State(), State::Pay);
  EXPECT_TRUE(Active(chat, "Option2/PriceBg"));
  EXPECT_EQ(TextAt(&priced->node(), "PriceText"), "10");

  // A refused payment stops before the choice is sent or recorded. If the order were turned round,
  // the player would hold a choice that was never paid for.
  priced->OnClickOption();
  EXPECT_TRUE(Shown("ShopUi")) << "too few gems open the shop";
  EXPECT_EQ(chat->Option(0)->State(), State::Normal) << "both options stay";
  EXPECT_EQ(chat->Option(1)->State(), State::Pay);
  EXPECT_EQ(chat->HistoryCount(), 1) << "nothing is sent";
  EXPECT_TRUE(ChattingRecordSystem::Instance().GetRoleVariantRecords("Rin").empty()) << "nothing is recorded";
  EXPECT_EQ(User().Gem(), 3) << "nothing is spent";
  EXPECT_EQ(Favor(), 0);
  EXPECT_TRUE(Logged("gem:3,cost:10"));

  // The click handler is called directly on the option, so the shop window opened by the first try
  // cannot come between. The price of 10 leaves 25 - 10 = 15 gems.
  User().SetGem(25);
  priced->OnClickOption();
  EXPECT_EQ(chat->HistoryCount(), 2);
  EXPECT_EQ(chat->HistoryAt(1)->phrase, "Pricey");
  // Recorded choices count from 0, so the second option is stored as 1.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleVariantRecord("Rin", "c1_2_0"), 1);
  EXPECT_EQ(User().Gem(), 15);
  EXPECT_EQ(Favor(), 5) << "a priced choice grants its favor";
  EXPECT_TRUE(chat->Hint()->Running()) << "and the favor banner says so";
}

TEST_F(ChatScreen, OptionStatesShowTheirPictures) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("User", "Hi")})})}});
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  auto line = std::make_shared<MessageBase>();
  // The marker shows that an option's text is converted before display: with the role Rin it must
  // read "Pick Rin".
  line->phrase = "Pick [charname]";
  struct Case {
    State state;
    int index;
    int price;
    bool shown, tappable, priceTag;
    const char* frame;
    const char* send;
    const char* text;
  };
  // None depends on the position: option 0 stays visible as an inactive bar, option 1 disappears.
  // The Hide row has no picture names, which skips the sprite checks for an option that is not on
  // screen.
  for (const Case& c : {Case{State::None, 0, 0, true, false, false, "rect_msgoption_inactive", "btn_send_inactive", ""},
                        Case{State::None, 1, 0, false, false, false, "rect_msgoption_inactive", "btn_send_inactive", ""},
                        Case{State::Normal, 0, 0, true, true, false, "rect_msgoption_2", "img_btn_send_purple", "Pick Rin"},
                        Case{State::Pay, 1, 7, true, true, true, "rect_msgoption_1", "img_btn_send_green", "Pick Rin"},
                        Case{State::Hide, 0, 0, false, false, false, nullptr, nullptr, ""}}) {
    ChattingMsgOption* option = chat->Option(c.index);
    // One message object serves all the rows, so its price is set again before Init. Only the Pay
    // row has a price, and only there must the price tag show.
    line->price = c.price;
    option->Init("Rin", line, c.index, false, "", false, chat->Handler());
    option->SetState(State::Normal);  // from a known look
    option->SetState(c.state);
    engine::Node* n = &option->node();
    // The trace number holds the state in the tens and the option index in the units, which tells
    // the two None rows apart when one fails.
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.index);
    EXPECT_EQ(n->activeInHierarchy(), c.shown);
    // A button can be enabled inside a hidden option, so tappable means both enabled and visible.
    EXPECT_EQ(Interactable(n, "Btn") && n->Find("Btn")->activeInHierarchy(), c.tappable);
    EXPECT_EQ(TextAt(n, "MsgText"), c.text);
    EXPECT_EQ(n->Find("PriceBg")->activeSelf(), c.priceTag);
    if (c.priceTag) {
      EXPECT_EQ(TextAt(n, "PriceText"), "7");
    }
    if (c.frame) {
      EXPECT_EQ(SpriteAt(n, "RectFrame"), c.frame);
      EXPECT_EQ(SpriteAt(n, "SendBtn"), c.send);
    }
  }
  // A number that matches no known state is refused with an exception instead of leaving the
  // option with its former look.
  EXPECT_THROW(chat->Option(0)->SetState(static_cast<State>(4)), std::invalid_argument);
}

// Cells are made straight from the list's templates and filled by Init, without passing through
// the story. The expected sizes come from the measured text, so the test holds for a changed font
// as long as the samples still fall on the intended side of one line.
TEST_F(ChatScreen, CellsSizeThemselvesToTheirText) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("User", "Hi")})})}});
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  engine::ListView* list = chat->List();
  const std::string longText =
      "This line is long enough to need three lines of the bubble, so the cell grows to the height "
      "its text needs plus the padding above and below.";
  struct Case {
    const char* templ;
    std::string phrase;
    float margin;  // the cell's width less the bubble's, as laid out
    bool oneLine;
  };
  for (const Case& c : {Case{"MessageSlotL", "Hello", 150, true}, Case{"MessageSlotL", longText, 150, false},
                        Case{"MessageSlotR", "Okay, see you there!", 150, true}, Case{"MessageSlotR", longText, 150, false},
                        Case{"MessageSlotDescription", "Later.", 0, true}}) {
    SCOPED_TRACE(std::string(c.templ) + ": " + c.phrase.substr(0, 12));
    auto message = std::make_shared<MessageBase>();
    message->type = std::string(c.templ) == "MessageSlotR" ? "User" : "Mate";
    message->phrase = c.phrase;
    engine::Node* item = list->NewListItem(c.templ);
    ASSERT_NE(item, nullptr);
    auto* slot = item->GetOrAddComponent<ChattingMsgSlot>();
    slot->Init(0, message, "Rin", true, false, chat->Handler());
    auto* text = item->Find("MessageText")->GetComponent<engine::Text>();
    const float h = text->PreferredHeight();
    const engine::Vec2 size = item->Size();
    if (c.oneLine) {
      // Makes sure the sample really is a one-line text before the one-line formula is applied.
      // The limit fits the other branch: a text height of 108 plus the padding of 60 gives the
      // same 168 that a single line gets.
      ASSERT_LT(h, 108);
      EXPECT_FLOAT_EQ(size.x, std::max(text->PreferredWidth(), 138.0f) + 30 + c.margin);
      EXPECT_FLOAT_EQ(size.y, 168);
    } else {
      ASSERT_GE(h, 108);
      // A longer text stops widening the cell at 912 and makes it taller instead. With the margin
      // of 150 the bubble itself is then 762 wide.
      EXPECT_FLOAT_EQ(size.x, 912);
      EXPECT_FLOAT_EQ(size.y, h + 60);
    }
    EXPECT_FLOAT_EQ(size.x - item->Find("MessagePop")->Size().x, c.margin);
  }
  // Five letters are narrower than the least bubble: the cell keeps the minimum width.
  auto hello = std::make_shared<MessageBase>();
  hello->type = "Mate";
  hello->phrase = "Hello";
  engine::Node* item = list->NewListItem("MessageSlotL");
  item->GetOrAddComponent<ChattingMsgSlot>()->Init(0, hello, "Rin", true, false, chat->Handler());
  // The parts are the least text width 138, the padding 30 inside the bubble and the margin 150
  // beside it, 318 together.
  EXPECT_FLOAT_EQ(item->Size().x, 138 + 30 + 150);

  auto photo = std::make_shared<MessageBase>();
  photo->type = "Mate";
  photo->photoId = "photo_Rin_1";
  item = list->NewListItem("MessageSlotL");
  item->GetOrAddComponent<ChattingMsgSlot>()->Init(0, photo, "Rin", true, false, chat->Handler());
  // A photo cell has a fixed size, 150 of margin and 744 of picture by 714 high, and its text is
  // emptied.
  EXPECT_FLOAT_EQ(item->Size().x, 150 + 744);
  EXPECT_FLOAT_EQ(item->Size().y, 714);
  EXPECT_EQ(TextAt(item, "MessageText"), "");

  // A typing placeholder kept in a history is not shown as typing for good: it takes no room.
  auto waite = std::make_shared<MessageBase>();
  waite->type = "Waite";
  item = list->NewListItem("MessageSlotL");
  auto* slot = item->GetOrAddComponent<ChattingMsgSlot>();
  slot->Init(0, waite, "Rin", true, false, chat->Handler());
  EXPECT_FLOAT_EQ(item->Size().y, 0);
  EXPECT_FALSE(item->Find("MessagePop")->activeSelf());
  EXPECT_FALSE(slot->Typing());
}

// The reaction badge sits on the bubble's outer edge: it never covers the line's text, on
// the character's side or the player's, whatever the line's length.
TEST_F(ChatScreen, TheEmojiBadgeLeavesTheTextUncovered) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("User", "Hi")})})}});
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  engine::ListView* list = chat->List();
  const std::string longText =
      "This line is long enough to need three lines of the bubble, every one of them filled to its end.";
  // Turns a node's four corners into an upright box, stored as left, lower y, right, upper y. The
  // corners are taken relative to the root, which lets nodes with different parents be compared.
  // The huge start values give way to the first corner.
  auto bounds = [](const engine::Node* n) {
    engine::Vec2 c[4];
    n->RootCorners(c);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : c) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return std::array<float, 4>{x0, y0, x1, y1};
  };
  for (const char* templ : {"MessageSlotL", "MessageSlotR"}) {
    for (const std::string& phrase : {std::string("Okay"), longText}) {
      SCOPED_TRACE(std::string(templ) + ": " + phrase.substr(0, 8));
      auto message = std::make_shared<MessageBase>();
      message->type = std::string(templ) == "MessageSlotR" ? "User" : "Mate";
      message->phrase = phrase;
      engine::Node* item = list->NewListItem(templ);
      item->GetOrAddComponent<ChattingMsgSlot>()->Init(0, message, "Rin", true, false, chat->Handler());
      engine::Node* badge = item->Find("EmojiBg");
      // The message carries no emojis, so the badge is switched on by hand to be measured.
      badge->SetActive(true);
      const auto b = bounds(badge), t = bounds(item->Find("MessageText"));
      // Two boxes overlap when they do so on both axes. The comparisons are strict, so a shared
      // edge does not count: a badge ending at x 140 beside a text starting at 140 is accepted.
      const bool overlap = b[0] < t[2] && t[0] < b[2] && b[1] < t[3] && t[1] < b[3];
      EXPECT_FALSE(overlap) << "badge x " << b[0] << ".." << b[2] << ", text x " << t[0] << ".." << t[2];
      const auto pop = bounds(item->Find("MessagePop/PopBg"));
      // Guards against meeting the first check by moving the badge far away. It looks at the
      // horizontal axis alone.
      EXPECT_TRUE(b[0] < pop[2] && pop[0] < b[2]) << "the badge still touches its bubble";
    }
  }
}

// Walks one emoji picker through a refused pick, closing and reopening, a successful pick, a late
// second pick and a new process. The line offers smile for free, laugh for 5 gems and blush, which
// must not appear.
TEST_F(ChatScreen, ThreeEmojisOfferTwoAndThePickOutlivesARestart) {
  const std::string emojis =
      R"(,"emojis":[{"type":"smile","rp":1},{"type":"laugh","rp":2,"price":5},{"type":"blush","rp":3}])";
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Pick one", emojis)})})}});
  Launch();
  Match("Rin");
  User().SetGem(2);
  ASSERT_NE(OpenChat(), nullptr);
  RunUntilHistory(1);
  ChattingMsgSlot* cell = CellAt(0);
  ASSERT_NE(cell, nullptr);
  engine::Node* n = &cell->node();
  EXPECT_TRUE(n->Find("EmojiRect")->activeInHierarchy()) << "the picker starts open";
  EXPECT_TRUE(n->Find("EmojiBg/Nil")->activeSelf());
  EXPECT_EQ(SpriteAt(n, "Emoji1/EmojiImage"), "emoji_0");
  EXPECT_EQ(SpriteAt(n, "Emoji2/EmojiImage"), "emoji_1");
  EXPECT_EQ(n->Find("Emoji3"), nullptr) << "only the first two are offered";
  EXPECT_FALSE(n->Find("Emoji1/Price")->activeSelf());
  EXPECT_TRUE(n->Find("Emoji2/Price")->activeSelf());
  EXPECT_EQ(TextAt(n, "Emoji2/PriceText"), "5");

  // The player has 2 gems and laugh costs 5. As with a priced option, the refusal records nothing
  // and the picker can still be used afterwards.
  cell->OnClickEmojiOption2();
  EXPECT_TRUE(Shown("ShopUi")) << "a priced emoji with too few gems opens the shop";
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleEmojiRecords("Rin").size(), 0u);
  EXPECT_EQ(User().Gem(), 2);

  cell->OnClickEmojiBg();  // closes the picker
  // The picker folds by scaling its height, so its state is read from localScale.y once the frames
  // have let the movement end: 0 is closed, 1 is open.
  Frames(40);
  EXPECT_FLOAT_EQ(n->Find("EmojiRect")->rect().localScale.y, 0);
  cell->OnClickEmojiBg();  // and opens it again
  Frames(40);
  EXPECT_FLOAT_EQ(n->Find("EmojiRect")->rect().localScale.y, 1);

  cell->OnClickEmojiOption1();
  // Emoji records count from 1: the first emoji is stored as 1, unlike recorded choices, which
  // count from 0. The key is the message id, here chapter c1, entry 0, message 0.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleEmojiRecord("Rin", "c1_0_0"), 1);
  EXPECT_EQ(SpriteAt(n, "EmojiBg/Emoji"), "emoji_0");
  EXPECT_EQ(Favor(), 1);
  cell->OnClickEmojiOption2();  // the picker is closing: a second pick changes nothing
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleEmojiRecord("Rin", "c1_0_0"), 1);
  EXPECT_EQ(Favor(), 1);

  // After the relaunch the cell is built anew, so the badge it shows has to come from the stored
  // record. The old cell pointer belongs to the former screen and is fetched again.
  Relaunch();
  ASSERT_NE(OpenChat(), nullptr);
  Frames(2);
  cell = CellAt(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->node().Find("EmojiRect")->activeSelf()) << "no picker after a pick";
  EXPECT_TRUE(cell->node().Find("EmojiBg/Emoji")->activeSelf());
  EXPECT_EQ(SpriteAt(&cell->node(), "EmojiBg/Emoji"), "emoji_0");
  // The badge stays visible but no longer reacts, so the picker cannot be reopened to pick twice.
  EXPECT_FALSE(Interactable(&cell->node(), "EmojiBg"));
}

// The story prices this photo at 10 and the label shows 10, but unlocking takes 15. The gem
// amounts are chosen to tell the two apart: 12 would cover 10 but not 15, and 20 leaves 5 rather
// than 10.
TEST_F(ChatScreen, AStoryPhotoCostsFifteenGemsWhateverItShows) {
  const std::string photo = R"({"type":"Mate","phrase":"","phraseId":"p","photoId":"photo_Rin_1","price":10,"rp":3})";
  const std::string free = R"({"type":"Mate","phrase":"","phraseId":"f","photoId":"photo_Rin_2","price":0})";
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Look")}),
                                               Variative("2", {Choice("Show me", {photo}), Choice("Free", {free})})})}});
  WritePicture("photo_Rin_1", 96, 92);
  Launch();
  Match("Rin");
  User().SetGem(12);
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.1);
  chat->Option(0)->OnClickOption();
  // Three is "Look", the choice "Show me" and the photo, which makes the photo's cell number 2.
  RunUntilHistory(3);
  Frames(3);
  ChattingMsgSlot* cell = CellAt(2);
  ASSERT_NE(cell, nullptr);
  engine::Node* n = &cell->node();
  EXPECT_TRUE(n->Find("Lock")->activeInHierarchy());
  EXPECT_TRUE(n->Find("UnlockBtn")->activeInHierarchy());
  EXPECT_FALSE(n->Find("FreeBtn")->activeSelf());
  EXPECT_EQ(TextAt(n, "Lock/PriceText"), "10") << "the price the story gives is shown";
  EXPECT_EQ(SpriteAt(n, "Photo"), "photo_Rin_1");
  EXPECT_EQ(n->Find("Lock")->GetComponent<engine::Image>()->material, engine::Material::Blur);
  // The photo gets a locked record as soon as it arrives in the chat, before any tap. The red dot
  // on the photo button goes with that count and is gone after the unlock.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetLockedPhotoCount("Rin"), 1);
  EXPECT_TRUE(Active(chat, "PhotoBtn/RedDot"));

  cell->OnClickPhoto();
  EXPECT_TRUE(Shown("ShopUi")) << "12 gems do not cover 15";
  EXPECT_EQ(User().Gem(), 12);
  EXPECT_FALSE(ChattingRecordSystem::Instance().GetRolePhotoRecord("Rin", "photo_Rin_1")->Unlock);

  User().SetGem(20);
  cell->OnClickPhoto();
  EXPECT_EQ(User().Gem(), 5);
  // The record keeps the 15 that was charged, not the 10 given by the story.
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRolePhotoRecord("Rin", "photo_Rin_1"),
            (PhotoData{"photo_Rin_1", true, 15}));
  EXPECT_FALSE(n->Find("Lock")->activeSelf());
  EXPECT_TRUE(Active(chat, "Preview")) << "the unlocked photo opens in the preview";
  // The photo's favor of 3 is granted at the unlock. The choice "Show me" was free and had none to
  // give.
  EXPECT_EQ(Favor(), 3);
  EXPECT_FALSE(Active(chat, "PhotoBtn/RedDot"));
  Frames(2);
  EXPECT_EQ(SpriteAt(&chat->node(), "PreviewImage"), "photo_Rin_1");
  // The second tap finds the photo unlocked, so the gems stay at 5 and the price is not taken
  // again.
  cell->OnClickPhoto();  // unlocked: just the preview again
  EXPECT_EQ(User().Gem(), 5);
}

// WCAG contrast ratio of two opaque colours.
double Contrast(engine::Color a, engine::Color b) {
  // Each channel is first turned from its display value into linear light, then weighted, green
  // counting most and blue least. Alpha is ignored, which is why the colours must be opaque.
  auto lum = [](engine::Color c) {
    auto ch = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
  };
  // The lighter colour goes on top, so the order of the arguments does not matter. Black on white
  // gives 1.05 / 0.05 = 21, two equal colours give 1.
  double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The favor banner is never an empty panel: whenever the panel shows, so does its text; and
// its lines read clearly on its tint.
TEST_F(ChatScreen, TheFavorBannerShowsItsTextWithItsPanelAndReadsClearly) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("User", "Hi")})})}});
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  auto group = [&](const char* name) { return chat->node().Find(name)->GetComponent<engine::CanvasGroup>(); };
  // Starting at 10, a gain of 3 stays well below a full gauge, so no reward window joins in and
  // the banner runs alone.
  RoleManager::Instance().GetRoleContact("Rin")->Favor = 10;
  RoleManager::Instance().ProveFavor("Rin", 3, true);
  ASSERT_TRUE(chat->Hint()->Running());
  float seen = 0;
  // The frame limit turns a banner that never ends into a failed check below instead of an endless
  // loop.
  for (int frame = 0; frame < 240 && chat->Hint()->Running(); ++frame) {
    Frames(1);
    // The alpha of a hidden panel says nothing about what is on screen, so it counts as 0. The
    // panel may run ahead of the text by at most 0.05 in a frame.
    const float panel = chat->node().Find("HintBg")->activeInHierarchy() ? group("HintBg")->alpha : 0;
    const float text = group("FavorImprove")->alpha;
    seen = std::max(seen, text);
    EXPECT_GE(text + 0.05f, panel) << "frame " << frame << ": the panel shows without its text";
  }
  // Without this check the loop would also pass for a banner whose panel and text both stayed
  // invisible.
  EXPECT_FLOAT_EQ(seen, 1.0f) << "the text was shown in full";
  EXPECT_FALSE(chat->Hint()->Running());
  const engine::Color tint = chat->node().Find("HintBg/Tint")->GetComponent<engine::Image>()->color;
  for (const char* line : {"ImproveText", "FavorUpText"}) {
    const engine::Color c = chat->node().Find(line)->GetComponent<engine::Text>()->color;
    // 4.5 is the WCAG level AA minimum for text of normal size.
    EXPECT_GE(Contrast(c, tint), 4.5) << line;
  }
}

// The gauge is full at 100: 95 + 10 fills it and leaves 5, and the second gain of 3 brings it to
// 8. The second banner starts while the first is running, and must replace its text without
// dropping the reward that was waiting for its end.
TEST_F(ChatScreen, AFavorBannerCutShortStillLeadsToTheReward) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("User", "Hi")})})}});
  Launch();
  Match("Rin");
  User().SetGem(0);
  ChattingUiCtl* chat = OpenChat();
  RoleManager::Instance().GetRoleContact("Rin")->Favor = 95;
  // The last argument picks the wording: false gives "You like Rin's answer", true gives "Rin
  // likes your answer".
  RoleManager::Instance().ProveFavor("Rin", 10, false);  // full: the reward follows the banner
  Run(0.5);
  ASSERT_TRUE(chat->Hint()->Running());
  EXPECT_EQ(TextAt(&chat->node(), "ImproveText"), "You like Rin's answer");
  RoleManager::Instance().ProveFavor("Rin", 3, true);  // a new banner before the first ended
  EXPECT_EQ(TextAt(&chat->node(), "ImproveText"), "Rin likes your answer");
  Frames(40);
  EXPECT_TRUE(Shown("FavorRewardUi")) << "the gauge filled: its reward is not lost to the second banner";
  auto* reward = UiManager::Instance().Find("FavorRewardUi");
  reward->node().Find("CollectBtn")->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(User().Gem(), 2);
  EXPECT_FALSE(Shown("FavorRewardUi"));
  Frames(200);
  EXPECT_FALSE(chat->Hint()->Running());
  // The bar must settle at 5 + 3 = 8. The tolerance allows for a value that was moved there in
  // steps.
  EXPECT_NEAR(chat->node().Find("FavorSlider")->GetComponent<engine::Slider>()->value(), 8, 0.01)
      << "the bar ends at the favor of the last gain";
}

// Entry 2 takes the character offline after "brb". The pop-up is still open 19 s after it was
// first seen and has closed 1.5 s later, so the wait in this test is not the hour that the
// duration text reads.
TEST_F(ChatScreen, GoingOfflineShowsThePopUpAndComingBackStepsTheStory) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "brb")}), Entry("offline", R"(,"duration":"01:00:00")"),
                                               Straight("3", {Msg("User", "Back?")})})}});
  Launch();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.2);
  ASSERT_TRUE(Shown("OffLineUi"));
  auto* popup = UiManager::Instance().GetOpenedWindow<OffLineUiCtl>();
  EXPECT_EQ(TextAt(&popup->node(), "TitleText"), "Rin is offline");
  EXPECT_FALSE(chat->Online());
  EXPECT_EQ(SpriteAt(&chat->node(), "ChattingTop/Avatar/RoleState/State"), "img_state_offline");
  Run(19);
  EXPECT_TRUE(Shown("OffLineUi"));
  Run(1.5);
  EXPECT_FALSE(Shown("OffLineUi")) << "the character's return closes the pop-up";
  EXPECT_TRUE(chat->Online());
  // The return does more than close the pop-up: it also steps the story to entry 3, whose player
  // line waits as an option and does not enter the history by itself.
  EXPECT_EQ(chat->Option(0)->State(), State::Normal) << "the story goes on: the player's line is offered";
  EXPECT_EQ(TextAt(&chat->Option(0)->node(), "MsgText"), "Back?");
}

// Runs two stories at once while Rin's chat is open. Both runners use the same timers and
// messages, so the chat has to tell by name which of them concern its own character.
TEST_F(ChatScreen, AnotherCharactersReturnStepsThisStoryWithoutBringingItBack) {
  WriteCast({"Mei"});
  WritePackageFile("Rin.Chapter1.json", Chapter("c1", {Straight("1", {Msg("Mate", "From Rin")})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  Match("Rin");
  Match("Mei");
  auto mei = Runner("Mei");
  ChattingUiCtl* chat = OpenChat("Rin");  // Rin's line waits out its typing pause ...
  // Rin's pause starts when the chat opens and Mei's about 0.3 s later. At 0.6 s Rin's dots must
  // still show, by 1.2 s Rin's line is there, and at 1.7 s Mei's line has arrived without leaving
  // dots in this chat.
  Run(0.3);
  mei->HandleNextMsg();  // ... while Mei's line comes due in the background
  Run(0.3);
  EXPECT_TRUE(chat->TypingShown()) << "Rin's typing dots, asked of Rin's runner";
  Run(0.6);
  EXPECT_EQ(chat->HistoryCount(), 1) << "Rin's line keeps its own pause";
  EXPECT_EQ(chat->HistoryAt(0)->phrase, "From Rin");
  Run(0.5);
  EXPECT_FALSE(chat->TypingShown()) << "Mei's pause shows no dots in Rin's chat";
  EXPECT_EQ(mei->CurrentMessageList().size(), 1u);
  // Rin is set offline by hand so that a wrong reaction to Mei's return would be visible.
  RoleManager::Instance().GetRoleContact("Rin")->Online = false;
  // The name is wrapped as a std::string on purpose: a bare literal would put a const char pointer
  // into the std::any, and a listener that casts to std::string would not get it.
  MsgEventCenter::Instance().Send(EMessageSubject::OnLine, std::any(std::string("Mei")));
  EXPECT_FALSE(chat->Online()) << "Mei's return does not bring Rin back";
  // Rin's single line has already been shown, so a further step of the story must leave the
  // history at 1.
  Run(2);
  EXPECT_EQ(chat->HistoryCount(), 1) << "and the step shows nothing twice";
}

TEST_F(ChatScreen, AnotherCharactersFavorLeavesThisChatAlone) {
  WriteCast({"Mei"});
  WritePackageFile("Rin.Chapter1.json", Chapter("c1", {Straight("1", {Msg("User", "Hi")})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  Match("Rin");
  Match("Mei");
  ChattingUiCtl* chat = OpenChat("Rin");
  auto* slider = chat->node().Find("FavorSlider")->GetComponent<engine::Slider>();
  RoleManager::Instance().GetRoleContact("Rin")->Favor = 30;
  // Favor was written directly, without a gain, so the bar is put at the same 30 by hand as the
  // starting point for the comparisons below.
  slider->SetValueWithoutNotify(30);
  RoleManager::Instance().GetRoleContact("Mei")->Favor = 95;
  // Mei goes from 95 to 105, which fills the gauge and leaves 5, and then on to 8. A leak into
  // Rin's chat would show as a banner, a reward window or a moved bar.
  RoleManager::Instance().ProveFavor("Mei", 10, false);  // Mei's gauge fills ...
  RoleManager::Instance().ProveFavor("Mei", 3, true);    // ... and moves on
  Frames(120);
  EXPECT_FALSE(chat->Hint()->Running()) << "no banner about Mei in Rin's chat";
  EXPECT_FALSE(Shown("FavorRewardUi")) << "Mei's reward waits for Mei's chat";
  EXPECT_NEAR(slider->value(), 30, 0.01) << "Rin's bar stays Rin's";
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Mei"), 1);
  // Shows that the quiet before was not a dead screen: a gain for Rin starts the banner and moves
  // the bar from 30 to 35.
  RoleManager::Instance().ProveFavor("Rin", 5, false);
  EXPECT_TRUE(chat->Hint()->Running());
  Frames(300);
  EXPECT_NEAR(slider->value(), 35, 0.01) << "Rin's own favor still moves it";
}

// Follows a favor gift from the moment it is earned with no chat open, through a relaunch, to its
// collection. FavorGiftsDue is the stored count of gifts not yet taken, and the chat offers them
// when it opens.
TEST_F(ChatScreen, AGaugeFilledWithNoChatOpenKeepsItsGiftUntilTheChatOpens) {
  const std::string heart = R"(,"emojis":[{"type":"heart","rp":10}])";
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Thinking of you", heart), Msg("Mate", "Still here")})})}});
  Launch();
  Match("Rin");
  User().SetGem(0);
  RoleManager::Instance().GetRoleContact("Rin")->Favor = 95;
  auto rin = Runner("Rin");
  // The line has a single emoji, and its favor of 10 is granted on arrival without a tap: 95 + 10
  // = 105 gives one gift and leaves 5.
  rin->HandleNextMsg();  // the story goes on with no chat open
  Run(1.5);
  ASSERT_EQ(rin->CurrentMessageList().size(), 1u);
  EXPECT_EQ(Favor(), 5);
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 1) << "the gift is kept";
  EXPECT_FALSE(Shown("FavorRewardUi"));

  Relaunch();  // ended without a save on the way out
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 1);
  OpenChat("Rin");
  Frames(3);
  ASSERT_TRUE(Shown("FavorRewardUi")) << "the chat's opening offers the kept gift";
  auto* reward = UiManager::Instance().Find("FavorRewardUi");
  reward->node().Find("CollectBtn")->GetComponent<engine::Button>()->Click();
  // The second click on the same button must do nothing. If it paid again, there would be 4 gems,
  // and a second report would wait in the outbox.
  reward->node().Find("CollectBtn")->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(User().Gem(), 2);
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 0);
  ASSERT_EQ(GemReportOutbox::Instance().Pending().size(), 1u) << "reported to the server once";
  EXPECT_EQ(GemReportOutbox::Instance().Pending()[0].gem, 2);

  // The gems and the gift count must reach the disk as one step. With the gems alone saved, the
  // gift could be collected twice; with the count alone saved, it would be lost.
  Relaunch();
  EXPECT_EQ(User().Gem(), 2) << "the payment and the taken gift were stored together";
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 0);
  OpenChat("Rin");
  Frames(3);
  EXPECT_FALSE(Shown("FavorRewardUi")) << "a collected gift is not offered again";

  // Two gauges filled in the background: one window per gift.
  UiManager::Instance().CloseWindow("ChattingUi", true);
  Frames(2);
  RoleManager::Instance().ProveFavor("Rin", 100, true);
  RoleManager::Instance().ProveFavor("Rin", 100, true);
  ASSERT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 2);
  OpenChat("Rin");
  // The windows come one after another: the next one appears some frames after the last gift is
  // collected. Two gifts of 2 gems on top of the 2 already held make 6.
  for (int gift = 0; gift < 2; ++gift) {
    Frames(3);
    ASSERT_TRUE(Shown("FavorRewardUi")) << "gift " << gift;
    UiManager::Instance().Find("FavorRewardUi")->node().Find("CollectBtn")->GetComponent<engine::Button>()->Click();
  }
  Frames(3);
  EXPECT_FALSE(Shown("FavorRewardUi"));
  EXPECT_EQ(User().Gem(), 6);
  EXPECT_EQ(RoleManager::Instance().FavorGiftsDue("Rin"), 0);
}

// The dangerous moment is just after payment, when the gems are spent but the branch has not
// begun. The process ends there, and the new one must know both the payment and the choice.
TEST_F(ChatScreen, APaidChoiceIsNeverChargedAgainAfterAKill) {
  WriteStory({{"Rin.Chapter1",
               Chapter("c1", {Straight("1", {Msg("Mate", "Hello")}),
                              Variative("2", {Choice("Cheap", {Msg("Mate", "ok")}),
                                              Choice("Pricey", {Msg("Mate", "wow"), Msg("Mate", "really")},
                                                     R"(,"price":10,"rp":5)")}),
                              Straight("3", {Msg("Mate", "bye")})})}});
  Launch();
  Match("Rin");
  User().SetGem(25);
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.1);
  chat->Option(1)->OnClickOption();
  ASSERT_EQ(User().Gem(), 15);

  Relaunch();  // within a second of paying, before the branch's first line
  EXPECT_EQ(User().Gem(), 15);
  chat = OpenChat();
  // The rebuilt history holds "Hello" and the paid choice, although the choice's branch has shown
  // nothing yet.
  ASSERT_EQ(chat->HistoryCount(), 2);
  EXPECT_EQ(chat->HistoryAt(1)->phrase, "Pricey") << "the paid choice shows as taken";
  // Five is "Hello", "Pricey", "wow", "really" and "bye", so the story also leaves the branch and
  // goes on with entry 3.
  RunUntilHistory(5);
  EXPECT_EQ(chat->HistoryAt(2)->phrase, "wow") << "and its branch goes on";
  EXPECT_EQ(chat->HistoryAt(4)->phrase, "bye");
  EXPECT_NE(chat->Option(1)->State(), State::Pay) << "the priced choice is not offered again";
  EXPECT_EQ(User().Gem(), 15);
  int charged = 0;
  // Spending is reported as a negative amount: a report of -10 adds 10. Gains are skipped so that
  // a reward could not hide a second charge.
  for (const GemReport& r : GemReportOutbox::Instance().Pending()) charged += r.gem < 0 ? -r.gem : 0;
  EXPECT_EQ(charged, 10) << "one charge reported to the server";

  // Even an offer of a choice already recorded (an older build replayed it) is sent free.
  ChattingRecordSystem::Instance().SetRoleVariantRecord("Rin", "c1_2_0", 1);
  auto again = std::make_shared<MessageBase>();
  again->phrase = "Pricey";
  again->phraseId = "Pricey";
  again->price = 10;
  // The options are set by hand under the key c1_2_0, whose record already names choice 1. Tapping
  // option 1 matches that record, so the price of 10 is not taken although the option carries it.
  chat->SetMsgOptions({again, again}, true, "c1_2_0");
  chat->Option(1)->OnClickOption();
  EXPECT_EQ(User().Gem(), 15) << "a choice taken before is not charged again";
}

// Un-matching keeps what the player took and paid for: matched again (even in a new process),
// the chat goes on from the paid choice and nothing is offered or charged twice.
TEST_F(ChatScreen, AnUnmatchedCharacterMatchedAgainKeepsItsPaidChoicesAndPhotos) {
  WriteStory({{"Rin.Chapter1",
               Chapter("c1", {Straight("1", {Msg("Mate", "Hello")}),
                              Variative("2", {Choice("Cheap", {Msg("Mate", "ok")}),
                                              Choice("Pricey", {Msg("Mate", "wow"), Msg("Mate", "really")},
                                                     R"(,"price":10,"rp":5)")}),
                              Straight("3", {Msg("Mate", "bye")})})}});
  Launch();
  Match("Rin");
  User().SetGem(25);
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.1);
  chat->Option(1)->OnClickOption();
  ASSERT_EQ(User().Gem(), 15);
  // The chapter has no photo, so an unlocked one is recorded directly, to be followed through the
  // same steps as the choice.
  ASSERT_TRUE(ChattingRecordSystem::Instance().SetRolePhotoRecord("Rin", PhotoData{"photo_Rin_1", true, 15}));
  UiManager::Instance().CloseWindow("ChattingUi", true);
  Frames(2);

  // Reads the list afresh at each call and returns a copy, so it also gives the right answer after
  // the relaunch, when the user document has been loaded again.
  auto matched = [] { return UserDataManager::LocalData().RoleData.MatchedRoles; };
  RoleMatchManager::Instance().UnMatch("Rin");
  ASSERT_TRUE(matched().empty());
  Match("Rin");
  // Relaunching after the second match checks what was stored, not what the running process still
  // remembered.
  Relaunch();
  ASSERT_EQ(matched(), std::vector<std::string>{"Rin"});
  auto& records = ChattingRecordSystem::Instance();  // the new process's
  EXPECT_EQ(records.GetRoleVariantRecord("Rin", "c1_2_0"), 1) << "the taken choice is kept";
  auto photo = records.GetRolePhotoRecord("Rin", "photo_Rin_1");
  EXPECT_TRUE(photo && photo->Unlock) << "an unlocked photo stays unlocked";

  chat = OpenChat();
  // The new match does not start the story over: the chat opens with "Hello" and the paid choice,
  // and the branch follows from there.
  ASSERT_EQ(chat->HistoryCount(), 2);
  EXPECT_EQ(chat->HistoryAt(1)->phrase, "Pricey") << "the chat shows the choice that was paid";
  EXPECT_NE(chat->Option(1)->State(), State::Pay) << "the paid choice is not offered again";
  RunUntilHistory(5);
  EXPECT_EQ(chat->HistoryAt(2)->phrase, "wow") << "its branch goes on";
  EXPECT_EQ(chat->HistoryAt(4)->phrase, "bye");
  EXPECT_EQ(User().Gem(), 15);
  int charged = 0;
  for (const GemReport& r : GemReportOutbox::Instance().Pending()) charged += r.gem < 0 ? -r.gem : 0;
  EXPECT_EQ(charged, 10) << "one charge reported to the server";
}

TEST_F(ChatScreen, AStoryGoingOnInTheBackgroundLeavesThisChatsAnswersAlone) {
  // Both characters are listed with a chapter of their own, because this test needs Mei's story to
  // offer a choice as well.
  WritePackageFile("RoleConfig.json", R"([{"Name":"Rin","Chapters":["Rin.Chapter1"]},{"Name":"Mei","Chapters":["Mei.Chapter1"]}])");
  WritePackageFile("Rin.Chapter1.json", Chapter("c1", {Straight("1", {Msg("Mate", "Rin asks")}),
                                                       Variative("2", {Choice("Rin A", {}), Choice("Rin B", {})})}));
  WritePackageFile("Mei.Chapter1.json", Chapter("m1", {Straight("1", {Msg("Bubble", "(Mei thinks)")}),
                                                       Variative("2", {Choice("Mei A", {}), Choice("Mei B", {})})}));
  WritePackageFile("EmojisName.json", R"({"order":["smile"]})");
  WritePackageFile("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Launch();
  Match("Rin");
  Match("Mei");
  ChattingUiCtl* chat = OpenChat("Rin");
  RunUntilHistory(1);
  Run(0.1);
  ASSERT_EQ(TextAt(&chat->Option(1)->node(), "MsgText"), "Rin B");
  auto mei = Runner("Mei");
  // Mei's steps touch the options twice, first to clear them and then to offer her own. Either one
  // reaching this chat would remove or replace Rin's answers.
  mei->HandleNextMsg();  // Mei's thought clears the options on its way, then Mei offers her choice
  Run(1.5);
  ASSERT_EQ(mei->CurrentMessageList().size(), 1u);
  EXPECT_EQ(chat->Option(0)->State(), ChattingMsgOption::MsgOptionState::Normal);
  EXPECT_EQ(TextAt(&chat->Option(0)->node(), "MsgText"), "Rin A") << "Rin's answers, not Mei's";
  EXPECT_EQ(TextAt(&chat->Option(1)->node(), "MsgText"), "Rin B");
  // Looking right is not enough: the tap must also go to Rin's runner. The two stories have a
  // choice at the same place, so the records of both characters are checked.
  chat->Option(1)->OnClickOption();
  EXPECT_EQ(chat->HistoryAt(1)->phrase, "Rin B");
  EXPECT_EQ(ChattingRecordSystem::Instance().GetRoleVariantRecord("Rin", "c1_2_0"), 1);
  EXPECT_TRUE(ChattingRecordSystem::Instance().GetRoleVariantRecords("Mei").empty()) << "nothing lands in Mei's story";
}

// Makes one purchase of each kind, emoji, option and photo, then leaves the chat, and checks the
// events this produced. The prices 3, 10 and 15 differ, so a mixed-up event shows at once.
TEST_F(ChatScreen, WhatTheChatTellsAnalytics) {
  const std::string emojis = R"(,"emojis":[{"type":"smile","rp":1},{"type":"laugh","rp":2,"price":3}])";
  const std::string photo = R"({"type":"Mate","phrase":"","phraseId":"p","photoId":"photo_Rin_1","price":15,"rp":0})";
  WriteStory({{"Rin.Chapter1",
               Chapter("c1", {Straight("1", {Msg("Mate", "Hello", emojis)}),
                              Variative("2", {Choice("Pricey", {photo}, R"(,"price":10,"rp":4)"), Choice("Free", {})})})}});
  Launch();
  // Recording starts before the chat opens, so that the EnterChat event is caught too.
  RecordAnalytics();
  Match("Rin");
  User().SetGem(40);
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  Run(0.1);
  CellAt(0)->OnClickEmojiOption2();
  chat->Option(0)->OnClickOption();
  // Three is "Hello", the choice and the photo of its branch. The photo has to be in the list
  // before its cell can be tapped.
  RunUntilHistory(3);
  Frames(2);
  CellAt(2)->OnClickPhoto();
  chat->node().Find("BackBtn")->GetComponent<engine::Button>()->Click();
  Frames(2);

  using P = engine::AnalyticsProperties;
  // Checks that the expected properties are present with equal values. Further properties on the
  // record are allowed, so adding one to an event does not break the test.
  auto has = [](const engine::AnalyticsRecord& r, const P& expected) {
    for (const auto& [k, v] : expected) {
      auto it = r.properties.find(k);
      if (it == r.properties.end() || !(it->second == v)) return false;
    }
    return true;
  };
  auto enter = Events("EnterChat");
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_TRUE(has(enter[0], {{"role", "Rin"}}));
  auto spent = Events("ConsumeGem");
  // The purchases are expected in the order they were made. Arriving or being shown must not count
  // as spending, so there are exactly three.
  ASSERT_EQ(spent.size(), 3u);
  EXPECT_TRUE(has(spent[0], {{"type", "emoji"}, {"value", 3}, {"emoji", "laugh"}, {"role", "Rin"}, {"rp", 2}}));
  EXPECT_TRUE(has(spent[1], {{"type", "option"}, {"role", "Rin"}, {"phrase", "Pricey"}, {"value", 10}, {"rp", 4}}));
  EXPECT_TRUE(has(spent[2], {{"type", "unlockPhoto"}, {"value", 15}}));
  auto chosen = Events("SelectMessageOption");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_TRUE(has(chosen[0], {{"role", "Rin"}, {"phrase", "Pricey"}, {"price", 10}, {"rp", 4}}));
  EXPECT_EQ(Events("ExitChat").size(), 1u);
  // The total shows that the amounts reported match what was taken: 40 - 28 = 12.
  EXPECT_EQ(User().Gem(), 40 - 3 - 10 - 15);
}

TEST_F(ChatScreen, TheFaceOpensTheProfileAndClosingItComesBackToTheChat) {
  WriteStory({{"Rin.Chapter1", Chapter("c1", {Straight("1", {Msg("Mate", "Hi")})})}});
  Launch();
  // The characters windows are registered here, before the tap on the avatar that has to open
  // RoleUi.
  RegisterCharactersWindows();
  Match("Rin");
  ChattingUiCtl* chat = OpenChat();
  RunUntilHistory(1);
  chat->node().Find("ChattingTop/Avatar")->GetComponent<engine::Button>()->Click();
  Frames(2);
  // Hidden and closed are told apart by two questions: Shown looks at what is on screen, while
  // Find still returns a window that is open underneath.
  EXPECT_FALSE(Shown("ChattingUi")) << "the profile hides the chat";
  EXPECT_NE(UiManager::Instance().Find("ChattingUi"), nullptr) << "without closing it";
  ASSERT_TRUE(Shown("RoleUi"));
  UiManager::Instance().CloseWindow("RoleUi", true);
  Frames(2);
  EXPECT_TRUE(Shown("ChattingUi"));
  // The same pointer means that the chat was brought back and not built again, so it keeps its
  // place and its one line of history.
  EXPECT_EQ(Chat(), chat);
  EXPECT_EQ(chat->HistoryCount(), 1);
}

}  // namespace
