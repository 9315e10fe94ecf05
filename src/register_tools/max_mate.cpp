/*
 * Finds the longest mate stored in a register together with the indexes that hold it, lets a
 * window step through those positions, and applies the same search to related types.
 * FindMaxMateIndexes is the core: it picks a scan by how the register's data is held and can go
 * through a cache file first. The two Goto methods fill one global set from it while that set is
 * empty, then move a shared cursor, decoding each index into a board. The related-type functions
 * build boards for other material, load the register of each, and keep the largest result.
 */
#include "stores/global_register/file_io.h"
#include "register_tools/max_mate.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_cache.h"
#include "platform/atomic_file.h"

std::set<uint64_t> g_setMaxMateIndexes;
// Has to be defined after the set: globals of one source file are constructed in order of
// definition, and this one takes the set's end().
std::set<uint64_t>::iterator g_itMaxMateCursor = g_setMaxMateIndexes.end();

namespace {

// An even size, so a two-byte entry is never split between two reads.
constexpr size_t kDiskPiece = 262144;

// The stored mate length shown for an entry: n for a mate in n, 0 no mate;
// an entry without data shows 1.
uint32_t ShownMateLength(const TGlobalRegister& reg, uint16_t answer) {
    // Tested first because the two encodings differ: here an answer of 4 shows 3, while below an
    // answer of 5 shows (5 + 1) / 2 = 3.
    if (reg.m_bStatusMap) return answer == 0 ? 0 : answer / 2u + 1;
    if (answer == kNoRegisterAnswer) return 1;
    return answer == 0 ? 0 : (answer + 1u) / 2;
}

bool Decode(const TGlobalRegister& reg, uint64_t index, TChessboard& board) {
    return reg.m_bHasPawns ? reg.IndexToSquaresWithPawns(index, board) : reg.IndexToSquares(index, board);
}

// Decoded into a copy and shown only when it decodes and passes the filter:
// every listed square holds a black pawn.
bool ShowIndex(const TGlobalRegister& reg, uint64_t index, TChessboard& board, const TSmallSquareList* filter) {
    // The caller's board changes only on success, so a rejected index leaves the position last
    // shown in place.
    TChessboard scratch = board;
    if (!Decode(reg, index, scratch)) return false;
    if (filter)
        for (uint8_t i = 0; i < filter->m_byCount; ++i)
            if (filter->m_aSquares[i] > 63 || scratch.m_aBoard[filter->m_aSquares[i]] != BLACK_PAWN) return false;
    board = scratch;
    return true;
}

// The longest mate of the register a board finds, as the related-type
// searches want it: a register loaded only for this is unloaded again.
template <typename Finder>
uint16_t MaxMateOfBoard(TChessboard& board, Finder&& find) {
    // Must be asked before find, which may load the register; afterwards the two cases could not
    // be told apart.
    const bool loadedBefore = FindLoadedPositionType(board) != nullptr;
    TGlobalRegister* reg = find(board);
    if (!reg) return 0;
    // With a limit of 0 nothing is collected and the set stays empty; only the largest value is
    // wanted. The cache file is bypassed too.
    std::set<uint64_t> none;
    uint16_t n = 0;
    // An exception leaves n at 0 and still lets the register be released below.
    try {
        n = reg->FindMaxMateIndexes(none, 0, false);
    } catch (...) {
    }
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    cache.Release(reg, true);
    if (!loadedBefore) cache.Unload(reg, true);
    return n;
}

// Kings f7 and h7, the men from a2 on, the other fields from `record`.
uint16_t MaxMateOfMen(const std::string& letters, const TChessboard& record) {
    // Squares count from a1 = 0 by rows of eight, so f7 is 6 * 8 + 5 = 53 and h7 is 55. For "QP"
    // the queen goes to a2 (8) and the pawn to b2 (9).
    TChessboard board = record;
    board.ClearSquares();
    board.m_aBoard[53] = WHITE_KING;
    board.m_aBoard[55] = BLACK_KING;
    for (size_t i = 0; i < letters.size(); ++i) {
        const uint8_t piece = PieceCodeByLetter[static_cast<unsigned char>(letters[i])];
        // A letter without a piece code gives 0 for the whole text, and the men must end before
        // square 53 so that none overwrites a king.
        if (piece == 0 || 8 + i >= 53) return 0;
        board.m_aBoard[8 + i] = piece;
    }
    // The squares were written directly, so whatever is derived from them has to be rebuilt before
    // a register is looked up.
    if (!board.RebuildDerivedFields(false)) return 0;
    return MaxMateOfBoard(board, [](TChessboard& b) { return FindGlobalRegisterByMaterial(b); });
}

}  // namespace

