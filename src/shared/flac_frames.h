#pragma once

#include <QIODevice>

#include <optional>

namespace vtr {

// What a FLAC file says of its length and what its frames hold, in samples.
// The header (STREAMINFO) states a count the writer put there; a stream
// copied out of a longer file keeps the longer file's count, so a 2 s piece
// of a 6 s file states 6 s.
struct FlacLengths {
    quint64 stated = 0; // STREAMINFO's count
    quint64 held = 0;   // the first sample of the last frame, plus its samples
};

// Reads the header, and the last frame from the file's tail: the last frame
// header whose own checksum holds and whose frame, checked by its checksum,
// ends where the file ends. No value when the file is no FLAC file, its header
// states no count (a file written through a pipe), or no such frame is found
// (the file ends inside a frame): nothing is known then.
std::optional<FlacLengths> readFlacLengths(QIODevice &file);

} // namespace vtr
