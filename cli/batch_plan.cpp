#include "cli/batch_plan.h"

#include <filesystem>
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

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

// An item's input and outputs, as names and as the files they stand for.
struct ItemFiles {
  std::string input;
  std::optional<FileIdentity> inputFile;
  std::vector<std::string> outputs;
  std::vector<std::optional<FileIdentity>> outputFiles;

  // The output of this item that is the file, if any.
  const std::string* OutputThatIs(const std::optional<FileIdentity>& file) const {
    if (!file)
      return nullptr;
    for (std::size_t at = 0; at < outputs.size(); ++at)
      if (outputFiles[at] == file)
        return &outputs[at];
    return nullptr;
  }
};

std::optional<std::string> ConflictOfItem(const ItemFiles& item) {
  if (const std::string* output = item.OutputThatIs(item.inputFile))
    return "the output " + Quoted(*output) + " of " + Quoted(item.input) + " is the input itself";
  return std::nullopt;
}

// What goes wrong when both items run, whichever is named first.
std::optional<std::string> ConflictOfPair(const ItemFiles& first, const ItemFiles& second) {
  if (first.inputFile && first.inputFile == second.inputFile) {
    if (first.input == second.input)
      return Quoted(first.input) + " is named twice";
    return Quoted(second.input) + " is the same file as " + Quoted(first.input);
  }
  if (first.OutputThatIs(second.inputFile))
    return Quoted(second.input) + " is the output of " + Quoted(first.input);
  if (second.OutputThatIs(first.inputFile))
    return Quoted(first.input) + " is the output of " + Quoted(second.input);
  for (const auto& file : second.outputFiles)
    if (const std::string* output = first.OutputThatIs(file))
      return Quoted(first.input) + " and " + Quoted(second.input) + " would both write " + Quoted(*output);
  return std::nullopt;
}

std::optional<std::string> FindConflict(const std::vector<ItemFiles>& items) {
  for (std::size_t second = 0; second < items.size(); ++second) {
    if (auto conflict = ConflictOfItem(items[second]))
      return conflict;
    for (std::size_t first = 0; first < second; ++first)
      if (auto conflict = ConflictOfPair(items[first], items[second]))
        return conflict;
  }
  return std::nullopt;
}

} // namespace

BatchPlan PlanBatch(const CommandLine& line) {
  BatchPlan plan;
  std::vector<ItemFiles> items;
  const OutputChoice choice = ChooseOutput(line);
  for (const std::string& input : line.inputs) {
    const std::vector<std::string> outputs = OutputPaths(choice, line, input);
    PlannedInput planned;
    planned.job = {input, outputs.front(), outputs.size() > 1 ? outputs[1] : std::string(), choice};
    if (line.noClobber && planned.job.output != kStandardStream &&
        (Exists(planned.job.output) || (!planned.job.audioOutput.empty() && Exists(planned.job.audioOutput))))
      planned.decision = PlannedInput::Decision::Skip;
    plan.inputs.push_back(std::move(planned));
    ItemFiles files{input, IdentityOf(input), outputs, {}};
    for (const std::string& output : outputs)
      files.outputFiles.push_back(IdentityOf(output));
    items.push_back(std::move(files));
  }
  plan.conflict = FindConflict(items);
  return plan;
}

ConversionFacts FactsOfUnconverted(const PlannedInput& planned) {
  ConversionFacts facts;
  facts.input = planned.job.input;
  facts.output = planned.job.output;
  facts.audioOutput = planned.job.audioOutput;
  if (!facts.audioOutput.empty()) {
    // The line names the one of the pair that is there.
    if (!Exists(facts.output))
      facts.output = facts.audioOutput;
    facts.audioOutput.clear();
  }
  facts.result = ConversionFacts::Result::Skipped;
  return facts;
}

} // namespace korvane::cli
