/*
 * Plays a scripted story in the terminal by driving the client's message runner and printing what
 * it announces. Start loads the characters, saves a start position if one is asked for, registers
 * the listeners and fetches the runner; Loop then advances engine frames until the story ends,
 * stalls, is interrupted or runs out of input. Listeners print lines or leave work in _offer,
 * _picks and _dateChoices, which Loop and PlayDate handle by reading the player's numbers. Dates
 * run in PlayDate, one tap at a time, and control then returns to the chat.
 */
#include "tools/story/story_player.h"

#include <deque>
#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "client/characters/role_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/new_timer_manager.h"
#include "client/core/timer_manager.h"
#include "client/data/chatting_record_system.h"
#include "client/data/user_data_manager.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/story_start.h"
#include "tools/story/date_config.h"
#include "tools/story/package_files.h"
#include "tools/story/play_environment.h"
#include "tools/story/terminal_text.h"

namespace solvane::story {

namespace {

// With no timer running and nothing to answer, the story has stopped by itself after this
// long (engine seconds); with timers running, after kIdleLimit without a line.
constexpr double kStallAfter = 3.0;
constexpr double kIdleLimit = 90.0;
// Reading time per date line at real pace (the window waits for a tap).
constexpr double kDateLinePause = 1.5;

// A missing or unreadable file gives the same empty list as a config without "order", so play goes
// on without it.
std::vector<std::string> EmojiOrder(const PackageFiles& files) {
  EmojisNameConfig config;
  std::string error;
  std::optional<std::string> text = files.ReadAddress("EmojisName");
  if (!text || !ReadJson(*text, config, error)) return {};
  auto it = config.lists.find("order");
  return it == config.lists.end() ? std::vector<std::string>{} : it->second;
}

// Without a DateConfig there are no entries, and DateBackground answers "(none)".
std::vector<DateEntry> DateEntries(const PackageFiles& files) {
  std::vector<DateEntry> entries;
  std::string error;
  std::optional<std::string> text = files.ReadAddress("DateConfig");
  if (text) ReadDateConfig(*text, entries, error);
  return entries;
}

// The app's log lines without their rich-text colour markup.
std::string PlainLogLine(std::string line) {
  // After an erase the search resumes at the same position, because the rest of the line has moved
  // there. "<color=red>Hi</color>" becomes "Hi</color>" here and "Hi" in the next loop, where 8 is
  // the length of the closing tag.
  for (size_t open = line.find("<color="); open != std::string::npos; open = line.find("<color=", open)) {
    size_t close = line.find('>', open);
    if (close == std::string::npos) break;
    line.erase(open, close + 1 - open);
  }
  for (size_t end = line.find("</color>"); end != std::string::npos; end = line.find("</color>", end)) line.erase(end, 8);
  return line;
}

// Stands in for the chat screen and the date window.
class TerminalPlayer {
 public:
  TerminalPlayer(const PlayOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
      : _options(options), _in(in), _out(out), _err(err), _files(PackageFiles::Scan(options.packageDir)),
        _text(EmojiOrder(_files)), _dates(DateEntries(_files)) {}

  int Run() {
    // The environment lives only as long as this call. _env is set back to null before it goes,
    // and Active checks for that.
    PlayEnvironment env(_options.packageDir, [this](const std::string& line) { _err << "log: " << PlainLogLine(line) << "\n"; });
    _env = &env;
    _out << std::unitbuf;  // each line shows when it is said, also through a pipe
    int status = Start();
    if (status == 0) status = Loop();
    _out.flush();
    _env = nullptr;
    return status;
  }

 private:
  // ---- setting up, as start-up does ----

  int Fail(const std::string& why) {
    _err << "solvane-story: " << why << "\n";
    return 1;
  }

  int Start() {
    std::string why;
    if (!_files.Exists()) return Fail("no package folder " + _options.packageDir);
    if (!_env->Ready(why)) return Fail(why);
    UserDataManager::LocalData().BasicData.UserName = _options.playerName;
    auto& roles = RoleManager::Instance();
    // The models must be loaded before Init and before the lookup by name below.
    if (!_env->AwaitVoid(roles.LoadAllRoleModelsAsync(), why)) return Fail("cannot read the characters: " + why);
    roles.Init();
    _role = roles.GetRoleModel(_options.character);
    if (!_role) return Fail("no character named '" + _options.character + "' in " + _options.packageDir);
    if (_role->IsAI()) return Fail(_options.character + " is an AI character: only scripted characters have a story");
    if (_role->Chapters.empty()) return Fail(_options.character + " has no chapters");
    roles.GetRoleContact(_role->Name);  // matched, as far as the story knows: favor is kept from the start
    // The terminal shows emoji by key; their pictures play no part.
    EmojiManager::Instance().SetSpriteLoader([](const std::string&) { return engine::TexturePtr(); });
    _env->AwaitVoid(EmojiManager::Instance().LoadEmojiConfigAsync(), why);
    MessageHandlerManager::Instance().SetChatScreenOpener([](const std::string&) {});
    std::string startAt;
    // Either option is enough to start part-way. The position has to be saved before the runner is
    // fetched, since the runner starts from the saved record.
    if (!_options.startChapter.empty() || !_options.startEntry.empty()) {
      std::optional<StoryRecorde> start = StartPosition(why);
      if (!start) return Fail(why);
      ChattingRecordSystem::Instance().SaveStoryRecord(_role->Name, *start);
      startAt = fmt::format(" from {} entry {}", start->ChapterName, _startEntryLabel);
    }
    // Registered before the runner is fetched so that nothing sent meanwhile is missed. Until
    // _runner is set, PrintNewLines prints nothing and leaves _printed alone, and the OnLine
    // listener does not advance the story.
    Listen();
    std::optional<std::shared_ptr<MessageHandler>> runner =
        _env->Await(MessageHandlerManager::Instance().GetMessageHandler(_options.character), why);
    // Two failures meet here: the wait itself gave no result, or it gave a null handler.
    if (!runner || !*runner) return Fail("cannot start the story of " + _options.character + (why.empty() ? "" : ": " + why));
    _runner = *runner;
    // Started part-way: the history before the start point is not played again.
    if (!startAt.empty()) _printed = _runner->CurrentMessageList().size();
    _out << fmt::format("=== {}: {} chapter(s){}. Choose by number; an empty line passes a reaction. ===\n",
                        _role->Name, _role->Chapters.size(), startAt);
    return 0;
  }

  // The saved position the runner starts from: the chapter (a number in Chapters or a name)
  // and the entry (an "order" label) asked for; std::nullopt with `why` when there is none.
  std::optional<StoryRecorde> StartPosition(std::string& why) {
    std::optional<StoryStart> start = ResolveStoryStart(
        _role->Name, _role->Chapters, _options.startChapter, _options.startEntry,
        [this](const std::string& name) { return _files.ReadAddress(name); }, why);
    if (!start) return std::nullopt;
    // Kept for the opening banner, which Start prints after this returns.
    _startEntryLabel = start->entryLabel;
    return start->record;
  }

  // Each registration gets its own heap byte, whose address tells it apart from the others.
  // Holding it by unique_ptr keeps that address fixed when _tags grows.
  void On(EMessageSubject subject, std::function<void(const MsgParams&)> handler) {
    _tags.push_back(std::make_unique<char>());
    MsgEventCenter::Instance().Register(subject, MsgListener::Make(this, _tags.back().get(), std::move(handler)));
  }

  // Param gives an optional, so an event without a name in first place compares unequal and is
  // ignored.
  bool Mine(const MsgParams& p) const { return Param<std::string>(p, 0) == _role->Name; }

  void Listen() {
    On(EMessageSubject::RefreshMsg, [this](const MsgParams& p) {
      if (Mine(p)) PrintNewLines();
    });
    // The offer is only stored; Loop answers it after the reactions in _picks. A newer offer
    // replaces one still waiting.
    On(EMessageSubject::RefreshMsgOption, [this](const MsgParams& p) {
      _offer = p;
      Active();
    });
    On(EMessageSubject::OffLine, [this](const MsgParams& p) {
      if (!Mine(p)) return;
      _out << fmt::format("({} is offline; back in {} s)\n", _role->Name, MessageHandler::kOfflineSeconds);
      Active();
    });
    On(EMessageSubject::OnLine, [this](const MsgParams& p) {
      if (!Mine(p)) return;
      _out << fmt::format("({} is online again)\n", _role->Name);
      Active();
      // During a date this must not happen: there PlayDate moves the runner on with its own taps.
      if (_runner && !_runner->IsDate) _runner->HandleNextMsg();  // as the open chat screen does
    });
    On(EMessageSubject::FavorUp, [this](const MsgParams& p) {
      _out << fmt::format("    (favor {}/100)\n", Param<int>(p, 1).value_or(0));
    });
    On(EMessageSubject::FavorFull, [this](const MsgParams& p) {
      _out << fmt::format("    (favor full: a reward; now {}/100)\n", Param<int>(p, 1).value_or(0));
    });
    // The date window.
    auto line = [this](const char* format) {
      return [this, format](const MsgParams& p) {
        auto m = Param<MessagePtr>(p, 0);
        if (!m || !*m) return;
        _out << fmt::format(fmt::runtime(format), fmt::arg("role", _role->Name), fmt::arg("player", _options.playerName),
                            fmt::arg("text", (*m)->phrase));
        // Tells PlayDate that the tap produced something to read.
        _dateLineShown = true;
      };
    };
    On(EMessageSubject::ShowMateDialog, line("{role}: {text}\n"));
    On(EMessageSubject::ShowUserDialog, line("{player}: {text}\n"));
    On(EMessageSubject::ShowBubble, line("{role} (thinking): {text}\n"));
    On(EMessageSubject::ShowNarrator, line("* {text} *\n"));
    // Only stored; PlayDate asks for the choice before its next tap.
    On(EMessageSubject::ShowUserChoose, [this](const MsgParams& p) {
      if (auto variants = Param<std::vector<MessageVariant>>(p, 0)) _dateChoices = *variants;
    });
    On(EMessageSubject::DateChangeBack, [this](const MsgParams&) {
      if (_runner && _runner->IsDate) _out << "[scene " << DateBackground() << "]\n";
    });
    On(EMessageSubject::ExitData, [this](const MsgParams&) { _dateOver = true; });
  }

  // ---- the chat screen ----

  bool Interrupted() const { return _options.interrupted && *_options.interrupted; }

  int Loop() {
    // Taken after Start, so the time spent loading does not count as story time.
    _storyStart = _env->EngineTime();
    if (!_runner->IsDate) _runner->HandleNextMsg();  // the chat screen opens
    Active();
    for (;;) {
      if (Interrupted()) return InterruptedAt();
      // Reactions are asked first, ahead of the end test and of any offer, so that a pick on the
      // very last line still gets its turn.
      while (!_picks.empty()) {
        size_t index = _picks.front();
        _picks.pop_front();
        if (!PickEmoji(index)) return InputEnded();
      }
      // A finished runner may still have an offer open; the end waits until it is answered.
      if (_runner->IsFinished() && !_offer) {
        _out << fmt::format("=== The end of {}'s story ===\n", _role->Name);
        if (_options.timing)
          _out << fmt::format("(story time: {:.1f} s of the runner's pauses and waits)\n", _env->EngineTime() - _storyStart);
        return 0;
      }
      // The chat screen offers a date only while the character is online.
      if (_runner->IsDate && Online()) {
        // -1 means the date is over and play goes on; anything from 0 up is an exit status. If the
        // next chapter is a date too, the chat step is skipped and the loop comes straight back
        // here.
        int status = PlayDate();
        if (status >= 0) return status;
        if (!_runner->IsDate) _runner->HandleNextMsg();  // the chat screen opens again
        continue;
      }
      if (_offer) {
        // Taken out and cleared before Answer runs, because answering moves the runner on and may
        // bring in a new offer; clearing afterwards would throw that one away.
        MsgParams offer = std::move(*_offer);
        _offer.reset();
        if (!Answer(offer)) return InputEnded();
        continue;
      }
      _env->Frame(!_options.fast);
      const double idle = _env->EngineTime() - _lastActivity;
      // A running timer means the runner may just be pausing, so silence alone is no stall. After
      // 4 quiet seconds the story counts as stopped if no timer runs, but goes on if one does,
      // until more than 90 seconds have passed.
      const bool waiting = TimerManager::Instance().Timing() ||
                           (NewTimerManager::Exists() && NewTimerManager::Instance().HasMoments());
      if ((!waiting && idle > kStallAfter) || idle > kIdleLimit) return Stalled();
    }
  }

  // A character without a contact record counts as online.
  bool Online() {
    const RoleContactData* contact = RoleManager::Instance().GetRoleContact(_role->Name);
    return !contact || contact->Online;
  }

  // Restarts the idle clock that Loop compares with its two limits.
  void Active() { _lastActivity = _env ? _env->EngineTime() : 0; }

  // Uses _runner without a check, so it may be called only after Start has succeeded.
  std::string Where() const {
    return fmt::format("chapter {} of {} ({}), entry {}, message {}", _runner->CurrentChapterIndex(), _role->Chapters.size(),
                       _runner->GetCurrentChapterName(), _runner->CurrentEntryIndex(), _runner->CurrentMsgIndex());
  }

  int InputEnded() {
    // A read can also end because of an interrupt; testing for that first gives status 130 instead
    // of 0.
    if (Interrupted()) return InterruptedAt();
    _out << "(input ended at " << Where() << ")\n";
    return 0;
  }

  int InterruptedAt() {
    _out << "(interrupted at " << Where() << ")\n";
    // Shells by convention report 128 plus the signal number, and SIGINT is 2.
    return 130;
  }

  int Stalled() { return Fail("the story stopped by itself at " + Where()); }

  void PrintNewLines() {
    Active();
    const auto& list = _runner ? _runner->CurrentMessageList() : std::vector<MessagePtr>{};
    // _printed is the first history position not yet shown, so a line appears once however often
    // RefreshMsg is sent. With _printed at 3 and 5 messages, positions 3 and 4 are printed and it
    // stops at 5.
    for (; _printed < list.size(); ++_printed) {
      const MessageBase& m = *list[_printed];
      const bool player = m.type == "User";
      const std::string& speaker = player ? _options.playerName : _role->Name;
      std::string text = m.IsPhoto() ? "[photo " + m.photoId + "]" : _text.Phrase(m.phrase, _role->Name);
      if (m.IsPhoto() && !player && m.price > 0) text += fmt::format(" (locked: {} gems)", m.price);
      switch (m.Kind()) {
        case MsgOrderType::Bubble: _out << speaker << " (thinking): " << text << "\n"; break;
        case MsgOrderType::Description: _out << "* " << text << " *\n"; break;
        default: _out << speaker << ": " << text << "\n"; break;
      }
      if (m.emojis->size() == 1) {
        const MessageEmoji& e = m.emojis->front();
        _out << "    reaction " << TerminalText::Emoji(e.type) << "\n";
      } else if (m.emojis->size() >= 2) {
        // The pick is not asked here, inside an event handler; Loop asks once the event has been
        // dealt with.
        _picks.push_back(_printed);
      }
    }
  }

  // The favor is shown only next to a price: Cost(20, 3) gives " [20 gems, +3 favor]", while
  // Cost(0, 3) gives nothing.
  static std::string Cost(int price, int rp) {
    if (price <= 0) return "";
    return rp > 0 ? fmt::format(" [{} gems, +{} favor]", price, rp) : fmt::format(" [{} gems]", price);
  }

  // Reads a number from 1 to `count`: its index, -1 for an empty line when `mayPass`, or
  // std::nullopt at the end of the input.
  std::optional<int> ReadChoice(int count, bool mayPass) {
    for (;;) {
      _out << (mayPass ? fmt::format("  [1-{}, Enter passes] > ", count) : fmt::format("  [1-{}] > ", count));
      _out.flush();
      std::string line;
      if (!std::getline(_in, line)) {
        if (_options.echoInput) _out << "\n";
        return std::nullopt;
      }
      // Input with Windows line ends leaves a carriage return, which would otherwise keep an empty
      // line from counting as a pass.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (_options.echoInput) _out << line << "\n";
      if (line.empty() && mayPass) return -1;
      try {
        size_t used = 0;
        // stoi throws on text, on an empty line and on numbers too large for int; the catch lets
        // the loop ask again. It would also read "2x" as 2, so `used` must cover the whole line.
        // With a count of 3, "2" returns 1 and "4" is refused.
        int n = std::stoi(line, &used);
        if (used == line.size() && n >= 1 && n <= count) return n - 1;
      } catch (const std::exception&) {
      }
      _out << fmt::format("  type a number from 1 to {}\n", count);
    }
  }

  // Returns false only when the input has ended; an empty offer counts as answered.
  bool Answer(const MsgParams& offer) {
    auto messages = Param<std::vector<MessagePtr>>(offer, 0).value_or(std::vector<MessagePtr>{});
    const bool variative = Param<bool>(offer, 1).value_or(false);
    const std::string key = Param<std::string>(offer, 2).value_or("");
    if (messages.empty()) return true;
    // An offer that is not variative has nothing to choose, so its first message is said without
    // asking.
    int index = 0;
    if (variative) {
      for (size_t i = 0; i < messages.size(); ++i) {
        const MessageBase& m = *messages[i];
        const std::string text = m.IsPhoto() ? "[photo " + m.photoId + "]" : _text.Phrase(m.phrase, _role->Name);
        _out << fmt::format("  {}) {}{}\n", i + 1, text, Cost(m.price, m.rp));
      }
      std::optional<int> chosen = ReadChoice(static_cast<int>(messages.size()), false);
      if (!chosen) return false;
      index = *chosen;
    }
    MessagePtr message = messages[static_cast<size_t>(index)];
    // Set before the message joins the history, because PrintNewLines picks the speaker by this
    // type.
    message->type = "User";
    if (variative) {
      // The record holds the index counted from 0, unlike the reaction record in PickEmoji, which
      // counts from 1. The branch is selected before the chosen line is added.
      ChattingRecordSystem::Instance().SetRoleVariantRecord(_role->Name, key, index);
      _runner->SelectVariant(index);
    }
    MsgEventCenter::Instance().Send(EMessageSubject::NoneMsgOption);
    _runner->AddNewMsgPop(message);
    // Gems are not counted here: a priced line is always affordable, and grants its favor.
    if (message->price > 0) RoleManager::Instance().ProveFavor(_role->Name, message->rp, false);
    Active();
    return true;
  }

  bool PickEmoji(size_t index) {
    const auto& list = _runner->CurrentMessageList();
    // A position beyond the history is skipped as if the player had passed.
    if (index >= list.size()) return true;
    const auto& emojis = *list[index]->emojis;
    std::string options;
    // At most two reactions are shown, and ReadChoice below gets the same limit, so a number that
    // was not listed cannot be chosen.
    for (size_t k = 0; k < 2 && k < emojis.size(); ++k)
      options += fmt::format("  {}) {}{}", k + 1, TerminalText::Emoji(emojis[k].type), Cost(emojis[k].price, emojis[k].rp));
    _out << "    react:" << options << "\n";
    std::optional<int> chosen = ReadChoice(static_cast<int>(std::min<size_t>(2, emojis.size())), true);
    if (!chosen) return false;
    // Passing leaves no record and brings no favor.
    if (*chosen < 0) return true;
    const MessageEmoji& e = emojis[static_cast<size_t>(*chosen)];
    // Stored counted from 1: the first reaction is saved as 1, the second as 2.
    ChattingRecordSystem::Instance().SetRoleEmojiRecord(_role->Name, _runner->GetMsgId(static_cast<int>(index)), *chosen + 1);
    _out << "    reaction " << TerminalText::Emoji(e.type) << "\n";
    RoleManager::Instance().ProveFavor(_role->Name, e.rp, false);
    Active();
    return true;
  }

  // ---- the date window ----

  std::string DateBackground() const {
    const std::vector<std::string> dates = DateChapters(_role->Chapters);
    const std::string chapter = _runner->GetCurrentChapterName();
    // The chapter's place among the character's dates selects the background slot: the second date
    // has d = 1 and takes the first name in DateBg[1]. Only slots 0 to 2 are looked at, so a later
    // date shows "(none)".
    for (size_t d = 0; d < dates.size() && d < 3; ++d) {
      if (dates[d] != chapter) continue;
      for (const auto& e : _dates)
        if (e.Name == _role->Name && !e.DateBg[d].empty()) return e.DateBg[d].front();
    }
    return "(none)";
  }

  void Pause(double seconds) {
    // The wait is measured in engine time and moves forward only through Frame; an interrupt cuts
    // it short.
    const double until = _env->EngineTime() + seconds;
    while (_env->EngineTime() < until && !Interrupted()) _env->Frame(true);
  }

  // Plays the date to its end: -1 when it ended, otherwise the exit status to stop with.
  int PlayDate() {
    _out << "=== Date: " << _runner->GetCurrentChapterName() << " ===\n";
    // Both are cleared so that nothing left from an earlier date ends this one or asks an old
    // question.
    _dateOver = false;
    _dateChoices.reset();
    int quiet = 0;
    while (!_dateOver) {
      if (Interrupted()) return InterruptedAt();
      // A waiting choice is settled first, and the tap below then leads into the chosen branch.
      if (_dateChoices) {
        std::vector<MessageVariant> choices = std::move(*_dateChoices);
        _dateChoices.reset();
        for (size_t i = 0; i < choices.size(); ++i) _out << fmt::format("  {}) {}\n", i + 1, choices[i].phrase);
        std::optional<int> chosen = ReadChoice(static_cast<int>(choices.size()), false);
        if (!chosen) return InputEnded();
        _runner->SelectVariant(*chosen);
      }
      // Cleared right before the tap, so that afterwards it speaks for this tap alone.
      _dateLineShown = false;
      _runner->HandleDateMsg();  // one tap
      Active();
      if (_dateOver) break;
      if (_dateLineShown) {
        // `quiet` counts taps that bring neither a line nor a choice. Three in a row are allowed
        // for and the fourth is a stall; a line resets the count, while a choice leaves it as it
        // is.
        quiet = 0;
        if (!_options.fast) Pause(kDateLinePause);
      } else if (!_dateChoices && ++quiet > 3) {
        return Stalled();
      }
    }
    _out << "=== The date is over ===\n";
    return -1;
  }

  // These four are references, so the caller's objects must outlive the player.
  const PlayOptions& _options;
  std::istream& _in;
  std::ostream& _out;
  std::ostream& _err;
  // Declared before _text and _dates because their initialisers read from it; members are
  // initialised in declaration order.
  PackageFiles _files;
  TerminalText _text;
  std::vector<DateEntry> _dates;
  PlayEnvironment* _env = nullptr;
  RoleModelPtr _role;
  std::shared_ptr<MessageHandler> _runner;
  std::vector<std::unique_ptr<char>> _tags;  // one listener identity per subject
  size_t _printed = 0;
  double _storyStart = 0;  // engine time when the chat opened
  std::string _startEntryLabel;
  // The latest reply offer, empty when there is nothing to answer.
  std::optional<MsgParams> _offer;
  std::deque<size_t> _picks;  // history positions whose two reactions wait for a pick
  std::optional<std::vector<MessageVariant>> _dateChoices;
  bool _dateLineShown = false;
  bool _dateOver = false;
  double _lastActivity = 0;
};

}  // namespace

// Gives the exit status: 0 when the story or the input ends, 1 for a failure or a stall, 130 after
// an interrupt. The player is a temporary that lives for this one call, so holding references to
// the arguments is enough.
int PlayStory(const PlayOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  return TerminalPlayer(options, in, out, err).Run();
}

}  // namespace solvane::story
