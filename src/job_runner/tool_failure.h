#pragma once

#include <QString>

namespace vtr {

// Why a run of the media tool failed, read from the last lines of its log.
//
// The tool closes a failed run with lines that only follow from the cause
// ("Error while processing the decoded data…", "Conversion failed!") and with
// its statistics ("kb/s:52.49", "Qavg: 120.000"); the cause stands further up
// ("Error initializing filter 'subtitles'…", "…: Invalid data found when
// processing input"). The detail returned ends with the line that names the
// cause, so the status cell (failureReason, row_status.h) shows it and its
// tool tip shows the lines before it:
// - the first line that names the error that stopped the run ("Error
//   initializing …", "Invalid data found…", "No such file or directory",
//   "Permission denied", "No space left on device", "Read-only file
//   system", "File too large", "Output file #0 does not contain any
//   stream");
// - else the first line that names an error (error, invalid, failed, not
//   found, unable, unknown, unsupported …), past the command line, the stream
//   descriptions and their metadata, the progress lines and the closing
//   statistics ("… muxing overhead: unknown");
// - else the first line that only follows from one ("Error while …",
//   "Error reinitializing filters!", "Failed to inject frame…", "Error
//   initializing output stream 0:0 -- …");
// - else the last lines as they are, then "媒体工具运行失败（退出码 N）".
// A cause that is the output's container refusing a codec ("Could not find
// tag for codec pcm_s16le in stream #1, codec not currently supported in
// container", "Unsupported codec id in stream 0", "Unsupported audio codec.
// Must be one of …", "unsupported codec", "Audio codec 'vorbis' not
// compatible with FLV", RealMedia's "Invalid codec tag", "Only VP8 or VP9 …
// are supported for WebM") is followed by the
// program's words on it, codecRefusedText, which the cell then shows; so is
// an output type the tool cannot write ("Unable to find a suitable output
// format for '…'"), with typeUnwritableText.
// toolName: the tool's runnable name, by which the log's first line (the
// command line) is known; outputPath: the file the run wrote (its last
// argument), whose type the program's words name.
QString toolFailureDetail(const QString &logLines, int exitCode, const QString &toolName,
                          const QString &outputPath = {});

// The program's words for a failed run whose log names no error.
QString toolExitText(int exitCode);

// The program's words for a run whose output's container cannot hold a
// stream of that codec (empty: the tool did not name it), in an output of
// that type (the extension; empty: unknown): what happened and what to do.
QString codecRefusedText(const QString &codec, const QString &type = {});

// The program's words for a run whose output type (the extension) the media
// tool cannot write: what happened and what to do.
QString typeUnwritableText(const QString &type);

} // namespace vtr
