// Every scripted character of the demo content plays its whole story on the fake clock, with
// a stand-in for the chat screen and the date window; a restart at any moment (with the
// stored position and choices of that moment) rebuilds the history the player had seen, and
// a story resumed there ends as the uninterrupted one.
#include <gtest/gtest.h>

#include <functional>

#include "client/characters/role_manager.h"
#include "client/data/chatting_record_system.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"
#include "story_test_env.h"

using namespace solvane;
using solvane::testing_support::StoryTestEnv;
namespace fs = std::filesystem;

namespace {

const fs::path kDemoPackage = fs::path(SOLVANE_SOURCE_ROOT) / "content" / "package";

bool DemoHasChapters() {
  std::error_code ec;
  fs::path chapters = kDemoPackage / "chapters";
  if (!fs::is_directory(chapters, ec)) return false;
  for (const auto& f : fs::directory_iterator(chapters, ec))
    if (f.path().extension() == ".json") return true;
  return false;
}

struct Line {
  std::string text, id;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Line& l) { return o << l.id << " \"" << l.text << "\""; }

struct SavePoint {
  StoryRecorde record;
  IndexRecordTable choices;    // the variant records at that moment
  std::vector<Line> expected;  // the history a restart at this point shows
};

// Plays one character's story as the chat screen and the date window would. The choice at a
// position is a fixed function of the position, so a resumed story takes the same choices.
class Player {
 public:
  Player(std::string role) : _role(std::move(role)) {}

  // Registers the screens' listeners on the (current) event bus.
  void Listen() {
    auto& bus = MsgEventCenter::Instance();
    bus.Register(EMessageSubject::RefreshMsgOption, MsgListener::Make(this, &_offer, [this](const MsgParams& p) {
      _offer = p;
      _hasOffer = true;
    }));
    bus.Register(EMessageSubject::ShowUserChoose, MsgListener::Make(this, &_dateChoices, [this](const MsgParams& p) {
      _dateChoices = Param<std::vector<MessageVariant>>(p, 0)->size();
    }));
    bus.Register(EMessageSubject::ExitData, MsgListener::Make(this, &_dateOver, [this](const MsgParams&) { _dateOver = true; }));
    bus.Register(EMessageSubject::OnLine, MsgListener::Make(this, &_role, [this](const MsgParams& p) {
      if (Param<std::string>(p, 0) == _role && _runner) _runner->HandleNextMsg();  // the chat screen steps it
    }));
    _hasOffer = false;
  }

  // Plays until the story is finished; `tick` advances the fixed clock one step and
  // `onStep` runs after every step and action.
  void PlayToEnd(std::shared_ptr<MessageHandler> runner, const std::function<void()>& tick,
                 const std::function<void()>& onStep, int maxSteps = 400000) {
    _runner = std::move(runner);
    if (!_runner->IsDate) _runner->HandleNextMsg();  // the chat screen opens
    onStep();
    for (int step = 0; step < maxSteps && !_runner->IsFinished(); ++step) {
      if (_runner->IsDate) {
        PlayDate();
      } else if (_hasOffer) {
        Answer();
      } else {
        tick();
      }
      onStep();
    }
  }

  static int ChoiceFor(const std::string& where, size_t count) {
    return static_cast<int>(std::hash<std::string>{}(where) % count);
  }

 private:
  void Answer() {
    _hasOffer = false;
    auto messages = *Param<std::vector<MessagePtr>>(_offer, 0);
    bool variative = *Param<bool>(_offer, 1);
    std::string key = *Param<std::string>(_offer, 2);
    int index = variative ? ChoiceFor(key, messages.size()) : 0;
    MessagePtr m = messages.at(index);
    m->type = "User";
    if (variative) {
      ChattingRecordSystem::Instance().SetRoleVariantRecord(_role, key, index);
      _runner->SelectVariant(index);
    }
    MsgEventCenter::Instance().Send(EMessageSubject::NoneMsgOption);
    _runner->AddNewMsgPop(m);
  }

  // The date window: one step when opened, then one per tap, until the date is over.
  void PlayDate() {
    _dateOver = false;
    for (int tap = 0; tap < 10000 && !_dateOver; ++tap) {
      if (_dateChoices > 0) {
        size_t n = _dateChoices;
        _dateChoices = 0;
        _runner->SelectVariant(ChoiceFor(fmt::format("{}/{}", _runner->CurrentChapterIndex(), _runner->CurrentEntryIndex()), n));
      }
      _runner->HandleDateMsg();
    }
    ASSERT_TRUE(_dateOver) << _role << ": the date never ended";
    _runner->HandleNextMsg();  // the chat screen opens again
  }

