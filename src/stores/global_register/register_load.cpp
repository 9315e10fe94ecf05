// Loading a register within the memory budget. Two bounds: the
// precalculated-data limit (all loaded registers together; idle ones are
// unloaded to make room) and the load budget (one file taken into memory).
// A file that does not fit stays on disk: a plain file is read index by
// index, a packed one keeps its blocks on disk.
//
// Runs on the finder's thread before the register is shared; no cache lock
// is held except inside the quota test and the reservation.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "stores/global_register/file_io.h"
#include "stores/global_register/combination_index.h"
#include "stores/global_register/global_register.h"
#include "stores/lz4pack/lz4_packer.h"
#include "stores/global_register/packed_buffer.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "stores/global_register/register_files.h"
#include "platform/atomic_file.h"
#include "platform/file_utils.h"
#include "platform/keyboard_state.h"
#include "platform/system_info.h"

namespace {

// The answer, kept while the program runs, to whether a generation may keep
// data packed when it cannot be unpacked: 255 not asked, 1 yes, 0 no.
std::atomic<uint8_t> g_chDecompressPartlyOnDisk{255};

const TPrecalcText kCaptionWarning{"Ostrzeżenie", "Warning", "Увага"};

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

int64_t FileSizeOf(const std::filesystem::path& p) {
    std::error_code ec;
    const uint64_t s = std::filesystem::file_size(p, ec);
    return ec ? -1 : int64_t(s);
}

// A packed file that does not unpack to the type's entries: refused.
void ShowDamagedFile(const std::filesystem::path& name) {
    ShowPrecalcMessage(PrecalcText(kCaptionWarning), "Data file is damaged or incomplete:\n\n" + name.string(),
                       TPromptIcon::Warning);
}

// Grouping from the flags: the run mappers and the digit weights follow it.
bool ApplyGrouping(TGlobalRegister& reg, bool grouped) {
    reg.m_bGroupedPieces = false;
    if (grouped) {
        try {
            // A type without equal letters has nothing to group.
            reg.m_bGroupedPieces = reg.BuildGroupMappings();
        } catch (const std::exception&) {
            return false;
        }
    }
    reg.ComputeIndexWeights(reg.m_anIndexWeights);
    return true;
}

}  // namespace

void ShowSizeWarning(const std::filesystem::path& name, uint64_t size, uint64_t expected) {
    ShowPrecalcMessage(PrecalcText(kCaptionWarning),
                       "Data file size and/or its header seems improper:\n\n" + name.string() + "\n\nFile size=" +
                           std::to_string(size) + "\nExpected file size=" + std::to_string(expected),
                       TPromptIcon::Warning);
}

