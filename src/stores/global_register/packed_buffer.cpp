// Locks: m_csScan (whole-buffer scans) is taken before a slot; slots are
// taken by compare-exchange and never wait on a lock; g_csPackedDiskRead is
// a leaf taken only around one seek and read.
#include "stores/global_register/file_io.h"
#include "stores/global_register/packed_buffer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "stores/global_register/lzw_coder.h"
#include "register_tools/precalc_settings.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"

// Seek and read must be one step, because the slots of a buffer share one FILE and its position.
platform::CriticalSection g_csPackedDiskRead(4000);

namespace RandomAccessLZWBuffer {

static_assert(std::endian::native == std::endian::little, "the packed images are read in place");

namespace {

std::atomic<uint64_t> g_nPackFromFileChunkElements{uint64_t(1) << 29};

// Must not equal a block number in use, since AcquireSlot tells busy slots by their number.
constexpr uint32_t kFreeSlot = 0xFFFFFFFF;

uint64_t ReadU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteU64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void WriteU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

const TPrecalcText kTextUnpackError{"Błąd podczas rozpakowywania danych LZW do pamięci", "Error unpacking LZW data",
                                    "Error unpacking LZW data"};
// This caption stays English in every language.
const TPrecalcText kCaptionUnpackError{"Error", "Error", "Error"};

// Elements per block `BE`, decode slots `Slots`, `Locks` for the reader
// instances (which also choose their initial dictionary).
template <typename T, uint32_t BE, uint32_t Slots, bool Locks>
class CRandomAccessLZWBuffer final : public CRandomAccessPackedBufferBase {
    // Both limits decide when a dictionary stops growing: 2048 codes for blocks of 8192 elements,
    // 4096 for 16384. Streams written under other limits would decode wrongly.
    static constexpr uint32_t kMaxCodes = BE / 4;
    static constexpr uint32_t kStorageUnits = 4 * BE;
    static constexpr uint16_t kMarker = sizeof(T) == 1 ? 0xFF : 0xFFFF;
    // The longest stream a block can have: one code of at most
    // log2(kMaxCodes) + 1 bits per element. The read buffers of on-disk mode
    // take it whole (the rule of 110 % of the elements can be too short for
    // two-byte elements).
    static constexpr uint32_t kMaxStreamBytes = std::max<uint32_t>(
        BE * (std::bit_width(kMaxCodes) + 1) / 8 + 8, BE * 11 / 10 + 2);

public:
    explicit CRandomAccessLZWBuffer(bool bPlainDictionary)
        : m_InitialDictionary(kMaxCodes, kStorageUnits), m_bPlainDictionary(bPlainDictionary) {
        if (bPlainDictionary)
            BuildPlainDictionary(m_InitialDictionary, sizeof(T) == 1 ? 255u : 1023u);
        else
            BuildSeededDictionary(m_InitialDictionary, T(kMarker));
        // The encoder reads the initial entries here and keeps a reference to them, so the
        // dictionary must be complete by now. It is also declared before m_pEncoder, and so
        // destroyed after it.
        m_pEncoder = std::make_unique<TLZWEncoder<T>>(m_InitialDictionary);
        m_aSlotData.resize(size_t(Slots) * BE);
        m_aSlotDictionary.reserve(Slots);
        for (uint32_t i = 0; i < Slots; ++i) {
            m_aSlotDictionary.emplace_back(kMaxCodes, kStorageUnits);
            m_anSlotBlock[i].store(kFreeSlot, std::memory_order_relaxed);
        }
    }
    ~CRandomAccessLZWBuffer() override { FreeImage(); }

