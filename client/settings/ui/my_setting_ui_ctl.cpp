/*
 * Draws the player's card on the settings tab and turns its buttons into share, review, mail and
 * web page requests. OnCreateWindow fills the two store addresses, remembers where the layout put
 * the name and the sign icon, wires the buttons and then subscribes to card changes.
 * RefreshSelfMessage redraws from the local user document and works from those remembered
 * positions, so they must be stored before its first run. The page links go through
 * OpenConfigured, which treats an empty configuration value as "no such page". Subscriptions last
 * from creation until the window is destroyed, not just until it is closed.
 */
#include "client/settings/ui/my_setting_ui_ctl.h"

#include <algorithm>
#include <sys/utsname.h>

#include "client/core/app_config.h"
#include "client/core/debug_util.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/settings/feedback_mail.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/window_openers.h"
#include "engine/platform/app_info.h"
#include "engine/platform/device_info.h"
#include "engine/platform/system_url.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/share_sheet.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {

// Both addresses are empty until OnCreateWindow fills them, which happens before the share and
// review buttons get their listeners.
std::string MySettingUICtl::ShopShareURL;
std::string MySettingUICtl::ShopCommentURL;

namespace {

// Works on its own copy of the address, so the configuration keeps its token. Each search resumes
// where the last replacement was made, so repeated tokens are replaced too: with the identifier
// "a.b", "id={package}&ref={package}" becomes "id=a.b&ref=a.b". An address without the token comes
// back unchanged.
std::string WithPackage(std::string url) {
  static const std::string kToken = "{package}";
  for (size_t at = url.find(kToken); at != std::string::npos; at = url.find(kToken, at))
    url.replace(at, kToken.size(), engine::AppInfo::Identifier());
  return url;
}

// An empty address only logs a warning that names `what`; nothing is opened and the player sees no
// message.
void OpenConfigured(const std::string& url, const char* what) {
  if (url.empty()) {
    DebugUtil::LogWarning(std::string("no address configured for ") + what);
    return;
  }
  engine::SystemUrl::Open(url);
}

// Adds the kernel's name and release when uname succeeds, for example " (Linux 5.10)" after the
// platform name. If the call fails, the platform name stands alone, so the feedback mail still has
// a system entry.
std::string SystemDescription() {
  std::string s = engine::AppInfo::kPlatformName;
  utsname u{};
  if (uname(&u) == 0) s += std::string(" (") + u.sysname + " " + u.release + ")";
  return s;
}

// Accepts a null node or one without an Image and then does nothing, so callers can pass the
// result of Find directly. An empty name clears the sprite; otherwise the picture from an earlier
// redraw would stay visible.
void SetSprite(engine::Node* node, const std::string& name) {
  auto* image = node ? node->GetComponent<engine::Image>() : nullptr;
  if (!image) return;
  if (name.empty()) {
    image->SetSprite(nullptr);
    return;
  }
  image->SetSprite(ResourceManager::Instance().LoadSprite(name), name);
}

void LogContact(const char* type) {
  LogEventManager::Instance().LogNormalEvent(LogEventType::ProfileClickContact, {{"type", type}});
}

}  // namespace

void MySettingUICtl::OnCreateWindow() {
  const AppConfig& cfg = AppConfig::Current();
  ShopShareURL = WithPackage(cfg.StorePageUrl);
  ShopCommentURL = WithPackage(cfg.StoreReviewUrl);

  // The layout's own positions are read once, before any redraw has moved the nodes. Reading them
  // after RefreshSelfMessage would take an already shifted position as the base.
  _nameTextObj = node().Find("NameText");
  _constellationIcon = node().Find("ConstellationIcon");
  if (_nameTextObj) _namePos = _nameTextObj->LocalPosition();
  if (_constellationIcon) _constellationPos = _constellationIcon->LocalPosition();

  engine::Node* root = &node();
  UiUtil::AddButtonListener(root, "EditorBtn", [this] { OnClickEditor(); });
  // The shop is reached by a message carrying the tab index, so this window needs no pointer to
  // the tab bar.
  UiUtil::AddButtonListener(root, "AddBtn", [] {
    MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{kShopTab});
  });
  UiUtil::AddButtonListener(root, "ShareItem", [this] { OnClickShare(); });
  UiUtil::AddButtonListener(root, "EncourageItem", [this] { OnClickEncourage(); });
  UiUtil::AddButtonListener(root, "ContactItem", [this] { OnClickContact(); });
  UiUtil::AddButtonListener(root, "PrivacItem", [this] { OnClickPrivacy(); });
  UiUtil::AddButtonListener(root, "TermsItem", [this] { OnClickTerms(); });
  UiUtil::AddButtonListener(root, "DiscardBtn", [this] { OnClickCommunity(); });
  UiUtil::AddButtonListener(root, "TiktokBtn", [this] { OnClickSocial(); });

  // The subscription reports only later changes, so the direct call after it draws the card for
  // the first time.
  _subs.Add(EMessageSubject::RefreshSelfMessage, this, &MySettingUICtl::RefreshSelfMessage);
  RefreshSelfMessage();
}

