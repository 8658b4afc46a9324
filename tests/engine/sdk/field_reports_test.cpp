// Field reports: crashes from the crash log go into the analytics queue once and are marked;
// caught exceptions are reported under a per-process limit; texts are cut to size.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/crash_reporter.h"
#include "engine/sdk/field_reports.h"
#include "engine/task/tasks.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The fixture watches the queue through a listener instead of a receiver. The listener and its
// list stay in place across Shutdown and Init, so a test that restarts analytics sees the records
// queued by all its runs together, and a crash reported twice would show up twice.
class FieldReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::BindToCurrentThread();
    MainThread::Drain();
    TaskScheduler::Reset();
    AppInfo::Set({"Test App", "org.example.testapp", "7.8.9", "testapp"});
    RealClock::Freeze(1000);
    Log::SetStderr(false);
    dir = fs::temp_directory_path() / ("solvane-field-reports-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The folder is made here because tests write crash.log into it before analytics has started.
    fs::create_directories(dir);
    DataFolder::Set(dir.string());
    // The limits and any waiting exceptions belong to the process, which the tests of one run may
    // share, so they are cleared before and after each test.
    FieldReports::Reset();
    // Registered before analytics starts, so that no record of the first run is missed. It
    // captures this and has to be removed in TearDown.
    listener = Analytics::AddListener([this](const AnalyticsRecord& r) { queued.push_back(r); });
  }
  void TearDown() override {
    Analytics::RemoveListener(listener);
    Analytics::Shutdown();
    FieldReports::Reset();
    TaskScheduler::Reset();
    MainThread::Drain();
    RealClock::Unfreeze();
    Log::SetStderr(true);
    fs::remove_all(dir);
  }
  // Analytics as a fresh process starts it, shipping nothing (the queue is what is checked).
  static void StartAnalytics() {
    AnalyticsSettings s;
    // With nothing shipped, no record leaves the queue, and PendingCount is the number queued over
    // all runs of a test.
    s.autoShip = false;
    Analytics::Init(s);
  }
  std::string LogPath() const { return (dir / "crash.log").string(); }
  // Binary mode keeps the bytes as given, which matters because the marks in the log are byte
  // offsets. The temporary stream closes at the end of the statement, so the text is in the file
  // before anyone reads it.
  void AppendLog(const std::string& text) const { std::ofstream(LogPath(), std::ios::app | std::ios::binary) << text; }
  std::string ReadLog() const {
    std::ifstream in(LogPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<AnalyticsRecord> Named(const std::string& name) const {
    std::vector<AnalyticsRecord> out;
    for (const auto& r : queued)
      if (r.name == name) out.push_back(r);
    return out;
  }
  // A missing property gives a visible text instead of an exception, so a failed check shows what
  // was absent. A property of another type still throws from std::get.
  static std::string Text(const AnalyticsRecord& r, const std::string& key) {
    auto it = r.properties.find(key);
    return it == r.properties.end() ? "<none>" : std::get<std::string>(it->second.value());
  }
  static int64_t Number(const AnalyticsRecord& r, const std::string& key) {
    auto it = r.properties.find(key);
    // Counts start at 1, so -1 cannot be mistaken for a real one.
    return it == r.properties.end() ? -1 : std::get<int64_t>(it->second.value());
  }

  fs::path dir;
  uint64_t listener = 0;
  std::vector<AnalyticsRecord> queued;
};

// Holds both forms of entry: one with a time and a kind, and a bare signal line with neither. The
// blank lines between them belong to no backtrace.
const char* const kTwoCrashes =
    "2026-12-30 08:15:02 crash: uncaught exception: vector::at\n"
    "./solvane(+0x1234) [0x55]\n"
    "/lib/libc.so.6(abort+0x10) [0x7f]\n"
    "\n"
    "fatal signal 11\n"
    "./solvane(+0x99) [0x56]\n"
    "\n";

TEST(CrashLog, EntriesMarksAndOddLinesAreRead) {
  // Only the first entry's texts are compared; the entry count shows whether later lines opened an
  // entry of their own. reportedUpTo is the number from the last complete mark, or 0 without one.
  struct Case {
    const char* text;
    size_t entries;
    size_t reportedUpTo;
    const char* firstMessage;
    const char* firstOccurred;
    const char* firstBacktrace;
  };
  // The kind crash is dropped from the message, while error stays in front of it. A time such as
  // 2026-01-02 03:04:05 becomes 2026-01-02T03:04:05Z. A line whose time is malformed opens no
  // entry and falls into the backtrace of the one before, and a torn last frame is given a line
  // end.
  const Case cases[] = {
      {"", 0, 0, "", "", ""},
      {kTwoCrashes, 2, 0, "uncaught exception: vector::at", "2026-12-30T08:15:02Z",
       "./solvane(+0x1234) [0x55]\n/lib/libc.so.6(abort+0x10) [0x7f]\n"},
      // Another kind keeps its name; a bare old signal line has no time.
      {"2026-01-02 03:04:05 error: disk full\n", 1, 0, "error: disk full", "2026-01-02T03:04:05Z", ""},
      {"fatal signal 6\nframe\n", 1, 0, "fatal signal 6", "", "frame\n"},
      // Lines before the first entry are not an entry; the last mark counts.
      {"stray\n#reported 5\n2026-01-02 03:04:05 crash: x\n#reported 12\n", 1, 12, "x", "2026-01-02T03:04:05Z", ""},
      // A torn last line (the process died while writing) is still read; a torn mark is not a mark.
      {"2026-01-02 03:04:05 crash: fatal signal 11\n./solvane(+0x", 1, 0, "fatal signal 11", "2026-01-02T03:04:05Z",
       "./solvane(+0x\n"},
      {"2026-01-02 03:04:05 crash: y\n#reported 1x\n", 1, 0, "y", "2026-01-02T03:04:05Z", ""},
      // Windows line ends and a malformed time.
      {"2026-01-02 03:04:05 crash: z\r\nf\r\n2026-1-02 03:04:05 crash: no\n", 1, 0, "z", "2026-01-02T03:04:05Z",
       "f\n2026-1-02 03:04:05 crash: no\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CrashLogContents log = ParseCrashLog(c.text);
    ASSERT_EQ(log.entries.size(), c.entries);
    EXPECT_EQ(log.reportedUpTo, c.reportedUpTo);
    // Without entries there is no first one to look at.
    if (c.entries == 0) continue;
    EXPECT_EQ(log.entries[0].message, c.firstMessage);
    EXPECT_EQ(log.entries[0].occurred, c.firstOccurred);
    EXPECT_EQ(log.entries[0].backtrace, c.firstBacktrace);
  }
  CrashLogContents two = ParseCrashLog(kTwoCrashes);
  // The offset is the byte position of the entry's first line, so it can be compared with the byte
  // position in a mark.
  EXPECT_EQ(two.entries[1].offset, std::string(kTwoCrashes).find("fatal signal 11"));
}

TEST(CrashLog, TextsAreCutToSizeAtALineEnd) {
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  };
  const std::string eAcute = "\xC3\xA9";
  // The line end and [cut] take 6 bytes of the limit. With a limit of 18, 12 bytes remain, which
  // end inside frame 2, so the cut goes back to the end of frame 1. With 16, 10 remain, so ten x
  // fit; in the next case the tenth byte is the first half of a two-byte character, so only nine
  // do. A limit of 3 has no room for the marker, and the text is simply cut.
  const Case cases[] = {
      {"short", 10, "short"},
      {"frame 1\nframe 2\nframe 3\n", 18, "frame 1\n[cut]"},
      {std::string(30, 'x'), 16, std::string(10, 'x') + "\n[cut]"},
      // One long line is cut between characters, never inside one.
      {std::string(9, 'x') + eAcute + std::string(10, 'y'), 16, std::string(9, 'x') + "\n[cut]"},
      {"abcdef", 3, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string cut = FieldReports::Truncate(c.text, c.limit);
    EXPECT_EQ(cut, c.expected);
    // The limit covers the marker too, so a cut text never ends up longer than allowed.
    EXPECT_LE(cut.size(), c.limit);
  }
}

TEST_F(FieldReportsTest, EachCrashIsQueuedOnceAndTheLogIsMarked) {
  AppendLog(kTwoCrashes);
  StartAnalytics();
  // The result is the number of crashes queued by this call, not the number in the log.
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 2);
  auto crashes = Named("CrashReport");
  ASSERT_EQ(crashes.size(), 2u);
  EXPECT_EQ(crashes[0].kind, "report");
  EXPECT_EQ(Text(crashes[0], "message"), "uncaught exception: vector::at");
  EXPECT_EQ(Text(crashes[0], "occurred"), "2026-12-30T08:15:02Z");
  EXPECT_EQ(Text(crashes[0], "backtrace"), "./solvane(+0x1234) [0x55]\n/lib/libc.so.6(abort+0x10) [0x7f]\n");
  EXPECT_EQ(Text(crashes[0], "app_version"), "7.8.9");
  EXPECT_EQ(Text(crashes[1], "message"), "fatal signal 11");
  EXPECT_EQ(crashes[0].properties.size(), 4u) << "message, backtrace, app_version, occurred and nothing else";
  // The mark holds the length of the log as it was read, so whatever is appended later lies beyond
  // it.
  EXPECT_NE(ReadLog().find("#reported " + std::to_string(std::string(kTwoCrashes).size())), std::string::npos);

  // The next process: the reports are still queued, and none is queued again.
  Analytics::Shutdown();
  StartAnalytics();
  EXPECT_EQ(Analytics::PendingCount(), 2u) << "the queue journal holds them";
  // Two separate things are checked here: the queue brought both reports back, and the mark in the
  // log keeps them from being queued a second time.
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
  EXPECT_EQ(Named("CrashReport").size(), 2u);

  // A crash after that goes out alone; a log replaced by a shorter one is read from its start.
  AppendLog("2026-12-31 10:00:00 crash: fatal signal 6\nf\n\n");
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 1);
  EXPECT_EQ(Text(Named("CrashReport").back(), "message"), "fatal signal 6");
  // The mark is kept in the log itself, so it goes away with the file and cannot hide crashes in
  // the new one.
  fs::remove(LogPath());
  AppendLog("2026-12-31 11:00:00 crash: new\n");
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 1);
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
  // Two from the first log, one appended and one from the new file.
  EXPECT_EQ(Analytics::PendingCount(), 4u);
}