  std::string _role;
  std::shared_ptr<MessageHandler> _runner;
  MsgParams _offer;
  bool _hasOffer = false;
  size_t _dateChoices = 0;
  bool _dateOver = false;
};

class DemoStory : public StoryTestEnv {
 protected:
  void SetUp() override {
    StoryTestEnv::SetUp();
    if (!DemoHasChapters()) GTEST_SKIP() << "the demo content in " << kDemoPackage << " has no chapters yet";
    LoadManager::Instance().UseFolder(kDemoPackage.string());
  }
  void Launch() {
    LoadManager::Instance().UseFolder(kDemoPackage.string());
    AwaitVoid(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
    // The emoji pictures play no part here; the names are what texts need.
    EmojiManager::Instance().SetSpriteLoader([](const std::string&) { return engine::TexturePtr(); });
    AwaitVoid(EmojiManager::Instance().LoadEmojiConfigAsync());
    MessageHandlerManager::Instance().SetChatScreenOpener([](const std::string&) {});
  }
  std::shared_ptr<MessageHandler> RunnerOf(const std::string& role) {
    return Await(MessageHandlerManager::Instance().GetMessageHandler(role));
  }
  static std::vector<Line> Lines(const MessageHandler& runner) {
    std::vector<Line> lines;
    const auto& list = runner.CurrentMessageList();
    for (size_t i = 0; i < list.size(); ++i)
      lines.push_back({list[i]->IsPhoto() ? list[i]->photoId : list[i]->phrase, runner.GetMsgId(static_cast<int>(i))});
    return lines;
  }
  StoryRecorde Stored(const std::string& role) {
    const auto& records = UserDataManager::LocalData().ChattingRecordData.StoryRecords;
    auto it = records.find(role);
    return it == records.end() ? StoryRecorde{} : it->second;
  }
  static bool Same(const StoryRecorde& a, const StoryRecorde& b) {
    return a.ChapterId == b.ChapterId && a.Order == b.Order && a.MessageIndex == b.MessageIndex;
  }
};

}  // namespace

TEST_F(DemoStory, EveryScriptedCharacterPlaysToTheEndAndResumesAnywhere) {
  Launch();
  std::vector<std::string> scripted;
  for (const auto& r : RoleManager::Instance().RoleModels().InOrder())
    if (!r->IsAI() && !r->Chapters.empty()) scripted.push_back(r->Name);
  ASSERT_FALSE(scripted.empty());

  for (const std::string& role : scripted) {
    SCOPED_TRACE(role);
    const int chapterCount = static_cast<int>(RoleManager::Instance().GetRoleModel(role)->Chapters.size());

    // The uninterrupted play, noting every moment the stored state or the shown history
    // changes: a kill at any of them must restart with exactly what the player saw.
    std::vector<SavePoint> points;
    Player player(role);
    player.Listen();
    auto runner = RunnerOf(role);
    ASSERT_TRUE(runner);
    auto note = [&] {
      if (!UserDataManager::LocalData().ChattingRecordData.StoryRecords.count(role)) return;
      SavePoint now{Stored(role), ChattingRecordSystem::Instance().GetRoleVariantRecords(role), Lines(*runner)};
      if (!points.empty() && Same(now.record, points.back().record) && now.choices == points.back().choices &&
          now.expected == points.back().expected)
        return;
      points.push_back(std::move(now));
    };
    player.PlayToEnd(runner, [&] { Tick(); }, note);
    ASSERT_TRUE(runner->IsFinished()) << "stopped at chapter " << runner->CurrentChapterIndex() << " entry "
                                      << runner->CurrentEntryIndex() << " message " << runner->CurrentMsgIndex();
    EXPECT_EQ(Stored(role).ChapterId, chapterCount + 1);
    const std::vector<Line> whole = Lines(*runner);
    EXPECT_GT(whole.size(), 20u);
    ASSERT_GT(points.size(), 5u);

    // A restart at every saved point rebuilds what the player had seen; from some of them
    // the story is played on to the end again.
    for (size_t p = 0; p < points.size(); ++p) {
      SCOPED_TRACE(testing::Message() << "saved point " << p << ": chapter " << points[p].record.ChapterId << " entry "
                                      << points[p].record.Order << " message " << points[p].record.MessageIndex);
      Restart();
      UserDataManager::LocalData().ChattingRecordData.StoryRecords[role] = points[p].record;
      auto& records = ChattingRecordSystem::Instance();
      records.RemoveRoleVariantRecord(role);
      for (const auto& [key, index] : points[p].choices) records.SetRoleVariantRecord(role, key, index);
      Launch();
      Player resumedPlayer(role);
      resumedPlayer.Listen();
      auto resumed = RunnerOf(role);
      ASSERT_TRUE(resumed);
      ASSERT_EQ(Lines(*resumed), points[p].expected);
      if (p % 40 == 7 || p + 1 == points.size()) {
        resumedPlayer.PlayToEnd(resumed, [&] { Tick(); }, [] {});
        EXPECT_EQ(Lines(*resumed), whole);
      }
    }
    Restart();
    Launch();
  }
  EXPECT_FALSE(Logged("story step failed")) << (errors.empty() ? std::string() : errors.front());
}
