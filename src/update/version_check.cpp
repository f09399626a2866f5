/*
 * Decides at start-up whether to offer an update. checkForNewVersion downloads the version file
 * into the work folder, reads at most kDownloadMaxBytes of it and then deletes it. versionDiffers
 * decodes the file's first line, checks that it is shaped like a version and compares it exactly
 * with the built-in text. compareVersions orders two version texts by their digit and non-digit
 * runs, and the check itself does not use it.
 */
#include "update/version_check.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace vtr {

namespace {

// Both overloads stop at the first CR or LF, so a CR LF ending leaves neither character, and a
// text without a line break comes back whole.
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
    // Only the given character is trimmed, and a text of nothing but that character becomes empty.
    while (begin < end && text.at(begin) == space)
        ++begin;
    while (end > begin && text.at(end - 1) == space)
        --end;
    return text.mid(begin, end - begin);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits or of other characters that starts at `at`.
QStringView pieceAt(QStringView text, qsizetype at)
{
    // Callers pass a position inside the text, so the piece always holds at least one character.
    const bool digits = isAsciiDigit(text.at(at));
    qsizetype end = at;
    while (end < text.size() && isAsciiDigit(text.at(end)) == digits)
        ++end;
    return text.sliced(at, end - at);
}

int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros go but one digit stays, so "000" becomes "0". Runs of equal length then
    // compare as text, which matches numeric order for ASCII digits: "072" and "72" both become
    // "72" and give 0.
    while (a.size() > 1 && a.front() == u'0')
        a = a.sliced(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.sliced(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView pa = pieceAt(a, i);
        const QStringView pb = pieceAt(b, j);
        const bool da = isAsciiDigit(pa.front());
        const bool db = isAsciiDigit(pb.front());
        int order = 0;
        // Example: for "1.2" against "1.b", the pieces "1" and "." match, then "2" is digits and
        // "b" is not, so the result is -1.
        if (da != db)
            order = da ? -1 : 1;
        else
            order = da ? compareNumbers(pa, pb) : pa.compare(pb);
        if (order != 0)
            return order < 0 ? -1 : 1;
        i += pa.size();
        j += pb.size();
    }
    // Every piece so far matched, so the text with more left comes after.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

QString versionFileText(const QByteArray &fileBytes)
{
    // Each UTF-16 byte-order mark selects its own decoding, and the mark's two bytes are dropped
    // before decoding.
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
    // An empty text, or one of more than 32 characters between the blanks, is refused before any
    // character is checked.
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
    // Example: "073" against a built-in "072" differs and offers the update, while "<html>" fails
    // the shape test and offers nothing.
    return looksLikeVersion(text) && text != builtin;
}

bool checkForNewVersion(const QString &baseUrl, const QString &workDir, const QString &builtin, int timeoutMs)
{
    // Without a work folder there is nowhere to put the file, so nothing is offered.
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
            // A read error gives no offer, even when some bytes arrived.
            offer = file.error() == QFileDevice::NoError && versionDiffers(bytes, builtin);
            file.close();
        }
    }
    // Runs on every path past the empty-workDir check, so a failed download or read leaves no file
    // behind.
    QFile::remove(path);
    return offer;
}

} // namespace vtr
