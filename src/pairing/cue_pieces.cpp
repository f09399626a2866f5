/*
 * Turns one subtitle or lyrics cue into tool runs: a lead from the media's start (the pair's first
 * cue) or a gap since the latest cue end (later subtitle cues), then the cue's own piece. Each run
 * comes from a template string whose placeholders ToolCommand fills. CutJobState carries the piece
 * counter, the lead flag and the latest end from call to call, so cues must come in file order.
 * The helpers turn cue times into seconds, round and format durations, and move a start one second
 * earlier.
 */
#include "pairing/cue_pieces.h"

#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "job_runner/stream_copy_codecs.h"
#include "pairing/piece_naming.h"
#include "shared/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// SRT and ASS cues carry start and end times in h:mm:ss form; every other kind is handled as
// lyrics, where a line lasts until the next line's start.
bool isSubtitle(SubtitleKind kind)
{
    return kind == SubtitleKind::Srt || kind == SubtitleKind::Ass;
}

// The command templates, blanks as the tool has always been given them.
// {prev}: where the lead or gap starts; {start0}: the cue's start as
// written (the lead's length); {start}: the cue's (padded) start; {copy}:
// the codecs of a stream copy.
namespace srt {
const QString lead = QStringLiteral(
    R"(-ss {prev} -t {start0}  -accurate_seek   -i "{in}" -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  "{out}")");
const QString firstCue = QStringLiteral(
    R"(-ss {start} -t {dur}  -accurate_seek -i "{in}"  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  "{out}")");
const QString gap = QStringLiteral(
    R"( -ss {prev} -t {gap} -accurate_seek   -i "{in}" -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  "{out}")");
const QString cue = QStringLiteral(
    R"(-ss {start} -t {dur}  -accurate_seek   -i "{in}"  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  "{out}")");
} // namespace srt

namespace ass {
// laterCue serves cues after the first when all pieces are saved; cue serves every cue when they
// are not.
const QString lead = QStringLiteral(
    R"(-ss {prev} -t {start0} -accurate_seek -i "{in}"  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1 "{out}")");
const QString firstCue = QStringLiteral(
    R"(-ss {start} -t {dur} -accurate_seek -i "{in}"  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1 "{out}")");
const QString gap = QStringLiteral(
    R"(-ss {prev} -t {gap} -accurate_seek -i "{in}" -y  -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1 "{out}")");
const QString laterCue = QStringLiteral(
    R"( -ss {start} -t {dur} -accurate_seek  -i "{in}"  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  "{out}")");
const QString cue = QStringLiteral(
    R"(-ss {start} -t {dur}  -accurate_seek   -i "{in}"  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  "{out}")");
} // namespace ass

