#include "report/recording_file.h"

#include "platform/file.h"
#include "pva/pva_packet.h"
#include "report/recording_analyzer.h"

namespace korvane::report {

RecordingReport AnalyzeRecording(File& input) {
  RecordingAnalyzer analyzer;
  PvaPacketReader reader(input);
  std::uint8_t packet[PVA_MAX_PACKET_SIZE];
  InputEnd end;
  for (;;) {
    const PvaPacketReader::Result next = reader.Next(packet);
    if (next.status == PvaPacketReader::Status::BadSync)
      end.reason = InputEnd::Reason::BadSync;
    else if (next.status == PvaPacketReader::Status::Oversized)
      end.reason = InputEnd::Reason::Oversized;
    if (next.status != PvaPacketReader::Status::Packet) {
      // A header cut short by the end of the file: its bytes are the tail.
      if (next.cutShort)
        end.cutShortBytes = next.bytesRead;
      break;
    }
    analyzer.Packet(next.packet, next.totalLength, end.offset);
    end.offset += next.bytesRead;
    if (next.cutShort) {
      end.cutShortBytes = next.bytesRead;
      end.tailHandedOn = true;
    }
  }
  analyzer.InputEnded(end);
  return analyzer.Report();
}

} // namespace korvane::report
