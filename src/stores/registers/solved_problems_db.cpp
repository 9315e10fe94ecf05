// The solved-problems database: results, lookups, files.
//
// Locks: the register's CSharedSpinLock (shared for lookups, exclusive for
// stores and loads), then, inside a save, the program-wide mutex of the
// file's path. Nothing takes them the other way round.
#include "stores/registers/solved_problems_db.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "board/chess_exception.h"
#include "board/letter_case_code.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

const TRegisterText kInsertIncoherent{"Sprzeczna informacja w TChessboardRegister::Insert()",
                                      "Incoherent information in TChessboardRegister::Insert()",
                                      "Incoherent information in TChessboardRegister::Insert()"};
const TRegisterText kInsertDefenceIncoherent{"Sprzeczna informacja w TChessboardRegister::InsertDefence()",
                                             "Incoherent information in TChessboardRegister::Insert()",
                                             "Incoherent information in TChessboardRegister::Insert()"};

const TRegisterText kCaptionError{"Błąd", "Error", "Помилка"};

// A .cspdb written elsewhere is never more than a few MiB; anything far
// larger is not one of ours and is not read into memory.
constexpr uint64_t kMaxCspdbFileBytes = 64ull << 20;
constexpr uint64_t kMaxCpdbFileBytes = 64ull << 20;

std::filesystem::path DbPath(const TChessboardId& id, const char* extension) {
    const std::string text = id.ToAlphanum6();
    return platform::ResolveProgramPath(".\\SolvedProblemsDB\\" + text + "." + LetterCaseToAlphanum5(text) + extension);
}

