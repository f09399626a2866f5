#include "update/swap_journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace vtr {

namespace {

const QString kJournalTag = QStringLiteral("Vantorclip update journal 1");
// A number or a literal (true, false, null) longer than this is no journal's.
constexpr qsizetype kMaxJournalWordBytes = 32;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+'
           || c == '.';
}

// One pass over the text before it is parsed: every value is counted and
// bounded (strings, numbers and literals by their length, objects and
// arrays by their nesting: an object of lists of names is two levels), so
// that no text of the bounded size costs the parser more than a journal
// of an update. Bytes JSON does not hold are left to the parser.
bool journalScanFits(const QByteArray &text, qsizetype &values)
{
    const char *c = text.constData();
    const char *const end = c + text.size();
    int depth = 0;
    while (c < end) {
        if (isSpace(*c) || *c == ',' || *c == ':') {
            ++c;
            continue;
        }
        if (*c == '}' || *c == ']') {
            if (--depth < 0)
                return false;
            ++c;
            continue;
        }
        if (++values > kMaxJournalValues)
            return false;
        if (*c == '{' || *c == '[') {
            if (++depth > 2)
                return false;
            ++c;
        } else if (*c == '"') {
            const char *const open = ++c;
            while (c < end && *c != '"') {
                c += *c == '\\' && c + 1 < end ? 2 : 1;
                if (c - open > kMaxJournalStringBytes)
                    return false;
            }
            if (c == end)
                return false;
            ++c;
        } else {
            const char *const word = c;
            while (c < end && isWordByte(*c)) {
                if (++c - word > kMaxJournalWordBytes)
                    return false;
            }
            if (c == word)
                return false;
        }
    }
    return true;
}

// The names of a JSON array, each split once and counted against the
// bounds with those before it; none when it is not such a list.
std::optional<QList<JournalName>> toNames(const QJsonValue &value, UpdateNames &names)
{
    if (!value.isArray())
        return std::nullopt;
    QList<JournalName> list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || names.add(item.toString()) != UpdateNames::Verdict::Fits)
            return std::nullopt;
        list.append({item.toString(), names.lastParts()});
    }
    return list;
}

// Every folder the journal says the swap made lies on the way of one of its
// files. Once sorted, the files under "folder/" stand together from the
// first name not below it, so no list of every folder of every name is
// made.
bool foldersOnTheWay(const QList<JournalName> &folders, const QList<JournalName> &files)
{
    QStringList sorted;
    sorted.reserve(files.size());
    for (const JournalName &file : files)
        sorted.append(file.text);
    std::sort(sorted.begin(), sorted.end());
    for (const JournalName &folder : folders) {
        const QString under = folder.text + u'/';
        const auto first = std::lower_bound(sorted.cbegin(), sorted.cend(), under);
        if (first == sorted.cend() || !first->startsWith(under))
            return false;
    }
    return true;
}

QJsonArray toArray(const QList<JournalName> &names)
{
    QJsonArray array;
    for (const JournalName &name : names)
        array.append(name.text);
    return array;
}

} // namespace

std::optional<SwapJournal> parseSwapJournal(const QByteArray &text, JournalWork *work)
{
    JournalWork unused;
    JournalWork &done = work ? *work : unused;
    if (text.size() > kMaxJournalBytes || !journalScanFits(text, done.valuesScanned))
        return std::nullopt;
    QJsonParseError error{};
    done.parsed = true;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const QJsonObject object = document.object();
    const QJsonValue state = object.value(QStringLiteral("state"));
    const QJsonValue archive = object.value(QStringLiteral("archive"));
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || object.value(QStringLiteral("journal")).toString() != kJournalTag || !state.isString()
        || !archive.isString())
        return std::nullopt;
    SwapJournal journal;
    journal.state = state.toString();
    journal.archive = archive.toString();
    if (journal.state != kJournalSwapping && journal.state != kJournalDone && journal.state != kJournalUndone)
        return std::nullopt;
    UpdateNames names;
    const auto counted = qScopeGuard([&] { done.partsSplit = names.partsSplit(); });
    std::optional<QList<JournalName>> files = toNames(object.value(QStringLiteral("files")), names);
    std::optional<QList<JournalName>> folders =
        files ? toNames(object.value(QStringLiteral("folders")), names) : std::nullopt;
    const QJsonValue replaced = object.value(QStringLiteral("replaced"));
    if (!folders || !replaced.isArray())
        return std::nullopt;
    journal.files = std::move(*files);
    journal.folders = std::move(*folders);
    // Only files of the swap were replaced, and only folders on their way made.
    QSet<QString> fileSet;
    for (const JournalName &file : journal.files)
        fileSet.insert(file.text);
    for (const QJsonValue &item : replaced.toArray()) {
        if (!item.isString() || !fileSet.contains(item.toString()))
            return std::nullopt;
        journal.replaced.insert(item.toString());
    }
    if (!foldersOnTheWay(journal.folders, journal.files))
        return std::nullopt;
    return journal;
}

QByteArray swapJournalText(const SwapJournal &journal)
{
    const QJsonObject object{
        {QStringLiteral("journal"), kJournalTag},
        {QStringLiteral("state"), journal.state},
        {QStringLiteral("archive"), journal.archive},
        {QStringLiteral("folders"), toArray(journal.folders)},
        {QStringLiteral("files"), toArray(journal.files)},
        {QStringLiteral("replaced"),
         QJsonArray::fromStringList(QStringList(journal.replaced.cbegin(), journal.replaced.cend()))},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace vtr
