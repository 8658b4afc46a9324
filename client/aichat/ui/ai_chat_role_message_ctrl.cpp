/*
 * Fills a character card with name, signature, description and sign picture, and resizes its parts
 * to fit. Each text setter sets the text, measures what it now wants and applies the difference to
 * the current size, so a shorter text shrinks the part and a repeated one changes nothing.
 * SetSignatureText has to run before SetDescribeText, which measures against the height that the
 * signature left over.
 */
#include "client/aichat/ui/ai_chat_role_message_ctrl.h"

#include "client/core/resource_manager.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {
namespace {
engine::Text* TextAt(engine::Node* root, const char* path) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  return n ? n->GetComponent<engine::Text>() : nullptr;
}
void Grow(engine::Node* n, float dx, float dy) {
  if (n) n->SetSize({n->Size().x + dx, n->Size().y + dy});
}
}  // namespace

void AIChatRoleMessageCtrl::Init() {}

void AIChatRoleMessageCtrl::SetShow(bool isShow) { node().SetActive(isShow); }

void AIChatRoleMessageCtrl::SetNameText(const std::string& name) {
  engine::Text* text = TextAt(&node(), "RoleNameText");
  if (!text) return;
  text->SetText(name);
  float delta = text->PreferredWidth() - text->node().Size().x;
  Grow(node().Find("RoleNameBg"), delta, 0);
  if (engine::Node* icon = node().Find("ConstellationIcon")) icon->rect().anchoredPosition.x += delta;
  Grow(&text->node(), delta, 0);
}

void AIChatRoleMessageCtrl::SetSignatureText(const std::string& signature) {
  engine::Text* text = TextAt(&node(), "SignatureText");
  if (!text) return;
  text->SetText(signature);
  float delta = text->PreferredHeight() - text->node().Size().y;
  Grow(&text->node(), 0, delta);
  // With a description 200 high, a signature that grows by 30 leaves 170; if the new description
  // needs 260, SetDescribeText adds 90 to it and to the card, which covers both texts.
  if (engine::Text* describe = TextAt(&node(), "DescribeText")) Grow(&describe->node(), 0, -delta);
}

void AIChatRoleMessageCtrl::SetDescribeText(const std::string& describe) {
  engine::Text* text = TextAt(&node(), "DescribeText");
  if (!text) return;
  text->SetText(describe);
  float delta = text->PreferredHeight() - text->node().Size().y;
  Grow(&text->node(), 0, delta);
  Grow(&node(), 0, delta);
}

void AIChatRoleMessageCtrl::SetConstellationIcon(const std::string& constellation) {
  engine::Node* icon = node().Find("ConstellationIcon/Icon");
  auto* image = icon ? icon->GetComponent<engine::Image>() : nullptr;
  if (!image) return;
  std::string name = "img_constellation_" + constellation;
  image->SetSprite(ResourceManager::Instance().LoadSprite(name), name);
}

}  // namespace solvane
