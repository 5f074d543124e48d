/*
 * Maps each kind of output to its mending default and to the files it writes, from the choice and
 * a base path alone.
 */
#include "outputs/output_choice.h"

#include "runs/conversion_run.h"
#include "runs/demux_output.h"
#include "runs/dvd_output.h"

namespace korvane::outputs {

using Kind = OutputChoice::Kind;

bool MendsByDefault(Kind kind) { return kind != Kind::ProgramStream && kind != Kind::ElementaryStream; }

bool WritesTwoFiles(Kind kind) { return kind == Kind::Demux || kind == Kind::Dvd; }

std::vector<std::string> OutputPathsAfter(const OutputChoice& choice, const std::string& base) {
  switch (choice.kind) {
  case Kind::ProgramStream: return {ProgramStreamOutputPath(base)};
  case Kind::ElementaryStream: return {ElementaryStreamOutputPath(base)};
  // The extension is appended, not swapped in: base "a.pva" gives a name that starts with
  // "a.pva.".
  case Kind::Container: return {base + "." + std::string(containers::FormatName(choice.container))};
  case Kind::Demux: return {DemuxVideoPath(base), DemuxAudioPath(base)};
  case Kind::Dvd: {
    // The control file's path is derived from the VOB's, not from base.
    const std::string vob = DvdVobPath(base);
    return {vob, DvdControlPath(vob)};
  }
  }
  return {};
}

} // namespace korvane::outputs
