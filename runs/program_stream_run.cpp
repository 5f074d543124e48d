#include "runs/program_stream_run.h"

#include "muxer/pva_muxer.h"
#include "runs/packet_loop.h"

namespace korvane {
namespace {

class ProgramStreamRun final : public ConversionRun {
public:
  ProgramStreamRun(RunHost& host, std::string inputPath, std::string outputPath, BlockAllocator& allocator)
      : ConversionRun(host, std::move(inputPath), std::move(outputPath), allocator) {}

private:
  void ReportInputNotOpened() override {
    m_host.ShowMessage(FormatWithPath("Cannot open PVA input file:\n\"%s\"", m_inputPath));
    m_host.ChooseInputAgain();
  }
  void ReportOutputNotCreated() override {
    m_host.ShowMessage(FormatWithPath("Cannot open MPG output file:\n%s", m_outputPath));
  }
  std::string_view FormatErrorText() const override { return "FormatFehler"; }

  std::int32_t ConvertPacket(CPvaMuxer& muxer, std::uint8_t* packet, std::int32_t length, std::uint8_t*& out) override {
    return muxer.ProcessPacket(packet, length, out);
  }

  // The converter closes the stream: what it still holds, then the end code.
  std::int32_t Finish(CPvaMuxer& muxer, std::uint8_t*, std::uint8_t*& out) override {
    return muxer.ProcessPacket(nullptr, 0, out);
  }
};

} // namespace

std::string ProgramStreamOutputPath(const std::string& inputPath) { return inputPath + ".mpg"; }

RunOutcome RunProgramStream(RunHost& host, const std::string& inputPath, const std::string& outputPath,
                            BlockAllocator& allocator) {
  return ProgramStreamRun(host, inputPath, outputPath, allocator).Execute();
}

} // namespace korvane
