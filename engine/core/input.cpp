/*
 * Hands input events and the text-edit area from producers to readers through process-wide
 * statics; TakeAll swaps the queue with an empty vector, so events leave in push order.
 */
#include "engine/core/input.h"

namespace engine {
namespace {
std::vector<InputEvent>& Pending() {
  static std::vector<InputEvent> q;
  return q;
}
std::optional<Rect>& EditArea() {
  static std::optional<Rect> area;
  return area;
}
}  // namespace

void TextInputArea::Set(std::optional<Rect> devicePixels) { EditArea() = devicePixels; }
std::optional<Rect> TextInputArea::Get() { return EditArea(); }

void InputQueue::Push(InputEvent e) { Pending().push_back(std::move(e)); }
std::vector<InputEvent> InputQueue::TakeAll() {
  std::vector<InputEvent> out;
  out.swap(Pending());
  return out;
}

}  // namespace engine
