#pragma once
// TGlobalRegister: the precalculated mate data of one position type. For
// every index of the type (the position's men after folding the board by its
// symmetries) one entry says whether White, to move, mates and in how many
// moves: 0 no mate (also every index of no legal position), n a mate in n,
// 255 not generated (one-byte entries). Entry 0 is never a position; its
// byte is the data file's flags byte.
//
// Storage, one mode at a time: a plain array in memory, a data file read
// index by index, a 2-bit status map (while a type is generated), a packed
// random-access buffer, or a run-length image.
//
// Registers are created and loaded by the finders (register_cache.h) and
// read by any number of threads: IsMateByIndex locks only where it must
// (disk reads share g_csRegisterFileRead; the packed buffer locks itself).
// Readers never trust a file: an index outside the data answers 0xFFFF.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "platform/spin_lock.h"

class CMappingCombinationIndexIntoSetBase;
namespace RandomAccessLZWBuffer {
class CRandomAccessPackedBufferBase;
}
using RandomAccessLZWBuffer::CRandomAccessPackedBufferBase;

// Answer of IsMateByIndex for no data.
inline constexpr uint16_t kNoRegisterAnswer = 0xFFFF;

// Data file forms (Part of the file name after ".precalc").
enum : int { FORM_PLAIN = 0, FORM_LZ4 = 1, FORM_PACKED_LZW = 2, FORM_PACKED_LZ4 = 3 };

// Flags byte (byte 0 of a plain or details file; the flags of packed files).
enum : uint8_t { FLAG_PAWNS_ON_48 = 0x01, FLAG_GROUPED = 0x02, FLAG_TWO_BYTE_ENTRIES = 0x04 };

class TGlobalRegister {
public:
    TGlobalRegister();                        // no type (the precalculation command's scratch register)
    explicit TGlobalRegister(uint64_t typeCode);  // an ordinary type
    // A custom type: the text is built from the position and its static
    // squares (free black pawns with their zones unless omitted).
    TGlobalRegister(uint64_t typeCode, const TChessboard& board, const std::set<uint8_t>& fixedSquares,
                    bool omitPawnZones = false);
    ~TGlobalRegister();
    TGlobalRegister(const TGlobalRegister&) = delete;
    TGlobalRegister& operator=(const TGlobalRegister&) = delete;

    // --- state
    bool IsLoaded() const { return m_bLoaded; }
    bool IsReadFromDisk() const { return m_pReadFile != nullptr; }
    CRandomAccessPackedBufferBase* GetPackedBuffer() const { return m_pPackedBuffer.get(); }
    bool IsPacked() const { return m_byStorageKind != 0; }
    // Neither read index by index from disk nor a packed buffer kept on disk.
    bool IsInMemory() const;
    bool IsCustomType() const { return !m_setFixedSquares.empty(); }
    uint8_t GetNumberOfPieces() const;
    uint8_t GetPawnLetterFlags(uint8_t* flags) const;
    uint64_t GetIndexCount() const;
    uint64_t GetMemorySize() const;
    void ComputeIndexWeights(uint64_t* weights) const;
    bool BuildGroupMappings();

    // --- index of a position (ordinary and custom types)
    uint64_t GetIndexWithoutPawns(const TChessboard& board) const;
    uint64_t GetIndexWithPawns(const TChessboard& board) const;
    uint64_t GetCustomTypeIndex(const TChessboard& board) const;
    uint8_t FindCustomLetterSquare(const TChessboard& board, unsigned k) const;
    // Puts the fixed men on `squares` and lists their squares; false on a
    // square already listed or a text without '+'.
    bool PlaceFixedPieces(uint8_t* squares, TSquareList& occupied) const;

    // --- index to board: squares, king coordinates and (tracking forms) the
    // tracked white squares; false when the index stands for no position.
    bool SetBoardByIndexWithPawns(uint64_t index, TChessboard& board) const;
    bool SetBoardByIndex(uint64_t index, TChessboard& board) const;
    bool SetBoardByIndexWithPawnsUntracked(uint64_t index, TChessboard& board) const;
    bool SetBoardByIndexUntracked(uint64_t index, TChessboard& board) const;
    // The same for every type (custom ones included), squares and kings only.
    bool IndexToSquaresWithPawns(uint64_t index, TChessboard& board) const;
    bool IndexToSquares(uint64_t index, TChessboard& board) const;

    // --- entries
    // 2n - 1 for a mate in n, 0 no mate, 0xFFFF not generated or unreadable;
    // the raw status 0..3 in status-map mode.
    uint16_t IsMateByIndex(const TChessboard& board);
    uint16_t IsMateAtIndex(uint64_t index);
    void SetMateByIndex(uint64_t index, int16_t value);
    bool FlushBitData(bool bFlushingPair);

