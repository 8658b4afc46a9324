#pragma once
// The favor banner of the story chat: "Rin likes your answer" (a reaction to the player's
// line) or "You like Rin's answer" (the player's own reaction), with rising hearts.
//
// Children: "HintBg" (the panel, with its fade group), "Hearts" (fade group), "FavorImprove"
// (the text's fade group) holding "ImproveText". One run: the panel, the hearts and the text
// fade in together over kFadeInSeconds while the hearts slide from (-10, 200) to (0, 200)
// and the text rises from y = -200 to -100 (the panel is never seen empty); they stay for
// kHoldSeconds and fade out together over kFadeOutSeconds; then everything is reset and the
// callback runs.
//
// A new banner while one runs stops the running one; the stopped banner's callback still runs
// at once, so whatever waits on it (the favor bar, the favor reward window) is never lost.
#include <functional>
#include <string>

#include "engine/scene/component.h"

namespace engine {
class CanvasGroup;
class Node;
}  // namespace engine

namespace solvane {

class FavorHint : public engine::Clonable<FavorHint> {
 public:
  static constexpr float kFadeInSeconds = 0.4f;
  static constexpr float kHoldSeconds = 1.2f;
  static constexpr float kFadeOutSeconds = 0.4f;

  std::string TypeName() const override { return "FavorHint"; }

  void InitHint(const std::string& roleName, bool fromMate, std::function<void()> cb);
  bool Running() const { return _running; }
  // The banner's text for a gain.
  static std::string HintText(const std::string& roleName, bool fromMate);

 private:
  void Reset();
  void Hold(unsigned run);
  void Finish(unsigned run);
  engine::CanvasGroup* Group(const char* child) const;

  bool _running = false;
  unsigned _run = 0;  // which run the pending tweens belong to
  std::function<void()> _callback;
};

}  // namespace solvane
