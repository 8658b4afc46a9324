// The settings screen: the player's card (and its refresh from onboarding), the gem count,
// the links from configuration and the escaped feedback mail.
#define SOLVANE_TEST_SETTINGS_WINDOWS_ONLY
#include <gmock/gmock.h>

#include "client/economy_ui/economy_ui_fixture.h"
#include "client/services/user_info_manager.h"
#include "client/settings/feedback_mail.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"

using namespace solvane;
using namespace economy_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Tests write the profile into the local data first and call Open() afterwards, because the window
// is checked against what the data held when it opened. Basic() returns a reference, so an
// assignment through it changes the stored profile itself.
class SettingsTest : public EconomyUiTest {
 protected:
  static UserBasicData& Basic() { return UserDataManager::LocalData().BasicData; }
  void Open() { UiManager::Instance().OpenNormalWindow("MySettingUI"); }
};

// The name in this feedback holds every character that would break a mailto link if left raw: a
// space, an ampersand, a line break, a question mark and a hash.
TEST_F(SettingsTest, TheFeedbackLinkEscapesTheBodyAndKeepsTheAddress) {
  FeedbackInfo info{"help@example.org", "Mika & Co\nline?#", "com.example.app", "u1", "1.3.1", "Pixel 9", "Android 15"};
  std::string link = FeedbackMailLink(info);
  // Searching backwards from position 0 can only match at the very start, so this is a starts-with
  // check. The @ of the address stays unescaped while the body after it is escaped.
  EXPECT_EQ(link.rfind("mailto:help@example.org?subject=FeedBack&body=Dear%20Support%20Team%2C%0A%0A", 0), 0u) << link;
  // The 6 is the length of "&body=", so the raw-character checks below see the body alone and
  // don't trip over the link's own ? and & separators.
  const std::string body = link.substr(link.find("&body=") + 6);
  for (const char* raw : {" ", "\n", "&", "?", "#"}) EXPECT_THAT(body, Not(HasSubstr(raw))) << "unescaped '" << raw << "'";
  EXPECT_THAT(body, HasSubstr("Mika%20%26%20Co%0Aline%3F%23"));
  EXPECT_THAT(body, HasSubstr("%0A%0A%23%23%20App%20Info%20%23%23%0A%0APackage%20Name%3Acom.example.app"));
  EXPECT_THAT(body, HasSubstr("%0ASystem%3AAndroid%2015"));
  EXPECT_EQ(UrlEscape("a-b_c.d~e"), "a-b_c.d~e");
  // The letter é is two bytes in UTF-8, C3 and A9, and gets two escapes. Escaping by character
  // instead of by byte would give a different link.
  EXPECT_EQ(UrlEscape("\xC3\xA9"), "%C3%A9") << "each UTF-8 byte";
}

TEST_F(SettingsTest, TheCardShowsTheProfileAndFollowsANewNameAtOnce) {
  Basic().UserName = "Mika";
  Basic().UserAvatar = "avatar_3";
  Basic().UserConstellation = "Leo";
  UserDataManager::LocalData().CurrencyData.Gem = 42;
  Open();
  EXPECT_EQ(TextAt("MySettingUI/NameText/Text"), "Mika");
  EXPECT_EQ(TextAt("MySettingUI/GemBg/CountText/Text"), "42");
  EXPECT_EQ(Find("MySettingUI/ConstellationIcon")->GetComponent<engine::Image>()->spriteName, "img_constellation_Leo");
  // Kept from the short name, since the longer one below must move the name box to the right of
  // this position.
  const float shortX = Find("MySettingUI/NameText")->LocalPosition().x;

  // The settings window stays open under the name editor and isn't opened again after the confirm,
  // so the new name can only appear through a refresh of the open card.
  ASSERT_TRUE(Click("MySettingUI/EditorBtn"));
  ASSERT_TRUE(Shown("StarterUi"));
  auto* input = Find("StarterUi/NameInput")->GetComponent<engine::InputField>();
  input->SetText("Mikaela Rosewood");
  ASSERT_TRUE(Click("StarterUi/NameConfirmBtn"));
  EXPECT_EQ(TextAt("MySettingUI/NameText/Text"), "Mikaela Rosewood");
  EXPECT_GT(Find("MySettingUI/NameText")->LocalPosition().x, shortX) << "a longer name pushes the pair right";
  const float iconX = Find("MySettingUI/ConstellationIcon")->LocalPosition().x;
  const float nameX = Find("MySettingUI/NameText")->LocalPosition().x;
  // The name box and the sign must move by the same amount: if only one of them shifted, the
  // distance between their x positions would no longer be 16.
  EXPECT_FLOAT_EQ(iconX - nameX, 16.0f) << "the sign keeps its place just after the name";

  // A name wider than its box ends in "…" and the pair stays on the card.
  ASSERT_TRUE(Click("MySettingUI/EditorBtn"));
  input = Find("StarterUi/NameInput")->GetComponent<engine::InputField>();
  input->SetText("WWWWWWWWWWWWWWWWWWWW");
  ASSERT_TRUE(Click("StarterUi/NameConfirmBtn"));
  Run(0.1);
  auto* name = Find("MySettingUI/NameText/Text")->GetComponent<engine::Text>();
  // The component keeps the full name in its text; only DisplayedText() gives the shortened form,
  // so the two have to be checked separately.
  EXPECT_EQ(name->text, "WWWWWWWWWWWWWWWWWWWW");
  const std::string shown = name->DisplayedText();
  // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared. This length
  // check also keeps size() - 3 from wrapping around on a short string.
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << shown;
  const float cardHalf = Find("MySettingUI/PlayerCard")->Size().x / 2;
  const engine::Node* box = Find("MySettingUI/NameText");
  // The x of the name box is taken as its right edge, so subtracting the width gives the left one.
  // The sign below is the reverse: its x is the left edge and the width is added. The card is
  // taken to reach from -cardHalf to cardHalf.
  EXPECT_GE(box->LocalPosition().x - box->Size().x, -cardHalf) << "the name starts on the card";
  const engine::Node* icon = Find("MySettingUI/ConstellationIcon");
  EXPECT_LE(icon->LocalPosition().x + icon->Size().x, cardHalf) << "the sign ends on the card";
}

