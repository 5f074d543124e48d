#include "containers/container_output.h"

#include "containers/mp4_index_room.h"
#include "containers/read_back_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace korvane::containers {
namespace {

constexpr AVRational kTicks{1, 90000};

const char* MuxerName(ContainerFormat format) {
  switch (format) {
  case ContainerFormat::Matroska: return "matroska";
  case ContainerFormat::Mp4: return "mp4";
  case ContainerFormat::TransportStream: return "mpegts";
  }
  return "matroska";
}

std::string ErrorText(int result) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(result, text, sizeof text);
  return text;
}

// The sample aspect ratio that aspect_ratio_information gives an ISO/IEC
// 13818-2 picture: display aspect ratio times height over width. ISO/IEC
// 11172-2 streams give one for square pels only.
AVRational SampleAspectRatio(const codec::VideoFormat& format) {
  AVRational display{0, 1};
  switch (format.aspectRatioInformation) {
  case 1: return {1, 1};
  case 2: display = {4, 3}; break;
  case 3: display = {16, 9}; break;
  case 4: display = {221, 100}; break;
  default: return {0, 1};
  }
  if (!format.mpeg2 || format.width == 0 || format.height == 0)
    return {0, 1};
  AVRational sample{};
  av_reduce(&sample.num, &sample.den, std::int64_t{display.num} * format.height,
            std::int64_t{display.den} * format.width, 1 << 16);
  return sample;
}

AVCodecID AudioCodec(const codec::AudioFrameHeader& header) {
  switch (header.layer) {
  case 1: return AV_CODEC_ID_MP1;
  case 3: return AV_CODEC_ID_MP3;
  default: return AV_CODEC_ID_MP2;
  }
}

} // namespace

ContainerOutput::~ContainerOutput() { Release(); }

std::optional<FailedFile> ContainerOutput::Open() {
  if (!m_io.Create(m_format == ContainerFormat::TransportStream ? DescriptorIo::Writes::Small
                                                                : DescriptorIo::Writes::Large))
    return FailedFile{m_io.path(), errno};
  m_packet = av_packet_alloc();
  if (!m_packet || avformat_alloc_output_context2(&m_context, nullptr, MuxerName(m_format), nullptr) < 0) {
    Remove();
    return FailedFile{m_io.path(), ENOMEM};
  }
  m_context->pb = m_io.Context();
  m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
  m_context->flush_packets = 0; // a write per block, not per packet
  if (m_format == ContainerFormat::Mp4 && m_fastStart) {
    // Moving the samples behind the index opens the output again to read
    // them back.
    m_context->opaque = &m_io;
    m_context->io_open = &OpenReadBack;
    m_context->io_close2 = &CloseReadBack;
  }

  return std::nullopt;
}

void ContainerOutput::Check(int result, const char* what) {
  if (result >= 0)
    return;
  m_io.RaiseFileError();
  throw ContainerError(std::string(what) + ": " + ErrorText(result));
}

void ContainerOutput::Begin(const streams::StreamSet& streams) {
  if (streams.video)
    AddVideo(*streams.video);
  if (streams.audio)
    AddAudio(*streams.audio);
  if (m_format == ContainerFormat::Mp4 && m_fastStart && m_recordingBytes != 0) {
    m_holding = true;
    m_heldBytes.reserve(Mp4IndexRoom::HeldBytes(m_recordingBytes));
    m_heldIndex = EmptyIndex();
    return;
  }
  WriteHeader(0);
}

// indexRoom: an MP4's room for its index in front of the samples, if any.
void ContainerOutput::WriteHeader(std::uint64_t indexRoom) {
  AVDictionary* options = nullptr;
  if (m_format == ContainerFormat::Matroska)
    av_dict_set(&options, "write_crc32", "0", 0); // optional elements, and half the muxer's time
  if (indexRoom != 0)
    av_dict_set_int(&options, "moov_size", static_cast<std::int64_t>(indexRoom), 0);
  else if (m_format == ContainerFormat::Mp4 && m_fastStart)
    av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(m_context, &options);
  av_dict_free(&options);
  Check(written, "the muxer refused the streams");
  if (indexRoom != 0) {
    // ftyp, the room, then a wide box the muxer keeps for a 64-bit mdat
    // size, and the mdat box's header.
    constexpr std::int64_t kBoxesAfterRoom = 16;
    m_indexRoom = indexRoom;
    m_indexRoomStart = avio_tell(m_context->pb) - static_cast<std::int64_t>(indexRoom) - kBoxesAfterRoom;
    m_index = EmptyIndex();
    m_placement = IndexPlacement::InRoom;
  } else if (m_format == ContainerFormat::Mp4 && m_fastStart) {
    m_placement = IndexPlacement::MovedOut;
  }
}

