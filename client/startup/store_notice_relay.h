#pragma once
// Shows the player, once each, the plain sentences the stores queue when a file or database
// could not be read and was kept aside (engine::StoreNotices). Runs for the whole app: a
// store may find damage at start-up or later (a chat's record files are read when it opens).
#include <functional>
#include <string>

namespace solvane {

// Starts (or restarts) the relay; `show` puts one sentence in front of the player (a hint).
// Sentences are shown as soon as they are queued, checked twice a second of engine time.
void StartStoreNoticeRelay(std::function<void(const std::string&)> show);
void StopStoreNoticeRelay();

}  // namespace solvane
