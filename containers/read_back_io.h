#pragma once

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;

namespace korvane::containers {

// The output file read back while it is being written, for muxers that open
// their own output a second time: MP4's faststart moves the index in front
// of the samples at the end by reading the samples back and writing them
// further on. Set as AVFormatContext::io_open and ::io_close2, with the
// context's opaque pointing to the output's DescriptorIo, whose blocks are
// written out first. The file is opened for reading on a descriptor of its own, read with pread() at a
// position of its own, so the writing descriptor's offset is left alone;
// anything but reading is refused.
int OpenReadBack(AVFormatContext* format, AVIOContext** reader, const char* url, int flags, AVDictionary** options);
int CloseReadBack(AVFormatContext* format, AVIOContext* reader);

} // namespace korvane::containers
