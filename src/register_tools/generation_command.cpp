// The generation command: the register data of the shown position's type,
// level by level, each level saved so that a broken run can be continued.
//
// Files next to the data file D: D + ".iter" (u32, the last saved level),
// D + ".SAVE_PENDING" (exists only while a level is saved: found at the
// start, it means a save was cut short and the run refuses to go on), D +
// ".BAK" (the previous D); the status-map form writes the mate lengths into
// D + ".details" as they are found and renames it to D at the end (the last
// map stays as D + ".BIT_DATA"). Every whole-file write is atomic.
//
// The details entries are one byte wide until the save of level 509 (mates
// of 255 moves); from then on every entry is two bytes and flag bit 2 says
// so. The widened file replaces the one-byte file at once, whole (written
// under a temporary name and renamed; the one-byte file stays as D +
// ".details.BAK"), so that readers never meet a file of mixed widths.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/predicates/single_queen_pattern.h"
#include "stores/global_register/file_io.h"
#include "register_tools/generator.h"
#include "stores/global_register/global_register.h"
#include "register_tools/max_mate.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "stores/global_register/register_files.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "engine/heuristics/special_heuristics.h"

namespace fs = std::filesystem;

namespace {

const TPrecalcText kAskDiskAccess{
    "Włączona jest opcja korzystania z danych z dysku (ini: GlobalRegisterForceDiskAccess), która ZNACZNIE spowalnia "
    "proces generowania danych.\nCzy chcesz kontynuować?\n\nWybierz CANCEL, aby kontynuować ze zmienioną wartością "
    "parametru (ładowanie danych do pamięci)",
    "There is an option on to use data from disk (ini: GlobalRegisterForceDiskAccess) that significatly slows down "
    "data generation.\nDo you want to continue?\n\nSelect CANCEL to continue with adjusted value of the parameter (to "
    "load data into memory)",
    "There is an option on to use data from disk (ini: GlobalRegisterForceDiskAccess) that significatly slows down "
    "data generation.\nDo you want to continue?\n\nSelect CANCEL to continue with adjusted value of the parameter (to "
    "load data into memory)"};
const TPrecalcText kAskContinue{"Plik już istnieje i zawiera maksymalnie #", "File already exists and contains up to #",
                                "Файл уже існує і містить до #"};
const TPrecalcText kAskContinueTail{
    ".\nAby kontynuować wypełnianie danych od następnego poziomu, wybierz 'Tak' lub, aby wypełniać zawartość od "
    "bieżącego #n wybierz 'Nie'.",
    ".\nTo continue filling in the data from the next level, select 'Yes' or to fill in the contents from the current "
    "#n select 'No'.",
    ".\nЩоб продовжити заповнення даних з наступного рівня, виберіть «Так» або для заповнення вмісту з поточного #n "
    "виберіть «Ні»."};
const TPrecalcText kAskRemovePartial{"\nCzy usunąć częściowo wygenerowany/e plik(i)?",
                                     "\nShould partially generated file(s) be removed from disk?",
                                     "\nShould partially generated file(s) be removed from disk?"};
const TPrecalcText kNotEnoughMemory{"Not enough memory to allocate buffer for data generation.",
                                    "Not enough memory to allocate buffer for data generation.",
                                    "Not enough memory to allocate buffer for data generation."};
const TPrecalcText kCannotCreate{"Cannot create file (not enough disk space?)", "Cannot create file (not enough disk space?)",
                                 "Cannot create file (not enough disk space?)"};
const TPrecalcText kCompressionFailed{"Wystąpił błąd podczas kompresowania danych.",
                                      "An error occurred during data compression",
                                      "An error occurred during data compression"};

constexpr size_t kZeroPiece = 0x100000;  // pieces of a new details file
constexpr uint16_t kHighestStatusMapLevel = 0x7FFF;
// The save of this level widens the details entries to two bytes: a length
// of 256 moves is first found at level 511.
constexpr uint16_t kTwoByteEntryLevel = 509;
// The White level of mates in 127 moves: in the one-byte form that length
// is the "not decided" mark, and the closing pass would turn it into no mate.
constexpr uint16_t kFirstOverlongOneByteLevel = 253;
constexpr uint16_t kClosingPass = 255;

fs::path WithSuffix(const fs::path& p, const char* suffix) { return fs::path(p.string() + suffix); }

bool FileExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

void RemoveFile(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

std::string_view Bytes(const void* data, uint64_t size) { return {static_cast<const char*>(data), size_t(size)}; }

// The register of the type, set up as the generation needs it.
std::unique_ptr<TGlobalRegister> MakeRegister(uint64_t code) {
    auto reg = std::make_unique<TGlobalRegister>(code);
    if (reg->GetNumberOfPieces() >= 6) {
        reg->m_bGroupedPieces = reg->BuildGroupMappings();
        reg->ComputeIndexWeights(reg->m_anIndexWeights);
    }
    return reg;
}

// One run of the command over an ordinary type.
class TGeneration {
public:
    TGeneration(TGlobalRegister& reg, TChessboard& root, TRegisterJob& job, bool statusMap)
        : m_Reg(reg), m_Root(root), m_Job(job), m_bStatusMap(statusMap) {
        m_D = reg.GetFileName(FORM_PLAIN, false, false);
        m_nCount = reg.GetIndexCount();
        m_nBytes = statusMap ? m_nCount / 4 : m_nCount;
    }
    uint8_t Run();

private:
    uint8_t Prepare();
    // 1 go on, else the command's result.
    uint8_t ContinueEarlierRun(uint16_t& f);
    bool SaveLevel(uint16_t f);
    uint8_t Finish();
    uint8_t Fail(uint16_t f);
    bool WriteWhole(const fs::path& target, std::string_view bytes, const fs::path& backup);
    bool TakeDetailsEntryWidth();
    bool WidenDetailsEntries();
    uint16_t FlagsOfDetails() const;

    TGlobalRegister& m_Reg;
    TChessboard& m_Root;
    TRegisterJob& m_Job;
    const bool m_bStatusMap;
    fs::path m_D;
    uint64_t m_nCount = 0, m_nBytes = 0;
    int m_nBoundPlies = -1;
};

uint8_t TGeneration::Prepare() {
    m_Reg.m_bStatusMap = m_bStatusMap;
    m_Reg.m_byStorageKind = 0;
    m_Reg.m_byEntryWidth = 1;
    if (!m_bStatusMap && m_nBytes > RegisterLoadBudget()) return GENERATION_FAILED;
    if (FileExists(WithSuffix(m_D, ".SAVE_PENDING"))) {
        ShowPrecalcMessage(PrecalcText(kCaptionInformation),
                           "The following file exists: " + WithSuffix(m_D, ".SAVE_PENDING").string() +
                               "\n\nThis indicates a failure during save.\nGeneration cannot be continued.",
                           TPromptIcon::Information);
        return GENERATION_CANCELLED;
    }
    m_nBoundPlies = 2 * int(FindMaxMateOfSuccessorTypes(m_Reg, m_Root)) - 1;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(std::max<uint64_t>(m_nBytes, 1))));
    if (!data && m_bStatusMap) {
        GetGlobalRegisterCache().UnloadAll(false);
        data = static_cast<uint8_t*>(std::malloc(size_t(std::max<uint64_t>(m_nBytes, 1))));
    }
    if (!data) {
        if (m_bStatusMap)
            ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(kNotEnoughMemory), TPromptIcon::Information);
        return GENERATION_FAILED;
    }
    std::free(m_Reg.m_pData);
    m_Reg.m_pData = data;
    m_Reg.m_nDataBytes = m_nBytes;
    std::memset(data, m_bStatusMap ? 0 : 0x7F, size_t(m_nBytes));
    if (m_bStatusMap && !OpenOrCreateDataFile(m_Reg, WithSuffix(m_D, ".details"), m_nCount)) {
        ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(kCannotCreate), TPromptIcon::Information);
        return GENERATION_FAILED;
    }
    if (m_bStatusMap && !TakeDetailsEntryWidth()) return GENERATION_FAILED;
    return GENERATION_DONE;
}

