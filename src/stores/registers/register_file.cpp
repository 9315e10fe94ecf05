// Writer and reader of .tmpReg files.
//
// Locks: the writer takes the aggregated register's lock shared only to copy
// the list of sub-registers, then each table's lock shared and one bucket
// byte at a time (see temporary_register.h for the order). It takes no lock
// that InsertDoubtful holds while it runs the cleanup, since the auto-save
// runs inside the cleanup.
#include "stores/registers/register_file.h"
#include "platform/file_utils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "board/chess_exception.h"
#include "board/fen_text.h"
#include "stores/lz4pack/lz4_packer.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/system_info.h"

namespace {

const TRegisterText kCaptionInformation{"Informacja", "Information", "Інформація"};
const TRegisterText kCaptionWarning{"Ostrzeżenie", "Warning", "Увага"};
const TRegisterText kTextCompressionSkipped{"Compression will be skipped - not enough memory to allocate buffer.",
                                            "Compression will be skipped - not enough memory to allocate buffer.",
                                            "Compression will be skipped - not enough memory to allocate buffer."};
const TRegisterText kTextFileCreated{"Plik utworzony: ", "File created: ", "Створений файл: "};
const TRegisterText kTextCutFrom{"\n\nW zadanym rozmiarze pliku zmieściły się pozycje od #",
                                 "\n\nPositions that fitted in the required size start from #",
                                 "\n\nЗазначений розмір файлу відповідає шаховим позиціям від #"};
const TRegisterText kTextCutTo{" do #", " to #", " до #"};
const TRegisterText kTextOpenFailed{"Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу "};
const TRegisterText kTextWriteFailed{"Błąd zapisu do pliku ", "Error writing to file ", "Помилка запису файлу "};

void PostFileMessage(const TRegisterText& caption, const std::string& text) {
    if (auto f = GetRegisterServices().m_pfnPostMessage.load())
        f(RegisterText(caption), text);
    else
        std::fprintf(stderr, "%s: %s\n", RegisterText(caption), text.c_str());
}

// The atomic writer, keeping the CRC and the count of what went through.
struct TCheckedWriter {
    platform::AtomicFileWriter& writer;
    uint32_t crc = 0;
    uint64_t written = 0;
    void write(std::string_view bytes);
};

// Buffered output to the atomic writer.
class TFileSink final : public TRegisterImageSink {
public:
    explicit TFileSink(TCheckedWriter& writer) : m_rWriter(writer) { m_sBuffer.reserve(kFlushBytes); }
    bool Put(const void* data, size_t size) override {
        m_sBuffer.append(static_cast<const char*>(data), size);
        if (m_sBuffer.size() >= kFlushBytes) Flush();
        return true;
    }
    void Flush() {
        if (m_sBuffer.empty()) return;
        m_rWriter.write(m_sBuffer);
        m_sBuffer.clear();
    }

private:
    static constexpr size_t kFlushBytes = 1 << 20;
    TCheckedWriter& m_rWriter;
    std::string m_sBuffer;
};

// A fixed buffer: an item is placed only when it fits whole.
class TMemorySink final : public TRegisterImageSink {
public:
    TMemorySink(uint8_t* buffer, uint64_t capacity) : m_pBuffer(buffer), m_nCapacity(capacity) {}
    bool Put(const void* data, size_t size) override {
        if (m_nUsed + size > m_nCapacity) return false;
        std::memcpy(m_pBuffer + m_nUsed, data, size);
        m_nUsed += size;
        return true;
    }
    uint64_t Used() const { return m_nUsed; }

private:
    uint8_t* m_pBuffer;
    uint64_t m_nCapacity;
    uint64_t m_nUsed = 0;
};

// Passes N, N-2, ... 1 with N the largest odd number not above the plies.
int FirstPass(uint16_t plies) { return 2 * ((int(plies) + 1) / 2) - 1; }

// Writes every pass; returns the pass cut by the limit, 0 when all fitted.
int SaveAllPasses(TAggregatedTemporaryChessboardRegister& reg, TRegisterImageSink& sink, uint64_t limit, uint16_t plies) {
    uint64_t count = 0;
    for (int pass = FirstPass(plies); pass >= 1; pass -= 2)
        if (!reg.SaveExact(sink, limit, count, int16_t(pass))) return pass;
    return 0;
}

// Size of the packing buffer: a quarter of physical memory and five times the
// limit at most, as the packed file is expected to be smaller than the image.
// Linux overcommits, so an allocation that is too large does not fail but
// wakes the OOM killer later: keep also to half of what is still available
// (the auto-save often runs when memory is short), and to what the packer
// takes in one call (4 GiB).
uint64_t PackingBufferSize(uint64_t limitMB) {
    uint64_t s = std::min(platform::GetTotalPhysicalMemory() / 4, limitMB * 5 * 1048576);
    s = std::min(s, platform::GetAvailablePhysicalMemory() / 2);
    return std::min<uint64_t>(s, 0xFFFFFFFFull);
}

bool IsUnknownBlackPieceByte(uint8_t c) {
    if (!(c & 0x80)) return false;
    switch (c & 0x1F) {
        case 1: case 2: case 4: case 8: case 12: case 16: return false;
        default: return true;
    }
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint64_t ReadU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
bool IsHeader(const uint8_t* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF; }

}  // namespace

// ---------------------------------------------------------------- packer

namespace {
// The packer's bytes as the writer and reader take them; no image when the
// packer failed or the copy finds no memory.
std::optional<std::string> ImageOf(bool packed, const std::vector<uint8_t>& bytes) {
    if (!packed) return std::nullopt;
    try {
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<std::string> PackRegisterImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> packed;
    const bool ok = PackLZ4Data(data, size, packed);
    return ImageOf(ok, packed);
}

bool IsRegisterImagePackerAvailable() { return true; }

std::optional<std::string> UnpackRegisterImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> unpacked;
    const bool ok = UnpackLZ4(data, size, unpacked);
    return ImageOf(ok, unpacked);
}

bool IsPackedRegisterImageTag(const uint8_t* t) {
    static const char* const kTags[] = {"LZ4 ", "lz4 ", "LZ4e", "lz4e"};
    for (const char* tag : kTags)
        if (std::memcmp(t, tag, 4) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- check

namespace {

constexpr char kCheckTag[4] = {'Q', 'V', 'c', 'k'};

// CRC-32 (the reflected polynomial 0xEDB88320, as zlib's), continued from `crc`.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The CRC of the first `length` bytes of the stream, read from its start.
uint32_t StreamCrc32(std::istream& in, uint64_t length) {
    in.clear();
    in.seekg(0);
    std::vector<char> buffer(size_t(1) << 20);
    uint32_t crc = 0;
    while (length > 0) {
        in.read(buffer.data(), std::streamsize(std::min<uint64_t>(length, buffer.size())));
        const auto got = in.gcount();
        if (got <= 0) break;
        crc = Crc32(crc, buffer.data(), size_t(got));
        length -= uint64_t(got);
    }
    return crc;
}

std::string EncodeCheck(uint32_t crc, uint64_t length) {
    std::string check(kRegisterFileCheckBytes, '\0');
    for (int i = 0; i < 4; ++i) check[size_t(i)] = char(crc >> (8 * i));
    for (int i = 0; i < 8; ++i) check[size_t(4 + i)] = char(length >> (8 * i));
    std::memcpy(check.data() + 12, kCheckTag, 4);
    return check;
}

// The CRC a check holds when it is one for `length` bytes of data.
std::optional<uint32_t> DecodeCheck(const uint8_t* check, uint64_t length) {
    if (std::memcmp(check + 12, kCheckTag, 4) != 0) return std::nullopt;
    uint64_t stated = 0;
    for (int i = 7; i >= 0; --i) stated = (stated << 8) | check[4 + i];
    if (stated != length) return std::nullopt;
    return uint32_t(check[0]) | uint32_t(check[1]) << 8 | uint32_t(check[2]) << 16 | uint32_t(check[3]) << 24;
}

}  // namespace

void TCheckedWriter::write(std::string_view bytes) {
    writer.write(bytes);
    crc = Crc32(crc, bytes.data(), bytes.size());
    written += bytes.size();
}

std::string RegisterFileCheck(std::string_view data) {
    return EncodeCheck(Crc32(0, data.data(), data.size()), data.size());
}

std::optional<std::string_view> RegisterFileData(std::string_view file) {
    if (file.size() < kRegisterFileCheckBytes) return file;
    const uint64_t length = file.size() - kRegisterFileCheckBytes;
    const auto crc = DecodeCheck(reinterpret_cast<const uint8_t*>(file.data()) + length, length);
    if (!crc) return file;
    if (*crc != Crc32(0, file.data(), size_t(length))) return std::nullopt;
    return file.substr(0, size_t(length));
}

// ---------------------------------------------------------------- writer

bool TAggregatedTemporaryChessboardRegister::SaveExact(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass) {
    auto putHeader = [&](uint64_t key) {
        uint8_t header[kRegisterFileHeaderBytes];
        EncodeRegisterFileHeader(header, key);
        bool placed;
        try {
            placed = sink.Put(header, sizeof header);
        } catch (const std::exception&) {
            throw ChessException("Cannot write in TAggregatedTemporaryChessboardRegister::SaveExact");
        }
        if (placed) count += kRegisterFileHeaderBytes;
        return placed;
    };
    if (!putHeader(0)) return false;
    if (!TTemporaryChessboardRegister<0>::SaveTable(sink, limit, count, pass)) return false;
    std::vector<std::pair<uint64_t, std::shared_ptr<TSubRegister>>> subs;
    {
        CSharedSpinLockSharedGuard lock(m_Lock);
        subs.assign(m_mapSubRegisters.begin(), m_mapSubRegisters.end());
    }
    for (auto& [key, sub] : subs) {
        if (!putHeader(key)) return false;
        if (!sub->SaveTable(sink, limit, count, pass)) return false;
    }
    return true;
}

uint8_t SaveTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies, const std::filesystem::path& path,
                                  bool bCompress, bool bSilent, int16_t* cutPass) {
    const TRegisterSettings& settings = GetRegisterSettings();
    const uint64_t limitMB = bSilent ? settings.m_nAutoSaveMB.load() : settings.m_nSaveDialogMB.load();
    const uint64_t limit = limitMB * 1048576;
    uint8_t result = kSaveWritten;
    int cut = 0;

    // The file goes to a temporary name and replaces `path` only when it is
    // complete, so a failed save never leaves a cut file under the name.
    platform::AtomicFileWriter writer;
    try {
        writer.open(path);
    } catch (const std::exception&) {
        if (!bSilent) PostFileMessage(kCaptionInformation, RegisterText(kTextOpenFailed) + path.string());
        return kSaveFailed;
    }
    TCheckedWriter checked{writer};
    try {
        bool written = false;
        if (bCompress && !IsRegisterImagePackerAvailable()) {
            result = kSaveWrittenUnpacked;
            if (!bSilent) PostFileMessage(kCaptionWarning, RegisterText(kTextCompressionSkipped));
        } else if (bCompress) {
            const uint64_t size = PackingBufferSize(limitMB);
            std::unique_ptr<uint8_t[]> buffer(size ? new (std::nothrow) uint8_t[size] : nullptr);
            if (!buffer) {
                result = kSaveWrittenUnpacked;
                if (!bSilent) PostFileMessage(kCaptionWarning, RegisterText(kTextCompressionSkipped));
            } else {
                TMemorySink memory(buffer.get(), size);
                cut = SaveAllPasses(reg, memory, size, plies);
                if (memory.Used() == 0) {
                    written = true;  // no pass: an empty file
                } else {
                    const auto pack = GetRegisterServices().m_pfnPackImage.load();
                    std::optional<std::string> packed =
                        pack ? pack(buffer.get(), memory.Used()) : PackRegisterImage(buffer.get(), memory.Used());
                    buffer.reset();
                    if (!packed) {
                        result = kSaveWrittenUnpacked;
                        if (!bSilent) PostFileMessage(kCaptionWarning, RegisterText(kTextCompressionSkipped));
                    } else {
                        try {
                            checked.write(*packed);
                        } catch (const std::exception&) {
                            throw ChessException("Error writing");
                        }
                        written = true;
                    }
                }
            }
        }
        if (!written) {
            TFileSink file(checked);
            cut = SaveAllPasses(reg, file, limit, plies);
            file.Flush();
        }
        // An empty file stays empty: it holds nothing to guard.
        if (checked.written != 0) writer.write(EncodeCheck(checked.crc, checked.written));
    } catch (const std::exception&) {
        writer.discard();
        if (!bSilent) PostFileMessage(kCaptionInformation, RegisterText(kTextWriteFailed) + path.string());
        return kSaveFailed;
    }
    try {
        writer.commit();
    } catch (const std::exception&) {
        return kSaveFailed;
    }
    if (cutPass) *cutPass = int16_t(cut);
    if (!bSilent) {
        std::string text = RegisterText(kTextFileCreated) + path.string();
        if (cut != 0)
            text += RegisterText(kTextCutFrom) + std::to_string((plies + 1) / 2) + RegisterText(kTextCutTo) + std::to_string(cut / 2 + 1) + ".";
        PostFileMessage(kCaptionInformation, text);
    }
    return result;
}

// ---------------------------------------------------------------- reader

namespace {
std::mutex g_LoadLogMutex;
std::FILE* g_pLoadLog = nullptr;
uint64_t g_nLoadLogLines = 0;
bool g_bLoadLogHeaderWritten = false;
}  // namespace

void AppendTmpRegLoadLogLine(int16_t first, int16_t second, uint32_t keyLow, uint32_t keyHigh, const uint8_t* squares) {
    std::lock_guard<std::mutex> lock(g_LoadLogMutex);
    if (!g_pLoadLog) {
        g_pLoadLog = platform::OpenRegularFileForAppend(platform::ResolveProgramPath("TmpRegLoad.log"));
        if (!g_pLoadLog) return;
        if (!g_bLoadLogHeaderWritten) {
            std::fputs("nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n", g_pLoadLog);
            g_bLoadLogHeaderWritten = true;
        }
    }
    std::fprintf(g_pLoadLog, "%d,%d,%d,%d,%s\n", int(first), int(second), int(int32_t(keyLow)), int(int32_t(keyHigh)),
                 FenBoardText(squares).c_str());
    ++g_nLoadLogLines;
    if ((g_nLoadLogLines & 0xFFFF) == 0) {
        std::fclose(g_pLoadLog);
        g_pLoadLog = nullptr;
    } else {
        std::fflush(g_pLoadLog);
    }
}

bool TAggregatedTemporaryChessboardRegister::Load(std::istream& file, uint32_t bucketCount, uint64_t fileLength,
                                                  TTmpRegLoadStatistics* statistics, bool bLogToFile) {
    TTmpRegLoadStatistics own;
    TTmpRegLoadStatistics& st = statistics ? *statistics : own;

    // The data end where the file's check begins; a file without one is
    // read to its end.
    uint64_t dataLength = fileLength != 0 ? fileLength : UINT64_MAX;
    if (fileLength >= kRegisterFileCheckBytes) {
        const uint64_t length = fileLength - kRegisterFileCheckBytes;
        uint8_t check[kRegisterFileCheckBytes];
        file.seekg(std::streamoff(length));
        file.read(reinterpret_cast<char*>(check), sizeof check);
        if (file.gcount() == std::streamsize(sizeof check)) {
            if (const std::optional<uint32_t> crc = DecodeCheck(check, length)) {
                if (StreamCrc32(file, length) != *crc)
                    throw ChessException("The file is damaged (its checksum does not match): nothing was loaded.");
                dataLength = length;
            }
        }
        file.clear();
        file.seekg(0);
    }
    // Only now, so that a refused file leaves the register as it was. A
    // count of 0 keeps the tables as they are (sizing to 0 would drop them).
    if (bucketCount != 0) SetBucketCount(bucketCount, true);
    uint64_t left = dataLength;
    auto readFile = [&](char* dst, uint64_t n) -> size_t {
        file.read(dst, std::streamsize(std::min(n, left)));
        const size_t got = size_t(file.gcount());
        left -= got;
        return got;
    };

    uint8_t tag[4];
    if (readFile(reinterpret_cast<char*>(tag), 4) < 4) throw ChessException("Error - data file is empty.");

    std::string image;
    const bool packed = IsPackedRegisterImageTag(tag);
    if (packed) {
        const uint64_t packedLength = dataLength == UINT64_MAX ? fileLength : dataLength;
        std::string whole;
        try {
            whole.resize(size_t(packedLength) + 16);
        } catch (const std::exception&) {
            throw ChessException("Error allocating memory");
        }
        std::memcpy(whole.data(), tag, 4);
        const uint64_t rest = packedLength >= 4 ? packedLength - 4 : 0;
        if (readFile(whole.data() + 4, rest) < rest) throw ChessException("Error reading file");
        std::optional<std::string> unpacked =
            UnpackRegisterImage(reinterpret_cast<const uint8_t*>(whole.data()), size_t(packedLength));
        if (!unpacked) throw ChessException("An error occurred during LZ4 decompression.");
        image = std::move(*unpacked);
        if (bLogToFile) {
            try {
                platform::WriteFileAtomic(platform::ResolveProgramPath("UncompressedTmpRegLoadData.tmpReg"), image);
            } catch (const std::exception&) {
            }
        }
    } else {
        file.clear();
        file.seekg(0);
        left = dataLength;
    }
    size_t imagePos = 0;
    auto read = [&](uint8_t* dst, size_t n) -> size_t {
        if (packed) {
            const size_t k = std::min(n, image.size() - imagePos);
            std::memcpy(dst, image.data() + imagePos, k);
            imagePos += k;
            return k;
        }
        return readFile(reinterpret_cast<char*>(dst), n);
    };

    bool valid = true;
    uint64_t key = 0;
    auto process = [&](const uint8_t* item) {
        const uint16_t A = ReadU16(item), B = ReadU16(item + 2);
        const uint8_t* squares = item + 4;
        ++st.total;
        const int16_t value = std::max(int16_t(A), int16_t(B));
        if (value != 0) {
            st.minValue = std::min(st.minValue, uint16_t(value));
            st.maxValue = std::max(st.maxValue, uint16_t(value));
        }
        if (std::any_of(squares, squares + 64, IsUnknownBlackPieceByte)) {
            valid = false;
            ++st.invalidPositions;
        }
        const uint32_t low = uint32_t(key), high = uint32_t(key >> 32);
        if (key == 0) {
            if (A != 0) {
                ++st.mate;
                if (RunStoreProtocol()) InsertLoaded(A, squares, true);
            }
            if (B != 0) {
                ++st.noMate;
                if (RunStoreProtocol()) InsertLoaded(B, squares, false);
            }
        } else {
            if (A != 0) {
                ++st.subFirst;
                InsertDoubtfulBoundSquares(A, squares, low, high, false);
            }
            if (B != 0) {
                ++st.subSecond;
                InsertDoubtfulBoundSquares(B, squares, low, high, true);
            }
        }
        if (bLogToFile) AppendTmpRegLoadLogLine(int16_t(A), int16_t(B), low, high, squares);
    };

    uint8_t block[kRegisterFileRecordBytes];
    size_t have = read(block, sizeof block);
    bool first = true;
    while (have == sizeof block) {
        if (first) {
            first = false;
            if (std::all_of(block, block + 66, [](uint8_t b) { return b == 0; })) {
                have = read(block, sizeof block);
                continue;
            }
        }
        if (IsHeader(block)) {
            key = ReadU64(block + 4);
            // The rest of the block begins the next item.
            std::memmove(block, block + kRegisterFileHeaderBytes, sizeof block - kRegisterFileHeaderBytes);
            have = sizeof block - kRegisterFileHeaderBytes;
            have += read(block + have, kRegisterFileHeaderBytes);
            continue;
        }
        process(block);
        have = read(block, sizeof block);
    }
    // What is left must be whole section headers (empty sections at the end
    // of a pass); anything else is a cut item, reported.
    bool onlyHeaders = have % kRegisterFileHeaderBytes == 0;
    for (size_t i = 0; onlyHeaders && i < have; i += kRegisterFileHeaderBytes) onlyHeaders = IsHeader(block + i);
    if (!onlyHeaders) {
        st.trailingBytes = have;
        WriteRegisterInfoLog("TAggregatedTemporaryChessboardRegister::Load: incomplete item at the end of the file", int(have), 0);
    }
    return valid;
}

bool LoadTemporaryRegisterFromPath(TAggregatedTemporaryChessboardRegister& reg, const std::filesystem::path& path, uint32_t bucketCount,
                                   TTmpRegLoadStatistics* statistics) {
    // Only a regular file is opened: a FIFO would wait for a writer, a
    // device such as /dev/zero read without end.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw platform::FileError("Not a regular file", path, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::FileError("Cannot open", path, errno);
    const uint64_t length = std::filesystem::file_size(path, ec);
    return reg.Load(in, bucketCount, ec ? 0 : length, statistics, GetRegisterSettings().m_bLogToFileTmpRegLoad.load());
}
