#pragma once
// Loads the downloadable package's assets by address ("RoleConfig", a chapter's name, a
// picture's name), asynchronously, on the main thread.
//
// Records read from package JSON provide a reader found by argument-dependent lookup:
//   bool ReadJson(std::string_view text, T& out, std::string& error);
// which leaves members missing from the text at their defaults and ignores unknown ones.
// LoadDataModelFromJson<T> never fails: a missing asset or unreadable JSON is logged
// ("加载json异常" / "解析json异常") and yields a default-constructed T.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/debug_util.h"
#include "client/core/singleton.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

class LoadManager : public SingletonClass<LoadManager> {
 public:
  static constexpr const char* kPackageName = "HotFixPackage";

  // Where text and pictures come from. Start-up installs the asset package's loaders; until
  // then (and in tests) assets are read straight from a folder of package sources.
  struct Source {
    std::function<engine::Task<std::optional<std::string>>(std::string address)> loadText;
    std::function<engine::Task<engine::TexturePtr>(std::string address)> loadPicture;
  };
  void SetSource(Source source) { _source = std::move(source); }
  // Reads assets from `folder` (file name without extension = address).
  void UseFolder(const std::string& folder);
  const std::string& folder() const { return _folder; }

  // The text asset at `address`; std::nullopt (logged) when it is missing.
  engine::Task<std::optional<std::string>> LoadTextAsync(std::string address, std::string package = kPackageName);
  // The picture at `address`; nullptr (logged) when it is missing or unreadable.
  engine::Task<engine::TexturePtr> LoadPictureAsync(std::string address, std::string package = kPackageName);

  // Loads started and not yet finished (texts and pictures), in this process: the screen is
  // complete, as far as package assets go, when this is 0.
  static int LoadsInFlight();

  template <typename T>
  engine::Task<T> LoadDataModelFromJson(std::string jsonAddress) {
    std::optional<std::string> text = co_await LoadTextAsync(jsonAddress);
    T result{};
    if (!text) {
      DebugUtil::LogError("加载json异常 asset not found " + jsonAddress);
      co_return result;
    }
    std::string error;
    if (!ReadJson(std::string_view(*text), result, error)) {
      DebugUtil::LogError("解析json异常" + error + " " + *text);
      result = T{};
    }
    co_return result;
  }

 private:
  Source _source;
  std::string _folder;
};

}  // namespace solvane
