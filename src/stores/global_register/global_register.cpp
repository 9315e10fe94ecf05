/*
 * Sets up the record of one position type and reads and writes its mate entries. The type's text
 * comes first: from it follow the pawn flags, the index weights and the number of indexes. Lookups
 * then turn an index into an entry through whichever storage is active, with a bounds test before
 * data is touched, and bring stored values to one answer form. Writes go either straight into
 * memory or through a queue that is emptied to the write file in batches, with one lock for the
 * queue and one for the batch being written.
 */
#include "stores/global_register/global_register.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "stores/global_register/combination_index.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/position_type.h"

// One lock for all registers: disk lookups in different types also wait for each other.
platform::CriticalSection g_csRegisterFileRead(4000);
platform::CriticalSection g_csStatusMap(4000);

namespace {

constexpr size_t kBitDataBatch = 16384;

bool IsPawnLetter(char ch) { return ch == 'P' || ch == 'p'; }

// Entries in memory may be fixed by one thread while others read them (the
// verification stores corrected lengths as it goes): every access of the
// data is an atomic one.
uint8_t LoadByte(uint8_t* p) { return std::atomic_ref<uint8_t>(*p).load(std::memory_order_relaxed); }
uint32_t LoadWord(uint8_t* p) {
    // std::atomic_ref needs an aligned object, so a word at an odd address is put together from
    // two byte loads, low byte first.
    if (reinterpret_cast<uintptr_t>(p) % alignof(uint16_t) == 0)
        return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(p)).load(std::memory_order_relaxed);
    return uint32_t(LoadByte(p)) | (uint32_t(LoadByte(p + 1)) << 8);
}

// The answer for a stored value: 2n - 1 for a mate in n. One-byte 255 is not
// generated; a value whose answer would not fit 16 bits is no mate length
// any file of this program holds, so it counts as unknown too.
uint16_t AnswerOfStoredValue(uint32_t v, uint8_t width) {
    if (v == 0) return 0;
    if (width == 1 && v == 255) return kNoRegisterAnswer;
    // The largest length accepted, 0x7FFF, answers 65533. 0x8000 would give 65535, which is
    // kNoRegisterAnswer itself.
    if (v >= 0x8000) return kNoRegisterAnswer;
    return uint16_t(2 * v - 1);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TGlobalRegister::TGlobalRegister() : m_bPawnsOn48Squares(false), m_bOmitPawnZones(true) {}

TGlobalRegister::TGlobalRegister(uint64_t typeCode) {
    m_strType = PositionTypeNameOfCode(typeCode);
    m_nTypeCode = typeCode;
    InitFromName();
}

// The fixed squares must be in the member set before InitFromName runs, because IsCustomType tests
// that set. The remap table and m_vFreeSquares are inverse to each other: with squares 0 and 2
// fixed, square 1 gets number 0 and square 3 number 1, while fixed squares hold 255.
TGlobalRegister::TGlobalRegister(uint64_t typeCode, const TChessboard& board, const std::set<uint8_t>& fixedSquares,
                                 bool omitPawnZones)
    : m_bOmitPawnZones(omitPawnZones), m_setFixedSquares(fixedSquares) {
    TSquareList S;
    S.Clear();
    for (uint8_t s : fixedSquares) S.AddUnique(s);
    m_strType = GetCustomPosTypeString(board, S, omitPawnZones);
    m_nTypeCode = typeCode;
    m_pSquareRemap = static_cast<uint8_t*>(std::malloc(64));
    if (!m_pSquareRemap) throw std::bad_alloc();
    uint8_t next = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_setFixedSquares.count(s)) {
            m_pSquareRemap[s] = 255;
        } else {
            m_pSquareRemap[s] = next++;
            m_vFreeSquares.push_back(s);
        }
    }
    InitFromName();
}

// The register owns both streams and both malloc'ed blocks. Copying is deleted, so each is
// released once.
TGlobalRegister::~TGlobalRegister() {
    if (m_pReadFile) std::fclose(m_pReadFile);
    if (m_pWriteFile) std::fclose(m_pWriteFile);
    std::free(m_pData);
    std::free(m_pSquareRemap);
}

