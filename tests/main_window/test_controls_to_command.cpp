// From the control to the command, the pages that cut and join: split (with
// the crop row), merge, and crop and trim. The fixture and the form of a row:
// controls_to_command.h.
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
const Case kCases[] = {
    // The split page and the crop row.
    {"split: piece length", Split, "CmbSegLength=~1", "args", "-ss 1 -t 1 -i {clip}"},
    {"split: piece length, names", Split, "CmbSegLength=~1", "out", "clip_2.mp4"},
    {"split: equal parts", Split, "ChDivNum=1;TDivNum=4", "args", "-ss 1.5 -t 0.5 -i {clip}"},
    {"split: equal parts, names", Split, "ChDivNum=1;TDivNum=4", "out", "clip_4.mp4"},
    {"split: percent parts", Split, "ChDivNum=1;ChPercent=1;TDivNum=25", "args", "-ss 1.5 -t 0.5 -i {clip}"},
    {"split: size from the list", Split, "CmbSize=800x600", "args", " -s 800:600 "},
    {"split: typed size", Split, "CmbSize=~96x72", "args", " -s 96:72 "},
    {"split: source size", Split, "CmbSize=#0", "args", "!-s "},
    {"split: mute", Split, "ChMute=1", "args", " -an "},
    {"split: sound kept", Split, "ChMute=0", "args", "!-an"},
    {"split: stream copy", Split, "ChCutAcc=0", "args", "-y -q:v 0 -q:a 0 -c copy {out}/"},
    {"split: precise cut", Split, "ChCutAcc=1", "args", "!-c copy"},
    {"split: precise cut, re-encoded", Split, "ChCutAcc=1", "args", "-i {clip} -y -q:v 0 -q:a 0 -vf setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p {out}/"},
    {"split: crop in pixels", Split, "ChSizeCut=1;TCutSize0=8;TCutSize1=8;TCutSize2=16;TCutSize3=16", "args",
     "-vf crop=32:32:16:8,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p "},
    {"split: crop in percent", Split,
     "ChSizeCut=1;ChPercentCut=1;TCutSize0=25;TCutSize1=25;TCutSize2=25;TCutSize3=25", "args",
     "-vf crop=32:24:16:12,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p "},
    {"split: Intel accelerator", Split, "@accel;ChCutAcc=1;ChSpeed=1;CmbAcc=#0", "args", "-c:v h264_qsv"},
    {"split: NVIDIA accelerator", Split, "@accel;ChCutAcc=1;ChSpeed=1;CmbAcc=#1", "args", "-c:v h264_nvenc"},
    {"split: accelerator found, box unticked", Split, "@accel;ChCutAcc=1;ChSpeed=0;CmbAcc=#1", "args",
     "-c:v h264_cuvid"},
    // The merge page.
    {"merge: same source", Merge, "ChAllSame=1", "args", "-f concat -i List.txt -y -c copy"},
    {"merge: normalised", Merge, "ChAllSame=0", "args", "-b:v 1830k"},
    {"merge: name", Merge, "ChAllSame=1;TMergeName=合并 结果", "out", "合并 结果.mp4"},
    {"merge: size", Merge, "ChAllSame=0;CmbVSize=~320x240", "args", "scale=320:240:"},
    {"merge: accelerator ticked", Merge, "@accel;ChAllSame=0;ChSpeed=1;CmbAcc=#1", "args", "-c:v h264_nvenc"},
    {"merge: accelerator found, box unticked", Merge, "@accel;ChAllSame=0;ChSpeed=0", "args", "!h264_"},
    // The crop and trim page.
    {"crop page: head", CropTrim, "ChReHead=1;TReCut0=500", "args", "-ss 0.5 -t 1.5 -i {clip} -y -c copy"},
    {"crop page: tail", CropTrim, "ChReHead=0;ChReEnd=1;TReCut1=500", "args", "-ss 0 -t 1.5 -i {clip}"},
    {"crop page: head and tail", CropTrim, "ChReHead=1;TReCut0=500;ChReEnd=1;TReCut1=250", "args",
     "-ss 0.5 -t 1.25 -i {clip}"},
    {"crop page: precise trim", CropTrim, "ChReHead=1;TReCut0=500;ChCutAcc2=1", "args",
     "-ss 0.5 -t 1.5 -i {clip} -y -q:v 0"},
    {"crop page: middle cut", CropTrim, "ChReMid=1;TReCut2=500;TReCut3=1000", "args", "-ss 1.5 -i {clip}"},
    {"crop page: middle cut head", CropTrim, "ChReMid=1;TReCut2=500;TReCut3=1000", "args", "-ss 0 -t 0.5 -i {clip}"},
    {"crop page: pictures", CropTrim, "ChFrame=1;ChDrawPer=0;TFrames=3", "args", "-ss 0.667 -vframes 1"},
    {"crop page: pictures per second", CropTrim, "ChFrame=1;ChDrawPer=1;TFrames=2", "args", "-r 2 "},
    {"crop page: crop margins", CropTrim, "TReCut0=500;ChSizeCut=1;TCutSize0=8;TCutSize1=8;TCutSize2=16;TCutSize3=16", "args",
     "-vf crop=32:32:16:8,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -y"},
    {"crop page: crop in percent", CropTrim,
     "TReCut0=500;ChSizeCut=1;ChPercentCut=1;TCutSize0=25;TCutSize1=25;TCutSize2=25;TCutSize3=25", "args",
     "-vf crop=32:24:16:12,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -y"},
    {"crop page: centred 9:16", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#1", "args", "-vf crop=28:48:18:0,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p "},
    {"crop page: forced size", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#1;ChForce=1", "args",
     "-vf crop=28:48:18:0,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -s 720:1280 -y"},
    {"crop page: centred 16:9, forced size", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#2;ChForce=1", "args",
     "-vf crop=64:36:0:6,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -s 1280:720 -y"},
    {"crop page: centred 3:4, forced size", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#3;ChForce=1", "args",
     "-vf crop=36:48:14:0,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -s 720:960 -y"},
    {"crop page: centred 3:4, size not forced", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#3;ChForce=0", "args",
     "-vf crop=36:48:14:0,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -y"},
    {"crop page: Intel accelerator", CropTrim, "@accel;ChReHead=1;TReCut0=500;ChCutAcc2=1;ChSpeed=1;CmbAcc=#0", "args",
     "-c:v h264_qsv"},
};
// clang-format on

} // namespace

