#include "tools/story/figure_lint.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/skeleton/skeleton_loader.h"
#include "tools/story/name_suggestion.h"

namespace solvane::story {

namespace {
// Collects the skeleton loader's error and warning lines while it exists.
class LogCapture {
 public:
  LogCapture() {
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level >= engine::LogLevel::Warning) lines.emplace_back(line);
    });
  }
  ~LogCapture() { engine::Log::SetSink({}); }
  std::vector<std::string> lines;
};
}  // namespace

void LintFigure(LintReport& report, const PackageFiles& files, const std::string& address) {
  const std::string file = files.PathOf(address).value_or(address);
  std::optional<std::string> text = files.ReadRelative(file);
  if (!text) {
    report.Add(file, "", "cannot be read");
    return;
  }
  std::shared_ptr<engine::SkeletonData> data;
  {
    LogCapture capture;
    data = engine::LoadSkeletonText(*text, file);
    // "skeleton FILE: FIELD: MESSAGE": unknown keys are warnings to the loader, but in our own
    // content they are typos.
    for (const auto& line : capture.lines) {
      LintProblem p = ReaderProblem(file, "skeleton " + file, line);
      report.Add(p.file, p.where, p.message);
    }
  }
  if (!data) return;
  ++report.figuresChecked;
  for (const auto& a : data->attachments) {
    if (!files.HasPicture(a.image))
      report.Add(file, fmt::format("attachments.{}.image", a.name), fmt::format("no picture '{}' in the package{}", a.image, DidYouMean(a.image, files.Pictures())));
  }
  if (!data->FindAnimation(kFigureAnimation))
    report.Add(file, "animations", fmt::format("no animation named \"{}\" (the screens start it, looping)", kFigureAnimation));
}

}  // namespace solvane::story
