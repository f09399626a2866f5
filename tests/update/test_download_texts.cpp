/*
 * Checks the texts and numbers shown while an update downloads. Kilobyte counts divide by 1024 and
 * round to two places, half to even, with trailing zeros dropped. Progress fractions are rounded
 * to four places and kept between 0 and 1. Error codes map to fixed messages, with one fallback
 * text for any code outside the table.
 */
#include "update/download_texts.h"

#include <QTest>

using namespace vtr;

class TestDownloadTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kilobytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // 126413 / 1024 is 123.4502, so two places give 123.45.
        QTest::newRow("126413") << qint64(126413) << "123.45";
        QTest::newRow("2 MiB") << qint64(2097152) << "2048";
        // 128 / 1024 is exactly 0.125; half to even gives 0.12, and 384 / 1024 = 0.375 gives 0.38.
        QTest::newRow("half down to even") << qint64(128) << "0.12";
        QTest::newRow("half up to even") << qint64(384) << "0.38";
        // 5 / 1024 is 0.0049, which rounds to 0 with no decimals left.
        QTest::newRow("5 bytes") << qint64(5) << "0";
        QTest::newRow("zero") << qint64(0) << "0";
        // 1126 / 1024 is 1.0996, which rounds to 1.10; the trailing zero is dropped.
        QTest::newRow("one tenth") << qint64(1126) << "1.1";
        QTest::newRow("200 MB") << qint64(200) * 1000 * 1000 << "195312.5";
    }

    void kilobytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(kilobyteText(bytes), text);
    }

    void statusTexts()
    {
        QCOMPARE(transferText(126413, 2097152), QStringLiteral("文件正在下载中...123.45kb/2048kb"));
        QCOMPARE(connectingText(0), QStringLiteral("正在检查文件下载相关信息中...连接中0kb"));
        // A negative byte count is shown as 0.
        QCOMPARE(connectingText(-1), QStringLiteral("正在检查文件下载相关信息中...连接中0kb"));
    }

    void fractions_data()
    {
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("fraction");
        QTest::newRow("one byte of one") << qint64(1) << qint64(1) << 1.0;
        QTest::newRow("all") << qint64(2097152) << qint64(2097152) << 1.0;
        // A third comes out as 0.3333, so the fraction is rounded to four places before QCOMPARE's
        // close comparison of doubles.
        QTest::newRow("a third") << qint64(1) << qint64(3) << 0.3333;
        QTest::newRow("two thirds") << qint64(2) << qint64(3) << 0.6667;
        // A total of zero gives 0 rather than a division by zero, and a count above the total is
        // held at 1.
        QTest::newRow("no total") << qint64(5) << qint64(0) << 0.0;
        QTest::newRow("more than total") << qint64(9) << qint64(3) << 1.0;
    }

    void fractions()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, total);
        QFETCH(double, fraction);
        QCOMPARE(progressFraction(in, total), fraction);
    }

    void errorTexts_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid URL") << 0x800C0002u << "非法Url地址！";
        QTest::newRow("cannot connect") << 0x800C0004u << "无法连接！";
        QTest::newRow("object not found") << 0x800C0006u << "文件未找到！";
        QTest::newRow("download failure") << 0x800C0008u << "下载失败！";
        QTest::newRow("time-out, no closing mark") << 0x800C000Bu << "连接超时";
        QTest::newRow("SFP file") << 0x800C0300u << "无法替换SFP文件！";
        // Codes missing from the table, the aborted code and the success code 0 all fall back to
        // the same text.
        QTest::newRow("gap in the table") << 0x800C0012u << "未知错误，或用户取消，或者超时！";
        QTest::newRow("aborted") << 0x80004004u << "未知错误，或用户取消，或者超时！";
        QTest::newRow("success code is no error text") << 0u << "未知错误，或用户取消，或者超时！";
    }

    void errorTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        // Codes at 0x80000000 and above become negative as qint32, the type BindErrorText takes.
        QCOMPARE(BindErrorText(static_cast<qint32>(code)), text);
    }
};

QTEST_GUILESS_MAIN(TestDownloadTexts)
#include "test_download_texts.moc"