uint16_t TGeneration::FlagsOfDetails() const {
    return uint16_t((m_Reg.m_bGroupedPieces ? FLAG_GROUPED : 0) |
                    (m_Reg.m_bHasPawns && m_Reg.m_bPawnsOn48Squares ? FLAG_PAWNS_ON_48 : 0));
}

// The details file of an earlier run may have been widened already: its
// size and flag bit 2 tell. A file of any other size is not this type's.
bool TGeneration::TakeDetailsEntryWidth() {
    const fs::path details = WithSuffix(m_D, ".details");
    const int64_t size = platform::GetFileSize64(details);
    const int first = ReadFileFirstByte(details);
    if (size == int64_t(m_nCount)) {
        m_Reg.m_byEntryWidth = 1;
        return true;
    }
    if (size == int64_t(2 * m_nCount) && first != -1 && (first & FLAG_TWO_BYTE_ENTRIES)) {
        m_Reg.m_byEntryWidth = 2;
        return true;
    }
    ShowSizeWarning(details, uint64_t(std::max<int64_t>(size, 0)), m_nCount);
    return false;
}

// Every one-byte entry becomes the same length in two bytes, entry 0 the
// flags with bit 2. The queue is empty here (written out by the save).
bool TGeneration::WidenDetailsEntries() {
    const fs::path details = WithSuffix(m_D, ".details");
    if (m_Reg.m_pWriteFile) {
        const bool flushed = std::fflush(m_Reg.m_pWriteFile) == 0;
        std::fclose(m_Reg.m_pWriteFile);
        m_Reg.m_pWriteFile = nullptr;
        if (!flushed) return false;
    }
    try {
        TFilePtr in(std::fopen(details.c_str(), "rb"));
        if (!in) return false;
        platform::AtomicFileWriter out(details);
        std::vector<uint8_t> narrow(kZeroPiece), wide(2 * kZeroPiece);
        uint64_t done = 0;
        while (done < m_nCount) {
            const size_t want = size_t(std::min<uint64_t>(m_nCount - done, kZeroPiece));
            if (std::fread(narrow.data(), 1, want, in.get()) != want) return false;
            for (size_t i = 0; i < want; ++i) {
                wide[2 * i] = narrow[i];
                wide[2 * i + 1] = 0;
            }
            if (done == 0) {
                const uint16_t flags = uint16_t(FLAG_TWO_BYTE_ENTRIES | FlagsOfDetails());
                wide[0] = uint8_t(flags);
                wide[1] = uint8_t(flags >> 8);
            }
            out.write(wide.data(), 2 * want);
            done += want;
        }
        if (std::fgetc(in.get()) != EOF) return false;  // not the type's one-byte file
        in.reset();
        out.commit(WithSuffix(details, ".BAK"));
    } catch (const std::exception&) {
        return false;
    }
    m_Reg.m_pWriteFile = std::fopen(details.c_str(), "r+b");
    if (!m_Reg.m_pWriteFile) return false;
    m_Reg.m_nWriteFilePos = 0;
    m_Reg.m_byEntryWidth = 2;
    return true;
}

