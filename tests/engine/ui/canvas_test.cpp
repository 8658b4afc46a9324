// Canvas scaling and the coordinate conversions built on it.
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class CanvasScaling : public UiFixture {};

TEST_F(CanvasScaling, ScreenSizesGiveCanvasSizeAndScaleFactor) {
  struct Case {
    int w, h;
    float match;
    float scale;
    Vec2 canvas;
  };
  std::vector<Case> cases = {
      {1080, 1920, 0, 1.f, {1080, 1920}},
      {1080, 1920, 1, 1.f, {1080, 1920}},
      {540, 960, 0, 0.5f, {1080, 1920}},           // a half-size window: same canvas
      {1080, 2340, 0, 1.f, {1080, 2340}},          // tall phone, match width: taller canvas
      {1080, 2340, 1, 1.21875f, {886.154f, 1920}},  // match height: narrower canvas
      {1536, 2048, 0, 1.42222f, {1080, 1440}},     // tablet, match width
      {1536, 2048, 1, 1.06667f, {1440, 1920}},     // tablet, match height
      {1080, 1920, 0.5f, 1.f, {1080, 1920}},
      {1536, 2048, 0.5f, 1.23168f, {1247.077f, 1662.769f}},  // log-space blend
  };
  auto* scaler = canvas->GetComponent<CanvasScaler>();
  auto& ui = UiSystem::Instance();
  for (auto& k : cases) {
    ui.SetScreen(k.w, k.h);
    scaler->SetMatchWidthOrHeight(k.match);  // switchable at run time, applies at once
    std::string what = std::to_string(k.w) + "x" + std::to_string(k.h) + " match " + std::to_string(k.match);
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->ScaleFactor(), k.scale, 1e-4) << what;
    EXPECT_NEAR(canvas->Size().x, k.canvas.x, 0.01) << what;
    EXPECT_NEAR(canvas->Size().y, k.canvas.y, 0.01) << what;
    EXPECT_NEAR(ui.ScaleFactor(), k.scale, 1e-4) << what;
  }
}

TEST_F(CanvasScaling, ExpandAndShrinkKeepTheReferenceAreaInsideOrAround) {
  auto* scaler = canvas->GetComponent<CanvasScaler>();
  UiSystem::Instance().SetScreen(1536, 2048);
  scaler->SetScreenMatchMode(ScreenMatchMode::Expand);
  EXPECT_NEAR(canvas->Size().x, 1536 / (2048.f / 1920), 0.01);  // height limits: 1920 fits
  EXPECT_NEAR(canvas->Size().y, 1920, 0.01);
  scaler->SetScreenMatchMode(ScreenMatchMode::Shrink);
  EXPECT_NEAR(canvas->Size().x, 1080, 0.01);
  EXPECT_NEAR(canvas->Size().y, 1440, 0.01);
}

TEST_F(CanvasScaling, NodeScreenAndWorldCoordinatesAgree) {
  auto& ui = UiSystem::Instance();
  ui.SetScreen(1080, 2340);
  canvas->GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(1);  // canvas 886 x 1920, 1.21875 px per unit
  float sf = 1.21875f;
  Node* topLeft = canvas->AddChild("TopLeft");
  topLeft->rect().anchorMin = topLeft->rect().anchorMax = {0, 1};
  topLeft->rect().pivot = {0, 1};
  topLeft->rect().sizeDelta = {100, 50};
  Node* right = canvas->AddChild("Right");
  right->rect().anchoredPosition = {443.077f, 0};  // the right edge of the canvas, mid height
  Node* rotated = canvas->AddChild("Rotated");
  rotated->rect().sizeDelta = {200, 100};
  rotated->rect().rotation = 90;

  EXPECT_NEAR(ui.ScreenPoint(*topLeft).x, 0, 0.01);
  EXPECT_NEAR(ui.ScreenPoint(*topLeft).y, 0, 0.01);
  EXPECT_NEAR(ui.ScreenCenter(*topLeft).x, 50 * sf, 0.01);
  EXPECT_NEAR(ui.ScreenCenter(*topLeft).y, 25 * sf, 0.01);
  PixelBounds rb = ui.ScreenBounds(*rotated);  // turned a quarter: 100 wide, 200 tall
  EXPECT_NEAR(rb.width(), 100 * sf, 0.01);
  EXPECT_NEAR(rb.height(), 200 * sf, 0.01);

  // The canvas is 10 world units tall, centred on the screen.
  EXPECT_NEAR(ui.WorldScale(*right), 10.f / 1920, 1e-6);
  Vec2 w = ui.WorldPosition(*right);
  EXPECT_NEAR(w.x, 443.077f * 10 / 1920, 1e-3);
  EXPECT_NEAR(w.y, 0, 1e-4);
  Vec2 vp = ui.WorldToViewport(w);
  EXPECT_NEAR(vp.x, 1, 1e-3);
  EXPECT_NEAR(vp.y, 0.5f, 1e-4);
  EXPECT_NEAR(ui.WorldToViewport(ui.WorldPosition(*topLeft)).y, 1, 1e-4);

  // Round trips.
  Vec2 px{300, 700};
  Vec2 back = ui.WorldToScreen(ui.ScreenToWorld(px));
  EXPECT_NEAR(back.x, px.x, 1e-3);
  EXPECT_NEAR(back.y, px.y, 1e-3);
  Vec2 canvasPt = ui.ScreenToCanvas(*canvas, px);
  EXPECT_NEAR(ui.CanvasToScreen(*canvas, canvasPt).x, px.x, 1e-3);
  EXPECT_NEAR(canvasPt.y, (2340 / 2.f - 700) / sf, 1e-2);  // y up from the canvas centre

  // Setting a world position moves the node there.
  Node* card = canvas->AddChild("Card");
  ui.SetWorldPosition(*card, {1.5f, -2});
  EXPECT_NEAR(ui.WorldPosition(*card).x, 1.5f, 1e-4);
  EXPECT_NEAR(ui.WorldPosition(*card).y, -2, 1e-4);
  EXPECT_NEAR(card->rect().anchoredPosition.x, 1.5f * 1920 / 10, 1e-2);
}

}  // namespace
