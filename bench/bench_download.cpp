// A large signed payload from a local server through the download object
// (signature, streaming, SHA-256, swap into place) against `curl -o` of the
// same file. The server runs in a child process, so each side's CPU is its own.
// With a rate, the server sends no faster than that many MB/s, as a network
// link would (119 for a gigabit link); without, as fast as loopback goes.
//
//   ./bench/bench_download [megabytes=200] [rounds=5] [MB/s=0]
#include "local_http_server.h"
#include "signing.h"
#include "update/drells_dl.h"
#include "update/signed_download.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace vtr;

namespace {

// The one file name used in both URL paths and passed into the signature file.
const QString kName = QStringLiteral("Vantorclip.rar");

// User plus system CPU time for RUSAGE_SELF or RUSAGE_CHILDREN; the microsecond parts are added
// before dividing, so a sum above one second still comes out right.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the list by value so sorting leaves the caller's list alone; empty gives 0 and an even
// count gives the upper middle.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Child mode: the payload is held in memory and served with the optional rate, the signature
// beside it under .sig; the base URL goes to stdout as the one line the parent waits for, and the
// event loop then runs until the parent kills the process.
int serve(const QString &payloadPath, const QString &signaturePath, qint64 bytesPerSecond)
{
    QFile payload(payloadPath);
    QFile signature(signaturePath);
    if (!payload.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly))
        return 1;
    test::LocalHttpServer server;
    if (!server.listen())
        return 1;
    test::LocalHttpServer::Reply reply;
    reply.body = payload.readAll();
    reply.bytesPerSecond = bytesPerSecond;
    server.setReply("/downs/" + kName, reply);
    server.setFile("/downs/" + kName + ".sig", signature.readAll());
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments in child mode: payload path, signature path, bytes per second.
    if (args.value(1) == u"--serve")
        return serve(args.value(2), args.value(3), args.value(4).toLongLong());
    // Both the download object and curl (with --noproxy) bypass any proxy, so requests go straight
    // to the local server.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 200;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 5;
    const qint64 megabytesPerSecond = args.size() > 3 ? args.at(3).toLongLong() : 0;

    QTemporaryDir dir;
    const QString payloadPath = dir.filePath("payload.bin");
    // Megabytes are decimal: 200 gives 200,000,000 bytes, each byte computed from its index.
    QByteArray content(megabytes * 1000 * 1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 2654435761u) >> 13);
    test::TestSigningKey key;
    {
        QFile f(payloadPath);
        QFile s(payloadPath + ".sig");
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !s.open(QIODevice::WriteOnly))
            return 1;
        s.write(key.signatureFile(kName, content));
    }
    // Frees the payload buffer before measuring; the server child reads its own copy from the
    // file.
    content.clear();
    content.squeeze();

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(),
                 {"--serve", payloadPath, payloadPath + ".sig", QString::number(megabytesPerSecond * 1000 * 1000)});
    // Waits up to 60 s for the server's URL line; if the child failed to start or listen, nothing
    // arrives and the run ends with 1.
    if (!server.waitForReadyRead(60000))
        return 1;
    const QString base = QString::fromUtf8(server.readLine()).trimmed();
    const QString url = base + kName;
    const QString curl = QStandardPaths::findExecutable("curl");
    if (curl.isEmpty())
        std::printf("curl is not installed: only the download object is measured\n");

    // A second baseline: curl -o followed by the file's SHA-256 (openssl
    // dgst, the same hashing code), the least a careful user does by hand.
    const QString openssl = QStandardPaths::findExecutable("openssl");
    QList<double> ourWall, ourCpu, curlWall, curlCpu, wallRatios, cpuRatios, sumWall, sumCpu;
    const SignatureVerifier verifier = key.verifier();
    for (int r = 0; r < rounds; ++r) {
        const QString ourFile = dir.filePath("ours.bin");
        QElapsedTimer t;
        // The download runs in this process, so its CPU is the RUSAGE_SELF difference; creating
        // the DrellsDL object falls inside the timing.
        double cpu0 = cpuSeconds(RUSAGE_SELF);
        t.start();
        DrellsDL dl;
        const bool ok = signedDownload(dl, url, ourFile, verifier);
        const double w1 = t.nsecsElapsed() / 1e9;
        const double c1 = cpuSeconds(RUSAGE_SELF) - cpu0;
        // Removed every round, so each download starts with no file in place.
        QFile::remove(ourFile);
        if (!ok) {
            std::printf("download failed\n");
            return 1;
        }
        ourWall << w1;
        ourCpu << c1;
        if (curl.isEmpty())
            continue;
        const QString curlFile = dir.filePath("curl.bin");
        // QProcess::execute waits for curl, so curl's CPU shows in the RUSAGE_CHILDREN difference;
        // the still-running server child is not counted.
        cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        t.restart();
        const int rc = QProcess::execute(curl, {"-s", "--noproxy", "*", "-o", curlFile, url});
        const double w2 = t.nsecsElapsed() / 1e9;
        const double c2 = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
        // Timed from the same start as curl, so this baseline is curl plus hashing, not hashing
        // alone.
        if (rc == 0 && !openssl.isEmpty()) {
            QProcess sum;
            sum.setStandardOutputFile(QProcess::nullDevice());
            sum.start(openssl, {"dgst", "-sha256", curlFile});
            sum.waitForFinished(-1);
            sumWall << t.nsecsElapsed() / 1e9;
            sumCpu << cpuSeconds(RUSAGE_CHILDREN) - cpu0;
        }
        QFile::remove(curlFile);
        if (rc != 0) {
            std::printf("curl failed\n");
            return 1;
        }
        curlWall << w2;
        curlCpu << c2;
        wallRatios << w1 / w2;
        // The 1e-6 floor keeps the CPU ratio finite when curl's counted CPU rounds to zero.
        cpuRatios << c1 / qMax(c2, 1e-6);
        std::printf("round %d: ours %.3f s (CPU %.3f s), curl %.3f s (CPU %.3f s)\n", r + 1, w1, c1, w2, c2);
    }
    // The server child is killed and waited for only after all rounds.
    server.kill();
    server.waitForFinished();

    if (megabytesPerSecond > 0)
        std::printf("\n%lld MB at %lld MB/s, %d rounds, medians\n", megabytes, megabytesPerSecond, rounds);
    else
        std::printf("\n%lld MB, loopback speed, %d rounds, medians\n", megabytes, rounds);
    std::printf("download object (signature + SHA-256 + swap): wall %.3f s, CPU %.3f s\n", median(ourWall),
                median(ourCpu));
    if (!curl.isEmpty()) {
        std::printf("curl -o:                                      wall %.3f s, CPU %.3f s\n", median(curlWall),
                    median(curlCpu));
        if (!sumWall.isEmpty())
            std::printf("curl -o, then openssl dgst -sha256:           wall %.3f s, CPU %.3f s\n", median(sumWall),
                        median(sumCpu));
        // These are medians of the per-round ratios, not ratios of the medians.
        std::printf("ours/curl: wall %.2f (target <= 1.1), CPU %.2f (target <= 1.2)\n", median(wallRatios),
                    median(cpuRatios));
    }
    return 0;
}
