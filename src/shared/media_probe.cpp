#include "shared/media_probe.h"

#include "shared/flac_frames.h"
#include "shared/media_data.h"
#include "shared/media_report.h"
#include "shared/numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>

#include <MediaInfoDLL/MediaInfoDLL_Static.h>

namespace vtr {

namespace {

#define VTR_MEDIAINFO_NAME(function) VTR_MEDIAINFO_TEXT(function)
#define VTR_MEDIAINFO_TEXT(function) #function

// MediaInfo's functions, from the library loaded at the first probe rather
// than with the program: the program starts, and shows its window, without
// the library and its thirty-odd dependencies. All null when the library
// cannot be loaded; every probe then finds nothing.
struct MediaInfoLibrary {
    decltype(&MediaInfo_New) newHandle = nullptr;
    decltype(&MediaInfo_Delete) deleteHandle = nullptr;
    decltype(&MediaInfo_Open) open = nullptr;
    decltype(&MediaInfo_Close) close = nullptr;
    decltype(&MediaInfo_Get) get = nullptr;
    decltype(&MediaInfo_Count_Get) countGet = nullptr;
    decltype(&MediaInfo_Option) option = nullptr;
    decltype(&MediaInfo_Inform) inform = nullptr;
    decltype(&MediaInfo_Open_Buffer_Init) bufferInit = nullptr;
    decltype(&MediaInfo_Open_Buffer_Continue) bufferContinue = nullptr;
    decltype(&MediaInfo_Open_Buffer_Continue_GoTo_Get) bufferGoToGet = nullptr;
    decltype(&MediaInfo_Open_Buffer_Finalize) bufferFinalize = nullptr;
    bool loaded = false;
};

MediaInfoLibrary loadMediaInfo()
{
    MediaInfoLibrary m;
    // The system's library by its name (libmediainfo.so.0), never from the
    // working folder; it stays loaded.
    QLibrary library(QStringLiteral("mediainfo"), 0);
    if (!library.load())
        return m;
    const auto take = [&library](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        return function != nullptr;
    };
    const bool all =
        take(m.newHandle, VTR_MEDIAINFO_NAME(MediaInfo_New))
        && take(m.deleteHandle, VTR_MEDIAINFO_NAME(MediaInfo_Delete))
        && take(m.open, VTR_MEDIAINFO_NAME(MediaInfo_Open)) && take(m.close, VTR_MEDIAINFO_NAME(MediaInfo_Close))
        && take(m.get, VTR_MEDIAINFO_NAME(MediaInfo_Get)) && take(m.countGet, VTR_MEDIAINFO_NAME(MediaInfo_Count_Get))
        && take(m.option, VTR_MEDIAINFO_NAME(MediaInfo_Option)) && take(m.inform, VTR_MEDIAINFO_NAME(MediaInfo_Inform))
        && take(m.bufferInit, VTR_MEDIAINFO_NAME(MediaInfo_Open_Buffer_Init))
        && take(m.bufferContinue, VTR_MEDIAINFO_NAME(MediaInfo_Open_Buffer_Continue))
        && take(m.bufferGoToGet, VTR_MEDIAINFO_NAME(MediaInfo_Open_Buffer_Continue_GoTo_Get))
        && take(m.bufferFinalize, VTR_MEDIAINFO_NAME(MediaInfo_Open_Buffer_Finalize));
    if (!all)
        return MediaInfoLibrary{};
    m.loaded = true;
    return m;
}

// Loaded once, by whichever thread probes first.
const MediaInfoLibrary &mediaInfo()
{
    static const MediaInfoLibrary library = loadMediaInfo();
    return library;
}

// One MediaInfo handle per thread, made at its first probe and kept for
// the thread's life: parallel probes each have their own.
class ThreadHandle {
public:
    ThreadHandle()
        : handle(mediaInfo().loaded ? mediaInfo().newHandle() : nullptr)
    {
    }
    ~ThreadHandle()
    {
        if (handle)
            mediaInfo().deleteHandle(handle);
    }
    ThreadHandle(const ThreadHandle &) = delete;
    ThreadHandle &operator=(const ThreadHandle &) = delete;
    void *handle = nullptr;
};

void *threadHandle()
{
    thread_local ThreadHandle own;
    return own.handle;
}

// How much of a file MediaInfo reads: what its full report needs; the
// container's headers and index alone (the streams, the length and whether
// the file is cut off, for about half the CPU time); or every byte of it, for
// a length only the frames tell (a raw AAC stream, a piece without a frame).
// The quick and the whole read fill the fields the program reads by name
// only, none of the texts of a report.
enum class Parse { Full, Quick, Whole };

std::atomic<MediaOpenObserver> openObserver{nullptr};

// Whether MediaInfo fills the texts of its reports ("640 pixels") is a
// setting of the library, not of a handle, read while a file is opened and
// its report written. Opens of one kind go side by side; an open of the other
// kind waits until they have left, and once one waits no more of the first
// kind come in, so neither kind waits for long.
class ReportTexts {
public:
    class Inside {
    public:
        Inside(ReportTexts &gate, void *handle, bool texts)
            : m_gate(gate)
        {
            m_gate.enter(handle, texts);
        }
        ~Inside() { m_gate.leave(); }
        Inside(const Inside &) = delete;
        Inside &operator=(const Inside &) = delete;

