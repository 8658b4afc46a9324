#pragma once
// Every preference key the app stores, by name. Keys that end in "_" take a suffix
// (a character name, a local date).
namespace solvane::PrefKeys {

inline constexpr const char* LocalDataChatting = "LocalData_Chatting";
// The unreadable text of a stored document that could not be parsed (kept, never overwritten
// by a save).
inline constexpr const char* LocalDataChattingUnreadable = "LocalData_Chatting_Unreadable";
inline constexpr const char* IsOnceUpdateData = "KeyName_IsOnceUpdateData";
inline constexpr const char* FirstLaunchTime = "FirstLaunchTime";
inline constexpr const char* CanShowInterstitialTime = "KeyName_CanShowInterstitialTime";
inline constexpr const char* ConfigCache = "ConfigCacheKey";
inline constexpr const char* IsLiteModel = "IsLiteModelSaveKey";
inline constexpr const char* ChattingCount = "ChattingCountSaveKey";
inline constexpr const char* AllRoleIntimacyPrefix = "KeyName_AllRoleIntimacy_";
inline constexpr const char* AIChatHistoryPrefix = "AIChatHistoryKey_";
inline constexpr const char* AIChatTokenUsagePrefix = "AIChatTokenUsageKey_";
inline constexpr const char* AIChatCountPrefix = "AIChatCountKey_";
// Stored texts that could not be read, set aside (kept for support, never read back).
inline constexpr const char* AIChatHistoryUnreadablePrefix = "AIChatHistoryUnreadableKey_";
inline constexpr const char* AIRecentChatUnreadable = "AIRecentChatUnreadableKey";
inline constexpr const char* RoleIntimacyUnreadablePrefix = "KeyName_UnreadableRoleIntimacy_";
inline constexpr const char* AIRecentChat = "AIRecentChatKey";
inline constexpr const char* AILimitContent = "AILimitContentKey";
inline constexpr const char* IsShowVoiceNotice = "ISSHOW";
inline constexpr const char* LastRewardTime = "LastRewardTime";
inline constexpr const char* AdRewardCountPrefix = "AdRewardCount_";
// Gem changes not yet acknowledged by the server, oldest first (and an unreadable copy).
inline constexpr const char* GemReportOutbox = "GemReportOutbox";
inline constexpr const char* GemReportOutboxUnreadable = "GemReportOutbox_Unreadable";

}  // namespace solvane::PrefKeys
