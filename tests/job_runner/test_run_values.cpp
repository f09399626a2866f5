// Values a run computes once: the pad colour and the encoder options.
#include "job_runner/run_values.h"

#include <QTest>

using namespace vtr;

class TestRunValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runValues();
};

void TestRunValues::runValues()
{
    QCOMPARE(padColorText(10, 0, 255), QStringLiteral("0A00FF"));
    QCOMPARE(padColorText(255, 0, 255), QStringLiteral("FF00FF"));
    QCOMPARE(padColorText(-5, 300, 0), QStringLiteral("00FF00"));
    QCOMPARE(compressArgs(true, QStringLiteral("22")),
             QStringLiteral("   -c:v libx264 -profile:v high -pix_fmt yuv420p -preset fast -crf:v   22 "));
    QCOMPARE(compressArgs(false, QStringLiteral("22")), QString());
    // The box's text never brings options of its own along.
    QCOMPARE(compressArgs(true, QStringLiteral("22 -f null")), compressArgs(true, QStringLiteral("22")));
    QCOMPARE(compressArgs(true, QStringLiteral("99")), compressArgs(true, QStringLiteral("50")));
}

QTEST_GUILESS_MAIN(TestRunValues)
#include "test_run_values.moc"