// ---------------------------------------------------------------- the search

bool TGlobalRegister::HasRepeatedLetters() const {
    // Without a '+' find gives npos and the whole name is taken. "QRR" has a repeat, "QRB" has
    // none.
    const std::string letters = m_strType.substr(0, m_strType.find('+'));
    for (size_t i = 0; i < letters.size(); ++i)
        if (letters.find(letters[i], i + 1) != std::string::npos && letters[i] != '(' && letters[i] != ')') return true;
    return false;
}

// Returns the largest stored value, 0 if there is none, and adds its indexes to result. With
// bUseCache a valid cache file answers at once; otherwise the limit is lifted, so that a file
// written at the end isn't cut to the caller's count.
uint16_t TGlobalRegister::FindMaxMateIndexes(std::set<uint64_t>& result, uint32_t maxCount, bool bUseCache) {
    if (bUseCache) {
        const uint16_t cached = ReadMaxMateIndexCache(result);
        if (cached != 0xFFFF) return cached;
        maxCount = 0xFFFFFFFF;
    }
    // Equal men without grouping stand under two indexes: keep one per placement.
    const bool distinct = HasRepeatedLetters() && !m_bGroupedPieces;
    // Candidates may later fall out as duplicates, so eight times as many are kept: 2048 wanted
    // gives 16384. The product is formed in 64 bits, where a limit of 0xFFFFFFFF can't wrap before
    // it is capped.
    const uint64_t candidateLimit = distinct ? std::min<uint64_t>(uint64_t(maxCount) * 8, 0xFFFFFFFF) : maxCount;
    std::set<std::array<uint8_t, 64>> seen;
    // False means only that result is full and the scan can stop. A duplicate or an index that
    // doesn't decode returns true, so the caller goes on with the next one.
    auto offer = [&](uint64_t index) {
        if (result.size() >= maxCount) return false;
        if (distinct) {
            TChessboard board;
            if (!Decode(*this, index, board)) return true;
            std::array<uint8_t, 64> key;
            std::memcpy(key.data(), board.m_aBoard, 64);
            if (!seen.insert(key).second) return true;
        }
        result.insert(index);
        return true;
    };
    const unsigned width = m_byEntryWidth == 2 ? 2 : 1;
    // Two-byte entries are little-endian and signed: FF FF reads as -1 and can't exceed best,
    // which starts at 0. In one-byte entries 255 is left out by counts, but as a two-byte value it
    // is an ordinary number.
    auto valueOf = [&](const uint8_t* e) { return width == 2 ? int32_t(int16_t(e[0] | (e[1] << 8))) : int32_t(e[0]); };
    auto counts = [&](int32_t v) { return !(width == 1 && v == 255); };
    int32_t best = 0;
    bool writeCache = false;

    if (m_pReadFile) {
        std::vector<uint8_t> piece;
        std::vector<uint64_t> candidates;
        {
            // The seek and the reads depend on the file's single position, so the lock spans the
            // whole scan. It ends before the candidates are offered, which may decode a board for
            // each.
            std::lock_guard<platform::CriticalSection> lock(g_csRegisterFileRead);
            try {
                piece.resize(kDiskPiece);
            } catch (const std::exception&) {
                return 0;
            }
            if (std::fseek(m_pReadFile, 0, SEEK_SET) != 0) return 0;
            uint64_t index = 0;
            for (;;) {
                const size_t got = std::fread(piece.data(), 1, kDiskPiece, m_pReadFile);
                // index runs on across pieces and matches the entry's place in the file; entry 0
                // is never a candidate.
                for (size_t at = 0; at + width <= got; at += width, ++index) {
                    if (index == 0) continue;
                    const int32_t v = valueOf(piece.data() + at);
                    if (!counts(v)) continue;
                    // A larger value makes all earlier candidates worthless. For entries 1 to 3
                    // holding 3, 5, 5 the list ends as 2, 3.
                    if (v > best) {
                        best = v;
                        candidates.clear();
                    }
                    if (v == best && candidates.size() < candidateLimit) candidates.push_back(index);
                }
                if (got < kDiskPiece) break;
            }
        }
        if (best > 0)
            for (uint64_t index : candidates)
                if (!offer(index)) break;
        writeCache = true;
    } else if (m_bStatusMap) {
        return 0;
    } else if (m_byStorageKind == 1) {
        // The largest value byte, then the indexes it and its run cover.
        if (!m_pData || m_nRleSize < 8) return 0;
        // The run-length data has the block count at byte 4, one 32-bit offset per block from byte
        // 8, then the stream the offsets count from. Three blocks put the stream at 8 + 3 * 4 =
        // 20.
        uint32_t blocks;
        std::memcpy(&blocks, m_pData + 4, 4);
        const uint64_t start = 8 + uint64_t(blocks) * 4;
        if (start > m_nRleSize) return 0;
        // Bytes from 0x80 up are not candidates for the maximum, so best is at most 127 here.
        for (uint64_t p = start; p < m_nRleSize; ++p)
            if (m_pData[p] < 0x80) best = std::max<int32_t>(best, m_pData[p]);
        if (best > 0) {
            const uint64_t n = GetIndexCount();
            for (uint64_t b = 0; b < blocks; ++b) {
                uint32_t at;
                std::memcpy(&at, m_pData + 8 + b * 4, 4);
                // Each block covers 2048 indexes and has its own offset, so block 2 starts at
                // index 4096 wherever the previous one ended in the stream.
                uint64_t index = b * 2048, p = start + at;
                const uint64_t blockEnd = std::min(n, index + 2048);
                uint8_t value = 0;
                while (index < blockEnd && p < m_nRleSize) {
                    const uint8_t byte = m_pData[p++];
                    uint64_t k = 1;
                    if (byte >= 0x80 && byte <= 0xFE) {
                        // The bytes 05 83 stand for five entries of 5: one from the value byte and
                        // 0x83 - 0x80 + 1 = 4 from the run.
                        k = byte - 0x80u + 1;  // that many more of the value
                    } else {
                        value = byte;
                    }
                    // The block end also bounds the run, so it can't spill into the next block's
                    // indexes. A full result ends the whole search here.
                    for (uint64_t i = 0; i < k && index < blockEnd; ++i, ++index)
                        if (value == best && index != 0 && !offer(index)) return uint16_t(best);
                }
            }
        }
    } else if (m_byStorageKind == 2 && m_pPackedBuffer) {
        std::set<uint64_t> candidates;
        best = m_pPackedBuffer->FindMaxValueIndexes(candidates, maxCount);
        if (best > 0)
            for (uint64_t index : candidates)
                if (!offer(index)) break;
        writeCache = true;
    } else if (m_pData) {
        // Bounded by the bytes really held as well as by the index count. The first pass finds the
        // maximum, the second offers its indexes, so no candidate list is needed.
        const uint64_t n = std::min(GetIndexCount(), m_nDataBytes / width);
        for (uint64_t i = 1; i < n; ++i) {
            const int32_t v = valueOf(m_pData + i * width);
            if (counts(v) && v > best) best = v;
        }
        if (best > 0)
            for (uint64_t i = 1; i < n; ++i)
                if (valueOf(m_pData + i * width) == best && !offer(i)) break;
    }
    // An empty result is not written; the reader would treat such a file as a miss anyway.
    if (bUseCache && writeCache && !result.empty()) WriteMaxMateIndexCache(uint16_t(best), result);
    return uint16_t(best);
}