    // Frees the old image first, so a failed load leaves the buffer empty. With bOnDisk, or when
    // memory for the whole image cannot be had, the header and table alone stay in memory and the
    // streams are read from the open file as needed.
    bool Load(const std::filesystem::path& file, bool bOnDisk) override {
        ResetCache();
        FreeImage();
        std::error_code ec;
        const uint64_t fileSize = std::filesystem::file_size(file, ec);
        if (ec) return false;
        TFilePtr f(std::fopen(file.c_str(), "rb"));
        if (!f) return false;
        uint8_t header[kPackedHeaderBytes];
        if (std::fread(header, 1, sizeof header, f.get()) != sizeof header) return false;
        // The dictionary bit shares this field with the size and is masked off. It is not compared
        // with the dictionary chosen at construction, so the caller has to pick the matching one.
        const uint64_t imageSize = ReadU64(header) & ~kPlainDictionaryBit;
        const uint64_t count = ReadU64(header + 8);
        if (ReadU32(header + 16) != BE) return false;
        // A file cut short or grown since it was written is not this image.
        if (imageSize != fileSize) return false;
        const uint64_t blocks = count / BE + (count % BE != 0);
        // imageSize equals the file size and a full header was read, so the subtraction cannot go
        // below zero. The check bounds the table by the file and keeps 8 * blocks from
        // overflowing.
        if (blocks > (imageSize - kPackedHeaderBytes) / 8) return false;
        const uint64_t tableEnd = kPackedHeaderBytes + 8 * blocks;
        uint8_t* image = nullptr;
        if (!bOnDisk) image = static_cast<uint8_t*>(std::malloc(imageSize + 8));
        if (!image) {
            bOnDisk = true;
            image = static_cast<uint8_t*>(std::malloc(tableEnd + 8));
            if (!image) return false;
        }
        std::memcpy(image, header, sizeof header);
        const uint64_t rest = (bOnDisk ? tableEnd : imageSize) - kPackedHeaderBytes;
        if (std::fread(image + kPackedHeaderBytes, 1, rest, f.get()) != rest) {
            std::free(image);
            return false;
        }
        // Every block's stream must lie between the table and the end, in order.
        uint64_t previous = tableEnd;
        for (uint64_t b = 0; b < blocks; ++b) {
            const uint64_t at = ReadU64(image + kPackedHeaderBytes + 8 * b);
            // DecodeBlockIntoSlot subtracts neighbouring offsets unchecked and relies on this
            // test. Equal offsets pass and give an empty stream, which decodes to no symbols.
            if (at < previous || at > imageSize) {
                std::free(image);
                return false;
            }
            previous = at;
        }
        m_pImage = image;
        m_nElementCount = count;
        m_nImageSize = imageSize;
        m_nBlockCount = blocks;
        if (bOnDisk) {
            try {
                m_ReadBuffers.assign(Slots, std::vector<uint8_t>(kMaxStreamBytes));
            } catch (const std::exception&) {
                FreeImage();
                return false;
            }
            // From here on FreeImage closes the file; `f` owns it up to this point.
            m_pFile = f.release();
        }
        return true;
    }

    // The dictionary bit is put into the size field for the write and taken out afterwards, also
    // when the write throws a std::exception. The file gets m_nImageSize bytes, without the 8
    // spare ones behind them, because Load compares that field with the file size.
    bool Save(const std::filesystem::path& file, bool bCallOnSave, uint16_t flags) override {
        if (bCallOnSave) OnSave(file, bCallOnSave, flags);
        // An on-disk buffer holds only its header and table.
        if (!m_pImage || m_pFile) return false;
        WriteU16(m_pImage + 24, flags);
        WriteU16(m_pImage + 26, 0);
        WriteU32(m_pImage + 28, 0);
        const uint64_t sizeField = m_nImageSize | (m_bPlainDictionary ? kPlainDictionaryBit : 0);
        WriteU64(m_pImage, sizeField);
        bool ok = true;
        try {
            platform::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(m_pImage), m_nImageSize));
        } catch (const std::exception&) {
            ok = false;
        }
        WriteU64(m_pImage, m_nImageSize);
        return ok;
    }

    // A failed read gives the marker too, so a caller that must tell it from a stored marker needs
    // TryGet.
    uint16_t Get(uint64_t index, bool bWholeBlock) override {
        uint16_t v;
        return TryGet(index, bWholeBlock, v) ? v : kMarker;
    }

