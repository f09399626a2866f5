#pragma once

#include "shared/ui/dialogs.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QWidget;

// The classes uic generates (Ui::X derives from Ui_X).
class Ui_FVantorclip;
class Ui_PageAd;
class Ui_PageConvert;
class Ui_PageCropTrim;
class Ui_PageFakeMtv;
class Ui_PageMerge;
class Ui_PageSplit;
class Ui_PageSubtitle;
class Ui_PageWatermark;

namespace vtr {
class ExecuteHandler;
class FVantorclip;
} // namespace vtr

namespace vtr::test {

class WindowTest;
// A control of the running test's window (WindowTest::control).
using ControlOf = QWidget *(*)(const WindowTest &);

template <typename> struct MemberOf;
template <typename UiClass, typename Widget> struct MemberOf<Widget * UiClass::*> {
    using Class = UiClass;
};

// Base of the tests that drive the main window: a fresh window for each
// test, the program's state set for it, dialogs answered from m_script, tool
// ends "by name" only recorded in m_killed (a test must never end processes
// it did not start), and a temporary folder for the test program's files.
class WindowTest : public QObject {
protected:
    // Sets the program's state as the start-up would for a test: every field
    // as new except the build's install folder, the given work folder, the
    // ASS template and the media filter. Then scripts the dialogs and makes
    // the window; with startupDefaults the option lists get their start-up
    // selections.
    void startWindow(const QString &workDir, bool startupDefaults);
    // Ends the window, puts the state back and clears the hooks a test may
    // have set (the special-merge window, batch and run). True when no tool
    // process runs in the work folder any more.
    bool endWindow();
    // An empty folder of that name in m_dir (an older one is removed first).
    QString freshFolder(const QString &name) const;
    // The typed controls of the window (Ui::FVantorclip) or of one of its
    // option pages (Ui::PageSplit, ...), as the program reads them:
    // ui<Ui::PageSplit>().CmbSegLength. A renamed control is a compile
    // error; include the page's generated ui_*.h for its members.
    template <typename UiClass> UiClass &ui() const
    {
        return static_cast<UiClass &>(controlsOf(static_cast<UiClass *>(nullptr)));
    }
    // A control for a test's data table, where the window is not there yet:
    // control<&Ui::PageFakeMtv::CmdAudios> gives a ControlOf that finds it in
    // the running test's window.
    template <auto Member> static QWidget *control(const WindowTest &test)
    {
        return test.ui<typename MemberOf<decltype(Member)>::Class>().*Member;
    }

    QTemporaryDir m_dir;
    QString m_work;
    std::unique_ptr<FVantorclip> m_window;
    ExecuteHandler *m_handler = nullptr;
    ui::DialogScript m_script;
    QStringList m_killed;

private:
    // The controls of one generated class; the null pointer picks it.
    Ui_FVantorclip &controlsOf(Ui_FVantorclip *) const;
    Ui_PageAd &controlsOf(Ui_PageAd *) const;
    Ui_PageConvert &controlsOf(Ui_PageConvert *) const;
    Ui_PageCropTrim &controlsOf(Ui_PageCropTrim *) const;
    Ui_PageFakeMtv &controlsOf(Ui_PageFakeMtv *) const;
    Ui_PageMerge &controlsOf(Ui_PageMerge *) const;
    Ui_PageSplit &controlsOf(Ui_PageSplit *) const;
    Ui_PageSubtitle &controlsOf(Ui_PageSubtitle *) const;
    Ui_PageWatermark &controlsOf(Ui_PageWatermark *) const;
};

} // namespace vtr::test

Q_DECLARE_METATYPE(vtr::test::ControlOf)
