#pragma once
// A small story package written by the tests: the character "Rin" with the chapters given,
// plus an "EmojisName" list.
#include <string>
#include <utility>
#include <vector>

#include "client/characters/role_manager.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/story_test_env.h"

namespace solvane::testing_support {

class StoryFixture : public StoryTestEnv {
 protected:
  // chapters: (name, JSON text) in story order.
  void WriteStory(const std::vector<std::pair<std::string, std::string>>& chapters, const std::string& role = "Rin") {
    std::string names;
    for (const auto& [name, text] : chapters) {
      names += (names.empty() ? "\"" : ",\"") + name + "\"";
      WritePackageFile(name + ".json", text);
    }
    WritePackageFile("RoleConfig.json", R"([{"Name":")" + role + R"(","Chapters":[)" + names + "]}]");
    WritePackageFile("GPTRoleConfig.json",
                     R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
    WritePackageFile("EmojisName.json", R"({"order":["smile","laugh","blush","heart","wink"]})");
  }

  // The start-up steps the story needs: catalogue, contacts, emoji.
  void LoadManagers() {
    AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
    AwaitVoid(EmojiManager::Instance().LoadEmojiConfigAsync());
    MessageHandlerManager::Instance().SetChatScreenOpener([this](const std::string& name) { opened.push_back(name); });
  }

  std::shared_ptr<MessageHandler> Runner(const std::string& role = "Rin") {
    return Await(MessageHandlerManager::Instance().GetMessageHandler(role));
  }

  static std::vector<std::string> Phrases(const std::vector<MessagePtr>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->phrase);
    return out;
  }

  std::vector<std::string> opened;  // chat screens the runners opened
};

}  // namespace solvane::testing_support