// The index of no sample yet, with the streams' codec set-up data.
Mp4IndexSize ContainerOutput::EmptyIndex() const {
  Mp4IndexSize index;
  if (m_video)
    index.AddSetUpData(static_cast<std::size_t>(m_video->codecpar->extradata_size));
  return index;
}

Mp4IndexSize::Track ContainerOutput::TrackOf(const AVStream* stream) const {
  return stream == m_video ? Mp4IndexSize::Track::Video : Mp4IndexSize::Track::Audio;
}

void ContainerOutput::AddVideo(const streams::VideoStream& video) {
  m_video = avformat_new_stream(m_context, nullptr);
  if (!m_video)
    throw std::bad_alloc();
  AVCodecParameters& codec = *m_video->codecpar;
  codec.codec_type = AVMEDIA_TYPE_VIDEO;
  codec.codec_id = video.format.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO;
  codec.width = static_cast<int>(video.format.width);
  codec.height = static_cast<int>(video.format.height);
  codec.sample_aspect_ratio = SampleAspectRatio(video.format);
  m_video->sample_aspect_ratio = codec.sample_aspect_ratio;
  if (video.format.bitRate)
    codec.bit_rate = static_cast<std::int64_t>(*video.format.bitRate);
  const codec::FrameRate rate = video.format.frameRate;
  m_video->avg_frame_rate = {static_cast<int>(rate.numerator), static_cast<int>(rate.denominator)};
  m_video->r_frame_rate = m_video->avg_frame_rate;
  m_framePeriod = codec::FramePeriodTicks(rate);
  m_video->time_base = kTicks;
  m_video->disposition = AV_DISPOSITION_DEFAULT;
  // The sequence header and its extensions, as the decoder's set-up data.
  const std::size_t size = video.sequenceHeader.size();
  codec.extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!codec.extradata)
    throw std::bad_alloc();
  std::memcpy(codec.extradata, video.sequenceHeader.data(), size);
  codec.extradata_size = static_cast<int>(size);
}

void ContainerOutput::AddAudio(const streams::AudioStream& audio) {
  m_audio = avformat_new_stream(m_context, nullptr);
  if (!m_audio)
    throw std::bad_alloc();
  AVCodecParameters& codec = *m_audio->codecpar;
  codec.codec_type = AVMEDIA_TYPE_AUDIO;
  codec.codec_id = AudioCodec(audio.format);
  codec.sample_rate = static_cast<int>(audio.format.sampleRate);
  av_channel_layout_default(&codec.ch_layout, audio.format.channels);
  codec.frame_size = static_cast<int>(audio.format.samplesPerFrame);
  codec.bit_rate = audio.format.bitRate;
  m_audio->time_base = kTicks;
  m_audio->disposition = AV_DISPOSITION_DEFAULT;
}

void ContainerOutput::WritePicture(const streams::Picture& picture) {
  if (m_video)
    Submit(m_video, picture.bytes, picture.pts, picture.dts, m_framePeriod, picture.key);
}

void ContainerOutput::WriteAudioFrame(const streams::AudioFrame& frame) {
  if (m_audio)
    Submit(m_audio, frame.bytes, frame.pts, frame.pts, frame.duration, true);
}

void ContainerOutput::Submit(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
                             std::int64_t duration, bool key) {
  if (!m_holding) {
    Write(stream, bytes, pts, dts, duration, key);
    return;
  }
  Hold(stream, bytes, pts, dts, duration, key);
  if (m_heldIndex.SampleBytes() >= Mp4IndexRoom::HeldBytes(m_recordingBytes))
    WriteHeld();
}

// The units are the run's only while they are handed over: held as copies.
void ContainerOutput::Hold(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
                           std::int64_t duration, bool key) {
  m_held.push_back({stream, m_heldBytes.size(), bytes.size(), pts, dts, duration, key});
  m_heldBytes.insert(m_heldBytes.end(), bytes.begin(), bytes.end());
  m_heldIndex.Add(TrackOf(stream), dts, std::max(pts, dts), static_cast<std::uint32_t>(bytes.size()), key);
}

void ContainerOutput::WriteHeld() {
  m_holding = false;
  WriteHeader(Mp4IndexRoom::Size(m_heldIndex, m_recordingBytes));
  for (const HeldSample& held : m_held)
    Write(held.stream, {m_heldBytes.data() + held.offset, held.size}, held.pts, held.dts, held.duration, held.key);
  decltype(m_held)().swap(m_held);
  decltype(m_heldBytes)().swap(m_heldBytes);
}