    private:
        ReportTexts &m_gate;
    };

private:
    void enter(void *handle, bool texts)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting[texts];
        m_changed.wait(lock, [&] { return m_inside == 0 || (m_texts == texts && m_waiting[!texts] == 0); });
        --m_waiting[texts];
        if (m_texts != texts) {
            mediaInfo().option(handle, L"ReadByHuman", texts ? L"1" : L"0");
            m_texts = texts;
        }
        ++m_inside;
    }

    void leave()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_inside == 0)
            m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_texts = true; // the library's own default
    int m_inside = 0;
    int m_waiting[2] = {0, 0};
};

ReportTexts reportTexts;

// The thread's MediaInfo handle on one file for the length of a probe.
class MediaInfoFile {
public:
    explicit MediaInfoFile(const QString &path, Parse parse = Parse::Full)
        : m_handle(threadHandle())
        , m_path(path)
    {
        if (!m_handle) {
            if (const MediaOpenObserver observer = openObserver.load())
                observer(path);
            return;
        }
        if (parse == Parse::Full) {
            const ReportTexts::Inside texts(reportTexts, m_handle, true);
            if (const MediaOpenObserver observer = openObserver.load())
                observer(path);
            open(path);
            return;
        }
        // The "File_" options are the handle's own, so probes on other
        // threads keep theirs; the handle gets its own setting back. A new
        // file is not the first of a numbered series: its neighbours are not
        // looked for. At the lowest speed the library reads the headers and
        // index and none of the frames.
        const wchar_t *before = mediaInfo().option(m_handle, L"File_ParseSpeed_Get", L"");
        const std::wstring speed = before && *before ? before : L"0.5";
        mediaInfo().option(m_handle, L"File_ParseSpeed", parse == Parse::Quick ? L"-1" : L"1");
        mediaInfo().option(m_handle, L"File_TestContinuousFileNames", L"0");
        {
            const ReportTexts::Inside texts(reportTexts, m_handle, false);
            if (const MediaOpenObserver observer = openObserver.load())
                observer(path);
            open(path);
        }
        mediaInfo().option(m_handle, L"File_TestContinuousFileNames", L"1");
        mediaInfo().option(m_handle, L"File_ParseSpeed", speed.c_str());
    }

    ~MediaInfoFile()
    {
        if (m_handle)
            mediaInfo().close(m_handle);
    }

    MediaInfoFile(const MediaInfoFile &) = delete;
    MediaInfoFile &operator=(const MediaInfoFile &) = delete;

    bool isOpen() const { return m_open; }
    const QString &path() const { return m_path; }

    QString generalField(const wchar_t *name) const { return field(MediaInfo_Stream_General, name); }

