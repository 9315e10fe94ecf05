// Generation of a custom type: some men stand on fixed squares, the others
// (the moving letters of the type name, before its first '+') are placed in
// every way by an odometer, the last letter fastest. Levels count White's
// moves; only White-to-move positions are stored (255 not decided, 0 no
// mate, n a mate in n). One thread: the calling one.
//
// Positions are set up on a private copy of the shown position (the user's
// position stays as it was). Replies that keep the type are read from the
// data in memory; a level's own results are never in time for the level
// (a mate in n refutes only within n - 1), so reading them is harmless.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "stores/global_register/file_io.h"
#include "register_tools/generator.h"
#include "stores/global_register/global_register.h"
#include "register_tools/max_mate.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "stores/global_register/register_files.h"
#include "register_tools/register_mate_test.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"

namespace fs = std::filesystem;

namespace {

// Builds a table of mate lengths for one custom type and saves it after each completed level.
// GenerateCustomType creates the register, fills its table with the undecided mark and passes it
// on to TCustomGeneration::Run. Run may resume from an earlier file; at each level it then walks
// the placements with Advance, finds the table entry with IndexOfPlacement, builds the board with
// SetUpPlacement and asks FindMateByGlobalRegister about it. The squares in m_Letters are the
// shared state: Advance alters them, and the index and the board must both be taken from them
// before the next step.
const TPrecalcText kAskShortPawnAnalysis{"Czy przeprowadzić skróconą analizę dla niezablokowanych cz.pionków?",
                                         "Should short analysis for unblocked black pawns be used?",
                                         "Should short analysis for unblocked black pawns be used?"};
const TPrecalcText kAskContinue{"Plik już istnieje i zawiera maksymalnie #", "The file already exists and contains up to #",
                                "Файл уже існує і містить до #"};
const TPrecalcText kAskContinueTail{
    ".\nAby kontynuować wypełnianie danych od następnego poziomu, wybierz 'Tak' lub, aby wypełniać zawartość od "
    "bieżącego #n wybierz 'Nie'.",
    ".\nTo continue filling in the data from the next level, select 'Yes' or to fill in the contents from the current "
    "#n select 'No'.",
    ".\nЩоб продовжити заповнення даних з наступного рівня, виберіть «Так» або для заповнення вмісту з поточного #n "
    "виберіть «Ні». "};
const TPrecalcText kCaptionGenerationError{"Błąd generowania danych", "An error occurred during data generation",
                                           "An error occurred during data generation"};
const TPrecalcText kErrorOpeningFile{"Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу "};

// Doubles as the number of the closing pass in Run, so the longest mate an entry can hold is 254.
constexpr uint8_t kNotDecided = 255;

// One moving letter of the type and its place on the odometer.
struct TMovingLetter {
    uint8_t piece = 0;
    uint8_t groupSquare = 255;  // top of a black pawn's file group; 255 none
    uint8_t choices = 0;        // of a file group
    uint8_t square = 0;
    bool pawn = false;
};

// A letter followed by a square in brackets is a pawn group: it may stand on that square or on
// those below it on the file, down to the first fixed square. With the top on 50 and a fixed man
// on 26, squares 42 and 34 are added, which gives 3 choices.
std::vector<TMovingLetter> ParseMovingLetters(const TGlobalRegister& reg) {
    std::vector<TMovingLetter> letters;
    const std::string& t = reg.m_strType;
    for (size_t i = 0; i < t.size() && t[i] != '+'; ++i) {
        TMovingLetter l;
        const char ch = t[i];
        l.piece = uint8_t(FigureLetterToCode(ch) | ((ch >= 'A' && ch <= 'Z') ? COLOUR_WHITE : COLOUR_BLACK));
        l.pawn = ch == 'P' || ch == 'p';
        if (i + 4 < t.size() && t[i + 1] == '(' && t[i + 4] == ')') {
            l.groupSquare = SquareOf(unsigned(t[i + 2] - 'a') & 7, unsigned(t[i + 3] - '1') & 7);
            l.choices = 1;
            for (int s = int(l.groupSquare) - 8; s > 0 && !reg.m_setFixedSquares.count(uint8_t(s)); s -= 8) ++l.choices;
            // Steps over the bracketed square, whose file letter would otherwise be read as
            // another man.
            i += 4;
        }
        letters.push_back(l);
    }
    return letters;
}

// A group starts at its top square. A free pawn starts a level on 0 but, with pawnsOn48, restarts
// on 8 once it has rolled over.
uint8_t FirstSquare(const TMovingLetter& l, bool pawnsOn48, bool wrapped) {
    if (l.groupSquare != 255) return l.groupSquare;
    return l.pawn && pawnsOn48 && wrapped ? 8 : 0;
}
uint8_t LastSquare(const TMovingLetter& l, bool pawnsOn48) {
    // Groups run downwards: top 50 with 3 choices ends on 50 - 8 * 2 = 34.
    if (l.groupSquare != 255) return uint8_t(l.groupSquare - 8 * (l.choices - 1));
    return l.pawn && pawnsOn48 ? 55 : 63;
}

// Keeps references to the register and the job, so both must outlive the object. The table belongs
// to the register and must be allocated before Run.
class TCustomGeneration {
public:
    TCustomGeneration(TGlobalRegister& reg, const TChessboard& root, TRegisterJob& job, const TSquareList& capturable)
        : m_Reg(reg), m_Job(job), m_Scratch(root) {
        for (uint8_t i = 0; i < capturable.m_byCount; ++i) m_Capturable.insert(capturable.m_aSquares[i]);
        m_Scratch.board.m_pSearchContext->m_pLineRootBoard = &NoCastlingRoot();
        // The custom type is recognised below the root by the context's single-queen mode.
        if (root.m_pSearchContext)
            m_Scratch.board.m_pSearchContext->m_chSingleQueenMode = root.m_pSearchContext->m_chSingleQueenMode;
    }
    uint8_t Run();

private:
    uint64_t IndexOfPlacement() const;
    bool SetUpPlacement(uint16_t n);
    bool Advance();
    // 1 go on; else the result.
    uint8_t ReadEarlierRun(uint16_t& n);
    uint8_t Failed(const std::string& text, const fs::path& D);

