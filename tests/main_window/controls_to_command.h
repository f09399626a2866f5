#pragma once

// The fixture of the control-to-command tables (test_controls_to_command*.cpp):
// for every job-type page, each option a user can set is set in the real
// window, the execute button is pressed with a recording media tool (it notes
// its argument list, then runs the real tool), and the option's value must
// show in the recorded arguments, in the names of the files made, or in a work
// file or picture the job writes for the tool. The run locks the tabs as it
// always does, so every option is read from a disabled page. The table is
// split over three programs, so that none comes near its time limit.
#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "main_window/execute_handler.h"
#include "main_window/font_preview.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
#include "main_window/side_lists.h"
#include "picture_checks.h"
#include "shared/app_state.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace vtr::test {

using ui::Answer;

enum JobPage { Split = 0, FakeMtv = 1, Merge = 2, CropTrim = 3, Watermark = 4, Subtitle = 5, Convert = 6 };

// One row of the table: the job type, the controls set in order
// ("Name=value", see setControl), where the option must show and what. Each
// row sets a value other than the control's default, and expects the text
// that value makes, so a control whose value is ignored turns its row red.
//   where "args":       some recorded run's arguments, joined by blanks, hold
//                       `expected` ("!" first: no run holds the rest)
//   where "out":        the output folder's names, joined by "|", hold it
//   where "work:<file>" that work file's text holds it
//   where "picture:<file>" that work picture, as describePicture writes it
//   where "date":       that output file has the source's modification time
// {clip}, {out}, {work}, {audio}, {film} and {second} in `expected` stand
// for those paths, {font} for the font chosen by "@other".
struct Case {
    const char *name;
    int type;
    const char *controls;
    const char *where;
    const char *expected;
};

inline QVariant answer(Answer a)
{
    return QVariant::fromValue(a);
}

// A work picture as text: "size WxH", then for each colour of its opaque
// pixels, in the order first met, "#RRGGBB x,y WxH" (the box that holds them).
inline QString describePicture(const QString &path)
{
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return QStringLiteral("no picture: ") + path;
    QList<QRgb> colours;
    QList<QRect> boxes;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 255)
                continue;
            const qsizetype i = colours.indexOf(pixel);
            if (i < 0) {
                colours.append(pixel);
                boxes.append(QRect(x, y, 1, 1));
            } else {
                boxes[i] |= QRect(x, y, 1, 1);
            }
        }
    }
    QStringList parts{QStringLiteral("size %1x%2").arg(image.width()).arg(image.height())};
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const QRect &box = boxes.at(i);
        parts += QStringLiteral("#%1 %2,%3 %4x%5")
                     .arg(QString::number(colours.at(i) & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper())
                     .arg(box.x())
                     .arg(box.y())
                     .arg(box.width())
                     .arg(box.height());
    }
    return parts.join(QStringLiteral("; "));
}

class ControlsToCommandTest : public WindowTest {
protected:
    // The clips, lists and pictures the rows use, and the recording tool
    // (the test program's initTestCase).
    void makeFixtures();
    // A fresh window with its output folder for each row (init, cleanup).
    void startRow();
    void endRow();
    // The rows of a table, by index (the _data function); with a page, only
    // that page's rows, so that a program tests each page in a function of
    // its own and runs as one test per page (tests/CMakeLists.txt).
    template <std::size_t N> static void addRows(const Case (&cases)[N], int page = -1)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(N); ++i) {
            if (page < 0 || cases[i].type == page)
                QTest::newRow(cases[i].name) << i;
        }
    }
    // Whether every row of a table is on one of these pages: a program that
    // tests its pages one by one leaves none of its rows out.
    template <std::size_t N> static bool onPages(const Case (&cases)[N], std::initializer_list<int> pages)
    {
        return std::all_of(std::begin(cases), std::end(cases),
                           [&](const Case &c) { return std::find(pages.begin(), pages.end(), c.type) != pages.end(); });
    }
    // Sets the row's controls, presses the execute button and looks for the
    // expected text where the row says.
    void checkRow(const Case &c);
    // The same for the current data row of a table made by addRows.
    template <std::size_t N> void checkRow(const Case (&cases)[N])
    {
        QFETCH(int, index);
        checkRow(cases[index]);
    }

