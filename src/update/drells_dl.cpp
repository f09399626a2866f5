/*
 * Downloads one file that must match an expected size, SHA-256 and leading bytes, and saves it
 * only if all three match. startTheStinkinDownLoad runs a nested event loop. takeBody reads the
 * reply in pieces, takePiece checks each one, and two PiecePipes then carry it to a Sha256 and to
 * the QSaveFile. The pipes call pipesMoved back on this object's thread. Reading pauses while the
 * pipes hold too much and resumes as they drain. checkEnd quits the loop once the reply has
 * finished and both pipes are empty, or at a failure, and a timer runs checkTimeOuts. The first
 * failure code is kept and reported through drellDLCrash; on success drellDLDone follows.
 */
#include "update/drells_dl.h"

#include "update/download_texts.h"
#include "update/network_request.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include <chrono>

namespace vtr {

namespace {

// Progress events and texts at most this often (the last piece always shows).
constexpr qint64 kShowEveryMs = 40;
// Each read takes at most 1 MiB, so one readyRead never moves all buffered bytes into the pipes at
// once.
constexpr qsizetype kPieceBytes = 1 << 20;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Times come through m_clock, here a steady clock, so the timeouts do not follow changes of the
// wall clock.
DrellsDL::DrellsDL(QObject *parent)
    : QObject(parent)
    , m_clock(&steadyMs)
{
}

DrellsDL::~DrellsDL()
{
    // Pipes stop before the file and the hash they write into are destroyed.
    stopPipes();
    if (m_binding)
        m_binding->abort();
}

void DrellsDL::log(const QString &line)
{
    m_debugLog += line + QStringLiteral("\r\n");
}

std::optional<bool> DrellsDL::startTheStinkinDownLoad(const QString &url, const QString &file,
                                                      const SignedFacts &expected, const QByteArray &requiredHead)
{
    // A call made while busy returns no value and emits nothing; false means refused or failed,
    // after drellDLCrash.
    if (isBusy())
        return std::nullopt;
    m_failure = 0;
    m_received = 0;
    m_head.clear();
    m_expected = expected;
    m_requiredHead = requiredHead;
    m_downLoadPrg = 0;
    // Invalidated so the first progress after the start is shown at once.
    m_sinceShown.invalidate();

    const auto refuse = [this](qint32 code) {
        Q_EMIT drellDLCrash(code, BindErrorText(code), false);
        return false;
    };
    const QUrl source(url, QUrl::StrictMode);
    if (!isDownloadUrl(source))
        return refuse(bind::kInvalidUrl);
    const QFileInfo target(file);
    // The digest must be exactly 32 bytes, and the size must lie within 0..kMaxSignedBytes.
    if (file.isEmpty() || target.isSymLink() || target.isDir() || expected.size < 0 || expected.size > kMaxSignedBytes
        || expected.sha256.size() != 32)
        return refuse(bind::kCannotLoadData);
    m_save = std::make_unique<QSaveFile>(file);
    if (!m_save->open(QIODevice::WriteOnly)) {
        m_save.reset();
        return refuse(bind::kCannotLoadData);
    }
    // The pipes' workers hold raw pointers to m_hash and m_save, so the pipes are stopped before
    // these are reset.
    m_hash = std::make_unique<Sha256>();
    // The pipes' threads only post a call back to this object's thread.
    const auto wake = [this] { QMetaObject::invokeMethod(this, &DrellsDL::pipesMoved, Qt::QueuedConnection); };
    m_hashPipe = std::make_unique<PiecePipe>(
        [hash = m_hash.get()](const char *data, qint64 size) {
            hash->add(data, size);
            return true;
        },
        wake);
    m_writePipe = std::make_unique<PiecePipe>(
        [save = m_save.get()](const char *data, qint64 size) { return save->write(data, size) == size; }, wake);
    m_ended = false;
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();

    QNetworkReply *reply = m_manager->get(uncachedRequest(source));
    m_binding = reply;
    // The connect timeout counts from m_timeOutCur, which is set here only when it has no value
    // yet.
    if (!m_timeOutCur)
        m_timeOutCur = m_clock();
    Q_EMIT drellDLStart();

    allowSafeRedirects(reply, source, [this] { fail(bind::kRedirectFailed); });
    // Status 404 or 410 gives kObjectNotFound, and any other status of 400 or more gives
    // kDownloadFailure. A 2xx Content-Length must equal the expected size.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400)
            fail(status == 404 || status == 410 ? bind::kObjectNotFound : bind::kDownloadFailure);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status >= 200 && status < 300 && length.isValid() && length.toLongLong() != m_expected.size)
            fail(bind::kDownloadFailure);
    });
    connect(reply, &QNetworkReply::readyRead, this, &DrellsDL::takeBody);
    // finished also runs takeBody, so checkEnd sees the end even when no readyRead follows it.
    connect(reply, &QNetworkReply::finished, this, &DrellsDL::takeBody);

    // The loop ends once the transfer has ended and every byte went through
    // both pipes, or at the first failure or cancel.
    QTimer check;
    connect(&check, &QTimer::timeout, this, &DrellsDL::checkTimeOuts);
    QEventLoop loop;
    m_loop = &loop;
    // The reply may already hold data or be finished before the loop starts, and a timeout may
    // already be due.
    takeBody();
    if (!m_ended) {
        check.start(qMax(1, m_limits.checkEveryMs));
        checkTimeOuts();
        if (!m_ended)
            loop.exec();
    }
    check.stop();
    m_loop = nullptr;

    // killDrell lets the binding go before the transfer's end is looked at.
    const bool cancelled = m_binding.isNull();
    // The first recorded failure wins; only without one is the reply's own error mapped.
    qint32 code = m_failure ? m_failure : resultOf(reply);
    // Both pipes must close without error; otherwise the file is not trusted as written.
    if (code == 0 && !(m_writePipe->close() && m_hashPipe->close()))
        code = bind::kCannotLoadData;
    stopPipes();
    // Expecting 1000 bytes and receiving 990 fails here, even when the reply itself reported no
    // error.
    if (code == 0 && (m_received != m_expected.size || m_head.size() < m_requiredHead.size()))
        code = bind::kDownloadFailure;
    if (code == 0 && m_hash->result() != m_expected.sha256)
        code = bind::kDownloadFailure;
    if (code == 0 && !m_save->commit())
        code = bind::kCannotLoadData;
    // After killDrell, m_save is already null and the temporary file is already gone.
    if (code != 0 && m_save) {
        m_save->cancelWriting();
        m_save->commit(); // removes the temporary file
    }
    m_writePipe.reset();
    m_hashPipe.reset();
    m_save.reset();
    m_hash.reset();
    m_binding = nullptr;
    reply->deleteLater();

    if (code == 0) {
        showProgress(true);
        Q_EMIT drellDLDone();
        return true;
    }
    Q_EMIT drellDLCrash(code, BindErrorText(code), cancelled);
    return false;
}