    TGlobalRegister& m_Reg;
    TRegisterJob& m_Job;
    TOwnedBoard m_Scratch;
    std::set<uint8_t> m_Capturable;
    std::vector<TMovingLetter> m_Letters;
    std::vector<bool> m_Wrapped;
};

// Mixed-radix number with the first letter most significant. A group letter counts by its choices,
// another letter by the number of squares not fixed, pawns included even when they are swept over
// 48 squares only. With 2 fixed squares and two ordinary letters remapped to 5 and 7, the index is
// 5 * 62 + 7 = 317. Changing a radix or the letter order changes the meaning of files already
// saved.
uint64_t TCustomGeneration::IndexOfPlacement() const {
    const uint64_t free = 64 - m_Reg.m_setFixedSquares.size();
    uint64_t index = 0;
    for (const TMovingLetter& l : m_Letters) {
        if (l.groupSquare != 255) index = index * l.choices + uint64_t(l.groupSquare - l.square) / 8;
        else index = index * free + m_Reg.m_pSquareRemap[l.square];
    }
    return index;
}

// Moves the last letter that still has a square left and resets those after it. False means that
// every letter has rolled over and the level is complete.
bool TCustomGeneration::Advance() {
    const bool pawnsOn48 = m_Reg.m_bPawnsOn48Squares;
    for (size_t k = m_Letters.size(); k-- > 0;) {
        TMovingLetter& l = m_Letters[k];
        if (l.square != LastSquare(l, pawnsOn48)) {
            l.square = uint8_t(l.groupSquare != 255 ? l.square - 8 : l.square + 1);
            return true;
        }
        m_Wrapped[k] = true;
        l.square = FirstSquare(l, pawnsOn48, true);
    }
    return false;
}

// Only squares that are not fixed are cleared, so the fixed men copied from the root stay through
// the whole run. A mate in n gets 2n - 1 half-moves, for example 5 for n = 3. On false Run stores
// 0, and the placement is not tried again.
bool TCustomGeneration::SetUpPlacement(uint16_t n) {
    TChessboard& b = m_Scratch.board;
    for (uint8_t s = 0; s < 64; ++s)
        if (!m_Reg.m_setFixedSquares.count(s)) b.m_aBoard[s] = 0;
    for (const TMovingLetter& l : m_Letters) b.m_aBoard[l.square] = l.piece;
    b.m_shPliesLeft = b.m_shPliesTotal = uint16_t(2 * n - 1);
    b.m_pParent = nullptr;
    return b.RebuildDerivedFields(true) && b.m_chBlackChecker < 0;
}

// Without a file n stays 1 and the table stays undecided; a file shorter than the table fails the
// run. Otherwise the table is loaded and the highest decided value m sets the level: with m = 12,
// Yes starts at 13 and No at 12. Repeating a level loses nothing, as Run skips decided entries.
uint8_t TCustomGeneration::ReadEarlierRun(uint16_t& n) {
    const fs::path D = m_Reg.GetFileName(FORM_PLAIN, false, false);
    TFilePtr in(std::fopen(D.c_str(), "rb"));
    if (!in) return GENERATION_DONE;
    const uint64_t count = m_Reg.GetIndexCount();
    if (std::fread(m_Reg.m_pData, 1, size_t(count), in.get()) != count) return GENERATION_FAILED;
    uint8_t m = 0;
    for (uint64_t i = 0; i < count; ++i)
        if (m_Reg.m_pData[i] != kNotDecided) m = std::max(m, m_Reg.m_pData[i]);
    const TPromptAnswer a = AskPrecalcYesNoCancel(PrecalcText(kCaptionQuestion),
                                                  PrecalcText(kAskContinue) + std::to_string(m) + PrecalcText(kAskContinueTail));
    if (a == TPromptAnswer::Cancel) return GENERATION_CANCELLED;
    n = uint16_t(std::max(1, a == TPromptAnswer::Yes ? m + 1 : int(m)));
    return GENERATION_DONE;
}

// Deletes the data file too, so levels saved earlier in D go with it. A failed write in Run does
// not come through here and leaves D alone.
uint8_t TCustomGeneration::Failed(const std::string& text, const fs::path& D) {
    ShowPrecalcMessage(PrecalcText(kCaptionGenerationError), text, TPromptIcon::Information);
    std::error_code ec;
    fs::remove(D, ec);
    return GENERATION_FAILED;
}

uint8_t TCustomGeneration::Run() {
    const uint64_t count = m_Reg.GetIndexCount();
    if (count > RegisterLoadBudget() || !m_Reg.m_pSquareRemap) return GENERATION_FAILED;
    const fs::path D = m_Reg.GetFileName(FORM_PLAIN, false, false);
    m_Letters = ParseMovingLetters(m_Reg);
    const int bound = FindMaxMateOfCustomSubtypes(m_Reg, m_Scratch.board, m_Reg.m_setFixedSquares);
    // Set back ten seconds so that the first progress report is due at once.
    uint64_t lastTick = platform::GetTickCount64() - 10000;
    const unsigned k = unsigned(m_Letters.size());
    uint16_t n = 1;
    if (const uint8_t r = ReadEarlierRun(n); r != GENERATION_DONE) return r;
    // Levels must rise one by one: an entry is written once, by the first level that finds a mate,
    // and is therefore the shortest length found.
    for (; n <= 255; ++n) {
        uint64_t newCount = 0;
        bool allDecided = true;
        m_Wrapped.assign(k, false);
        for (TMovingLetter& l : m_Letters) l.square = FirstSquare(l, m_Reg.m_bPawnsOn48Squares, false);
        if (m_Job.m_fnSetPlies) m_Job.m_fnSetPlies(uint16_t(2 * n - 1));
        do {
            bool clash = false;
            for (size_t i = 0; i < k && !clash; ++i) {
                clash = m_Reg.m_setFixedSquares.count(m_Letters[i].square) != 0;
                for (size_t j = 0; j < i && !clash; ++j) clash = m_Letters[j].square == m_Letters[i].square;
            }
            // In a do-while loop continue jumps to the condition, so Advance still runs and the
            // sweep moves on. The same holds for the other continues below.
            if (clash) continue;
            for (uint8_t state = m_Job.RunState(); state != 0; state = m_Job.RunState()) {
                // Cancelling drops what the current level has found, since the table is written
                // only after a full sweep; the file keeps the last saved level.
                if (state == 3) return GENERATION_CANCELLED;
                platform::SleepMs(100);
            }
            const uint64_t index = IndexOfPlacement();
            if (index >= count) continue;
            uint8_t& entry = m_Reg.m_pData[index];
            if (entry != kNotDecided) continue;
            // The closing pass searches nothing: whatever is still undecided becomes no mate.
            // allDecided therefore stays true and the run ends after this save.
            if (n == 255) {
                entry = 0;
                continue;
            }
            if (!SetUpPlacement(n)) {
                entry = 0;
                continue;
            }
            try {
                if (FindMateByGlobalRegister(m_Scratch.board, int16_t(n), m_Reg.m_setFixedSquares, m_Capturable, &m_Reg)) {
                    entry = uint8_t(n);
                    ++newCount;
                } else {
                    allDecided = false;
                }
            } catch (const std::string& text) {
                return Failed(text, D);
            }
            const uint64_t now = platform::GetTickCount64();
            if (m_Job.m_fnProgress && now - lastTick >= 1000) {
                lastTick = now;
                // The second letter refines the share given by the first. With two letters, both
                // on square 31, x is 31 + 31 / 62 = 31.5, reported as about 50.8 percent.
                const double x = k == 1 ? m_Letters[0].square
                                        : m_Letters[0].square + double(m_Letters[1].square) / double(64 - k);
                m_Job.m_fnProgress(n, x * 100.0 / double(64 - k), false, uint32_t(std::max(bound, 0)));
            }
        } while (Advance());

        try {
            // Saving the whole table at each level is what lets ReadEarlierRun continue a broken
            // run.
            platform::WriteFileAtomic(D, std::string_view(reinterpret_cast<const char*>(m_Reg.m_pData), size_t(count)),
                                      fs::path(D.string() + ".BAK"));
        } catch (const std::exception&) {
            ShowPrecalcMessage(PrecalcText(kCaptionGenerationError), PrecalcText(kErrorOpeningFile) + D.string(),
                               TPromptIcon::Information);
            return GENERATION_FAILED;
        }
        // Drops the cached register of this type, which would otherwise hide the data just
        // written.
        UnloadGlobalRegisterOfBoard(m_Scratch.board);
        if (allDecided) {
            WritePackedDataFile(m_Reg.m_pData, count, m_Reg.GetFileName(FORM_LZ4, false, false));
            return GENERATION_DONE;
        }
        // An empty level ends the search only above the bound from the subtypes, since up to it a
        // longer mate may still come from a change into one of them. With bound 20 an empty level
        // 15 goes on to 16, while an empty level 21 sets n to 254 and the loop step makes it the
        // closing pass.
        if (newCount == 0 && n > bound && n < 254) n = 254;
    }
    return GENERATION_DONE;
}

}  // namespace

