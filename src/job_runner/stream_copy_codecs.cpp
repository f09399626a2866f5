/*
 * Picks the stream-copy codec options by the output's suffix, compared without regard to case, so
 * "A.FLAC" also re-encodes its sound.
 */
#include "job_runner/stream_copy_codecs.h"

#include <QFileInfo>

namespace vtr {

QString streamCopyCodecs(const QString &outputPath)
{
    if (QFileInfo(outputPath).suffix().compare(QLatin1String("flac"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("-c:v copy -c:a flac");
    return QStringLiteral("-c copy");
}

} // namespace vtr
