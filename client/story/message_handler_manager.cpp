/*
 * Finds or creates the story runner of a character. GetMessageHandler looks in _handlers first,
 * then either waits for a creation already listed in _creating or starts one through AddNewHandle,
 * which stores the runner once InitMessages has finished. OpenChatScreen is separate and only
 * forwards the name to the installed opener.
 */
#include "client/story/message_handler_manager.h"

#include "client/core/debug_util.h"

namespace solvane {

namespace {
// Marks a creation in progress for as long as the creating task lives (also when stopped).
struct CreatingMark {
  std::set<std::string>& set;
  std::string name;
  CreatingMark(std::set<std::string>& s, std::string n) : set(s), name(std::move(n)) { set.insert(name); }
  ~CreatingMark() { set.erase(name); }
  CreatingMark(const CreatingMark&) = delete;
  CreatingMark& operator=(const CreatingMark&) = delete;
};
}  // namespace

std::shared_ptr<MessageHandler> MessageHandlerManager::FindMessageHandler(const std::string& roleName) const {
  auto it = _handlers.find(roleName);
  return it == _handlers.end() ? nullptr : it->second;
}

engine::Task<std::shared_ptr<MessageHandler>> MessageHandlerManager::GetMessageHandler(std::string roleName) {
  if (auto found = FindMessageHandler(roleName)) co_return found;
  if (_creating.count(roleName)) {
    // The wait ends on failure too, so the lookup after it can give nullptr; the waiter does not
    // start a second creation.
    auto created = [this, roleName] { return _creating.count(roleName) == 0; };
    co_await engine::WaitUntil(created);
    co_return FindMessageHandler(roleName);
  }
  std::shared_ptr<MessageHandler> handler = co_await AddNewHandle(roleName);
  co_return handler;
}

engine::Task<std::shared_ptr<MessageHandler>> MessageHandlerManager::AddNewHandle(std::string roleName) {
  // Set before InitMessages is awaited and erased when this coroutine's locals are destroyed,
  // after the runner is stored, so a waiter that sees the name gone finds the runner.
  CreatingMark mark(_creating, roleName);
  auto handler = std::make_shared<MessageHandler>();
  bool created = true;
  try {
    co_await handler->InitMessages(roleName);
  } catch (const std::exception& e) {
    DebugUtil::LogError("cannot create the story runner of " + roleName + ": " + e.what());
    created = false;
  }
  if (!created) co_return nullptr;
  _handlers[roleName] = handler;
  DebugUtil::Log("add new handle:" + roleName);
  co_return handler;
}

void MessageHandlerManager::OpenChatScreen(const std::string& roleName) {
  if (!_chatScreenOpener) {
    DebugUtil::LogError("no chat screen opener is installed; the chat of " + roleName + " is not opened");
    return;
  }
  _chatScreenOpener(roleName);
}

}  // namespace solvane