void MySettingUICtl::OnOpenWindow(const UiArgs&) {
  UiUtil::SetText(&node(), "GemBg/CountText/Text", UserInfoManager::Instance().Gem());
}

void MySettingUICtl::OnCloseWindow(bool destroy) {
  // A window that is closed but kept stays subscribed. Subscribing happens only at creation and
  // OnOpenWindow sets nothing but the gem count, so dropping the subscriptions here would leave an
  // outdated card after reopening.
  if (destroy) _subs.RemoveAll();
}

void MySettingUICtl::RefreshSelfMessage(const MsgParams&) {
  const UserBasicData& basic = UserDataManager::LocalData().BasicData;
  SetSprite(node().Find("HeadIcon"), basic.UserAvatar);
  // A player without a sign gives an empty sprite name, which clears the icon instead of asking
  // for a sprite called just "img_constellation_".
  SetSprite(_constellationIcon,
            basic.UserConstellation.empty() ? std::string() : "img_constellation_" + basic.UserConstellation);
  UiUtil::SetText(&node(), "NameText/Text", basic.UserName);

  // Avatar, sign and name are already updated here; only the placement needs both nodes.
  if (!_nameTextObj || !_constellationIcon) return;
  _nameTextObj->SetLocalPosition(_namePos);
  _constellationIcon->SetLocalPosition(_constellationPos);
  float w = 0;
  if (engine::Node* t = _nameTextObj->Find("Text"))
    if (auto* text = t->GetComponent<engine::Text>()) w = std::min(text->PreferredWidth(), t->Size().x);  // a long name ends in "…"
  const float s = _constellationIcon->Size().x;
  // With a name 200 wide in a box of 150 and an icon of 40, w is 150 and dx is 75 - 40 = 35. A
  // name 60 wide gives 30 - 40 = -10, so the pair moves left. The shift is added to the stored
  // positions, so repeated redraws do not add up.
  const float dx = w * 0.5f - s;
  _nameTextObj->SetLocalPosition({_namePos.x + dx, _namePos.y});
  _constellationIcon->SetLocalPosition({_constellationPos.x + dx, _constellationPos.y});
}

void MySettingUICtl::OnClickEditor() {
  OpenNameEditor();
}

void MySettingUICtl::OnClickShare() {
  LogEventManager::Instance().LogNormalEvent(LogEventType::ProfileClickShare);
  // The callback captures nothing from the window, so it does not matter whether the window still
  // exists when the result arrives.
  engine::ShareSheet::Share(ShopShareURL, "Solvane", [](const engine::ShareResult& r) {
    DebugUtil::Log("Share result:" + r.result + ", selected app:" + r.target);
  });
}

void MySettingUICtl::OnClickEncourage() {
  LogEventManager::Instance().LogNormalEvent(LogEventType::ProfileClickReview);
  OpenConfigured(ShopCommentURL, "the store review page");
}

// Collects the facts at the moment of the call, so a name changed since the window opened is the
// one in the mail.
std::string MySettingUICtl::FeedbackLink() {
  FeedbackInfo info;
  info.supportMail = AppConfig::Current().SupportMail;
  info.userName = UserDataManager::LocalData().BasicData.UserName;
  info.packageName = engine::AppInfo::Identifier();
  info.userId = engine::Analytics::DistinctId();
  info.appVersion = engine::AppInfo::Version();
  info.device = engine::Device::Model();
  info.system = SystemDescription();
  return FeedbackMailLink(info);
}

void MySettingUICtl::OnClickContact() {
  // The click is logged below in both cases, so the event counts taps on the item, not mails
  // opened.
  if (AppConfig::Current().SupportMail.empty()) DebugUtil::LogWarning("no address configured for the support mail");
  else engine::SystemUrl::Open(FeedbackLink());
  LogContact("Mail");
}

void MySettingUICtl::OnClickPrivacy() { OpenConfigured(AppConfig::Current().PrivacyUrl, "the privacy policy"); }
void MySettingUICtl::OnClickTerms() { OpenConfigured(AppConfig::Current().TermsUrl, "the terms"); }

void MySettingUICtl::OnClickCommunity() {
  LogContact("Discord");
  OpenConfigured(AppConfig::Current().CommunityUrl, "the community page");
}

void MySettingUICtl::OnClickSocial() {
  LogContact("Tiktok");
  OpenConfigured(AppConfig::Current().SocialUrl, "the social page");
}

}  // namespace solvane
