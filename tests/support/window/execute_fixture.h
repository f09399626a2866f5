#pragma once

#include "window_fixture.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class QTableWidget;

namespace vtr::test {

// Base of the tests that run the main road's job types through the execute
// button with the real media tool on generated clips: the clips they share,
// a fresh window per test (batch ticked, an empty output folder, no logs),
// rows added as the media list makes them, the status cells, and one run
// with its closing question checked.
class ExecuteJobsTest : public WindowTest {
protected:
    enum Type { Split = 0, Merge = 2, CropTrim = 3, Convert = 6 };

    // The shared clips and the work folder (initTestCase).
    void makeClips();
    // A fresh window for a test (init); endWindow() ends it (cleanup).
    void openWindow();

    void tick(QAbstractButton *box, bool on = true) const { box->setChecked(on); }
    void setText(QLineEdit *box, const QString &text) const { box->setText(text); }
    void chooseType(int type) const;
    QTableWidget *grid() const;
    QString outDir() const;
    void setOutDir(const QString &path) const;

    // A grid row for a file; width, height and duration from the probe
    // unless given (a corrupt file gets the values of a good one).
    void addRow(const QString &path, int width = -1, int height = -1, double duration = -1);
    QString cell(int row) const;
    QString tip(int row) const;
    QString copyInto(const QString &clip, const QString &folder, const QString &name);
    QString corruptFile(const QString &folder, const QString &name);
    // A fresh folder with a copy of m_clip ("clip.mp4") as a row and a
    // corrupt file ("broken.mp4", with a good row's values) after it.
    QString addClipAndBrokenRow(const QString &folderName);
    // The crop page trimming the head (and the tail, when given), in ms.
    void chooseTrim(const QString &head, const QString &tail = {});
    // The crop page cutting out `length` ms from `start` ms.
    void chooseMiddleCut(const QString &start, const QString &length);
    // Two rows of an 8 s 1280x720 clip in a fresh folder and a precise middle
    // cut: parts slow enough to catch both tools at work. The clip's path.
    QString chooseSlowMiddleCut(const QString &folderName);
    // Presses CmdDo; `hint` when the precise-cut question comes first.
    void execute(bool hint = false);
    // The command lines of the tool runs since init, from the run logs.
    QStringList commandLinesRun() const;

    static QByteArray fileHash(const QString &path);
    static bool near(double a, double b, double tolerance = 0.1) { return qAbs(a - b) <= tolerance; }

    QString m_clip;    // 2 s, 64x48, sound at 44.1 kHz, a key frame every 5 frames
    QString m_clip48k; // 2 s, 64x48, sound at 48 kHz
    QString m_subbed;  // m_clip with an SRT subtitle, in Matroska
};

} // namespace vtr::test