bool TGlobalRegister::Load(bool bGenerating, bool bPreferMemory) {
    if (m_strType.empty()) return false;
    const TGlobalRegisterSettings& settings = GetGlobalRegisterSettings();
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    std::filesystem::path program[4], extra[4];
    for (int form = 0; form < 4; ++form) {
        program[form] = GetFileName(form, false, false);
        if (!IsCustomType()) extra[form] = GetFileName(form, false, true);
    }
    const uint64_t n = GetIndexCount();
    const uint64_t limit = settings.PrecalcBudgetBytes();
    const int packedSetting = settings.m_nUseDataPackedForRandomAccess.load();

    // The disk flag D: whether the data stays on disk.
    bool D;
    bool memoryAllowed;
    if (settings.m_nGlobalRegisterForceDiskAccess.load() != 0 && !bPreferMemory) {
        D = true;
        memoryAllowed = false;
    } else if (bGenerating) {
        D = false;
        memoryAllowed = true;
    } else if (n >= limit) {
        D = true;
        memoryAllowed = false;
        if (cache.KeepsAllLoaded())
            ShowPrecalcMessage("Warning", "Cannot load subregister: memory quota for data generation exceeded",
                               TPromptIcon::Information);
    } else {
        uint64_t used;
        {
            std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            g_mapRegisterLoadSizes[m_nTypeCode] = n;
            used = cache.GetMemoryInUse(m_nTypeCode);
        }
        bool fits = true;
        if (used > limit || limit - used < n) {
            const uint64_t W = platform::GetProcessMemoryUsed();
            if (W >= used || int64_t(limit) - int64_t((used + W) / 2) < int64_t(n)) fits = false;
        }
        D = !fits;
        memoryAllowed = fits;
        if (!fits && cache.KeepsAllLoaded())
            ShowPrecalcMessage("Warning", "Cannot load subregister: memory quota for data generation exceeded",
                               TPromptIcon::Information);
    }

    // The .lz4 forms, then the plain file (the PrecalcPath one first).
    bool lz4Tried = false;
    std::filesystem::path plain;
    auto tryLz4AndPlain = [&]() -> int {  // 1 loaded, 0 plain found, -1 nothing
        if (!lz4Tried) {
            lz4Tried = true;
            const std::filesystem::path& lz4 = Exists(program[FORM_LZ4]) ? program[FORM_LZ4] : extra[FORM_LZ4];
            if (Exists(lz4)) {
                if (LoadLz4File(lz4)) return 1;
                D = true;
            }
        }
        if (Exists(extra[FORM_PLAIN]))
            plain = extra[FORM_PLAIN];
        else if (Exists(program[FORM_PLAIN]))
            plain = program[FORM_PLAIN];
        return plain.empty() ? -1 : 0;
    };

    int found = -1;
    if (memoryAllowed) {
        found = tryLz4AndPlain();
        if (found == 1) return true;
    }
    bool unpack = false;
    if (found == -1) {
        if (packedSetting >= 2) {
            const std::filesystem::path& lzw =
                Exists(extra[FORM_PACKED_LZW]) ? extra[FORM_PACKED_LZW] : program[FORM_PACKED_LZW];
            if (Exists(lzw)) return LoadPackedLzwFile(lzw, D, false);
        }
        // The .packed.lz4 form has no reader.
        if (packedSetting >= 3 && (Exists(extra[FORM_PACKED_LZ4]) || Exists(program[FORM_PACKED_LZ4]))) return false;
        if (!D) {
            unpack = true;
        } else {
            found = tryLz4AndPlain();
            if (found == 1) return true;
            if (found == -1) {
                if (!(bGenerating && !m_bStatusMap)) return false;
                unpack = true;
            }
        }
    }

    if (unpack) {
        // Unpacking a .packed.lzw into memory.
        if (packedSetting >= 2) return false;
        bool ok = Exists(extra[FORM_PACKED_LZW]) && LoadPackedLzwFile(extra[FORM_PACKED_LZW], D, false);
        if (!ok) ok = Exists(program[FORM_PACKED_LZW]) && LoadPackedLzwFile(program[FORM_PACKED_LZW], D, bGenerating);
        if (!ok) return false;
        const auto [array, count] = m_pPackedBuffer->Unpack();
        if (!array) {
            if (!bGenerating) return false;
            uint8_t answer = g_chDecompressPartlyOnDisk.load();
            if (answer == 255) {
                answer = AskPrecalcQuestion(PrecalcText(kCaptionInformation),
                                            "Not enough memory to load all the data unpacked.\n\nLet program use some "
                                            "data from disk and decompress?")
                             ? 1
                             : 0;
                g_chDecompressPartlyOnDisk.store(answer);
            }
            return answer == 1;  // the packed buffer stays
        }
        const uint64_t bytes = count * m_byEntryWidth;
        FreeData();
        m_pData = static_cast<uint8_t*>(array);
        m_nDataBytes = bytes;
        if (settings.m_nAskIfSaveAfterDecompressAllToMem.load() != 0 &&
            AskPrecalcQuestion(PrecalcText(kCaptionQuestion),
                               "Save full decompressed data file " + program[FORM_PLAIN].string() + "?")) {
            try {
                platform::WriteFileAtomic(program[FORM_PLAIN],
                                          std::string_view(reinterpret_cast<const char*>(m_pData), bytes));
                ShowPrecalcMessage("Info", "File saved.", TPromptIcon::Information);
            } catch (const std::exception&) {
                ShowPrecalcMessage(PrecalcText(kCaptionInformation), "Error saving file " + program[FORM_PLAIN].string(),
                                   TPromptIcon::Information);
            }
        }
        m_pPackedBuffer.reset();
        m_byStorageKind = 0;
        return true;
    }

    // The plain file.
    const int h = ReadFileFirstByte(plain);
    if (!IsCustomType() && GetNumberOfPieces() >= 6) {
        if (!ApplyGrouping(*this, h != -1 && (h & FLAG_GROUPED))) return false;
    }
    m_byEntryWidth = (!IsCustomType() && h != -1 && (h & FLAG_TWO_BYTE_ENTRIES)) ? 2 : 1;
    const uint64_t count = GetIndexCount();
    const int64_t s = FileSizeOf(plain);
    const bool statusMap = s >= 0 && uint64_t(s) == count / 4;
    if (statusMap) {
        if (m_pWriteFile) std::fclose(m_pWriteFile);
        m_pWriteFile = std::fopen(GetFileName(FORM_PLAIN, true, false).c_str(), "r+b");
        if (!m_pWriteFile) return false;
        for (auto* v : {&m_vecQueuedIndexes, &m_vecFlushIndexes}) v->reserve(16384);
        for (auto* v : {&m_vecQueuedValues, &m_vecFlushValues}) v->reserve(16384);
        m_nWriteFilePos = 0;
        m_bStatusMap = true;
        const int first = std::fgetc(m_pWriteFile);
        if (first == EOF) {
            std::fclose(m_pWriteFile);
            m_pWriteFile = nullptr;
            return false;
        }
        m_nWriteFilePos = 1;
        m_byEntryWidth = (first & FLAG_TWO_BYTE_ENTRIES) ? 2 : 1;
    } else {
        m_bStatusMap = false;
        // Read all the same; entries beyond the file answer "not known".
        if (s >= 0 && uint64_t(s) != m_byEntryWidth * count) ShowSizeWarning(plain, uint64_t(s), m_byEntryWidth * count);
    }
    if (s >= 0 && (uint64_t(s) < limit / 4 || s == 0 || statusMap || bGenerating)) {
        TFilePtr f(std::fopen(plain.c_str(), "rb"));
        if (!f) return false;
        const int b = std::fgetc(f.get());
        if (b == EOF) return false;
        if (m_bHasPawns && ((b & FLAG_PAWNS_ON_48) || statusMap)) m_bPawnsOn48Squares = true;
        FreeData();
        if (((uint64_t(s) <= RegisterLoadBudget() && !D) || statusMap) &&
            (statusMap || ReserveRegisterMemory(uint64_t(s), m_nTypeCode))) {
            uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(s)));
            if (!data && statusMap) return false;
            if (data) {
                data[0] = uint8_t(b);
                const size_t rest = size_t(s) - 1;
                if (std::fread(data + 1, 1, rest, f.get()) != rest) {
                    std::free(data);
                    return false;
                }
                m_pData = data;
                m_nDataBytes = uint64_t(s);
                m_bPawnsOn48Squares = (b & FLAG_PAWNS_ON_48) != 0;
                if (!statusMap) m_byEntryWidth = IsCustomType() ? 1 : ((b & FLAG_TWO_BYTE_ENTRIES) ? 2 : 1);
                if (!statusMap && !bGenerating && m_byEntryWidth == 1 && s > 1 && std::memchr(data + 1, 0xFF, rest))
                    ShowPrecalcMessage(PrecalcText(kCaptionWarning),
                                       "Dane dla pozycji typu " + m_strType + " wyglądają na nie do końca wygenerowane.",
                                       TPromptIcon::Information);
                OfferRecompression(plain, 0);
                return true;
            }
        }
    }
    // Index by index from disk.
    m_pReadFile = std::fopen(plain.c_str(), "rb");
    if (!m_pReadFile) return false;
    m_nReadFileBytes = s >= 0 ? uint64_t(s) : 0;
    OfferRecompression(plain, 3);
    return true;
}

