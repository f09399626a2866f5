#include "main_window/core/input_rules.h"

#include <QTest>

using namespace vtr;

Q_DECLARE_METATYPE(vtr::KeyFamily)
Q_DECLARE_METATYPE(vtr::BoxKind)
Q_DECLARE_METATYPE(vtr::CheckContext)

namespace {

CheckContext ticks(bool percentDivide, bool percentCrop, bool perSecond, bool spanPercent)
{
    CheckContext c;
    c.percentDivide = percentDivide;
    c.percentCrop = percentCrop;
    c.perSecond = perSecond;
    c.spanPercent = spanPercent;
    return c;
}

const CheckContext kNone = ticks(false, false, false, false);

} // namespace

class TestInputRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyFamilies_data();
    void keyFamilies();
    void keys_data();
    void keys();
    void insertedText_data();
    void insertedText();
    void boundedNumbers_data();
    void boundedNumbers();
    void fallbackNumbers_data();
    void fallbackNumbers();
    void sizeTexts_data();
    void sizeTexts();
    void nameAndLines_data();
    void nameAndLines();
    void spanOrder_data();
    void spanOrder();
};

void TestInputRules::keyFamilies_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<KeyFamily>("keys");

    QTest::newRow("CmbSegLength") << BoxKind::SegmentLength << KeyFamily::Digits;
    QTest::newRow("TDivNum") << BoxKind::DivideCount << KeyFamily::Digits;
    QTest::newRow("TReCut0") << BoxKind::HeadTailCut << KeyFamily::Digits;
    QTest::newRow("TReCut2") << BoxKind::MiddleCutStart << KeyFamily::Digits;
    QTest::newRow("TReCut3") << BoxKind::MiddleCutLength << KeyFamily::Digits;
    QTest::newRow("TFrames") << BoxKind::FrameCount << KeyFamily::Digits;
    QTest::newRow("TCutSize3") << BoxKind::CropMargin << KeyFamily::Digits;
    QTest::newRow("CmbSize") << BoxKind::SplitSize << KeyFamily::DigitsAndX;
    QTest::newRow("TAngle") << BoxKind::TextAngle << KeyFamily::DigitsAndMinus;
    QTest::newRow("TSY5 offset") << BoxKind::WatermarkOffset << KeyFamily::DigitsAndPoint;
    QTest::newRow("TSY6 extent") << BoxKind::WatermarkExtent << KeyFamily::DigitsAndPoint;
    QTest::newRow("TSYPos1") << BoxKind::TextSpan << KeyFamily::DigitsAndPoint;
    QTest::newRow("CmbVSize unfiltered") << BoxKind::MergeSize << KeyFamily::Any;
    QTest::newRow("TMergeName unfiltered") << BoxKind::MergeName << KeyFamily::Any;
    QTest::newRow("TSYTxt unfiltered") << BoxKind::WatermarkText << KeyFamily::Any;
}

void TestInputRules::keyFamilies()
{
    QFETCH(BoxKind, kind);
    QFETCH(KeyFamily, keys);
    QCOMPARE(keyFamily(kind), keys);
}

void TestInputRules::keys_data()
{
    QTest::addColumn<KeyFamily>("family");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("accepted");

    const QString controls =
        QStringList{QString(QChar(22)), QString(QChar(3)), QString(QChar(13)), QString(QChar(27)), QString(QChar(1))}
            .join(QString());
    const struct {
        const char *name;
        KeyFamily family;
        QString extra;   // the one character the family adds to the digits
        QString refused; // characters the family refuses
    } families[] = {
        {"digits", KeyFamily::Digits, QString(), QStringLiteral("x-.a X+,e ９")},
        {"digits x", KeyFamily::DigitsAndX, QStringLiteral("x"), QStringLiteral("X-.a×*")},
        {"digits minus", KeyFamily::DigitsAndMinus, QStringLiteral("-"), QStringLiteral("x.+a−")},
        {"digits point", KeyFamily::DigitsAndPoint, QStringLiteral("."), QStringLiteral("x-,a。")},
    };
    for (const auto &f : families) {
        const QString allowed = QStringLiteral("0123456789") + QChar(kBackspace) + f.extra;
        QTest::addRow("%s allowed", f.name) << f.family << allowed << true;
        for (const QChar c : f.refused)
            QTest::addRow("%s refuses U+%04x", f.name, c.unicode()) << f.family << QString(c) << false;
        for (const QChar c : controls)
            QTest::addRow("%s refuses control %d", f.name, c.unicode()) << f.family << QString(c) << false;
    }
    QTest::newRow("unfiltered takes anything") << KeyFamily::Any << (QStringLiteral("a-x.?") + controls) << true;
}

