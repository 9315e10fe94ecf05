#include "stores/tablebase/lichess_cache.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "board/chessboard_id.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "stores/tablebase/lichess_settings.h"

namespace fs = std::filesystem;

namespace {

// g_nLichessFileLock: every read and write of a cache file, in this process.
// A plain global (no destructor to run), so late query threads can still take it.
std::mutex g_fileLock;
std::mutex& FileLock() { return g_fileLock; }

std::mutex g_sinkLock;
TLichessMessageSink g_sink;

std::mutex g_writeErrorLock;
std::string g_sLastFailedPath;  // the one path whose write error was shown

// ---------------------------------------------------------------- records

constexpr size_t kRecordFixedBytes = 8;  // L, M, result, dtm (2), dtz, count (2)
// Largest cache file an append reads to go on from; one position's answers
// stay far below it. A larger file is left as it is and the append fails.
constexpr uint64_t kMaxAppendedCacheFileBytes = 64ull << 20;
constexpr size_t kMoveBytes = 8;

void Put16(std::string& out, int16_t v) {
    const uint16_t u = uint16_t(v);
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
}

int16_t Get16(std::string_view bytes, size_t at) {
    return int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1]) << 8));
}

// Length of the record that starts at `pos`, from its two leading bytes;
// 0 when not even those are there.
size_t RecordLength(std::string_view bytes, size_t pos) {
    if (bytes.size() - pos < 2) return 0;
    return kRecordFixedBytes + uint8_t(bytes[pos]) + kMoveBytes * uint8_t(bytes[pos + 1]);
}

// Decodes the whole record `r`. False when its count field disagrees with
// the count byte that gave the record its length.
bool DecodeRecord(std::string_view r, std::string& key, TLichessAnswer& answer) {
    const size_t L = uint8_t(r[0]);
    const size_t M = uint8_t(r[1]);
    key.assign(r.substr(2, L));
    size_t at = 2 + L;
    answer.m_chResult = int8_t(r[at]);
    answer.m_shDtm = Get16(r, at + 1);
    answer.m_byDtz = uint8_t(r[at + 3]);
    answer.m_shMoveCount = Get16(r, at + 4);
    if (answer.m_shMoveCount != int16_t(M)) return false;
    at += 6;
    answer.m_vMoves.resize(M);
    for (TLichessMoveAnswer& m : answer.m_vMoves) {
        m.m_byFrom = uint8_t(r[at]);
        m.m_byTo = uint8_t(r[at + 1]);
        m.m_byPromotion = uint8_t(r[at + 2]);
        m.m_byReserved = uint8_t(r[at + 3]);
        m.m_chResult = int8_t(r[at + 4]);
        m.m_shDtm = Get16(r, at + 5);
        m.m_byDtz = uint8_t(r[at + 7]);
        at += kMoveBytes;
    }
    return true;
}

// A key the program itself could have written: FEN characters only, and a
// position that the FEN reader accepts (when it is installed).
bool IsKeyAcceptable(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!IsLichessKeyCharacter(c)) return false;
    const auto isValid = GetLichessProblemServices().m_pfnIsValidFEN;
    if (!isValid) return true;
    std::string fen = key;
    for (char& c : fen)
        if (c == '_') c = ' ';
    return isValid(fen);
}

// The record at `pos` as every reader takes it: its length, or 0 when it is
// cut or refused (with `validate`: a key or answer the program could not
// have written).
size_t ReadRecordAt(std::string_view all, size_t pos, bool validate, std::string& key, TLichessAnswer& answer) {
    const size_t length = RecordLength(all, pos);
    if (length == 0 || length > all.size() - pos || !DecodeRecord(all.substr(pos, length), key, answer)) return 0;
    if (validate && !(IsKeyAcceptable(key) && IsLichessAnswerWellFormed(answer))) return 0;
    return length;
}

