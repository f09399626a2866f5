// The recovery of an interrupted swap at a start, for the worst journals
// within the bounds of an update (update_bounds.h): every file named staged,
// its older file in place, so that the recovery walks every name in all
// three folders and rolls every file forward. Against the same moves made
// directly (rename(2) by full path, then the backup and staging folders
// removed), measured in the same rounds. Then journals beyond the bounds,
// beside staging and backup folders, which a start refuses.
//
// Arguments: rounds (5).
#include "support/measure.h"
#include "test_support.h"
#include "update/install_swap.h"
#include "update/swap_journal.h"
#include "update/update_bounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vtr;

namespace {

struct Shape {
    const char *what;
    QStringList files;
    QStringList folders;  // named by the journal
    bool replaced = true; // an older file of each in place
};

// As many names as the bounds let one journal hold.
QList<Shape> worstShapes()
{
    QList<Shape> shapes;
    // Four levels each: every part of the bound spent on files.
    Shape shallow{"4,096 files, 4 levels each (16,384 parts)", {}, {}, true};
    for (int i = 0; i < kMaxUpdateEntries; ++i)
        shallow.files.append(QStringLiteral("p/q/r/f%1").arg(i));
    shapes.append(shallow);
    // The deepest names, all of the parts again.
    Shape deep{"512 files, 32 levels each (16,384 parts)", {}, {}, true};
    for (int i = 0; i < kMaxUpdateNameParts / kMaxNameLevels; ++i)
        deep.files.append(QStringLiteral("a/").repeated(kMaxNameLevels - 1) + QStringLiteral("f%1").arg(i));
    shapes.append(deep);
    // The largest archive's own journal: deep chains of new folders, short
    // files in new folders, every folder listed.
    Shape largest{"the largest archive's swap, every folder new and listed", {}, {}, false};
    int entries = 0;
    for (int i = 0; i < 17; ++i) {
        QString folder = QStringLiteral("c%1").arg(i);
        for (int level = 1; level < kMaxNameLevels; ++level, ++entries) {
            largest.folders.append(folder);
            folder += QStringLiteral("/s");
        }
        largest.files.append(largest.folders.last() + QStringLiteral("/f"));
        ++entries;
    }
    for (int i = 0; entries + 3 <= kMaxUpdateEntries; ++i, entries += 3) {
        largest.folders.append(QStringLiteral("d%1").arg(i));
        largest.folders.append(QStringLiteral("d%1/e%1").arg(i));
        largest.files.append(QStringLiteral("d%1/e%1/f").arg(i));
    }
    shapes.append(largest);
    return shapes;
}

QByteArray journalOf(const Shape &shape)
{
    SwapJournal journal;
    for (const QString &name : shape.files) {
        journal.files.append({name, {}});
        if (shape.replaced)
            journal.replaced.insert(name);
    }
    for (const QString &name : shape.folders)
        journal.folders.append({name, {}});
    return swapJournalText(journal);
}

// The install folder as a swap cut off after its journal left it: every new
// file staged, the older ones in place.
bool lay(const QString &install, const Shape &shape, const QByteArray &journal)
{
    const SwapPlaces places = SwapPlaces::inside(install);
    if (!QDir().mkpath(places.backup))
        return false;
    for (const QString &name : shape.files) {
        if (!test::writeFileBytes(places.staging + "/" + name, "new")
            || (shape.replaced && !test::writeFileBytes(install + "/" + name, "old")))
            return false;
    }
    return test::writeFileBytes(places.journal, journal);
}

// The same moves made directly: each older file into the backup, each new
// one in place, then the backup and staging folders removed.
bool moveDirectly(const QString &install, const Shape &shape)
{
    const SwapPlaces places = SwapPlaces::inside(install);
    for (const QString &name : shape.files) {
        const QByteArray to = QFile::encodeName(install + "/" + name);
        if (shape.replaced) {
            const QByteArray backup = QFile::encodeName(places.backup + "/" + name);
            if (!QDir().mkpath(QFileInfo(places.backup + "/" + name).path())
                || ::rename(to.constData(), backup.constData()) != 0)
                return false;
        } else if (!QDir().mkpath(QFileInfo(install + "/" + name).path())) {
            return false;
        }
        if (::rename(QFile::encodeName(places.staging + "/" + name).constData(), to.constData()) != 0)
            return false;
    }
    return QDir(places.backup).removeRecursively() && QDir(places.staging).removeRecursively()
           && QFile::remove(places.journal);
}

double seconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    double worst = 0;
    for (const Shape &shape : worstShapes()) {
        const QByteArray journal = journalOf(shape);
        JournalWork work;
        if (!parseSwapJournal(journal, &work)) {
            std::printf("%s: the journal is not within the bounds\n", shape.what);
            return 1;
        }
        QList<double> recovery;
        QList<double> direct;
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir a;
            QTemporaryDir b;
            const QString first = a.filePath("install");
            const QString second = b.filePath("install");
            if (!lay(first, shape, journal) || !lay(second, shape, journal)) {
                std::printf("could not lay out the install folders\n");
                return 1;
            }
            QElapsedTimer timer;
            timer.start();
            const SwapRecovery outcome = recoverInterruptedSwap(first);
            recovery.append(seconds(timer));
            timer.restart();
            const bool moved = moveDirectly(second, shape);
            direct.append(seconds(timer));
            if (outcome != SwapRecovery::RolledForward || !moved) {
                std::printf("%s: not rolled forward\n", shape.what);
                return 1;
            }
            ratios.append(recovery.last() / direct.last());
        }
        worst = qMax(worst, bench::median(recovery));
        std::printf("%s: %lld files, %lld folders\n  journal %lld bytes, %lld values, %lld parts\n  recovery %.1f ms, "
                    "the moves made directly "
                    "%.1f ms (medians of %d rounds); recovery / direct: median %.2f, rounds%s\n",
                    shape.what, static_cast<long long>(shape.files.size()),
                    static_cast<long long>(shape.folders.size()), static_cast<long long>(journal.size()),
                    static_cast<long long>(work.valuesScanned), static_cast<long long>(work.partsSplit),
                    bench::median(recovery) * 1000, bench::median(direct) * 1000, rounds, bench::median(ratios),
                    qPrintable(bench::listed(ratios)));
    }
    std::printf("worst journal within the bounds: %.1f ms\n", worst * 1000);

    // Beyond the bounds, beside the staging and backup folders: refused.
    const auto values = [](const QByteArray &value, qsizetype bytes) {
        QByteArray text = R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"","folders":[],)"
                          R"("replaced":[],"files":[)";
        text.reserve(bytes + value.size() + 4);
        text += value;
        while (text.size() < bytes)
            text += ',' + value;
        return text + "]}";
    };
    QByteArray manyParts;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray file = "f" + QByteArray::number(10000000 + i);
        manyParts += (i ? ",\"" : "\"") + QByteArray("a/").repeated((4096 - file.size()) / 2) + file + '"';
    }
    const QList<std::pair<const char *, QByteArray>> hostile{
        {"numbers, 6 MiB", values("0", qsizetype(6) << 20)},
        {"numbers, 64 MiB", values("0", qsizetype(64) << 20)},
        {"empty objects, 6 MiB", values("{}", qsizetype(6) << 20)},
        {"1,000 names of 2,044 parts",
         R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"","folders":[],"replaced":[],)"
         R"("files":[)"
             + manyParts + "]}"},
    };
    for (const auto &[what, journal] : hostile) {
        QList<double> took;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir root;
            const SwapPlaces places = SwapPlaces::inside(root.path());
            if (!QDir().mkpath(places.staging) || !QDir().mkpath(places.backup)
                || !test::writeFileBytes(places.journal, journal))
                return 1;
            QElapsedTimer timer;
            timer.start();
            const SwapRecovery outcome = recoverInterruptedSwap(root.path());
            took.append(seconds(timer));
            if (outcome != SwapRecovery::Unsettled) {
                std::printf("%s: not refused\n", what);
                return 1;
            }
        }
        JournalWork work;
        parseSwapJournal(journal, &work);
        std::printf("refused: %s: %.1f ms (values scanned %lld, parsed %s, parts split %lld)\n", what,
                    bench::median(took) * 1000, static_cast<long long>(work.valuesScanned), work.parsed ? "yes" : "no",
                    static_cast<long long>(work.partsSplit));
    }
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    return 0;
}
