// solvane-story lint as authors run it: the shipped content passes; each kind of broken
// content is reported as FILE:LINE:COLUMN: FIELD: PROBLEM with a failing exit status (the
// positions themselves are checked on the fixture table, story_lint_positions_test.cpp).
#include <gtest/gtest.h>

#include <regex>

#include "amy_package.h"

using namespace story_tool;

namespace {

// Runs the lint command on whole package folders and compares its report with expected lines. The
// shipped package and the fixture package must pass, and then a table makes one change at a time
// to a fresh copy of the fixture package. Each changed copy is written to a temporary folder and
// linted, and the report is compared after its line and column numbers are stripped, so the table
// does not depend on the fixture's layout. The last tests cover a missing folder, which counts as
// a content problem with status 1, and unusable command lines, which give status 2.
ToolRun Lint(const std::string& dir) { return RunStory({"lint", dir}); }

// The report with each line's ":LINE:COLUMN" left out.
std::string WithoutPositions(const std::string& report) {
  // The multiline flag lets ^ match at the start of every report line, not just the first. Group 1
  // is the file: 'a.json:3:5: type: ...' becomes 'a.json: type: ...', and a line without a
  // position stays as it is.
  static const std::regex kPosition(R"(^([^:\n]+):[0-9]+:[0-9]+: )", std::regex::multiline);
  return std::regex_replace(report, kPosition, "$1: ");
}

TEST(StoryLint, ShippedContentHasNoProblems) {
  // Runs on the real content, so an edit to the shipped story that breaks a lint rule fails here.
  ToolRun run = Lint(kShippedPackage);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;
}

TEST(StoryLint, TheFixturePackageIsClean) {
  TempDir dir("solvane-story-lint");
  WritePackage(dir.path(), AmyPackage());
  ToolRun run = Lint(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The counts show that the files were really read; a lint that found nothing to check would also
  // report no problems.
  EXPECT_NE(run.out.find("3 chapters, 2 characters, 1 figures checked"), std::string::npos) << run.out;
}

// One change to the clean package: in `file`, `find` becomes `replace` (the whole file when
// `find` is empty).
struct Breakage {
  // Also becomes the test's name once other characters are turned into '_', so names must still
  // differ after that.
  const char* name;
  const char* file;
  // Must occur in the file as spelled, including line breaks and indentation; only the first
  // occurrence is changed.
  const char* find;
  // nullptr removes the file from the package, while an empty string only deletes the text found.
  const char* replace;
  // nullptr where the wording comes from the reader underneath; then only the file name at the
  // start of the message is checked.
  const char* expected;  // a whole line of the report
};

// A replacement has to leave the JSON valid unless the syntax is what the row breaks. The
// third-variant row closes v2 early and opens v3, which inherits the rest of v2's members. The
// wrong-type row sets messages to "none" and moves the old list under a new key x, so its brackets
// still match.
const Breakage kBreakages[] = {
    {"missing variant", "chapters/Amy.Chapter1.json", R"(,
          {"phrase":"Is that a cat?","phraseId":"v2","branch":[{"type":"Mate","phrase":"It is a very round cat.","phraseId":"m7"}]})",
     "",
     "chapters/Amy.Chapter1.json: entries[1].variants: a choice in a chat chapter needs two variants, it has 1 (fewer stops the story)"},
    {"third variant in a chat", "chapters/Amy.Chapter1.json", R"("phraseId":"v2",)",
     R"("phraseId":"v2"},{"phrase":"Three?","phraseId":"v3",)",
     "chapters/Amy.Chapter1.json: entries[1].variants: a chat chapter offers only the first two variants, this entry has 3"},
    {"date choice without variants", "chapters/Amy.Date1.json", R"({"order":"5","type":"Character disappear"})",
     R"({"order":"5","type":"variative","variants":[]})",
     "chapters/Amy.Date1.json: entries[4].variants: a choice needs at least one variant"},
    {"unknown emoji key", "chapters/Amy.Chapter1.json", R"({"type":"heart","rp":2})", R"({"type":"hart","rp":2})",
     "chapters/Amy.Chapter1.json: entries[0].messages[1].emojis[0].type: unknown emoji key 'hart' (not in EmojisName); did you mean 'heart'?"},
    {"unknown emoji marker", "chapters/Amy.Chapter1.json", "[emoji:star]", "[emoji:moon]",
     "chapters/Amy.Chapter1.json: entries[0].messages[1].phrase: unknown emoji key 'moon' in [emoji:moon] (not in EmojisName)"},
    {"bad duration", "chapters/Amy.Chapter1.json", R"("duration":"08:00:00")", R"("duration":"8h")",
     "chapters/Amy.Chapter1.json: entries[3].duration: '8h' is not three whole numbers HH:MM:SS"},
    {"duration of two numbers", "chapters/Amy.Chapter1.json", R"("duration":"08:00:00")", R"("duration":"08:00")",
     "chapters/Amy.Chapter1.json: entries[3].duration: '08:00' is not three whole numbers HH:MM:SS"},
    {"missing photo picture", "chapters/Amy.Chapter1.json", R"("photoId":"photo_Amy_1")", R"("photoId":"photo_Amy_9")",
     "chapters/Amy.Chapter1.json: entries[0].messages[3].photoId: no picture 'photo_Amy_9' in the package; did you mean 'photo_Amy_1'?"},
    {"photo picture removed", "pictures/photo_Amy_1.svg", "", nullptr,
     "chapters/Amy.Chapter1.json: entries[0].messages[3].photoId: no picture 'photo_Amy_1' in the package"},
    {"repeated phraseId", "chapters/Amy.Chapter1.json", R"("phraseId":"v2")", R"("phraseId":"m2")",
     "chapters/Amy.Chapter1.json: entries[1].variants[1].phraseId: 'm2' is also the phraseId of entries[0].messages[1]"},
    {"repeated order", "chapters/Amy.Chapter1.json", R"({"order":"3")", R"({"order":"2")",
     "chapters/Amy.Chapter1.json: entries[2].order: '2' is also the order of entries[1]"},
    {"empty straight entry", "chapters/Amy.Chapter2.json", R"([{"type":"Mate","phrase":"That was fun.","phraseId":"e1"}])", "[]",
     "chapters/Amy.Chapter2.json: entries[0].messages: a straight entry needs at least one message (an empty one stops the story)"},
    {"Change back in a chat", "chapters/Amy.Chapter2.json", R"("type":"straight")", R"("type":"Change back")",
     "chapters/Amy.Chapter2.json: entries[0].type: \"Change back\" belongs to dates; in a chat chapter it stops the story"},
    {"unknown entry kind", "chapters/Amy.Chapter2.json", R"("type":"straight")", R"("type":"Straight")",
     "chapters/Amy.Chapter2.json: entries[0].type: 'Straight' is not an entry kind (straight, variative, offline, Change back, "
     "Character appear, Character disappear); did you mean 'straight'?"},
    {"unknown message kind", "chapters/Amy.Chapter2.json", R"("type":"Mate")", R"("type":"mate")",
     "chapters/Amy.Chapter2.json: entries[0].messages[0].type: 'mate' is not a message kind (Mate, User, Bubble, Description, Waite); did you mean 'Mate'?"},
    {"member of the wrong type", "chapters/Amy.Chapter2.json", R"("messages":[)", R"("messages":"none","x":[)",
     "chapters/Amy.Chapter2.json: entries[0].messages: expected a list"},
    {"not JSON", "chapters/Amy.Chapter2.json", "", "{\"chapterId\": ", nullptr},
    {"chapter named but missing", "config/RoleConfig.json", R"("Amy.Chapter2"])", R"("Amy.Chapter2","Amy.Chapter9"])",
     "config/RoleConfig.json: [0].Chapters[3]: no chapter 'Amy.Chapter9' in the package (chapters/Amy.Chapter9.json)"},
    {"date not marked as a date", "chapters/Amy.Date1.json", R"("isDate":true)", R"("isDate":false)",
     "chapters/Amy.Date1.json: isDate: the chapter is named as a date (\".Date\") but isDate is not true"},
    {"placeholder in a date", "chapters/Amy.Date1.json", "Over here!", "Over here, [username]!",
     "chapters/Amy.Date1.json: entries[2].messages[1].phrase: the date window shows phrases as written: '[username]' would "
     "appear literally"},
    {"date without background", "config/DateConfig.json", R"(["datebg_park"])", "[]",
     "config/DateConfig.json: [0].DateBg.Date1: empty; the date Amy.Date1 needs a background"},
    {"background picture missing", "config/DateConfig.json", "datebg_park", "datebg_beach",
     "config/DateConfig.json: [0].DateBg.Date1[0]: no picture 'datebg_beach' in the package"},
    {"placeholder picture", "pictures/avatar_Amy.svg", "<rect", "<!-- solvane:placeholder --><rect",
     "pictures/avatar_Amy.svg: a placeholder picture (marked solvane:placeholder); draw the real one"},
    {"standing picture missing", "config/RoleVerticalDrawingConfig.json", "standing_Zed_2", "standing_Zed_7",
     "config/RoleVerticalDrawingConfig.json: AllRoleVerticalDrawingList[0].RoleVerticalDrawDic.2: no picture 'standing_Zed_7' in "
     "the package; did you mean 'standing_Zed_2'?"},
    {"figure picture missing", "animations/Amy/figure_Amy.json", R"("image":"figure_Amy_head")", R"("image":"figure_Amy_face")",
     "animations/Amy/figure_Amy.json: attachments.head.image: no picture 'figure_Amy_face' in the package"},
    {"figure without its idle loop", "animations/Amy/figure_Amy.json", R"("animations":{"animation")", R"("animations":{"idle")",
     "animations/Amy/figure_Amy.json: animations: no animation named \"animation\" (the screens start it, looping)"},
    {"figure the engine refuses", "animations/Amy/figure_Amy.json", R"("bone":"root")", R"("bone":"neck")", nullptr},
    {"figure named but missing", "config/RoleConfig.json", R"("Figure":"figure_Amy")", R"("Figure":"figure_Ann")",
     "config/RoleConfig.json: [0].Figure: no animation 'figure_Ann' in the package; did you mean 'figure_Amy'?"},
    {"address used twice", "pictures/cards/photo_Amy_1.png", "", "png",
     "pictures/photo_Amy_1.svg: address 'photo_Amy_1' is also the address of pictures/cards/photo_Amy_1.png (addresses are "
     "unique across the package)"},
};

class StoryLintBreakage : public ::testing::TestWithParam<Breakage> {};

TEST_P(StoryLintBreakage, IsReportedWithFileAndField) {
  const Breakage& b = GetParam();
  // A local copy, so a row's change cannot reach the next row.
  Files files = AmyPackage();
  // Has to come before the test of find: the removed-picture row has an empty find as well, and
  // would otherwise assign a null pointer to a std::string.
  if (!b.replace) {
    files.erase(b.file);
  } else if (!*b.find) {
    // operator[] creates the file if the package lacks it, which the 'address used twice' row uses
    // to add a second picture.
    files[b.file] = b.replace;
  } else {
    // at() throws for a file the fixture lacks, so a mistyped path in a row is not turned into a
    // new file.
    std::string& text = files.at(b.file);
    size_t at = text.find(b.find);
    // Stops the row when the fixture text has changed; replace() with npos would throw instead of
    // saying which text is gone.
    ASSERT_NE(at, std::string::npos) << "the fixture has no " << b.find;
    text.replace(at, std::string(b.find).size(), b.replace);
  }
  TempDir dir("solvane-story-lint");
  WritePackage(dir.path(), files);
  ToolRun run = Lint(dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  if (b.expected) {
    // The newline pins the end of the report line, so an unexpected 'did you mean' tail fails the
    // row. The removed-picture row relies on this to show that no suggestion is made.
    EXPECT_NE(WithoutPositions(run.out).find(std::string(b.expected) + "\n"), std::string::npos) << run.out;
  } else {
    // The reader's own message: the file and what is wrong, on one line.
    EXPECT_NE(WithoutPositions(run.out).find(std::string(b.file) + ": "), std::string::npos) << run.out;
  }
  // The closing summary must appear whatever the kind of problem.
  EXPECT_NE(run.out.find("problem(s)"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Content, StoryLintBreakage, ::testing::ValuesIn(kBreakages),
                         [](const ::testing::TestParamInfo<Breakage>& info) {
                           std::string name;
                           // GoogleTest allows only letters, digits and underscores here, so 'not
                           // JSON' becomes not_JSON. The cast matters because isalnum is undefined
                           // for negative char values.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(StoryLint, AMissingPackageIsAProblem) {
  ToolRun run = Lint("/nonexistent/solvane/package");
  // Status 1, not 2: the command line is correct and the folder is what is wrong.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("/nonexistent/solvane/package: not a folder"), std::string::npos) << run.out;
}

TEST(StoryTool, RefusesABadCommandLine) {
  // Covers no command at all, an unknown command, too many or too few names, unknown options, and
  // options whose value is missing or empty. The names need not exist, since the refusal comes
  // from the arguments alone.
  const std::vector<std::vector<std::string>> lines = {
      {}, {"lintt"}, {"lint", "a", "b"}, {"lint", "--strict"}, {"play"}, {"play", "Amy", "Ben"}, {"play", "Amy", "--package"},
      {"play", "Amy", "--slow"}, {"play", "Amy", "--entry", ""}, {"stats", "--slow"}, {"stats", "Amy", "Ben"},
      {"stats", "--package"}, {"graph"}, {"graph", "Amy", "--out"}, {"graph", "Amy", "Ben"},
  };
  for (const auto& args : lines) {
    ToolRun run = RunStory(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 2) << shown;
    // The usage text is expected on the error stream, whereas lint reports are read from standard
    // output.
    EXPECT_NE(run.err.find("usage: solvane-story"), std::string::npos) << shown << run.err;
  }
}

}  // namespace
