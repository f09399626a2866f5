#pragma once

#include "update/piece_pipe.h"
#include "update/signed_file.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace vtr {

// Downloads one URL into one local file and reports the transfer through
// five events, a percentage and status texts. The start call is synchronous:
// it runs a local event loop until the transfer has ended, so the events, the
// window's painting and its cancel button all run during that call.
//
// Only a file whose signed facts are known is downloaded (see signed_file.h):
// the body streams into a temporary file beside the target and is hashed as
// it arrives, each on a thread of its own (piece_pipe.h), so neither holds up
// the window or the transfer; a body longer than the signed size is cut off
// at once; the target is replaced only when size and SHA-256 match. On every other end the
// temporary file is removed and the older target stays as it was. A target
// that is a link is refused.
//
// Time-outs: the connecting phase (no body byte yet) may last connectTimeoutMs
// from the start, the transfer may stall stallTimeoutMs between two pieces;
// either cuts the download off as a cancel would. One object serves one
// download.
class DrellsDL : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a steady clock; tests pass their own.
    using Clock = std::function<qint64()>;
    struct Limits {
        qint64 connectTimeoutMs = 300 * 1000;
        qint64 stallTimeoutMs = 60 * 1000;
        int checkEveryMs = 250; // how often the time-outs are looked at
        // Bytes received but not yet hashed or written; past it, reading
        // from the network waits until the pipes have worked half of it down.
        qint64 pipeBytes = 32 << 20;
    };

    explicit DrellsDL(QObject *parent = nullptr);
    ~DrellsDL() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Downloads url into file. The file's first bytes must be requiredHead
    // when one is given (a program of this system, never one of another).
    // True when the file arrived whole and matches `expected`; no value when
    // a download of this object is still running (nothing is started).
    std::optional<bool> startTheStinkinDownLoad(const QString &url, const QString &file, const SignedFacts &expected,
                                                const QByteArray &requiredHead = {});
    // Stops the running download: aborts the transfer, removes the temporary
    // file, raises drellDLCancelled and lets the binding go. Without a running
    // download the debug log notes it and drellDLCancelled is still raised.
    void killDrell();
    // No cache is kept, so every download asks the server; this only shows
    // the step's status text. Always false (no cache entry was removed).
    bool deleteDrellCache(const QString &url);

    bool isBusy() const { return !m_binding.isNull(); }
    // Percentage done (bytes received x 100 / total).
    double downLoadPrg() const { return m_downLoadPrg; }
    // Clock time when the connecting phase began; no value before.
    std::optional<qint64> timeOutCur() const { return m_timeOutCur; }
    // Trace lines, CRLF after each; nothing shows them.
    const QString &debugLog() const { return m_debugLog; }

Q_SIGNALS:
    void drellDLStart();
    void drellDLDone();
    void drellDLCrash(qint32 drellErrNum, const QString &drellErrDescr, bool cancelled);
    void drellDLCancelled();
    void drellDLProg(qint64 drellBytesIn, qint64 drellTotalBytes);
    // The window's status label and progress bar (0 to 1).
    void statusText(const QString &text);
    void progress(double fraction);

private:
    void fail(qint32 code);
    void takeBody();
    bool takePiece(const QByteArray &piece);
    void pipesMoved();
    void checkEnd();
    qint64 pipePending() const;
    void stopPipes();
    void checkTimeOuts();
    void showProgress(bool force);
    qint32 resultOf(QNetworkReply *reply) const;
    void log(const QString &line);

    Limits m_limits;
    Clock m_clock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_binding;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<Sha256> m_hash;
    // Declared after the file and the hash they work on: they end first.
    std::unique_ptr<PiecePipe> m_hashPipe;
    std::unique_ptr<PiecePipe> m_writePipe;
    QEventLoop *m_loop = nullptr;
    bool m_ended = false;
    SignedFacts m_expected;
    QByteArray m_requiredHead;
    QByteArray m_head;
    qint64 m_received = 0;
    qint64 m_lastDataAt = 0;
    qint32 m_failure = 0;
    double m_downLoadPrg = 0;
    std::optional<qint64> m_timeOutCur;
    QElapsedTimer m_sinceShown;
    QString m_debugLog;
};

} // namespace vtr
