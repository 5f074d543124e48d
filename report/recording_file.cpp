#include "report/recording_file.h"

#include "platform/file.h"
#include "pva/packet_reader.h"
#include "pva/pva_packet.h"
#include "report/recording_analyzer.h"

namespace korvane::report {

RecordingReport AnalyzeRecording(File& input) {
  RecordingAnalyzer analyzer;
  PacketReader reader(input);
  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  while (const std::optional<ReadPacket> next = reader.Next(packet))
    analyzer.Packet(next->bytes, next->length, next->offset);
  analyzer.InputEnded(reader.End());
  return analyzer.Report();
}

} // namespace korvane::report
