#include "cli/batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "cli/output_choice.h"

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

bool Exists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

struct Named {
  std::optional<FileIdentity> input;
  std::vector<std::optional<FileIdentity>> outputs;

  bool Writes(const std::optional<FileIdentity>& file) const {
    return std::find(outputs.begin(), outputs.end(), file) != outputs.end();
  }
};

// The first output of the job that is the file, by the name the job gives it.
std::string OutputNamed(const ConversionJob& job, const Named& named, const std::optional<FileIdentity>& file) {
  return named.outputs.size() > 1 && named.outputs[1] == file ? job.audioOutput : job.output;
}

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
    if (other != item && named[other].Writes(input))
      return Refusal{Refusal::Kind::OutputOf, plan[other].job.input};
  if (named[item].Writes(input))
    return Refusal{Refusal::Kind::OwnOutput, OutputNamed(plan[item].job, named[item], input)};
  return std::nullopt;
}

} // namespace

std::vector<PlannedInput> PlanBatch(const CommandLine& line) {
  std::vector<PlannedInput> plan;
  std::vector<Named> named;
  const OutputChoice choice = ChooseOutput(line);
  for (const std::string& input : line.inputs) {
    PlannedInput planned;
    const std::vector<std::string> outputs = OutputPaths(choice, line, input);
    planned.job = {input, outputs.front(), outputs.size() > 1 ? outputs[1] : std::string(), choice};
    Named names{IdentityOf(input), {}};
    for (const std::string& output : outputs)
      names.outputs.push_back(IdentityOf(output));
    named.push_back(std::move(names));
    plan.push_back(std::move(planned));
  }
  for (std::size_t item = 0; item < plan.size(); ++item) {
    PlannedInput& planned = plan[item];
    if (const auto refusal = FindConflict(plan, named, item)) {
      planned.decision = PlannedInput::Decision::Refuse;
      planned.refusal = *refusal;
    } else if (line.noClobber && planned.job.output != kStandardStream &&
               (Exists(planned.job.output) || (!planned.job.audioOutput.empty() && Exists(planned.job.audioOutput)))) {
      planned.decision = PlannedInput::Decision::Skip;
    }
  }
  return plan;
}

ConversionFacts FactsOfUnconverted(const PlannedInput& planned) {
  ConversionFacts facts;
  facts.input = planned.job.input;
  facts.output = planned.job.output;
  facts.audioOutput = planned.job.audioOutput;
  if (planned.decision == PlannedInput::Decision::Skip && !facts.audioOutput.empty()) {
    // The line names the one of the pair that is there.
    if (!Exists(facts.output))
      facts.output = facts.audioOutput;
    facts.audioOutput.clear();
  }
  facts.result = planned.decision == PlannedInput::Decision::Skip ? ConversionFacts::Result::Skipped
                                                                  : ConversionFacts::Result::Refused;
  facts.refusal = planned.refusal;
  return facts;
}

} // namespace korvane::cli
