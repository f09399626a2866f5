/*
 * Checks DrellsDL downloads against a LocalHttpServer on the loopback address.
 * startTheStinkinDownLoad runs until the download ends and returns true on success, false on
 * failure or cancel, and no value when a download is already running. Recorder collects the
 * signals in order, so each test can check the sequence of start, done, cancelled and crash, along
 * with progress and status texts. Time-outs are driven by an injected clock that jumps ahead on
 * each reading, and Limits sets the time-outs and the pipe size. Failure tests also check that an
 * older file at the target survives and no temporary file is left.
 */
#include "local_http_server.h"
#include "test_support.h"
#include "update/download_texts.h"
#include "update/drells_dl.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace vtr;
using vtr::test::LocalHttpServer;

namespace {

SignedFacts factsOf(const QByteArray &content)
{
    // The expected name, size and SHA-256 digest; passing other content announces a wrong size or
    // hash.
    return SignedFacts{QStringLiteral("f.bin"), content.size(),
                       QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

// What a download object reported, in order.
struct Recorder {
    // Signal names in arrival order: "start", "done", "cancelled" or "crash".
    QStringList events;
    QStringList texts;
    QList<QPair<qint64, qint64>> progress;
    // The arguments of the last crash signal; crashCancelled tells a cancel or time-out from a
    // failure.
    qint32 crashCode = 0;
    QString crashText;
    bool crashCancelled = false;

    void attach(DrellsDL &dl)
    {
        QObject::connect(&dl, &DrellsDL::drellDLStart, [this] { events << "start"; });
        QObject::connect(&dl, &DrellsDL::drellDLDone, [this] { events << "done"; });
        QObject::connect(&dl, &DrellsDL::drellDLCancelled, [this] { events << "cancelled"; });
        QObject::connect(&dl, &DrellsDL::drellDLCrash, [this](qint32 code, const QString &text, bool c) {
            events << "crash";
            crashCode = code;
            crashText = text;
            crashCancelled = c;
        });
        QObject::connect(&dl, &DrellsDL::drellDLProg, [this](qint64 in, qint64 total) {
            progress.append({in, total});
        });
        QObject::connect(&dl, &DrellsDL::statusText, [this](const QString &t) { texts << t; });
    }
};

// A clock that moves on by step at every reading: time-outs come after a few
// readings instead of minutes.
DrellsDL::Clock fastClock(qint64 step)
{
    // Shared, so every copy of the returned function advances one counter: fastClock(10000) reads
    // 11000, 21000, 31000 and so on.
    auto now = std::make_shared<qint64>(1000);
    return [now, step] { return *now += step; };
}

} // namespace

class TestDrellsDL : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void completeDownloadRaisesDoneWithProgress()
    {
        const QByteArray body(2097152, 'd');
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        DrellsDL dl;
        Recorder rec;
        rec.attach(dl);

        // The server serves "/downs/f.bin" and the URL is baseUrl() + "f.bin", so baseUrl() ends
        // in "/downs/".
        const auto result =
            dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", dir.filePath("f.bin"), factsOf(body));
        // The call returns only when the download has ended, so the events are all recorded by
        // now.
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(rec.events.first(), QStringLiteral("start"));
        QCOMPARE(rec.events.last(), QStringLiteral("done"));
        QVERIFY(!rec.events.contains("crash"));
        QVERIFY(!rec.progress.isEmpty());
        QCOMPARE(rec.progress.last(), qMakePair(qint64(body.size()), qint64(body.size())));
        // Every report carries the full size as total and a count above zero.
        for (const auto &[in, total] : rec.progress)
            QVERIFY(in > 0 && in <= total && total == body.size());
        // 2097152 bytes are 2048 kb on both sides of the last text.
        QCOMPARE(rec.texts.last(), QStringLiteral("文件正在下载中...2048kb/2048kb"));
        // downLoadPrg is a percentage, so a finished download reads 100.0.
        QCOMPARE(dl.downLoadPrg(), 100.0);
        QVERIFY(!dl.isBusy());
    }

    void failuresRaiseCrashWithTheirText_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing file") << "404" << 0x800C0006u << "文件未找到！";
        QTest::newRow("nobody listens") << "refused" << 0x800C0004u << "无法连接！";
        QTest::newRow("not a web address") << "file" << 0x800C0002u << "非法Url地址！";
        QTest::newRow("wrong size announced") << "length" << 0x800C0008u << "下载失败！";
    }

