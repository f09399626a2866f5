#pragma once

#include "job_runner/accel_options.h"
#include "special_merge/special_merge_job.h"

#include <QString>
#include <QStringList>

namespace vtr {

// What the special-merge window does with the main window: the job's side
// (rows, status, output folder, stop) and the window's own (clearing the media
// list, the execute button, the file dialog, the hand-back on closing).
class MainWindowLink : public MergeHost {
public:
    virtual void clearMediaList() = 0; // MSF down to its header
    virtual void setExecuteEnabled(bool enabled) = 0;
    virtual QStringList pickFiles(const QString &title, const QString &filter) = 0; // Cdg
    virtual void setFileCountPanel(const QString &text) = 0;                        // panel 3
    virtual void setMediaListEnabled(bool enabled) = 0;
    virtual void setSubfolders(bool on) = 0;       // the main window's ChSub
    virtual bool accelerate() const = 0;           // ChSpeed ticked
    virtual AccelOptions accelOptions() const = 0; // of CmbAcc's entry
    // After "返回主界面？" Yes: the special-merge mode ends, the media list is
    // emptied and the main window's job controls are unlocked.
    virtual void returnToMain() = 0;
};

} // namespace vtr