    QString field(MediaInfo_stream_C kind, const wchar_t *name, int stream = 0) const
    {
        if (!m_open)
            return {};
        const wchar_t *value = mediaInfo().get(m_handle, kind, static_cast<std::size_t>(stream), name,
                                               MediaInfo_Info_Text, MediaInfo_Info_Name);
        return value ? QString::fromWCharArray(value) : QString();
    }

    int streamCount(MediaInfo_stream_C kind) const
    {
        if (!m_open)
            return 0;
        return static_cast<int>(mediaInfo().countGet(m_handle, kind, static_cast<std::size_t>(-1)));
    }

    // The text report, normal or complete, with CR LF line ends.
    QString report(bool complete) const
    {
        if (!m_open)
            return {};
        // MediaInfo keeps these options for all handles of the process: a
        // probe on another thread must not switch them between setting and
        // writing the report.
        static std::mutex reportOptions;
        const std::lock_guard<std::mutex> lock(reportOptions);
        const ReportTexts::Inside texts(reportTexts, m_handle, true);
        mediaInfo().option(m_handle, L"LineSeparator", L"\r\n");
        mediaInfo().option(m_handle, L"Complete", complete ? L"1" : L"");
        const wchar_t *text = mediaInfo().inform(m_handle, 0);
        return text ? QString::fromWCharArray(text) : QString();
    }

private:
    void open(const QString &path)
    {
        const std::wstring name = path.toStdWString();
        m_open = mediaInfo().open(m_handle, name.c_str()) != 0;
        // The library opens by name through the C locale's encoding, which
        // may not hold every name; the file's bytes can always be handed over.
        if (!m_open)
            m_open = openFromBuffer(path);
    }

    bool openFromBuffer(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = file.size();
        mediaInfo().bufferInit(m_handle, static_cast<MediaInfo_int64u>(size), 0);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        // The parser may ask to jump around; never read more than a few passes.
        qint64 budget = size * 4 + 64 * 1024 * 1024;
        while (budget > 0) {
            const qint64 n = file.read(chunk.data(), chunk.size());
            if (n <= 0)
                break;
            budget -= n;
            const std::size_t status = mediaInfo().bufferContinue(
                m_handle, reinterpret_cast<MediaInfo_int8u *>(chunk.data()), static_cast<std::size_t>(n));
            if (status & 0x08) // finished
                break;
            const MediaInfo_int64u jump = mediaInfo().bufferGoToGet(m_handle);
            if (jump != static_cast<MediaInfo_int64u>(-1)) {
                if (!file.seek(static_cast<qint64>(jump)))
                    break;
                mediaInfo().bufferInit(m_handle, static_cast<MediaInfo_int64u>(size), jump);
            }
        }
        mediaInfo().bufferFinalize(m_handle);
        return true;
    }

    void *m_handle = nullptr;
    QString m_path;
    bool m_open = false;
};

// The length text the file details would show, from MediaInfo's duration;
// the complete report when there is none.
double durationOf(const MediaInfoFile &file)
{
    const QString length = lengthTextFromMilliseconds(file.generalField(L"Duration"));
    if (!length.isEmpty())
        return lengthTextSeconds(length).value_or(0.0);
    return completeReportDuration(file.report(true));
}

// MediaInfo's duration in milliseconds as seconds, fractions kept; the whole
// seconds of durationOf when MediaInfo gives no number.
double exactDurationOf(const MediaInfoFile &file, double wholeSeconds)
{
    bool ok = false;
    const double ms = file.generalField(L"Duration").trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(ms) || ms <= 0 || ms > 1e15)
        return wholeSeconds;
    return std::round(ms) / 1000.0;
}

