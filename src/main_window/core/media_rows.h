#pragma once

#include "job_runner/media_row.h"

#include <QString>
#include <QStringList>

namespace vtr {

// Columns of the media grid MSF.
inline constexpr int kColName = 0;
inline constexpr int kColExt = 1;
inline constexpr int kColFolder = 2;
inline constexpr int kColWidth = 3;
inline constexpr int kColHeight = 4;
inline constexpr int kColDuration = 5;
inline constexpr int kColStatus = 6;
inline constexpr int kGridColumns = 7;

// The cells of a row in the grid, column by column (kColName ... kColStatus):
// the numbers as text, no picture size for a row without a picture.
QStringList gridCells(const MediaRow &row, const QString &status = {});

// A file path split into a row's name, extension and folder (its numbers 0).
// The name and extension part at the last "." of the file name; a name
// without a "." (or ending in one) has an empty extension and keeps its whole
// name.
MediaRow mediaRowForPath(const QString &path);

// The audio filter used in the special merge's audio modes.
QString audioFilterText();

// The filter the folder scan matches file names against: the audio filter in
// the audio merge modes, else the media filter.
QString scanFilterText(bool audioMergeMode, const QString &mediaFilter);

// The open dialog's filter ("description|patterns|..."): "常用视频|" + the media
// filter, or the audio filter in the audio merge modes.
QString addDialogFilterText(bool audioMergeMode, const QString &mediaFilter);

// The scan's test of a file name: its extension with the dot (from the last
// "."), lower-cased, occurs anywhere in the filter text. A name without an
// extension never matches.
bool fileMatchesFilter(const QString &fileName, const QString &filterText);

// Status bar panel 3.
QString fileCountText(int rows);

// The message and the status after files chosen in the add dialog were
// added: "文件添加完毕！" only when every chosen file became a row (a stop
// ends the add early), else how many of them did.
QString filesAddedMessage(int added, int chosen);
QString filesAddedStatus(int added, int chosen);

// The row to show at the top so that a newly added row stands ten rows below
// it (row numbers count data rows from 0).
int topRowForNewRow(int row);

} // namespace vtr
