/*
 * Runs the media tool in its own QProcess to write one video frame to a file, then loads that file
 * as the picture. start stores the paths and calls launch, which builds the process and arms the
 * single-shot time limit. The process ending, its failure to start or the timer then lead to a
 * retry from second 0 or to the finished signal. grabAndWait wraps start in a local event loop.
 */
#include "main_window/frame_grab.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vtr {

ToolCommand frameGrabCommand(const QString &input, const QString &framePath, double startSeconds)
{
    ToolCommand command(
        QStringLiteral("-ss {start} -t 0.001 -i \"{input}\" -y -q:v 0 -vframes 1 -update 1 \"{frame}\""));
    command.value(QStringLiteral("start"), startSeconds)
        .input(QStringLiteral("input"), input)
        .output(QStringLiteral("frame"), framePath);
    return command;
}

FrameGrab::FrameGrab(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &FrameGrab::onTimeLimit);
}

// Disconnected before the kill so the dying process cannot reach onProcessEnded; waits up to 2 s,
// then deletes directly.
FrameGrab::~FrameGrab()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        delete m_process;
    }
}

bool FrameGrab::start(const QString &toolPath, const QString &input, const QString &framePath)
{
    if (busy())
        return false;
    m_tool = toolPath;
    m_input = input;
    m_frame = framePath;
    // An earlier video's frame must never stand in for this one.
    QFile::remove(framePath);
    // Still returns true: the missing file is reported through finished, queued so that
    // grabAndWait's loop.quit comes after loop.exec instead of before it, where it would be lost.
    if (input.isEmpty() || !QFileInfo(input).isFile()) {
        // Reported from the event loop, as a grab that ran would be.
        QMetaObject::invokeMethod(
            this, [this, input] { Q_EMIT finished({}, QStringLiteral("文件不存在：") + input); }, Qt::QueuedConnection);
        return true;
    }
    launch(kGrabSecond);
    return true;
}

void FrameGrab::launch(double startSeconds)
{
    m_start = startSeconds;
    m_process = new QProcess;
    m_process->setProgram(m_tool);
    m_process->setArguments(frameGrabCommand(m_input, m_frame, startSeconds).arguments());
    m_process->setWorkingDirectory(QFileInfo(m_tool).absolutePath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &FrameGrab::onProcessEnded);
    // Only a failed start needs this: finished is not emitted then, so end reports it; other
    // errors reach onProcessEnded or the time limit.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end({}, QStringLiteral("媒体工具无法启动"));
    });
    m_limit.start(m_timeLimitMs);
    m_process->start();
}

void FrameGrab::onProcessEnded()
{
    m_limit.stop();
    // m_process is cleared before any signal so busy() is false for slots that start a new grab;
    // deleteLater because this runs inside the process's own signal.
    QProcess *process = m_process;
    m_process = nullptr;
    process->deleteLater();
    const QImage frame(m_frame);
    if (!frame.isNull()) {
        Q_EMIT finished(frame, {});
        return;
    }
    // A clip shorter than the grab point has nothing there: its first frame.
    if (m_start > 0) {
        // The retry restarts the time limit, so one grab can take up to twice it.
        QFile::remove(m_frame);
        launch(0);
        return;
    }
    Q_EMIT finished({}, QStringLiteral("无法读取视频画面"));
}

void FrameGrab::onTimeLimit()
{
    end({}, QStringLiteral("读取视频画面超时"));
}

void FrameGrab::end(const QImage &frame, const QString &problem)
{
    m_limit.stop();
    // Disconnected before the kill so the ended process cannot start onProcessEnded and a retry.
    if (QProcess *process = m_process) {
        m_process = nullptr;
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
        process->deleteLater();
    }
    QFile::remove(m_frame);
    Q_EMIT finished(frame, problem);
}

QImage FrameGrab::grabAndWait(const QString &toolPath, const QString &input, const QString &framePath, QString *problem)
{
    QImage result;
    QString why;
    QEventLoop loop;
    const QMetaObject::Connection c =
        connect(this, &FrameGrab::finished, &loop, [&](const QImage &frame, const QString &p) {
            result = frame;
            why = p;
            loop.quit();
        });
    // Connected before start so no result is missed; the local loop keeps the window responsive,
    // and disconnecting before return drops the lambda's references to these locals.
    if (!start(toolPath, input, framePath)) {
        disconnect(c);
        if (problem)
            *problem = QStringLiteral("正在读取另一个画面");
        return {};
    }
    loop.exec();
    disconnect(c);
    if (problem)
        *problem = why;
    return result;
}

} // namespace vtr