TEST_F(FieldReportsTest, CrashesWaitUntilTheQueueCanTakeThem) {
  AppendLog(kTwoCrashes);
  // The log may be marked only once the queue has taken the reports. A mark written now would lose
  // both crashes.
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0) << "analytics not started";
  EXPECT_EQ(ReadLog(), kTwoCrashes) << "nothing marked";
  // A missing log is the normal state of a program that has not crashed, and counts as nothing to
  // send.
  EXPECT_EQ(FieldReports::SendPendingCrashes((dir / "missing.log").string()), 0);

  // A torn last line: the mark goes on a line of its own.
  AppendLog("2026-12-31 10:00:00 crash: fatal signal 7\n./solvane(+0x");
  StartAnalytics();
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 3);
  // The log ended in the middle of a line, so a line end is written before the mark. The position
  // of that line end is the old length of the log, which is the number the mark must hold.
  EXPECT_EQ(ParseCrashLog(ReadLog()).reportedUpTo, ReadLog().rfind("\n#reported"))
      << "the mark covers the whole log as it was read";
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
}

TEST_F(FieldReportsTest, ALongLogGoesOverSeveralStartsInOrder) {
  // Two full rounds and a rest of three, so the calls below return the maximum twice, then 3, then
  // 0. Each mark may cover only what its own call queued, or the remaining crashes would be
  // skipped.
  const int crashes = FieldReports::kMaxCrashReportsPerStart * 2 + 3;
  for (int i = 0; i < crashes; ++i) AppendLog("2026-12-30 08:00:00 crash: crash " + std::to_string(i) + "\nframe\n\n");
  StartAnalytics();
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), FieldReports::kMaxCrashReportsPerStart);
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), FieldReports::kMaxCrashReportsPerStart);
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 3);
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
  auto reports = Named("CrashReport");
  ASSERT_EQ(reports.size(), static_cast<size_t>(crashes));
  // The oldest crashes go first, and the order holds across the rounds.
  for (int i = 0; i < crashes; ++i) EXPECT_EQ(Text(reports[i], "message"), "crash " + std::to_string(i));
}