// Lyrics: a head, then a tail for ".3gpp", ".3gp" or any other extension.
struct LrcForm {
    // head holds the seek and the input; the tail, chosen by extension, holds the output options.
    QString head;
    QString tail3gpp;
    QString tail3gp;
    QString tailOther;
};
namespace lrc {
// Only this tail holds {copy}, which pieceCommand fills from streamCopyCodecs.
const LrcForm lead{QStringLiteral(R"(-ss {prev}  -accurate_seek  -t {start0} -i "{in}")"),
                   QStringLiteral("  -c:v libx264  -avoid_negative_ts 1  -y -q:v 0 -q:a 0 -f mpegts "),
                   QStringLiteral("  -c:v libx264  -avoid_negative_ts 1  -y -q:v 0 -q:a 0 -f mpegts  "),
                   QStringLiteral("  -c:v libx264  -avoid_negative_ts 1 -y -q:v 0 -q:a 0  {copy} ")};
const LrcForm firstLine{QStringLiteral(R"(-ss {start} -t {dur}  -accurate_seek  -i "{in}")"),
                        QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  -f mpegts  "),
                        QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  -f mpegts  "),
                        QStringLiteral(" -y -q:v 0 -q:a 0   -c:v libx264  -avoid_negative_ts 1  ")};
const LrcForm laterLine{QStringLiteral(R"(-ss {start} -t {dur}  -accurate_seek  -i "{in}")"),
                        QStringLiteral("  -y -q:v 0 -q:a 0   -c:v libx264  -avoid_negative_ts 1 -f mpegts  "),
                        QStringLiteral("  -y -q:v 0 -q:a 0   -c:v libx264  -avoid_negative_ts 1 -f mpegts  "),
                        QStringLiteral(" -y -q:v 0 -q:a 0   -c:v libx264  -avoid_negative_ts 1  ")};
const LrcForm line{QStringLiteral(R"(-ss {start} -t {dur} -accurate_seek -i "{in}")"),
                   QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  -f mpegts "),
                   QStringLiteral("  -y -q:v 0 -q:a 0   -c:v libx264  -avoid_negative_ts 1 -f mpegts "),
                   QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  ")};
// No -t here: the last line runs to the media's end, matching a CuePiece length of 0.
const LrcForm lastLine{QStringLiteral(R"(-ss {start} -accurate_seek -i "{in}")"),
                       QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  -f mpegts  "),
                       QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  -f mpegts  "),
                       QStringLiteral("  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  ")};
} // namespace lrc

QString lrcTemplate(const LrcForm &form, const QString &mediaExt)
{
    // The comparison is exact, and PairFields keeps mediaExt in lower case.
    const QString &tail = mediaExt == u".3gpp" ? form.tail3gpp : mediaExt == u".3gp" ? form.tail3gp : form.tailOther;
    return form.head + tail + QStringLiteral(R"("{out}")");
}

ToolCommand pieceCommand(QString templateText, const PairFields &pair, const QString &path)
{
    // A lyrics lead is copied; a FLAC copy states its own length only when
    // its sound is encoded anew.
    templateText.replace(QStringLiteral("{copy}"), streamCopyCodecs(path));
    // When encodesH264 reports that the filled template encodes H.264 for this path, the template
    // first goes through withH264Picture.
    ToolCommand command(encodesH264(templateText, path) ? withH264Picture(templateText) : templateText);
    command.input(QStringLiteral("in"), pair.mediaPath).output(QStringLiteral("out"), path);
    return command;
}

// Names the next piece and takes its number; a name that is taken already
// gets the "_1" rule.
QString nextPiecePath(const PairFields &pair, const CutOptions &options, CutJobState &state, bool isGap,
                      const QString &text, const FileSet &taken, const CuePieces &soFar)
{
    // The counter moves on every call, including leads and gaps that are never run because their
    // length is 0.
    const QString path = BuildPieceFileName(options.scheme, pair.baseName, pair.pieceFolder, pair.mediaExt,
                                            state.pieceCounter, kPieceNumberDigits, isGap, text);
    ++state.pieceCounter;
    // A candidate is taken if it is in taken or belongs to a piece already built for this cue, for
    // example a lead and a cue piece named from the same text.
    return avoidTakenPath(path, [&](const QString &candidate) {
        return taken.contains(candidate)
               || std::any_of(soFar.runs.cbegin(), soFar.runs.cend(),
                              [&](const CuePiece &piece) { return piece.path == candidate; });
    });
}

double secondsOr0(const QString &time, SubtitleKind kind)
{
    // An unreadable time counts as 0 seconds.
    return CueTimeToSeconds(time, kind).value_or(0);
}

} // namespace

std::optional<double> CueTimeToSeconds(const QString &time, SubtitleKind kind)
{
    // Subtitles need exactly three fields and lyrics exactly two, so "00:00:00" is no lyrics time.
    const QStringList fields = time.split(u':');
    const qsizetype wanted = isSubtitle(kind) ? 3 : 2;
    if (fields.size() != wanted)
        return std::nullopt;
    double total = 0;
    for (const QString &field : fields) {
        bool ok = false;
        const double v = field.toDouble(&ok);
        // A field that is not a finite number rejects the whole time.
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        // Each field multiplies the sum so far by 60: "01:02:03.5" gives (1*60+2)*60+3.5 = 3723.5,
        // and lyrics "01:02.34" gives 62.34.
        total = total * 60 + v;
    }
    return total;
}

// Cue times hold at most milliseconds and the tool counts microseconds: the
// difference of two times is rounded to microseconds, so 1.15 - 0.35 is
// written 0.8, never 0.799999999999999.
namespace {
double toMicroseconds(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}
} // namespace

QString CueDurationText(double seconds)
{
    seconds = toMicroseconds(seconds);
    const QString text = numberText(seconds);
    // Values of 0 or less, or 1 and above, keep the plain number text.
    return seconds > 0 && seconds < 1 ? QStringLiteral("0") + text : text;
}

