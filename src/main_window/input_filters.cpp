#include "main_window/input_filters.h"

#include "main_window/core/input_rules.h"
#include "shared/ui/dialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QValidator>

namespace vtr {

namespace {

constexpr char kGuardedProperty[] = "vtrInputGuarded";

bool ticked(QWidget *window, const char *name)
{
    const auto *box = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    return box && box->isChecked();
}

CheckContext contextFor(QWidget *window, QWidget *box)
{
    CheckContext context;
    context.percentDivide = ticked(window, "ChPercent");
    context.percentCrop = ticked(window, "ChPercentCut");
    context.perSecond = ticked(window, "ChDrawPer");
    context.spanPercent = ticked(window, "ChPercent2");
    if (const auto *combo = qobject_cast<QComboBox *>(box))
        context.listPosition = listPosition(combo);
    return context;
}

QString boxText(const QWidget *box)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(box))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(box))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(box))
        return rich->toPlainText();
    return {};
}

// Writes only a changed text, so a box's change handling runs only when its
// value really changes.
void setBoxText(QWidget *box, const QString &text)
{
    if (boxText(box) == text)
        return;
    // The text editors keep line breaks as LF.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(box)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            const int index = combo->findText(text);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        plain->setPlainText(lines);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        rich->setPlainText(lines);
    }
}

void checkBox(QWidget *window, QWidget *box, const BoxRule &rule)
{
    const CheckContext context = contextFor(window, box);
    const QString text = boxText(box);

    if (rule.kind == BoxKind::SplitSize && splitSizeRefused(text, context.listPosition)) {
        ui::Dialogs::beep();
        if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->count() > 0) {
            combo->setCurrentIndex(0);
            setBoxText(combo, combo->itemText(0));
        } else {
            setBoxText(box, kKeepSourceSize);
        }
        return;
    }

    setBoxText(box, correctedValue(rule.kind, text, context));

    if (rule.kind == BoxKind::TextSpan) {
        auto *start = window->findChild<QWidget *>(QStringLiteral("TSYPos0"));
        auto *end = window->findChild<QWidget *>(QStringLiteral("TSYPos1"));
        if (start && end) {
            const auto [first, second] = orderedSpan(boxText(start), boxText(end));
            setBoxText(start, first);
            setBoxText(end, second);
        }
    }
}

// The character code a key press would type; null for keys that type
// nothing (arrows, Home, End, Delete, Tab, modifier keys), which always
// pass. Every code the filter sees is checked, control codes included.
QString typedCodes(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return {};
    if (key == Qt::Key_Backspace)
        return QString(QChar(kBackspace));
    if (event->matches(QKeySequence::Paste))
        return QString(QChar(22));
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A
        && key <= Qt::Key_Z)
        return QString(QChar(key - Qt::Key_A + 1));
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QString(QChar(13));
    if (key == Qt::Key_Escape)
        return QString(QChar(27));
    QString codes;
    for (const QChar c : event->text())
        if (c.isPrint())
            codes += c;
    return codes;
}

bool keyAllowed(KeyFamily family, const QKeyEvent *event)
{
    const QString codes = typedCodes(event);
    for (const QChar c : codes)
        if (!acceptKey(family, c))
            return false;
    return true;
}

// Holds text that arrives in one piece (input method, paste, drop) to the
// characters the key filter lets through. Only the user's own edits are
// filtered, and of them only the inserted part: text written by code (a
// list entry, a default, a dragged rectangle) goes in as it is and stays
// editable.
class InsertionGuard : public QValidator {
public:
    InsertionGuard(KeyFamily family, QLineEdit *edit)
        : QValidator(edit)
        , m_family(family)
        , m_edit(edit)
        , m_accepted(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_accepted = text;
        });
    }

    State validate(QString &input, int &pos) const override
    {
        // Writing the text from code clears the modified flag before the
        // text is validated; an edit of the user sets it.
        if (!m_edit->isModified())
            return Acceptable;
        const QString kept = keepAllowedInsertion(m_family, m_accepted, input, &pos);
        if (kept != input) {
            ui::Dialogs::beep();
            input = kept;
        }
        return Acceptable;
    }

private:
    KeyFamily m_family;
    QLineEdit *m_edit;
    QString m_accepted;
};

// Key filter and leave check of one box.
class BoxGuard : public QObject {
public:
    BoxGuard(QWidget *window, QWidget *box, BoxRule rule)
        : QObject(box)
        , m_window(window)
        , m_box(box)
        , m_rule(rule)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (m_rule.keys != KeyFamily::Any
                && !keyAllowed(m_rule.keys, static_cast<QKeyEvent *>(event))) {
                ui::Dialogs::beep();
                return true;
            }
            break;
        case QEvent::FocusOut: {
            // Opening the box's own list or switching to another program
            // does not leave the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (watched == m_box && m_window && reason != Qt::PopupFocusReason
                && reason != Qt::ActiveWindowFocusReason)
                checkBox(m_window, m_box, m_rule);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QWidget *m_box;
    BoxRule m_rule;
};

void guardBox(QWidget *window, QWidget *box, const BoxRule &rule)
{
    if (box->property(kGuardedProperty).toBool())
        return;
    box->setProperty(kGuardedProperty, true);

    auto *guard = new BoxGuard(window, box, rule);
    box->installEventFilter(guard);

    QLineEdit *edit = qobject_cast<QLineEdit *>(box);
    if (auto *combo = qobject_cast<QComboBox *>(box)) {
        edit = combo->lineEdit();
        // Keys sent to the combo's own line edit pass the same filter.
        if (edit)
            edit->installEventFilter(guard);
        // No inline completion: "1280x" must stay what was typed, so that
        // the check on leaving sees it ("1280x720" from the list is not it).
        if (combo->isEditable())
            combo->setCompleter(nullptr);
    }
    if (edit && rule.keys != KeyFamily::Any)
        edit->setValidator(new InsertionGuard(rule.keys, edit));
}

QWidget *findBox(QWidget *window, const QString &name)
{
    // The boxes that can hold text; a label or frame of the same name is no box.
    for (QWidget *w : window->findChildren<QWidget *>(name)) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
            return w;
    }
    return nullptr;
}

} // namespace

void installInputFilters(QWidget *window)
{
    if (!window)
        return;
    for (const QString &name : filteredBoxNames()) {
        if (QWidget *box = findBox(window, name))
            guardBox(window, box, *boxRuleFor(name));
    }
}

int listPosition(const QComboBox *box)
{
    if (!box)
        return -1;
    const int index = box->currentIndex();
    if (index < 0)
        return -1;
    if (box->isEditable() && box->currentText() != box->itemText(index))
        return -1;
    return index;
}

bool runRangeCheck(QWidget *window, const QString &boxName)
{
    if (!window)
        return false;
    const std::optional<BoxRule> rule = boxRuleFor(boxName);
    QWidget *box = rule ? findBox(window, boxName) : nullptr;
    if (!box)
        return false;
    checkBox(window, box, *rule);
    return true;
}

} // namespace vtr
