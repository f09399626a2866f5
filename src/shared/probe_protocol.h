#pragma once

#include "shared/media_probe.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vtr {

// What the program and its probe worker (VtrProbe) say to each other over the
// worker's standard input and output.
//
// To the worker: file paths in the file system's encoding, each ended by a
// NUL byte (the one byte no path can hold; newlines, tabs and quotes are
// ordinary bytes here).
// From the worker: first the greeting line, then for each path, in the order
// of the paths, the start mark (">", written as it starts on the file, so
// that the program knows which file a worker that dies was on) and a
// record. A record is six fields - whole seconds, exact seconds,
// 1 or 0 for a picture size, width, height, bit rate - each written as its
// byte length, ":" and its bytes; a blank after each field but the last and a
// newline after the last. Numbers are written so that they read back to the
// same value.

// The worker's first line; a worker that ends before it failed to start.
QByteArray probeGreeting();
// Takes the greeting off the front of buffer: true once it is there, false
// while it is incomplete; malformed when the worker wrote something else.
bool takeProbeGreeting(QByteArray &buffer, bool &malformed);

// Takes the start mark off the front of buffer: true when it was there;
// false with malformed when something else is (nothing for an empty buffer).
bool takeProbeStart(QByteArray &buffer, bool &malformed);
QByteArray probeStartMark();

// A path as the worker reads it. An empty result for a path that cannot be
// sent (it holds a NUL character, or is empty): such a path names no file.
QByteArray encodeProbePath(const QString &path);

// Takes the first whole path (up to its NUL byte) off the front of buffer.
// No value while the buffer holds no NUL byte.
std::optional<QString> takeProbePath(QByteArray &buffer);

QByteArray encodeProbeResult(const DurationAndSize &facts);

// Takes the first whole record off the front of buffer. No value while the
// record is incomplete (the buffer is kept as it is); malformed is set when
// the bytes cannot be the start of a record (the buffer is then left alone),
// also for a record no probe can give: a duration that is not a finite
// number of seconds from 0 up, a picture side that is not a number.
std::optional<DurationAndSize> takeProbeResult(QByteArray &buffer, bool &malformed);

} // namespace vtr
