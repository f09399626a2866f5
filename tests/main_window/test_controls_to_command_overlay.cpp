// From the control to the command, the pages that lay something over the
// picture or convert it: watermark, subtitle and conversion, and the batch
// box. The fixture and the form of a row: controls_to_command.h.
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
const Case kOverlayCases[] = {
    // The watermark page.
    {"watermark: picture", Watermark, "ChAddSY=1;TSY0=25;TSY1=25;TSY2=50;TSY3=50", "args", "overlay=16:12"},
    {"watermark: picture size", Watermark, "ChAddSY=1;TSY0=25;TSY1=25;TSY2=50;TSY3=25", "picture:Png.png",
     "size 32x12; #FF0000 0,0 32x12"},
    {"watermark: second picture", Watermark,
     "ChAddSY=1;TSY0=0;TSY1=0;TSY2=25;TSY3=25;ChSY2=1;TSY4=50;TSY5=50;TSY6=25;TSY7=25", "args", "overlay=0:0"},
    {"watermark: two pictures, first in its place", Watermark,
     "ChAddSY=1;TSY0=25;TSY1=25;TSY2=25;TSY3=25;ChSY2=1;TSY4=50;TSY5=0;TSY6=25;TSY7=50", "picture:Png.png",
     "#FF0000 16,12 16x12"},
    {"watermark: two pictures, second in its place", Watermark,
     "ChAddSY=1;TSY0=25;TSY1=25;TSY2=25;TSY3=25;ChSY2=1;TSY4=50;TSY5=0;TSY6=25;TSY7=50", "picture:Png.png",
     "size 64x48; #0000FF 32,0 16x24"},
    {"watermark: text", Watermark, "ChSYTxt=1;TSYTxt=HELLO WORLD", "work:ass.ass", "HELLO WORLD"},
    {"watermark: text font", Watermark, "ChSYTxt=1;CmbFontname2=@other", "work:ass.ass", "{\\fn{font}}"},
    {"watermark: text size", Watermark, "ChSYTxt=1;CmbFontsize2=72", "work:ass.ass", "{\\fs72}"},
    {"watermark: text colour", Watermark, "ChSYTxt=1;LSYColor=click:#123456", "work:ass.ass", "\\1c&H563412&}"},
    {"watermark: text span", Watermark, "ChSYTxt=1;ChPercent2=0;TSYPos0=1;TSYPos1=2", "work:ass.ass",
     "0:00:01.00,0:00:02.00"},
    {"watermark: text span in percent", Watermark, "ChSYTxt=1;ChPercent2=1;TSYPos0=50;TSYPos1=100", "work:ass.ass",
     "0:00:01.00,0:00:02.00"},
    {"watermark: one text line", Watermark, "ChSYTxt=1;CmbSYFrom=#0;TSYTxt=FIRST\nSECOND", "work:ass.ass", "!SECOND"},
    {"watermark: every text line", Watermark, "ChSYTxt=1;CmbSYFrom=#1;TSYTxt=FIRST\nSECOND", "work:ass.ass",
     "FIRST\\NSECOND"},
    {"watermark: text not bold", Watermark, "ChSYTxt=1;ChB2=0", "work:ass.ass", "\\b0"},
    {"watermark: text italic", Watermark, "ChSYTxt=1;ChI2=1", "work:ass.ass", "\\i1"},
    {"watermark: text upright, bold", Watermark, "ChSYTxt=1;ChB2=1;ChI2=0", "work:ass.ass", "\\i0"},
    {"watermark: text angle", Watermark, "ChSYTxt=1;TAngle=30", "work:ass.ass", ",100,100,0,30,"},
    {"watermark: text from the name", Watermark, "ChSYTxt=1;ChTxtFrom=1;CmbTxtFrom=#1", "work:ass.ass", "}clip"},
    {"watermark: text from the date", Watermark, "ChSYTxt=1;ChTxtFrom=1;CmbTxtFrom=#2", "work:ass.ass", "}2002-3-4"},
    {"watermark: text pass", Watermark, "ChSYTxt=1", "args", "-vf ass={work}/ass.ass"},
    {"watermark: logo removal", Watermark, "Option1=1;TSY0=10;TSY1=10;TSY2=50;TSY3=50", "args",
     "delogo=x=6:y=4:w=32:h=24"},
    {"watermark: colour block", Watermark, "Option3=1", "args", "Png.png"},
    {"watermark: colour block, no removal", Watermark, "Option3=1", "args", "!delogo"},
    {"watermark: block colour", Watermark, "Option3=1;PColor=dblclick:#3366CC;TSY0=25;TSY1=25;TSY2=25;TSY3=25",
     "picture:Png.png", "size 16x12; #3366CC 0,0 16x12"},
    {"watermark: accelerator ticked", Watermark, "@accel;ChAddSY=1;ChSpeed=1;CmbAcc=#0", "args", "-c:v h264_qsv"},
    // The subtitle page: two subtitle files in its list.
    {"subtitle: subtitle only", Subtitle, "@subtitle", "args", "-i {film} -vf subtitles={work}/srt.srt,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p -y -acodec copy"},
    {"subtitle: the video chosen", Subtitle, "@subtitle", "out", "film.mp4"},
    {"subtitle: first subtitle file", Subtitle, "CmbSubFile=#0;@subtitle", "work:srt.srt", "FIRST CUE"},
    {"subtitle: second subtitle file", Subtitle, "CmbSubFile=#1;@subtitle", "work:srt.srt", "SECOND CUE"},
    {"subtitle: with its audio", Subtitle, "@subtitle+audio", "args", "-map 0:a:0"},
    {"subtitle: its audio cut", Subtitle, "@subtitle+audio", "args", "-ss 0 -t 2 -i {audio} -y"},
    // The conversion page.
    {"convert: output type", Convert, "CmbOutType=*.mkv", "out", "clip.mkv"},
    {"convert: QuickTime by its container", Convert, "CmbOutType=*.qt", "args", "-f mov "},
    {"convert: MPEG program stream sound made anew", Convert, "CmbOutType=*.mpg", "args",
     "-c:v mpeg1video -acodec mp2 -f mpeg {out}/"},
    {"convert: quality", Convert, "ChComp=1;TQ=5", "args", "-q:v 5 "},
    {"convert: compression", Convert, "ChComp=1;TCRF=30", "args", "-c:v libx264 -profile:v high -pix_fmt yuv420p -preset fast -crf:v 30"},
    {"convert: compress only", Convert, "CmbOutType=*.avi;ChComp=1;ChCompOnly=1", "out", "clip.mkv"},
    {"convert: audio", Convert, "ChAudio=1", "args", "-f mp3 -vn -sn"},
    {"convert: audio, names", Convert, "ChAudio=1", "out", "clip.mp3"},
    {"convert: subtitle", Convert, "ChSubTitle=1;CmbSub=ass", "args", "-an -vn -scodec ass -y {out}/"},
    {"convert: subtitle, names", Convert, "ChSubTitle=1;CmbSub=ass", "out", "clip.ass"},
    {"convert: subtitle as srt", Convert, "ChSubTitle=1;CmbSub=srt", "args", "-an -vn -scodec srt -y {out}/"},
    {"convert: subtitle as srt, names", Convert, "ChSubTitle=1;CmbSub=srt", "out", "clip.srt"},
    {"convert: subtitle as text", Convert, "ChSubTitle=1;CmbSub=txt", "args",
     "-an -vn -bsf:s mov2textsub -scodec copy -f rawvideo -y {out}/"},
    {"convert: subtitle as text, names", Convert, "ChSubTitle=1;CmbSub=txt", "out", "clip.txt"},
    {"convert: pitch", Convert, "ChTone=1;CmbTone=#2", "args", "-af asetrate=44100*0.8,aresample=44100,atempo=1.25"},
    {"convert: pitch, highest level", Convert, "ChTone=1;CmbTone=#5", "args",
     "-af asetrate=44100*0.5,aresample=44100,atempo=2.0"},
    {"convert: name after the date", Convert, "ChDateMod=1", "out", "re:^20010203040506\\.mp4$"},
    {"convert: source's date kept", Convert, "ChModDate=1", "date", "clip.mp4"},
    {"convert: landscape to portrait", Convert, "ChHToV=1", "args", "-vf setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p,pad=64:86:0:19:FF00FF "},
    {"convert: portrait 720x960", Convert, "ChHToV=1;ChSizeMe=1", "args", "-s 720:960"},
    {"convert: portrait at the source's width", Convert, "ChHToV=1;ChSizeMe=0", "args",
     "-vf setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p,pad=64:86:0:19:FF00FF -y -q:v 0"},
    {"convert: pad colour", Convert, "ChHToV=1;Picture2=click:#123456", "args", "-vf setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p,pad=64:86:0:19:123456 "},
    // The batch box: the selected row alone, or every row.
    {"batch off: the selected row", Convert, "@second;ChBat=0", "out", "re:^second\\.mp4$"},
    {"batch on: every row", Convert, "@second;ChBat=1", "out", "re:^clip\\.mp4\\|second\\.mp4$"},
};
// clang-format on

} // namespace

