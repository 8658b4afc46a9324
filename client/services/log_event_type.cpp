/*
 * Maps an event type to the name under which it is logged. The lookup goes through a table built
 * from the enumerator names themselves, with the enumerator's number as text when the table has no
 * entry. LogEventManager::LogNormalEvent uses the result for both its debug line and the event it
 * sends.
 */
#include "client/services/log_event_type.h"

#include <map>
#include <string>

namespace solvane {

const char* LogEventTypeName(LogEventType type) {
// Stringising makes the identifier the logged name: SOLVANE_EVENT(LikeRole) expands to
// {LogEventType::LikeRole, "LikeRole"}. Renaming an enumerator therefore also renames its event in
// analytics.
#define SOLVANE_EVENT(name) {LogEventType::name, #name}
  // Built once, on the first call; C++ guarantees that this initialisation is thread-safe. The
  // values are string literals, so pointers returned from the table stay valid for the whole run.
  static const std::map<LogEventType, const char*> kNames = {
      SOLVANE_EVENT(LikeRole), SOLVANE_EVENT(DislikeRole), SOLVANE_EVENT(MatchSuccess),
      SOLVANE_EVENT(MatchFailed), SOLVANE_EVENT(ClickQuickMatch), SOLVANE_EVENT(ClickRoleBack),
      SOLVANE_EVENT(EnterAIChat), SOLVANE_EVENT(ExitAIChat), SOLVANE_EVENT(EnterChat),
      SOLVANE_EVENT(SelectMessageOption), SOLVANE_EVENT(ExitChat), SOLVANE_EVENT(EnterDate),
      SOLVANE_EVENT(ExitDate), SOLVANE_EVENT(ConsumeGem), SOLVANE_EVENT(GainGem),
      SOLVANE_EVENT(LoginGemError), SOLVANE_EVENT(RequestReview), SOLVANE_EVENT(AIChatContent),
      SOLVANE_EVENT(AIChatFailed), SOLVANE_EVENT(GemUpdate), SOLVANE_EVENT(LimitContentDetected),
      SOLVANE_EVENT(SwitchAIChatModel), SOLVANE_EVENT(NeedDownloadAsset), SOLVANE_EVENT(DownloadAssetFail),
      SOLVANE_EVENT(PreloadAssetSuccess), SOLVANE_EVENT(PreloadAssetFailed), SOLVANE_EVENT(StartRequestConfig),
      SOLVANE_EVENT(GetSimInfo), SOLVANE_EVENT(NotRequestConfig), SOLVANE_EVENT(RequestConfigSuccess),
      SOLVANE_EVENT(RequestConfigFailed), SOLVANE_EVENT(ShowForceUpdate), SOLVANE_EVENT(ClickForceUpdate),
      SOLVANE_EVENT(RewardRequest), SOLVANE_EVENT(RewardNotReady), SOLVANE_EVENT(RewardReady),
      SOLVANE_EVENT(RewardShow), SOLVANE_EVENT(RewardComplete), SOLVANE_EVENT(RewardFailed),
      SOLVANE_EVENT(RewardImpression), SOLVANE_EVENT(InterstitialRequest), SOLVANE_EVENT(InterstitialNotReady),
      SOLVANE_EVENT(InterstitialReady), SOLVANE_EVENT(InterstitialFailed), SOLVANE_EVENT(InterstitialShow),
      SOLVANE_EVENT(InterstitialImpression), SOLVANE_EVENT(LumivarAdShow), SOLVANE_EVENT(LumivarAdClick),
      SOLVANE_EVENT(GetInstallReferrer), SOLVANE_EVENT(GetInstallReferrerFailed),
      SOLVANE_EVENT(InstallReferrerEmpty), SOLVANE_EVENT(JsonSerializeFail), SOLVANE_EVENT(JsonLackField),
      SOLVANE_EVENT(LoadMainSceneSuccess), SOLVANE_EVENT(ProfileClickShare), SOLVANE_EVENT(ProfileClickReview),
      SOLVANE_EVENT(ProfileClickContact), SOLVANE_EVENT(HotfixUpdateVersionFail),
      SOLVANE_EVENT(HotfixUpdateVersionSuccess), SOLVANE_EVENT(HotfixUpdateManifestFail),
      SOLVANE_EVENT(HotfixUpdateManifestSuccess), SOLVANE_EVENT(HotfixUpdateSuccess),
      SOLVANE_EVENT(HotfixUpdateFail), SOLVANE_EVENT(SpendGemUnlockVerticalDrawing),
      SOLVANE_EVENT(IntimacyLevelUp), SOLVANE_EVENT(UserClickPushIntoGame),
  };
#undef SOLVANE_EVENT
  if (auto it = kNames.find(type); it != kNames.end()) return it->second;
  // The fallback needs storage that outlives the call, and one buffer per thread keeps threads
  // from overwriting each other. The next fallback on the same thread reuses it, so copy the text
  // if it must be kept. A type with the value 500 and no table entry would return "500".
  static thread_local std::string number;
  number = std::to_string(static_cast<int>(type));
  return number.c_str();
}

}  // namespace solvane