// Runs the kCases table through the shared ControlsToCommandTest fixture, with one QtTest function
// per page, so a failing row is reported under the page it belongs to. Rows often pair a setting
// with its opposite, such as ChMute=1 expecting " -an " and ChMute=0 expecting "!-an", or
// ChCutAcc=0 expecting "-c copy" and ChCutAcc=1 expecting "!-c copy" together with a re-encoding
// filter chain.
class TestControlsToCommand : public ControlsToCommandTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QtTest skips every test function when initTestCase fails, so a table that does not fit
        // the three pages this program covers stops the run before any row is checked.
        QVERIFY(onPages(kCases, {Split, Merge, CropTrim}));
        // Fixtures are built once for the whole program, and only after the page check has passed.
        makeFixtures();
    }
    // QtTest calls init before each data row of each test function and cleanup after it, so
    // startRow and endRow bracket exactly one row at a time.
    void init() { startRow(); }
    void cleanup() { endRow(); }
    // The split numbers imply a 2-second clip. Four equal parts give 0.5 s each, so the last part
    // starts at -ss 1.5 with -t 0.5 and is named clip_4.mp4. A piece length of 1 gives -ss 1 -t 1
    // for the second piece, clip_2.mp4. Percent parts at 25 give the same 0.5-second pieces as
    // four equal parts.
    void splitPageOption_data() { addRows(kCases, Split); }
    // checkRow is handed the whole table rather than one entry, so the row it checks comes from
    // the current data row that addRows set up.
    void splitPageOption() { checkRow(kCases); }
    // With ChAllSame=1 the expected command joins the parts through the concat demuxer with stream
    // copy (-f concat -i List.txt -c copy). With ChAllSame=0 the rows check re-encoding details
    // instead, such as a bitrate and a scale to the typed size.
    void mergePageOption_data() { addRows(kCases, Merge); }
    void mergePageOption() { checkRow(kCases); }
    // TReCut values are milliseconds against the 2-second clip. A 500 head cut gives -ss 0.5 -t
    // 1.5, and adding a 250 tail cut gives -t 1.25 (2 − 0.5 − 0.25). The middle cut at 500 with
    // 1000 expects a head piece of 0 to 0.5 s and a tail piece from 1.5 s.
    void cropTrimPageOption_data() { addRows(kCases, CropTrim); }
    // The crop numbers fit a 64x48 source. Pixel margins 8, 8, 16, 16 give crop=32:32:16:8 (64 −
    // 16 − 16 wide, 48 − 8 − 8 high), and 25% margins give 32:24:16:12. Centred 9:16 keeps the
    // full 48 height with a width of 48×9/16 = 27 taken to the even 28 at x = (64 − 28)/2 = 18.
    // Centred 16:9 keeps width 64 with height 36 at y = 6. ChForce adds each ratio's fixed -s
    // size.
    void cropTrimPageOption() { checkRow(kCases); }
};

// QTEST_MAIN supplies main() with the application object, and the .moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestControlsToCommand)
#include "test_controls_to_command.moc"
