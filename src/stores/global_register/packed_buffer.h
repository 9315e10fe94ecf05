#pragma once
// Random-access packed arrays of register entries (1 or 2 bytes each): the
// entries are cut into blocks of 8192 or 16384 elements, each block LZW-coded
// on its own, and one element is read by decoding its block only up to it.
//
// The .packed.lzw file (little-endian) is the image itself:
//   0  u64  image size = file size; bit 63 set for the plain dictionary
//   8  u64  element count
//   16 u32  elements per block (8192 or 16384)
//   20 u32  header value
//   24 u16  flags (the register's flags word; bit 2: two-byte elements)
//   26 u16, 28 u32  zero
//   32 u64 x blocks  file offset of each block's stream, then the streams.
//
// Readers (8 decode slots, locking) serve up to 8 threads at once; a ninth
// waits for a free slot. Block reads from disk of all buffers are one at a
// time (g_csPackedDiskRead); decoding runs outside that lock. Load, Pack,
// PackFromFile and Save must not run while others read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "platform/spin_lock.h"

namespace RandomAccessLZWBuffer {

inline constexpr uint64_t kPlainDictionaryBit = uint64_t(1) << 63;
inline constexpr uint32_t kPackedHeaderBytes = 32;

class CRandomAccessPackedBufferBase {
public:
    virtual ~CRandomAccessPackedBufferBase() = default;

    // Reads a .packed.lzw file; with bOnDisk (or when the image cannot be
    // had) only the header and block table, keeping the file open. Refuses
    // a file whose header or table does not fit its size.
    virtual bool Load(const std::filesystem::path& file, bool bOnDisk) = 0;
    // Writes the image with these flags (through the atomic writer).
    virtual bool Save(const std::filesystem::path& file, bool bCallOnSave, uint16_t flags) = 0;
    // The element, or the not-generated marker (255, 0xFFFF) for an index
    // beyond the elements or a block that does not decode.
    virtual uint16_t Get(uint64_t index, bool bWholeBlock) = 0;
    // The element in `value`; false for an index beyond the elements or a
    // block that does not decode.
    virtual bool TryGet(uint64_t index, bool bWholeBlock, uint16_t& value) = 0;
    // Throws: no instance changes an element in place.
    virtual void Update(uint64_t index, uint16_t value) = 0;
    // A new malloc'ed array of all elements (the caller frees it) and its
    // count; null and 0 on failure.
    virtual std::pair<void*, uint64_t> Unpack() = 0;
    // The largest element below the not-generated marker over all indexes
    // but 0; up to `limit` indexes holding it go into the set.
    virtual uint16_t FindMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) = 0;
    // A new image from `count` elements (repeated `repeat` times).
    virtual bool Pack(uint64_t count, const void* elements, bool bShrink, uint32_t reservePerBlock,
                      uint32_t reserveAtEnd, uint32_t repeat) = 0;
    virtual uint64_t GetPackedSize() const = 0;
    virtual uint64_t GetMemoryUsage() const = 0;
    virtual void OnSave(const std::filesystem::path&, bool, uint16_t) {}
    virtual void ResetCache() {}
    virtual void SetHeaderValue(uint32_t value) = 0;
    virtual uint32_t GetHeaderValue() const = 0;
    virtual uint32_t GetBlockSize() const = 0;
    virtual bool IsOnDisk() const = 0;
    // Packs `count` elements read from `source` (at its position) into the
    // file `output`, 2^29 elements at a time.
    virtual bool PackFromFile(const std::filesystem::path& output, std::FILE* source, uint64_t count,
                              uint16_t flags) = 0;
    // 8 or 16.
    virtual uint32_t GetElementSize() const = 0;

    uint64_t GetHeaderSize(bool bWithTable) const { return kPackedHeaderBytes + (bWithTable ? 8 * m_nBlockCount : 0); }
    uint64_t GetElementCount() const { return m_nElementCount; }

protected:
    uint64_t m_nElementCount = 0;
    uint64_t m_nImageSize = 0;
    uint64_t m_nBlockCount = 0;
};

// The six instances: readers for both element widths and block sizes (eight
// slots, initial dictionary chosen at construction), and single-slot packers
// with 16384-element blocks and the plain dictionary.
std::unique_ptr<CRandomAccessPackedBufferBase> CreatePackedReader(bool bTwoByteElements, uint32_t blockSize,
                                                                  bool bPlainDictionary);
std::unique_ptr<CRandomAccessPackedBufferBase> CreatePackedWriter(bool bTwoByteElements);

// Test seam: elements per PackFromFile chunk (2^29; tests make it small so
// that chunk edges are cheap to reach). 0 restores the default.
void SetPackFromFileChunkElements(uint64_t elements);

}  // namespace RandomAccessLZWBuffer

// Serialises the block reads from disk of all packed buffers.
extern platform::CriticalSection g_csPackedDiskRead;
