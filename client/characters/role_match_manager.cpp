/*
 * Deals characters from a rotating deck as seeds and carries a liked one from pending to matched,
 * or back into the deck on an unmatch. CheckAndLoadSeedsAsync has to run before the other calls,
 * because it fills the candidate lists, the matched list and the deck they work on. Pending
 * matches and matched names live in the user document, while the deck and the current seeds exist
 * only in memory and are dealt anew on each rebuild. Methods that change this state usually save
 * through Flush and announce the change through MsgEventCenter.
 */
#include "client/characters/role_match_manager.h"

#include <algorithm>

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/util.h"
#include "client/data/chatting_record_system.h"
#include "client/data/user_data_manager.h"
#include "client/services/user_info_manager.h"
#include "engine/core/random.h"

namespace solvane {

namespace {
// Searches a vector or a deque of records, skipping null entries; the result is the list's end
// when no record has that name.
template <typename List>
auto FindByName(List& list, const std::string& name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& r) { return r && r->Name == name; });
}

// Orders the group by a random key per member that depends only on the run's seeding and the
// member's name: rebuilding the pool later in the run (remote configuration arriving, a
// restart) deals the same order, and a seeded run deals the same deck every time, however
// much randomness other work drew in between.
void Shuffle(std::vector<RoleModelPtr>& group) {
  const uint64_t deck = engine::Random::StableValue("seed deck");
  std::vector<std::pair<engine::Random::Key128, RoleModelPtr>> keyed;
  keyed.reserve(group.size());
  for (auto& r : group) {
    // The name is hashed in its own statement because the next one moves the record out of r.
    uint64_t name = engine::Random::HashText(r ? r->Name : std::string{});
    keyed.emplace_back(engine::Random::Key128{engine::Random::Mix(deck, name), name}, std::move(r));
  }
  // Records with equal keys keep their catalogue order, so even a tie is dealt the same way each
  // time.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  group.clear();
  for (auto& [key, r] : keyed) group.push_back(std::move(r));
}

// The hours are added to the UTC time before it becomes local text, the form in which
// CheckMatching reads an end time back.
std::string LocalNowText(std::chrono::hours ahead = std::chrono::hours(0)) {
  return Util::FormatLocalTime(engine::WallClock::ToLocal(engine::WallClock::UtcNow() + ahead));
}
}  // namespace

void RoleMatchManager::Flush() { UserDataManager::ForceStorageSave(); }

// Gives the stored list itself, so an edit through this reference changes the user document
// directly and needs a Flush afterwards.
std::vector<RoleMatch>& RoleMatchManager::Matching() const { return UserDataManager::LocalData().RoleData.MatchingRoles; }

// Looks at the list in memory, not the stored names, so the answer is meaningful only once
// CheckMatched has filled it.
bool RoleMatchManager::IsMatched(const std::string& roleName) const {
  return FindByName(_matchedRoles, roleName) != _matchedRoles.end();
}

engine::Task<void> RoleMatchManager::CheckAndLoadSeedsAsync() {
  auto& userInfo = UserInfoManager::Instance();
  userInfo.ForceUpdateRolesHook = [] { RoleMatchManager::Instance().ForceUpdateRoles(); };
  const bool happy = userInfo.Happy;
  _allRoleModelList.clear();
  for (const auto& role : RoleManager::Instance().RoleModels().InOrder())
    if (happy || !role->IsLimited) _allRoleModelList.push_back(role);
  _allRoleList.clear();
  for (const auto& role : _allRoleModelList) _allRoleList.push_back(role->Name);

  // The order matters: CreateSeedPool takes matched characters out of the deck by reading the list
  // that CheckMatched builds. The seed store comes last, so the first seeds are published without
  // waiting for that file.
  CheckMatching();
  CheckMatched();
  CreateSeedPool();
  co_await CheckSeeds();
}

void RoleMatchManager::ForceUpdateRoles() { engine::Spawn(CheckAndLoadSeedsAsync(), "ForceUpdateRoles"); }

void RoleMatchManager::CheckMatching() {
  auto& matching = Matching();
  const auto now = engine::WallClock::UtcNow();
  // Names are collected first and erased afterwards, since erasing inside the loop would
  // invalidate its iterators.
  std::vector<std::string> lapsed;
  for (const auto& m : matching) {
    auto end = Util::ParseLocalTime(m.EndTime);
    // An end time that cannot be read counts as lapsed; otherwise such an entry would stay pending
    // for good.
    if (!end || engine::WallClock::FromLocal(*end) <= now) lapsed.push_back(m.RoleName);
  }
  for (const auto& name : lapsed) {
    auto it = std::find_if(matching.begin(), matching.end(), [&](const RoleMatch& m) { return m.RoleName == name; });
    if (it != matching.end()) matching.erase(it);
  }
  Flush();
}