// False when the folder is absent or writing throws. FindMaxMateIndexes ignores the answer, so a
// failure costs only a new search next time.
bool TGlobalRegister::WriteMaxMateIndexCache(uint16_t n, const std::set<uint64_t>& indexes) const {
    const std::filesystem::path name = GetMaxMateCacheFileName();
    std::error_code ec;
    // The folder is the user's choice: without it no cache is kept.
    if (!std::filesystem::is_directory(name.parent_path(), ec)) return false;
    std::string bytes;
    const int64_t value = int16_t(n);
    // Numbers are written byte by byte, lowest first, whatever the machine's own order: 300
    // becomes 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) bytes += char(uint8_t(uint64_t(value) >> (8 * i)));
    for (uint64_t index : indexes)
        for (int i = 0; i < 8; ++i) bytes += char(uint8_t(index >> (8 * i)));
    try {
        platform::WriteFileAtomic(name, bytes);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Returns 0xFFFF for a missing, short or outdated file and then leaves indexes untouched, since
// entries are first gathered in a local set.
uint16_t TGlobalRegister::ReadMaxMateIndexCache(std::set<uint64_t>& indexes) {
    TFilePtr f(std::fopen(GetMaxMateCacheFileName().c_str(), "rb"));
    if (!f) return 0xFFFF;
    uint8_t head[8];
    if (std::fread(head, 1, 8, f.get()) != 8) return 0xFFFF;
    const uint16_t n = uint16_t(head[0] | (head[1] << 8));
    const uint64_t count = GetIndexCount();
    std::set<uint64_t> read;
    uint8_t e[8];
    // A tail shorter than eight bytes ends the loop and is ignored.
    while (std::fread(e, 1, 8, f.get()) == 8) {
        uint64_t index = 0;
        for (int i = 7; i >= 0; --i) index = (index << 8) | e[i];
        if (index != 0 && index < count) read.insert(index);  // an index of no position is dropped
    }
    // A cache that no longer matches the data is searched again.
    if (read.empty()) return 0xFFFF;
    // Only the smallest index is checked against the register: its shown length must equal the
    // number in the file's head.
    const uint16_t answer = IsMateAtIndex(*read.begin());
    if (answer == kNoRegisterAnswer || ShownMateLength(*this, answer) != n) return 0xFFFF;
    indexes.insert(read.begin(), read.end());
    return n;
}

// ---------------------------------------------------------------- browsing

uint32_t TGlobalRegister::GotoNextMaxMatePosition(TChessboard& board, const TSmallSquareList* filter, uint32_t* skipped) {
    // The set is searched for only while empty and doesn't record its register, so it has to be
    // emptied before another register is browsed.
    if (g_setMaxMateIndexes.empty()) {
        FindMaxMateIndexes(g_setMaxMateIndexes, 2048, true);
        g_itMaxMateCursor = g_setMaxMateIndexes.begin();
    }
    for (;;) {
        if (g_itMaxMateCursor == g_setMaxMateIndexes.end()) return 0;
        // The cursor moves on before the index is tried, so rejected entries are passed for good
        // and a shown one lies just behind it. At the end 0 is returned and the cursor stays.
        const uint64_t index = *g_itMaxMateCursor++;
        if (!ShowIndex(*this, index, board, filter)) {
            if (skipped) ++*skipped;
            continue;
        }
        return ShownMateLength(*this, IsMateAtIndex(index));
    }
}

uint32_t TGlobalRegister::GotoPreviousMaxMatePosition(TChessboard& board, const TSmallSquareList* filter,
                                                      uint32_t* skipped) {
    bool fresh = false;
    if (g_setMaxMateIndexes.empty()) {
        FindMaxMateIndexes(g_setMaxMateIndexes, 2048, true);
        g_itMaxMateCursor = g_setMaxMateIndexes.end();
        fresh = true;
    }
    const auto begin = g_setMaxMateIndexes.begin();
    for (;;) {
        // Fresh from the end the last element comes first; afterwards the one
        // before the element last shown.
        if (g_setMaxMateIndexes.empty()) return 0xFFFFFFFF;
        // Nothing lies before the element last shown, or nothing was shown yet. The cursor stays,
        // and the answer differs from the 0 that the forward step gives at its end.
        if (!fresh && (g_itMaxMateCursor == begin || std::prev(g_itMaxMateCursor) == begin)) return 0xFFFFFFFF;
        // With the set 3, 8, 12 and 12 just shown, the cursor is at the end; two steps back is 8,
        // and the cursor is then put on 12, just after it.
        const auto candidate = fresh ? std::prev(g_itMaxMateCursor) : std::prev(g_itMaxMateCursor, 2);
        fresh = false;
        g_itMaxMateCursor = std::next(candidate);
        if (!ShowIndex(*this, *candidate, board, filter)) {
            if (skipped) ++*skipped;
            continue;
        }
        return ShownMateLength(*this, IsMateAtIndex(*candidate));
    }
}

// Lets the next forward step show the same element again; at the beginning it does nothing.
void StepMaxMateCursorBack() {
    if (g_itMaxMateCursor != g_setMaxMateIndexes.begin()) --g_itMaxMateCursor;
}

// ---------------------------------------------------------------- related types

uint16_t FindMaxMateOfTypeString(const std::string& text, const TChessboard& record) {
    return MaxMateOfMen(text, record);
}

// Tries promotions first, then captures, and returns the largest mate among them; types without a
// register count as 0.
uint16_t FindMaxMateOfSuccessorTypes(const TGlobalRegister& reg, const TChessboard& record) {
    const std::string& name = reg.m_strType;
    uint16_t best = 0;
    for (const auto& [pawn, pieces] : {std::pair<char, const char*>{'P', "BRQN"}, {'p', "brqn"}}) {
        // Replacing the first pawn of a colour is enough for the material: "QPP" gives "QBP",
        // "QRP", "QQP" and "QNP".
        const size_t at = name.find(pawn);
        if (at == std::string::npos) continue;
        for (const char* p = pieces; *p; ++p) {
            std::string promoted = name;
            promoted[at] = *p;
            best = std::max(best, FindMaxMateOfTypeString(promoted, record));
        }
    }
    const unsigned e = unsigned(name.size());
    // Each choice of e - 1 letters leaves out one man: "QRp" leads to "QR", "Qp" and "Rp". The
    // upper bound matches the array, and a single man would leave an empty type.
    if (e > 1 && e <= 8) {
        uint8_t a[8];
        for (unsigned i = 0; i + 1 < e; ++i) a[i] = uint8_t(i);
        const TChessboard blank;
        do {
            std::string chosen;
            for (unsigned i = 0; i + 1 < e; ++i) chosen += name[a[i]];
            best = std::max(best, MaxMateOfMen(chosen, blank));
        } while (NextCombination(e, e - 1, a));
    }
    return best;
}

uint16_t FindMaxMateOfCustomSubtypes(const TGlobalRegister& reg, const TChessboard& record,
                                     const std::set<uint8_t>& fixedSquares) {
    // Items: the squares of the free black pawns' zone tops, then the fixed squares.
    std::vector<uint8_t> items;
    const std::string& name = reg.m_strType;
    for (size_t i = 0; i < name.size() && name[i] != '+'; ++i) {
        if (name[i] == '(') {
            // Together with the loop's own step this passes the four characters of a group such as
            // "(e4)", so its file letter isn't read as a man.
            i += 3;
            continue;
        }
        if (name[i] != 'p') continue;
        // The length test comes first and makes the two characters read below exist. "p(e6)"
        // yields file 4 and rank 5, both counted from 0.
        if (i + 4 >= name.size() || name[i + 1] != '(') throw std::string("Not implemented yet!!!");
        items.push_back(SquareOf(unsigned(name[i + 2] - 'a') & 7, unsigned(name[i + 3] - '1') & 7));
    }
    items.insert(items.end(), fixedSquares.begin(), fixedSquares.end());
    uint16_t best = 0;
    const unsigned count = unsigned(items.size());
    // Tries every non-empty subset of the squares, largest first: three items give 1 + 3 + 3 = 7
    // boards. The work doubles with each further item; without items the loop is not entered.
    for (unsigned l = std::min(count, 64u); l >= 1; --l) {
        std::vector<uint8_t> a(l);
        for (unsigned i = 0; i < l; ++i) a[i] = uint8_t(i);
        do {
            TChessboard board = record;
            for (unsigned i = 0; i < l; ++i) board.m_aBoard[items[a[i]]] = 0;
            // In a do-while, continue goes to the condition, so the next combination is still
            // taken.
            if (!board.RebuildDerivedFields(false)) continue;
            best = std::max(best, MaxMateOfBoard(board, [](TChessboard& b) { return FindGlobalRegister(b); }));
        } while (NextCombination(count, l, a.data()));
    }
    return best;
}

// Raises the rightmost position that isn't at its highest value i + n - k, and refills those after
// it in ascending order. For n = 4, k = 2, {0, 3} becomes {1, 2}, and {2, 3} is the last. The
// caller starts with 0, 1, 2 and so on.
bool NextCombination(unsigned n, unsigned k, uint8_t* a) {
    int i = int(k) - 1;
    while (i >= 0 && a[i] >= unsigned(i) + n - k) a[i--] = 0;
    if (i < 0) return false;
    ++a[i];
    for (unsigned j = unsigned(i) + 1; j < k; ++j)
        if (a[j] <= a[i]) a[j] = uint8_t(a[j - 1] + 1);
    return true;
}
