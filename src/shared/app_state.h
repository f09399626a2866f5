#pragma once

#include <QString>

namespace vtr {

// Values fixed at start-up and the program-wide flags that several windows read.
struct AppState {
    QString installDir;
    QString workDir;         // WorkDir: runnable tool copies, the jobs' temporary files;
                             // private to the user (checked at start-up)
    QString tempDrive;       // TempDrive: writable folder with the most free space
    QString tempDir;         // the user's private folder on TempDrive (the special merge's
                             // temporary files); empty when there is none or it was refused
    QString downloadBaseUrl; // DownloadBaseUrl, ends with "/downs/"
    QString mediaFilter;     // MediaFilter
    QString desktopDir;      // DesktopDir
    QString programFilesDir; // ProgramFilesDir
    bool hasProgramData = false;
    QString assTemplate;    // AssTemplate
    int bestAccelIndex = 0; // BestAccelIndex

    bool stopFlag = false;         // StopFlag
    bool specialMergeMode = false; // SpecialMergeMode
    bool pairMode = false;         // PairMode
};

AppState &appState();

inline const QString kToolExe = QStringLiteral("VtrMediaTool.exe");
inline const QString kToolExe64 = QStringLiteral("VtrMediaTool64.exe");
inline const QString kProgramTitle = QStringLiteral("Vantorclip");
inline const QString kBuiltinVersion = QStringLiteral("072");

} // namespace vtr
