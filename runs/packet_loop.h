#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "pva/packet_reader.h"
#include "runs/progress_reporter.h"
#include "runs/run_host.h"

namespace korvane {

class File;

// Reads the packets of input one by one into packet (PVA_MAX_PACKET_SIZE
// bytes) and hands each to consume, until the input ends, a header is
// malformed (under Stop) or the host asks to stop; shows each packet to the
// host and moves the progress bar. Tells the host how reading ended, and
// answers it. holder, if any, is told before the bytes of packets handed to
// consume are overwritten (packet_reader.h).
InputEnd ReadPackets(File& input, ReadPolicy policy, RunHost& host, ProgressReporter& progress, std::uint8_t* packet,
                     const std::function<void(const ReadPacket&)>& consume, HandedPacketHolder* holder = nullptr);

} // namespace korvane
