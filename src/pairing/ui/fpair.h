#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class FPair;
}

namespace vtr {

class PairMainLink;
struct CutOptions;

// The pairing window ("媒体跟字幕配对导入编辑器"): media files in, paired by
// name (or by hand) with subtitle and lyrics files into the main window's
// paired list, then cut into one piece per cue.
class FPair : public QWidget {
    Q_OBJECT
public:
    explicit FPair(PairMainLink &host, QWidget *parent = nullptr);
    ~FPair() override;

    Ui::FPair *ui() const { return m_ui.get(); }

    // The folder the automatic pairing searches first (empty: none chosen).
    const QString &subtitleFolder() const { return m_subFolder; }
    // The paired list changed outside this window: the run button follows.
    void pairedListChanged();
    bool jobRunning() const { return m_running; }

    // The button handlers, also for tests.
    void addFilesByDialog();
    void addDroppedFiles(const QStringList &paths);
    void runPairing(bool fromDrop);
    void chooseSubtitleFile();
    void chooseSubtitleFolder();
    void deleteSelectedOrPairs();
    void runCutting();

    static QString placeholderFolderText();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupConnections();
    void setSubtitleFolder(const QString &folder);
    void applyPairButtonRule();
    void applyDeleteButtonRule();
    void applyRunButtonRule();
    void afterPairing();
    void removeCurrentRow();
    QStringList mediaPaths() const;
    CutOptions cutOptions() const;
    void setCuttingLocks(bool locked);

    PairMainLink &m_host;
    std::unique_ptr<Ui::FPair> m_ui;
    QString m_subFolder; // chosen subtitle folder; the label only shows it
    QString m_subFile;   // the manual subtitle file; the label only shows it
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_closeAfterJob = false;
};

} // namespace vtr
