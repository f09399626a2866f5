#include "job_runner/tool_failure.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace vtr {

namespace {

// Lines of a failed run's detail: those up to the cause.
constexpr qsizetype kDetailLines = 5;

// How well a line tells why a run failed, better ones higher.
enum class LineKind {
    Other,
    Consequence, // follows from a cause told before it
    Cause,       // names an error
    NamedCause,  // names the error that stopped the run, the most telling
};

LineKind lineKind(const QString &line, const QString &toolName)
{
    static const QRegularExpression componentHead(QStringLiteral("^\\[[^\\]]*@ *0x[0-9A-Fa-f]+\\] *"));
    // "    title           : …": a stream's metadata, which may hold any words.
    static const QRegularExpression metadata(QStringLiteral("^\\S+\\s+: "));
    // Descriptions of the streams and the build, and the decoder's notes on a
    // damaged frame ("concealing 12 DC, AC, MV errors"), which runs that go
    // well print too.
    static const QStringList described = {QStringLiteral("input #"), QStringLiteral("output #"),
                                          QStringLiteral("stream #"), QStringLiteral("configuration:"),
                                          QStringLiteral("concealing ")};
    // "Error initializing output stream 0:0 --" follows the encoder's or the
    // container's own line on why ("Could not find tag for codec pcm_s16le
    // … not currently supported in container").
    static const QStringList consequences = {
        QStringLiteral("error while "), QStringLiteral("error reinitializing filters"),
        QStringLiteral("failed to inject frame"), QStringLiteral("error initializing output stream")};
    // The closing statistics ("video:178kB audio:0kB … muxing overhead:
    // unknown") and the progress lines: words of an error there tell nothing.
    static const QRegularExpression statistics(QStringLiteral("^(?:(?:frame|size)=|video:\\d+[kmg]?i?b audio:\\d+)"));
    // Words of an error; not "too large", which runs that go well print
    // ("Past duration 0.999992 too large").
    static const QStringList causes = {
        QStringLiteral("error"),         QStringLiteral("invalid"),     QStringLiteral("fail"),
        QStringLiteral("not found"),     QStringLiteral("unable"),      QStringLiteral("cannot"),
        QStringLiteral("can't"),         QStringLiteral("could not"),   QStringLiteral("no such"),
        QStringLiteral("denied"),        QStringLiteral("unknown"),     QStringLiteral("unsupported"),
        QStringLiteral("not supported"), QStringLiteral("no space"),    QStringLiteral("not divisible"),
        QStringLiteral("out of range"),  QStringLiteral("unrecognized")};
    // Among them what the system answered ("…: Read-only file system") and
    // an output left with nothing to write.
    static const QStringList namedCauses = {QStringLiteral("error initializing"),
                                            QStringLiteral("invalid data"),
                                            QStringLiteral("no such file"),
                                            QStringLiteral("permission denied"),
                                            QStringLiteral("no space left"),
                                            QStringLiteral("read-only file system"),
                                            QStringLiteral("file too large"),
                                            QStringLiteral("disk quota exceeded"),
                                            QStringLiteral("does not contain any stream")};

    // The command line the log begins with names the tool and every path.
    if (!toolName.isEmpty() && line.contains(toolName))
        return LineKind::Other;
    QString text = line;
    text.remove(componentHead);
    if (metadata.match(text).hasMatch())
        return LineKind::Other;
    text = text.toLower();
    const auto startsWithAny = [&text](const QStringList &heads) {
        return std::any_of(heads.cbegin(), heads.cend(),
                           [&text](const QString &head) { return text.startsWith(head); });
    };
    if (startsWithAny(described) || text == QLatin1String("conversion failed!") || statistics.match(text).hasMatch())
        return LineKind::Other;
    if (startsWithAny(consequences))
        return LineKind::Consequence;
    const auto containsAny = [&text](const QStringList &words) {
        return std::any_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); });
    };
    if (containsAny(namedCauses))
        return LineKind::NamedCause;
    if (containsAny(causes))
        return LineKind::Cause;
    return LineKind::Other;
}

} // namespace

QString toolExitText(int exitCode)
{
    return QStringLiteral("媒体工具运行失败（退出码 %1）").arg(exitCode);
}

QString codecRefusedText(const QString &codec, const QString &type)
{
    return QStringLiteral("输出类型%1不能容纳%2编码的流，请改选其他输出类型（如*.mkv）")
        .arg(type.isEmpty() ? QString() : QStringLiteral("*.") + type,
             codec.isEmpty() ? QStringLiteral("源文件") : codec);
}

QString typeUnwritableText(const QString &type)
{
    return QStringLiteral("媒体工具不能写出%1类型的文件，请改选其他输出类型（如*.mp4）")
        .arg(type.isEmpty() ? QString() : QStringLiteral("*.") + type);
}

QString toolFailureDetail(const QString &logLines, int exitCode, const QString &toolName, const QString &outputPath)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines = logLines.split(lineEnd);
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });

    // The first line of the most telling kind.
    qsizetype named = -1;
    LineKind best = LineKind::Other;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineKind kind = lineKind(lines.at(i).trimmed(), toolName);
        if (kind > best) {
            best = kind;
            named = i;
        }
    }
    // The container's own words on a stream it cannot hold name a codec (or
    // none), not what to do about it; they are the cause, whatever follows
    // them ("Could not write header … Invalid data found …").
    static const QRegularExpression refused(
        QStringLiteral("Could not find tag for codec (\\S+) in stream #\\d+, codec not currently supported in "
                       "container|Unsupported codec id in stream \\d+|Unsupported (?:audio|video) codec\\.|"
                       "\\] unsupported codec$|(?:Audio|Video) codec '?([^' ]+)'? (?:for stream \\d+ )?is not "
                       "compatible with FLV|(?:Audio|Video) codec '?([^' ]+)'? not compatible with FLV|"
                       "\\[rm @ [^\\]]*\\] Invalid codec tag|Only .* are supported for WebM"),
        QRegularExpression::CaseInsensitiveOption);
    // The tool knows no container by the output's name.
    static const QRegularExpression unwritable(QStringLiteral("Unable to find a suitable output format for '(.*)'"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QRegularExpressionMatch refusal = refused.match(line);
        const QRegularExpressionMatch unknown = unwritable.match(line);
        if (!refusal.hasMatch() && !unknown.hasMatch())
            continue;
        const qsizetype first = std::max<qsizetype>(0, i - kDetailLines + 1);
        const QString detail = lines.mid(first, i - first + 1).join(u'\n');
        if (unknown.hasMatch())
            return detail + u'\n' + typeUnwritableText(QFileInfo(unknown.captured(1)).suffix().toLower());
        QString codec;
        for (int group = 1; group <= refusal.lastCapturedIndex() && codec.isEmpty(); ++group)
            codec = refusal.captured(group);
        return detail + u'\n' + codecRefusedText(codec, QFileInfo(outputPath).suffix().toLower());
    }
    if (named >= 0) {
        const qsizetype first = std::max<qsizetype>(0, named - kDetailLines + 1);
        return lines.mid(first, named - first + 1).join(u'\n');
    }
    QStringList tail = lines.mid(std::max<qsizetype>(0, lines.size() - kDetailLines));
    tail += toolExitText(exitCode);
    return tail.join(u'\n');
}

} // namespace vtr
