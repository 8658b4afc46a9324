#pragma once
// Creates the story runners on demand, one per character, and keeps them for the process.
//
// A runner goes on while no window shows it: a due line still joins its history and the
// story moves on until it needs the player. Requests for a character whose runner is still
// being created wait for that one, so a character never has two runners writing its record.
//
// The chat-screen opener is the one way a runner reaches a window (a character going offline
// opens its chat screen); the screens wire it to the chat screen's Open, tests inject their
// own. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/core/singleton.h"
#include "client/story/message_handler.h"
#include "engine/task/tasks.h"

namespace solvane {

class MessageHandlerManager : public SingletonComponent<MessageHandlerManager> {
 public:
  using ChatScreenOpener = std::function<void(const std::string& roleName)>;

  // The character's runner, created through AddNewHandle when there is none. nullptr
  // (logged) when it cannot be created (an unknown character).
  engine::Task<std::shared_ptr<MessageHandler>> GetMessageHandler(std::string roleName);
  // Creates a runner, awaits its InitMessages and stores it under the name (replacing any
  // runner stored meanwhile); logs "add new handle:" + name. nullptr (logged) on failure.
  engine::Task<std::shared_ptr<MessageHandler>> AddNewHandle(std::string roleName);
  // The stored runner, or nullptr; creates nothing.
  std::shared_ptr<MessageHandler> FindMessageHandler(const std::string& roleName) const;
  const std::map<std::string, std::shared_ptr<MessageHandler>>& Handlers() const { return _handlers; }

  void SetChatScreenOpener(ChatScreenOpener opener) { _chatScreenOpener = std::move(opener); }
  // Opens the character's chat screen through the opener (logged when none is set).
  void OpenChatScreen(const std::string& roleName);

 private:
  std::map<std::string, std::shared_ptr<MessageHandler>> _handlers;
  std::set<std::string> _creating;
  ChatScreenOpener _chatScreenOpener;
};

}  // namespace solvane
