#include "update/version_check.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace vtr {

namespace {

QByteArray firstLine(const QByteArray &bytes)
{
    qsizetype end = 0;
    while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
        ++end;
    return bytes.left(end);
}

QString firstLine(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.left(end);
}

template <typename Text, typename Char> Text trimSpaces(const Text &text, Char space)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == space)
        ++begin;
    while (end > begin && text.at(end - 1) == space)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString versionFileText(const QByteArray &fileBytes)
{
    if (fileBytes.startsWith("\xFF\xFE") || fileBytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(fileBytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decode(fileBytes.mid(2));
        return trimSpaces(firstLine(text), u' ');
    }
    QByteArray bytes = fileBytes;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Latin-1 keeps one character per byte: an ASCII version text compares
    // exactly, and any other byte makes the text differ from it.
    return QString::fromLatin1(trimSpaces(firstLine(bytes), ' '));
}

bool looksLikeVersion(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    if (end == begin || end - begin > 32)
        return false;
    bool digit = false;
    for (const QChar c : QStringView(text).sliced(begin, end - begin)) {
        const char16_t u = c.unicode();
        const bool isDigit = u >= u'0' && u <= u'9';
        const bool isLetter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!isDigit && !isLetter && u != u'.' && u != u'-' && u != u'_' && u != u'+')
            return false;
        digit = digit || isDigit;
    }
    return digit;
}

bool versionDiffers(const QByteArray &fileBytes, const QString &builtin)
{
    const QString text = versionFileText(fileBytes);
    return looksLikeVersion(text) && text != builtin;
}

bool checkForNewVersion(const QString &baseUrl, const QString &workDir, const QString &builtin, int timeoutMs)
{
    if (workDir.isEmpty())
        return false;
    QString url = baseUrl;
    if (!url.endsWith(u'/'))
        url += u'/';
    url += kVersionFileName;
    const QString path = QDir(workDir).filePath(kVersionFileName);

    bool offer = false;
    if (DownloadFile(url, path, timeoutMs, kDownloadMaxBytes)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(kDownloadMaxBytes);
            offer = file.error() == QFileDevice::NoError && versionDiffers(bytes, builtin);
            file.close();
        }
    }
    QFile::remove(path);
    return offer;
}

} // namespace vtr
