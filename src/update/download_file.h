#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vtr {

// Longest a silent download may take, from the request to the last byte.
inline constexpr int kDownloadTimeoutMs = 10000;
// Largest body a silent download accepts (the version file is a few bytes).
inline constexpr qint64 kDownloadMaxBytes = 1024 * 1024;

// Fetches an http or https URL into the file at path, without any window or
// progress. Synchronous for the caller: a local event loop runs until the
// transfer has ended, so the rest of the program's events are still handled.
//
// - Always asks the server: no cache is read or written, and the request
//   carries "Cache-Control: no-cache".
// - Gives up after timeoutMs in total (values outside 1..kDownloadTimeoutMs
//   mean kDownloadTimeoutMs) and as soon as the body grows past maxBytes.
// - Follows a redirect only to HTTPS, or over plain HTTP to the same host
//   and port (see redirectAllowed() in network_request.h).
// - Writes through a temporary file that replaces path only when the whole
//   body has arrived, so a failed download leaves no partial file (and an
//   older file at path untouched).
// True only for an HTTP 2xx answer whose whole body was saved.
bool DownloadFile(const QString &url, const QString &path, int timeoutMs = kDownloadTimeoutMs,
                  qint64 maxBytes = kDownloadMaxBytes);

// The same download into memory: the body of a 2xx answer, or no value.
std::optional<QByteArray> downloadBytes(const QString &url, int timeoutMs = kDownloadTimeoutMs,
                                        qint64 maxBytes = kDownloadMaxBytes);

} // namespace vtr
