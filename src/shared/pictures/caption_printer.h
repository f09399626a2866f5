#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace vtr {

// Fonts and sizes of the caption labels. A size is in points at 96 dots per
// inch, so a caption covers the same pixels on every picture whatever
// resolution the picture file claims.
struct CaptionStyle {
    QString topFontFamily;
    int topFontSize = 24;
    QString bottomFontFamily;
    int bottomFontSize = 24;
    int bottomLabelHeight = 40; // the bottom caption's band at the foot of the canvas
    QColor textColor = Qt::black;
};

enum class CaptionSource {
    GridCells, // the row's top and bottom caption cells; printed, not saved
    GivenText, // the caller's text as the bottom caption; saved
    Lines,     // caption lines of the caption options, placed by position; saved
};

struct CaptionRequest {
    CaptionSource source = CaptionSource::GridCells;
    QString picturePath;  // loaded first; the result is saved over it
    QImage canvas;        // the picture already shown, used when no path is given
    int canvasWidth = 0;  // centres a measured caption
    int canvasHeight = 0; // the bottom caption's band ends here

    // GridCells: each cell holds a flag, "|" and the caption; flag "1" prints.
    QString topCell;
    QString bottomCell;

    // GivenText
    QString givenText;
    bool measureOnly = false; // only answer where the caption would go

    // Lines: with appendLines, optionLines holds one caption per line, each
    // printed on its own line; else selectedEntry is printed, its "CrLf"
    // marks standing for line breaks.
    bool appendLines = false;
    QString optionLines;
    QString selectedEntry;
    std::optional<int> position; // 0..5: corners and edge middles, else centre; none: top left

    CaptionStyle style;
};

struct CaptionResult {
    enum class Outcome {
        NoPicture, // the picture could not be loaded; nothing printed
        NothingToPrint,
        Measured,   // measureOnly: measured holds the caption's place
        Printed,    // printed on the canvas only
        Saved,      // printed and saved as JPEG over the picture file
        SaveFailed, // printed, the file left as it was; message says why
    };
    Outcome outcome = Outcome::NoPicture;
    QImage canvas;
    QPoint measured;
    QList<QRect> printed; // where each caption text went, in order
    // What the top and bottom caption labels show; none: hidden.
    std::optional<QString> topLabel;
    std::optional<QString> bottomLabel;
    QString message;
};

// Prints the captions onto the picture. Measuring uses font metrics only, so
// no label on screen changes, and nothing goes through the clipboard. A
// saved picture is a JPEG of quality 92 written to a temporary file and put
// in place only when complete.
CaptionResult PrntTopBtmTxt(const CaptionRequest &request);

// --- The layout decisions, exposed for tests -------------------------------

// Splits a caption cell "flag|caption"; no value without "|".
struct CaptionCell {
    bool print = false;
    QString text;
};
std::optional<CaptionCell> parseCaptionCell(const QString &cell);

// The caption lines of a text: split at line breaks; only an empty element
// after a final break is left out, so a last line without a break is kept.
QStringList captionLines(const QString &text);

// Corner, edge or centre place of a text of `text` size on a canvas of
// `canvas` size for a position index; halves round to even.
QPoint positionedCaption(std::optional<int> position, QSize canvas, QSize text);

// Keeps a caption on the canvas: a negative coordinate becomes 0, a top
// below the canvas becomes 30 percent of its height.
QPoint clampedCaption(QPoint at, QSize canvas);

// The extent a caption text takes in a font of that family and size.
QSize captionExtent(const QString &text, const QString &family, int size);

} // namespace vtr
