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

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

// The Chinese code pages all read and write as GB18030, their common superset.
bool isChineseSetName(const QString &lower)
{
    return lower == u"gb2312" || lower == u"gbk" || lower == u"gb18030" || lower == u"cp936"
           || lower == u"windows-936";
}

QString decodeNamed(const QByteArray &bytes, const QString &charset)
{
    const QString lower = charset.trimmed().toLower();
    if (lower == u"utf-8" || lower == u"utf8") {
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoder(bytes);
    }
    if (lower == u"unicode") {
        // Little-endian unless the file carries the big-endian mark.
        const auto enc = markCode(bytes) == 2 ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE;
        QStringDecoder decoder(enc);
        return decoder(bytes);
    }
    const QByteArray name = isChineseSetName(lower) ? QByteArray(kGb18030) : charset.trimmed().toLatin1();
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return {};
    return decoder(bytes);
}

QString decodeByMark(const QByteArray &bytes)
{
    switch (markCode(bytes)) {
    case 1: {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes);
    }
    case 2: {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes);
    }
    case 3: {
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoder(bytes);
    }
    default:
        break;
    }
    if (isValidUtf8(bytes)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoder(bytes);
    }
    QStringDecoder decoder(kGb18030);
    return decoder.isValid() ? decoder(bytes) : QString();
}

std::optional<QByteArray> encodeNamed(const QString &text, const QString &charset)
{
    const QString lower = charset.trimmed().toLower();
    if (lower.isEmpty())
        return std::nullopt;
    if (lower == u"utf-8" || lower == u"utf8") {
        QStringEncoder encoder(QStringEncoder::Utf8); // no mark
        return encoder.encode(text);
    }
    if (lower == u"unicode") {
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return encoder.encode(text);
    }
    const QByteArray name = isChineseSetName(lower) ? QByteArray(kGb18030) : charset.trimmed().toLatin1();
    QStringEncoder encoder(name.constData());
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace

int DetectTextEncoding(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return markCode(file.read(2));
}

QString ReadTextFile(const QString &path, const QString &charset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    return charset.isEmpty() ? decodeByMark(bytes) : decodeNamed(bytes, charset);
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

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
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
