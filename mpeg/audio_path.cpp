/*
 * Returns 0 whatever the arguments, and leaves the referenced pointer unchanged.
 */
#include "mpeg/pva_muxer.h"

namespace korvane {

std::int32_t CPvaMuxer::ProcessAudio(std::uint8_t*, std::int32_t, std::uint8_t*&) { return 0; }

} // namespace korvane
