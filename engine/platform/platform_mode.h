#pragma once
// Whether the process runs without a real display. Headless runs never hand anything to the
// desktop (opened addresses are only recorded, the clipboard stays in-process).
namespace engine {

class PlatformMode {
 public:
  // Explicitly headless or not (the app sets this from --headless).
  static void SetHeadless(bool headless);
  // Back to automatic detection.
  static void ResetHeadless();
  // The explicit setting if any; otherwise true unless an SDL video subsystem is up with a
  // driver that reaches a display (not "offscreen" or "dummy").
  static bool IsHeadless();
};

}  // namespace engine