// A number MediaInfo gives for a field, or none.
std::optional<double> numberField(const MediaInfoFile &file, MediaInfo_stream_C kind, const wchar_t *name, int stream)
{
    bool ok = false;
    const double value = file.field(kind, name, stream).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// How far the streams' stated bytes may pass the file's size before the
// file counts as cut off, in the containers whose stream sizes MediaInfo
// takes from the file's own tables. A whole file holds its streams and its
// headers, so the stated bytes stay below its size; the margin is what the
// table may rightly be off by. Elsewhere a stream's size may be worked out
// from a stated bit rate (Vorbis in Ogg or Matroska, FLV, WMA), often far
// above what the file holds, and says nothing of the file.
struct StatedSizeMargin {
    QLatin1StringView format;
    double fraction; // of the file's size
    double bytes;    // at least
};
constexpr StatedSizeMargin kStatedSizeMargins[] = {
    // The Xing or Info header's byte count, or a length worked out from the
    // frames' bit rate: off by a frame or an ID3 tag.
    {QLatin1StringView("MPEG Audio"), 1.0 / 100, 4096},
    // The sample table, the index, the data chunk: the bytes themselves.
    {QLatin1StringView("MPEG-4"), 1.0 / 1000, 4096},
    {QLatin1StringView("AVI"), 1.0 / 1000, 4096},
    {QLatin1StringView("Wave"), 0, 64},
};

// The bytes the video and audio streams say they hold, beyond what the file
// may hold: true when a container above states more.
bool statesMoreThanTheFile(const MediaInfoFile &file, double fileBytes)
{
    const QString format = file.generalField(L"Format").trimmed();
    const auto margin = std::find_if(std::cbegin(kStatedSizeMargins), std::cend(kStatedSizeMargins),
                                     [&](const StatedSizeMargin &m) { return format == m.format; });
    if (margin == std::cend(kStatedSizeMargins))
        return false;
    double total = 0;
    for (const MediaInfo_stream_C kind : {MediaInfo_Stream_Video, MediaInfo_Stream_Audio}) {
        for (int i = 0; i < file.streamCount(kind); ++i)
            total += numberField(file, kind, L"StreamSize", i).value_or(0.0);
    }
    return total > fileBytes + std::max(margin->bytes, fileBytes * margin->fraction);
}

// The layout of the file MediaInfo has open, when its container is one whose
// layout is read.
ContainerLayout layoutOf(const MediaInfoFile &file, Container container)
{
    QFile raw(file.path());
    if (container == Container::Other || !raw.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return readContainerLayout(raw, container);
}

// A FLAC file whose header states more samples than its frames hold (a
// stream copied out of a longer file keeps that file's count): the frames
// end before the header says.
bool flacStatesMoreThanItHolds(const QString &path)
{
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly))
        return false;
    const std::optional<FlacLengths> lengths = readFlacLengths(raw);
    return lengths && lengths->stated > lengths->held;
}

// The file ends before its own headers say: MediaInfo flags it, its streams
// state more bytes than the file holds (a half MP3's header states twice its
// bytes), a FLAC file's header more samples than its frames hold, or an ASF
// file's header states a larger file. MediaInfo flags every
// Matroska file written through a pipe (its segment states no length): such
// a file is cut off only when its elements do not end whole at its end.
bool isTruncated(const MediaInfoFile &file)
{
    const Container container = containerOf(file.generalField(L"Format"));
    if (!file.generalField(L"IsTruncated").trimmed().isEmpty()) {
        if (container != Container::Matroska)
            return true;
        const ContainerLayout layout = layoutOf(file, container);
        return !layout.openEnded || !layout.endsWhole || layout.cutOff || layout.zeroed;
    }
    if (container == Container::Asf && layoutOf(file, container).cutOff)
        return true;
    if (file.generalField(L"Format").trimmed() == QLatin1String("FLAC"))
        return flacStatesMoreThanItHolds(file.path());
    const std::optional<double> fileBytes = numberField(file, MediaInfo_Stream_General, L"FileSize", 0);
    if (!fileBytes || !(*fileBytes > 0))
        return false;
    return statesMoreThanTheFile(file, *fileBytes);
}

// A Matroska file whose segment states no length (written through a pipe).
bool isOpenEndedMatroska(const MediaInfoFile &file)
{
    const Container container = containerOf(file.generalField(L"Format"));
    return container == Container::Matroska && layoutOf(file, container).openEnded;
}

