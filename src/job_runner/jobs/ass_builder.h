#pragma once

#include "job_runner/media_row.h"

#include <QString>

#include <functional>

namespace vtr {

// The look of the dialogue lines: font, size, bold, italic and the fill
// colour as the platform's colour number (red in the lowest byte, then
// green, then blue).
struct AssStyle {
    QString fontName;
    QString fontSize;
    bool bold = false;
    bool italic = false;
    quint32 colour = 0xFFFFFF;
};

// The override block in front of each dialogue text:
// {\1a&H&\1c&HBBGGRR&}{\fn<font>}{\fs<size>}{\b0|1}{\i0|1}{\be0}.
// Braces and backslashes are taken out of the font name and size, so they
// cannot end the block early.
QString assOverrideBlock(const AssStyle &style);

// Text shown as it is: "{" and "}" cannot open or close an override block,
// and a backslash cannot form \N, \n or \h.
QString assPlainText(const QString &text);

// A time as ASS writes it: h:mm:ss.cc (hours unpadded, centiseconds).
QString assTime(double seconds);

// The dialogue lines of a lyrics (LRC) text, in time order, each ended by
// CR LF. A line "[mm:ss.xx]text" (two or three decimals, or none; several
// time tags in front of one text give one line per tag) starts a lyric; it
// ends where the next timed line starts, also a time tag without text.
// Other tag lines ("[ti:Song]", "[offset:+100]") are neither lyrics nor
// ends. A tag with 60 or more seconds is no time. The last lyric ends at
// mediaEnd when that is later than its start, else at its own start.
QString lyricDialogues(const QString &lyricsText, const AssStyle &style, double mediaEnd);

// The watermark text's one dialogue line (no line end), shown from start to
// end (seconds, or percent of the duration when inPercent; each rounded to
// whole seconds). lineMode 0: the first line of the text; 1: every line,
// joined by \N; any other value: nothing. Times as h:mm:ss.00 with hours
// written "0" or as two digits (3725 s: 01:02:05.00).
QString watermarkDialogue(const QString &text, const AssStyle &style, double duration, int lineMode, double startPos,
                          double endPos, bool inPercent);
QString watermarkTime(double seconds);

// The template with its layout placeholders replaced first ("MoveWid",
// "MoveHeight", "{Angle}"), then "{subtitletext}" by the dialogue lines, so
// nothing in the lyrics can be taken for a placeholder.
QString fillAssTemplate(const QString &assTemplate, const QString &dialogues, int width, int height,
                        const QString &angle);

// What BuildAssFile needs. Mode 1: lyrics from the file `text` names; mode 2:
// `text` is the watermark text (lines separated by CR LF or LF).
struct AssRequest {
    QString text;
    QString assTemplate;
    AssStyle style;
    int mode = 1;          // 1 lyrics, 2 watermark text, other: no dialogue
    double duration = 0;   // mode 1: the media's end (0: unknown); mode 2: the video's duration
    int lineMode = 0;      // mode 2
    double startPos = 0;   // mode 2
    double endPos = 100;   // mode 2
    bool inPercent = true; // mode 2
    int width = 0;         // the video's picture size (PlayResX/Y)
    int height = 0;
    QString angle = QStringLiteral("0"); // TAngle, degrees
};

// Writes the ASS file at `path` as UTF-8, replacing an older one completely;
// the older file is removed first, so a failure never leaves it for the
// burn. Returns false with the reason when the lyrics file cannot be read
// or the file cannot be written.
bool BuildAssFile(const AssRequest &request, const QString &path, QString *error = nullptr);

// The watermark text pass's ASS writer over a run's text settings
// (template, style, line mode, span, angle): each call adds the text and the
// row's duration and picture size and writes the file in mode 2. Empty when
// it worked; a failure always comes with a reason, so it is never taken for
// success.
std::function<QString(const QString &assPath, const QString &text, const MediaRow &row)>
watermarkAssWriter(AssRequest settings);

} // namespace vtr