TEST_F(FieldReportsTest, ALongLogIsShortenedWithoutLosingOrRepeatingACrash) {
  const std::string frames(400, 'f');
  int crashes = 0;
  // Each entry carries a frame of 400 bytes, so the log grows past twice the size at which it may
  // be shortened without needing very many entries.
  while (ReadLog().size() <= 2 * FieldReports::kCompactLogBytes)
    AppendLog("2026-12-30 08:00:00 crash: old " + std::to_string(crashes++) + "\n" + frames + "\n\n");
  StartAnalytics();
  // One call takes only a limited number of crashes, so this repeats until a call finds nothing
  // more. The log may be rewritten on the way, between rounds that still have entries to send.
  while (FieldReports::SendPendingCrashes(LogPath()) > 0) {
  }
  auto reports = Named("CrashReport");
  ASSERT_EQ(reports.size(), static_cast<size_t>(crashes)) << "every crash once, over several starts";
  // Dropping entries moves the rest of the log forward. A mark left at its old offset would skip
  // or repeat crashes, and this check of number and order would show it.
  for (int i = 0; i < crashes; ++i) EXPECT_EQ(Text(reports[i], "message"), "old " + std::to_string(i));
  EXPECT_LE(ReadLog().size(), FieldReports::kCompactLogBytes) << "the reported entries were dropped";

  // A new crash after the rewrite goes out alone, and only once.
  AppendLog("2026-12-31 09:00:00 crash: new\nframe\n\n");
  // The mark must fit the shortened file as well: exactly this entry has to lie beyond it.
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 1);
  EXPECT_EQ(Text(Named("CrashReport").back(), "message"), "new");
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
}