private:
    void preparePage(int type);
    // "Name=1"/"Name=0" ticks a box or selects a button; "Name=#n" selects a
    // list entry by position, "Name=~text" types into an editable list,
    // "Name=text" selects that entry of a list or writes a text box;
    // "Name=click:#RRGGBB" (or "dblclick:") clicks a colour box and picks
    // that colour in the dialog it opens.
    // "@accel": an accelerator was found (both entries in CmbAcc);
    // "@subtitle" / "@subtitle+audio": one subtitle-job entry for the film,
    // with the subtitle file selected in CmbSubFile;
    // "@second": a second row in the media list, the selected one.
    void setControl(const QString &setting);
    void addSubtitleEntry(bool withAudio);
    // The argument lists of the recorded tool runs, each joined by blanks.
    QStringList recordedRuns() const;

    QString m_install;
    QString m_record;
    QString m_out;
    QString m_clip;     // 2 s, 64x48, with sound, changed on 2002-03-04
    QString m_second;   // the same in another folder, named second.mp4
    QString m_film;     // the same, named film.mp4: the subtitle job's video
    QString m_subbed;   // the clip with an SRT subtitle, in Matroska
    QString m_audio;    // 5 s tone
    QString m_picture;  // red: watermark picture 1
    QString m_picture2; // blue: watermark picture 2
    QString m_srt;
    QString m_srt2;
    QString m_lyricsDir;
    QString m_lyrics;
    QString m_lyrics2;
    QString m_prefix;
    QString m_suffix;
    QString m_font; // a font entry other than the one selected at start
};

inline void ControlsToCommandTest::makeFixtures()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = makeCutClip(m_dir.path(), QStringLiteral("clip.mp4"), 2);
    QVERIFY(!m_clip.isEmpty());
    for (const auto &[path, name] : {std::pair{&m_second, "second"}, std::pair{&m_film, "film"}}) {
        *path = m_dir.filePath(QStringLiteral("%1/%1.mp4").arg(QLatin1String(name)));
        QVERIFY(QDir().mkpath(QFileInfo(*path).path()));
        QVERIFY(QFile::copy(m_clip, *path));
    }
    {
        // A date of its own: the text watermark "from the date" shows it.
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::ReadWrite));
        QVERIFY(clip.setFileTime(QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    m_srt = m_dir.filePath(QStringLiteral("cues.srt"));
    QVERIFY(WriteTextFile(m_srt, QStringLiteral("1\r\n00:00:00,000 --> 00:00:01,000\r\nFIRST CUE\r\n"), "UTF-8"));
    m_srt2 = m_dir.filePath(QStringLiteral("cues2.srt"));
    QVERIFY(WriteTextFile(m_srt2, QStringLiteral("1\r\n00:00:00,000 --> 00:00:01,000\r\nSECOND CUE\r\n"), "UTF-8"));
    m_subbed = m_dir.filePath(QStringLiteral("subbed/clip.mkv"));
    QVERIFY(QDir().mkpath(QFileInfo(m_subbed).path()));
    QCOMPARE(runProgram(ffmpegPath(),
                        {"-v", "error", "-y", "-i", m_clip, "-i", m_srt, "-c", "copy", "-c:s", "srt", m_subbed}),
             0);
    {
        // An old source: an output that keeps its date is told from a new one.
        QFile subbed(m_subbed);
        QVERIFY(subbed.open(QIODevice::ReadWrite));
        QVERIFY(subbed.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
    }
    m_audio = makeTone(m_dir.path(), QStringLiteral("tone.mp3"), 5);
    QVERIFY(!m_audio.isEmpty());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    m_picture = m_dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(red.save(m_picture));
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    m_picture2 = m_dir.filePath(QStringLiteral("logo2.png"));
    QVERIFY(blue.save(m_picture2));

    // Lyrics: one in the list, one named like the audio in the lyrics folder.
    m_lyricsDir = m_dir.filePath(QStringLiteral("lyrics"));
    QVERIFY(QDir().mkpath(m_lyricsDir));
    m_lyrics = m_dir.filePath(QStringLiteral("list.lrc"));
    QVERIFY(WriteTextFile(m_lyrics, QStringLiteral("[00:00.40]LIST LYRICS\r\n[00:01.60]\r\n"), "UTF-8"));
    m_lyrics2 = m_dir.filePath(QStringLiteral("list2.lrc"));
    QVERIFY(QFile::copy(m_lyrics, m_lyrics2));
    QVERIFY(WriteTextFile(m_lyricsDir + QStringLiteral("/tone.lrc"),
                          QStringLiteral("[00:00.40]MATCHED LYRICS\r\n[00:01.60]\r\n"), "UTF-8"));
    m_prefix = m_dir.filePath(QStringLiteral("prefix.txt"));
    m_suffix = m_dir.filePath(QStringLiteral("suffix.txt"));
    // Two entries each and no empty line: every draw gives a keyword.
    QVERIFY(WriteTextFile(m_prefix, QStringLiteral("热门金曲排行榜\r\n热门金曲排行榜"), "UTF-8"));
    QVERIFY(WriteTextFile(m_suffix, QStringLiteral("高清\r\n高清"), "UTF-8"));

    // The recording tool: an install folder whose media tool notes its
    // arguments (separated by 0x1F, one run a line) and runs the real tool.
    m_install = m_dir.filePath(QStringLiteral("install"));
    QVERIFY(QDir().mkpath(m_install));
    m_record = m_dir.filePath(QStringLiteral("record.txt"));
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\037' \"$@\" >> '%1'\nprintf '\\n' >> '%1'\n"
                                          "exec '%2' \"$@\"\n")
                               .arg(m_record, ffmpegPath());
    for (const QString &name : {QStringLiteral("VtrMediaTool.dll"), QStringLiteral("VtrMediaTool64.dll")})
        QVERIFY(writeFileBytes(m_install + u'/' + name, script.toUtf8(), true));
    for (const QString &name : QDir(appDir()).entryList({QStringLiteral("*.dll")}, QDir::Files)) {
        if (!name.startsWith(QLatin1String("VtrMediaTool")))
            QVERIFY(QFile::copy(appDir() + u'/' + name, m_install + u'/' + name));
    }
}

inline void ControlsToCommandTest::startRow()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    appState().installDir = m_install;
    m_out = freshFolder(QStringLiteral("out"));
    m_window->ui()->LOutDir->setText(m_out);
    QFile::remove(m_record);
}

