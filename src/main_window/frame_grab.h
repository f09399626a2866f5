#pragma once

#include "shared/tool_command.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

class QProcess;

namespace vtr {

// The preview's frame grab: one picture of the video at second 1.
//   -ss {start} -t 0.001 -i "{input}" -y -q:v 0 -vframes 1 -update 1 "{frame}"
// "-update 1" writes exactly the named file, so a "%" in the path never
// becomes a picture-number pattern.
ToolCommand frameGrabCommand(const QString &input, const QString &framePath, double startSeconds);

// Grabs one frame with the media tool and waits for that process itself (not
// for every process of its name), so the window stays usable. The old frame
// file is removed before each grab; a clip shorter than the grab point is
// tried again from its start; a run longer than the time limit is ended and
// gives nothing. A request while a grab runs is ignored.
class FrameGrab : public QObject {
    Q_OBJECT
public:
    static constexpr double kGrabSecond = 1.0;
    static constexpr int kDefaultTimeLimitMs = 20000;

    explicit FrameGrab(QObject *parent = nullptr);
    ~FrameGrab() override;

    // toolPath: the runnable tool copy (its folder is the working folder).
    // False when a grab is already running; the request is then dropped.
    bool start(const QString &toolPath, const QString &input, const QString &framePath);
    bool busy() const { return m_process != nullptr; }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Starts a grab and returns its frame once it has ended (the event loop
    // runs meanwhile); a null picture when there was none.
    QImage grabAndWait(const QString &toolPath, const QString &input, const QString &framePath,
                       QString *problem = nullptr);

Q_SIGNALS:
    // The grabbed frame, or a null picture and why there is none.
    void finished(const QImage &frame, const QString &problem);

private:
    void launch(double startSeconds);
    void onProcessEnded();
    void onTimeLimit();
    void end(const QImage &frame, const QString &problem);

    QProcess *m_process = nullptr;
    QTimer m_limit;
    int m_timeLimitMs = kDefaultTimeLimitMs;
    QString m_tool;
    QString m_input;
    QString m_frame;
    double m_start = 0;
};

} // namespace vtr
