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
// redirects wait for allowSameSchemeRedirects().
QNetworkRequest uncachedRequest(const QUrl &url);

// Lets the reply follow a redirect only when it keeps the scheme of `from`
// (never https -> http, never to another kind of address); any other
// redirect calls refuse(). TLS errors are never ignored.
template <typename Refuse> void allowSameSchemeRedirects(QNetworkReply *reply, const QUrl &from, Refuse refuse);

} // namespace vtr

#include <QNetworkReply>

template <typename Refuse> void vtr::allowSameSchemeRedirects(QNetworkReply *reply, const QUrl &from, Refuse refuse)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, from, refuse](const QUrl &to) {
        const QUrl next = reply->url().resolved(to);
        if (next.scheme() == from.scheme())
            Q_EMIT reply->redirectAllowed();
        else
            refuse();
    });
}
