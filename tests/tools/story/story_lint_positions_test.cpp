// solvane-story lint on the table of broken fixtures (fixtures/lint_cases.tsv): each fault is
// reported as FILE:LINE:COLUMN: WHERE: PROBLEM, at the place in the file an author would fix.
#include <gtest/gtest.h>

#include "amy_package.h"
#include "lint_cases.h"

using namespace story_tool;

namespace {

class StoryLintFixture : public ::testing::TestWithParam<LintCase> {};

TEST_P(StoryLintFixture, IsReportedAtItsLineAndColumn) {
  const LintCase& c = GetParam();
  Files files = AmyPackage();
  files[c.packagePath] = ReadFile(kLintFixtures + "/" + c.fixture);
  ASSERT_FALSE(files[c.packagePath].empty()) << c.fixture;
  TempDir dir("solvane-story-lint");
  WritePackage(dir.path(), files);
  ToolRun run = RunStory({"lint", dir.path()});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(("\n" + run.out).find("\n" + c.expected + "\n"), std::string::npos) << "expected:\n" << c.expected << "\nin:\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoryLintFixture, ::testing::ValuesIn(LintCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) { return TestName(info.param.fixture); });

}  // namespace