// The crash handler in a real process that dies: one entry per crash, with its time, and the
// next start reports exactly those.
TEST_F(FieldReportsTest, ARealCrashIsRecordedOnceAndReported) {
  // The first child dies of an exception, the second of a signal. Both write to the same log, so
  // their entries follow each other.
  for (int how : {0, 1}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Installed only in the child, so the handlers of the process that runs the tests stay as
      // they are.
      CrashReporter::Install(dir.string());
      if (how == 0) {
        try {
          throw std::runtime_error("boom in the field");
        } catch (...) {
          std::terminate();  // as an exception no one catches ends the process
        }
      }
      // Reached only by the second child, as std::terminate does not return.
      std::raise(SIGSEGV);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The handler must let the signal end the process after it has written the entry. If it
    // returned instead, the child would reach _exit and not count as killed by a signal.
    EXPECT_TRUE(WIFSIGNALED(status)) << how;
  }
  CrashLogContents log = ParseCrashLog(ReadLog());
  ASSERT_EQ(log.entries.size(), 2u) << ReadLog();
  EXPECT_EQ(log.entries[0].message, "uncaught exception: boom in the field") << "the abort adds no second entry";
  EXPECT_EQ(log.entries[1].message, "fatal signal " + std::to_string(SIGSEGV));
  for (const auto& e : log.entries) {
    // The length of a full time such as 2026-12-30T08:15:02Z, so the entry was written in the
    // dated form and its time was understood.
    EXPECT_EQ(e.occurred.size(), 20u) << e.occurred;
    EXPECT_EQ(e.occurred.substr(0, 2), "20");
    EXPECT_FALSE(e.backtrace.empty());
  }

  StartAnalytics();
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 2);
  for (const auto& r : Named("CrashReport")) {
    EXPECT_LE(Text(r, "backtrace").size(), FieldReports::kMaxBacktraceBytes);
    // The child's log lay in this folder, and its path may not appear in what is sent.
    EXPECT_EQ(Text(r, "backtrace").find(dir.string()), std::string::npos);
  }
}

