#include "mpeg/pva_muxer.h"

namespace korvane {

// Placeholder until the program-stream side lands.
int CPvaMuxer::WritePackHeader(std::uint8_t*, std::int64_t, std::uint32_t, std::uint8_t) { return 0; }
int CPvaMuxer::WriteSystemHeader(std::uint8_t*) { return 0; }
int CPvaMuxer::WritePesHeader(std::uint8_t*, std::uint8_t, std::uint16_t, std::int64_t, std::int64_t) { return 0; }
std::int64_t CPvaMuxer::ReadPts(const std::uint8_t*, std::size_t) { return kNoTimeStamp; }
void CPvaMuxer::WritePts(std::uint8_t*, std::int64_t) {}

} // namespace korvane
