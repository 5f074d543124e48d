#pragma once

// The one entry of the container module (korvane-containers.so), which
// korvane-cli loads only when a container output is asked for: libavformat
// and libavcodec bring over a hundred libraries with them, whose loading
// costs every other run time and memory.

namespace korvane {
class UnitOutput;
}

extern "C" {
// A new ContainerOutput of the format (its ContainerFormat value) writing to
// path, with the options below or'ed; the caller deletes it. Null when no
// memory is left.
using KorvaneCreateContainerOutputFn = korvane::UnitOutput* (*)(int format, const char* path, int options);
korvane::UnitOutput* KorvaneCreateContainerOutput(int format, const char* path, int options);
}

// MP4: the index in front of the samples.
inline constexpr int kContainerFastStart = 1;
// The file written by the run's own thread (IoThreads::None).
inline constexpr int kContainerNoIoThreads = 2;

inline constexpr const char* kContainerModuleEntry = "KorvaneCreateContainerOutput";
inline constexpr const char* kContainerModuleName = "korvane-containers.so";
