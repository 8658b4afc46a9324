#pragma once
// The character's profile card in the AI chat: "RoleNameBg", "ConstellationIcon" (with
// "Icon"), "RoleNameText", "SignatureText" and "DescribeText". The setters grow the card's
// parts to what their texts need.
#include <string>

#include "engine/scene/component.h"

namespace solvane {

class AIChatRoleMessageCtrl : public engine::Clonable<AIChatRoleMessageCtrl> {
 public:
  std::string TypeName() const override { return "AIChatRoleMessageCtrl"; }
  void Init();
  void SetShow(bool isShow);
  // Widens "RoleNameBg" by what the name needs beyond its text's width and moves
  // "ConstellationIcon" right by the same amount.
  void SetNameText(const std::string& name);
  // Grows the signature to its text and shrinks the description by the same amount.
  void SetSignatureText(const std::string& signature);
  // Grows the description to its text and the card by the same amount.
  void SetDescribeText(const std::string& describe);
  // "img_constellation_" + the sign's name.
  void SetConstellationIcon(const std::string& constellation);
};

}  // namespace solvane
