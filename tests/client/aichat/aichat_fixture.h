#pragma once
// Shared set-up for the AI chat logic tests: the services fixture (data folder, preferences,
// analytics recorder, pump), a fake backend on loopback for the chat, speech and limit-content
// endpoints, and package files for the character catalogue.
#include <filesystem>
#include <fstream>
#include <string>

#include "client/aichat/review_service.h"
#include "client/characters/role_manager.h"
#include "client/core/load_manager.h"
#include "client/data/user_data_manager.h"
#include "client/services/http_manager.h"
#include "client/services/services_fixture.h"
#include "client/services/user_info_manager.h"
#include "engine/scene/scene.h"

namespace aichat_test {

using services_test::Json;
using services_test::LoopbackHttpServer;
using services_test::Reply;

// A chat reply body with the given content (already a JSON string literal or not).
inline std::string ChatBody(const std::string& content, int gem = 19, int tokens = 120, bool formatted = true) {
  std::string escaped;
  for (char c : content) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return R"({"usage":{"total_tokens":)" + std::to_string(tokens) + R"(},"user":{"gem":)" + std::to_string(gem) +
         R"(},"choices":[{"message":{"role":"assistant","content":")" + escaped +
         R"("},"finish_reason":"stop","index":0}],"is_formatted":)" + (formatted ? "true" : "false") + "}";
}

class AiChatTest : public services_test::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    packageDir = dir / "package";
    std::filesystem::create_directories(packageDir);
    solvane::LoadManager::Instance().UseFolder(packageDir.string());
    auto& http = solvane::HttpManager::Instance();
    http.SetBaseUrl(server.Url(""));
    http.SetContentLimitUrl(server.Url("/Solvane/Release/limitcontent.json"));
    server.Route("/Solvane/Release/limitcontent.json", [](const auto&) {
      return Json(R"({"contents":["forbidden"],"name":"n","replace":"r","replace_premium":"Name cannot say that."})");
    });
    solvane::UserInfoManager::Instance().DeviceID = "device-under-test";
    solvane::UserDataManager::LocalData().BasicData.UserName = "Mika";
    review = std::make_shared<solvane::LocalReviewService>();
    solvane::SetReviewService(review);
  }
  void TearDown() override {
    solvane::SetReviewService(nullptr);
    ServicesTest::TearDown();
  }

  void WritePackageFile(const std::string& name, const std::string& text) {
    std::ofstream(packageDir / name, std::ios::binary) << text;
  }
  // A catalogue of AI characters (and one scripted one, "Rin").
  void WriteCatalogue() {
    WritePackageFile("RoleConfig.json", R"([{"Id":1001,"Name":"Rin","Chapters":[]}])");
    WritePackageFile("GPTRoleConfig.json",
                     R"({"roles":[{"Id":2001,"Name":"Aiko","Prompt":"You are Aiko. Call the player \"UserName\".","Speaker":"en-us+f3"},)"
                     R"({"Id":2002,"Name":"Jun","Prompt":"You are Jun."}],)"
                     R"("format_prompt":" Answer as JSON.","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  }
  void LoadCatalogue() {
    WriteCatalogue();
    bool done = false;
    auto run = [](bool* d) -> engine::Task<void> {
      co_await solvane::RoleManager::Instance().LoadAllRoleModelsAsync();
      *d = true;
    };
    engine::Spawn(run(&done));
    Pump([&] { return done; });
  }

  // Counts the sends of one subject from now on; the payload's first boolean, when there is
  // one, is recorded too.
  struct Sends {
    int count = 0;
    std::vector<std::optional<bool>> flags;
  };
  std::shared_ptr<Sends> Listen(solvane::EMessageSubject subject) {
    auto sends = std::make_shared<Sends>();
    solvane::MsgEventCenter::Instance().Register(
        subject, solvane::MsgListener::Make(sends.get(), sends.get(), [sends](const solvane::MsgParams& p) {
          ++sends->count;
          sends->flags.push_back(solvane::Param<bool>(p, 0));
        }));
    return sends;
  }

  LoopbackHttpServer server;
  std::filesystem::path packageDir;
  std::shared_ptr<solvane::LocalReviewService> review;
};

}  // namespace aichat_test