// Two databases of one start position (two problems, or a save racing a
// save) write the same file: one writer at a time per path.
std::mutex& PathMutex(const std::filesystem::path& path) {
    static std::mutex tableLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> table;
    std::lock_guard<std::mutex> g(tableLock);
    auto& slot = table[path.lexically_normal().string()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void PostDbMessage(const std::string& text) {
    if (auto post = GetRegisterServices().m_pfnPostMessage.load())
        post(RegisterText(kCaptionError), text);
    else
        std::fprintf(stderr, "%s: %s\n", RegisterText(kCaptionError), text.c_str());
}

// Keeps bPruneRedundant cleared for a load, whatever leaves it.
class TPruneOff {
public:
    explicit TPruneOff(uint8_t& flag) : m_rFlag(flag) { m_rFlag = 0; }
    ~TPruneOff() { m_rFlag = 1; }
    TPruneOff(const TPruneOff&) = delete;
    TPruneOff& operator=(const TPruneOff&) = delete;

private:
    uint8_t& m_rFlag;
};

// The lock file beside a database keeps the read-merge-write of two
// processes apart; waited for 5 s at most. Null when another process held it
// all that time; a folder that takes no lock file is written unlocked (its
// write is refused or works as it would have).
std::unique_ptr<platform::SingleInstanceLock> TakeFileTurn(const std::filesystem::path& path) {
    for (int i = 0; i < 100; ++i) {
        auto lock = std::make_unique<platform::SingleInstanceLock>(path.filename().string(), path.parent_path());
        if (lock->IsAcquired() || !lock->IsHeldElsewhere()) return lock;
        platform::SleepMs(50);
    }
    return nullptr;
}

}  // namespace

std::filesystem::path GetSolvedProblemsDbPathCspdb(const TChessboardId& id) { return DbPath(id, ".cspdb"); }
std::filesystem::path GetSolvedProblemsDbPathCpdb(const TChessboardId& id) { return DbPath(id, ".cpdb"); }

void EncodeSolvedRecord(uint8_t* out, const uint8_t* squares, uint16_t n, uint32_t word, bool result) {
    std::memcpy(out, squares, 64);
    WriteU16(out + 64, n);
    WriteU16(out + 66, kSolvedRecordTag);
    WriteU32(out + 68, word);
    out[72] = result ? 1 : 0;
    out[73] = out[74] = out[75] = 0;
}

size_t FirstDamagedSolvedRecord(std::string_view bytes) {
    const size_t whole = bytes.size() / kSolvedRecordBytes;
    for (size_t i = 0; i < whole; ++i) {
        const auto* r = reinterpret_cast<const uint8_t*>(bytes.data()) + i * kSolvedRecordBytes;
        // As EncodeSolvedRecord writes every record.
        if (ReadU16(r + 66) != kSolvedRecordTag || r[72] > 1 || r[73] != 0 || r[74] != 0 || r[75] != 0) return i;
    }
    return whole;
}

std::string TSolvedDbLoadReport::Text() const {
    std::string text;
    if (!m_sError.empty()) text += m_sError + "\n";
    if (m_nContradictory)
        text += std::to_string(m_nContradictory) + " contradictory record(s) skipped\n";
    if (m_nTrailingBytes)
        text += "incomplete last record (" + std::to_string(m_nTrailingBytes) + " bytes) ignored\n";
    return text;
}

TSolvedProblemsRegister::TSolvedProblemsRegister() {
    std::memset(m_aCpdbHeader, 0, sizeof m_aCpdbHeader);
    WriteU32(m_aCpdbHeader + 16, kSolvedRecordTag);
    WriteU32(m_aCpdbHeader + 40, kSolvedRecordTag);
}

void TSolvedProblemsRegister::ClearDatabase() {
    ClearMap();
    m_vCpdbValues.clear();
    m_aCpdbHeader[2] = m_aCpdbHeader[3] = 0;
}

void TSolvedProblemsRegister::SetPaths() {
    m_CspdbPath = GetSolvedProblemsDbPathCspdb(m_Id);
    m_CpdbPath = GetSolvedProblemsDbPathCpdb(m_Id);
}

void TSolvedProblemsRegister::OpenForPosition(const TChessboard& board, uint8_t* loadFilesFlag) {
    OpenForSquares(board.m_aBoard, loadFilesFlag);
}

void TSolvedProblemsRegister::OpenForSquares(const uint8_t* squares, uint8_t* loadFilesFlag) {
    CSharedSpinLockExclusiveGuard guard(m_Lock);
    if (m_bHasPosition && std::memcmp(m_CurrentPosition.m_aBoard, squares, 64) == 0) return;
    // The id first: a square it refuses leaves the database as it was.
    TChessboardId id;
    id.Encode(squares);
    m_Id = id;
    std::memcpy(m_CurrentPosition.m_aBoard, squares, 64);
    m_bHasPosition = true;
    ClearDatabase();
    m_CspdbPath.clear();
    m_CpdbPath.clear();
    if (m_bNoFiles) return;
    if (loadFilesFlag) {
        *loadFilesFlag = 1;
        return;
    }
    SetPaths();
    LoadSolvedPositions();
    LoadCpdb();
}

void TSolvedProblemsRegister::LoadFiles() {
    CSharedSpinLockExclusiveGuard guard(m_Lock);
    if (!m_bHasPosition || m_bNoFiles) return;
    SetPaths();
    LoadSolvedPositions();
    LoadCpdb();
}

uint8_t TSolvedProblemsRegister::Walk(uint16_t n, const uint8_t* squares, uint32_t* word, bool whiteToMove) {
    CSharedSpinLockSharedGuard guard(m_Lock);
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    for (const auto& [moves, inner] : m_mapSolved) {
        if (((moves & 1) != 0) != whiteToMove) continue;
        const auto it = inner.find(key);
        if (it == inner.end()) continue;
        const bool r = it->second.result;
        // White to move: a mate known for fewer half-moves holds for more, a
        // no-mate for more holds for fewer. Black to move the other way round.
        const bool yes = whiteToMove ? (r && moves <= n) : (r && moves >= n);
        const bool no = whiteToMove ? (!r && moves >= n) : (!r && moves <= n);
        if (yes || no) {
            if (word) *word = it->second.heuristics;
            return yes ? kSolvedYes : kSolvedNo;
        }
    }
    return kSolvedNothing;
}

uint8_t TSolvedProblemsRegister::FindMate(uint16_t n, const uint8_t* squares, uint32_t* word) {
    return Walk(n, squares, word, true);
}

uint8_t TSolvedProblemsRegister::Find(uint16_t n, const uint8_t* squares, uint32_t* word) {
    return Walk(n, squares, word, false);
}

uint8_t TSolvedProblemsRegister::FindExact(uint16_t n, const uint8_t* squares, uint32_t* word) {
    CSharedSpinLockSharedGuard guard(m_Lock);
    const auto outer = m_mapSolved.find(n);
    if (outer == m_mapSolved.end()) return kSolvedNothing;
    const auto it = outer->second.find(TChessboardRegisterItem::FromSquares(squares));
    if (it == outer->second.end()) return kSolvedNothing;
    if (word) *word = it->second.heuristics;
    return it->second.result ? kSolvedYes : kSolvedNo;
}

void TSolvedProblemsRegister::Insert(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word, bool bSave) {
    Store(n, squares, result, word, bSave, true);
}

void TSolvedProblemsRegister::InsertDefence(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word,
                                            bool bSave) {
    Store(n, squares, result, word, bSave, false);
}

void TSolvedProblemsRegister::Store(uint16_t n, const uint8_t* squares, bool result, const uint32_t* word, bool bSave,
                                    bool whiteToMove) {
    if (n <= 3 && !m_bKeepShortResults.load()) return;
    const uint32_t limit = m_nItemLimit.load();
    if (limit != 0 && m_nElementsIn.load() >= limit) return;  // a full database drops new results

    CSharedSpinLockExclusiveGuard guard(m_Lock);
    const uint8_t known = Walk(n, squares, nullptr, whiteToMove);
    if (known != kSolvedNothing) {
        if ((known == kSolvedYes) == result) return;
        throw ChessException(RegisterText(whiteToMove ? kInsertIncoherent : kInsertDefenceIncoherent));
    }
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    TSubproblemRegisterInfo<bool> value;
    value.moves = n;
    value.tag = kSolvedRecordTag;
    value.heuristics = word ? *word : 0;
    value.result = result;
    m_mapSolved[n][key] = value;
    m_nElementsIn.fetch_add(1);

    if (m_bPruneRedundant) {
        // The new result makes these redundant: for White a longer mate or a
        // shorter no-mate, for Black a shorter hold or a longer loss.
        for (auto outer = m_mapSolved.begin(); outer != m_mapSolved.end();) {
            const uint16_t m = outer->first;
            const bool sameSide = ((m & 1) != 0) == whiteToMove;
            const bool longer = m > n, shorter = m < n;
            const bool prunable = sameSide && (whiteToMove == result ? longer : shorter);
            if (prunable) {
                const auto it = outer->second.find(key);
                if (it != outer->second.end() && it->second.result == result) {
                    outer->second.erase(it);
                    m_nElementsIn.fetch_sub(1);
                }
            }
            outer = outer->second.empty() ? m_mapSolved.erase(outer) : std::next(outer);
        }
    }
    if (bSave) SaveSolvedPositions();
}

bool TSolvedProblemsRegister::LoadSolvedPositions() {
    if (m_bNoFiles) return false;
    bool clean = false;
    std::string damage;
    {
        CSharedSpinLockExclusiveGuard guard(m_Lock);
        clean = LoadSolvedRecords();
        if (m_LoadReport.m_bDamaged) damage = m_LoadReport.m_sError;
    }
    // Said with no lock held.
    if (!damage.empty()) PostDbMessage(damage);
    return clean;
}

bool TSolvedProblemsRegister::LoadSolvedRecords() {
    ClearMap();
    m_LoadReport = {};
    m_bRefusedFileOnDisk = false;
    std::string bytes;
    try {
        if (platform::ReadRegularFile(m_CspdbPath, kMaxCspdbFileBytes, bytes)) {
            m_LoadReport.m_sError = "not a database file: " + m_CspdbPath.string();
            m_bRefusedFileOnDisk = true;
            return false;
        }
    } catch (const platform::FileError&) {
        return false;  // a missing file is an empty database
    }
    const size_t whole = bytes.size() / kSolvedRecordBytes;
    if (const size_t bad = FirstDamagedSolvedRecord(bytes); bad < whole) {
        m_LoadReport.m_bDamaged = true;
        m_LoadReport.m_sError = "The database file is damaged (record " + std::to_string(bad + 1) +
                                ") and was not read: " + m_CspdbPath.string();
        m_bRefusedFileOnDisk = true;
        return false;
    }
    TPruneOff pruneOff(m_bPruneRedundant);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < whole; ++i, p += kSolvedRecordBytes) {
        const uint16_t moves = ReadU16(p + 64);
        const uint32_t word = ReadU32(p + 68);
        const bool result = p[72] != 0;
        try {
            const uint32_t before = m_nElementsIn.load();
            Store(moves, p, result, &word, false, (moves & 1) != 0);
            if (m_nElementsIn.load() != before) ++m_LoadReport.m_nLoaded;
        } catch (const ChessException&) {
            // A record that contradicts an earlier one is skipped; the rest loads.
            ++m_LoadReport.m_nContradictory;
        }
    }
    m_LoadReport.m_nTrailingBytes = uint32_t(bytes.size() % kSolvedRecordBytes);
    return m_LoadReport.m_nTrailingBytes == 0 && m_LoadReport.m_nContradictory == 0;
}

