/*
 * Downloads a URL through uncachedRequest and hands the body on in chunks as they arrive. fetch
 * runs a local event loop until the reply finishes, with one deadline and one byte limit; it then
 * judges the whole transfer. Failure is kept in a single flag shared by the timer, the redirect
 * check, the header check and the body reader. DownloadFile writes the chunks into a QSaveFile
 * that is committed only on success, and downloadBytes collects them in memory.
 */
#include "update/download_file.h"

#include "update/network_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace vtr {

namespace {

// Fetches the URL and hands each piece of the body to sink (false from the
// sink ends the transfer). True when the whole body of a 2xx answer arrived.
bool fetch(const QString &url, int timeoutMs, qint64 maxBytes, const std::function<bool(const QByteArray &)> &sink)
{
    // Out-of-range timeouts become the maximum; for example, 0 or 20000 both give
    // kDownloadTimeoutMs.
    if (timeoutMs <= 0 || timeoutMs > kDownloadTimeoutMs)
        timeoutMs = kDownloadTimeoutMs;
    // A negative limit becomes 0, so any body of one byte or more then fails.
    maxBytes = qMax<qint64>(maxBytes, 0);

    const QUrl source(url, QUrl::StrictMode);
    if (!isDownloadUrl(source))
        return false;

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(uncachedRequest(source));

    bool failed = false;
    qint64 received = 0;
    // The flag latches: abort runs at most once, and takeBody stops feeding the sink after the
    // first failure.
    const auto fail = [&] {
        if (failed)
            return;
        failed = true;
        reply->abort();
    };
    const auto takeBody = [&] {
        if (failed)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > maxBytes || !sink(chunk))
            fail();
    };

    allowSafeRedirects(reply, source, fail);
    // A Content-Length above maxBytes is refused before any body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeBody);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, fail);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is unfinished: if finished had already fired, no quit
    // would come.
    if (!reply->isFinished()) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    deadline.stop();
    // Collects bytes that arrived after the last readyRead.
    takeBody();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A body shorter than its Content-Length counts as failed; for example, 100 declared and 80
    // received gives false.
    return !failed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
           && (!length.isValid() || length.toLongLong() == received);
}

} // namespace

bool DownloadFile(const QString &url, const QString &path, int timeoutMs, qint64 maxBytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    // The sink's false on a short write, such as on a full disk, ends the transfer through fail().
    const bool complete =
        fetch(url, timeoutMs, maxBytes, [&](const QByteArray &chunk) { return target.write(chunk) == chunk.size(); });
    if (!complete) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

std::optional<QByteArray> downloadBytes(const QString &url, int timeoutMs, qint64 maxBytes)
{
    QByteArray body;
    if (!fetch(url, timeoutMs, maxBytes, [&](const QByteArray &chunk) {
            body += chunk;
            return true;
        }))
        return std::nullopt;
    return body;
}

} // namespace vtr
