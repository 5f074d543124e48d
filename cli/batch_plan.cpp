#include "cli/batch_plan.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Which file a name stands for: the file itself when it exists (so hard links,
// symbolic links and other spellings meet), else the name made absolute.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string normalPath;

  bool operator==(const FileIdentity& other) const {
    if (exists != other.exists)
      return false;
    return exists ? device == other.device && inode == other.inode : normalPath == other.normalPath;
  }
};

// Standard input and output are no files of the command's: they have none.
std::optional<FileIdentity> IdentityOf(const std::string& name) {
  if (name == kStandardStream)
    return std::nullopt;
  FileIdentity identity;
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
  }
  std::error_code error;
  identity.normalPath = fs::weakly_canonical(fs::absolute(name, error), error).lexically_normal().string();
  return identity;
}

std::string OutputFor(const CommandLine& line, const std::string& input) {
  if (line.output)
    return *line.output;
  return line.elementaryStream ? ElementaryStreamOutputPath(input) : ProgramStreamOutputPath(input);
}

bool Exists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

struct Named {
  std::optional<FileIdentity> input;
  std::optional<FileIdentity> output;
};

std::optional<Refusal> FindConflict(const std::vector<PlannedInput>& plan, const std::vector<Named>& named,
                                    std::size_t item) {
  const auto& input = named[item].input;
  if (!input)
    return std::nullopt;
  for (std::size_t earlier = 0; earlier < item; ++earlier)
    if (named[earlier].input == input) {
      const std::string& earlierName = plan[earlier].job.input;
      if (earlierName == plan[item].job.input)
        return Refusal{Refusal::Kind::NamedTwice, earlierName};
      return Refusal{Refusal::Kind::SameFileAs, earlierName};
    }
  for (std::size_t other = 0; other < plan.size(); ++other)
    if (other != item && named[other].output == input)
      return Refusal{Refusal::Kind::OutputOf, plan[other].job.input};
  if (named[item].output == input)
    return Refusal{Refusal::Kind::OwnOutput, plan[item].job.output};
  return std::nullopt;
}

} // namespace

std::vector<PlannedInput> PlanBatch(const CommandLine& line) {
  std::vector<PlannedInput> plan;
  std::vector<Named> named;
  for (const std::string& input : line.inputs) {
    PlannedInput planned;
    planned.job = {input, OutputFor(line, input), line.elementaryStream};
    named.push_back({IdentityOf(input), IdentityOf(planned.job.output)});
    plan.push_back(std::move(planned));
  }
  for (std::size_t item = 0; item < plan.size(); ++item) {
    PlannedInput& planned = plan[item];
    if (const auto refusal = FindConflict(plan, named, item)) {
      planned.decision = PlannedInput::Decision::Refuse;
      planned.refusal = *refusal;
    } else if (line.noClobber && planned.job.output != kStandardStream && Exists(planned.job.output)) {
      planned.decision = PlannedInput::Decision::Skip;
    }
  }
  return plan;
}

ConversionFacts FactsOfUnconverted(const PlannedInput& planned) {
  ConversionFacts facts;
  facts.input = planned.job.input;
  facts.output = planned.job.output;
  facts.result = planned.decision == PlannedInput::Decision::Skip ? ConversionFacts::Result::Skipped
                                                                  : ConversionFacts::Result::Refused;
  facts.refusal = planned.refusal;
  return facts;
}

} // namespace korvane::cli