bool TGlobalRegister::LoadLz4File(const std::filesystem::path& name) {
    const uint64_t n = GetIndexCount();
    // No packing of n entries comes near twice their size: a larger file
    // (a damaged or foreign one, even sparse gigabytes) is refused unread
    // rather than taken whole into memory.
    const int64_t fileSize = FileSizeOf(name);
    if (fileSize > 0 && uint64_t(fileSize) > 2 * n + (1u << 20)) {
        ShowSizeWarning(name, uint64_t(fileSize), n);
        return false;
    }
    if (n > RegisterLoadBudget() || !ReserveRegisterMemory(n, m_nTypeCode)) return false;
    FreeData();
    std::vector<uint8_t> buffer;
    uint64_t length = 0;
    if (!platform::ReadWholeFile(name, buffer, length)) return false;
    const std::span<const uint8_t> file(buffer.data(), size_t(length));
    uint64_t unpacked = 0, produced = 0;
    if (!GetLZ4UnpackedSize(file.data(), file.size(), unpacked)) {
        ShowDamagedFile(name);
        return false;
    }
    // The plain file packed: one byte per index, no more and no less.
    if (unpacked != n) {
        ShowSizeWarning(name, unpacked, n);
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(std::max<uint64_t>(unpacked, 1))));
    if (!data) return false;
    if (!UnpackLZ4Into(file.data(), file.size(), data, unpacked, produced)) {
        std::free(data);
        ShowDamagedFile(name);
        return false;
    }
    m_pData = data;
    m_nDataBytes = produced;
    // A developer's look at the data: the unpacked bytes beside the file,
    // while Ctrl and Shift are held in a customised build. A failed write
    // costs the load nothing.
    if (GetGlobalRegisterSettings().m_nCustomizedVersion.load() != 0 && platform::AreCtrlAndShiftHeld()) {
        try {
            platform::WriteFileAtomic(std::filesystem::path(name.native() + ".unpacked"),
                                      std::string_view(reinterpret_cast<const char*>(data), size_t(produced)));
        } catch (const std::exception&) {
        }
    }
    OfferRecompression(name, 0);
    return true;
}

