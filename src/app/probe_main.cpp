// VtrProbe: the media list's probe worker. Reads file paths from its standard
// input and answers each with the duration and picture size MediaInfo finds
// (shared/probe_protocol.h), one answer per path, in order, each sent at once.
// Several run side by side: MediaInfo serialises the work of threads in one
// process behind its own locks, separate processes do not share them.
// Ends at the end of its input, and with the program that started it.
#include "platform/process_exe.h"
#include "shared/media_probe.h"
#include "shared/probe_protocol.h"

#include <QByteArray>
#include <QFileInfo>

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

int main()
{
    vtr::platform::endWithParentProcess();
    // Tests stand in for a file that crashes MediaInfo with this file name.
    const QString abortOn = qEnvironmentVariable("VTR_PROBE_TEST_ABORT_ON");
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
        if (!send(vtr::encodeProbeResult(vtr::GetDurationAndVideoSize(*path))))
            return 1;
    }
    return 0;
}
