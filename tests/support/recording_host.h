#pragma once

#include <string>
#include <vector>

#include "runs/run_host.h"

namespace korvane::test {

// A run host that remembers everything the run showed, in order.
class RecordingHost : public RunHost {
public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void SetProgress(int position) override { progress.push_back(position); }
  void ChooseInputAgain() override { ++choicesOffered; }

  std::vector<std::string> messages;
  std::vector<int> progress;
  int choicesOffered = 0;
};

} // namespace korvane::test
