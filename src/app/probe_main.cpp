// VtrProbe: the probe worker of the media list and the stream-copy merge.
// Reads file paths from its standard input and answers each with the
// duration and picture size MediaInfo finds, or with "--streams" the stream
// parameters (shared/probe_protocol.h), one answer per path, in order, each
// sent at once.
// Several run side by side: MediaInfo serialises the work of threads in one
// process behind its own locks, separate processes do not share them.
// Ends at the end of its input, and with the program that started it.
#include "platform/process_exe.h"
#include "shared/media_probe.h"
#include "shared/probe_protocol.h"

#include <QByteArray>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

bool send(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
               == static_cast<std::size_t>(bytes.size())
           && std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    vtr::platform::endWithParentProcess();
    const bool streams = argc > 1 && QString::fromLocal8Bit(argv[1]) == vtr::kProbeStreamsArgument;
    // Tests stand in for a file that crashes MediaInfo with this file name.
    const QString abortOn = qEnvironmentVariable("VTR_PROBE_TEST_ABORT_ON");
    // And for a file that is slow to read (a slow disk): answered after 0.3 s.
    const QString slowOn = qEnvironmentVariable("VTR_PROBE_TEST_SLOW_ON");
    if (!send(vtr::probeGreeting()))
        return 1;
    QByteArray pending;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        pending += static_cast<char>(c);
        if (c != '\0')
            continue;
        const std::optional<QString> path = vtr::takeProbePath(pending);
        if (!send(vtr::probeStartMark()))
            return 1;
        if (!abortOn.isEmpty() && QFileInfo(*path).fileName() == abortOn)
            std::abort();
        if (!slowOn.isEmpty() && QFileInfo(*path).fileName() == slowOn)
            QThread::msleep(300);
        const QByteArray answer = streams ? vtr::encodeStreamParameters(vtr::GetStreamParameters(*path))
                                          : vtr::encodeProbeResult(vtr::GetDurationAndVideoSize(*path));
        if (!send(answer))
            return 1;
    }
    return 0;
}
