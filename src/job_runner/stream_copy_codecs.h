#pragma once

#include <QString>

namespace vtr {

// The codec options of a stream copy into outputPath: "-c copy", except into
// a FLAC file. Its header states its length in samples, and a copied stream
// keeps its source's count: a 3 s piece of an 8 s file states 8 s, and two
// files joined state the first one's length. There the sound is encoded to
// FLAC again, which is lossless: every sample stays as it was, and the header
// states what the file holds. A cover picture is copied ("-c:v copy -c:a flac").
QString streamCopyCodecs(const QString &outputPath);

} // namespace vtr