// Derives the type's properties from m_strType and resets the storage to one-byte plain entries
// without grouping. The weights come last since they read the pawn flags and the grouping flag.
// Turning grouping on later changes the weights, so they must then be computed again.
void TGlobalRegister::InitFromName() {
    m_bHasXLetter = m_strType.find_first_of("Xx") != std::string::npos;
    if (IsCustomType()) {
        ParseCustomLetters();
        for (size_t i = 0; i < m_vCustomLetters.size() && i < 8; ++i)
            m_abPawnLetter[i] = IsPawnLetter(m_vCustomLetters[i].m_chLetter);
    } else {
        for (size_t i = 0; i < m_strType.size() && i < 8; ++i) m_abPawnLetter[i] = IsPawnLetter(m_strType[i]);
    }
    m_bHasPawns = false;
    for (uint8_t f : m_abPawnLetter) m_bHasPawns = m_bHasPawns || f;
    m_bPawnsOn48Squares = true;
    // An ordinary type of six or more men starts in status-map mode, and while the flag is set the
    // map takes precedence over m_byStorageKind in lookups and writes.
    m_bStatusMap = !IsCustomType() && m_strType.size() + 2 >= 6;
    m_byEntryWidth = 1;
    m_byStorageKind = 0;
    m_bGroupedPieces = false;
    m_vecGroupMappers.clear();
    m_vecGroupMappers.resize(m_strType.size());
    m_vecGroupSizes.assign(m_strType.size(), 0);
    m_vecGroupCounts.assign(m_strType.size(), 0);
    ComputeIndexWeights(m_anIndexWeights);
}

// Reads the free men up to the '+'. A black pawn with a zone is written as "p(e7)" and becomes one
// letter carrying the zone's top square. If the square is out of range the letter keeps 255, yet
// the parentheses are still skipped.
void TGlobalRegister::ParseCustomLetters() {
    m_vCustomLetters.clear();
    for (size_t i = 0; i < m_strType.size() && m_strType[i] != '+'; ++i) {
        const char ch = m_strType[i];
        TCustomLetter letter{ch, 255};
        if (ch == 'p' && i + 4 < m_strType.size() && m_strType[i + 1] == '(' && m_strType[i + 4] == ')') {
            const char f = m_strType[i + 2], r = m_strType[i + 3];
            if (f >= 'a' && f <= 'h' && r >= '1' && r <= '8')
                letter.m_byGroupSquare = SquareOf(unsigned(f - 'a'), unsigned(r - '1'));
            i += 4;  // "(e7)"
        }
        m_vCustomLetters.push_back(letter);
    }
}

// With the sizes at 0, the bounds tests of the lookups turn away each index until new data is in
// place. The packed buffer and the open files are left alone.
void TGlobalRegister::FreeData() {
    std::free(m_pData);
    m_pData = nullptr;
    m_nDataBytes = 0;
    m_nRleSize = 0;
}

// ---------------------------------------------------------------- the type

bool TGlobalRegister::IsInMemory() const {
    if (m_pReadFile) return false;
    if (m_byStorageKind == 2 && m_pPackedBuffer && m_pPackedBuffer->IsOnDisk()) return false;
    return true;
}

uint8_t TGlobalRegister::GetNumberOfPieces() const {
    if (IsCustomType()) return uint8_t(m_vCustomLetters.size() + m_setFixedSquares.size());
    return uint8_t(m_strType.size() + 2);
}

// Fills up to eight flags, one per letter, and returns how many of them are pawns.
uint8_t TGlobalRegister::GetPawnLetterFlags(uint8_t* flags) const {
    uint8_t n = 0;
    const size_t letters = IsCustomType() ? m_vCustomLetters.size() : m_strType.size();
    for (size_t i = 0; i < letters && i < 8; ++i) {
        flags[i] = m_abPawnLetter[i];
        n = uint8_t(n + m_abPawnLetter[i]);
    }
    return n;
}

// Number of squares a free man can take. Without a zone that is each square not fixed. A zone
// starts with its top square and goes down the file until a fixed man blocks it: top 52 with a
// fixed man on 28 counts 52, 44 and 36, so 3.
uint64_t TGlobalRegister::CustomRadix(const TCustomLetter& letter) const {
    if (letter.m_byGroupSquare == 255) return 64 - m_setFixedSquares.size();
    uint64_t radix = 1;
    for (int s = int(letter.m_byGroupSquare) - 8; s > 0; s -= 8) {
        if (m_setFixedSquares.count(uint8_t(s))) break;
        ++radix;
    }
    return radix;
}

