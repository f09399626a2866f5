#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vtr::test {

// Path of the system's ffmpeg (the same binary the build copies as the media tool).
QString ffmpegPath();
// The build's install-style folder (program, tool copies, template, test clip).
QString appDir();

// Makes a tiny clip with ffmpeg's lavfi sources: a test picture (and a tone
// when audio is true). Returns the path, or an empty text on failure.
struct ClipSpec {
    double seconds = 2.0;
    int width = 64;
    int height = 48;
    bool video = true;
    bool audio = true;
    int rate = 25;
    int sampleRate = 44100;
    QStringList extra; // extra output options, e.g. {"-c:v","mpeg4"}
};
QString makeClip(const QString &dir, const QString &fileName, const ClipSpec &spec = {});

// What MediaInfo says of a file, for checking real outputs.
struct MediaFacts {
    double duration = 0;       // seconds (general)
    int width = 0;
    int height = 0;
    int videoStreams = 0;
    int audioStreams = 0;
    int textStreams = 0;
    int sampleRate = 0;
    QString format;            // general format ("MPEG-4", "Matroska", ...)
};
MediaFacts mediaFacts(const QString &path);

// Runs a program to its end; returns its exit code (-1 when it could not start).
int runProgram(const QString &program, const QStringList &args, int timeoutMs = 60000);

} // namespace vtr::test