TEST_F(FieldReportsTest, ExceptionsAreCountedAndCannotFlood) {
  StartAnalytics();
  // The same message is reported only when its count reaches 1, 10, 100 and so on, so a thousand
  // exceptions make four records, each carrying the count so far.
  for (int i = 0; i < 1000; ++i) FieldReports::ReportException("parse error in x.json", "frame\n");
  auto reports = Named("ExceptionReport");
  ASSERT_EQ(reports.size(), 4u) << "the 1st, 10th, 100th and 1000th";
  std::vector<int64_t> counts;
  for (const auto& r : reports) counts.push_back(Number(r, "count"));
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 10, 100, 1000}));
  EXPECT_EQ(reports[0].kind, "report");
  EXPECT_EQ(Text(reports[0], "message"), "parse error in x.json");
  EXPECT_EQ(Text(reports[0], "backtrace"), "frame\n");
  EXPECT_EQ(Text(reports[0], "occurred").size(), 20u);

  // Many different messages: only the first few kinds are reported.
  for (int i = 0; i < 50; ++i) FieldReports::ReportException("error " + std::to_string(i), "");
  // The parse error above already took one of the kinds, which leaves one fewer for the fifty new
  // messages. The rest are dropped.
  EXPECT_EQ(Named("ExceptionReport").size(), 4u + FieldReports::kMaxExceptionKinds - 1);

  // A long message and backtrace are cut; the data and home folders are not named.
  FieldReports::Reset();
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::string trace;
  for (int i = 0; i < 500; ++i) trace += home + "/bin/solvane(+0x" + std::to_string(i) + ")\n";
  FieldReports::ReportException(std::string(5000, 'm') + " at " + DataFolder::File("Record/v/Mei.json"), trace);
  // In the message above, the path stands behind 5000 other characters and is cut away. This short
  // one shows how the path itself is replaced.
  FieldReports::ReportException("in " + DataFolder::File("Record/v/Mei.json"), "");
  auto last = Named("ExceptionReport");
  ASSERT_GE(last.size(), 2u);
  EXPECT_LE(Text(last[last.size() - 2], "message").size(), FieldReports::kMaxMessageBytes);
  EXPECT_LE(Text(last[last.size() - 2], "backtrace").size(), FieldReports::kMaxBacktraceBytes);
  // Without HOME the search text would be empty and match everywhere, and a home of a single slash
  // would match any path, so the check is left out then.
  if (home.size() > 1) {
    EXPECT_EQ(Text(last[last.size() - 2], "backtrace").find(home), std::string::npos);
  }
  EXPECT_EQ(Text(last.back(), "message"), "in <data>/Record/v/Mei.json");
}

TEST_F(FieldReportsTest, ExceptionsBeforeAnalyticsAndFromOtherThreadsArriveLater) {
  FieldReports::ReportException("early", "");
  // The join makes sure the report was handed over before analytics starts, so the order checked
  // below does not depend on timing.
  std::thread worker([] { FieldReports::ReportException("from a worker", ""); });
  worker.join();
  StartAnalytics();
  // Starting analytics does not send the waiting report by itself; it goes out with the drain that
  // follows.
  EXPECT_TRUE(Named("ExceptionReport").empty());
  MainThread::Drain();  // the worker's report reaches the main thread
  auto reports = Named("ExceptionReport");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(Text(reports[0], "message"), "early") << "the waiting one goes first";
  EXPECT_EQ(Text(reports[1], "message"), "from a worker");
  // There is no crash log here, so the result is 0. The call must not queue the exceptions again
  // either, now that they have been sent.
  EXPECT_EQ(FieldReports::SendPendingCrashes(LogPath()), 0);
  EXPECT_EQ(Named("ExceptionReport").size(), 2u) << "nothing is sent twice";
}

}  // namespace
