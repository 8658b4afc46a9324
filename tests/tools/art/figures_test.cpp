// The shipped skeletal figures, loaded the way the screens load them: RoleManager's
// GetRoleFigure reads each character's Figure from the package with every attachment's
// picture resolved by address; the idle loop "animation" breathes, sways and blinks, loops
// seamlessly and stays inside the card frame it is drawn over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "client/characters/role_manager.h"
#include "client/core/app_reset.h"
#include "client/core/load_manager.h"
#include "client/core/singleton.h"
#include "engine/core/main_thread.h"
#include "engine/render/draw_list.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_loader.h"
#include "engine/task/frame_stepper.h"
#include "engine/task/tasks.h"

using namespace solvane;

namespace {

const std::string kPackage = std::string(SOLVANE_SOURCE_ROOT) + "/content/package";
constexpr float kCardW = 727, kCardH = 1274;  // the card frame the figures are drawn in

template <typename T>
engine::Task<void> Store(engine::Task<T> task, std::optional<T>* out) {
  *out = co_await task;
}
engine::Task<void> Done(engine::Task<void> task, bool* done) {
  co_await task;
  *done = true;
}

class ShippedFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThread::BindToCurrentThread();
    LoadManager::Instance().UseFolder(kPackage);
    bool loaded = false;
    engine::Spawn(Done(RoleManager::Instance().LoadAllRoleModelsAsync(), &loaded));
    for (int i = 0; i < 200 && !loaded; ++i) engine::StepFrame();
    ASSERT_TRUE(loaded);
  }
  void TearDown() override {
    engine::TaskScheduler::Reset();
    ResetAppState();
  }
  std::shared_ptr<engine::SkeletonData> Figure(const std::string& name) {
    std::optional<std::shared_ptr<engine::SkeletonData>> out;
    engine::Spawn(Store(RoleManager::Instance().GetRoleFigure(name), &out));
    for (int i = 0; i < 400 && !out; ++i) engine::StepFrame();
    return out.value_or(nullptr);
  }
};

struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// Where the posed figure draws, in skeleton units (y up).
Bounds Drawn(engine::SkeletonAnimation& anim) {
  engine::DrawList list;
  anim.Populate(list, engine::Affine2D{}, engine::Color::White(), std::nullopt);
  Bounds b;
  for (const auto& v : list.vertices()) {
    b.x0 = std::min(b.x0, v.pos.x), b.x1 = std::max(b.x1, v.pos.x);
    b.y0 = std::min(b.y0, v.pos.y), b.y1 = std::max(b.y1, v.pos.y);
  }
  return b;
}

TEST_F(ShippedFigures, EveryFigureLoadsWithItsPicturesAndLoopsInsideTheCard) {
  int figures = 0;
  for (const auto& role : RoleManager::Instance().RoleModels().InOrder()) {
    if (role->Figure.empty()) continue;
    SCOPED_TRACE(role->Name);
    ++figures;
    std::shared_ptr<engine::SkeletonData> data = Figure(role->Name);
    ASSERT_TRUE(data) << role->Figure;
    ASSERT_FALSE(data->attachments.empty());
    for (size_t i = 0; i < data->attachments.size(); ++i) {
      const engine::TexturePtr& picture = data->TextureFor(static_cast<int>(i));
      ASSERT_TRUE(picture) << data->attachments[i].image;
      // Drawn at the size it was drawn for: a part is not stretched.
      EXPECT_NEAR(picture->width(), data->attachments[i].width, 1) << data->attachments[i].image;
      EXPECT_NEAR(picture->height(), data->attachments[i].height, 1) << data->attachments[i].image;
    }
    const engine::AnimationData* idle = data->FindAnimation("animation");
    ASSERT_TRUE(idle) << "the screens start \"animation\"";

    engine::Scene scene("Figure");
    auto* anim = scene.CreateRoot("Figure")->AddComponent<engine::SkeletonAnimation>();
    anim->SetData(data);
    ASSERT_TRUE(anim->Play("animation"));
    const float head0 = anim->BoneRotation("head");
    const engine::Vec2 headAt0 = anim->BonePosition("head");
    bool moved = false, blinked = false;
    const int eyes = data->FindSlot("eyes");
    ASSERT_GE(eyes, 0);
    for (int step = 0; step < 60; ++step) {
      Bounds b = Drawn(*anim);
      // Inside the 727 x 1274 card (origin at its bottom centre), give or take a pixel.
      EXPECT_GE(b.x0, -kCardW / 2 - 1) << "at " << anim->time();
      EXPECT_LE(b.x1, kCardW / 2 + 1) << "at " << anim->time();
      EXPECT_GE(b.y0, -1) << "at " << anim->time();
      EXPECT_LE(b.y1, kCardH + 1) << "at " << anim->time();
      moved = moved || std::fabs(anim->BoneRotation("head") - head0) > 0.2f;
      const int shown = anim->pose().slots()[static_cast<size_t>(eyes)].attachment;
      blinked = blinked || (shown >= 0 && data->attachments[static_cast<size_t>(shown)].name == "eyes_closed");
      anim->Advance(idle->duration / 60);
    }
    EXPECT_TRUE(moved) << "the head sways";
    EXPECT_TRUE(blinked) << "the eyes close at some point of the loop";
    // One whole loop later the pose is where it started.
    EXPECT_NEAR(anim->BoneRotation("head"), head0, 1e-3);
    EXPECT_NEAR(anim->BonePosition("head").y, headAt0.y, 1e-3);
  }
  EXPECT_GE(figures, 6) << "the AI characters and at least two scripted characters have figures";
}

}  // namespace
