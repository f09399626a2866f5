// Start-up: from starting the built program to its main window being shown,
// with the program under QT_QPA_PLATFORM=offscreen and VTR_EXIT_AFTER_SHOW=1.
// Measured twice: without a stored accelerator (the first-run test runs at
// every start, as on a machine without one) and with a stored one (restore).
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds from start to the program's "shown" line; -1 on failure.
double oneStart(const QString &program, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    double shownMs = -1;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.bytesAvailable() == 0 && !process.waitForReadyRead(20000))
            break;
        out += process.readAllStandardOutput();
        if (shownMs < 0 && out.contains("shown after")) {
            shownMs = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return shownMs;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    const QString program = vtr::test::appDir() + QStringLiteral("/Vantorclip");
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "build the program first: %s\n", qPrintable(program));
        return 1;
    }

    for (const bool stored : {false, true}) {
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        QDir().mkpath(config + QStringLiteral("/Vantorclip"));
        if (stored) {
            QFile conf(config + QStringLiteral("/Vantorclip/Vantorclip.conf"));
            if (conf.open(QIODevice::WriteOnly))
                conf.write("[Default]\nAccelerate=1\nAccIndex=0\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VTR_EXIT_AFTER_SHOW"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));

        QList<double> times;
        for (int i = 0; i < runs; ++i) {
            const double ms = oneStart(program, env);
            if (ms < 0) {
                std::fprintf(stderr, "the program did not report its window\n");
                return 1;
            }
            times << ms;
        }
        std::printf("start-up to window shown, %s: median %.0f ms (min %.0f, max %.0f, %d runs; target <= 600)\n",
                    stored ? "accelerator stored (restore)" : "no accelerator stored (test runs)",
                    median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), runs);
    }
    return 0;
}