bool TGlobalRegister::LoadPackedLzwFile(const std::filesystem::path& name, bool bOnDisk, bool bGenerating) {
    uint8_t header[RandomAccessLZWBuffer::kPackedHeaderBytes];
    {
        TFilePtr f(std::fopen(name.c_str(), "rb"));
        if (!f) return false;
        if (std::fread(header, 1, sizeof header, f.get()) != sizeof header) {
            ShowDamagedFile(name);
            return false;
        }
    }
    uint64_t sizeField;
    uint32_t blockSize;
    uint16_t flags;
    std::memcpy(&sizeField, header, 8);
    std::memcpy(&blockSize, header + 16, 4);
    std::memcpy(&flags, header + 24, 2);
    const bool plainDictionary = (sizeField & RandomAccessLZWBuffer::kPlainDictionaryBit) != 0;
    const uint64_t fileSize = sizeField & ~RandomAccessLZWBuffer::kPlainDictionaryBit;
    if (!ApplyGrouping(*this, (flags & FLAG_GROUPED) != 0)) return false;
    m_byEntryWidth = (flags & FLAG_TWO_BYTE_ENTRIES) ? 2 : 1;
    auto buffer =
        RandomAccessLZWBuffer::CreatePackedReader(m_byEntryWidth == 2, blockSize == 8192 ? 8192 : 16384, plainDictionary);
    const bool onDisk = bOnDisk || fileSize > GetGlobalRegisterSettings().PrecalcBudgetBytes() / 4;
    if (!buffer->Load(name, onDisk)) {
        ShowDamagedFile(name);
        return false;
    }
    // A packed image of another length is stale or of another type.
    if (buffer->GetElementCount() != GetIndexCount()) {
        ShowSizeWarning(name, buffer->GetElementCount(), GetIndexCount());
        return false;
    }
    if (!bGenerating && !ReserveRegisterMemory(buffer->GetMemoryUsage(), m_nTypeCode)) return false;
    m_pPackedBuffer = std::move(buffer);
    m_bStatusMap = false;
    m_byStorageKind = 2;
    return true;
}