void TSolvedProblemsRegister::TakeInResultsOnDisk() {
    // Two windows on positions of one start position both save this file,
    // each from what it read when it opened the position: without this,
    // the later save dropped every result the other had saved meanwhile.
    // A file that does not read whole and clean is left to the next load.
    std::string bytes;
    try {
        if (platform::ReadRegularFile(m_CspdbPath, kMaxCspdbFileBytes, bytes)) return;
    } catch (const platform::FileError&) {
        return;
    }
    if (bytes.size() % kSolvedRecordBytes != 0) return;
    const size_t whole = bytes.size() / kSolvedRecordBytes;
    if (FirstDamagedSolvedRecord(bytes) < whole) return;
    TPruneOff pruneOff(m_bPruneRedundant);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < whole; ++i, p += kSolvedRecordBytes) {
        const uint16_t moves = ReadU16(p + 64);
        const uint32_t word = ReadU32(p + 68);
        try {
            // What this process knows wins: a result the file contradicts is kept.
            Store(moves, p, p[72] != 0, &word, false, (moves & 1) != 0);
        } catch (const ChessException&) {
        }
    }
}

bool TSolvedProblemsRegister::SaveSolvedPositions() {
    if (m_bNoFiles || m_CspdbPath.empty()) return false;
    // Exclusive: the results another process saved meanwhile are taken in.
    CSharedSpinLockExclusiveGuard guard(m_Lock);
    std::lock_guard<std::mutex> fileLock(PathMutex(m_CspdbPath));
    std::error_code folderError;
    std::filesystem::create_directories(m_CspdbPath.parent_path(), folderError);
    const std::unique_ptr<platform::SingleInstanceLock> turn = TakeFileTurn(m_CspdbPath);
    if (!turn) return false;  // another process keeps writing: the results stay here for the next save
    if (!m_bRefusedFileOnDisk.load()) TakeInResultsOnDisk();
    std::string bytes;
    bool complete = true;
    uint8_t record[kSolvedRecordBytes];
    for (const auto& [moves, inner] : m_mapSolved) {
        for (const auto& [key, value] : inner) {
            if (bytes.size() / kSolvedRecordBytes == kMaxSolvedRecordsInFile) {
                complete = false;
                break;
            }
            EncodeSolvedRecord(record, key.m_aBoard, moves, value.heuristics, value.result);
            bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        if (!complete) break;
    }
    if (m_bRefusedFileOnDisk.load() && !platform::SetFileAside(m_CspdbPath, ".damaged")) return false;
    m_bRefusedFileOnDisk = false;
    try {
        platform::WriteFileAtomic(m_CspdbPath, bytes, m_CspdbPath.string() + ".BAK");
    } catch (const platform::FileError&) {
        return false;  // the previous file and its backup are untouched
    }
    return complete;
}

bool TSolvedProblemsRegister::LoadCpdb() {
    if (m_bNoFiles) return false;
    std::string bytes;
    try {
        if (platform::ReadRegularFile(m_CpdbPath, kMaxCpdbFileBytes, bytes)) return false;
    } catch (const platform::FileError&) {
        return false;
    }
    if (bytes.size() < kCpdbHeaderBytes) return false;
    CSharedSpinLockExclusiveGuard guard(m_Lock);
    std::memcpy(m_aCpdbHeader, bytes.data(), kCpdbHeaderBytes);
    m_aCpdbHeader[26] &= 0x3F;
    const int32_t count = int32_t(ReadU32(m_aCpdbHeader + 44));
    m_vCpdbValues.clear();
    if (count < 1) return true;
    const size_t available = (bytes.size() - kCpdbHeaderBytes) / 4;
    if (available < size_t(count)) {
        // A short file: its values are not kept (a count read from a damaged
        // header must not size a vector of zeros either).
        return false;
    }
    m_vCpdbValues.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        m_vCpdbValues[size_t(i)] = int32_t(ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + kCpdbHeaderBytes + 4 * i));
    return true;
}

