/*
 * Draws caption text onto a picture and, for given text and caption lines, saves the result as a
 * JPEG over the picture file. PrntTopBtmTxt loads or copies the canvas and picks a branch by the
 * request's source. Each branch measures its text with captionExtent, places it by centring or
 * with positionedCaption, keeps it on the canvas with clampedCaption and draws it through one
 * Printer. That Printer's painter must be ended before the canvas is saved or copied into the
 * result, which done does on every return after the Printer exists.
 */
#include "shared/pictures/caption_printer.h"

#include "shared/numbers.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace vtr {

namespace {

constexpr int kJpegQuality = 92;
constexpr int kLineGap = 5; // caption lines start this far below their place

QFont captionFont(const QString &family, int size)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    // Points become pixels at 96 dpi, so 24 pt is 32 px; a size of 0 or less still gives a 1 px
    // font.
    font.setPixelSize(qMax(1, int(roundHalfEven(size * 96.0 / 72.0))));
    return font;
}

// A trailing line feed (with its carriage return) is not part of a caption.
QString withoutFinalBreak(QString text)
{
    // Only one break goes: "a\r\n" becomes "a", while "a\n\n" becomes "a\n".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

int half(int value)
{
    // Ties go to the even neighbour: 539 gives 270 (from 269.5), and 5 gives 2.
    return int(roundHalfEven(value / 2.0));
}

class Printer {
public:
    Printer(QImage &canvas, const CaptionStyle &style, CaptionResult &result)
        : m_canvas(canvas)
        , m_style(style)
        , m_result(result)
    {
    }

    void print(const QString &text, const QString &family, int size, QPoint at)
    {
        // The painter begins at the first print, so a request that prints nothing never opens one;
        // the pen is set once for all captions.
        if (!m_painter.isActive()) {
            m_painter.begin(&m_canvas);
            m_painter.setPen(m_style.textColor);
        }
        const QSize extent = captionExtent(text, family, size);
        m_painter.setFont(captionFont(family, size));
        const QRect box(at, extent);
        // The box is the text's own extent, so centring only lines up the lines of a multi-line
        // caption within it.
        m_painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
        m_result.printed << box;
    }

    void finish()
    {
        // The isActive check lets finish run twice, as it does before a save and again in done.
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    QImage &m_canvas;
    const CaptionStyle &m_style;
    CaptionResult &m_result;
    QPainter m_painter;
};

bool saveJpeg(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        // A failed encode drops the temporary file and leaves the old picture in place; a failed
        // commit also counts as failure.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::optional<CaptionCell> parseCaptionCell(const QString &cell)
{
    const qsizetype bar = cell.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return std::nullopt;
    // Only a flag of exactly "1" prints, and later bars stay in the caption: "1|a|b" prints "a|b".
    return CaptionCell{cell.left(bar) == QLatin1String("1"), cell.mid(bar + 1)};
}

QStringList captionLines(const QString &text)
{
    QString normal = text;
    // CR LF becomes LF, but a lone CR stays inside its line; "" gives no lines, its single empty
    // element being the one dropped.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QPoint positionedCaption(std::optional<int> position, QSize canvas, QSize text)
{
    if (!position)
        return {0, 0};
    const int left = 0, centre = half(canvas.width() - text.width()), right = canvas.width() - text.width();
    const int top = 0, bottom = canvas.height() - text.height();
    switch (*position) {
    case 0:
        return {left, top};
    case 1:
        return {centre, top};
    case 2:
        return {right, top};
    case 3:
        return {left, bottom};
    case 4:
        return {centre, bottom};
    case 5:
        return {right, bottom};
    default:
        return {centre, half(canvas.height() - text.height())};
    }
}

QPoint clampedCaption(QPoint at, QSize canvas)
{
    int x = qMax(0, at.x());
    int y = qMax(0, at.y());
    // x is never limited on the right; a top of 500 on a 480-high canvas becomes 144.
    if (y > canvas.height())
        y = int(roundHalfEven(0.3 * canvas.height()));
    return {x, y};
}

QSize captionExtent(const QString &text, const QString &family, int size)
{
    // Line breaks count as new lines here, so the extent covers a multi-line caption whole.
    return QFontMetrics(captionFont(family, size)).size(0, text);
}

CaptionResult PrntTopBtmTxt(const CaptionRequest &request)
{
    CaptionResult result;
    QImage canvas = request.canvas;
    // A GivenText request always loads the file, even just to measure; a missing or unreadable
    // file returns NoPicture with no canvas.
    if (request.source == CaptionSource::GivenText || !request.picturePath.isEmpty()) {
        QImage picture;
        if (!QFileInfo(request.picturePath).isFile() || !picture.load(request.picturePath))
            return result;
        canvas = picture;
    }
    if (canvas.isNull())
        return result;
    canvas = canvas.convertToFormat(QImage::Format_RGB32);
    const QSize size = canvas.size();
    const CaptionStyle &style = request.style;
    const QString &bottomFamily = style.bottomFontFamily;
    const int bottomSize = style.bottomFontSize;
    // The band is taken from the requested height, not the picture's: 480 with a 40 band gives
    // 440. A top past a shorter picture's foot is moved to 30 percent of its height.
    const int bottomY = request.canvasHeight - style.bottomLabelHeight;

    Printer printer(canvas, style, result);
    auto done = [&](CaptionResult::Outcome outcome) {
        printer.finish();
        result.canvas = canvas;
        result.outcome = outcome;
        return result;
    };

    if (request.source == CaptionSource::GridCells) {
        const auto top = parseCaptionCell(request.topCell);
        const auto bottom = parseCaptionCell(request.bottomCell);
        if (top && top->print) {
            result.topLabel = top->text;
            const QSize extent = captionExtent(top->text, style.topFontFamily, style.topFontSize);
            const QPoint at = clampedCaption({half(size.width() - extent.width()), 0}, size);
            printer.print(top->text, style.topFontFamily, style.topFontSize, at);
        }
        // Grid cells are never saved; without a bottom caption, the outcome tells whether the top
        // one printed.
        if (!bottom || !bottom->print)
            return done(result.printed.isEmpty() ? CaptionResult::Outcome::NothingToPrint
                                                 : CaptionResult::Outcome::Printed);
        const QString text = withoutFinalBreak(bottom->text);
        result.bottomLabel = text;
        const QSize extent = captionExtent(text, bottomFamily, bottomSize);
        printer.print(text, bottomFamily, bottomSize,
                      clampedCaption({half(size.width() - extent.width()), bottomY}, size));
        return done(CaptionResult::Outcome::Printed);
    }

    if (request.source == CaptionSource::GivenText) {
        const QString text = withoutFinalBreak(request.givenText);
        const QSize extent = captionExtent(text, bottomFamily, bottomSize);
        if (request.measureOnly) {
            // Measures against canvasWidth, with no clamping: a 200-wide caption on 640 goes to x
            // 220.
            result.measured = {half(request.canvasWidth - extent.width()), bottomY};
            return done(CaptionResult::Outcome::Measured);
        }
        result.bottomLabel = text;
        printer.print(text, bottomFamily, bottomSize,
                      clampedCaption({half(size.width() - extent.width()), bottomY}, size));
    } else if (request.appendLines) {
        // The lines form one block, placed as a whole, so that a block at the
        // foot or in the middle stays on the picture.
        const QStringList lines = captionLines(request.optionLines);
        result.bottomLabel = lines.join(QLatin1Char('\n'));
        for (int k = 0; k < lines.size(); ++k) {
            const QSize extent = captionExtent(lines[k], bottomFamily, bottomSize);
            // Each line is placed by its own width but by the block's height, which is the line
            // count times the line height plus the 5-pixel gap. Three 30-high lines at position 4
            // on a 480-high picture form a 95-high block at 385, drawn at 390, 420 and 450.
            const QSize block(extent.width(), int(lines.size()) * extent.height() + kLineGap);
            const QPoint at = clampedCaption(positionedCaption(request.position, size, block), size);
            printer.print(lines[k], bottomFamily, bottomSize, {at.x(), at.y() + k * extent.height() + kLineGap});
        }
    } else {
        QString text = request.selectedEntry;
        text.replace(QLatin1String("CrLf"), QLatin1String("\r\n"));
        text = withoutFinalBreak(text);
        result.bottomLabel = text;
        const QSize extent = captionExtent(text, bottomFamily, bottomSize);
        printer.print(text, bottomFamily, bottomSize,
                      clampedCaption(positionedCaption(request.position, size, extent), size));
    }

    printer.finish();
    if (!saveJpeg(canvas, request.picturePath)) {
        result.message = QStringLiteral("图片保存失败：\n") + request.picturePath;
        return done(CaptionResult::Outcome::SaveFailed);
    }
    return done(CaptionResult::Outcome::Saved);
}

} // namespace vtr
