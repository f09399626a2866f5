// Start-up as the user waits for it: from starting the program to the first
// paint of its main window on a real X server (VTR_EXIT_AFTER_SHOW=1 makes
// the program print "shown after ..." at its first paint and end), without
// a stored accelerator (the first-run test runs at every start on a machine
// without one) and with one. The baseline, measured in the same rounds and
// started the same way: bare_window, a bare Qt Widgets window with the same
// fonts. Each round starts every case once, in a rotating order.
//
// Arguments: rounds (9), then the programs to time (default: the build's
// Vantorclip; give another build's program to compare two builds in one run).
// Run it on a real X server in its own PID namespace:
//   unshare --pid --fork --mount-proc xvfb-run -a -s '-screen 0 1600x1000x24' ./bench/bench_startup
#include "support/measure.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Milliseconds from starting the program to its "shown after" line; -1 on failure.
double oneStart(const QString &program, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    double shownMs = -1;
    while (shownMs < 0 && process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (out.contains("shown after"))
            shownMs = timer.nsecsElapsed() / 1e6;
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return shownMs;
}

struct Case {
    QString label;
    QString program;
    QProcessEnvironment env;
    std::unique_ptr<QTemporaryDir> home; // settings and work folder of this case
    QList<double> ms;
};

std::unique_ptr<Case> makeCase(const QString &label, const QString &program, bool storedAccelerator)
{
    auto c = std::make_unique<Case>();
    c->label = label;
    c->program = program;
    c->home = std::make_unique<QTemporaryDir>();
    const QString config = c->home->filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/Vantorclip"));
    if (storedAccelerator) {
        // As the program stores it after a test in which the Intel encode worked.
        QSettings conf(config + QStringLiteral("/Vantorclip/Vantorclip.conf"), QSettings::IniFormat);
        conf.setValue(QStringLiteral("Default/Accelerate"), QStringLiteral("1"));
        conf.setValue(QStringLiteral("Default/AccIndex"), QStringLiteral("0"));
        conf.setValue(QStringLiteral("Default/Accs"), QStringLiteral("Intel显卡硬件加速\r\n"));
    }
    c->env = QProcessEnvironment::systemEnvironment();
    c->env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    c->env.insert(QStringLiteral("VTR_EXIT_AFTER_SHOW"), QStringLiteral("1"));
    c->env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    c->env.insert(QStringLiteral("XDG_DATA_HOME"), c->home->filePath(QStringLiteral("data")));
    return c;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup times the first paint on a real X server; run it as:\n"
                             "  xvfb-run -a -s '-screen 0 1600x1000x24' ./bench/bench_startup\n");
        return 1;
    }
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 9);
    QStringList programs;
    for (int i = 2; i < argc; ++i)
        programs << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    if (programs.isEmpty())
        programs << vtr::test::appDir() + QStringLiteral("/Vantorclip");
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window");
    for (const QString &p : programs + QStringList{bare}) {
        if (!QFileInfo(p).isExecutable()) {
            std::fprintf(stderr, "no program %s (build it first)\n", qPrintable(p));
            return 1;
        }
    }

    std::vector<std::unique_ptr<Case>> cases;
    cases.push_back(makeCase(QStringLiteral("bare Qt Widgets window (baseline)"), bare, false));
    for (const QString &p : programs) {
        const QString name = programs.size() > 1 ? p + QStringLiteral(", ") : QString();
        cases.push_back(makeCase(name + QStringLiteral("no accelerator stored"), p, false));
        cases.push_back(makeCase(name + QStringLiteral("accelerator stored"), p, true));
    }
    std::printf("%s\n", qPrintable(vtr::bench::machineLoad()));
    // One start each first: the work folder gets its tool copies, the caches fill.
    for (auto &c : cases)
        oneStart(c->program, c->env);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case &c = *cases[(k + static_cast<std::size_t>(r)) % cases.size()];
            const double ms = oneStart(c.program, c.env);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(c.program));
                return 1;
            }
            c.ms << ms;
        }
    }
    const QList<double> &base = cases.front()->ms;
    for (const auto &c : cases) {
        QList<double> ratios;
        for (int r = 0; r < rounds; ++r)
            ratios << c->ms.at(r) / base.at(r);
        std::printf("%s: first paint after %.0f ms (median of %d; min %.0f, max %.0f)", qPrintable(c->label),
                    vtr::bench::median(c->ms), rounds, *std::min_element(c->ms.begin(), c->ms.end()),
                    *std::max_element(c->ms.begin(), c->ms.end()));
        if (c.get() != cases.front().get())
            std::printf("; / baseline: median of the rounds' ratios %.2f (target <= 1.5)", vtr::bench::median(ratios));
        std::printf("\n");
    }
    std::printf("%s\n", qPrintable(vtr::bench::machineLoad()));
    return 0;
}