void DrellsDL::fail(qint32 code)
{
    // Later failures are ignored, so the reported code is the first cause.
    if (m_failure != 0)
        return;
    m_failure = code;
    if (m_binding)
        m_binding->abort();
}

void DrellsDL::takeBody()
{
    // Runs until there is no binding, a failure occurs or the file is gone; each pass feeds one
    // piece or waits on the pipes.
    while (m_binding && m_failure == 0 && m_save) {
        if (m_writePipe->failed()) {
            fail(bind::kCannotLoadData);
            break;
        }
        if (pipePending() > m_limits.pipeBytes) {
            // Non-short-circuit: both pipes may have to work down.
            const qint64 low = m_limits.pipeBytes / 2;
            // With pipeBytes at 8 MiB, say, reading pauses above 8 MiB pending, and pipesMoved
            // resumes it once both pipes are down to 4 MiB.
            if (m_hashPipe->wakeAt(low) | m_writePipe->wakeAt(low))
                break; // pipesMoved() goes on
            continue;
        }
        const qint64 n = qMin<qint64>(m_binding->bytesAvailable(), kPieceBytes);
        if (n <= 0)
            break;
        // A refused piece, or a cancel from a progress handler, stops reading; checkEnd still
        // runs.
        if (!takePiece(m_binding->read(n)))
            break;
    }
    checkEnd();
}

void DrellsDL::pipesMoved()
{
    if (!m_binding || !m_save)
        return;
    m_lastDataAt = m_clock(); // the pieces move on: not stalled
    takeBody();
}

void DrellsDL::checkEnd()
{
    // Acts only inside a running loop, and only once.
    if (!m_loop || m_ended)
        return;
    if (m_binding && m_failure == 0 && m_save) {
        if (!m_binding->isFinished() || m_binding->bytesAvailable() > 0)
            return;
        // Both pipes must be empty. Otherwise a wake reaches pipesMoved, then takeBody and
        // checkEnd again.
        if (m_hashPipe->wakeAt(0) | m_writePipe->wakeAt(0))
            return;
    }
    // Also reached after a failure or cancel, when the binding or the file is gone.
    m_ended = true;
    m_loop->quit();
}