uint64_t TGlobalRegister::GetIndexCount() const {
    if (IsCustomType()) {
        uint64_t count = 1;
        for (const TCustomLetter& letter : m_vCustomLetters) count *= CustomRadix(letter);
        return count;
    }
    const unsigned men = unsigned(m_strType.size()) + 2;
    const bool pawnBase = m_strType.find_first_of("PpXx") != std::string::npos;
    uint64_t count = pawnBase ? 32 : 10;
    for (unsigned i = 1; i < men; ++i) count *= 64;
    // Each pawn has 48 squares instead of 64, a factor of 3/4. The division is exact because the
    // count still holds a factor 64 for that pawn.
    if (m_bHasPawns && m_bPawnsOn48Squares)
        for (char ch : m_strType)
            if (IsPawnLetter(ch)) count = count * 3 / 4;
    if (m_bHasXLetter) count /= 8;
    if (m_bGroupedPieces)
        for (size_t i = 0; i < m_vecGroupMappers.size(); ++i)
            if (m_vecGroupMappers[i]) {
                uint64_t f = 1;
                for (unsigned e = 0; e < m_vecGroupSizes[i]; ++e) f *= IsPawnLetter(m_strType[i]) ? 48 : 64;
                count = count / f * m_vecGroupCounts[i];
            }
    return count;
}

uint64_t TGlobalRegister::GetMemorySize() const {
    if (m_pReadFile) return 0;
    if (IsCustomType() || m_strType.size() + 2 < 5) return GetIndexCount();
    switch (m_byStorageKind) {
    case 1: return m_nRleSize;
    case 2: return m_pPackedBuffer ? m_pPackedBuffer->GetMemoryUsage() : 0;
    // A status takes two bits, so four indexes share a byte.
    default: return m_bStatusMap ? GetIndexCount() / 4 : GetIndexCount() * m_byEntryWidth;
    }
}

// Gives each man the factor of its digit in the index. The last two slots are the base digit and
// the 64-valued digit above it; the letters follow from the last to the first, each weight being
// the next letter's weight times that letter's radix. For two pieces without pawns the weights are
// 40960, 640, 10 and 1. Custom types and more than eight men leave the array untouched.
void TGlobalRegister::ComputeIndexWeights(uint64_t* w) const {
    if (m_strType.find('+') != std::string::npos) return;
    const int n = int(m_strType.size()) + 2;
    if (n > 8) return;
    const uint64_t kingBase = m_bHasPawns ? 32 : 10;
    w[n - 1] = 1;
    w[n - 2] = kingBase;
    for (int i = 0; i <= n - 3; ++i) w[i] = 64 * kingBase;
    for (int k = n - 4; k >= 0; --k) {
        if (m_bGroupedPieces && m_strType[size_t(k) + 1] == m_strType[size_t(k)]) {
            // A mapped run is a single digit, so its members keep one common weight and only the
            // letters before the run are multiplied by its count. In a type QPPP the pawns keep 64
            // * 32 = 2048 and the queen gets 2048 * 17296.
            int j = k;
            while (j > 0 && m_strType[size_t(j) - 1] == m_strType[size_t(k)]) --j;
            if (m_vecGroupMappers[size_t(j)]) {
                for (int i = 0; i < j; ++i) w[i] *= m_vecGroupCounts[size_t(j)];
                k = j - 1;  // the loop's step takes it on to j - 2
                continue;
            }
        }
        const uint64_t radix = m_abPawnLetter[k + 1] ? 48 : 64;
        for (int i = 0; i <= k; ++i) w[i] *= radix;
    }
}