// Streams stored as they are: their silence and black are zero bytes.
bool holdsPcmSound(const MediaInfoFile &file)
{
    for (int i = 0; i < file.streamCount(MediaInfo_Stream_Audio); ++i) {
        if (file.field(MediaInfo_Stream_Audio, L"Format", i).trimmed() == QLatin1String("PCM"))
            return true;
    }
    return false;
}

bool holdsRawPictures(const MediaInfoFile &file)
{
    static const QStringList kRawPictures = {QStringLiteral("YUV"), QStringLiteral("RGB"), QStringLiteral("RGBA"),
                                             QStringLiteral("Raw")};
    for (int i = 0; i < file.streamCount(MediaInfo_Stream_Video); ++i) {
        if (kRawPictures.contains(file.field(MediaInfo_Stream_Video, L"Format", i).trimmed()))
            return true;
    }
    return false;
}

// Whether the media data of a whole-looking file is zeros where frames must
// lie (pieces a download client pre-allocated and never filled). A file with
// PCM sound is judged by its picture; one with raw pictures is not judged
// (an ASF file's packet heads are never zeros, whatever they carry).
bool mediaDataMissing(const MediaInfoFile &file)
{
    const Container container = containerOf(file.generalField(L"Format"));
    if (container == Container::Other || (container != Container::Asf && holdsRawPictures(file)))
        return false;
    QFile raw(file.path());
    if (!raw.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return mediaDataZeroed(raw, container, readContainerLayout(raw, container),
                           holdsPcmSound(file) ? Sampled::Picture : Sampled::Data);
}

// The video's bit rate in kb/s: what the video section shows; where it
// shows none (a Matroska states no rate per stream), the file's overall
// rate, else its size over its length; 0 when none of them is known.
int videoBitrateOf(const MediaInfoFile &file, const QString &normalReport)
{
    if (const std::optional<int> stated = reportVideoBitrate(normalReport); stated && *stated > 0)
        return *stated;
    const auto kbps = [](double value) {
        return value >= 0.5 && value < std::numeric_limits<int>::max() ? static_cast<int>(roundHalfEven(value)) : 0;
    };
    if (const std::optional<double> overall = numberField(file, MediaInfo_Stream_General, L"OverallBitRate", 0)) {
        if (const int rate = kbps(*overall / 1000.0); rate > 0)
            return rate;
    }
    const std::optional<double> bytes = numberField(file, MediaInfo_Stream_General, L"FileSize", 0);
    const std::optional<double> ms = numberField(file, MediaInfo_Stream_General, L"Duration", 0);
    if (bytes && ms && *ms > 0)
        return kbps(*bytes * 8.0 / *ms); // bits a millisecond are kilobits a second
    return 0;
}

std::optional<VideoSize> sizeAndBitrateOf(const MediaInfoFile &file)
{
    const QString normalReport = file.report(false);
    std::optional<VideoSize> size = reportVideoSize(normalReport);
    if (size)
        size->bitrate = videoBitrateOf(file, normalReport);
    return size;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

double GetMediaDuration(const QString &path)
{
    if (!isFile(path))
        return 0;
    const MediaInfoFile file(path);
    return file.isOpen() ? durationOf(file) : 0;
}

std::optional<VideoSize> GetVideoSizeAndBitrate(const QString &path)
{
    if (!isFile(path))
        return std::nullopt;
    const MediaInfoFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return sizeAndBitrateOf(file);
}

std::optional<int> GetVideoBitrate(const QString &path)
{
    const std::optional<VideoSize> size = GetVideoSizeAndBitrate(path);
    if (!size || size->bitrate <= 0)
        return std::nullopt;
    return size->bitrate;
}

int GetAudioSampleRate(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return 0;
    const MediaInfoFile file(path);
    if (!file.isOpen() || file.streamCount(MediaInfo_Stream_Audio) < 1)
        return 0;
    // "48000", or "44100 / 22050" for a stream with two rates: the first.
    const double rate = leadingNumber(file.field(MediaInfo_Stream_Audio, L"SamplingRate"));
    return rate >= 1 && rate < 1e7 ? static_cast<int>(rate) : 0;
}

namespace {

bool hasMediaStreams(const MediaInfoFile &file)
{
    return file.isOpen() && file.streamCount(MediaInfo_Stream_Video) + file.streamCount(MediaInfo_Stream_Audio) > 0;
}

} // namespace

bool IsMediaFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return hasMediaStreams(MediaInfoFile(path));
}

namespace {

StreamParameters streamParametersOf(const MediaInfoFile &file)
{
    StreamParameters p;
    if (file.streamCount(MediaInfo_Stream_Video) > 0) {
        p.videoFormat = file.field(MediaInfo_Stream_Video, L"Format");
        p.width = file.field(MediaInfo_Stream_Video, L"Width");
        p.height = file.field(MediaInfo_Stream_Video, L"Height");
        p.frameRate = file.field(MediaInfo_Stream_Video, L"FrameRate");
    }
    if (file.streamCount(MediaInfo_Stream_Audio) > 0) {
        p.audioFormat = file.field(MediaInfo_Stream_Audio, L"Format");
        p.sampleRate = file.field(MediaInfo_Stream_Audio, L"SamplingRate");
        p.channels = file.field(MediaInfo_Stream_Audio, L"Channels");
    }
    return p;
}

} // namespace

SourceFacts GetSourceFacts(const QString &path)
{
    SourceFacts facts;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return facts;
    {
        // Named fields only: the headers and index tell all of it, the
        // cut-off flag and the streams' stated sizes included, without the
        // frames; a few sampled blocks tell whether the frames are there.
        const MediaInfoFile file(path, Parse::Quick);
        if (!file.isOpen())
            return facts;
        facts.videoStreams = file.streamCount(MediaInfo_Stream_Video);
        facts.audioStreams = file.streamCount(MediaInfo_Stream_Audio);
        facts.media = facts.videoStreams + facts.audioStreams > 0;
        facts.picture = !facts.media && file.streamCount(MediaInfo_Stream_Image) > 0;
        facts.truncated = isTruncated(file) || (facts.media && mediaDataMissing(file));
        facts.seconds = exactDurationOf(file, 0);
        facts.streams = streamParametersOf(file);
        if (facts.truncated || facts.seconds > 0 || !isOpenEndedMatroska(file))
            return facts;
    }
    // A whole Matroska file written through a pipe states no length: its
    // frames tell it, read to the end as a raw AAC stream's are.
    const MediaInfoFile whole(path, Parse::Whole);
    facts.seconds = exactDurationOf(whole, 0);
    return facts;
}

std::optional<int> GetSubtitleStreamCount(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const MediaInfoFile file(path);
    if (!hasMediaStreams(file))
        return std::nullopt;
    return file.streamCount(MediaInfo_Stream_Text);
}

DurationAndSize GetDurationAndVideoSize(const QString &path)
{
    DurationAndSize facts;
    if (!isFile(path))
        return facts;
    {
        // Opening (parsing) the file is nearly all of a probe's cost; both
        // questions are asked of the one opening.
        const MediaInfoFile file(path);
        if (!file.isOpen())
            return facts;
        facts.truncated = isTruncated(file);
        facts.duration = durationOf(file);
        facts.exactDuration = exactDurationOf(file, facts.duration);
        facts.size = sizeAndBitrateOf(file);
        if (facts.truncated || facts.exactDuration > 0 || !hasMediaStreams(file))
            return facts;
    }
    // Headers that state no length (a raw AAC stream, a Matroska file
    // written through a pipe): the length from the frames, read to the end.
    // Only such files pay for it, once, as they are added.
    const MediaInfoFile whole(path, Parse::Whole);
    facts.duration = durationOf(whole);
    facts.exactDuration = exactDurationOf(whole, facts.duration);
    return facts;
}

namespace {

MediaShape shapeOf(const MediaInfoFile &file)
{
    MediaShape shape;
    shape.videoStreams = file.streamCount(MediaInfo_Stream_Video);
    shape.audioStreams = file.streamCount(MediaInfo_Stream_Audio);
    const auto positive = [](double v, double limit) { return v > 0 && v < limit ? v : 0.0; };
    if (shape.videoStreams > 0) {
        shape.frameRate = positive(leadingNumber(file.field(MediaInfo_Stream_Video, L"FrameRate")), 1000);
        shape.videoSeconds = positive(leadingNumber(file.field(MediaInfo_Stream_Video, L"Duration")), 1e12) / 1000.0;
        shape.videoFormat = file.field(MediaInfo_Stream_Video, L"Format").trimmed();
        shape.width = static_cast<int>(positive(leadingNumber(file.field(MediaInfo_Stream_Video, L"Width")), 1e6));
        shape.height = static_cast<int>(positive(leadingNumber(file.field(MediaInfo_Stream_Video, L"Height")), 1e6));
        shape.bitDepth = static_cast<int>(positive(leadingNumber(file.field(MediaInfo_Stream_Video, L"BitDepth")), 64));
        shape.chromaSubsampling = file.field(MediaInfo_Stream_Video, L"ChromaSubsampling").trimmed();
    }
    if (shape.audioStreams > 0) {
        shape.channels =
            static_cast<int>(positive(leadingNumber(file.field(MediaInfo_Stream_Audio, L"Channel(s)")), 64));
        shape.sampleRate =
            static_cast<int>(positive(leadingNumber(file.field(MediaInfo_Stream_Audio, L"SamplingRate")), 1e7));
        shape.audioSeconds = positive(leadingNumber(file.field(MediaInfo_Stream_Audio, L"Duration")), 1e12) / 1000.0;
    }
    shape.seconds = positive(leadingNumber(file.generalField(L"Duration")), 1e12) / 1000.0;
    shape.truncated = isTruncated(file);
    return shape;
}

// The lengths of a file whose headers state none (a raw AAC stream), from
// its frames, read to the end.
void withLengthsFromFrames(MediaShape &shape, const QString &path)
{
    const MediaInfoFile whole(path, Parse::Whole);
    if (!hasMediaStreams(whole))
        return;
    const MediaShape read = shapeOf(whole);
    shape.seconds = read.seconds;
    shape.audioSeconds = read.audioSeconds;
    shape.videoSeconds = read.videoSeconds;
}

std::optional<MediaShape> shapeReadAs(const QString &path, Parse parse)
{
    if (!isFile(path))
        return std::nullopt;
    const MediaInfoFile file(path, parse);
    if (!hasMediaStreams(file))
        return std::nullopt;
    return shapeOf(file);
}

} // namespace

std::optional<MediaShape> GetMediaShape(const QString &path)
{
    return shapeReadAs(path, Parse::Full);
}

std::optional<MediaShape> GetMediaShapeQuickly(const QString &path)
{
    return shapeReadAs(path, Parse::Quick);
}

std::optional<MediaShape> GetMediaShapeReadingItAll(const QString &path)
{
    return shapeReadAs(path, Parse::Whole);
}

ShapeAndSize GetMediaShapeAndSize(const QString &path)
{
    if (!isFile(path))
        return {};
    ShapeAndSize facts;
    {
        const MediaInfoFile file(path);
        if (!file.isOpen())
            return facts;
        facts.truncated = isTruncated(file);
        if (!hasMediaStreams(file))
            return facts;
        facts.shape = shapeOf(file);
        // A file without a video stream has no video size in its report.
        if (facts.shape->videoStreams > 0)
            facts.size = sizeAndBitrateOf(file);
        if (facts.truncated || facts.shape->seconds > 0)
            return facts;
    }
    withLengthsFromFrames(*facts.shape, path);
    return facts;
}

StreamParameters GetStreamParameters(const QString &path)
{
    if (!isFile(path))
        return {};
    // Named fields only, which the headers hold: no texts, no frames.
    const MediaInfoFile file(path, Parse::Quick);
    if (!file.isOpen())
        return {};
    return streamParametersOf(file);
}

void setMediaOpenObserver(MediaOpenObserver observer)
{
    openObserver.store(observer);
}

} // namespace vtr