void TestInputRules::keys()
{
    QFETCH(KeyFamily, family);
    QFETCH(QString, keys);
    QFETCH(bool, accepted);
    for (const QChar c : keys)
        QVERIFY2(acceptKey(family, c) == accepted, qPrintable(QString(c)));
}

void TestInputRules::insertedText_data()
{
    QTest::addColumn<KeyFamily>("family");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    QTest::newRow("paste of digits passes") << KeyFamily::Digits << "12"
                                            << "1342" << 3 << "1342" << 3;
    QTest::newRow("input method letters dropped") << KeyFamily::Digits << "12"
                                                  << "1a3b2" << 4 << "132" << 2;
    QTest::newRow("full-width digits dropped") << KeyFamily::Digits << ""
                                               << "１２3" << 3 << "3" << 1;
    QTest::newRow("size keeps its x") << KeyFamily::DigitsAndX << "1280"
                                      << "1280x720p" << 9 << "1280x720" << 8;
    QTest::newRow("angle keeps minus") << KeyFamily::DigitsAndMinus << ""
                                       << "-45°" << 4 << "-45" << 3;
    QTest::newRow("percent keeps point") << KeyFamily::DigitsAndPoint << "1"
                                         << "12.5%" << 5 << "12.5" << 4;
    QTest::newRow("code text stays editable")
        << KeyFamily::DigitsAndX << kKeepSourceSize << kKeepSourceSize.left(5) << 5 << kKeepSourceSize.left(5) << 5;
    QTest::newRow("insert beside code text") << KeyFamily::Digits << "-5"
                                             << "-a-5" << 2 << "-5" << 1;
    QTest::newRow("backspace character dropped") << KeyFamily::Digits << "1" << QString("1\b2") << 3 << "12" << 2;
    QTest::newRow("unfiltered untouched") << KeyFamily::Any << "a"
                                          << "a:b?" << 4 << "a:b?" << 4;
}

void TestInputRules::insertedText()
{
    QFETCH(KeyFamily, family);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    QCOMPARE(keepAllowedInsertion(family, before, after, &cursor), expected);
    QCOMPARE(cursor, expectedCursor);
}

// Boxes whose values stop at the nearer bound.
void TestInputRules::boundedNumbers_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<CheckContext>("context");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("seg length 3") << BoxKind::SegmentLength << kNone << "3"
                                  << "5";
    QTest::newRow("seg length 5000") << BoxKind::SegmentLength << kNone << "5000"
                                     << "3600";
    QTest::newRow("seg length emptied") << BoxKind::SegmentLength << kNone << ""
                                        << "5";
    QTest::newRow("seg length inside") << BoxKind::SegmentLength << kNone << "0060"
                                       << "60";
    QTest::newRow("div percent 60") << BoxKind::DivideCount << ticks(true, false, false, false) << "60"
                                    << "50";
    QTest::newRow("div percent 0") << BoxKind::DivideCount << ticks(true, false, false, false) << "0"
                                   << "1";
    QTest::newRow("frames per second 600") << BoxKind::FrameCount << ticks(false, false, true, false) << "600"
                                           << "30";
    QTest::newRow("frames per second 5") << BoxKind::FrameCount << ticks(false, false, true, false) << "5"
                                         << "5";
    QTest::newRow("frames per second 0") << BoxKind::FrameCount << ticks(false, false, true, false) << "0"
                                         << "1";
    QTest::newRow("middle length 500") << BoxKind::MiddleCutLength << kNone << "500"
                                       << "1000";
    QTest::newRow("head cut leading zeros") << BoxKind::HeadTailCut << kNone << "007"
                                            << "7";
    QTest::newRow("middle start 0") << BoxKind::MiddleCutStart << kNone << "0"
                                    << "0";
    // Crop margins: the limit follows the crop row's own percent box.
    QTest::newRow("crop pixels 300") << BoxKind::CropMargin << kNone << "300"
                                     << "300";
    QTest::newRow("crop pixels 500") << BoxKind::CropMargin << kNone << "500"
                                     << "400";
    QTest::newRow("crop percent 300") << BoxKind::CropMargin << ticks(false, true, false, false) << "300"
                                      << "25";
    QTest::newRow("crop percent 20") << BoxKind::CropMargin << ticks(false, true, false, false) << "20"
                                     << "20";
    QTest::newRow("crop split percent only") << BoxKind::CropMargin << ticks(true, false, false, false) << "300"
                                             << "300";
    QTest::newRow("crop dragged negative") << BoxKind::CropMargin << kNone << "-12"
                                           << "0";
    QTest::newRow("wm left 99.5") << BoxKind::WatermarkOffset << kNone << "99.5"
                                  << "95";
    QTest::newRow("wm left 12.50") << BoxKind::WatermarkOffset << kNone << "12.50"
                                   << "12.5";
    QTest::newRow("wm width 2") << BoxKind::WatermarkExtent << kNone << "2"
                                << "5";
    QTest::newRow("wm height 150") << BoxKind::WatermarkExtent << kNone << "150"
                                   << "100";
    QTest::newRow("span percent 150") << BoxKind::TextSpan << ticks(false, false, false, true) << "150"
                                      << "100";
    QTest::newRow("span seconds 20000") << BoxKind::TextSpan << kNone << "20000"
                                        << "10800";
    QTest::newRow("span seconds 150") << BoxKind::TextSpan << kNone << "150"
                                      << "150";
    QTest::newRow("span trailing point") << BoxKind::TextSpan << kNone << "12."
                                         << "12";
}

