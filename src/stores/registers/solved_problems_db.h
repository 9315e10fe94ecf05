#pragma once
// The solved-problems database of a problem: proven results for positions
// that arose from its start position, kept between runs of the program in
// two files per start position in the folder "SolvedProblemsDB".
//
// A result under an odd half-move count n (White to move): true = White
// mates within n, false = no mate within n. Under an even n (Black to move):
// true = Black's defence holds for n, false = White mates within n against
// every defence. The 32-bit word stored beside a result is the caller's
// (a key or defence move, a fingerprint): the database never reads it.
//
// Files, little-endian:
//   .cspdb  76-byte records, no header: 64 squares, u16 n, u16 tag 991,
//           u32 word, u8 result, 3 zero bytes; ordered by n, then by key;
//           at most 13,797 records (the file stays below 1 MiB).
//   .cpdb   48-byte header (i32 count at offset 44), then count i32 values;
//           only read, and kept as read.
// File names: ToAlphanum6 of the position's id + "." + the letter-case code
// of that text + extension, so that names written on a file system that
// ignores case still resolve here.
//
// Locking: lookups take the register's lock shared, stores, loads and saves
// exclusively (the lock is re-entrant for its owner, so a store may look up
// and save while holding it). Saves of one path are serialised program-wide,
// and between processes by a lock file beside the database; a save first
// takes in the results another process saved to the file meanwhile.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/chessboard_id.h"
#include "stores/registers/temporary_register.h"

constexpr uint16_t kSolvedRecordTag = 991;
constexpr size_t kSolvedRecordBytes = 76;
constexpr size_t kCpdbHeaderBytes = 48;
constexpr size_t kMaxSolvedRecordsInFile = 13797;

// Answers of the lookups.
constexpr uint8_t kSolvedNo = 0, kSolvedYes = 1, kSolvedNothing = 254;

// "SolvedProblemsDB/<id>.<case>.cspdb" (".cpdb") under the start-up directory.
std::filesystem::path GetSolvedProblemsDbPathCspdb(const TChessboardId& id);
std::filesystem::path GetSolvedProblemsDbPathCpdb(const TChessboardId& id);

// What the last load found besides the records it took.
struct TSolvedDbLoadReport {
    uint32_t m_nLoaded = 0;         // records stored
    uint32_t m_nContradictory = 0;  // records that contradicted an earlier one: skipped
    uint32_t m_nTrailingBytes = 0;  // an incomplete last record
    std::string m_sError;           // the file could not be read at all
    // A record of the file is damaged (tag, result or pad bytes not as the
    // program writes them): nothing of it was taken, and m_sError says so.
    bool m_bDamaged = false;
    // One line per problem found, empty after a clean load.
    std::string Text() const;
};

// TChessboardRegister<bool> in its role of the solved-problems database (the
// members TChessboardRegister::OpenForPosition, Insert, InsertDefence, Find,
// FindMate, LoadSolvedPositions, SaveSolvedPositions, LoadCpdb).
class TSolvedProblemsRegister : public TChessboardRegister<bool> {
public:
    TSolvedProblemsRegister();

    // Makes the database belong to the board's position. A new position
    // empties it; then, unless files are off, with `loadFilesFlag` given only
    // that flag is set (the owner loads later with LoadFiles), else the files
    // are loaded at once. Throws the id's "Unknown figure code".
    void OpenForPosition(const TChessboard& board, uint8_t* loadFilesFlag = nullptr);
    void OpenForSquares(const uint8_t* squares, uint8_t* loadFilesFlag);
    // Sets both paths from the position's id and loads both files.
    void LoadFiles();

    // Stores a White-to-move (odd n) / Black-to-move (even n) result. Throws
    // ChessException "Incoherent information in TChessboardRegister::Insert()"
    // (Polish texts with LanguageId 0) when it contradicts a stored result;
    // the database is then unchanged. With bSave the file is rewritten.
    void Insert(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word, bool bSave);
    void InsertDefence(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word, bool bSave);

    // White to move: 1 a mate within n is known, 0 no mate within n is
    // known, 254 nothing applies. The stored word of the deciding record
    // goes to `word` when given (FindWhiteToMove is the same lookup).
    uint8_t FindMate(uint16_t n, const uint8_t* squares, uint32_t* word = nullptr);
    uint8_t FindWhiteToMove(uint16_t n, const uint8_t* squares, uint32_t* word = nullptr) {
        return FindMate(n, squares, word);
    }
    // Black to move: 1 the defence holds for n, 0 mate within n, 254 nothing.
    uint8_t Find(uint16_t n, const uint8_t* squares, uint32_t* word = nullptr);
    // The record stored under exactly n for the squares: its result (0 / 1)
    // and word, or 254.
    uint8_t FindExact(uint16_t n, const uint8_t* squares, uint32_t* word = nullptr);

    // What the window asks about the database's own position, derived from
    // its White-to-move records: solved = a mate is stored (the length is
    // the shortest one); otherwise settled by the longest stored no-mate.
    // With bit 0x8000 in `plies` the flag alone is asked.
    bool HasSolutionOfLength(uint16_t plies);
    bool IsLengthSettled(uint16_t plies);

    // Reads the .cspdb file. A damaged file is refused whole: the database
    // stays empty and the message (also in the load report) is posted. The
    // next save first renames a refused file to "<name>.damaged" (or
    // ".damaged2", ...), so that new results never push it out through the
    // backup; when it cannot be set aside, nothing is saved.
    bool LoadSolvedPositions();
    bool SaveSolvedPositions();
    bool LoadCpdb();

    const TSolvedDbLoadReport& LastLoadReport() const { return m_LoadReport; }
    const uint8_t* CpdbHeader() const { return m_aCpdbHeader; }
    const std::vector<int32_t>& CpdbValues() const { return m_vCpdbValues; }
    const TChessboardId& Id() const { return m_Id; }
    const std::filesystem::path& CspdbPath() const { return m_CspdbPath; }
    const std::filesystem::path& CpdbPath() const { return m_CpdbPath; }
    // Empties the results, the .cpdb values and header word 2 (ClearMap).
    void ClearDatabase();

private:
    void Store(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word, bool bSave, bool whiteToMove);
    uint8_t Walk(uint16_t n, const uint8_t* squares, uint32_t* word, bool whiteToMove);
    void SetPaths();
    bool LoadSolvedRecords();  // under the lock held exclusively
    // Stores the results of the file on disk that this database lacks (under
    // the lock held exclusively, before a save rewrites the file).
    void TakeInResultsOnDisk();

    TChessboardId m_Id;
    std::filesystem::path m_CspdbPath, m_CpdbPath;
    uint8_t m_aCpdbHeader[kCpdbHeaderBytes];
    std::vector<int32_t> m_vCpdbValues;
    TSolvedDbLoadReport m_LoadReport;
    bool m_bHasPosition = false;
    // The file under m_CspdbPath was refused by the last load.
    std::atomic<bool> m_bRefusedFileOnDisk{false};
};

// One .cspdb record as written.
void EncodeSolvedRecord(uint8_t* out, const uint8_t* squares, uint16_t n, uint32_t word, bool result);
// The index of the first whole record of a .cspdb image that the program
// could not have written (another tag, a result above 1, a pad byte not
// zero), or the number of whole records when there is none.
size_t FirstDamagedSolvedRecord(std::string_view bytes);
