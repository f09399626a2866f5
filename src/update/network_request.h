#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace vtr {

// The schemes the program downloads from.
bool isWebScheme(const QString &scheme);
// A well-formed http or https URL with a host.
bool isDownloadUrl(const QUrl &url);

// A request that always asks the server: no cache is read or written, the
// body comes as sent (no compression, so sizes count the same bytes), and
// redirects wait for allowSafeRedirects().
QNetworkRequest uncachedRequest(const QUrl &url);

// Whether a download that began at `source` and stands at `current` may go
// on to `next` (already resolved against `current`): to an HTTPS address
// anywhere, since TLS then vouches for the host; over plain HTTP only while
// it never left plain HTTP and only to the source's own host and port. So a
// redirect never leaves HTTPS, and an unencrypted answer cannot send the
// program to some other machine.
bool redirectAllowed(const QUrl &source, const QUrl &current, const QUrl &next);

// Lets the reply follow the redirects redirectAllowed() allows; any other
// redirect calls refuse(). TLS errors are never ignored.
template <typename Refuse> void allowSafeRedirects(QNetworkReply *reply, const QUrl &source, Refuse refuse);

} // namespace vtr

#include <QNetworkReply>

template <typename Refuse> void vtr::allowSafeRedirects(QNetworkReply *reply, const QUrl &source, Refuse refuse)
{
    // The reply's url() already names the redirect's target when it asks, so
    // the address the download stands at is kept here: it moves on only with
    // an allowed redirect.
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, source, refuse, current = source](const QUrl &to) mutable {
                         const QUrl next = current.resolved(to);
                         if (redirectAllowed(source, current, next)) {
                             current = next;
                             Q_EMIT reply->redirectAllowed();
                         } else {
                             refuse();
                         }
                     });
}