// Bytes at the start of `bytes` that a validating reader takes.
size_t ReadableLength(std::string_view bytes) {
    size_t pos = 0;
    std::string key;
    TLichessAnswer answer;
    while (pos < bytes.size()) {
        const size_t length = ReadRecordAt(bytes, pos, true, key, answer);
        if (length == 0) break;
        pos += length;
    }
    return pos;
}

// Men of one side by kind: king, queen, rook, bishop, knight, pawn.
struct TSideMaterial {
    int count[6] = {};
};
struct TMaterial {
    TSideMaterial side[2];  // White, Black
};

int KindIndexOfLetter(char lower) {
    switch (lower) {
        case 'k': return 0;
        case 'q': return 1;
        case 'r': return 2;
        case 'b': return 3;
        case 'n': return 4;
        case 'p': return 5;
        default: return -1;
    }
}

// The material of a key's board part; none for a letter of no piece.
std::optional<TMaterial> MaterialOfKey(const std::string& key) {
    TMaterial m;
    for (const char c : key) {
        if (c == '_') break;
        if (c == '/' || (c >= '1' && c <= '8')) continue;
        const bool white = c >= 'A' && c <= 'Z';
        const int kind = KindIndexOfLetter(white ? char(c - 'A' + 'a') : c);
        if (kind < 0) return std::nullopt;
        ++m.side[white ? 0 : 1].count[kind];
    }
    return m;
}

TMaterial MaterialOfBoard(const TChessboard& board) {
    TMaterial m;
    for (const uint8_t code : board.m_aBoard) {
        int kind = -1;
        switch (code & KIND_MASK) {
            case KIND_KING: kind = 0; break;
            case KIND_QUEEN: kind = 1; break;
            case KIND_ROOK: kind = 2; break;
            case KIND_BISHOP: kind = 3; break;
            case KIND_KNIGHT: kind = 4; break;
            case KIND_PAWN: kind = 5; break;
        }
        if (code != NO_PIECE && kind >= 0) ++m.side[(code & COLOUR_BLACK) ? 1 : 0].count[kind];
    }
    return m;
}

// Can the key's position arise from the start by play? Men are only taken,
// and a pawn may become a queen, rook, bishop or knight: the pieces a side
// has beyond the start's are no more than the pawns it has lost (so it has
// no pawn more either), and its king stays.
bool CanArise(const std::string& key, const TMaterial& start) {
    const std::optional<TMaterial> m = MaterialOfKey(key);
    if (!m) return false;
    for (int s = 0; s < 2; ++s) {
        const TSideMaterial& now = m->side[s];
        const TSideMaterial& was = start.side[s];
        if (now.count[0] != was.count[0]) return false;
        int promoted = 0;
        for (int kind = 1; kind <= 4; ++kind) promoted += std::max(0, now.count[kind] - was.count[kind]);
        if (promoted > was.count[5] - now.count[5]) return false;
    }
    return true;
}

