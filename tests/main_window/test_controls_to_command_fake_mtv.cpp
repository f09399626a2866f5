// From the control to the command, the fake-MTV page (its rows burn lyrics
// with a fitted audio: the heaviest runs of the table, in a program of their
// own). The fixture and the form of a row: controls_to_command.h.
// The window's generated headers are made for the programs that name them.
#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "controls_to_command.h"

using namespace vtr;
using namespace vtr::test;

namespace {

// clang-format off
const Case kFakeMtvCases[] = {
    // The fake-MTV page.
    {"fake MTV: audio fitted", FakeMtv, "ChMatch=1", "args", "-ss 0 -t 2 -i {audio} -y -q:a 0 -acodec copy"},
    {"fake MTV: audio as it is", FakeMtv, "ChMatch=0", "args", "!-t 2 -i {audio}"},
    {"fake MTV: audio as it is, burnt in", FakeMtv, "ChMatch=0", "args", "-i {audio} -i {clip} -map 1:v:0"},
    {"fake MTV: separator", FakeMtv, "CmbSep=~#", "out", "#clip#"},
    {"fake MTV: prefix length", FakeMtv, "CmbSep=~_;TMax=5", "out", "热门金曲排_clip_高清.mp4"},
    {"fake MTV: font", FakeMtv, "CmbFontname=@other", "work:ass.ass", "{\\fn{font}}"},
    {"fake MTV: font size", FakeMtv, "CmbFontsize=72", "work:ass.ass", "{\\fs72}"},
    {"fake MTV: not bold", FakeMtv, "ChB=0", "work:ass.ass", "\\b0"},
    {"fake MTV: bold", FakeMtv, "ChB=1", "work:ass.ass", "\\b1"},
    {"fake MTV: italic", FakeMtv, "ChI=1", "work:ass.ass", "\\i1"},
    {"fake MTV: upright", FakeMtv, "ChI=0", "work:ass.ass", "\\i0"},
    {"fake MTV: lyrics colour", FakeMtv, "LColor=click:#123456", "work:ass.ass", "\\1c&H563412&}"},
    {"fake MTV: lyrics from the list", FakeMtv, "ChAuto=0", "work:ass.ass", "LIST LYRICS"},
    {"fake MTV: lyrics matched to the audio", FakeMtv, "ChAuto=1", "work:ass.ass", "MATCHED LYRICS"},
};
// clang-format on

} // namespace

class TestControlsToCommandFakeMtv : public ControlsToCommandTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { makeFixtures(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void optionReachesTheCommand_data() { addRows(kFakeMtvCases); }
    void optionReachesTheCommand()
    {
        QFETCH(int, index);
        checkRow(kFakeMtvCases[index]);
    }
};

QTEST_MAIN(TestControlsToCommandFakeMtv)
#include "test_controls_to_command_fake_mtv.moc"
