#pragma once

#include "shared/tool_command.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vtr {

enum class Accelerator { Intel, Nvidia };

// The accelerator list's entry for an accelerator ("Intel显卡硬件加速", "NVIDIA显卡硬件加速").
QString acceleratorCaption(Accelerator accelerator);
// The accelerator an entry of the list stands for; none for any other text.
std::optional<Accelerator> acceleratorFromCaption(const QString &caption);

// The option texts a job adds with hardware acceleration: the decoder options
// before the input and the encoder option before the output.
struct AccelOptions {
    QString beforeInput;
    QString beforeOutput;
};
AccelOptions accelOptions(Accelerator accelerator);

// Whether a job's commands use a hardware accelerator, and which one: the
// one accelerator choice every job's options hold.
struct AccelChoice {
    bool use = false;                             // ChSpeed, as the job counts it
    Accelerator accelerator = Accelerator::Intel; // the CmbAcc entry's accelerator
    AccelOptions options() const { return accelOptions(accelerator); }
};

// The options for the selected entry of the accelerator list. The entry's own
// accelerator decides, so a list holding only the NVIDIA entry gives the NVIDIA
// options. Only an entry that names no accelerator (an empty list) falls back
// to the position: 0 Intel, anything else NVIDIA.
AccelOptions accelOptionsForEntry(const QString &caption, int position);
// The accelerator of that entry, by the same rule (for jobs whose commands
// differ by accelerator beyond the option texts).
Accelerator acceleratorForEntry(const QString &caption, int position);

// A test encode counts as working only when it started, ended with exit
// status 0 and left a non-empty output file.
bool acceleratorWorks(int exitCode, bool started, qint64 outputSize);

// The list position of the faster accelerator when both worked (both times
// non-zero): 0 (Intel) when the NVIDIA test took strictly longer, else 1.
// Otherwise the current value stays.
int chooseBestAccelIndex(qint64 intelTime, qint64 nvidiaTime, int current);

// The test encode for one accelerator: the clip turned by 90 degrees into a
// 720x1280 picture at 25 frames per second and 10000 kb/s without sound.
ToolCommand accelTestCommand(Accelerator accelerator, const QString &clipPath, const QString &outputPath);

// The stored list of working accelerators: each entry followed by CR LF.
QString accsText(const QStringList &entries);
// The entries of a stored list (empty pieces skipped).
QStringList parseAccs(const QString &text);

// Stored values read at a restore. Absent (empty) gives the fallback; a text
// that is not a whole number gives no value, and the step is skipped.
std::optional<int> storedInteger(const QString &text, int fallback);

} // namespace vtr