    // The dictionary grows along the block, so decoding starts at the block's first element and
    // runs up to the wanted one. With BE = 8192, index 20000 is offset 3616 of block 2 and needs
    // at least 3617 symbols. bWholeBlock decodes the rest as well.
    bool TryGet(uint64_t index, bool bWholeBlock, uint16_t& value) override {
        if (!m_pImage || index >= m_nElementCount) return false;
        const uint64_t block = index / BE;
        const uint32_t offset = uint32_t(index % BE);
        const uint32_t slot = AcquireSlot(uint32_t(block));
        const uint32_t produced = DecodeBlockIntoSlot(block, bWholeBlock ? BlockElements(block) : offset + 1, slot);
        const bool ok = produced > offset;
        // Copied out before the release, because another thread may then take the slot and
        // overwrite its data.
        if (ok) value = m_aSlotData[size_t(slot) * BE + offset];
        ReleaseSlot(slot);
        return ok;
    }

    // Throws a std::string, which a handler for std::exception does not catch.
    void Update(uint64_t, uint16_t) override {
        throw std::string("Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
    }

    // On success the caller owns the array, which comes from malloc, and the second value counts
    // elements, not bytes. An empty image gives a non-null pointer with count 0, while failure
    // gives null.
    std::pair<void*, uint64_t> Unpack() override {
        std::unique_lock<platform::CriticalSection> scan(m_csScan, std::defer_lock);
        // Reader instances run one scan at a time, so scans take at most one slot between them and
        // leave the others to TryGet.
        if constexpr (Locks) scan.lock();
        if (!m_pImage) return {nullptr, 0};
        T* out = static_cast<T*>(std::malloc(std::max<uint64_t>(m_nElementCount, 1) * sizeof(T)));
        if (!out) return {nullptr, 0};
        uint64_t total = 0;
        for (uint64_t b = 0; b < m_nBlockCount; ++b) {
            const uint32_t slot = AcquireSlot(uint32_t(b));
            const uint32_t want = BlockElements(b);
            const uint32_t produced = std::min(DecodeBlockIntoSlot(b, want, slot), want);
            std::memcpy(out + b * BE, &m_aSlotData[size_t(slot) * BE], produced * sizeof(T));
            ReleaseSlot(slot);
            total += produced;
            // A short block would leave a gap in the output, so the loop ends and the total check
            // below fails.
            if (produced < want) break;
        }
        if (total != m_nElementCount) {
            ShowPrecalcMessage(PrecalcText(kCaptionUnpackError), PrecalcText(kTextUnpackError), TPromptIcon::Error);
            std::free(out);
            return {nullptr, 0};
        }
        return {out, m_nElementCount};
    }

    // Skips element 0 and markers, and clears the set whenever a larger value turns up. For 9, 0,
    // 3, marker, 3 and a limit of 10, index 1 is dropped when the first 3 appears, and the result
    // is 3 with {2, 4}. The set is not cleared at the start, so pass it empty. Once `limit`
    // indexes are held, later equal ones are left out.
    uint16_t FindMaxValueIndexes(std::set<uint64_t>& indexes, uint32_t limit) override {
        std::unique_lock<platform::CriticalSection> scan(m_csScan, std::defer_lock);
        if constexpr (Locks) scan.lock();
        T best = 0;
        for (uint64_t b = 0; b < m_nBlockCount; ++b) {
            const uint32_t slot = AcquireSlot(uint32_t(b));
            const uint32_t want = BlockElements(b);
            const uint32_t produced = std::min(DecodeBlockIntoSlot(b, want, slot), want);
            const T* data = &m_aSlotData[size_t(slot) * BE];
            for (uint32_t i = 0; i < produced; ++i) {
                const uint64_t index = b * BE + i;
                if (index == 0) continue;
                const T v = data[i];
                if (v == T(kMarker)) continue;
                if (v > best) {
                    indexes.clear();
                    best = v;
                }
                if (v == best && indexes.size() < limit) indexes.insert(index);
            }
            ReleaseSlot(slot);
        }
        return best;
    }

    // Packs the source `repeat` times in a row as one sequence. The old image is freed first and
    // is gone even when packing fails. A count of 0 gives an image without blocks, and the
    // divisions by count in the loop are not reached.
    bool Pack(uint64_t count, const void* elements, bool bShrink, uint32_t reservePerBlock, uint32_t reserveAtEnd,
              uint32_t repeat) override {
        FreeImage();
        if (repeat == 0 || (count != 0 && count > UINT64_MAX / repeat)) return false;
        const uint64_t total = count * repeat;
        const uint64_t blocks = total / BE + (total % BE != 0);
        // The budget is the larger of reservePerBlock and BE bytes, plus 8, for each block. It is
        // shared through `left`, so a block that packs badly can use what earlier ones saved; when
        // it runs out, Pack fails.
        const uint64_t perBlock = std::max<uint64_t>(reservePerBlock, BE) + 8;
        if (blocks > (UINT64_MAX / 4) / perBlock) return false;
        const uint64_t room = blocks * perBlock + 32;
        const uint64_t tableEnd = kPackedHeaderBytes + 8 * blocks;
        // The table and the header take 8 x (blocks + 4); 8 more stay zero
        // behind the last stream, which PackFromFile copies with it.
        const uint64_t allocated = room + 8 * (blocks + 4) + 8;
        // Zeroed memory is required here, since EncodeBlock ORs its codes into it.
        uint8_t* image = static_cast<uint8_t*>(std::calloc(allocated, 1));
        if (!image) return false;
        const T* source = static_cast<const T*>(elements);
        std::vector<T> gathered;
        uint64_t end = tableEnd;
        uint64_t left = room;
        for (uint64_t b = 0; b < blocks; ++b) {
            WriteU64(image + kPackedHeaderBytes + 8 * b, end);
            const uint64_t first = b * BE;
            const uint32_t n = uint32_t(std::min<uint64_t>(BE, total - first));
            const T* symbols;
            // A block within one copy of the source is read in place; one that crosses its end is
            // gathered. With BE = 8192, count 10000 and repeat 2, block 1 takes elements
            // 8192..9999 and 0..6383, while block 2 runs from 6384 exactly to the end and is read
            // in place.
            if (first % count + n <= count) {
                symbols = source + first % count;
            } else {
                gathered.resize(n);
                for (uint32_t i = 0; i < n; ++i) gathered[i] = source[(first + i) % count];
                symbols = gathered.data();
            }
            const size_t length = EncodeBlock<T>(image + end, size_t(std::min<uint64_t>(left, SIZE_MAX)), symbols, n,
                                                 *m_pEncoder);
            if (length == 0) {
                std::free(image);
                return false;
            }
            // reservePerBlock is a minimum size. A shorter stream is followed by zero bytes, which
            // the decoder does not reach because it stops at the element count, not at the
            // stream's end.
            const uint64_t used = std::max<uint64_t>(reservePerBlock, length);
            if (used > left) {
                std::free(image);
                return false;
            }
            end += used;
            left -= used;
        }
        uint64_t size = end;
        // Clamped so that the 8 bytes GetPackedSize adds still fit in the allocation.
        if (reserveAtEnd != 0) size = std::min<uint64_t>(size + reserveAtEnd, allocated - 8);
        WriteU64(image, size);
        WriteU64(image + 8, total);
        WriteU32(image + 16, BE);
        if (bShrink) {
            // If realloc fails, the old allocation is still valid and stays in use.
            if (uint8_t* smaller = static_cast<uint8_t*>(std::realloc(image, size + 8))) image = smaller;
        }
        m_pImage = image;
        m_nElementCount = total;
        m_nImageSize = size;
        m_nBlockCount = blocks;
        return true;
    }

    uint64_t GetPackedSize() const override { return m_pImage ? m_nImageSize + 8 : 8; }
    uint64_t GetMemoryUsage() const override { return m_pFile ? 8 * m_nBlockCount + 40 : GetPackedSize(); }
    void SetHeaderValue(uint32_t value) override {
        if (m_pImage) WriteU32(m_pImage + 20, value);
    }
    uint32_t GetHeaderValue() const override { return m_pImage ? ReadU32(m_pImage + 20) : 0; }
    uint32_t GetBlockSize() const override { return BE; }
    bool IsOnDisk() const override { return m_pFile != nullptr; }
    uint32_t GetElementSize() const override { return sizeof(T) * 8; }

    // Sends the source through Pack chunk by chunk, so an image already held is replaced by the
    // last chunk's. Flag 4 must agree with the element size of this instance.
    bool PackFromFile(const std::filesystem::path& output, std::FILE* source, uint64_t count,
                      uint16_t flags) override {
        if (((flags & 4) ? 2u : 1u) != sizeof(T) || !source) return false;
        uint64_t chunk = g_nPackFromFileChunkElements.load();
        // Chunks are whole blocks, at least one, so that just the final chunk can end in a short
        // block; elsewhere that would break the index / BE lookup. With BE = 16384 a setting of
        // 20000 becomes 16384, and 40000 elements go in chunks of 16384, 16384 and 7232.
        chunk = std::max<uint64_t>(BE, chunk / BE * BE);
        const uint64_t totalBlocks = count / BE + (count % BE != 0);
        std::vector<T> work;
        try {
            work.resize(size_t(std::min(chunk, std::max<uint64_t>(count, 1))));
        } catch (const std::exception&) {
            return false;
        }
        // The streams go to a scratch file first: the table in front of them
        // is known only when every chunk is packed.
        TFilePtr streams(std::tmpfile());
        if (!streams) return false;
        std::vector<uint64_t> table;
        table.reserve(size_t(totalBlocks));
        const uint64_t dataStart = kPackedHeaderBytes + 8 * totalBlocks;
        uint64_t written = 0;
        for (uint64_t done = 0; done < count;) {
            const uint64_t n = std::min(count - done, chunk);
            if (std::fread(work.data(), sizeof(T), size_t(n), source) != n) return false;
            if (!Pack(n, work.data(), false, 0, 0, 1)) return false;
            const uint64_t chunkHeader = GetHeaderSize(true);
            const uint64_t bytes = GetPackedSize() - chunkHeader;
            if (std::fwrite(m_pImage + chunkHeader, 1, bytes, streams.get()) != bytes) return false;
            // Table offsets count from the start of the chunk's own image. Taking off chunkHeader
            // and adding dataStart and the bytes of earlier chunks turns them into offsets in the
            // final file.
            for (uint64_t b = 0; b < m_nBlockCount; ++b)
                table.push_back(ReadU64(m_pImage + kPackedHeaderBytes + 8 * b) - chunkHeader + dataStart + written);
            written += bytes;
            done += n;
        }
        uint8_t header[kPackedHeaderBytes] = {};
        // The plain bit is set whatever m_bPlainDictionary says, so this needs an instance built
        // with the plain dictionary, as CreatePackedWriter makes it.
        WriteU64(header, (dataStart + written) | kPlainDictionaryBit);
        WriteU64(header + 8, count);
        WriteU32(header + 16, BE);
        WriteU16(header + 24, flags);
        std::string head(reinterpret_cast<const char*>(header), sizeof header);
        head.append(reinterpret_cast<const char*>(table.data()), table.size() * 8);
        return WriteHeadAndScratch(output, head, streams.get(), written);
    }

private:
    // The last block may be short: 20000 elements in blocks of 8192 leave 3616 for block 2. Needs
    // block < m_nBlockCount, or the subtraction wraps.
    uint32_t BlockElements(uint64_t block) const {
        return uint32_t(std::min<uint64_t>(BE, m_nElementCount - block * BE));
    }

    // A slot holding a valid block number is busy, even for the same block, so two threads may
    // decode one block side by side. With all slots busy this yields and tries again, so a claim
    // without its ReleaseSlot would block the slot for good. The single-slot form excludes nobody
    // and suits one thread.
    uint32_t AcquireSlot(uint32_t block) {
        if constexpr (Slots == 1) {
            m_anSlotBlock[0].store(block, std::memory_order_relaxed);
            return 0;
        } else {
            for (;;) {
                for (uint32_t i = 0; i < Slots; ++i) {
                    uint32_t expected = m_anSlotBlock[i].load(std::memory_order_relaxed);
                    if (expected < m_nBlockCount && expected != kFreeSlot) continue;
                    // Acquire pairs with the release store in ReleaseSlot, so the former owner's
                    // writes to the slot are finished before the new owner begins.
                    if (m_anSlotBlock[i].compare_exchange_strong(expected, block, std::memory_order_acquire))
                        return i;
                }
                platform::YieldThread();
            }
        }
    }
    void ReleaseSlot(uint32_t slot) { m_anSlotBlock[slot].store(kFreeSlot, std::memory_order_release); }

    uint32_t DecodeBlockIntoSlot(uint64_t block, uint32_t target, uint32_t slot) {
        const uint64_t start = ReadU64(m_pImage + kPackedHeaderBytes + 8 * block);
        const uint64_t end =
            block + 1 < m_nBlockCount ? ReadU64(m_pImage + kPackedHeaderBytes + 8 * (block + 1)) : m_nImageSize;
        const uint8_t* stream;
        size_t length;
        if (m_pFile) {
            std::vector<uint8_t>& buffer = m_ReadBuffers[slot];
            // The span between two offsets can exceed the buffer, so the read is cut to its size.
            // A short read just shortens the stream, and the caller then sees fewer symbols.
            length = size_t(std::min<uint64_t>(end - start, buffer.size()));
            {
                std::lock_guard<platform::CriticalSection> lock(g_csPackedDiskRead);
                if (std::fseek(m_pFile, long(start), SEEK_SET) != 0) return 0;
                length = std::fread(buffer.data(), 1, length, m_pFile);
            }
            stream = buffer.data();
        } else {
            stream = m_pImage + start;
            length = size_t(end - start);
        }
        return DecodeBlock<T>(target, stream, length, &m_aSlotData[size_t(slot) * BE], BlockElements(block),
                              m_aSlotDictionary[slot], m_InitialDictionary);
    }

    // Does not wait for slots, so no read may be running when Load, Pack or the destructor gets
    // here. Calling it again is harmless because the pointers are reset.
    void FreeImage() {
        if (m_pFile) std::fclose(m_pFile);
        m_pFile = nullptr;
        std::free(m_pImage);
        m_pImage = nullptr;
        m_ReadBuffers.clear();
        m_nElementCount = m_nImageSize = m_nBlockCount = 0;
    }

    uint8_t* m_pImage = nullptr;
    std::FILE* m_pFile = nullptr;
    std::vector<std::vector<uint8_t>> m_ReadBuffers;
    std::vector<T> m_aSlotData;
    std::atomic<uint32_t> m_anSlotBlock[Slots];
    std::vector<TLZWDictionary<T>> m_aSlotDictionary;
    TLZWDictionary<T> m_InitialDictionary;
    std::unique_ptr<TLZWEncoder<T>> m_pEncoder;  // Pack's coder (one thread)
    platform::CriticalSection m_csScan{6000};
    bool m_bPlainDictionary;
};

}  // namespace

