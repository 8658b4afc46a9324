/*
 * Checks how a device screen is fitted into a window and how SDL events become engine input. The
 * letterbox test is plain arithmetic; the others create a headless AppWindow at half scale and
 * mostly hand it events directly. Pointer, key and text events come out of InputQueue in the order
 * they were sent, while window state changes show up in Lifecycle. Both are global, so the fixture
 * empties them before and after each test.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/render/letterbox.h"
#include "engine/render/window.h"

using namespace engine;

TEST(Letterbox, FitsTheDeviceScreenAndMapsPointsBack) {
  struct Case {
    int outW, outH, devW, devH;
    PixelRect box;
  };
  // The smaller of the two width and height ratios sets the scale, and the space left over is
  // split evenly. For 1000x960 the ratios are about 0.93 and 0.5, so the box is 540 wide and
  // starts at (1000 - 540) / 2 = 230.
  const Case cases[] = {
      {540, 960, 1080, 1920, {0, 0, 540, 960}},      // exact aspect
      {1000, 960, 1080, 1920, {230, 0, 540, 960}},   // wider window: bars left and right
      {540, 1200, 1080, 1920, {0, 120, 540, 960}},   // taller window: bars top and bottom
      {972, 2106, 1080, 2340, {0, 0, 972, 2106}},    // notched phone at 0.9
      {800, 800, 1536, 2048, {100, 0, 600, 800}},    // tablet in a square window
  };
  for (const Case& c : cases) {
    PixelRect box = LetterboxRect(c.outW, c.outH, c.devW, c.devH);
    EXPECT_EQ(box, c.box) << c.outW << "x" << c.outH;
    // The screen's corners and centre map to the device's.
    Vec2 centre = OutToDevice({box.x + box.w / 2.f, box.y + box.h / 2.f}, box, c.devW, c.devH);
    EXPECT_NEAR(centre.x, c.devW / 2.f, 0.01f);
    EXPECT_NEAR(centre.y, c.devH / 2.f, 0.01f);
    // Uses the far edge, one past the last pixel, so it maps to the full device size rather than
    // size minus one.
    Vec2 corner = OutToDevice({static_cast<float>(box.x + box.w), static_cast<float>(box.y + box.h)}, box, c.devW, c.devH);
    EXPECT_NEAR(corner.x, c.devW, 0.01f);
    EXPECT_NEAR(corner.y, c.devH, 0.01f);
  }
  // A point on a bar lies outside the device screen.
  PixelRect box = LetterboxRect(1000, 960, 1080, 1920);
  // The result is not clamped: the box starts at 230 and the scale is 0.5, so x = 100 gives (100 -
  // 230) / 0.5 = -260.
  EXPECT_LT(OutToDevice({100, 480}, box, 1080, 1920).x, 0);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lifecycle::Reset();
    // The returned events are dropped; the call is only there to empty the queue.
    InputQueue::TakeAll();
    WindowOptions o;
    o.deviceWidth = 1080;
    o.deviceHeight = 1920;
    // Gives a 540x960 window, where one window point covers two device pixels. The expected
    // positions in the tests rest on this factor.
    o.scale = 0.5f;
    o.headless = true;
    window = AppWindow::Create(o);
    // A fatal failure in SetUp keeps the test body from running, so tests may use window without a
    // null check.
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    // The window goes first, so that anything it might report while closing is cleared by the two
    // calls after it.
    window.reset();
    Lifecycle::Reset();
    InputQueue::TakeAll();
  }
  std::unique_ptr<AppWindow> window;
};

TEST_F(WindowTest, PointerAndWheelEventsArriveInDevicePixels) {
  EXPECT_EQ(window->ScreenRectInWindow(), (PixelRect{0, 0, 540, 960}));
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 270;
  e.button.y = 96;
  window->HandleEvent(e);
  // The same event is reused, so the release and the right-button pair keep the position (270,
  // 96), which is (540, 192) on the device.
  e.type = SDL_MOUSEBUTTONUP;
  window->HandleEvent(e);
  e.button.button = SDL_BUTTON_RIGHT;  // only the primary button is a pointer; the secondary
  e.type = SDL_MOUSEBUTTONDOWN;        // one's release asks for a context menu
  window->HandleEvent(e);
  e.type = SDL_MOUSEBUTTONUP;
  window->HandleEvent(e);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 540;
  m.motion.y = 960;
  window->HandleEvent(m);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  // Both the precise and the whole-step field are filled in, so the check holds whichever of them
  // is read.
  w.wheel.preciseY = 1;
  w.wheel.y = 1;
  w.wheel.mouseX = 10;
  w.wheel.mouseY = 20;
  window->HandleEvent(w);

  // The text-input area goes the other way, device pixels to window points.
  EXPECT_EQ(window->DeviceToWindow(Rect{100, 200, 40, 60}), (PixelRect{50, 100, 20, 30}));

  auto events = InputQueue::TakeAll();
  // Six events went in, but the right button's press produces nothing; only its release does.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].type, InputType::PointerDown);
  EXPECT_EQ(events[0].position, Vec2(540, 192));
  EXPECT_EQ(events[1].type, InputType::PointerUp);
  EXPECT_EQ(events[2].type, InputType::ContextMenu);
  EXPECT_EQ(events[2].position, Vec2(540, 192));
  EXPECT_EQ(events[3].type, InputType::PointerMove);
  EXPECT_EQ(events[3].position, Vec2(1080, 1920));
  EXPECT_EQ(events[4].type, InputType::Scroll);
  EXPECT_EQ(events[4].position, Vec2(20, 40));
  EXPECT_GT(events[4].scroll.y, 0);  // wheel away from the user scrolls up
}

TEST_F(WindowTest, KeysAndTypedTextBecomeInputEvents) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  };
  // Letter keys are reported by their upper-case name whether or not Shift is held, as the "V" and
  // "C" cases further down show without it.
  for (const Case& c : {Case{SDLK_RETURN, "Return"}, Case{SDLK_ESCAPE, "Escape"}, Case{SDLK_BACKSPACE, "Backspace"},
                        Case{SDLK_a, "A"}, Case{SDLK_LEFT, "Left"}}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = c.key;
    e.key.keysym.mod = KMOD_LSHIFT;
    window->HandleEvent(e);
    e.type = SDL_KEYUP;
    window->HandleEvent(e);
    // Draining inside the loop keeps each key's events apart, so the indexes below start from 0
    // every time.
    auto events = InputQueue::TakeAll();
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0].type, InputType::KeyDown);
    EXPECT_EQ(events[0].key, c.name);
    EXPECT_TRUE(events[0].shift);
    EXPECT_EQ(events[1].type, InputType::KeyUp);
  }
  // The system back key is the app's "Back"; Ctrl (or the command key) and Alt are carried.
  struct Mod {
    SDL_Keycode key;
    Uint16 mod;
    const char* name;
    bool ctrl, alt;
  };
  // The command key sets the same ctrl flag as Ctrl, so shortcuts need only one check. Only the
  // press is sent here, hence one event per case.
  for (const Mod& m : {Mod{SDLK_AC_BACK, KMOD_NONE, "Back", false, false}, Mod{SDLK_v, KMOD_LCTRL, "V", true, false},
                       Mod{SDLK_c, KMOD_LGUI, "C", true, false}, Mod{SDLK_TAB, KMOD_LALT, "Tab", false, true}}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = m.key;
    e.key.keysym.mod = m.mod;
    window->HandleEvent(e);
    auto events = InputQueue::TakeAll();
    ASSERT_EQ(events.size(), 1u) << m.name;
    EXPECT_EQ(events[0].key, m.name);
    EXPECT_EQ(events[0].ctrl, m.ctrl) << m.name;
    EXPECT_EQ(events[0].alt, m.alt) << m.name;
  }
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  // SDL keeps the text in a fixed array inside the event, so the copy is bounded by the array's
  // size.
  SDL_strlcpy(t.text.text, "你好", sizeof t.text.text);
  window->HandleEvent(t);
  auto events = InputQueue::TakeAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, InputType::TextInput);
  EXPECT_EQ(events[0].text, "你好");

  // An input method's composition arrives as a pre-edit with its caret.
  SDL_Event ed{};
  ed.type = SDL_TEXTEDITING;
  SDL_strlcpy(ed.edit.text, "にほ", sizeof ed.edit.text);
  // The caret counts characters, not bytes: 1 means after the first kana, which takes three bytes
  // in UTF-8.
  ed.edit.start = 1;
  window->HandleEvent(ed);
  events = InputQueue::TakeAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, InputType::TextEditing);
  EXPECT_EQ(events[0].text, "にほ");
  EXPECT_EQ(events[0].cursor, 1);
}

TEST_F(WindowTest, WindowStateDrivesLifecycle) {
  std::vector<bool> pauses, focus;
  // Both callbacks record every call, so a repeated or unwanted notification would show up as an
  // extra entry.
  Lifecycle::OnPause([&](bool p) { pauses.push_back(p); });
  Lifecycle::OnFocus([&](bool f) { focus.push_back(f); });
  auto windowEvent = [&](SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    window->HandleEvent(e);
  };
  windowEvent(SDL_WINDOWEVENT_RESTORED);  // restoring a window that was never minimised: no resume
  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(Lifecycle::Paused());
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Two entries from three minimise and restore events: the first restore had no pause to end.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));
  EXPECT_FALSE(Lifecycle::QuitRequested());
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(Lifecycle::QuitRequested());

  // Clears the quit request left by the close event; otherwise the last check would pass without
  // SDL_QUIT being handled.
  Lifecycle::Reset();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Goes through SDL's own queue, unlike the events above, so that PollEvents is tested as well.
  SDL_PushEvent(&quit);
  window->PollEvents();
  EXPECT_TRUE(Lifecycle::QuitRequested());
}