// Entries compared as the duplicate warning does (the reserved byte and the
// promotion byte's flag bits do not count).
bool AreSameForWarning(const TLichessAnswer& a, const TLichessAnswer& b) {
    if (a.m_chResult != b.m_chResult || a.m_shDtm != b.m_shDtm || a.m_byDtz != b.m_byDtz ||
        a.m_shMoveCount != b.m_shMoveCount || a.m_vMoves.size() != b.m_vMoves.size())
        return false;
    for (size_t i = 0; i < a.m_vMoves.size(); ++i) {
        const TLichessMoveAnswer& x = a.m_vMoves[i];
        const TLichessMoveAnswer& y = b.m_vMoves[i];
        if (x.m_byFrom != y.m_byFrom || x.m_byTo != y.m_byTo || ((x.m_byPromotion ^ y.m_byPromotion) & 0x1F) ||
            x.m_chResult != y.m_chResult || x.m_shDtm != y.m_shDtm || x.m_byDtz != y.m_byDtz)
            return false;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------------ the map

TLichessAnswerMap& LichessAnswerMap() {
    static TLichessAnswerMap map;
    return map;
}

platform::CriticalSection& LichessAnswerLock() {
    static platform::CriticalSection lock(64000);
    return lock;
}

TLichessAnswerMap::iterator FindLichessMapEntry(TLichessAnswerMap& map, const std::string& key) {
    const size_t cut = key.rfind('_');
    if (cut == std::string::npos) return map.end();
    // The separator stays in the prefix, so that "..._0" never meets "..._01_...".
    const std::string_view prefix(key.data(), cut + 1);
    const auto it = map.lower_bound(std::string(prefix));
    if (it != map.end() && std::string_view(it->first).substr(0, prefix.size()) == prefix) return it;
    return map.end();
}

std::optional<TLichessAnswer> FindLichessCacheEntry(const std::string& key) {
    std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
    TLichessAnswerMap& map = LichessAnswerMap();
    const auto it = FindLichessMapEntry(map, key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::optional<TLichessAnswer> FindLichessCacheEntry(const TChessboard& board) {
    const auto writeFen = GetLichessProblemServices().m_pfnWriteFEN;
    if (!writeFen) return std::nullopt;
    std::string key = writeFen(board, 0);
    for (char& c : key)
        if (c == ' ') c = '_';
    return FindLichessCacheEntry(key);
}

void ClearLichessCache() {
    std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
    LichessAnswerMap().clear();
}

// ------------------------------------------------------------------ the file

fs::path LichessCacheFilePath(const TChessboard& startBoard) {
    TChessboardId id;
    id.Encode(startBoard.m_aBoard);
    return platform::ResolveCachePath(GetLichessCacheFileName(id));
}

std::string EncodeLichessRecord(const std::string& key, const TLichessAnswer& answer) {
    const uint8_t count = uint8_t(answer.m_vMoves.size());
    std::string r;
    r.reserve(kRecordFixedBytes + key.size() + kMoveBytes * count);
    r.push_back(char(uint8_t(key.size())));
    r.push_back(char(count));
    r += key;
    r.push_back(char(answer.m_chResult));
    Put16(r, answer.m_shDtm);
    r.push_back(char(answer.m_byDtz));
    Put16(r, answer.m_shMoveCount);
    for (const TLichessMoveAnswer& m : answer.m_vMoves) {
        r.push_back(char(m.m_byFrom));
        r.push_back(char(m.m_byTo));
        r.push_back(char(m.m_byPromotion));
        r.push_back(char(m.m_byReserved));
        r.push_back(char(m.m_chResult));
        Put16(r, m.m_shDtm);
        r.push_back(char(m.m_byDtz));
    }
    return r;
}

bool AppendLichessCacheRecord(const std::string& key, const TLichessAnswer& answer, const fs::path& file) {
    if (GetLichessSettings().m_bSecondInstance.load()) return false;
    if (key.empty() || key.size() > 255 || !IsLichessAnswerWellFormed(answer)) return false;
    const std::string record = EncodeLichessRecord(key, answer);
    const std::string path = file.string();
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(FileLock());
        try {
            std::string bytes;
            std::error_code error;
            // Only a regular file is read (a FIFO would wait for a writer, a
            // link to a device grow without end), and the append then fails.
            if (fs::exists(file, error) && platform::ReadRegularFile(file, kMaxAppendedCacheFileBytes, bytes))
                throw std::runtime_error("no cache file to append to");
            // Readers stop at the first record they refuse: a record appended
            // behind a cut or damaged one would never be read. The file goes
            // on from what reads, and the whole old file is kept beside it.
            const size_t readable = ReadableLength(bytes);
            if (readable < bytes.size()) {
                if (!platform::SetFileAside(file, ".damaged")) throw std::runtime_error("cannot set aside");
                bytes.resize(readable);
            }
            bytes += record;
            if (file.has_parent_path()) fs::create_directories(file.parent_path());
            platform::WriteFileAtomic(file, bytes);
            written = true;
        } catch (const std::exception&) {
            written = false;
        }
    }
    if (written) return true;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(g_writeErrorLock);
        if (g_sLastFailedPath != path) {
            g_sLastFailedPath = path;
            report = true;
        }
    }
    if (report) {
        std::error_code error;
        const std::string current = fs::current_path(error).string();
        ShowLichessMessage({nullptr, "", "Error writing do file " + path + "\n\nCurrent directory = " + current});
    }
    return false;
}

bool AppendLichessCacheRecord(const std::string& key, const TLichessAnswer& answer, const TChessboard& startBoard) {
    return AppendLichessCacheRecord(key, answer, LichessCacheFilePath(startBoard));
}

TLichessLoadResult ReadLichessCacheFile(void* owner, const fs::path& file, bool validate,
                                        const TChessboard* startBoard) {
    TLichessLoadResult result;
    // A plain value and a flag: GCC's optimiser misreads an optional of it.
    const TMaterial start = startBoard ? MaterialOfBoard(*startBoard) : TMaterial{};
    std::vector<TLichessMessage> messages;
    const std::string path = file.string();
    {
        std::lock_guard<std::mutex> fileLock(FileLock());
        std::error_code error;
        if (!fs::is_regular_file(file, error)) return result;
        std::string bytes;
        try {
            bytes = platform::ReadFileBytes(file);
        } catch (const std::exception&) {
            return result;
        }
        result.m_bOpened = true;
        const bool warnDuplicates = GetLichessSettings().m_bWarningOnLichessDataRepetition.load();
        const std::string_view all(bytes);

        std::lock_guard<platform::CriticalSection> mapLock(LichessAnswerLock());
        TLichessAnswerMap& map = LichessAnswerMap();
        size_t pos = 0;
        while (pos < all.size()) {
            std::string key;
            TLichessAnswer answer;
            const size_t length = ReadRecordAt(all, pos, validate, key, answer);
            if (length == 0) {
                result.m_bRejected = true;
                messages.push_back({owner, "Error", "Error reading file " + path});
                break;
            }
            if (startBoard != nullptr && !CanArise(key, start)) {
                // Another problem's record, or a damaged one: this record
                // alone is refused; the records around it are whole.
                result.m_bRejected = true;
                messages.push_back({owner, "Error",
                                    "Error reading file " + path + "\n\nA record for a position that cannot arise "
                                    "from the problem's start was refused: " + key});
                pos += length;
                result.m_nBytesUsed = pos;
                continue;
            }
            if (warnDuplicates) {
                if (const auto it = map.find(key); it != map.end()) {
                    messages.push_back({owner, "Warning",
                                        "Duplicate entry " + key + "\nwhile reading file " + path +
                                            (AreSameForWarning(it->second, answer) ? "\n\nBoth entries are the same"
                                                                                   : "\n\nEntries differ")});
                }
            }
            map[key] = std::move(answer);
            ++result.m_nRecords;
            pos += length;
            result.m_nBytesUsed = pos;
        }
    }
    for (const TLichessMessage& m : messages) ShowLichessMessage(m);
    return result;
}

bool LoadLichessCacheFile(void* owner, const TChessboard& startBoard, bool validate) {
    const TLichessLoadResult r = ReadLichessCacheFile(owner, LichessCacheFilePath(startBoard), validate, &startBoard);
    return r.m_bOpened && !r.m_bRejected;
}

// ------------------------------------------------------------------ messages

void SetLichessMessageSink(TLichessMessageSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}

void ShowLichessMessage(const TLichessMessage& message) {
    TLichessMessageSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        sink = g_sink;
    }
    if (sink) {
        sink(message);
        return;
    }
    std::fprintf(stderr, "%s%s%s\n", message.m_sCaption.c_str(), message.m_sCaption.empty() ? "" : ": ",
                 message.m_sText.c_str());
}

void ResetLichessWriteErrorPath() {
    std::lock_guard<std::mutex> lock(g_writeErrorLock);
    g_sLastFailedPath.clear();
}