// Finds runs of two to five equal letters and stores mapping, size and count at the run's first
// letter; the other places stay null and 0. It only reports whether a run exists and does not set
// m_bGroupedPieces.
bool TGlobalRegister::BuildGroupMappings() {
    const size_t L = m_strType.size();
    m_vecGroupMappers.clear();
    m_vecGroupMappers.resize(L);
    m_vecGroupSizes.assign(L, 0);
    m_vecGroupCounts.assign(L, 0);
    if (L + 2 < 6 || IsCustomType()) return false;
    bool found = false;
    for (size_t i = 0; i + 1 < L;) {
        if (m_strType[i] != m_strType[i + 1]) {
            ++i;
            continue;
        }
        unsigned k = 2;
        while (k < 5 && i + k < L && m_strType[i + k] == m_strType[i]) ++k;
        m_vecGroupMappers[i] = CreateCombinationMapping(IsPawnLetter(m_strType[i]), k);
        m_vecGroupSizes[i] = uint8_t(k);
        m_vecGroupCounts[i] = m_vecGroupMappers[i]->GetCount();
        found = true;
        i += k;
    }
    return found;
}

// ---------------------------------------------------------------- entries

uint16_t TGlobalRegister::IsMateByIndex(const TChessboard& board) {
    return IsMateAtIndex(m_bHasPawns ? GetIndexWithPawns(board) : GetIndexWithoutPawns(board));
}

uint16_t TGlobalRegister::IsMateAtIndex(uint64_t index) {
    const uint8_t width = m_byEntryWidth == 2 ? 2 : 1;
    if (m_pReadFile) {
        // The first test keeps index * width + width from overflowing, so the second can compare
        // it with the file size.
        if (index > (UINT64_MAX - 2) / width || index * width + width > m_nReadFileBytes) return kNoRegisterAnswer;
        uint8_t bytes[2] = {0, 0};
        {
            // Seek and read share the stream's position, so no other reader may come between them.
            std::lock_guard<platform::CriticalSection> lock(g_csRegisterFileRead);
            if (std::fseek(m_pReadFile, long(index * width), SEEK_SET) != 0) return kNoRegisterAnswer;
            if (std::fread(bytes, 1, width, m_pReadFile) != width) return kNoRegisterAnswer;
        }
        return AnswerOfStoredValue(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8), width);
    }
    if (m_bStatusMap) {
        if (!m_pData || index / 4 >= m_nDataBytes) return kNoRegisterAnswer;
        // The raw status is returned here, not a 2n - 1 answer. Index 5 lies in byte 1, bits 2 and
        // 3.
        return uint16_t((LoadByte(m_pData + index / 4) >> (2 * (index % 4))) & 3);
    }
    switch (m_byStorageKind) {
    case 0: break;
    case 1: {
        // Run-length image: u32 size, u32 B, B block offsets, the stream.
        if (!m_pData || m_nRleSize < 8) return kNoRegisterAnswer;
        uint32_t blocks;
        std::memcpy(&blocks, m_pData + 4, 4);
        // Each block holds 2048 entries and is decoded from its own start, so a lookup never walks
        // through earlier blocks.
        const uint64_t block = index / 2048, wanted = index % 2048;
        const uint64_t streamStart = 8 + uint64_t(blocks) * 4;
        if (block >= blocks || streamStart > m_nRleSize) return kNoRegisterAnswer;
        uint32_t at;
        std::memcpy(&at, m_pData + 8 + block * 4, 4);
        uint64_t p = streamStart + at, c = 0;
        uint32_t value = 0;
        for (;;) {
            if (p >= m_nRleSize) return kNoRegisterAnswer;
            // Bytes 0x80 to 0xFE repeat the current value b - 0x80 + 1 times; other bytes are a
            // new value for one entry. In the stream 3, 0x82, 0 the 3 is entry 0, the 0x82 covers
            // entries 1 to 3 and the 0 is entry 4. A block that opens with a repeat yields zeros.
            const uint8_t b = m_pData[p++];
            if (b >= 0x80 && b <= 0xFE)
                c += b - 0x80;
            else
                value = b;
            if (c >= wanted) break;
            ++c;
        }
        return AnswerOfStoredValue(value, 1);
    }
    case 2: {
        uint16_t v;
        if (!m_pPackedBuffer || !m_pPackedBuffer->TryGet(index, false, v)) return kNoRegisterAnswer;
        // The element size decides whether 255 means not generated, as it does for 8-bit elements
        // only.
        if (m_pPackedBuffer->GetElementSize() == 8) return AnswerOfStoredValue(v, 1);
        return AnswerOfStoredValue(v, 2);
    }
    default: throw std::string("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
    }
    if (!m_pData || index > (UINT64_MAX - 2) / width || index * width + width > m_nDataBytes) return kNoRegisterAnswer;
    uint8_t* e = m_pData + index * width;
    return AnswerOfStoredValue(width == 2 ? LoadWord(e) : LoadByte(e), width);
}

