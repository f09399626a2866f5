/*
 * Checks download addresses and builds requests for them: isDownloadUrl accepts a valid http or
 * https URL with a host, redirectAllowed judges each hop against the first and the current
 * address, and uncachedRequest builds a request that skips every cache and stops at each redirect
 * for that check.
 */
#include "update/network_request.h"

namespace vtr {

namespace {
constexpr int kMaxRedirects = 5;
constexpr int kHttpPort = 80;
} // namespace

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

bool isDownloadUrl(const QUrl &url)
{
    return url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty();
}

bool redirectAllowed(const QUrl &source, const QUrl &current, const QUrl &next)
{
    if (!isDownloadUrl(next) || !next.userInfo().isEmpty())
        return false;
    if (next.scheme() == u"https")
        return true;
    const auto sameOrigin = [](const QUrl &a, const QUrl &b) {
        return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
               && a.port(kHttpPort) == b.port(kHttpPort);
    };
    // Once a hop reached https, current is https, so any later plain-http target is refused here.
    return source.scheme() == u"http" && current.scheme() == u"http" && sameOrigin(next, source);
}

QNetworkRequest uncachedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Accept-Encoding", "identity");
    // The reply halts at each redirect until redirectAllowed is emitted, and never takes more than
    // kMaxRedirects hops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    return request;
}

} // namespace vtr