void ContainerOutput::Write(AVStream* stream, std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts,
                            std::int64_t duration, bool key) {
  // The muxer reads the bytes where they are: the units come in the
  // recording's own interleaving, which the containers take as it is.
  m_packet->data = const_cast<std::uint8_t*>(bytes.data());
  m_packet->size = static_cast<int>(bytes.size());
  m_packet->stream_index = stream->index;
  m_packet->pts = av_rescale_q(pts, kTicks, stream->time_base);
  m_packet->dts = av_rescale_q(dts, kTicks, stream->time_base);
  // Time stamps a tick apart (where a damaged clock was moved up) may meet in
  // the container's coarser units: they are kept apart there too.
  std::optional<std::int64_t>& lastDts = stream == m_video ? m_lastVideoDts : m_lastAudioDts;
  if (lastDts && m_packet->dts <= *lastDts)
    m_packet->dts = *lastDts + 1;
  m_packet->pts = std::max(m_packet->pts, m_packet->dts);
  lastDts = m_packet->dts;
  m_packet->duration = av_rescale_q(duration, kTicks, stream->time_base);
  m_packet->flags = key ? AV_PKT_FLAG_KEY : 0;
  m_latestEnd = std::max(m_latestEnd, pts + duration);
  if (m_index)
    m_index->Add(TrackOf(stream), m_packet->dts, m_packet->pts, static_cast<std::uint32_t>(m_packet->size), key);
  Check(av_write_frame(m_context, m_packet), "the muxer refused a packet");
}

void ContainerOutput::PartBegins(std::int64_t shownPts) {
  if (m_partStarts.empty() || m_partStarts.back() < shownPts)
    m_partStarts.push_back(shownPts);
}

// The parts of a cut output as chapters, each up to the next: Matroska and
// MP4 write them with the file's index at its end, so they are given last.
void ContainerOutput::AddChapters() {
  if (m_format == ContainerFormat::TransportStream)
    return;
  for (std::size_t i = 0; i < m_partStarts.size(); ++i) {
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!chapter)
      throw std::bad_alloc();
    chapter->id = static_cast<std::int64_t>(i) + 1;
    chapter->time_base = kTicks;
    chapter->start = m_partStarts[i];
    chapter->end = i + 1 < m_partStarts.size() ? m_partStarts[i + 1] : std::max(m_latestEnd, m_partStarts[i]);
    const std::string title = "Part " + std::to_string(i + 1);
    if (m_index)
      m_index->AddChapter(title.size());
    if (av_dict_set(&chapter->metadata, "title", title.c_str(), 0) < 0 ||
        av_reallocp_array(static_cast<void*>(&m_context->chapters), m_context->nb_chapters + 1, sizeof(AVChapter*)) <
            0) {
      m_context->nb_chapters = 0; // the list is gone with the failed reallocation
      av_dict_free(&chapter->metadata);
      av_free(chapter);
      throw std::bad_alloc();
    }
    m_context->chapters[m_context->nb_chapters++] = chapter;
  }
}

void ContainerOutput::End() {
  if (m_holding)
    WriteHeld();
  AddChapters();
  if (m_index) {
    const auto mdatEnd = static_cast<std::uint64_t>(avio_tell(m_context->pb));
    m_indexBound = m_index->Bytes(mdatEnd);
    if (!Mp4IndexRoom::Holds(*m_index, m_indexRoom, mdatEnd))
      MoveSamplesOutInstead();
  }
  Check(av_write_trailer(m_context), "the muxer could not finish the file");
}

// The recording outgrew the room: the muxer is told to write its index at
// the room's start and move everything from there behind it, as when no
// room was reserved. The room is made a free box first, so that what moves
// stays a sequence of boxes.
void ContainerOutput::MoveSamplesOutInstead() {
  AVIOContext* const pb = m_context->pb;
  const std::int64_t end = avio_tell(pb);
  avio_seek(pb, m_indexRoomStart, SEEK_SET);
  avio_wb32(pb, static_cast<unsigned>(m_indexRoom));                 // size
  avio_write(pb, reinterpret_cast<const unsigned char*>("free"), 4); // type
  avio_seek(pb, end, SEEK_SET);
  Check(av_opt_set_int(m_context->priv_data, "moov_size", 0, 0), "the muxer kept the index's room");
  Check(av_opt_set(m_context->priv_data, "movflags", "+faststart", 0), "the muxer cannot move the samples");
  m_placement = IndexPlacement::MovedOut;
}

void ContainerOutput::Close() {
  m_io.Close();
  Release();
}

void ContainerOutput::Remove() noexcept {
  m_io.Remove();
  Release();
}

void ContainerOutput::Release() noexcept {
  av_packet_free(&m_packet);
  if (m_context) {
    m_context->pb = nullptr; // the file's own, closed or removed by m_io
    avformat_free_context(m_context);
    m_context = nullptr;
  }
}

} // namespace korvane::containers