qint64 DrellsDL::pipePending() const
{
    // The slower pipe decides when reading pauses.
    return qMax(m_hashPipe->pending(), m_writePipe->pending());
}

void DrellsDL::stopPipes()
{
    // The write pipe holds the file: it ends before the file goes.
    if (m_writePipe)
        m_writePipe->drop();
    if (m_hashPipe)
        m_hashPipe->drop();
}

bool DrellsDL::takePiece(const QByteArray &piece)
{
    const char *data = piece.constData();
    const qint64 size = piece.size();
    // m_head gathers the first bytes up to the length of requiredHead, and each piece is compared
    // as a prefix, so a mismatch fails early; with 4 bytes required and a 2-byte piece, only those
    // 2 bytes are compared.
    if (m_head.size() < m_requiredHead.size()) {
        m_head.append(data, qMin<qint64>(size, m_requiredHead.size() - m_head.size()));
        if (!m_requiredHead.startsWith(m_head)) {
            fail(bind::kDownloadFailure);
            return false;
        }
    }
    m_received += size;
    // A body longer than expected fails at the first extra byte.
    if (m_received > m_expected.size) {
        fail(bind::kDownloadFailure);
        return false;
    }
    m_hashPipe->push(piece);
    m_writePipe->push(piece);
    m_lastDataAt = m_clock();
    // Forced on the last byte, so the final state always shows.
    showProgress(m_received == m_expected.size);
    return m_save != nullptr; // a progress handler may have cancelled
}

void DrellsDL::showProgress(bool force)
{
    const qint64 total = m_expected.size;
    // The percentage is always kept current, while the signals are sent at most every
    // kShowEveryMs.
    m_downLoadPrg = total > 0 ? static_cast<double>(m_received) * 100.0 / static_cast<double>(total) : 0.0;
    if (total <= 0 || (!force && m_sinceShown.isValid() && m_sinceShown.elapsed() < kShowEveryMs))
        return;
    m_sinceShown.start();
    Q_EMIT drellDLProg(m_received, total);
    Q_EMIT progress(progressFraction(m_received, total));
    Q_EMIT statusText(transferText(m_received, total));
}

void DrellsDL::checkTimeOuts()
{
    if (!m_binding)
        return;
    const qint64 now = m_clock();
    // Before the first byte the connect timeout applies. After it the stall timeout applies,
    // measured from m_lastDataAt, which pipesMoved also refreshes.
    if (m_received == 0) {
        Q_EMIT statusText(connectingText(0));
        if (now - *m_timeOutCur > m_limits.connectTimeoutMs) {
            log(QStringLiteral("Connect time-out."));
            killDrell();
        }
    } else if (now - m_lastDataAt > m_limits.stallTimeoutMs) {
        log(QStringLiteral("Transfer time-out."));
        killDrell();
    }
}

void DrellsDL::killDrell()
{
    // Keeps an earlier failure code, otherwise records kAborted. The abort then finishes the
    // reply, and checkEnd ends the loop.
    if (m_binding) {
        if (m_failure == 0)
            m_failure = bind::kAborted;
        m_binding->abort();
    } else {
        log(QStringLiteral("Binding Error Ignored"));
    }
    // The temporary file goes at once: a cancel may end the program right after.
    stopPipes();
    if (m_save) {
        m_save->cancelWriting();
        m_save->commit();
        m_save.reset();
    }
    Q_EMIT drellDLCancelled();
    // A null binding tells startTheStinkinDownLoad that the transfer was cancelled.
    m_binding = nullptr;
}

bool DrellsDL::deleteDrellCache(const QString &url)
{
    Q_UNUSED(url)
    Q_EMIT statusText(kCacheDroppedText);
    return false;
}

qint32 DrellsDL::resultOf(QNetworkReply *reply) const
{
    switch (reply->error()) {
    case QNetworkReply::NoError: {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply with no network error but a status outside 2xx still counts as failed.
        return status >= 200 && status < 300 ? bind::kOk : bind::kDownloadFailure;
    }
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return bind::kCannotConnect;
    case QNetworkReply::HostNotFoundError:
        return bind::kResourceNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return bind::kConnectionTimeout;
    case QNetworkReply::OperationCanceledError:
        return bind::kAborted;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError:
        // Handshake and unknown errors count as a security problem only over https.
        return reply->url().scheme() == u"https" ? bind::kSecurityProblem : bind::kDownloadFailure;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return bind::kAuthenticationRequired;
    case QNetworkReply::ProtocolUnknownError:
        return bind::kUnknownProtocol;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return bind::kObjectNotFound;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return bind::kRedirectFailed;
    default:
        return bind::kDownloadFailure;
    }
}

} // namespace vtr
