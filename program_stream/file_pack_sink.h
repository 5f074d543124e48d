#pragma once

#include "platform/file.h"
#include "program_stream/pack_sink.h"

namespace korvane::program_stream {

// Packs written into a file, one after the other.
class FilePackSink final : public PackSink {
public:
  explicit FilePackSink(File& file) : m_file(file) {}
  void WritePack(PackBytes pack) override { m_file.Write(pack.data(), pack.size()); }

private:
  File& m_file;
};

} // namespace korvane::program_stream