void RoleMatchManager::CheckMatched() {
  _matchedRoles.clear();
  auto& roles = RoleManager::Instance();
  // Stored order is kept. A skipped name stays in the user document until SaveMatchedRoles next
  // rewrites the list from memory.
  for (const auto& name : UserDataManager::LocalData().RoleData.MatchedRoles) {
    RoleModelPtr role = roles.GetRoleModel(name);
    if (!role || IsMatched(name)) continue;  // unknown to the catalogue, or stored twice
    _matchedRoles.push_back(std::move(role));
  }
}

void RoleMatchManager::CreateSeedPool() {
  _seedPool.clear();
  _currentSeedList.clear();
  std::vector<RoleModelPtr> ai, ip, dangerousIp, scripted;
  for (const auto& role : _allRoleModelList) {
    // The AI test comes first, so a scripted character lands in the last group whatever its IP
    // flags say. IsDangerousIP counts only together with IsIP: an AI character with just the
    // dangerous flag goes into the first group.
    if (!role->IsAI())
      scripted.push_back(role);
    else if (!role->IsIP)
      ai.push_back(role);
    else if (!role->IsDangerousIP)
      ip.push_back(role);
    else
      dangerousIp.push_back(role);
  }
  // Shuffling each group separately before appending it keeps the group order fixed while the
  // order inside a group varies.
  for (auto* group : {&ai, &ip, &dangerousIp, &scripted}) {
    Shuffle(*group);
    _seedPool.insert(_seedPool.end(), group->begin(), group->end());
  }
  RemoveMatchedFromPool();
  AddNewSeeds(kSeedBatch);
}

engine::Task<void> RoleMatchManager::CheckSeeds() {
  _seedRestoreModel = co_await LoadManager::Instance().LoadDataModelFromJson<SeedRestoreModel>("SeedStore");
  Flush();
}

void RoleMatchManager::RemoveMatchedFromPool() {
  for (const auto& matched : _matchedRoles) {
    auto it = FindByName(_seedPool, matched->Name);
    if (it != _seedPool.end()) _seedPool.erase(it);
  }
}

// Counts from the lists and not from the deck, whose size grows when it is doubled. With 40
// characters, 5 matched and 3 pending, the result is 32.
int RoleMatchManager::SeedPoolCount() const {
  int all = static_cast<int>(_allRoleList.size());
  int matched = static_cast<int>(_matchedRoles.size());
  int pending = static_cast<int>(Matching().size());
  int rest = all - matched - pending;
  DebugUtil::Log(fmt::format("{}-{}-{}={}", all, matched, pending, rest));
  return rest;
}

std::vector<RoleModelPtr> RoleMatchManager::CreateSeedList(int count) {
  RemoveMatchedFromPool();
  // With 3 candidates and a count of 10 the deck grows from 3 to 6 to 12 and stays that size. An
  // empty deck is excluded because doubling it would never end, and std::max keeps a negative
  // count from turning into a huge size_t.
  if (!_seedPool.empty() && _seedPool.size() < static_cast<size_t>(std::max(count, 0))) {
    while (_seedPool.size() < static_cast<size_t>(count)) {
      // The copy is needed because a deque cannot insert a range of its own elements into itself.
      std::deque<RoleModelPtr> copy = _seedPool;
      _seedPool.insert(_seedPool.end(), copy.begin(), copy.end());
    }
  }
  std::vector<RoleModelPtr> drawn;
  if (_seedPool.empty() || count <= 0) return drawn;
  drawn.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Each drawn record goes straight to the back, so the deck keeps its size and the next batch
    // continues where this one stopped.
    RoleModelPtr front = _seedPool.front();
    _seedPool.pop_front();
    drawn.push_back(front);
    _seedPool.push_back(std::move(front));
  }
  return drawn;
}

int RoleMatchManager::AddNewSeeds(int count) {
  std::vector<RoleModelPtr> seeds = CreateSeedList(count);
  // The count is taken here because the vector is moved into the event below.
  const int drawn = static_cast<int>(seeds.size());
  _currentSeedList.insert(_currentSeedList.end(), seeds.begin(), seeds.end());
  Flush();
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedBottom, std::any(std::move(seeds)));
  return drawn;
}

void RoleMatchManager::Cross(RoleModelPtr role) {
  // Remembered even when the seed is no longer on the current list; a null role clears the memory.
  _lastRoleModel = role;
  if (!role) return;
  auto it = FindByName(_currentSeedList, role->Name);
  if (it != _currentSeedList.end()) {
    _currentSeedList.erase(it);
    Flush();
  }
}

void RoleMatchManager::BackLastRole(RoleModelPtr role) {
  _lastRoleModel = nullptr;
  if (!role) return;
  // Inserting before the last element turns A, B, C into A, B, X, C. An empty list has no last
  // element to step back to, so the seed becomes its only entry.
  auto at = _currentSeedList.empty() ? _currentSeedList.end() : _currentSeedList.end() - 1;
  _currentSeedList.insert(at, role);
  Flush();
}

bool RoleMatchManager::TryMatch(const RoleModelPtr& /*role*/) {
  auto& chances = UserDataManager::LocalData().RoleData.MatchChanceList;
  if (!chances.empty()) chances.erase(chances.begin());
  return true;
}

