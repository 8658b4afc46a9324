#pragma once
// Layout components that adapt windows to notches, rounded corners and gesture bars.
//  - SafeCanvas: on a canvas with a scaler, matches height on screens wider than 9:16 and
//    width on screens taller than 1:2 (in between the layout's match value stays).
//  - SafeTop / SafeBottom: spacer strips along the top / bottom edge whose height becomes the
//    top / bottom inset (UiUtil, canvas units). The sibling nodes they name in `below` /
//    `above` move away from that edge by the same amount, so a window's content clears the
//    notch and the gesture bar; a sibling stretched along the vertical axis keeps its other
//    edge and only loses that much at this one.
//  - ExpansionTopBanner: a top bar lengthened by the top inset; children anchored to its
//    bottom edge move below the notch while its background fills the strip behind it.
// Each adapts once, when created (the insets never change while the app runs).
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/node_ref.h"

namespace solvane {

// Makes the four components known to layouts (with their layout fields).
void RegisterSafeAreaComponents();

class SafeCanvas : public engine::Clonable<SafeCanvas> {
 public:
  std::vector<engine::NodeRef> areas;      // adaptation runs only when not empty
  std::vector<engine::NodeRef> maskAreas;  // unused
  float matchWidth = 720;
  float matchHeight = 1440;  // unused
  float minRatio = 0.5f;
  float maxRatio = 0.5625f;
  float maxShowWidthRatio = 2.2f;  // unused
  float scale = 1;
  int lastWidth = 0, lastHeight = 0;

  std::string TypeName() const override { return "SafeCanvas"; }
  // The whole screen: (0, 0, width, height).
  engine::Rect GetSafeArea() const;
  void Adapt();

 protected:
  void Awake() override;
  void Update() override;
};

class SafeTop : public engine::Clonable<SafeTop> {
 public:
  std::vector<std::string> below;  // sibling names moved down by the top inset
  std::string TypeName() const override { return "SafeTop"; }

 protected:
  void Awake() override;
};

class SafeBottom : public engine::Clonable<SafeBottom> {
 public:
  std::vector<std::string> above;  // sibling names moved up by the bottom inset
  std::string TypeName() const override { return "SafeBottom"; }

 protected:
  void Awake() override;
};

class ExpansionTopBanner : public engine::Clonable<ExpansionTopBanner> {
 public:
  std::string TypeName() const override { return "ExpansionTopBanner"; }

 protected:
  void Awake() override;
};

}  // namespace solvane