uint8_t TGeneration::ContinueEarlierRun(uint16_t& f) {
    TFilePtr in(std::fopen(m_D.c_str(), "rb"));
    if (!in) return GENERATION_DONE;
    if (std::fread(m_Reg.m_pData, 1, size_t(m_nBytes), in.get()) != m_nBytes) return GENERATION_FAILED;
    uint8_t level[4];
    TFilePtr iter(std::fopen(WithSuffix(m_D, ".iter").c_str(), "rb"));
    if (!iter || std::fread(level, 1, 4, iter.get()) != 4) return GENERATION_FAILED;
    const uint32_t L = uint32_t(level[0]) | uint32_t(level[1]) << 8 | uint32_t(level[2]) << 16 | uint32_t(level[3]) << 24;
    const TPromptAnswer a = AskPrecalcYesNoCancel(
        PrecalcText(kCaptionQuestion),
        PrecalcText(kAskContinue) + std::to_string(L / 2 + 1) + PrecalcText(kAskContinueTail));
    if (a == TPromptAnswer::Cancel) return GENERATION_CANCELLED;
    // No repeats the saved level over the data as read: a level only adds
    // what its sweep finds, so nothing saved is lost.
    f = uint16_t(std::min<uint32_t>(a == TPromptAnswer::Yes ? L + 1 : std::max<uint32_t>(L, 1), 0xFFFF));
    return GENERATION_DONE;
}

bool TGeneration::WriteWhole(const fs::path& target, std::string_view bytes, const fs::path& backup) {
    try {
        platform::WriteFileAtomic(target, bytes, backup);
        return true;
    } catch (const std::exception&) {
        ShowPrecalcMessage(PrecalcText(kCaptionError), "Error writing to file: " + target.string(), TPromptIcon::Error);
        return false;
    }
}

