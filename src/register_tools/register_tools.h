#pragma once
// The window's tools for the global register (its Advanced menu): the
// register's memory and loaded types, the stored mate and index of the
// shown position, stepping through the positions of its type by index, and
// browsing the positions with the type's longest stored mate; and the
// survey of the data files on disk.
//
// They run on the window's thread. Boxes and questions go through the
// register's prompts (precalc_settings.h); a text for the status bar is
// returned. A position of a type is decoded into a copy first, so a failed
// decoding leaves the shown position as it was; a decoded one gets its
// derived fields rebuilt.
#include <cstdint>
#include <string>

#include "engine/predicates/chessboard.h"
#include "register_tools/generator.h"

// The memory the loaded registers hold.
uint64_t GetGlobalRegisterMemoryUsage();

// Shows the register's status box; returns its text.
std::string ShowGlobalRegisterStatus();

// The next (+1) or previous (-1) index of the shown position's type that
// stands for a position; true when the shown position changed.
bool GotoNeighbourPositionOfType(TChessboard& shown, int step);
// The position of the shown position's type at the index the text gives (a
// plain decimal number, spaces around allowed); true when it changed.
bool PastePositionOfTypeByIndex(TChessboard& shown, const std::string& text);
// The stored mate and the index of the shown position: the status text, or
// "" when a box said why there is none.
std::string ShowPositionIndexInfo(TChessboard& shown);
// The next (or previous) position with the type's longest stored mate, set
// into the shown position, which must stand at the start of its problem:
// the status text "#n (k/m)", or "" when nothing was shown.
std::string BrowseMaxMatePositions(TChessboard& shown, bool backward);

// ---------------------------------------------------------------- survey

// Types without precalculated data (the material decides them).
bool IsTypeWithoutPrecalcData(const std::string& type);
// The next k-letter type name with (or without) pawns; false after the last.
bool NextPositionTypeString(int k, std::string& type, bool pawns);
// Lists the types of 3 to 7 men that have no data, group by group (a box a
// group, asking whether to go on), and with `verify` verifies the data of
// every type found (in batch mode; from the type of `start` on when given).
// The shown position ends holding the survey position of the last type
// verified. A stop of a verification ends the survey.
void ShowPrecalcFilesStatus(bool verify, const TChessboard* start, TChessboard& shown, TRegisterJob& job);
