/*
 * Plays the level-up window as a sequence: the character's card fills the screen, the gem gift
 * pops up after a delay, and claiming it leads either to the offered picture or to closing.
 * OnOpenWindow resets the window for the new level and starts the card and the gift as separate
 * tasks. The two pops share the handle _pending, which is stopped before a new pop starts and when
 * the window closes.
 */
#include "client/aichat/ui/level_up_ui_ctl.h"

#include <algorithm>

#include "client/characters/role_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/hearts.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace solvane {

void LevelUpUiCtl::Open(const std::string& roleName, bool isPopVerticalDrawing, int currentLevel,
                        engine::TexturePtr verticalDrawing) {
  UiManager::Instance().OpenPopWindow("LevelUpUi", nullptr, UiArgs{roleName, isPopVerticalDrawing, currentLevel, verticalDrawing});
}

void LevelUpUiCtl::DoAnimation(bool show, engine::Node* trans) {
  if (!trans) return;
  // A tween still running on the node would fight the new one over the scale, so it is stopped
  // before the start values are set.
  engine::KillTweens(trans);
  trans->rect().localScale = show ? engine::Vec2{0.9f, 0.9f} : engine::Vec2{1, 1};
  engine::ScaleTo(trans, show ? 1.0f : 0.9f, 0.3f).SetEase(engine::Ease::OutBack);
  auto* group = trans->GetOrAddComponent<engine::CanvasGroup>();
  group->alpha = show ? 0.0f : 1.0f;
  engine::FadeTo(group, show ? 1.0f : 0.0f, 0.3f);
}

void LevelUpUiCtl::OnCreateWindow() {
  DoAnimation(true, &node());
  BindEvent("ClaimBtn", nullptr, [this](engine::Node*) { OnClaim(); });
  BindEvent("ApplyBtn", nullptr, [this](engine::Node*) {
    MsgEventCenter::Instance().Send(EMessageSubject::ApplyCurrentLevelVerticalDrawing);
    Close();
  });
  BindEvent("CloseBtn", nullptr, [this](engine::Node*) { Close(); });
}

void LevelUpUiCtl::OnOpenWindow(const UiArgs& objs) {
  // The cast succeeds only for the exact stored type, so a missing or differently typed argument
  // falls back: a level passed as anything but int becomes 1.
  auto arg = [&objs]<typename T>(size_t i, T fallback) {
    if (i < objs.size())
      if (const T* v = std::any_cast<T>(&objs[i])) return *v;
    return fallback;
  };
  _roleName = arg(0, std::string());
  _offer = arg(1, false);
  _level = arg(2, 1);
  _picture = arg(3, engine::TexturePtr());
  _claimed = false;
  UiUtil::SetActive(&node(), "GemPop", false);
  UiUtil::SetActive(&node(), "RoleVerticalDrawingPop", false);
  UiUtil::SetText(&node(), "CountText", GiftFor(_level));
  UiUtil::SetText(&node(), "LevelText", "Lv." + std::to_string(_level));
  if (engine::Node* picture = node().Find("RoleVerticalDrawing"))
    if (auto* image = picture->GetComponent<engine::Image>()) image->SetSprite(_picture);
  engine::SpawnBound(Lifetime(), ShowCard(_roleName), "level-up card");
  if (engine::Node* hearts = node().Find("Hearts"))
    if (auto* h = hearts->GetComponent<Hearts>()) h->InitHeartAni();
  _pending.Stop();
  _pending = engine::SpawnBound(Lifetime(), Pop("GemPop", kPopDelay), "level-up gift");
}

engine::Task<void> LevelUpUiCtl::ShowCard(std::string roleName) {
  engine::TexturePtr card = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  engine::Node* n = node().Find("CardImage");
  auto* image = n ? n->GetComponent<engine::Image>() : nullptr;
  if (!image || !card) co_return;
  image->SetSprite(card);
  image->SetNativeSize();
  engine::Vec2 sprite = image->NativeSize();
  Size canvas = UiManager::Instance().CanvasSize();
  if (sprite.x <= 0 || sprite.y <= 0) co_return;
  // The larger ratio makes the card cover the canvas: a 540x1280 card on 1080x1920 gives max(2,
  // 1.5) + 0.01 = 2.01, so the height overflows instead of leaving a gap.
  float scale = std::max(static_cast<float>(canvas.Width) / sprite.x, static_cast<float>(canvas.Height) / sprite.y) + 0.01f;
  n->rect().localScale = {scale, scale};
}

// The child name is kept as a bare pointer across the delay, so pass a literal or other text that
// outlives it.
engine::Task<void> LevelUpUiCtl::Pop(const char* child, float delay) {
  co_await engine::Delay(delay);
  engine::Node* n = node().Find(child);
  if (!n) co_return;
  n->SetActive(true);
  DoAnimation(true, n);
}

void LevelUpUiCtl::OnClaim() {
  // A second tap would otherwise restart the picture's delay or close the window again.
  if (_claimed) return;
  _claimed = true;
  UiUtil::SetActive(&node(), "GemPop", false);
  if (!_offer) {
    Close();
    return;
  }
  _pending.Stop();
  _pending = engine::SpawnBound(Lifetime(), Pop("RoleVerticalDrawingPop", kPopDelay), "level-up picture");
}

void LevelUpUiCtl::OnCloseWindow(bool destroy) {
  (void)destroy;
  _pending.Stop();
}

}  // namespace solvane