void TGlobalRegister::SetMateByIndex(uint64_t index, int16_t value) {
    if (m_bStatusMap) {
        if (!m_pData || index / 4 >= m_nDataBytes) return;
        std::lock_guard<platform::CriticalSection> lock(g_csStatusMap);
        // Bits are only ever added: 1 followed by 2 leaves 3, and writing 0 changes nothing. The
        // atomic form is needed because lookups read the byte without taking the lock.
        std::atomic_ref<uint8_t>(m_pData[index / 4])
            .fetch_or(uint8_t((uint16_t(value) & 3) << (2 * (index % 4))), std::memory_order_relaxed);
        return;
    }
    if (m_byStorageKind == 2 && m_pPackedBuffer) {
        m_pPackedBuffer->Update(index, uint16_t(value));
        return;
    }
    const uint8_t width = m_byEntryWidth == 2 ? 2 : 1;
    if (!m_pData || index > (UINT64_MAX - 2) / width || index * width + width > m_nDataBytes) return;
    uint8_t* e = m_pData + index * width;
    if (width == 2) {
        if (reinterpret_cast<uintptr_t>(e) % alignof(uint16_t) == 0) {
            std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(e)).store(uint16_t(value), std::memory_order_relaxed);
            return;
        }
        std::atomic_ref<uint8_t>(e[1]).store(uint8_t(uint16_t(value) >> 8), std::memory_order_relaxed);
    }
    std::atomic_ref<uint8_t>(e[0]).store(uint8_t(value), std::memory_order_relaxed);
}

// ---------------------------------------------------------------- write queue

bool SetBitData(TGlobalRegister& reg, uint64_t index, uint16_t value) {
    for (;;) {
        std::unique_lock<platform::CriticalSection> queue(reg.m_csQueue);
        if (reg.m_vecQueuedIndexes.size() < kBitDataBatch) {
            reg.m_vecQueuedIndexes.push_back(index);
            reg.m_vecQueuedValues.push_back(value);
            return true;
        }
        // Taken while the queue lock is still held, so the flush pair cannot be overwritten before
        // the previous batch is out. Any further code that needs both locks must take them in this
        // order.
        std::lock_guard<platform::CriticalSection> flush(reg.m_csFlush);
        reg.m_vecFlushIndexes.assign(reg.m_vecQueuedIndexes.begin(), reg.m_vecQueuedIndexes.end());
        reg.m_vecFlushValues.assign(reg.m_vecQueuedValues.begin(), reg.m_vecQueuedValues.end());
        reg.m_vecQueuedIndexes.clear();
        reg.m_vecQueuedValues.clear();
        queue.unlock();
        // Queueing goes on while the batch is written.
        if (!reg.FlushBitData(true)) return false;
    }
}

bool TGlobalRegister::FlushBitData(bool bFlushingPair) {
    const std::vector<uint64_t>& indexes = bFlushingPair ? m_vecFlushIndexes : m_vecQueuedIndexes;
    const std::vector<uint16_t>& values = bFlushingPair ? m_vecFlushValues : m_vecQueuedValues;
    // Without a write file the call succeeds only if there was nothing to write.
    if (!m_pWriteFile) return indexes.empty();
    const unsigned width = m_byEntryWidth == 2 ? 2 : 1;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint64_t offset = indexes[i] * width;
        // Relative seeks from the tracked position: no position query per entry.
        if (std::fseek(m_pWriteFile, long(int64_t(offset - m_nWriteFilePos)), SEEK_CUR) != 0) return false;
        const uint8_t bytes[2] = {uint8_t(values[i]), uint8_t(values[i] >> 8)};
        const size_t written = std::fwrite(bytes, 1, width, m_pWriteFile);
        if (written == 0) return false;
        m_nWriteFilePos = offset + written;
    }
    // The entries stay in their vectors; SetBitData replaces the flush pair with the next batch,
    // while a direct flush of the queue leaves the queue filled.
    return true;
}
