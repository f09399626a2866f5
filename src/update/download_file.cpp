#include "update/download_file.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace vtr {

namespace {

constexpr int kMaxRedirects = 5;

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

QNetworkRequest uncachedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // The body as sent, so the size limit and Content-Length count the same bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    return request;
}

} // namespace

bool DownloadFile(const QString &url, const QString &path, int timeoutMs, qint64 maxBytes)
{
    if (timeoutMs <= 0 || timeoutMs > kDownloadTimeoutMs)
        timeoutMs = kDownloadTimeoutMs;
    maxBytes = qMax<qint64>(maxBytes, 0);

    const QUrl source(url, QUrl::StrictMode);
    if (!source.isValid() || !isWebScheme(source.scheme()) || source.host().isEmpty()
        || path.isEmpty())
        return false;

    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(uncachedRequest(source));

    bool failed = false;
    qint64 received = 0;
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
        if (received > maxBytes || target.write(chunk) != chunk.size())
            fail();
    };

    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &to) {
        const QUrl next = reply->url().resolved(to);
        if (next.scheme() == source.scheme())
            Q_EMIT reply->redirectAllowed();
        else
            fail();
    });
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
    if (!reply->isFinished()) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    deadline.stop();
    takeBody();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool complete = !failed && reply->error() == QNetworkReply::NoError
        && status >= 200 && status < 300
        && (!length.isValid() || length.toLongLong() == received);
    if (!complete) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace vtr