inline void ControlsToCommandTest::endRow()
{
    QVERIFY(endWindow());
}

inline void ControlsToCommandTest::addSubtitleEntry(bool withAudio)
{
    Ui::PageSubtitle &sub = *m_window->pages()->subtitle()->ui();
    if (withAudio) {
        m_script.answers = {QStringList{m_audio}};
        sub.CmdSubAu->click();
        sub.CmbSubAu->setCurrentIndex(sub.CmbSubAu->count() - 1);
    }
    m_script.answers = {m_film};
    QTest::mouseClick(sub.LSubVFile, Qt::LeftButton);
    QTest::mouseDClick(sub.LSubVFile, Qt::LeftButton);
    sub.CmdMatch->click();
    m_script.answers.clear();
}

inline void ControlsToCommandTest::preparePage(int type)
{
    const QString clip = type == Convert ? m_subbed : m_clip;
    m_window->mediaList()->appendRow(mediaRow(clip, 2, 64, 48));
    m_window->ui()->CmbType->setCurrentIndex(type);
    SideLists &sides = *m_window->sideLists();
    if (type == FakeMtv) {
        m_script.answers = {QStringList{m_audio}, answer(Answer::Ok)};
        sides.addAudios();
        m_script.answers = {QStringList{m_lyrics, m_lyrics2}, answer(Answer::Ok)};
        sides.addLyrics();
        m_script.answers = {m_prefix};
        sides.pick(SideLists::Pick::Prefix);
        m_script.answers = {m_suffix};
        sides.pick(SideLists::Pick::Suffix);
        m_script.answers = {m_lyricsDir};
        sides.pick(SideLists::Pick::LyricsFolder);
        m_script.answers.clear();
    }
    if (type == FakeMtv || type == Watermark) {
        fillFontLists(*m_window->pages()->fakeMtv()->ui(), *m_window->pages()->watermark()->ui(),
                      {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    }
    if (type == Watermark) {
        sides.setPath(SideLists::Pick::Watermark1, m_picture);
        sides.setPath(SideLists::Pick::Watermark2, m_picture2);
    }
    if (type == Subtitle) {
        m_script.answers = {QStringList{m_srt, m_srt2}};
        m_window->pages()->subtitle()->ui()->CmdSubAdd->click();
        m_script.answers.clear();
    }
}

inline void ControlsToCommandTest::setControl(const QString &setting)
{
    if (setting == QLatin1String("@accel")) {
        m_window->ui()->ChSpeed->setEnabled(true);
        m_window->ui()->CmbAcc->clear();
        m_window->ui()->CmbAcc->addItems({QStringLiteral("Intel显卡硬件加速"), QStringLiteral("NVIDIA显卡硬件加速")});
        return;
    }
    if (setting.startsWith(QLatin1String("@subtitle"))) {
        addSubtitleEntry(setting.endsWith(QLatin1String("+audio")));
        return;
    }
    if (setting == QLatin1String("@second")) {
        const int row = m_window->mediaList()->appendRow(mediaRow(m_second, 2, 64, 48));
        m_window->ui()->MSF->setCurrentCell(row, 0);
        return;
    }
    const qsizetype eq = setting.indexOf(u'=');
    QVERIFY2(eq > 0, qPrintable(setting));
    const QString name = setting.left(eq);
    QString value = setting.mid(eq + 1);
    QWidget *control = m_window->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    if (value.startsWith(QLatin1String("click:")) || value.startsWith(QLatin1String("dblclick:"))) {
        const QColor colour(value.section(u':', 1));
        QVERIFY2(colour.isValid(), qPrintable(setting));
        m_script.answers = {QVariant::fromValue(colour)};
        if (value.startsWith(u'd'))
            QTest::mouseDClick(control, Qt::LeftButton);
        else
            QTest::mouseClick(control, Qt::LeftButton);
        QVERIFY2(m_script.answers.isEmpty(), qPrintable(setting + QStringLiteral(": no colour dialog")));
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setChecked(value == QLatin1String("1"));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (value == QLatin1String("@other")) {
            QVERIFY(combo->count() > 1);
            combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
            m_font = combo->currentText();
        } else if (value.startsWith(u'#')) {
            combo->setCurrentIndex(value.mid(1).toInt());
        } else if (value.startsWith(u'~')) {
            QVERIFY(combo->isEditable());
            combo->setEditText(value.mid(1));
        } else {
            const int index = combo->findText(value);
            QVERIFY2(index >= 0, qPrintable(setting));
            combo->setCurrentIndex(index);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(value);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        text->setPlainText(value);
    } else {
        QFAIL(qPrintable(QStringLiteral("no settable control: ") + name));
    }
}

inline QStringList ControlsToCommandTest::recordedRuns() const
{
    QStringList runs;
    QFile f(m_record);
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    for (const QByteArray &line : f.readAll().split('\n')) {
        QStringList args = QString::fromUtf8(line).split(QChar(0x1F));
        if (!args.isEmpty() && args.last().isEmpty())
            args.removeLast();
        // The runs that check the tool copies are no job's.
        if (!args.isEmpty() && !args.contains(QStringLiteral("-version")))
            runs += args.join(u' ');
    }
    return runs;
}

inline void ControlsToCommandTest::checkRow(const Case &c)
{
    preparePage(c.type);
    for (const QString &setting : QString::fromUtf8(c.controls).split(u';', Qt::SkipEmptyParts)) {
        setControl(setting);
        if (QTest::currentTestFailed())
            return;
    }

    // The precise-cut hint (when asked) is answered Yes, the final question No.
    m_script.shownMessages.clear();
    const bool precise = (c.type == Split && ui<Ui::PageSplit>().ChCutAcc->isChecked())
                         || (c.type == CropTrim && ui<Ui::PageCropTrim>().ChCutAcc2->isChecked());
    if ((c.type == Split || c.type == CropTrim) && !precise)
        m_script.answers << answer(Answer::Yes);
    m_script.answers << answer(Answer::No);
    m_window->ui()->CmdDo->click();
    QVERIFY(!m_handler->running());
    QVERIFY2(!m_script.shownMessages.isEmpty()
                 && m_script.shownMessages.last().contains(QStringLiteral("要打开输出目录吗")),
             qPrintable(m_script.shownMessages.join(u'|')));

    QString expected = QString::fromUtf8(c.expected);
    const bool absent = expected.startsWith(u'!');
    if (absent)
        expected.remove(0, 1);
    expected.replace(QStringLiteral("{clip}"), c.type == Convert ? m_subbed : m_clip)
        .replace(QStringLiteral("{out}"), m_out)
        .replace(QStringLiteral("{work}"), m_work)
        .replace(QStringLiteral("{audio}"), m_audio)
        .replace(QStringLiteral("{film}"), m_film)
        .replace(QStringLiteral("{second}"), m_second)
        .replace(QStringLiteral("{font}"), m_font);

    const QString where = QString::fromUtf8(c.where);
    QStringList seen;
    if (where == QLatin1String("args"))
        seen = recordedRuns();
    else if (where == QLatin1String("out"))
        seen = {folderEntries(m_out).join(u'|')};
    else if (where == QLatin1String("date"))
        seen = {QFileInfo(m_out + u'/' + expected).lastModified() == QFileInfo(m_subbed).lastModified() ? expected
                                                                                                        : QString()};
    else if (where.startsWith(QLatin1String("work:")))
        seen = {ReadTextFile(m_work + u'/' + where.mid(5), QStringLiteral("UTF-8"))};
    else if (where.startsWith(QLatin1String("picture:")))
        seen = {describePicture(m_work + u'/' + where.mid(8))};
    const auto holds = [&expected](const QString &text) {
        if (expected.startsWith(QLatin1String("re:")))
            return QRegularExpression(expected.mid(3)).match(text).hasMatch();
        return text.contains(expected);
    };
    const bool found = std::any_of(seen.cbegin(), seen.cend(), holds);
    const QString report = QStringLiteral("%1 \"%2\" in:\n%3\nrow status: %4")
                               .arg(absent ? QStringLiteral("unwanted") : QStringLiteral("wanted"), expected,
                                    seen.join(u'\n'), m_window->mediaList()->status(0));
    QVERIFY2(found != absent, qPrintable(report));
    // A run at all: an option that stops every run would pass an absence.
    if (absent && where == QLatin1String("args"))
        QVERIFY2(!seen.isEmpty(), qPrintable(report));
}

} // namespace vtr::test