    // --- files and loading
    std::filesystem::path GetFileName(int form, bool bDetails, bool bPrecalcPath) const;
    std::filesystem::path GetMaxMateCacheFileName() const;
    bool Load(bool bGenerating, bool bPreferMemory);
    bool LoadLz4File(const std::filesystem::path& name);
    bool LoadPackedLzwFile(const std::filesystem::path& name, bool bOnDisk, bool bGenerating);
    void OfferRecompression(const std::filesystem::path& name, int level);
    bool PackSimpleRle(const std::filesystem::path& name);

    // --- longest mates
    uint16_t FindMaxMateIndexes(std::set<uint64_t>& result, uint32_t maxCount, bool bUseCache);
    bool WriteMaxMateIndexCache(uint16_t n, const std::set<uint64_t>& indexes) const;
    uint16_t ReadMaxMateIndexCache(std::set<uint64_t>& indexes);
    bool HasRepeatedLetters() const;
    uint32_t GotoNextMaxMatePosition(TChessboard& board, const TSmallSquareList* filter, uint32_t* skipped);
    uint32_t GotoPreviousMaxMatePosition(TChessboard& board, const TSmallSquareList* filter, uint32_t* skipped);

    // --- the record (public: the make-moves, the generator and the window read it)
    std::string m_strFileName;  // explicit data file, relative to the start-up directory
    std::string m_strType;
    uint64_t m_nTypeCode = 0;
    uint8_t m_abPawnLetter[8] = {};
    uint64_t m_anIndexWeights[8] = {};
    bool m_bLoaded = false;
    bool m_bHasPawns = false;
    bool m_bPawnsOn48Squares = true;
    bool m_bHasXLetter = false;
    bool m_bGroupedPieces = false;
    std::vector<std::unique_ptr<CMappingCombinationIndexIntoSetBase>> m_vecGroupMappers;
    std::vector<uint8_t> m_vecGroupSizes;
    std::vector<uint64_t> m_vecGroupCounts;
    std::FILE* m_pReadFile = nullptr;
    bool m_bGenerating = false;
    bool m_bStatusMap = false;
    std::FILE* m_pWriteFile = nullptr;
    platform::CriticalSection m_csQueue{2000};
    std::vector<uint64_t> m_vecQueuedIndexes;
    std::vector<uint16_t> m_vecQueuedValues;
    std::vector<uint64_t> m_vecFlushIndexes;
    std::vector<uint16_t> m_vecFlushValues;
    platform::CriticalSection m_csFlush{0};
    uint64_t m_nWriteFilePos = 0;
    uint8_t m_byEntryWidth = 1;
    uint8_t m_byStorageKind = 0;  // 0 plain (also status map, disk), 1 run-length image, 2 packed buffer
    uint32_t m_nRleSize = 0;
    std::unique_ptr<CRandomAccessPackedBufferBase> m_pPackedBuffer;
    bool m_bOmitPawnZones = false;
    uint8_t* m_pData = nullptr;  // malloc'ed
    std::set<uint8_t> m_setFixedSquares;
    uint8_t* m_pSquareRemap = nullptr;  // 64 bytes, malloc'ed

    // Bounds of what was read: bytes of m_pData and of the file behind
    // m_pReadFile. Nothing beyond them is ever read.
    uint64_t m_nDataBytes = 0;
    uint64_t m_nReadFileBytes = 0;

private:
    struct TCustomLetter {
        char m_chLetter;
        uint8_t m_byGroupSquare;  // top of a free black pawn's zone; 255 none
    };
    void InitFromName();
    void ParseCustomLetters();
    uint64_t CustomRadix(const TCustomLetter& letter) const;
    template <bool Pawns>
    uint64_t OrdinaryIndex(const TChessboard& board) const;
    template <bool Pawns, bool Tracked>
    bool DecodeOrdinary(uint64_t index, TChessboard& board) const;
    bool DecodeCustom(uint64_t index, TChessboard& board) const;
    void FreeData();

    std::vector<TCustomLetter> m_vCustomLetters;
    std::vector<uint8_t> m_vFreeSquares;  // custom types: the free squares by number
};

// Queues one entry write of the details or data file; writes a batch of
// 16384 when the queue is full. False only when that write failed.
bool SetBitData(TGlobalRegister& reg, uint64_t index, uint16_t value);

// Every seek-and-read of a data file read index by index.
extern platform::CriticalSection g_csRegisterFileRead;
// Every change of a 2-bit status map.
extern platform::CriticalSection g_csStatusMap;
