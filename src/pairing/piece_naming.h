#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// The naming schemes of the pairing window's list CmbName (PieceNamingScheme),
// in list order; the window starts on row 2.
QStringList pieceNamingSchemeTexts();
inline constexpr int kDefaultNamingScheme = 2;
inline constexpr int kPieceNumberDigits = 4;

// Rows 0, 6 and 7 put the cue text into the name.
bool schemeUsesCueText(int scheme);

// The full path of one piece (BuildPieceFileName): folder + "/" + name + ext,
// with B = base, N = counter padded with "0" to digits (never cut), T = text.
//   scheme  cue piece (T not blank / blank)   lead or gap piece
//   0       B_T_N  (T as it is)               B_N
//   1       N                                 N
//   2       B_N / N                           B_N
//   3       "B N" / N                         "B N"
//   4       "N B" / N                         "N B"
//   5       N_B / N                           N_B
//   6       T / N                             N
//   7       N_T / N                           N_T, or N when T is empty
// Blank: empty or blanks only. The name always stays inside the folder: it
// is made safe (safeFileName, shared/file_names.h) and, when name + ext would pass 255
// bytes, the text and then the base are shortened so the number survives.
QString BuildPieceFileName(int scheme, const QString &base, const QString &folder, const QString &ext, int counter,
                           int digits, bool isGap, const QString &text);

} // namespace vtr
