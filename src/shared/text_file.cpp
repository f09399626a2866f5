#include "shared/text_file.h"

#include "shared/tool_command.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace vtr {

namespace {

const char *const kGb18030 = "GB18030";

int markCode(const QByteArray &head)
{
    if (head.size() < 2)
        return 0;
    const auto b0 = static_cast<unsigned char>(head.at(0));
    const auto b1 = static_cast<unsigned char>(head.at(1));
    if (b0 == 0xFF && b1 == 0xFE)
        return 1;
    if (b0 == 0xFE && b1 == 0xFF)
        return 2;
    if (b0 == 0xEF && b1 == 0xBB)
        return 3;
    return 0;
}

// Decodes a whole file. A decoder that still holds bytes after the last one
// was given was cut off in the middle of a character: fed a line feed, it
// gives back more than that line feed. The cut character becomes U+FFFD, as
// does a first half of a UTF-16 surrogate pair at the very end. Empty when
// the decoder does not know the set. hadError (when given) tells whether the
// bytes themselves held an error; a character cut off at the end is none.
std::optional<QString> decodeWhole(QStringDecoder &decoder, const QByteArray &bytes, bool *hadError = nullptr)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder(bytes);
    if (hadError)
        *hadError = decoder.hasError();
    const char *name = decoder.name();
    QStringEncoder encoder(name ? name : "UTF-8");
    const QByteArray lineFeed = encoder.isValid() ? encoder.encode(u"\n") : QByteArray("\n");
    const QString afterEnd = decoder(lineFeed);
    const bool cut = afterEnd != u"\n";
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QChar::ReplacementCharacter;
    else if (cut)
        text += QChar::ReplacementCharacter;
    return text;
}

std::optional<QString> decodeWith(QStringDecoder::Encoding encoding, const QByteArray &bytes)
{
    QStringDecoder decoder(encoding);
    return decodeWhole(decoder, bytes);
}

std::optional<QString> decodeWith(const char *name, const QByteArray &bytes)
{
    QStringDecoder decoder(name);
    return decodeWhole(decoder, bytes);
}

// The Chinese code pages all read and write as GB18030, their common superset.
bool isChineseSetName(const QString &lower)
{
    return lower == u"gb2312" || lower == u"gbk" || lower == u"gb18030" || lower == u"cp936" || lower == u"windows-936";
}

std::optional<QString> decodeNamed(const QByteArray &bytes, const QString &charset)
{
    const QString lower = charset.trimmed().toLower();
    if (lower == u"utf-8" || lower == u"utf8")
        return decodeWith(QStringDecoder::Utf8, bytes);
    if (lower == u"unicode") {
        // Little-endian unless the file carries the big-endian mark.
        return decodeWith(markCode(bytes) == 2 ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, bytes);
    }
    const QByteArray name = isChineseSetName(lower) ? QByteArray(kGb18030) : charset.trimmed().toLatin1();
    return decodeWith(name.constData(), bytes);
}

std::optional<QString> decodeByMark(const QByteArray &bytes)
{
    switch (markCode(bytes)) {
    case 1:
        return decodeWith(QStringDecoder::Utf16LE, bytes);
    case 2:
        return decodeWith(QStringDecoder::Utf16BE, bytes);
    case 3:
        return decodeWith(QStringDecoder::Utf8, bytes);
    default:
        break;
    }
    // Valid UTF-8 (apart from a last character cut off at the end) is kept
    // as read; anything else is read again as GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool hadError = false;
    std::optional<QString> text = decodeWhole(utf8, bytes, &hadError);
    if (!hadError)
        return text;
    return decodeWith(kGb18030, bytes);
}

// The text encoded in the named set, or nothing when the set is unknown or
// the text cannot be written in it faithfully (a lone surrogate, a
// character the set lacks): a replacement character is never written.
std::optional<QByteArray> encodeNamed(const QString &text, const QString &charset)
{
    const QString lower = charset.trimmed().toLower();
    if (lower.isEmpty() || !text.isValidUtf16())
        return std::nullopt;
    const auto encodeWith = [&text](QStringEncoder &&encoder) -> std::optional<QByteArray> {
        if (!encoder.isValid())
            return std::nullopt;
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    };
    if (lower == u"utf-8" || lower == u"utf8")
        return encodeWith(QStringEncoder(QStringEncoder::Utf8)); // no mark
    if (lower == u"unicode")
        return encodeWith(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom));
    const QByteArray name = isChineseSetName(lower) ? QByteArray(kGb18030) : charset.trimmed().toLatin1();
    return encodeWith(QStringEncoder(name.constData()));
}

} // namespace

int DetectTextEncoding(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return markCode(file.read(2));
}

bool isUtf32Text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    if (head.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00"))
        || head.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return true;
    const qsizetype groups = head.size() / 4;
    if (groups < 2)
        return false;
    const auto byte = [&head](qsizetype i) { return static_cast<unsigned char>(head.at(i)); };
    // Little end: the character's low bytes first; big end: last.
    for (const bool little : {true, false}) {
        bool all = true;
        bool anyText = false;
        for (qsizetype g = 0; g < groups && all; ++g) {
            const qsizetype at = g * 4;
            const unsigned high = little ? byte(at + 3) : byte(at);
            const unsigned plane = little ? byte(at + 2) : byte(at + 1);
            const unsigned low = little ? (byte(at) | byte(at + 1)) : (byte(at + 2) | byte(at + 3));
            all = high == 0 && plane <= 0x10;
            anyText = anyText || low != 0;
        }
        if (all && anyText)
            return true;
    }
    return false;
}

QString utf32TextRefusal(const QString &name)
{
    return QStringLiteral("文件是UTF-32编码，无法读取，请另存为UTF-8或Unicode编码：") + name;
}

QString ReadTextFile(const QString &path, const QString &charset, bool *ok)
{
    if (ok)
        *ok = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    const std::optional<QString> text = charset.isEmpty() ? decodeByMark(bytes) : decodeNamed(bytes, charset);
    if (ok)
        *ok = text.has_value();
    return text.value_or(QString());
}

bool WriteTextFile(const QString &path, const QString &text, const QString &charset)
{
    const std::optional<QByteArray> bytes = encodeNamed(text, charset);
    if (!bytes)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList splitAtLineEnds(const QString &text)
{
    QStringList parts;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        parts.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    parts.append(text.mid(start));
    return parts;
}

QStringList splitLines(const QString &text)
{
    QStringList lines = splitAtLineEnds(text);
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool concatListBytes(const QStringList &inputs, QByteArray *bytes, QString *error)
{
    QString text;
    for (const QString &input : inputs) {
        if (input.isEmpty()) {
            if (error)
                *error = QStringLiteral("合并列表中有空的文件路径！");
            return false;
        }
        bool ok = false;
        const QString escaped = escapeConcatPath(input, &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("文件路径中含有换行符，无法写入合并列表：") + input;
            return false;
        }
        text += QStringLiteral("file '") + escaped + QStringLiteral("'\r\n");
    }
    if (bytes)
        *bytes = text.toUtf8();
    return true;
}

bool writeConcatList(const QString &path, const QStringList &inputs, QString *error)
{
    QByteArray bytes;
    if (!concatListBytes(inputs, &bytes, error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入合并列表文件：") + path + QStringLiteral("（") + file.errorString()
                     + QStringLiteral("）");
        return false;
    }
    return true;
}

} // namespace vtr