QString PadCueStart(const QString &start, SubtitleKind kind)
{
    const qsizetype point = start.lastIndexOf(u'.');
    const QString fraction = point >= 0 ? start.mid(point) : QString();
    const QString whole = point >= 0 ? start.left(point) : start;
    // Only the part before the last "." is converted; the fraction is copied back unchanged at the
    // end.
    const double seconds = CueTimeToSeconds(whole, kind).value_or(0) - 1;
    // Starts under one second go to zero. "00:00:01" with no fraction also gives "0:00:00", while
    // "00:00:01.5" gives "0:00:00.5".
    if (seconds < 0 || (seconds == 0 && fraction.isEmpty()))
        return QStringLiteral("0:00:00");
    const qint64 s = static_cast<qint64>(std::llround(seconds));
    // Hours are not padded: "01:02:03.5" becomes 3722 seconds and prints "1:02:02.5".
    return QStringLiteral("%1:%2:%3%4")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

CuePieces BuildCuePieces(const PairFields &pair, const SubtitleCue &cue, const SubtitleCue *next,
                         const CutOptions &options, CutJobState &state, const FileSet &taken)
{
    CuePieces result;
    const SubtitleKind kind = pair.kind;
    const bool subtitle = isSubtitle(kind);
    const double startSeconds = secondsOr0(cue.start, kind);

    // Lead or gap before the cue.
    bool first = false;
    // Only the first cue handled with saving on gets a lead, from "00:00:00" up to the cue's start
    // as written.
    if (options.saveAll && !state.leadDone) {
        first = true;
        state.leadDone = true;
        state.prevEnd = QStringLiteral("00:00:00");
        const QString path = nextPiecePath(pair, options, state, true, cue.text, taken, result);
        // A cue at 0 makes no lead run, but the lead's name and number are already taken.
        if (startSeconds > 0) {
            const QString form = kind == SubtitleKind::Srt   ? srt::lead
                                 : kind == SubtitleKind::Ass ? ass::lead
                                                             : lrcTemplate(lrc::lead, pair.mediaExt);
            ToolCommand command = pieceCommand(form, pair, path);
            command.value(QStringLiteral("prev"), state.prevEnd).value(QStringLiteral("start0"), cue.start);
            result.runs.append({command, path, true, 0, startSeconds});
        }
    } else if (options.saveAll && subtitle) {
        const double gapStart = secondsOr0(state.prevEnd, kind);
        // prevEnd 5.000 and a start of 7.25 give a gap of 2.25; overlapping cues give 0 or less,
        // so no run.
        const double gap = startSeconds - gapStart;
        const QString path = nextPiecePath(pair, options, state, true, cue.text, taken, result);
        if (gap > 0) {
            ToolCommand command = pieceCommand(kind == SubtitleKind::Srt ? srt::gap : ass::gap, pair, path);
            command.value(QStringLiteral("prev"), state.prevEnd).value(QStringLiteral("gap"), CueDurationText(gap));
            result.runs.append({command, path, true, gapStart, toMicroseconds(gap)});
        }
    }

    // The cue's own piece.
    const bool lastLine = !subtitle && (next == nullptr || next->start.trimmed().isEmpty());
    double duration = 0;
    if (subtitle)
        duration = secondsOr0(cue.end, kind) - startSeconds;
    else if (!lastLine)
        duration = secondsOr0(next->start, kind) - startSeconds;
    QString start = cue.start;
    double pieceStart = startSeconds;
    double pieceSeconds = toMicroseconds(duration);
    QString durationText = CueDurationText(duration);
    if (options.addOne) {
        start = PadCueStart(cue.start, kind);
        // One second more at each end; less at the start when the cue begins
        // within the first second.
        pieceStart = std::max(0.0, startSeconds - 1);
        // A start of 10 with 3 seconds gives 9 and 5 seconds; a start of 0.4 with 2 seconds gives
        // 0 and 3.4 seconds.
        pieceSeconds = toMicroseconds(duration + 1 + std::min(1.0, startSeconds));
        durationText = numberText(pieceSeconds);
    }
    // Named after the lead or gap, so the cue's piece takes the higher number, and named before
    // the skip check.
    result.cuePath = nextPiecePath(pair, options, state, false, cue.text, taken, result);
    // prevEnd only moves forward, so a cue nested inside an earlier one leaves it as it is. A
    // skipped cue still moves it.
    if (subtitle && options.saveAll) {
        const double end = secondsOr0(cue.end, kind);
        if (end > secondsOr0(state.prevEnd, kind))
            state.prevEnd = cue.end;
    }
    // The last lyrics line is never skipped; its duration is 0 by design.
    if (!lastLine && duration <= 0) {
        result.cueSkipped = true;
        return result;
    }
    QString form;
    if (kind == SubtitleKind::Srt)
        form = options.saveAll && first ? srt::firstCue : srt::cue;
    else if (kind == SubtitleKind::Ass)
        form = !options.saveAll ? ass::cue : first ? ass::firstCue : ass::laterCue;
    else if (lastLine)
        form = lrcTemplate(lrc::lastLine, pair.mediaExt);
    else if (!options.saveAll)
        form = lrcTemplate(lrc::line, pair.mediaExt);
    else
        form = lrcTemplate(first ? lrc::firstLine : lrc::laterLine, pair.mediaExt);
    ToolCommand command = pieceCommand(form, pair, result.cuePath);
    command.value(QStringLiteral("start"), start);
    // The last lyrics line gets no {dur}, because its template has no -t.
    if (!lastLine)
        command.value(QStringLiteral("dur"), durationText);
    result.runs.append({command, result.cuePath, false, pieceStart, lastLine ? 0.0 : pieceSeconds});
    return result;
}

} // namespace vtr
