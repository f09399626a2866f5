#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

// One run of the media tool, built from a command template.
//
// A template is the command line as text: "{name}" stands for a value, every
// other character is literal, blanks included. text() gives that text with the
// values put in as they are (for logs and for comparing with the templates);
// arguments() gives the argument list that is actually run: the template is
// split at blanks outside double quotes, the double quotes themselves are
// dropped, and each inserted value stays inside its one argument. A token that
// is only a value and whose value is blank gives no argument at all.
class ToolCommand {
public:
    enum class Kind {
        Value,      // a number or a name: one argument, never split
        Input,      // a path the tool reads
        Output,     // a path the tool writes
        FilterPath, // a path inside a filter argument: escaped for the filter syntax
        // A picture's path inside a filter argument, read by the picture
        // reader that takes "%d" and "%%" as a numbered sequence (the filter
        // names that reader, "f=image2"): "%" doubled, then escaped for the
        // filter syntax, so a "%" of the path stays literal.
        PictureFilterPath,
        Options, // option text the program builds itself: split at blanks
    };

    ToolCommand() = default;
    explicit ToolCommand(QString templateText);

    ToolCommand &value(const QString &name, const QString &text);
    ToolCommand &value(const QString &name, double number); // number text rules
    ToolCommand &input(const QString &name, const QString &path);
    ToolCommand &output(const QString &name, const QString &path);
    ToolCommand &filterPath(const QString &name, const QString &path);
    ToolCommand &pictureFilterPath(const QString &name, const QString &path);
    ToolCommand &options(const QString &name, const QString &optionText);

    // A copy whose output paths are passed through rename (the runner writes
    // each output under a temporary name first).
    ToolCommand withOutputsRenamed(const std::function<QString(const QString &)> &rename) const;

    const QString &templateText() const { return m_template; }
    QString text() const;
    QStringList arguments() const;
    QStringList inputs() const;
    QStringList outputs() const;

private:
    struct Slot {
        QString name;
        QString text;
        Kind kind = Kind::Value;
    };
    const Slot *slot(const QString &name) const;
    static QString argumentText(const Slot &slot);
    ToolCommand &set(const QString &name, const QString &text, Kind kind);

    QString m_template;
    QList<Slot> m_slots;
};

// Escapes a value for FFmpeg's filter syntax (the option level and the graph
// level), so a path can stand as a filter option value without quotes.
QString escapeFilterValue(const QString &value);

// Escapes a path for a concat list line "file '<path>'". Empty result and
// ok=false for a path the format cannot carry (a line break in it).
QString escapeConcatPath(const QString &path, bool *ok = nullptr);

// Writes "%" of a path as "%%", for names the picture-sequence reader and
// writer take: the per-second picture pattern, a picture a filter reads.
QString escapeSequencePath(const QString &path);

} // namespace vtr