void RoleMatchManager::MatchingRole(const RoleModelPtr& role) {
  if (!role) return;
  const std::string& name = role->Name;
  if (!IsMatched(name) && !GetMatchingRoleMatch(name)) {
    RoleMatch match;
    match.RoleName = name;
    // A MatchingTime of 1 gives an end 24 hours from now, and 3 gives 72.
    match.EndTime = LocalNowText(std::chrono::hours(24 * MatchingTime));
    Matching().push_back(std::move(match));
    Flush();
  } else {
    DebugUtil::Log(name + " is already matched or being matched; the like adds nothing");
  }
  // Done for a repeated like too, so the seed leaves the current list even when no pending match
  // was added.
  auto it = FindByName(_currentSeedList, name);
  if (it != _currentSeedList.end()) {
    _currentSeedList.erase(it);
    Flush();
  }
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchingRoles);
}

// The pointer refers into the user document's vector, so it must not be kept across a call that
// adds or removes pending matches.
RoleMatch* RoleMatchManager::GetMatchingRoleMatch(const std::string& roleName) {
  auto& matching = Matching();
  auto it = std::find_if(matching.begin(), matching.end(), [&](const RoleMatch& m) { return m.RoleName == roleName; });
  return it == matching.end() ? nullptr : &*it;
}

void RoleMatchManager::MatchedRole(const RoleMatch& match) {
  const std::string name = match.RoleName;  // `match` may be the pending entry itself
  auto& matching = Matching();
  auto it = std::find_if(matching.begin(), matching.end(), [&](const RoleMatch& m) { return m.RoleName == name; });
  DebugUtil::Log(fmt::format("is matching:{}", it != matching.end()));
  if (it == matching.end()) return;
  matching.erase(it);
  // A character that is already matched only loses its pending entry; saving a new contact here
  // would wipe its favor.
  if (!IsMatched(name)) {
    auto& roles = RoleManager::Instance();
    if (RoleModelPtr role = roles.GetRoleModel(name)) _matchedRoles.push_back(std::move(role));
    RoleContactData contact;
    contact.RoleName = name;
    contact.Online = true;
    roles.SaveContact(contact);
  }
  auto& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::RefreshMatchingRoles);
  bus.Send(EMessageSubject::RefreshMatchedRoles);
  SaveMatchedRoles();
}

void RoleMatchManager::MatchingFailed(const std::string& roleName) {
  auto& matching = Matching();
  auto it = std::find_if(matching.begin(), matching.end(), [&](const RoleMatch& m) { return m.RoleName == roleName; });
  if (it != matching.end()) matching.erase(it);
  Flush();
}

void RoleMatchManager::UnMatch(const std::string& roleName) {
  auto it = FindByName(_matchedRoles, roleName);
  if (it == _matchedRoles.end()) return;
  // Asked before the erase, because removing the match raises the count by one. With 20
  // characters, 18 matched and 2 pending the count is 0 now, but would be 1 afterwards and hide
  // that the player had run out.
  const bool hadCandidates = CheckSeedPool();
  // This copy keeps the record at hand for the return to the deck, as the erase invalidates the
  // iterator.
  RoleModelPtr role = *it;
  _matchedRoles.erase(it);
  SaveMatchedRoles();
  // Back among the candidates: only matched characters are kept out of the pool.
  if (FindByName(_allRoleModelList, roleName) != _allRoleModelList.end() &&
      FindByName(_seedPool, roleName) == _seedPool.end())
    _seedPool.push_back(std::move(role));
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  // The chat records (choices taken, photos unlocked, emoji picked) stay with the story
  // position: matched again, the character goes on where it stood, showing what was chosen
  // and paid for, and nothing is offered or charged a second time.
  if (!hadCandidates) {
    UserDataManager::LocalData().RoleData.SeedRefreshTime = LocalNowText();
    Flush();
    MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedBottom);
  }
}

void RoleMatchManager::SaveMatchedRoles() {
  auto& stored = UserDataManager::LocalData().RoleData.MatchedRoles;
  stored.clear();
  for (const auto& role : _matchedRoles) stored.push_back(role->Name);
  Flush();
}

const SeedPriceModel* RoleMatchManager::GetSeedRecoverPriceModel(int index) const {
  const auto& steps = _seedRestoreModel.ProfilesWithPrices;
  if (steps.empty()) {
    DebugUtil::LogError("SeedStore has no ProfilesWithPrices");
    return nullptr;
  }
  // With three steps, index 5 becomes 2 and -1 becomes 0. The empty list has to be handled first,
  // since std::clamp needs an upper bound no lower than the lower one.
  index = std::clamp(index, 0, static_cast<int>(steps.size()) - 1);
  // Points into _seedRestoreModel, which CheckSeeds overwrites on every rebuild, so use it at once
  // and do not store it.
  return &steps[index];
}

}  // namespace solvane
