#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace vtr::ui {

enum class Icon { Information, Error, Exclamation, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// Answers for the dialogs a test expects, in order. While a script is set no
// dialog is shown: each request takes the next answer (an Answer for a
// message box, a QStringList for a file dialog, a QString for a folder, a
// QColor for the colour dialog). With no answer left, a message box gets its
// default button, a file or folder dialog is cancelled.
struct DialogScript {
    QList<QVariant> answers;
    QStringList shownMessages; // texts of the message boxes, in order
    QStringList shownTitles;   // titles of file/folder/colour dialogs
    QStringList shownFilters;  // filters of the file dialogs, in order
    int beeps = 0;
};

// The one way the program talks to the user through dialogs.
class Dialogs {
public:
    // A message box titled "消息".
    static Answer message(QWidget *parent, const QString &text, Icon icon, Buttons buttons, Answer defaultButton);
    static QStringList openFiles(QWidget *parent, const QString &title, const QString &filter, const QString &startDir);
    static QString openFile(QWidget *parent, const QString &title, const QString &filter, const QString &startDir);
    // A folder, with a new-folder button; empty on cancel.
    static QString folder(QWidget *parent, const QString &title, const QString &startDir);
    // An invalid colour on cancel.
    static QColor color(QWidget *parent, const QColor &initial);
    static void beep();

    static void setScript(DialogScript *script); // nullptr: real dialogs again
    static DialogScript *script();
};

} // namespace vtr::ui
