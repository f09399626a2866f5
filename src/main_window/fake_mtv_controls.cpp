/*
 * Copies the fake-MTV job's settings out of the widgets into a plain FakeMtvOptions once per run,
 * so the job never reads controls: the page's boxes and lists, the side lists' files and lyrics
 * folder, the watermark page's angle, the app state's template and work folder, and the run's
 * keyword lists.
 */
#include "main_window/fake_mtv_controls.h"

#include "ui_page_fake_mtv.h"
#include "ui_page_watermark.h"

#include "job_runner/run_values.h"
#include "main_window/job_controls.h"
#include "main_window/page_common.h"
#include "main_window/page_watermark.h"
#include "main_window/run_controls.h"
#include "main_window/side_lists.h"
#include "shared/app_state.h"
#include "shared/numbers.h"

namespace vtr {

// An invalid colour counts as white and alpha is dropped; red 255, green 128, blue 0 gives 255 +
// 128·256 = 33023 (0x0080FF).
quint32 colourNumber(const QColor &colour)
{
    const QColor c = colour.isValid() ? colour : QColor(Qt::white);
    return static_cast<quint32>(c.red()) | static_cast<quint32>(c.green()) << 8 | static_cast<quint32>(c.blue()) << 16;
}

FakeMtvOptions fakeMtvOptionsFromControls(const JobControls &controls, const RunValues &run)
{
    const Ui::PageFakeMtv &page = controls.fakeMtv;
    const SideLists &sides = controls.sides;
    FakeMtvOptions o;
    o.audios = sides.audioFiles();
    o.lyrics = sides.lyricsFiles();
    o.lyricsFolder = sides.path(SideLists::Pick::LyricsFolder);
    o.matchAudio = page.ChMatch->isChecked();
    o.autoLyrics = page.ChAuto->isChecked();
    // Whatever leadingNumber reads from the text, cut toward zero by the cast.
    o.maxPrefix = static_cast<int>(leadingNumber(page.TMax->text()));
    o.separator = page.CmbSep->currentText();
    o.style.fontName = page.CmbFontname->currentText();
    o.style.fontSize = page.CmbFontsize->currentText();
    o.style.bold = page.ChB->isChecked();
    o.style.italic = page.ChI->isChecked();
    o.style.colour = colourNumber(boxColour(page.LColor));
    o.angle = controls.watermark.TAngle->text();
    o.assTemplate = appState().assTemplate;
    o.prefixWords = run.prefixWords;
    o.suffixWords = run.suffixWords;
    o.outputFolder = outputFolder(controls.main);
    o.workDir = appState().workDir;
    return o;
}

} // namespace vtr