// Expects m_pData to hold GetIndexCount() bytes, all set to the undecided mark, as
// GenerateCustomType prepares them; Run checks the size against the load budget but not the
// pointer.
uint8_t GenerateCustomTypeRegister(TGlobalRegister& reg, const TChessboard& root, TRegisterJob& job,
                                   const TSquareList& capturable) {
    return TCustomGeneration(reg, root, job, capturable).Run();
}

uint8_t GenerateCustomType(TChessboard& root, TRegisterJob& job, const TSquareList& S, const TSquareList& C,
                           uint64_t code) {
    std::set<uint8_t> fixed(S.m_aSquares, S.m_aSquares + S.m_byCount);
    bool freeBlackPawn = false;
    for (uint8_t s = 0; s < 64; ++s)
        if (root.m_aBoard[s] == BLACK_PAWN && !fixed.count(s)) freeBlackPawn = true;
    bool omitZones = true;
    // The answer is inverted: Yes passes false for omitZones, No passes true. Without a free black
    // pawn nothing is asked and true is used.
    if (freeBlackPawn) omitZones = !AskPrecalcQuestion(PrecalcText(kCaptionQuestion), PrecalcText(kAskShortPawnAnalysis));
    TGlobalRegister reg(code, root, fixed, omitZones);
    reg.m_bGenerating = true;
    // A pawn on a fixed square counts here as well. Both flags must be set before Run, which reads
    // m_bPawnsOn48Squares to choose the range of the pawn letters.
    for (uint8_t s = 0; s < 64; ++s)
        if ((root.m_aBoard[s] & KIND_MASK) == KIND_PAWN) reg.m_bHasPawns = reg.m_bPawnsOn48Squares = true;
    const uint64_t count = reg.GetIndexCount();
    if (count > RegisterLoadBudget()) return GENERATION_FAILED;
    // Must come from malloc, because the register's buffer is released with std::free elsewhere.
    // At least one byte is requested, so a null result can only mean a failed allocation.
    reg.m_pData = static_cast<uint8_t*>(std::malloc(size_t(std::max<uint64_t>(count, 1))));
    if (!reg.m_pData) return GENERATION_FAILED;
    reg.m_nDataBytes = count;
    std::memset(reg.m_pData, kNotDecided, size_t(count));
    return GenerateCustomTypeRegister(reg, root, job, C);
}