    void failuresRaiseCrashWithTheirText()
    {
        QFETCH(QString, what);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), "12345");
        // The "404" row asks for a path the server does not have.
        QString url = server.baseUrl() + (what == u"404" ? "other.bin" : "f.bin");
        if (what == u"refused") {
            // Port 0 picks a free port; closing the probe leaves nothing listening there, so the
            // connection is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            url = QStringLiteral("http://127.0.0.1:%1/f.bin").arg(probe.serverPort());
            probe.close();
        } else if (what == u"file") {
            // A file: address is not fetched; it fails as an invalid URL.
            url = QStringLiteral("file:///etc/hostname");
        }
        // The "length" row announces 6 bytes while the server sends 5.
        const SignedFacts facts = factsOf(what == u"length" ? QByteArray("123456") : QByteArray("12345"));
        QTemporaryDir dir;
        DrellsDL dl;
        Recorder rec;
        rec.attach(dl);

        QCOMPARE(dl.startTheStinkinDownLoad(url, dir.filePath("f.bin"), facts), std::optional<bool>(false));
        QCOMPARE(rec.events.last(), QStringLiteral("crash"));
        QCOMPARE(static_cast<quint32>(rec.crashCode), code);
        QCOMPARE(rec.crashText, text);
        QVERIFY(!rec.crashCancelled);
        // A failed download leaves nothing in the target folder.
        QVERIFY(test::folderEntries(dir.path()).isEmpty());
    }

    // A server that accepts the request and never answers: cut off once the
    // connecting phase lasted longer than its limit, as a cancel.
    void connectTimeOut()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setSilent(QStringLiteral("/downs/f.bin"));
        QTemporaryDir dir;
        DrellsDL dl;
        dl.setClock(fastClock(10000)); // ten seconds per reading
        dl.setLimits({300000, 60000, 5});
        Recorder rec;
        rec.attach(dl);

        QElapsedTimer wall;
        wall.start();
        QCOMPARE(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", dir.filePath("f.bin"), factsOf("abc")),
                 std::optional<bool>(false));
        // The jumping clock ends the wait in well under three seconds of real time.
        QVERIFY2(wall.elapsed() < 3000, qPrintable(QString::number(wall.elapsed())));
        QVERIFY(rec.texts.contains(QStringLiteral("正在检查文件下载相关信息中...连接中0kb")));
        QVERIFY(rec.progress.isEmpty());
        // A time-out first reports cancelled and then crash with the cancelled flag set.
        QCOMPARE(rec.events, (QStringList{"start", "cancelled", "crash"}));
        QVERIFY(rec.crashCancelled);
        QCOMPARE(rec.crashText, QStringLiteral("未知错误，或用户取消，或者超时！"));
        QVERIFY(dl.timeOutCur().has_value());
        QVERIFY(test::folderEntries(dir.path()).isEmpty());
    }

    // Not yet past the limit: the clock stands still, the download goes on.
    void noTimeOutWithinTheLimit()
    {
        const QByteArray body(100000, 'n');
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        DrellsDL dl;
        // The clock never moves, so the elapsed time stays 0.
        dl.setClock([] { return qint64(5); });
        dl.setLimits({0, 0, 1}); // any time passing would end it
        // Success with limits of 0 shows that a time-out needs elapsed time past the limit, not
        // equal to it.
        QCOMPARE(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", dir.filePath("f.bin"), factsOf(body)),
                 std::optional<bool>(true));
    }

    // A transfer that stops half-way: cut off after the stall limit; the
    // older file stays.
    void stallTimeOut()
    {
        const QByteArray body(400000, 's');
        LocalHttpServer server;
        QVERIFY(server.listen());
        LocalHttpServer::Reply reply;
        reply.body = body;
        // The server sends 150000 bytes and then stops sending, so the last progress can be at
        // most that.
        reply.stallAfter = 150000;
        server.setReply(QStringLiteral("/downs/f.bin"), reply);
        QTemporaryDir dir;
        const QString target = dir.filePath("f.bin");
        // An older file at the target must come through the failed download unchanged.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        DrellsDL dl;
        dl.setClock(fastClock(5000));
        dl.setLimits({300000, 60000, 5});
        Recorder rec;
        rec.attach(dl);

        QElapsedTimer wall;
        wall.start();
        QCOMPARE(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", target, factsOf(body)),
                 std::optional<bool>(false));
        QVERIFY2(wall.elapsed() < 3000, qPrintable(QString::number(wall.elapsed())));
        QVERIFY(!rec.progress.isEmpty());
        QVERIFY(rec.progress.last().first <= 150000);
        QVERIFY(rec.crashCancelled);
        QVERIFY(dl.debugLog().contains(QStringLiteral("Transfer time-out.")));
        // Only the older file remains; the partial download's temporary file is gone.
        QCOMPARE(test::folderEntries(dir.path()), QStringList{"f.bin"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // Cancel while data arrives: the transfer stops, the temporary file is
    // gone at once (before the start call returns), the older file stays.
    void killDuringTransfer()
    {
        const QByteArray body(8 * 1024 * 1024, 'k');
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        const QString target = dir.filePath("f.bin");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        DrellsDL dl;
        Recorder rec;
        rec.attach(dl);
        QStringList entriesAfterKill;
        std::optional<bool> secondStart = true;
        // Runs on the first progress report only: afterwards entriesAfterKill holds at least
        // "f.bin" and the guard returns.
        QObject::connect(&dl, &DrellsDL::drellDLProg, &dl, [&] {
            if (!entriesAfterKill.isEmpty())
                return;
            // A second start while one runs is ignored.
            secondStart = dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", target, factsOf(body));
            dl.killDrell();
            // Taken right after killDrell, before the first start call returns, to show the
            // temporary file is already removed.
            entriesAfterKill = test::folderEntries(dir.path());
        });

        QCOMPARE(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", target, factsOf(body)),
                 std::optional<bool>(false));
        QCOMPARE(secondStart, std::nullopt);
        QCOMPARE(entriesAfterKill, QStringList{"f.bin"});
        // Exactly one cancel, even though the kill came while data was arriving.
        QCOMPARE(rec.events.filter("cancelled").size(), 1);
        QCOMPARE(rec.events.last(), QStringLiteral("crash"));
        QVERIFY(rec.crashCancelled);
        QVERIFY(rec.progress.last().first < body.size());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void killWithoutDownload()
    {
        DrellsDL dl;
        Recorder rec;
        rec.attach(dl);
        dl.killDrell();
        // Killing with nothing running logs only this line and still reports one cancel.
        QCOMPARE(dl.debugLog(), QStringLiteral("Binding Error Ignored\r\n"));
        QCOMPARE(rec.events, QStringList{"cancelled"});
        QVERIFY(!dl.isBusy());
        // With no download, deleteDrellCache returns false, yet still shows its status text.
        QVERIFY(!dl.deleteDrellCache(QStringLiteral("http://127.0.0.1/x")));
        QCOMPARE(rec.texts.last(), QStringLiteral("正在检查文件下载相关信息中...删除缓存文件"));
    }

    // A small pipe limit: reading from the network waits again and again for
    // the hashing and writing threads, and every byte still arrives in order.
    void pipesFullWaitAndGoOn()
    {
        // 17 bytes past 4 MiB, so the last piece is short; the varied bytes make any reordering
        // show in the final compare.
        QByteArray body(4 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>((i * 2654435761u) >> 11);
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        DrellsDL dl;
        DrellsDL::Limits limits;
        // 64 KiB pipes against about 4 MiB of data force many waits for the hashing and writing
        // threads.
        limits.pipeBytes = 64 * 1024;
        dl.setLimits(limits);
        // value_or(false) treats an ignored start as a failure.
        QVERIFY(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", dir.filePath("f.bin"), factsOf(body))
                    .value_or(false));
        QCOMPARE(test::fileBytes(dir.filePath("f.bin")), body);
        QCOMPARE(test::folderEntries(dir.path()), QStringList{"f.bin"});
    }

    // The disk refuses a write half-way (here: a file size limit): the
    // download fails as "cannot load data", the older file stays, no
    // temporary file is left.
    void writeFailureKeepsTheOldFile()
    {
        const QByteArray body(3 * 1024 * 1024, 'w');
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        const QString target = dir.filePath("f.bin");
        QVERIFY(test::writeFileBytes(target, "old"));
        DrellsDL dl;
        Recorder rec;
        rec.attach(dl);

        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of the
        // signal ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit oldLimit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        rlimit small = oldLimit;
        // 1 MiB, a third of the 3 MiB body, so the write fails part-way through.
        small.rlim_cur = 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto result = dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", target, factsOf(body));
        // Restored right after the call, before any QCOMPARE can return early and leave the limit
        // in place.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(rec.events.last(), QStringLiteral("crash"));
        // The write failure has its own code, distinct from the failure codes of the network rows
        // above.
        QCOMPARE(static_cast<quint32>(rec.crashCode), 0x800C000Fu);
        QVERIFY(!rec.crashCancelled);
        // Only the older file is left, with its old content; the partly written temporary file was
        // removed.
        QCOMPARE(test::folderEntries(dir.path()), QStringList{"f.bin"});
        QCOMPARE(test::fileBytes(target), QByteArray("old"));
    }

    void tinyFile()
    {
        const QByteArray body("1");
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/f.bin"), body);
        QTemporaryDir dir;
        DrellsDL dl;
        double bar = -1;
        // progress reports the bar's fraction, separate from the byte counts of drellDLProg.
        QObject::connect(&dl, &DrellsDL::progress, [&](double f) { bar = f; });
        QVERIFY(dl.startTheStinkinDownLoad(server.baseUrl() + "f.bin", dir.filePath("f.bin"), factsOf(body))
                    .value_or(false));
        // A one-byte file still ends with the bar at 1.0 and the percentage at 100.
        QCOMPARE(bar, 1.0);
        QCOMPARE(dl.downLoadPrg(), 100.0);
    }
};

QTEST_GUILESS_MAIN(TestDrellsDL)
#include "test_drells_dl.moc"