// Runs kOverlayCases through the shared fixture, with one QtTest function per page. Watermark
// boxes are percentages of the 64x48 clip: TSY0 and TSY1 place the box, and TSY2 and TSY3 size it.
// So 25, 25 gives overlay=16:12, and 50 by 25 gives a 32x12 picture. Logo removal at 10, 10, 50,
// 50 gives delogo=x=6:y=4:w=32:h=24, with 6.4 and 4.8 cut down to whole pixels.
class TestControlsToCommandOverlay : public ControlsToCommandTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failing page check makes QtTest skip every function, so rows outside Watermark,
        // Subtitle and Convert are caught before any work is done.
        QVERIFY(onPages(kOverlayCases, {Watermark, Subtitle, Convert}));
        makeFixtures();
    }
    // init and cleanup wrap each data row, so a setting made by one row does not leak into the
    // next.
    void init() { startRow(); }
    void cleanup() { endRow(); }
    // The text rows inspect the written ASS file rather than the arguments. Colour #123456 appears
    // as \1c&H563412& because ASS writes colours blue-green-red. A span of 50 to 100 percent lands
    // on the same 0:00:01.00,0:00:02.00 as a span of 1 to 2 seconds, which holds only for the
    // 2-second clip.
    void watermarkPageOption_data() { addRows(kOverlayCases, Watermark); }
    // As in the other table programs, the row checked comes from the current data row, not from an
    // argument of this call.
    void watermarkPageOption() { checkRow(kOverlayCases); }
    // The subtitle rows add "@subtitle" or "@subtitle+audio" to the settings. The expected command
    // then reads the film instead of the clip and burns the work folder's srt.srt. CmbSubFile #0
    // and #1 decide which cue text lands in that file.
    void subtitlePageOption_data() { addRows(kOverlayCases, Subtitle); }
    void subtitlePageOption() { checkRow(kOverlayCases); }
    // Pitch level #2 changes the sample rate by 0.8, and atempo 1.25 = 1/0.8 restores the length.
    // Level #5 uses 0.5 and 2.0. The portrait pad 64:86:0:19 keeps the 64 width, takes about
    // 64×4/3 brought to the even 86 as the height, and centres the 48-pixel picture at (86 − 48)/2
    // = 19.
    void convertPageOption_data() { addRows(kOverlayCases, Convert); }
    // The batch rows use "@second" to add a selected second row. With ChBat=0 the out check must
    // show only second.mp4, and with ChBat=1 it must show clip.mp4 and second.mp4 together.
    void convertPageOption() { checkRow(kOverlayCases); }
};

// QTEST_MAIN provides main(), and the .moc include carries the meta code for the Q_OBJECT class
// declared in this file.
QTEST_MAIN(TestControlsToCommandOverlay)
#include "test_controls_to_command_overlay.moc"
