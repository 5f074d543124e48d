/*
 * Adds up how far a batch's concurrent conversions have read and lays the sum out as one console
 * line. The constructor makes one Item per planned input, in plan order, and the list does not
 * change afterwards, so the references Follower hands out last as long as the BatchProgress. Run
 * threads write only atomic counters, which Draw reads without a lock.
 */
#include "cli/batch_progress.h"

#include <algorithm>
#include <sys/stat.h>

#include "cli/command_line.h"
#include "cli/progress_line.h"

namespace korvane::cli {
namespace {

// A regular file's size; nothing for a stream, whose end nobody knows.
std::optional<std::uint64_t> SizeOf(const std::string& input) {
  struct stat info {};
  // The name is tested first, or a file called "-" would be measured in place of the stream.
  if (input == kStandardStream || ::stat(input.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

} // namespace

class BatchProgress::Item final : public RunObserver {
public:
  explicit Item(std::optional<std::uint64_t> size) : m_size(size) {}

  void PacketRead(const std::uint8_t*, std::size_t length, std::uint64_t offset) override {
    // Stores the end of the packet rather than adding lengths: 2048 bytes at offset 4096 give
    // 6144.
    m_read.store(offset + length, std::memory_order_relaxed);
  }
  void Finish() { m_finished.store(true); }

  // A finished input counts whole, however soon it ended.
  std::uint64_t Done() const {
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    if (!m_size)
      return read;
    // A file that grew after it was measured must not count beyond its share of the total.
    return m_finished.load() ? *m_size : std::min(read, *m_size);
  }

private:
  std::optional<std::uint64_t> m_size;
  std::atomic<std::uint64_t> m_read{0};
  std::atomic<bool> m_finished{false};
};

BatchProgress::BatchProgress(const std::vector<PlannedInput>& plan) : m_start(std::chrono::steady_clock::now()) {
  bool allKnown = true;
  for (const PlannedInput& planned : plan) {
    // An input skipped reads nothing.
    const bool converts = planned.decision == PlannedInput::Decision::Convert;
    // A known size of 0 keeps a skipped input from making the total unknown.
    const auto size = converts ? SizeOf(planned.job.input) : std::optional<std::uint64_t>(0);
    allKnown = allKnown && size.has_value();
    m_total += size.value_or(0);
    m_items.push_back(std::make_unique<Item>(size));
  }
  if (!allKnown)
    m_total = 0;
}

BatchProgress::~BatchProgress() = default;

RunObserver& BatchProgress::Follower(std::size_t item) { return *m_items[item]; }

void BatchProgress::Finished(std::size_t item, const ConversionFacts& facts) {
  m_items[item]->Finish();
  // Failures are counted before m_finished, which Draw loads first, so a failed input seen as
  // finished is also seen as failed.
  if (facts.IsError())
    ++m_failed;
  ++m_finished;
}

std::uint64_t BatchProgress::BytesDone() const {
  std::uint64_t done = 0;
  for (const auto& item : m_items)
    done += item->Done();
  return done;
}

void BatchProgress::Draw(Console& console) const {
  if (!console.DrawsProgress())
    return;
  std::string label = std::to_string(m_finished.load()) + "/" + std::to_string(m_items.size()) + " done";
  if (const std::size_t failed = m_failed.load(); failed > 0)
    label += ", " + std::to_string(failed) + " failed";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  const ProgressSnapshot snapshot{label, BytesDone(), m_total, seconds};
  console.ShowProgress(LayoutProgressLine(snapshot, console.Columns()));
}

} // namespace korvane::cli