// Any size but 8192 gets the 16384 reader, and Load then rejects a file whose header names another
// block size. Eight slots allow eight decodes at once.
std::unique_ptr<CRandomAccessPackedBufferBase> CreatePackedReader(bool bTwoByteElements, uint32_t blockSize,
                                                                  bool bPlainDictionary) {
    if (blockSize == 8192) {
        if (bTwoByteElements) return std::make_unique<CRandomAccessLZWBuffer<uint16_t, 8192, 8, true>>(bPlainDictionary);
        return std::make_unique<CRandomAccessLZWBuffer<uint8_t, 8192, 8, true>>(bPlainDictionary);
    }
    if (bTwoByteElements) return std::make_unique<CRandomAccessLZWBuffer<uint16_t, 16384, 8, true>>(bPlainDictionary);
    return std::make_unique<CRandomAccessLZWBuffer<uint8_t, 16384, 8, true>>(bPlainDictionary);
}

// One slot and no scan lock, so a writer belongs to one thread at a time.
std::unique_ptr<CRandomAccessPackedBufferBase> CreatePackedWriter(bool bTwoByteElements) {
    if (bTwoByteElements) return std::make_unique<CRandomAccessLZWBuffer<uint16_t, 16384, 1, false>>(true);
    return std::make_unique<CRandomAccessLZWBuffer<uint8_t, 16384, 1, false>>(true);
}

// 0 restores the default of 2^29 elements. A PackFromFile already past its first read of the
// setting keeps the old value.
void SetPackFromFileChunkElements(uint64_t elements) {
    g_nPackFromFileChunkElements.store(elements == 0 ? uint64_t(1) << 29 : elements);
}

}  // namespace RandomAccessLZWBuffer
