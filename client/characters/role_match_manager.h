#pragma once
// Which characters the player is offered (seeds) and which ones the player has matched.
//
// The candidate pool is rebuilt at every launch and on ForceUpdateRoles: AI characters first
// (non-IP, then IP, then "dangerous" IP), then scripted ones, each group in a fresh random
// order. Seeds are drawn from the front of the pool, which rotates: a drawn character goes to
// the back. When fewer candidates remain than a batch asks for, the pool is doubled until it
// holds enough, so a batch can repeat characters.
//
// A character is matched at most once: a like for a character already matched or already
// pending adds nothing (the doubled pool can offer one), so the matched list holds each
// character once and its contact (favor, online state) is never reset by a repeated match.
//
// Pending matches are the user document's RoleData.MatchingRoles list itself; the matched
// names are saved to RoleData.MatchedRoles. Main thread only.
#include <deque>
#include <string>
#include <vector>

#include "client/characters/role_model.h"
#include "client/characters/seed_store.h"
#include "client/core/singleton.h"
#include "client/data/user_local_data.h"
#include "engine/task/tasks.h"

namespace solvane {

class RoleMatchManager : public SingletonClass<RoleMatchManager> {
 public:
  static constexpr int kSeedBatch = 10;
  int MatchingTime = 1;  // days a pending match lasts

  // Builds the candidate lists from the catalogue (leaving limited characters out while the
  // remote flag Happy is off), drops lapsed pending matches, rebuilds the matched list, builds
  // the pool with the first ten seeds and loads "SeedStore". Also connects the remote
  // configuration's pool rebuild to ForceUpdateRoles.
  engine::Task<void> CheckAndLoadSeedsAsync();
  // Starts CheckAndLoadSeedsAsync without waiting.
  void ForceUpdateRoles();

  const std::vector<RoleModelPtr>& GetCurrentSeedList() const { return _currentSeedList; }
  const std::vector<RoleModelPtr>& GetMatchedRoles() const { return _matchedRoles; }
  const RoleModelPtr& GetLastRole() const { return _lastRoleModel; }
  void ClearLastRole() { _lastRoleModel = nullptr; }
  const std::vector<std::string>& AllRoleList() const { return _allRoleList; }
  const std::vector<RoleModelPtr>& AllRoleModelList() const { return _allRoleModelList; }
  const std::deque<RoleModelPtr>& SeedPool() const { return _seedPool; }
  const std::vector<RoleMatch>& MatchingRoles() const { return Matching(); }

  // Characters neither matched nor pending (logged as "{all}-{matched}-{pending}={rest}").
  int SeedPoolCount() const;
  bool CheckSeedPool() const { return SeedPoolCount() > 0; }
  bool CheckSeedFull() const { return _currentSeedList.size() == static_cast<size_t>(kSeedBatch); }

  // Draws `count` seeds, appends them to the current list, saves and publishes
  // RefreshSeedBottom with the new seeds (std::vector<RoleModelPtr>). Returns how many were
  // drawn (0 when the pool is empty).
  int AddNewSeeds(int count);
  // Draws seeds from the rotating pool without adding them anywhere.
  std::vector<RoleModelPtr> CreateSeedList(int count);

  // The player rejected a seed: it is remembered and taken off the current list.
  void Cross(RoleModelPtr role);
  // The last rejected seed goes back in before the last seed of the current list.
  void BackLastRole(RoleModelPtr role);
  // Uses up a match chance when there is one; liking always succeeds.
  bool TryMatch(const RoleModelPtr& role);
  bool CanMatchRole() const { return true; }
  // A liked seed becomes a pending match lasting MatchingTime days and leaves the current
  // list; publishes RefreshMatchingRoles.
  void MatchingRole(const RoleModelPtr& role);
  // The first pending match with that name, or nullptr.
  RoleMatch* GetMatchingRoleMatch(const std::string& roleName);
  // Completes the pending match of match.RoleName: the character joins the matched list with
  // a fresh contact; publishes RefreshMatchingRoles then RefreshMatchedRoles and saves.
  // Without a pending match nothing changes and nothing is published.
  void MatchedRole(const RoleMatch& match);
  // Drops a pending match.
  void MatchingFailed(const std::string& roleName);
  // Ends a match and deletes the character's chat records (its story position stays). The
  // character goes back to the end of the pool (unless the catalogue leaves it out), so it
  // can be offered and met again. When nobody was left to offer before, SeedRefreshTime
  // becomes now and RefreshSeedBottom is published without arguments.
  void UnMatch(const std::string& roleName);

  // ProfilesWithPrices[index] with the index clamped into the list; nullptr (logged) when
  // the configuration has no price steps.
  const SeedPriceModel* GetSeedRecoverPriceModel(int index) const;
  const SeedRestoreModel& SeedRestore() const { return _seedRestoreModel; }

 private:
  std::vector<RoleMatch>& Matching() const;
  bool IsMatched(const std::string& roleName) const;
  void CheckMatching();
  void CheckMatched();
  void CreateSeedPool();
  engine::Task<void> CheckSeeds();
  void RemoveMatchedFromPool();
  void SaveMatchedRoles();
  static void Flush();

  SeedRestoreModel _seedRestoreModel;
  std::vector<std::string> _allRoleList;
  std::vector<RoleModelPtr> _allRoleModelList;
  std::vector<RoleModelPtr> _matchedRoles;
  std::vector<RoleModelPtr> _currentSeedList;
  std::deque<RoleModelPtr> _seedPool;
  RoleModelPtr _lastRoleModel;
};

}  // namespace solvane
