/*
 * Checks how command lines become AppOptions and how a relaunch turns those options back into a
 * command line. A successful parse fills options; a refused one leaves it empty and puts the
 * reason in error. The continuation test closes the loop by parsing the arguments it was given
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/options.h"

using namespace engine;

namespace {
ParsedOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "solvane");
  // Holds pointers into the strings of args, so args must not change once this is filled. There is
  // no closing null entry; the count passed along marks the end.
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return ParseAppOptions(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(AppOptions, ScenarioSeamOptions) {
  auto p = Parse({"--set", "SimCountry=hk", "--set=AdFillRate=0.5", "--set", "SupportMail=a=b", "--download-rate", "20000",
                  "--server-control", "/tmp/ctl", "--script-from", "12", "--clock-shift=1.5"});
  ASSERT_TRUE(p.options) << p.error;
  const AppOptions& o = *p.options;
  ASSERT_EQ(o.settings.size(), 3u);
  EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"SimCountry", "hk"}));
  EXPECT_EQ(o.settings[1], (std::pair<std::string, std::string>{"AdFillRate", "0.5"}));
  // Only the first '=' separates name from value, so a value may contain more of them.
  EXPECT_EQ(o.settings[2], (std::pair<std::string, std::string>{"SupportMail", "a=b"}));
  EXPECT_EQ(o.downloadRate, 20000);
  EXPECT_EQ(o.serverControl, "/tmp/ctl");
  EXPECT_EQ(o.scriptFrom, 12);
  EXPECT_EQ(o.clockShiftHours, 1.5);
  EXPECT_EQ(o.arguments.front(), "solvane");
  // The program name plus the 12 words as typed: "--set=AdFillRate=0.5" counts once, "--set" with
  // a separate value twice.
  EXPECT_EQ(o.arguments.size(), 13u);

  // In turn: empty name, no '=', no value, a rate of zero, a rate that is no number, a line below
  // 1, a negative shift. The first element spells out its type so that the list's element type can
  // be deduced.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--set", "=x"}, {"--set", "novalue"}, {"--set"},
                                       {"--download-rate", "0"}, {"--download-rate", "fast"}, {"--script-from", "0"},
                                       {"--clock-shift", "-1"}})
    EXPECT_FALSE(Parse(bad).options) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
}

// The new process of a relaunch runs the same command line from the next line, with the
// clock moved by both runs so far and the script's configuration values after the given ones.
TEST(AppOptions, ContinuationReplacesTheResumePointAndAddsTheScriptsChanges) {
  auto p = Parse({"--headless", "--script", "a.scn", "--script-from", "3", "--clock-shift=2", "--set", "LogOn=0"});
  ASSERT_TRUE(p.options);
  auto args = ContinuationArguments(*p.options, 9, 24, {{"SimCountry", "hk"}, {"SystemLanguage", "Japanese"}});
  EXPECT_EQ(args, (std::vector<std::string>{"solvane", "--headless", "--script", "a.scn", "--set", "LogOn=0", "--script-from",
                                            "9", "--clock-shift", "26", "--set", "SimCountry=hk", "--set",
                                            "SystemLanguage=Japanese"}));
  // Skips the program name, because Parse puts its own in front.
  auto again = Parse(std::vector<std::string>(args.begin() + 1, args.end()));
  ASSERT_TRUE(again.options) << again.error;
  EXPECT_EQ(again.options->scriptFrom, 9);
  EXPECT_EQ(again.options->clockShiftHours, 26);
  EXPECT_EQ(again.options->settings.size(), 3u);

  auto plain = Parse({"--headless"});
  // With a total shift of 0 no --clock-shift is written at all.
  EXPECT_EQ(ContinuationArguments(*plain.options, 2, 0, {}),
            (std::vector<std::string>{"solvane", "--headless", "--script-from", "2"}));
}

// --open CHARACTER[:CHAPTER[:ENTRY]]: the parts as written; the entry keeps any further ':'.
TEST(AppOptions, OpenTargetSplitsCharacterChapterAndEntry) {
  struct Case {
    std::vector<std::string> args;
    const char* character;
    const char* chapter;
    const char* entry;
  };
  // The first two colons split, so "Rin:Rin.Chapter1:a:b" gives the entry "a:b". A trailing colon,
  // as in "Rin:", means the same as none.
  for (const Case& c :
       {Case{{"--open", "Rin"}, "Rin", "", ""}, Case{{"--open", "Rin:2"}, "Rin", "2", ""},
        Case{{"--open=Rin:Rin.Date1"}, "Rin", "Rin.Date1", ""}, Case{{"--open", "Rin:2:4"}, "Rin", "2", "4"},
        Case{{"--open", "Rin:Rin.Chapter1:a:b"}, "Rin", "Rin.Chapter1", "a:b"},
        Case{{"--open", "Rin:"}, "Rin", "", ""}}) {
    auto p = Parse(c.args);
    ASSERT_TRUE(p.options) << c.args.back() << ": " << p.error;
    ASSERT_TRUE(p.options->open) << c.args.back();
    EXPECT_EQ(p.options->open->character, c.character) << c.args.back();
    EXPECT_EQ(p.options->open->chapter, c.chapter) << c.args.back();
    EXPECT_EQ(p.options->open->entry, c.entry) << c.args.back();
  }
  EXPECT_FALSE(Parse({}).options->open);
  EXPECT_EQ(Parse({}).options->serverDataDir, "server-data");
  EXPECT_EQ(Parse({"--server-data", "/srv/s"}).options->serverDataDir, "/srv/s");

  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  // An empty string still counts as a value, so it gets a different message from a missing one. An
  // entry without a chapter is refused, though an empty chapter alone is accepted above.
  for (const Bad& b : {Bad{{"--open"}, "needs a value"}, Bad{{"--open", ""}, "the character is missing"},
                       Bad{{"--open", ":2"}, "the character is missing"},
                       Bad{{"--open", "Rin::4"}, "needs its chapter"}, Bad{{"--server-data"}, "needs a value"}}) {
    auto p = Parse(b.args);
    EXPECT_FALSE(p.options) << b.args.back();
    EXPECT_NE(p.error.find(b.says), std::string::npos) << b.args.back() << ": " << p.error;
  }
}