bool TGeneration::SaveLevel(uint16_t f) {
    const fs::path marker = WithSuffix(m_D, ".SAVE_PENDING");
    if (m_bStatusMap) {
        if (f == 1) {
            const uint16_t flags = FlagsOfDetails();
            if (flags != 0 && !SetBitData(m_Reg, 0, flags)) return false;
        }
        if (!m_Reg.FlushBitData(false) || std::fflush(m_Reg.m_pWriteFile) != 0) return false;
        m_Reg.m_vecQueuedIndexes.clear();
        m_Reg.m_vecQueuedValues.clear();
    }
    const uint8_t iter[4] = {uint8_t(f), uint8_t(f >> 8), 0, 0};
    if (!WriteWhole(marker, {}, {})) return false;
    bool ok;
    if (m_bStatusMap) {
        // Index 0 stands for no position: its two bits carry the flags.
        const uint8_t saved = m_Reg.m_pData[0];
        m_Reg.m_pData[0] = uint8_t((saved & ~3) | (m_Reg.m_bGroupedPieces ? 2 : 0) |
                                   (m_Reg.m_bHasPawns && m_Reg.m_bPawnsOn48Squares ? 1 : 0));
        ok = WriteWhole(WithSuffix(m_D, ".iter"), Bytes(iter, 4), {}) &&
             WriteWhole(m_D, Bytes(m_Reg.m_pData, m_nBytes), WithSuffix(m_D, ".BAK"));
        m_Reg.m_pData[0] = saved;
        const uint16_t hook = GetGlobalRegisterTestHooks().m_shTwoByteEntryLevel;
        if (ok && m_Reg.m_byEntryWidth == 1 && f >= (hook ? hook : kTwoByteEntryLevel)) ok = WidenDetailsEntries();
    } else {
        ok = WriteWhole(m_D, Bytes(m_Reg.m_pData, m_nBytes), WithSuffix(m_D, ".BAK")) &&
             WriteWhole(WithSuffix(m_D, ".iter"), Bytes(iter, 4), {});
    }
    RemoveFile(marker);
    return ok;
}

uint8_t TGeneration::Finish() {
    const unsigned men = m_Reg.GetNumberOfPieces();
    if (!m_bStatusMap && men < 6) WritePackedDataFile(m_Reg.m_pData, m_nCount, WithSuffix(m_D, ".lz4"));
    if (m_Reg.m_pWriteFile) {
        std::fclose(m_Reg.m_pWriteFile);
        m_Reg.m_pWriteFile = nullptr;
    }
    if (m_bStatusMap) {
        if (platform::RenameWithRetry(m_D, WithSuffix(m_D, ".BIT_DATA"), 3) != 0 ||
            platform::RenameWithRetry(WithSuffix(m_D, ".details"), m_D, 3) != 0)
            return GENERATION_DONE;
    }
    if (men >= 5) {
        const int flags = ReadFileFirstByte(m_D);
        if (flags != -1) {
            auto packer = RandomAccessLZWBuffer::CreatePackedWriter((flags & FLAG_TWO_BYTE_ENTRIES) != 0);
            TFilePtr in(std::fopen(m_D.c_str(), "rb"));
            if (!in || !packer->PackFromFile(MakePackedFileName(m_D, true), in.get(), m_nCount, uint16_t(flags)))
                ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(kCompressionFailed),
                                   TPromptIcon::Information);
        }
    }
    return GENERATION_DONE;
}

uint8_t TGeneration::Fail(uint16_t f) {
    std::string text = PrecalcText(kTextGenerationError);
    const std::vector<std::string> messages = GetGeneratorMessages();
    if (!messages.empty()) text += messages.front() + "\n";
    if (f > 1) {
        if (AskPrecalcQuestion(PrecalcText(kCaptionQuestion), text + PrecalcText(kAskRemovePartial))) {
            RemoveFile(m_D);
            if (m_bStatusMap) RemoveFile(WithSuffix(m_D, ".details"));
        }
    } else {
        ShowPrecalcMessage(PrecalcText(kCaptionInformation), text, TPromptIcon::Information);
    }
    return GENERATION_FAILED;
}

uint8_t TGeneration::Run() {
    if (const uint8_t r = Prepare(); r != GENERATION_DONE) return r;
    const uint16_t highest = m_bStatusMap ? kHighestStatusMapLevel : kClosingPass;
    const uint32_t workers = m_Job.m_nThreads ? m_Job.m_nThreads : platform::GetPhysicalCoreCount();
    std::atomic<uint64_t> lastTick{platform::GetTickCount64() - 10000};
    uint16_t f = 1;
    if (const uint8_t r = ContinueEarlierRun(f); r != GENERATION_DONE) return r;
    for (; f <= highest; ++f) {
        if (auto& hook = GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel) hook(f);
        const TLevelOutcome level =
            RunGenerationLevel(m_Reg, m_Reg, m_Root, m_Job, f, uint16_t(std::max(m_nBoundPlies, 0)), workers, lastTick);
        if (level.m_byResult == 0) return Fail(f);
        if (level.m_byResult != 1) return level.m_byResult;
        if (!m_bStatusMap && f == kFirstOverlongOneByteLevel && level.m_nNewCount != 0) {
            AddGeneratorMessage("Mate lengths above 126 moves need two-byte entries, which this generator does not write");
            return Fail(f);
        }
        if (!SaveLevel(f)) return GENERATION_FAILED;
        if (!m_bStatusMap && level.m_bAllDecided && f == kClosingPass) break;
        if (level.m_nNewCount == 0 && int(f) > m_nBoundPlies + 2) {
            if (m_bStatusMap) break;
            if (f < kClosingPass - 1) f = kClosingPass - 1;
        }
    }
    return Finish();
}