void TestInputRules::boundedNumbers()
{
    QFETCH(BoxKind, kind);
    QFETCH(CheckContext, context);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(correctedValue(kind, text, context), expected);
}

// Boxes whose values out of range fall back to a fixed value.
void TestInputRules::fallbackNumbers_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<CheckContext>("context");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("div 10801") << BoxKind::DivideCount << kNone << "10801"
                               << "2";
    QTest::newRow("div 0") << BoxKind::DivideCount << kNone << "0"
                           << "2";
    QTest::newRow("div 10800") << BoxKind::DivideCount << kNone << "10800"
                               << "10800";
    QTest::newRow("frames 600") << BoxKind::FrameCount << kNone << "600"
                                << "10";
    QTest::newRow("frames 5") << BoxKind::FrameCount << kNone << "5"
                              << "10";
    QTest::newRow("frames 500") << BoxKind::FrameCount << kNone << "500"
                                << "500";
    QTest::newRow("head cut 120001") << BoxKind::HeadTailCut << kNone << "120001"
                                     << "3000";
    QTest::newRow("head cut 120000") << BoxKind::HeadTailCut << kNone << "120000"
                                     << "120000";
    QTest::newRow("middle start 10800001") << BoxKind::MiddleCutStart << kNone << "10800001"
                                           << "3000";
    QTest::newRow("middle length 4000000") << BoxKind::MiddleCutLength << kNone << "4000000"
                                           << "3000";
    QTest::newRow("angle -200") << BoxKind::TextAngle << kNone << "-200"
                                << "0";
    QTest::newRow("angle -45") << BoxKind::TextAngle << kNone << "-45"
                               << "-45";
    QTest::newRow("angle 181") << BoxKind::TextAngle << kNone << "181"
                               << "0";
    QTest::newRow("angle lone minus") << BoxKind::TextAngle << kNone << "-"
                                      << "0";
    QTest::newRow("angle minus inside") << BoxKind::TextAngle << kNone << "12-3"
                                        << "12";
}

void TestInputRules::fallbackNumbers()
{
    QFETCH(BoxKind, kind);
    QFETCH(CheckContext, context);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(correctedValue(kind, text, context), expected);
}

