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

#include <algorithm>

#include <utility>

namespace vtr {

namespace {

constexpr char kGuardedProperty[] = "vtrInputGuarded";
// The text writeUntypedValue wrote, until the user edits the box.
constexpr char kUntypedProperty[] = "vtrUntypedValue";

// The box still holds the value written by writeUntypedValue.
bool holdsUntypedValue(const QWidget *box)
{
    const auto *edit = qobject_cast<const QLineEdit *>(box);
    if (!edit)
        return false;
    const QVariant written = edit->property(kUntypedProperty);
    return written.isValid() && written.toString() == edit->text();
}

bool ticked(const QAbstractButton *box)
{
    return box && box->isChecked();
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
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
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
    InsertionGuard(KeyFamily family, int typedLength, QLineEdit *edit)
        : QValidator(edit)
        , m_family(family)
        , m_typedLength(typedLength)
        , m_edit(edit)
        , m_accepted(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        // Writing the text from code clears the modified flag before the
        // text is validated; an edit of the user sets it.
        if (!m_edit->isModified())
            return Acceptable;
        QString kept = keepAllowedInsertion(m_family, m_accepted, input, &pos);
        if (m_typedLength > 0 && kept.size() > m_typedLength && kept.size() > m_accepted.size()) {
            kept = m_accepted;
            pos = std::min(pos, int(kept.size()));
        }
        if (kept != input) {
            ui::Dialogs::beep();
            input = kept;
        }
        return Acceptable;
    }

private:
    KeyFamily m_family;
    int m_typedLength;
    QLineEdit *m_edit;
    QString m_accepted;
};

// Key filter and leave check of one box.
class BoxGuard : public QObject {
public:
    BoxGuard(InputFilters *filters, QWidget *box, BoxKind kind)
        : QObject(box)
        , m_filters(filters)
        , m_box(box)
        , m_kind(kind)
        , m_keys(keyFamily(kind))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (m_keys != KeyFamily::Any && !keyAllowed(m_keys, static_cast<QKeyEvent *>(event))) {
                ui::Dialogs::beep();
                return true;
            }
            break;
        case QEvent::FocusOut: {
            // Opening the box's own list or switching to another program
            // does not leave the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (watched == m_box && m_filters && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
                && !holdsUntypedValue(m_box))
                m_filters->checkBox(m_box, m_kind);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<InputFilters> m_filters;
    QWidget *m_box;
    BoxKind m_kind;
    KeyFamily m_keys;
};

void guardBox(InputFilters *filters, QWidget *box, BoxKind kind)
{
    if (box->property(kGuardedProperty).toBool())
        return;
    box->setProperty(kGuardedProperty, true);

    auto *guard = new BoxGuard(filters, box, kind);
    const KeyFamily keys = keyFamily(kind);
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
    if (edit && keys != KeyFamily::Any)
        edit->setValidator(new InsertionGuard(keys, typedLength(kind), edit));
    // An edit of the user makes a written value a typed one.
    if (edit)
        QObject::connect(edit, &QLineEdit::textEdited, guard,
                         [edit] { edit->setProperty(kUntypedProperty, QVariant()); });
}

// The boxes that can hold text; a label or frame is no box.
bool isTextBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

} // namespace

InputFilters::InputFilters(InputBoxes boxes, QObject *parent)
    : QObject(parent)
    , m_boxes(std::move(boxes))
{
    for (const GuardedBox &g : std::as_const(m_boxes.boxes)) {
        if (g.box && isTextBox(g.box))
            guardBox(this, g.box, g.kind);
    }
}

CheckContext InputFilters::contextFor(QWidget *box) const
{
    CheckContext context;
    context.percentDivide = ticked(m_boxes.percentDivide);
    context.percentCrop = ticked(m_boxes.percentCrop);
    context.perSecond = ticked(m_boxes.perSecond);
    context.spanPercent = ticked(m_boxes.spanPercent);
    if (const auto *combo = qobject_cast<QComboBox *>(box))
        context.listPosition = listPosition(combo);
    return context;
}

void InputFilters::checkBox(QWidget *box, BoxKind kind)
{
    const CheckContext context = contextFor(box);
    const QString text = boxText(box);

    if (kind == BoxKind::SplitSize && splitSizeRefused(text, context.listPosition)) {
        ui::Dialogs::beep();
        if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->count() > 0) {
            combo->setCurrentIndex(0);
            setBoxText(combo, combo->itemText(0));
        } else {
            setBoxText(box, kKeepSourceSize);
        }
        return;
    }

    setBoxText(box, correctedValue(kind, text, context));

    if (kind == BoxKind::TextSpan && m_boxes.spanStart && m_boxes.spanEnd) {
        const auto [first, second] = orderedSpan(boxText(m_boxes.spanStart), boxText(m_boxes.spanEnd));
        setBoxText(m_boxes.spanStart, first);
        setBoxText(m_boxes.spanEnd, second);
    }
}

bool InputFilters::check(QWidget *box)
{
    for (const GuardedBox &g : std::as_const(m_boxes.boxes)) {
        if (box && g.box == box && isTextBox(box)) {
            checkBox(box, g.kind);
            return true;
        }
    }
    return false;
}

void writeUntypedValue(QLineEdit *box, const QString &text)
{
    box->setText(text);
    box->setProperty(kUntypedProperty, text);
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

} // namespace vtr
