// Per-frame UI work on a chat-like screen holding a 10,000-message recycling list: the frame's
// update passes (scroll motion, list recycling) plus building the draw list. The budget for
// the whole of it is 4 ms a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

// Header, a 10,000-item list of two bubble templates with wrapped rich text, a bottom bar.
struct ChatScreen {
  Scene scene{"Bench"};
  ListView* list = nullptr;
  std::vector<std::string> messages;

  static Node* Bubble(Node* content, const char* name, float height, Color color) {
    Node* t = content->AddChild(name);
    t->rect().anchorMin = {0, 1};
    t->rect().anchorMax = {1, 1};
    t->rect().sizeDelta = {0, height};
    Node* pop = t->AddChild("MessagePop");
    pop->rect().Stretch();
    pop->rect().sizeDelta = {-200, -20};
    auto* img = pop->AddComponent<Image>();
    img->color = color;
    img->sprite = MakeSolidTexture(48, 48, Color::White(), "bubble");
    img->sprite->border = {16, 16, 16, 16};
    img->type = ImageType::Sliced;
    Node* text = pop->AddChild("MessageText");
    text->rect().Stretch();
    text->rect().sizeDelta = {-40, -30};
    text->AddComponent<Text>()->fontSize = 38;
    return t;
  }

  ChatScreen() {
    UiSystem::Instance().Reset();
    UiSystem::Instance().SetScreen(1080, 1920);
    Node* root = scene.CreateRoot("ChattingUi");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    Node* bg = root->AddChild("Background");
    bg->rect().Stretch();
    bg->AddComponent<Image>()->color = Color{0.1f, 0.1f, 0.15f, 1};
    Node* header = root->AddChild("ChattingTop");
    header->rect().anchorMin = {0, 1};
    header->rect().anchorMax = {1, 1};
    header->rect().pivot = {0.5f, 1};
    header->rect().sizeDelta = {0, 200};
    header->AddComponent<Image>();
    header->AddChild("RoleNameText")->AddComponent<Text>()->text = "Mia";

    Node* scroll = root->AddChild("MessageScroll");
    scroll->rect().Stretch();
    scroll->rect().sizeDelta = {0, -500};
    Node* viewport = scroll->AddChild("Viewport");
    viewport->rect().Stretch();
    Node* content = viewport->AddChild("MessagesContent");
    Bubble(content, "MessageSlotL", 168, Color{1, 1, 1, 1});
    Bubble(content, "MessageSlotR", 168, Color{0.6f, 0.4f, 1, 1});
    scroll->SetActive(false);  // configure before it wakes, as a layout would
    list = scroll->AddComponent<ListView>();
    list->content.SetPath("Viewport/MessagesContent");
    scroll->SetActive(true);
    list->itemSpacing = 20;

    Node* bottom = root->AddChild("ChattingBottom");
    bottom->rect().anchorMin = {0, 0};
    bottom->rect().anchorMax = {1, 0};
    bottom->rect().pivot = {0.5f, 0};
    bottom->rect().sizeDelta = {0, 300};
    bottom->AddComponent<Image>();
    for (const char* opt : {"Option1", "Option2"}) {
      Node* o = bottom->AddChild(opt);
      o->rect().sizeDelta = {900, 110};
      o->AddComponent<Image>();
      o->AddComponent<Button>();
      o->AddChild("MsgText")->AddComponent<Text>()->text = "A choice the player can pick";
    }

    const char* words[] = {"hello", "<color=#a659ff>there</color>", "<b>how</b>", "are", "<i>you</i>", "today",
                           "I", "was", "thinking", "about", "our", "date"};
    for (int i = 0; i < 60; ++i) {
      std::string m;
      for (int w = 0; w <= i % 17; ++w) m += std::string(words[(i + w) % 12]) + " ";
      messages.push_back(m);
    }
    list->InitListView(10000, [this](ListView& lv, int index) {
      Node* item = lv.NewListItem(index % 3 == 0 ? "MessageSlotR" : "MessageSlotL");
      auto* text = item->Find("MessageText")->GetComponent<Text>();
      text->text = messages[static_cast<size_t>(index) % messages.size()];
      float h = text->PreferredHeight();
      item->rect().sizeDelta.y = std::max(168.f, h + 60);
      return item;
    });
    list->MovePanelToItemIndex(10000, 10);  // a chat opens at its end
  }

  void Frame(DrawList& out) {
    Time().unscaledDeltaTime = Time().deltaTime = 1.0 / 60;
    scene.Update();
    scene.LateUpdate();
    FlushDestroyed();
    out.Clear();
    UiSystem::Instance().BuildDrawList(out);
  }
};

void BM_ChatFrameAtRest(benchmark::State& state) {
  ChatScreen screen;
  DrawList list;
  for (int i = 0; i < 5; ++i) screen.Frame(list);  // warm the text caches
  for (auto _ : state) {
    screen.Frame(list);
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  state.counters["shown"] = screen.list->ShownItemCount();
}
BENCHMARK(BM_ChatFrameAtRest)->Unit(benchmark::kMicrosecond);

// A steady fling upwards through the history: items are recycled every frame.
void BM_ChatFrameScrolling(benchmark::State& state) {
  ChatScreen screen;
  DrawList list;
  float speed = static_cast<float>(state.range(0));  // canvas units per frame
  // One pass over the whole list first, so every distinct text is laid out once.
  for (int i = 0; i < 60; ++i) {
    screen.list->MovePanelToItemIndex(i, 0);
    screen.Frame(list);
  }
  screen.list->MovePanelToItemIndex(10000, 10);
  for (auto _ : state) {
    float y = screen.list->ScrollOffset() - speed;
    if (y < 0) y = screen.list->ContentHeight();
    screen.list->SetContentPosition({0, y});
    screen.Frame(list);
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["shown"] = screen.list->ShownItemCount();
}
BENCHMARK(BM_ChatFrameScrolling)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