void TestInputRules::sizeTexts_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<int>("listPosition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected");

    QTest::newRow("split 1280x") << BoxKind::SplitSize << -1 << "1280x" << false << "1280x100";
    QTest::newRow("split 50x5000") << BoxKind::SplitSize << -1 << "50x5000" << false << "100x1920";
    QTest::newRow("split kept as typed") << BoxKind::SplitSize << -1 << "0720x0480" << false << "0720x0480";
    QTest::newRow("split third part dropped") << BoxKind::SplitSize << -1 << "800x600x3" << false << "800x600";
    QTest::newRow("split 720 no x") << BoxKind::SplitSize << -1 << "720" << true << kKeepSourceSize;
    QTest::newRow("split x720") << BoxKind::SplitSize << -1 << "x720" << true << kKeepSourceSize;
    QTest::newRow("split emptied") << BoxKind::SplitSize << -1 << "" << true << kKeepSourceSize;
    QTest::newRow("split entry 0") << BoxKind::SplitSize << 0 << kKeepSourceSize << false << kKeepSourceSize;
    QTest::newRow("split entry 1") << BoxKind::SplitSize << 1 << "1280x720" << false << "1280x720";
    QTest::newRow("merge 1279x719") << BoxKind::MergeSize << -1 << "1279x719" << false << "1280x720";
    QTest::newRow("merge 3000x720") << BoxKind::MergeSize << -1 << "3000x720" << false << "1920x720";
    QTest::newRow("merge no x") << BoxKind::MergeSize << -1 << "1280*720" << false << "1920x1080";
    QTest::newRow("merge height missing") << BoxKind::MergeSize << -1 << "1280x" << false << "1280x1080";
    QTest::newRow("merge 99 raised") << BoxKind::MergeSize << -1 << "99x99" << false << "100x100";
    QTest::newRow("merge 1921") << BoxKind::MergeSize << -1 << "1921x2000" << false << "1920x1080";
    QTest::newRow("merge decimals") << BoxKind::MergeSize << -1 << "853.4x480" << false << "854x480";
    QTest::newRow("merge hostile") << BoxKind::MergeSize << -1 << "1280x720;rm -rf" << false << "1280x720";
}

void TestInputRules::sizeTexts()
{
    QFETCH(BoxKind, kind);
    QFETCH(int, listPosition);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, expected);
    CheckContext context;
    context.listPosition = listPosition;
    if (kind == BoxKind::SplitSize)
        QCOMPARE(splitSizeRefused(text, listPosition), refused);
    QCOMPARE(correctedValue(kind, text, context), expected);
}

void TestInputRules::nameAndLines_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name a-b:c?") << BoxKind::MergeName << "  a-b:c?  "
                                 << "abc";
    QTest::newRow("name all ten") << BoxKind::MergeName << "x?:*<>\\/\"|-y"
                                  << "xy";
    QTest::newRow("name blanks") << BoxKind::MergeName << "   " << kMergeNameDefault;
    QTest::newRow("name only refused") << BoxKind::MergeName << " -?- " << kMergeNameDefault;
    QTest::newRow("name chinese kept") << BoxKind::MergeName << "合并 一"
                                       << "合并 一";
    QTest::newRow("lines blank") << BoxKind::WatermarkText << " \r\n " << kWatermarkTextDefault;
    QTest::newRow("lines empty") << BoxKind::WatermarkText << "" << kWatermarkTextDefault;
    QTest::newRow("lines kept") << BoxKind::WatermarkText << " a\r\nb "
                                << " a\r\nb ";
}

void TestInputRules::nameAndLines()
{
    QFETCH(BoxKind, kind);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(correctedValue(kind, text, kNone), expected);
}

void TestInputRules::spanOrder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("newStart");
    QTest::addColumn<QString>("newEnd");

    QTest::newRow("exchanged") << "80"
                               << "20"
                               << "20"
                               << "80";
    QTest::newRow("in order") << "20"
                              << "80"
                              << "20"
                              << "80";
    QTest::newRow("equal") << "50"
                           << "50"
                           << "50"
                           << "50";
    QTest::newRow("plain decimals") << "80.50"
                                    << "020"
                                    << "20"
                                    << "80.5";
    QTest::newRow("decimal compare") << "9.5"
                                     << "10"
                                     << "9.5"
                                     << "10";
}

void TestInputRules::spanOrder()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, newStart);
    QFETCH(QString, newEnd);
    const auto [a, b] = orderedSpan(start, end);
    QCOMPARE(a, newStart);
    QCOMPARE(b, newEnd);
}

QTEST_APPLESS_MAIN(TestInputRules)
#include "test_input_rules.moc"
