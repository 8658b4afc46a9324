/*
 * Exercises the preferences store from outside: typed values in memory, what reaches disk on Save,
 * and what is left after a damaged file, an unusable folder or a killed process. The persistent
 * tests open a store on a fresh TempDir, change it, let the handle die and open the folder again,
 * so the second handle can know only what the file holds. The log sink, the notices and
 * Prefs::Instance() are shared by the whole process, so tests that count notices empty the list
 * first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/sqlite_prefs_storage.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and it returns a
    // pointer into that buffer, which path_ copies.
    std::string pattern = (fs::temp_directory_path() / "solvane-prefs-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Finds the files a damaged database was renamed to. The -wal and -shm companions are left out, so
// one database set aside counts once however many files moved with it.
std::vector<fs::path> MovedAside(const std::string& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos) {
      out.push_back(e.path());
    }
  }
  return out;
}

// Collects error lines while alive.
struct ErrorLog {
  std::vector<std::string> lines;
  ErrorLog() {
    // The sink captures this, so the destructor has to remove it. It resets to nullptr rather than
    // to an earlier sink, so only one ErrorLog should be alive at a time.
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) lines.emplace_back(line);
    });
  }
  ~ErrorLog() { Log::SetSink(nullptr); }
  bool Mentions(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace

TEST(Prefs, TypedValuesDefaultsAndReplacementByAnotherType) {
  Prefs p;
  p.SetInt("n", 42);
  p.SetFloat("f", 0.25f);
  p.SetString("s", "héllo");
  EXPECT_EQ(p.GetInt("n"), 42);
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.25f);
  EXPECT_EQ(p.GetString("s"), "héllo");

  // Missing keys and keys of another type give the caller's default.
  EXPECT_EQ(p.GetInt("missing", 7), 7);
  EXPECT_EQ(p.GetInt("s", -1), -1);
  EXPECT_FLOAT_EQ(p.GetFloat("n", 1.5f), 1.5f);
  EXPECT_EQ(p.GetString("n", "dflt"), "dflt");

  // Storing another type under a key replaces the value.
  p.SetString("n", "now text");
  EXPECT_EQ(p.GetInt("n", -1), -1);
  EXPECT_EQ(p.GetString("n"), "now text");

  p.DeleteKey("f");
  EXPECT_FALSE(p.HasKey("f"));
  EXPECT_TRUE(p.HasKey("s"));
  p.DeleteAll();
  EXPECT_FALSE(p.HasKey("s"));
  EXPECT_TRUE(p.Save());
  EXPECT_FALSE(p.IsPersistent());
}

TEST(Prefs, SavedValuesSurviveReopenWithExactBytes) {
  TempDir dir;
  // The length is passed because the literal holds a NUL: without it the string would stop after
  // "a". The last two bytes are not valid UTF-8, so the value must be kept as bytes.
  const std::string binary("a\0b\xff\xfe", 5);
  const std::string big(300 * 1024, 'x');
  {
    auto p = Prefs::OpenFolder(dir.path());
    ASSERT_TRUE(p->IsPersistent());
    p->SetInt("int.min", std::numeric_limits<int>::min());
    p->SetInt("int.max", std::numeric_limits<int>::max());
    p->SetFloat("float", -3.75e-5f);
    p->SetString("empty", "");
    p->SetString("binary", binary);
    p->SetString("big", big);
    p->SetString("emoji 😀 key", "值");
    ASSERT_TRUE(p->Save());
    EXPECT_FALSE(p->HasUnsavedChanges());
  }
  auto p = Prefs::OpenFolder(dir.path());
  EXPECT_EQ(p->GetInt("int.min"), std::numeric_limits<int>::min());
  EXPECT_EQ(p->GetInt("int.max"), std::numeric_limits<int>::max());
  EXPECT_EQ(p->GetFloat("float"), -3.75e-5f);
  EXPECT_TRUE(p->HasKey("empty"));
  EXPECT_EQ(p->GetString("empty", "not empty"), "");
  EXPECT_EQ(p->GetString("binary"), binary);
  EXPECT_TRUE(p->GetString("big") == big);
  EXPECT_EQ(p->GetString("emoji 😀 key"), "值");
}

TEST(Prefs, OnlySavedChangesSurviveReopen) {
  TempDir dir;
  {
    auto p = Prefs::OpenFolder(dir.path());
    p->SetInt("kept", 1);
    p->SetString("deleted later", "x");
    p->SetInt("retyped", 5);
    ASSERT_TRUE(p->Save());
    // None of these is saved.
    p->SetInt("kept", 2);
    p->SetInt("new", 3);
    p->DeleteKey("deleted later");
    p->SetString("retyped", "text");
    EXPECT_TRUE(p->HasUnsavedChanges());
  }
  {
    auto p = Prefs::OpenFolder(dir.path());
    EXPECT_EQ(p->GetInt("kept"), 1);
    EXPECT_FALSE(p->HasKey("new"));
    EXPECT_EQ(p->GetString("deleted later"), "x");
    EXPECT_EQ(p->GetInt("retyped"), 5);
    // Now the deletion, a type change and a clear-then-set are saved.
    p->DeleteKey("deleted later");
    p->SetString("retyped", "text");
    ASSERT_TRUE(p->Save());
  }
  {
    auto p = Prefs::OpenFolder(dir.path());
    EXPECT_FALSE(p->HasKey("deleted later"));
    EXPECT_EQ(p->GetString("retyped"), "text");
    EXPECT_EQ(p->GetInt("retyped", -1), -1);
    // One Save carries both the clear and the new key, so the clear has to take effect first; the
    // other order would wipe "after clear" too.
    p->DeleteAll();
    p->SetInt("after clear", 9);
    ASSERT_TRUE(p->Save());
  }
  auto p = Prefs::OpenFolder(dir.path());
  EXPECT_FALSE(p->HasKey("kept"));
  EXPECT_FALSE(p->HasKey("retyped"));
  EXPECT_EQ(p->GetInt("after clear"), 9);
}

// name becomes the end of the test's name, so it may hold only letters, digits and underscores. An
// empty string from write means that the setup failed.
struct BadFileCase {
  const char* name;
  std::string (*write)(const std::string& path);  // returns the bytes the file should keep
};

std::string WriteGarbage(const std::string& path) {
  std::string bytes = "this is not a database, just some text that happens to be here\n";
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

// path must be the prefs.db of its folder, as OpenFolder picks the file name itself. The inner
// scope closes the store before the file is read. About 100,000 bytes of values go in and 1,500
// bytes stay, so SQLite's 100-byte header is whole while most pages are gone.
std::string WriteTruncatedDatabase(const std::string& path) {
  // A real database cut short in the middle of its first pages.
  std::string dir = fs::path(path).parent_path().string();
  {
    auto p = Prefs::OpenFolder(dir);
    for (int i = 0; i < 200; ++i) p->SetString(fmt::format("k{}", i), std::string(500, 'v'));
    p->Save();
  }
  std::string bytes = ReadAll(path).substr(0, 1500);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return bytes;
}

std::string WriteForeignDatabase(const std::string& path) {
  // A valid SQLite file whose "prefs" table has another shape.
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {};
  int rc = sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK ? ReadAll(path) : std::string();
}

class PrefsBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(PrefsBadFile, IsMovedAsideKeptAndAFreshStoreWorks) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  const std::string original = GetParam().write(path);
  ASSERT_FALSE(original.empty());
  // The log and the empty notice list start after the bad file is written, so errors and notices
  // from building it don't count.
  ErrorLog errors;
  StoreNotices::TakeAll();
  {
    auto p = Prefs::OpenFolder(dir.path());
    ASSERT_TRUE(p->IsPersistent());
    // k1 is among the keys the truncated database was built with, so finding it would mean that
    // old contents had reached the new store.
    EXPECT_FALSE(p->HasKey("k1"));
    p->SetInt("fresh", 1);
    ASSERT_TRUE(p->Save());
  }
  EXPECT_TRUE(errors.Mentions(path)) << "the error names the database path";
  auto aside = MovedAside(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(ReadAll(aside[0].string()) == original) << "the bad file is kept unchanged";
  EXPECT_TRUE(errors.Mentions(aside[0].string()));
  EXPECT_THAT(StoreNotices::TakeAll(), ::testing::ElementsAre(SqlitePrefsStorage::kDamagedPrefsNotice))
      << "the player is told";
  EXPECT_EQ(Prefs::OpenFolder(dir.path())->GetInt("fresh"), 1);
  EXPECT_EQ(MovedAside(dir.path()).size(), 1u) << "a good store is not moved again";
  EXPECT_TRUE(StoreNotices::TakeAll().empty()) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsBadFile,
                         ::testing::Values(BadFileCase{"Garbage", WriteGarbage},
                                           BadFileCase{"Truncated", WriteTruncatedDatabase},
                                           BadFileCase{"ForeignSchema", WriteForeignDatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, AnEmptyDatabaseFileIsALostStoreNotAFirstLaunch) {
  TempDir dir;
  // Creates a file of zero bytes. SQLite takes such a file for a new, empty database and reports
  // no error, so the store has to notice the case itself.
  std::ofstream(dir.File("prefs.db"));
  StoreNotices::TakeAll();
  Log::SetStderr(false);
  auto p = Prefs::OpenFolder(dir.path());
  Log::SetStderr(true);
  EXPECT_TRUE(p->IsPersistent());
  EXPECT_EQ(MovedAside(dir.path()).size(), 1u);
  EXPECT_EQ(StoreNotices::TakeAll().size(), 1u);
  p.reset();
  // Nothing was saved in the first store: if a new store could leave a zero-byte file behind, this
  // second open would raise the notice again.
  Prefs::OpenFolder(dir.path());
  EXPECT_TRUE(StoreNotices::TakeAll().empty()) << "a store made here is never empty";
}

TEST(Prefs, SecondCorruptionGetsItsOwnAsideName) {
  TempDir dir;
  for (int round = 0; round < 2; ++round) {
    // The second round overwrites the healthy store made by the first. The rounds follow each
    // other at once, so a name taken from a coarse clock alone could repeat.
    WriteGarbage(dir.File("prefs.db"));
    Log::SetStderr(false);
    auto p = Prefs::OpenFolder(dir.path());
    Log::SetStderr(true);
    EXPECT_TRUE(p->IsPersistent());
  }
  EXPECT_EQ(MovedAside(dir.path()).size(), 2u);
}

TEST(Prefs, UnusableFolderFallsBackToMemoryWithAnError) {
  TempDir dir;
  std::string blocker = dir.File("not-a-folder");
  std::ofstream(blocker) << "x";
  ErrorLog errors;
  // A folder can't be created below a regular file whatever the user's rights, so this fails even
  // for root.
  auto p = Prefs::OpenFolder(blocker + "/data");
  EXPECT_FALSE(p->IsPersistent());
  EXPECT_TRUE(errors.Mentions(blocker));
  p->SetInt("still works", 1);
  EXPECT_EQ(p->GetInt("still works"), 1);
}

TEST(Prefs, ProcessWideStoreIsInMemoryUntilOpenedAndKeepsItsIdentity) {
  TempDir dir;
  Prefs& before = Prefs::Instance();
  EXPECT_FALSE(before.IsPersistent());
  ASSERT_TRUE(Prefs::Open(dir.path()));
  EXPECT_EQ(&Prefs::Instance(), &before);
  EXPECT_TRUE(before.IsPersistent());
  before.SetString("who", "me");
  ASSERT_TRUE(before.Save());
  Prefs::Close();
  EXPECT_FALSE(Prefs::Instance().HasKey("who"));
  ASSERT_TRUE(Prefs::Open(dir.path()));
  EXPECT_EQ(Prefs::Instance().GetString("who"), "me");
  // Leaves the shared store closed before the folder is removed, and in memory again, as the first
  // check needs if the tests are repeated in one process.
  Prefs::Close();
}

// A child process saves two keys that always belong together, over and over, and is
// killed at an arbitrary moment; the store must open cleanly with a matching pair.
TEST(Prefs, KillAtAnyInstantKeepsTheLastSaveWhole) {
  TempDir dir;
  for (int round = 0; round < 6; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto p = Prefs::OpenFolder(dir.path());
      // The child never leaves this loop, so it can't fall through into the parent's checks. It
      // resumes at the saved counter, so each round builds on the last one's file.
      for (int i = p->GetInt("counter");; ++i) {
        p->SetInt("counter", i);
        // The payload encodes i twice, in its leading digits and in its length: 9 gives "9" and
        // 20000 + 2 * 3000 = 26000 p's. A mix of two different saves would break the match.
        p->SetString("payload", std::to_string(i) + std::string(20000 + (i % 7) * 3000, 'p'));
        p->Save();
      }
    }
    // Runs from 40 ms to 155 ms over the six rounds, so that the kill lands at different points.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + round * 23));
    kill(child, SIGKILL);
    // Waits until the child is gone, and its file locks with it, before the store is opened here.
    waitpid(child, nullptr, 0);

    ErrorLog errors;
    auto p = Prefs::OpenFolder(dir.path());
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    EXPECT_TRUE(MovedAside(dir.path()).empty());
    int counter = p->GetInt("counter", -1);
    if (counter < 0) continue;  // killed before the first save finished
    std::string payload = p->GetString("payload");
    EXPECT_EQ(payload.substr(0, payload.find('p')), std::to_string(counter));
    EXPECT_EQ(payload.size() - payload.find('p'), 20000u + (counter % 7) * 3000u);
  }
}
