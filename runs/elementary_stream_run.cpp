#include "runs/elementary_stream_run.h"

#include "codec/program_stream.h"
#include "muxer/pva_muxer.h"
#include "runs/packet_loop.h"

namespace korvane {
namespace {

class ElementaryStreamRun final : public ConversionRun {
public:
  ElementaryStreamRun(RunHost& host, std::string inputPath, std::string outputPath, BlockAllocator& allocator)
      : ConversionRun(host, std::move(inputPath), std::move(outputPath), allocator) {}

private:
  void ReportInputNotOpened() override { m_host.ShowMessage("File Error"); }
  void ReportOutputNotCreated() override { m_host.ShowMessage("File Error"); }
  std::string_view FormatErrorText() const override { return "Format Error"; }

  std::int32_t ConvertPacket(CPvaMuxer& muxer, std::uint8_t* packet, std::int32_t length, std::uint8_t*& out) override {
    return muxer.ExtractVideo(packet, length, out);
  }

  // The run closes the elementary stream itself, from its packet buffer.
  std::int32_t Finish(CPvaMuxer&, std::uint8_t* packetBuffer, std::uint8_t*& out) override {
    out = packetBuffer;
    return static_cast<std::int32_t>(codec::WriteStartCode(packetBuffer, codec::kProgramEndCode));
  }
};

} // namespace

std::string ElementaryStreamOutputPath(const std::string& inputPath) { return inputPath + ".m2v"; }

RunOutcome RunElementaryStream(RunHost& host, const std::string& inputPath, const std::string& outputPath,
                               BlockAllocator& allocator) {
  return ElementaryStreamRun(host, inputPath, outputPath, allocator).Execute();
}

} // namespace korvane