TEST_F(SettingsTest, AnEmptyProfileShowsEmptyFields) {
  Open();
  EXPECT_EQ(TextAt("MySettingUI/NameText/Text"), "");
  // Without an avatar name the image must have no sprite at all, not one left from a default.
  EXPECT_EQ(Find("MySettingUI/HeadIcon")->GetComponent<engine::Image>()->sprite, nullptr);
  EXPECT_EQ(TextAt("MySettingUI/GemBg/CountText/Text"), "0");
}

TEST_F(SettingsTest, EveryLinkOpensItsConfiguredAddressAndIsLogged) {
  Basic().UserName = "Mika";
  Open();
  const AppConfig& cfg = AppConfig::Current();
  // An empty event means that nothing is checked in the log for this item, and an empty type means
  // that only the event itself is checked, not its property.
  struct Case {
    const char* item;
    std::string url;
    const char* event;
    const char* type;
  };
  const Case cases[] = {
      {"EncourageItem", "market://details?id=com.quarnix.ai.solvane", "ProfileClickReview", ""},
      {"ContactItem", MySettingUICtl::FeedbackLink(), "ProfileClickContact", "Mail"},
      {"PrivacItem", cfg.PrivacyUrl, "", ""},
      {"TermsItem", cfg.TermsUrl, "", ""},
      {"DiscardBtn", cfg.CommunityUrl, "ProfileClickContact", "Discord"},
      {"TiktokBtn", cfg.SocialUrl, "ProfileClickContact", "Tiktok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Opened links and log records are cleared for each item, so the exact counts below belong to
    // this one click and not to the items before it.
    engine::SystemUrl::ClearOpened();
    records.clear();
    ASSERT_TRUE(Click(std::string("MySettingUI/") + c.item));
    ASSERT_FALSE(c.url.empty());
    // Comparing whole lists also proves that the click opened one address and no second one.
    EXPECT_EQ(engine::SystemUrl::Opened(), std::vector<std::string>{c.url});
    if (*c.event) {
      ASSERT_EQ(Events(c.event).size(), 1u);
      if (*c.type) {
        EXPECT_EQ(Prop(Events(c.event)[0], "type"), c.type);
      }
    }
  }
  // The contact case above takes its expected link from the same function, so it only proves that
  // the click opens it. The configured address inside the link is checked here.
  EXPECT_THAT(MySettingUICtl::FeedbackLink(), HasSubstr("mailto:" + cfg.SupportMail + "?subject=FeedBack&body="));
}

TEST_F(SettingsTest, ShareCopiesTheStorePageAndAddGoesToTheShop) {
  Open();
  ASSERT_TRUE(Click("MySettingUI/ShareItem"));
  EXPECT_EQ(engine::Clipboard::Text(), "https://store.solvane.app/app/com.quarnix.ai.solvane");
  EXPECT_EQ(Events("ProfileClickShare").size(), 1u);
  ASSERT_TRUE(Click("MySettingUI/AddBtn"));
  // The add button is checked through the message it sends, which selects bottom tab 2.
  EXPECT_THAT(sent, ::testing::Contains("SetMainBottomTab 2"));
}

}  // namespace
