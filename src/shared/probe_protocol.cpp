/*
 * Encodes and decodes the bytes exchanged with the probe worker. Paths travel to the worker
 * NUL-ended; a greeting, then a start mark and a length-prefixed record per file, come back. Each
 * take function works on the front of a buffer that grows as output arrives. It removes bytes only
 * once a whole item is there, and sets malformed when the bytes can never become one. splitRecord
 * cuts a record into fields, and takeProbeResult then checks every field, so a record that splits
 * but holds impossible values is also refused.
 */
#include "shared/probe_protocol.h"

#include <QFile>

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vtr {

namespace {

// In order: duration, exact duration, size flag, width, height, bit rate, truncated flag, as
// encodeProbeResult writes them.
constexpr int kFields = 7;
constexpr int kMaxLengthDigits = 7;
// These caps let a garbage length prefix fail at once instead of making the reader wait for huge
// data: "12345678:" is malformed at its eighth digit.
constexpr qsizetype kMaxFieldBytes = 1 << 20;

void appendField(QByteArray &out, const QByteArray &bytes, char end)
{
    // "abc" ended by a blank becomes "3:abc ".
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
    out += end;
}

// The shortest text that reads back to the same double.
QByteArray numberBytes(double value)
{
    std::array<char, 64> text{};
    // 64 chars hold the shortest form of any double; 0.1 gives "0.1".
    const std::to_chars_result r = std::to_chars(text.data(), text.data() + text.size(), value);
    return QByteArray(text.data(), static_cast<qsizetype>(r.ptr - text.data()));
}

template <typename Number> bool readNumber(const QByteArray &bytes, Number &value)
{
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    const std::from_chars_result r = std::from_chars(first, last, value);
    // The whole field must be consumed, so "12x" or " 12" fails, and an empty field fails too.
    return !bytes.isEmpty() && r.ec == std::errc() && r.ptr == last;
}

// A duration the worker can have found: a finite number of seconds, not below zero.
bool readDuration(const QByteArray &bytes, double &value)
{
    return readNumber(bytes, value) && std::isfinite(value) && value >= 0;
}

// A picture side as the probe writes it: a number, nothing else.
bool isSizeNumber(const QByteArray &bytes)
{
    double value = 0;
    // Only a finite number is required, not a positive one; the text is kept as written.
    return readNumber(bytes, value) && std::isfinite(value);
}

enum class RecordParse { Whole, Incomplete, Malformed };

// The seven fields of the record at the front of buffer; end is the position
// after its newline.
RecordParse splitRecord(const QByteArray &buffer, std::array<QByteArray, kFields> &fields, qsizetype &end)
{
    qsizetype pos = 0;
    for (int f = 0; f < kFields; ++f) {
        qsizetype length = 0;
        int digits = 0;
        for (;; ++pos) {
            // Running out of bytes mid-prefix means "wait for more", so a buffer holding "12" is
            // incomplete, not malformed.
            if (pos >= buffer.size())
                return RecordParse::Incomplete;
            const char c = buffer.at(pos);
            if (c == ':')
                break;
            if (c < '0' || c > '9' || ++digits > kMaxLengthDigits)
                return RecordParse::Malformed;
            length = length * 10 + (c - '0');
        }
        // A colon with no digits before it, as in ":abc", is malformed.
        if (digits == 0 || length > kMaxFieldBytes)
            return RecordParse::Malformed;
        ++pos; // the colon
        // The field's bytes plus its one separator must all be present before the field is cut.
        if (buffer.size() < pos + length + 1)
            return RecordParse::Incomplete;
        fields[static_cast<std::size_t>(f)] = buffer.mid(pos, length);
        pos += length;
        // A blank follows fields 0 to 5 and a newline follows field 6.
        if (buffer.at(pos) != (f + 1 < kFields ? ' ' : '\n'))
            return RecordParse::Malformed;
        ++pos;
    }
    end = pos;
    return RecordParse::Whole;
}

} // namespace

QByteArray probeGreeting()
{
    return QByteArrayLiteral("VtrProbe 2\n");
}

bool takeProbeGreeting(QByteArray &buffer, bool &malformed)
{
    const QByteArray greeting = probeGreeting();
    const qsizetype n = std::min(buffer.size(), greeting.size());
    // Only the bytes present are compared. For "Vtr", n is 3 and the bytes match, so the function
    // returns false and waits. Any differing byte is flagged at once.
    if (buffer.left(n) != greeting.left(n)) {
        malformed = true;
        return false;
    }
    if (n < greeting.size())
        return false;
    buffer.remove(0, greeting.size());
    return true;
}

QByteArray probeStartMark()
{
    return QByteArrayLiteral(">");
}

bool takeProbeStart(QByteArray &buffer, bool &malformed)
{
    if (buffer.isEmpty())
        return false;
    // Anything other than the mark where one is due is malformed.
    if (!buffer.startsWith(probeStartMark())) {
        malformed = true;
        return false;
    }
    buffer.remove(0, probeStartMark().size());
    return true;
}

QByteArray encodeProbePath(const QString &path)
{
    // NUL ends a path on the wire, so a path containing it cannot be sent. The empty result tells
    // the caller this path names no file.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return {};
    return QFile::encodeName(path) + '\0';
}

std::optional<QString> takeProbePath(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf('\0');
    if (end < 0)
        return std::nullopt;
    const QString path = QFile::decodeName(buffer.left(end));
    buffer.remove(0, end + 1);
    return path;
}

QByteArray encodeProbeResult(const DurationAndSize &facts)
{
    QByteArray out;
    appendField(out, numberBytes(facts.duration), ' ');
    appendField(out, numberBytes(facts.exactDuration), ' ');
    // With no size, the fields are "0", two empty fields and bit rate 0, exactly what
    // takeProbeResult accepts for flag 0.
    appendField(out, facts.size ? QByteArrayLiteral("1") : QByteArrayLiteral("0"), ' ');
    appendField(out, facts.size ? facts.size->width.toUtf8() : QByteArray(), ' ');
    appendField(out, facts.size ? facts.size->height.toUtf8() : QByteArray(), ' ');
    appendField(out, QByteArray::number(facts.size ? facts.size->bitrate : 0), ' ');
    appendField(out, facts.truncated ? QByteArrayLiteral("1") : QByteArrayLiteral("0"), '\n');
    return out;
}

std::optional<DurationAndSize> takeProbeResult(QByteArray &buffer, bool &malformed)
{
    std::array<QByteArray, kFields> fields;
    qsizetype end = 0;
    const RecordParse parse = splitRecord(buffer, fields, end);
    if (parse != RecordParse::Whole) {
        // This assigns rather than ORs, so an incomplete record also resets malformed to false.
        malformed = parse == RecordParse::Malformed;
        return std::nullopt;
    }
    DurationAndSize facts;
    int bitrate = 0;
    const QByteArray &hasSize = fields[2];
    const QByteArray &truncated = fields[6];
    if (!readDuration(fields[0], facts.duration) || !readDuration(fields[1], facts.exactDuration)
        || !readNumber(fields[5], bitrate) || (hasSize != "1" && hasSize != "0")
        || (truncated != "1" && truncated != "0")) {
        malformed = true;
        return std::nullopt;
    }
    if (hasSize == "1" && (!isSizeNumber(fields[3]) || !isSizeNumber(fields[4]))) {
        malformed = true;
        return std::nullopt;
    }
    if (hasSize == "1")
        facts.size = VideoSize{QString::fromUtf8(fields[3]), QString::fromUtf8(fields[4]), bitrate};
    else if (!fields[3].isEmpty() || !fields[4].isEmpty() || bitrate != 0) {
        malformed = true;
        return std::nullopt;
    }
    facts.truncated = truncated == "1";
    // Bytes are removed only after every check passes, so a malformed record stays in the buffer.
    buffer.remove(0, end);
    return facts;
}

} // namespace vtr