bool HasPawn(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if ((b.m_aBoard[s] & KIND_MASK) == KIND_PAWN) return true;
    return false;
}

}  // namespace

std::FILE* OpenOrCreateDataFile(TGlobalRegister& reg, const fs::path& name, uint64_t size) {
    try {
        for (auto* v : {&reg.m_vecQueuedIndexes, &reg.m_vecFlushIndexes}) v->reserve(16384);
        for (auto* v : {&reg.m_vecQueuedValues, &reg.m_vecFlushValues}) v->reserve(16384);
        if (!FileExists(name)) {
            // Written at its full size first: the queued writes never extend it.
            platform::AtomicFileWriter out(name);
            const std::string zeros(kZeroPiece, '\0');
            for (uint64_t left = size; left > 0;) {
                const uint64_t piece = std::min<uint64_t>(left, kZeroPiece);
                out.write(zeros.data(), size_t(piece));
                left -= piece;
            }
            out.commit();
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    std::FILE* f = std::fopen(name.c_str(), "r+b");
    if (!f) return nullptr;
    if (reg.m_pWriteFile) std::fclose(reg.m_pWriteFile);
    reg.m_pWriteFile = f;
    reg.m_nWriteFilePos = 0;
    return f;
}

uint8_t GenerateGlobalRegister(const TChessboard& shown, TRegisterJob& job) {
    TOwnedBoard owned(shown);
    TChessboard& root = owned.board;
    TPrecalcRunSettings run(job);
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    cache.UnloadAll(false);
    if (!run.AskAboutDataAccess(PrecalcText(kAskDiskAccess), false) || !run.AskAboutPrecalcPath())
        return GENERATION_CANCELLED;
    run.RaiseMemoryLimit();
    ClearGeneratorMessages();
    cache.UnloadAll(false);

    root.m_nHeuristics = 0;
    root.m_nHeurParams = ComputeHeurParams(root);
    TrySetSingleQueenMateHeuristic(root);
    TSquareList S, C;
    S.Clear();
    C.Clear();
    const uint64_t code = GetPosTypeCode(root, S, C);
    if (code == 0) {
        ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(kTextNoInfoOfType), TPromptIcon::Information);
        return GENERATION_FAILED;
    }
    if (S.m_byCount != 0) return GenerateCustomType(root, job, S, C, code);

    std::unique_ptr<TGlobalRegister> reg = MakeRegister(code);
    reg->m_bGenerating = true;
    if (HasPawn(root)) reg->m_bHasPawns = reg->m_bPawnsOn48Squares = true;
    const bool statusMap = reg->GetNumberOfPieces() >= 6 || reg->m_strType == "PPp" ||
                           GetGlobalRegisterTestHooks().m_bForceStatusMapForm;
    // A stale entry of the type would hide the data written now.
    UnloadGlobalRegisterOfBoard(root);
    const uint8_t result = TGeneration(*reg, root, job, statusMap).Run();
    UnloadGlobalRegisterOfBoard(root);
    return result;
}

uint8_t PrecalculatePositionsOfType(const TChessboard& shown, TRegisterJob& job) {
    unsigned onPromotionSquare = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if ((s >= 56 && shown.m_aBoard[s] == WHITE_PAWN) || (s < 8 && shown.m_aBoard[s] == BLACK_PAWN))
            ++onPromotionSquare;
    if (onPromotionSquare > 1) return GENERATION_FAILED;
    if (onPromotionSquare == 1) {
        // Promotion-square types are read, never generated.
        ClearGeneratorMessages();
        GetGlobalRegisterCache().UnloadAll(false);
        return GENERATION_FAILED;
    }
    TOwnedBoard owned(shown);
    const std::string type = GetPosTypeOfBoard(owned.board);
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    cache.MarkTypeInWork(type, true);
    uint8_t result;
    try {
        result = GenerateGlobalRegister(shown, job);
    } catch (...) {
        cache.MarkTypeInWork(type, false);
        throw;
    }
    cache.MarkTypeInWork(type, false);
    return result;
}
