#pragma once

#include <string>

#include "platform/file.h"
#include "program_stream/file_pack_sink.h"
#include "program_stream/program_stream_writer.h"
#include "runs/access_unit_run.h"

namespace korvane {

// The program stream and the video elementary stream as --repair writes them:
// from the mended access units rather than from the packets as they came.

// A program stream of 2048-byte packs, the streams interleaved by time.
class RepairedProgramStreamOutput final : public UnitOutput {
public:
  explicit RepairedProgramStreamOutput(std::string path, IoThreads ioThreads = IoThreads::Allowed)
      : m_path(std::move(path)), m_file(ioThreads) {}

  std::optional<FailedFile> Open() override;
  streams::AccessUnitSink& Sink() override { return m_writer; }
  void Close() override { m_file.Close(); }
  void Remove() noexcept override { m_file.Remove(); }
  bool WantsSinkThread() const override { return m_file.IsRegular(); }

private:
  std::string m_path;
  File m_file;
  program_stream::FilePackSink m_packs{m_file};
  program_stream::ProgramStreamWriter m_writer{m_packs};
};

// The pictures one after the other, closed with a sequence_end_code.
class RepairedElementaryStreamOutput final : public UnitOutput, private streams::AccessUnitSink {
public:
  explicit RepairedElementaryStreamOutput(std::string path, IoThreads ioThreads = IoThreads::Allowed)
      : m_path(std::move(path)), m_file(ioThreads) {}

  std::optional<FailedFile> Open() override;
  streams::AccessUnitSink& Sink() override { return *this; }
  void Close() override { m_file.Close(); }
  void Remove() noexcept override { m_file.Remove(); }
  bool HasClock() const override { return false; }

private:
  void Begin(const streams::StreamSet&) override {}
  void WritePicture(const streams::Picture& picture) override;
  void WriteAudioFrame(const streams::AudioFrame&) override {}
  void End() override;

  std::string m_path;
  File m_file;
  bool m_wrote = false;
};

} // namespace korvane
