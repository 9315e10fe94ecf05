#pragma once
// The tablebase answers kept in memory and in one ".lichess" file per
// problem, so that the search, the window and later runs find them without
// asking the service again, also offline.
//
// The answer map is keyed by the FEN as it was asked, blanks written as
// '_'; lookups ignore the last field (the move number). An entry with result
// -2 and move count -1 marks a query in progress or failed: the position is
// not asked again until the map is cleared.
//
// The file is a plain sequence of records, little-endian, no header:
//   L (1 byte), M (1, low byte of the count), key (L bytes, no terminator),
//   result (1, signed), dtm (2, signed), dtz (1), count (2, signed = M),
//   M moves of 8 bytes (from, to, promotion, 0, result, dtm (2), dtz).
// Records are only added; a later record for a key replaces an earlier one.
// A second running instance of the program reads the files, never writes.
//
// Locks: the file lock is taken before the map lock, never the other way
// round; messages are handed to the sink after both are released.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/predicates/chessboard.h"
#include "platform/spin_lock.h"
#include "stores/tablebase/lichess_answer.h"

// --------------------------------------------------------------- the map

using TLichessAnswerMap = std::map<std::string, TLichessAnswer>;

// The map (g_mapLichessAnswers) and its lock (g_csLichessAnswers).
TLichessAnswerMap& LichessAnswerMap();
platform::CriticalSection& LichessAnswerLock();

// The entry whose key equals `key` up to its last '_' (the move number is
// ignored), or end. Call with the lock held.
TLichessAnswerMap::iterator FindLichessMapEntry(TLichessAnswerMap& map, const std::string& key);

// A copy of the stored answer of the board's position (moves included),
// taken under the lock; none when the position was never asked or when
// the FEN writer is not installed (see tablebase/lichess_services.h).
std::optional<TLichessAnswer> FindLichessCacheEntry(const TChessboard& board);
// The same for a key (FEN with '_' for blanks).
std::optional<TLichessAnswer> FindLichessCacheEntry(const std::string& key);

// Removes every entry.
void ClearLichessCache();

// --------------------------------------------------------------- the file

// The cache file of a problem: named after its start position, under the
// start-up directory ("./SavedTmpSyzygyData/<id>.<case code>.lichess").
std::filesystem::path LichessCacheFilePath(const TChessboard& startBoard);

// One record of the file for `key` (shorter than 256 bytes) and a well-formed
// answer.
std::string EncodeLichessRecord(const std::string& key, const TLichessAnswer& answer);

// Appends one record to the cache file through the atomic writer (a torn
// record at the end of the file, which no reader can use, is dropped).
// False in a second instance and when the file cannot be written; the
// write error is reported once per path ("Error writing do file ...").
bool AppendLichessCacheRecord(const std::string& key, const TLichessAnswer& answer,
                              const std::filesystem::path& file);
bool AppendLichessCacheRecord(const std::string& key, const TLichessAnswer& answer,
                              const TChessboard& startBoard);

// What a load found.
struct TLichessLoadResult {
    bool m_bOpened = false;     // the file exists and could be read
    size_t m_nRecords = 0;      // records stored into the map
    size_t m_nBytesUsed = 0;    // bytes of those records, from the start
    bool m_bRejected = false;   // a record was refused or cut: the load ended there
};

// Reads the cache file into the map. With `validate` every key must be a
// FEN the program accepts and every answer well formed. A refused or cut
// record ends the load with "Error reading file <path>" (caption "Error");
// the records before it stay in the map. With `startBoard`, a record whose
// position cannot arise from it by play (its material says so) is refused
// alone, with the same message and the key, and the load goes on. With
// WarningOnLichessDataRepetition a key met twice gives "Duplicate entry ..."
// (caption "Warning"). Messages go to the sink with `owner`. A missing file
// is not an error.
TLichessLoadResult ReadLichessCacheFile(void* owner, const std::filesystem::path& file, bool validate,
                                        const TChessboard* startBoard = nullptr);
// The start board's file, each record checked against the start board. True
// when the whole file was read without a refused record.
bool LoadLichessCacheFile(void* owner, const TChessboard& startBoard, bool validate);

// --------------------------------------------------------------- messages

// A message box of this subsystem: owner window (null: none), caption, text.
struct TLichessMessage {
    void* m_pOwner = nullptr;
    std::string m_sCaption;
    std::string m_sText;
};
using TLichessMessageSink = std::function<void(const TLichessMessage&)>;
// The window installs its message boxes here; without a sink the messages
// go to standard error. Called on the thread that met the problem, with no
// lock of this subsystem held.
void SetLichessMessageSink(TLichessMessageSink sink);
void ShowLichessMessage(const TLichessMessage& message);

// Forgets the path whose write error was reported (tests).
void ResetLichessWriteErrorPath();
