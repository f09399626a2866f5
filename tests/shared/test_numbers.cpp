/*
 * Data-driven QtTest cases for the shared number helpers. They cover parsing a number at the start
 * of text, printing a double as plain decimal text, rounding half to even, formatting elapsed
 * seconds, and checking for whole-number text. Each *_data slot's rows are read by column name in
 * its partner slot.
 */
#include "shared/numbers.h"

#include <QTest>

using namespace vtr;

class TestNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Parsing stops at the first character that cannot continue the number and returns what was
    // read so far, or 0 if nothing was. Spaces, tabs and line feeds between digits are skipped, so
    // 1 000 is 1000. A vertical tab, a comma, a second point or sign, or a non-ASCII digit ends
    // the number. An e counts as an exponent only if digits follow, perhaps after blanks and a
    // sign: 1e - 2 is 0.01, while 3 exp stays 3.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");

        QTest::newRow("blank between thousands") << "1 000 kb/s" << 1000.0;
        QTest::newRow("blank and decimals") << "1 234.5" << 1234.5;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("leading blanks, trailing letter") << "  12.5x" << 12.5;
        QTest::newRow("tab inside") << "1\t080" << 1080.0;
        QTest::newRow("line feed inside") << "1\n080" << 1080.0;
        QTest::newRow("unit Mb/s") << "2.5 Mb/s" << 2.5;
        QTest::newRow("pixels") << "1 080 pixels" << 1080.0;
        QTest::newRow("negative") << "-3.25 s" << -3.25;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("second sign stops") << "5-3" << 5.0;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("comma stops") << "1,5" << 1.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("e without digits is a letter") << "3 exp" << 3.0;
        QTest::newRow("e then sign only") << "5e-" << 5.0;
        QTest::newRow("letter first") << "x12" << 0.0;
        QTest::newRow("full-width digit stops") << QStringLiteral("1２") << 1.0;
        QTest::newRow("time part") << "02.5" << 2.5;
        // The exponent follows the same character rule as the rest.
        QTest::newRow("Arabic-Indic digit after e") << QStringLiteral("1e\u0665") << 1.0;
        QTest::newRow("vertical tab after e") << "2e\v5" << 2.0;
        QTest::newRow("no-break space after e") << QStringLiteral("3e\u00A05") << 3.0;
        QTest::newRow("full-width digit after sign") << QStringLiteral("4E-\uFF13") << 4.0;
        QTest::newRow("blanks around the exponent sign") << "1e - 2" << 0.01;
        QTest::newRow("blank between e and digits") << "1e 3" << 1000.0;
        QTest::newRow("vertical tab inside") << "1\v5" << 1.0;
        QTest::newRow("Arabic-Indic digit first") << QStringLiteral("\u0665") << 0.0;
    }

    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(vtr::leadingNumber(text), value);
    }

    // Output is plain decimal text with no exponent and no trailing zeros, and 0.1 + 0.2 prints as
    // 0.3. A value that rounds to zero, such as -1e-40, prints as 0 with no sign, and NaN also
    // prints as 0.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("10.2") << 10.2 << "10.2";
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << "0.3";
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative half") << -0.5 << "-0.5";
        QTest::newRow("small") << 1e-7 << "0.0000001";
        QTest::newRow("small negative") << -2.5e-7 << "-0.00000025";
        QTest::newRow("large with half") << 123456789012.5 << "123456789012.5";
        QTest::newRow("1e15") << 1e15 << "1000000000000000";
        QTest::newRow("tiny negative is zero") << -1e-40 << "0";
        QTest::newRow("not a number") << qQNaN() << "0";
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(vtr::numberText(value), text);
    }

    // Ties go to the even neighbour on both sides of zero: 2.5 gives 2 and -3.5 gives -4. Values
    // off the midpoint round to the nearest integer.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");

        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        QTest::newRow("1234.5") << 1234.5 << qint64(1234);
        QTest::newRow("2.51") << 2.51 << qint64(3);
        QTest::newRow("0.49") << 0.49 << qint64(0);
    }

    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(vtr::roundHalfEven(value), rounded);
    }

    // Seconds are shown as h:mm:ss with hours not capped at 24, so 90000 s is 25:00:00. Negative
    // input gives 0:00:00.
    void elapsedText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("3723") << qint64(3723) << "1:02:03";
        QTest::newRow("59") << qint64(59) << "0:00:59";
        QTest::newRow("0") << qint64(0) << "0:00:00";
        QTest::newRow("over a day") << qint64(90000) << "25:00:00";
        QTest::newRow("negative") << qint64(-5) << "0:00:00";
    }

    void elapsedText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(vtr::elapsedText(seconds), text);
    }

    // Only an optional sign followed by at least one digit passes; a lone sign, blanks or a
    // decimal point make it false.
    void isWholeNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");

        QTest::newRow("digits") << "01" << true;
        QTest::newRow("signed") << "-12" << true;
        QTest::newRow("sign only") << "-" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("decimal") << "1.5" << false;
        QTest::newRow("blank") << "1 2" << false;
    }

    void isWholeNumberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QCOMPARE(vtr::isWholeNumberText(text), whole);
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "test_numbers.moc"
