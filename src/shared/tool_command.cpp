/*
 * Builds a command line for an external tool from a template with {name} placeholders, filled
 * through chained setters that each record a named slot with its text and kind. text() substitutes
 * slot text as it stands, while arguments() splits the template at unquoted blanks and escapes
 * filter paths. inputs() and outputs() list slot paths by kind, and withOutputsRenamed returns a
 * copy whose output paths are rewritten. A placeholder with no matching slot stays as literal
 * text.
 */
#include "shared/tool_command.h"

#include "shared/numbers.h"

namespace vtr {

namespace {

struct Token {
    QString raw; // the token's template text without its double quotes
};

// Splits a template at blanks outside double quotes; the quotes are dropped.
QList<Token> tokenize(const QString &templ)
{
    QList<Token> tokens;
    QString current;
    bool inQuotes = false;
    bool haveToken = false;
    for (const QChar c : templ) {
        // A quote marks a token as present even with nothing inside, so "" yields one empty
        // argument.
        if (c == u'"') {
            inQuotes = !inQuotes;
            haveToken = true;
        } else if (c == u' ' && !inQuotes) {
            // After a blank haveToken is false, so a run of blanks makes no empty tokens.
            if (haveToken)
                tokens.append({current});
            current.clear();
            haveToken = false;
        } else {
            current += c;
            haveToken = true;
        }
    }
    if (haveToken)
        tokens.append({current});
    return tokens;
}

} // namespace

ToolCommand::ToolCommand(QString templateText)
    : m_template(std::move(templateText))
{
}

ToolCommand &ToolCommand::set(const QString &name, const QString &text, Kind kind)
{
    // Setting a name again replaces its text and kind in place, keeping one slot per name at its
    // first position.
    for (Slot &s : m_slots) {
        if (s.name == name) {
            s.text = text;
            s.kind = kind;
            return *this;
        }
    }
    m_slots.append({name, text, kind});
    return *this;
}

ToolCommand &ToolCommand::value(const QString &name, const QString &text)
{
    return set(name, text, Kind::Value);
}
ToolCommand &ToolCommand::value(const QString &name, double number)
{
    return set(name, numberText(number), Kind::Value);
}
ToolCommand &ToolCommand::input(const QString &name, const QString &path)
{
    return set(name, path, Kind::Input);
}
ToolCommand &ToolCommand::output(const QString &name, const QString &path)
{
    return set(name, path, Kind::Output);
}
ToolCommand &ToolCommand::filterPath(const QString &name, const QString &path)
{
    return set(name, path, Kind::FilterPath);
}
ToolCommand &ToolCommand::pictureFilterPath(const QString &name, const QString &path)
{
    return set(name, path, Kind::PictureFilterPath);
}
ToolCommand &ToolCommand::options(const QString &name, const QString &optionText)
{
    return set(name, optionText, Kind::Options);
}

const ToolCommand::Slot *ToolCommand::slot(const QString &name) const
{
    for (const Slot &s : m_slots)
        if (s.name == name)
            return &s;
    return nullptr;
}

QString ToolCommand::argumentText(const Slot &slot)
{
    switch (slot.kind) {
    case Kind::FilterPath:
        return escapeFilterValue(slot.text);
    case Kind::PictureFilterPath:
        // Sequence escaping runs first: it doubles "%", which the filter escaping then leaves
        // alone.
        return escapeFilterValue(escapeSequencePath(slot.text));
    default:
        return slot.text;
    }
}

QString ToolCommand::text() const
{
    QString out;
    int i = 0;
    while (i < m_template.size()) {
        const QChar c = m_template.at(i);
        if (c == u'{') {
            const int close = m_template.indexOf(u'}', i + 1);
            // indexOf returns -1 when there is no "}", so an unmatched "{", like one naming an
            // unknown slot, is copied as a literal character.
            if (close > i) {
                const Slot *s = slot(m_template.mid(i + 1, close - i - 1));
                if (s) {
                    out += s->text;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QStringList ToolCommand::arguments() const
{
    QStringList args;
    for (const Token &token : tokenize(m_template)) {
        const QString &raw = token.raw;
        // A token that is exactly one placeholder.
        if (raw.startsWith(u'{') && raw.endsWith(u'}') && raw.indexOf(u'}') == raw.size() - 1) {
            if (const Slot *s = slot(raw.mid(1, raw.size() - 2))) {
                if (s->kind == Kind::Options) {
                    // An options slot becomes separate arguments at its spaces; an empty text adds
                    // none.
                    args += s->text.split(u' ', Qt::SkipEmptyParts);
                    continue;
                }
                // A blank slot drops the whole argument; the same slot embedded in other text is
                // still substituted, empty.
                if (s->text.trimmed().isEmpty())
                    continue;
                args += argumentText(*s);
                continue;
            }
        }
        // A token with literal text around its placeholders.
        QString arg;
        int i = 0;
        while (i < raw.size()) {
            if (raw.at(i) == u'{') {
                const int close = raw.indexOf(u'}', i + 1);
                if (close > i) {
                    if (const Slot *s = slot(raw.mid(i + 1, close - i - 1))) {
                        // Embedded options text is inserted whole, not split.
                        arg += argumentText(*s);
                        i = close + 1;
                        continue;
                    }
                }
            }
            arg += raw.at(i);
            ++i;
        }
        args += arg;
    }
    return args;
}

QStringList ToolCommand::inputs() const
{
    QStringList list;
    for (const Slot &s : m_slots)
        if (s.kind == Kind::Input || s.kind == Kind::FilterPath || s.kind == Kind::PictureFilterPath)
            list += s.text;
    return list;
}

QStringList ToolCommand::outputs() const
{
    QStringList list;
    for (const Slot &s : m_slots)
        if (s.kind == Kind::Output)
            list += s.text;
    return list;
}

ToolCommand ToolCommand::withOutputsRenamed(const std::function<QString(const QString &)> &rename) const
{
    // Only the copy's output slots change; this command keeps its paths.
    ToolCommand copy(*this);
    for (Slot &s : copy.m_slots)
        if (s.kind == Kind::Output)
            s.text = rename(s.text);
    return copy;
}

QString escapeFilterValue(const QString &value)
{
    // First level: the option value inside one filter ("\", "'" and ":").
    QString level1;
    for (const QChar c : value) {
        // Example: C:\a becomes C\:\\a at this level, and C\\:\\\\a after the second, since every
        // backslash there is doubled again.
        if (c == u'\\' || c == u'\'' || c == u':')
            level1 += u'\\';
        level1 += c;
    }
    // Second level: the filter graph ("\", "'", "[", "]", ",", ";").
    QString level2;
    for (const QChar c : level1) {
        if (c == u'\\' || c == u'\'' || c == u'[' || c == u']' || c == u',' || c == u';')
            level2 += u'\\';
        level2 += c;
    }
    return level2;
}

QString escapeConcatPath(const QString &path, bool *ok)
{
    if (path.contains(u'\n') || path.contains(u'\r')) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString out = path;
    // Example: it's becomes it'\''s: the quote closes, an escaped quote follows, and the quote
    // opens again inside the single quotes the list line puts around the path.
    out.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return out;
}

QString escapeSequencePath(const QString &path)
{
    QString out = path;
    // Example: 100%.png becomes 100%%.png, so a percent in a file name reads as a literal percent.
    out.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return out;
}

} // namespace vtr