bool TSolvedProblemsRegister::HasSolutionOfLength(uint16_t plies) {
    CSharedSpinLockSharedGuard guard(m_Lock);
    const TChessboardRegisterItem& key = m_CurrentPosition;
    for (const auto& [moves, inner] : m_mapSolved) {
        if ((moves & 1) == 0) continue;
        const auto it = inner.find(key);
        if (it != inner.end() && it->second.result) return (plies & 0x8000) != 0 || moves == plies;
    }
    return false;
}

bool TSolvedProblemsRegister::IsLengthSettled(uint16_t plies) {
    CSharedSpinLockSharedGuard guard(m_Lock);
    const TChessboardRegisterItem& key = m_CurrentPosition;
    int shortestMate = -1, longestNoMate = -1;
    for (const auto& [moves, inner] : m_mapSolved) {
        if ((moves & 1) == 0) continue;
        const auto it = inner.find(key);
        if (it == inner.end()) continue;
        if (it->second.result && shortestMate < 0) shortestMate = moves;
        if (!it->second.result) longestNoMate = moves;
    }
    if (shortestMate < 0 && longestNoMate < 0) return false;
    if (plies & 0x8000) return true;
    // A known mate settles every length from it on; a known no-mate every
    // length up to it.
    return shortestMate >= 0 ? plies >= shortestMate : longestNoMate >= plies;
}
