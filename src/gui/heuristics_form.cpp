/*
 * Translates between the heuristic settings of a position, held in its mask, search context and
 * problem, and the numbered controls of a dialog. FillHeuristicsForm turns the settings into a
 * form, and ValidateHeuristicsSelection writes a form back through ApplySelection, undoing a
 * refused one with a THeuristicsSnapshot. HeuristicsRelaxationPath takes the same kind of
 * snapshot, relaxes the real position step by step while noting each pass, and then restores it. A
 * setting that these steps change must therefore be part of the snapshot, or a refusal or a
 * preview would leave it altered.
 */
#include "gui/heuristics_form.h"
#include "gui/position_routines.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdlib>
#include <sstream>
#include <type_traits>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/analysis_problem_services.h"
#include "gui/window_texts.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/clock.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"
#include "problems/program_options.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/predicates/incremental_generation.h"

namespace {

const char* T(const TText& t, int language) { return SelectLanguageText(t, language); }

// Messages of the check, in the three languages where they have them.
const TText kExtEdgeConflict{
    "Konflikt heurystyk: wybierz tylko jedną z 'Nie wypuszczaj czarnego króla poza rozszerzoną krawędź' i '(Nie "
    "pozwól czarnemu królowi) ruszać się, chyba że na krawędź'",
    "Conflict of heuristics: select only one of 'Don't let black king out of ext.edge' and '(Don't let black king) "
    "move unless back to the edge'",
    "Конфлікт евристик: виберіть лише одну з 'Не випускати чорного короля за розширений край' і '(Не дозволяти "
    "чорному королю) рухатися, хіба що на край'"};
const TText kEdgeConflict{
    "Konflikt heurystyk (\"Nie pozwól ruszać się czarnemu królowi\" i \"Nie wypuszczaj czarnego króla poza krawędź "
    "i/lub rozszerzoną krawędź\") ",
    "Conflict of heuristics (\"Don't let black king move\" and \"Don't let black king out of the edge and/or "
    "ext.edge\") ",
    "Конфлікт евристик (\"Не дозволяти чорному королю рухатися\" і \"Не випускати чорного короля за край та/або "
    "розширений край\") "};
const TText kAllowExcWithoutMove{
    "Heurystyka 'Nie pozwól ruszać się czarnemu królowi' jest wyłączona, a 'allow exc' włączone.\nWymaga to "
    "poprawienia.",
    "Heuristics 'Don't let black king move' is off, while 'allow exc' is on.\nIt requires correction.",
    "Евристику 'Не дозволяти чорному королю рухатися' вимкнено, а 'allow exc' увімкнено.\nЦе потрібно виправити."};
const TText kCornerDistance{
    "Niepoprawna maksymalna odległość od rogu w parametrze heurystyki 'Trzymaj króla przy rogu'",
    "Invalid maximum distance from corner in the parameter of heuristics 'Keep king near corner'",
    "Неправильна максимальна відстань від кута в параметрі евристики 'Тримати короля біля кута'"};
const TText kCapturesField{
    "Niepoprawna liczba figur do zbicia dla rozluźnienia heurystyk krawędzi",
    "Invalid number of figures to capture for relaxation of edge heuristics",
    "Неправильна кількість фігур для взяття для послаблення евристик краю"};
const TText kDeferField{"Niepoprawna liczba ruchów odroczenia", "Invalid number of moves to defer",
                        "Неправильна кількість ходів відкладення"};
// Plain strings like this one exist in English only and go to refuse() without T(), so the
// language setting does not affect them.
const char* const kDeferMeaningless =
    "Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected.";
const char* const kDontLoseBoth =
    "Only one of additional options of Don't lose any figures (incl. pawns + incl.promotable pawns) can be selected.";
// The bracket stays open here; ReadSquareField appends the field's label and closes it.
const TText kInvalidPiece{"Niepoprawna figura (", "Invalid piece (", "Неправильна фігура ("};
const TText kMainDiagonalField{"Niewłaściwe pole (Czarna figura nie może opuścić głównej przekątnej)",
                               "Improper field (Black figure not let leave main diagonal)",
                               "Неправильне поле (Чорна фігура не може залишити головну діагональ)"};
const TText kImproperField{"Niewłaściwe pole:", "Improper field:", "Неправильне поле:"};
const TText kKeyFigure{"Niepoprawna kluczowa biała figura", "Invalid key white figure", "Неправильна ключова біла фігура"};
const TText kKeyFigurePin{"Niepoprawna kluczowa biała figura (nie znaleziono związanej figury)",
                          "Invalid key white figure (pinned piece not found)",
                          "Неправильна ключова біла фігура (зв'язану фігуру не знайдено)"};
const TText kKeyLine{"Niepoprawne pole Kluczowa linia", "Invalid field Key line", "Неправильне поле Ключова лінія"};
const TText kKeyDiagonal{"Niepoprawne pole Kluczowa przekątna", "Invalid field Key diagonal",
                         "Неправильне поле Ключова діагональ"};
const TText kSeaSnakeMove{"Pole 'Sea snake: Only after' zawiera niepoprawny ruch",
                          "The field 'Sea snake: Only after' holds an invalid move",
                          "Поле 'Sea snake: Only after' містить неправильний хід"};
const TText kSeaSnakeWithFfm{"FindForcedMate nie może być użyte razem z SeaSnake.",
                             "FindForcedMate cannot be used together with SeaSnake.",
                             "FindForcedMate не можна використовувати разом із SeaSnake."};
const TText kZugzwangMove{"Niepoprawny ruch dla SH_ZUGZWANG", "Invalid move for SH_ZUGZWANG",
                          "Неправильний хід для SH_ZUGZWANG"};
const TText kFfmCount{
    "Niepoprawna wartość w polu z liczbą rozluźnień heurystyk dla FFM (FindForcedMate)",
    "Invalid value in field with number of heuristics relaxations for FFM (FindForcedMate)",
    "Неправильне значення в полі з кількістю послаблень евристик для FFM (FindForcedMate)"};
// The text ends open: ApplySelection appends the largest count the chosen level allows and the
// closing part.
const TText kFfmTooLarge{"Liczba rozluźnień heurystyk dla FFM jest zbyt duża (max = ",
                         "Number of heuristics relaxations for FFM is too large (max = ",
                         "Кількість послаблень евристик для FFM завелика (max = "};
const TText kFfmIgnored{"Uwaga: rozluźnianie heurystyk jest wyłączone, więc ustawienie dla FFM (",
                        "Note: relaxation of heuristics is off, so setting for FFM (",
                        "Увага: послаблення евристик вимкнено, тому налаштування для FFM ("};
const TText kFfmIgnoredTail{" raz(y)) zostanie zignorowane", " time(s)) will be ignored", " раз(и)) буде проігноровано"};
const char* const kQuickerMateRange = "Value of depth for quicker mate is out of range.";
const TText kNoHeuristics{"Nie wybrano heurystyk.", "No heuristics selected.", "Евристики не вибрано."};
const TText kModeQuick{"> Heurystyki trybu szybkiego włączone (zobacz Opcje)", "> Quick Mode implicit heuristics ON (see Options)",
                       "> Евристики швидкого режиму ввімкнено (див. Параметри)"};
const TText kModeForced{"> Tryb bezpieczny wymuszony przez silnik", "> Safe Mode forced by engine",
                        "> Безпечний режим, примусово ввімкнений рушієм"};
const TText kModeSafe{"> Tryb bezpieczny (heurystyki trybu szybkiego wyłączone)", "> Safe Mode (Quick Mode heuristics is OFF)",
                      "> Безпечний режим (евристики швидкого режиму вимкнено)"};

// The check boxes and radio buttons that stand for one mask bit each.
struct TBitControl {
    int m_nControl;
    uint32_t m_nBit;
};
// Only FillHeuristicsForm walks this table. ApplySelection writes the same bits one at a time
// between its checks, so a row added here also needs its own SetBit there.
constexpr TBitControl kSimpleBits[] = {
    {1211, SH_SWEEPINGWHITEROOK}, {1060, SH_DONTRECEDEBLACKKING}, {1050, SH_AREKINGSNEAR},
    {1070, SH_SAVEQUEENROOK},     {1110, SH_DONTLETBLACKQUEENCHECKTWICE}, {1178, SH_REDUCTIONTOGLOBREGPOS},
    {1180, SH_3MOVESTOMATE},      {1170, SH_SINGLEQUEENMATE},   {1174, SH_SKIPWORSTWHITEMOVES},
    {1210, SH_ONECOLORPLAYPOSSIBLE}, {1350, SH_CAPTUREKNIGHT},  {1041, SH_KEEPKINGNEARCORNER},
    {1090, SH_DONTLEAVEMAINDIAGONAL},
};
// The forced-mate levels 2..9 by their radio buttons.
constexpr int kLevelControls[8] = {1601, 1602, 1603, 1604, 1605, 1611, 1612, 1614};

// Stricter than AToI: an empty text, a sign, a blank or a trailing letter fails. Callers test with
// it first where "3x" must not pass as 3.
bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// atoi: leading blanks, a sign, the digits up to the first other character.
long AToI(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

// Joins the moves with single blanks, the form that Words takes apart again. ApplySelection also
// compares this text with the zugzwang field to see whether the user edited it, so a change of
// format here must suit both uses.
std::string MovesText(const TChessboard& position, const std::vector<uint32_t>& moves) {
    std::string text;
    for (uint32_t m : moves) {
        if (!text.empty()) text += ' ';
        text += FormatMoveOnBoard(position, TMove::FromUInt32(m));
    }
    return text;
}

// Splits at whitespace, so repeated blanks give no empty words and an empty text gives an empty
// list.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void SetBit(uint32_t& mask, uint32_t bit, bool on) { mask = on ? mask | bit : mask & ~bit; }

// Field copies of the snapshot, arrays included.
template <typename T>
void Assign(T& to, const T& from) {
    // An array cannot be assigned as a whole. The branch not chosen is discarded at compile time,
    // so one macro line serves array members and plain ones alike.
    if constexpr (std::is_array_v<T>) std::copy(std::begin(from), std::end(from), std::begin(to));
    else to = from;
}

}  // namespace

// ------------------------------------------------------------ form

const std::vector<int>& HeuristicsFormCheckControls() {
    static const std::vector<int> ids = {1010, 1015, 1020, 1025, 1030, 1031, 1041, 1043, 1044, 1040, 1046, 1407, 1416,
                                         1445, 1450, 1452, 1211, 1060, 1050, 1070, 1080, 1082, 1084, 1090, 1100, 1102,
                                         1104, 1106, 1110, 1120, 1139, 1178, 1180, 1170, 1174, 1210, 1190, 1300, 1320,
                                         1370, 1350, 1360, 1600, 1621, 1620, 1622, 1623, 1601, 1602, 1603, 1604, 1605,
                                         1611, 1612, 1614, 1606, 1615, 1608, 1610, 1609};
    return ids;
}

const std::vector<int>& HeuristicsFormEditControls() {
    // Number 222 is the mode line: it is filled with the other texts, but ApplySelection does not
    // read it back.
    static const std::vector<int> ids = {1042, 1420, 1440, 1091, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138, 1172,
                                         1200, 1310, 1330, 1340, 1371, 1362, 1366, 1375, 1376, 1377, 1631, 1626, 222};
    return ids;
}

// ------------------------------------------------------------ snapshot

// Every heuristic setting of a search context the dialog shows or writes.
#define QUORVEL_HEURISTIC_CONTEXT_FIELDS(X)                                                                        \
    X(m_bKeepKingOnEdgeStrict) X(m_bKeepKingOnEdgeAlmostStrict) X(m_bKeepKingOnEdgeInclCorner) X(m_bExtEdgeStrict) \
    X(m_bAssertBKSStrict) X(m_chNearCornerDistance) X(m_byEdgeRelaxCaptures) X(m_bEdgeRelaxCountPawns)              \
    X(m_bEdgeRelaxExtEdgeOnly) X(m_bEdgeRelaxOnAdvancedPawn) X(m_bSkipDeferIfNoBalanceChange) X(m_bAutoEdgeRelax)    \
    X(m_shEdgeRelaxDeferMoves) X(m_byDontLoseAnyFiguresMode) X(m_byMainDiagonalSquare) X(m_bDontLetPromotedStrict)  \
    X(m_byDLFUCount) X(m_aDLFUSquares) X(m_bApplyDLFUDynamically) X(m_bDLFUHasBlackPawn) X(m_bDLFUSquaresSet)      \
    X(m_nSingleQueenMateSquares) X(m_byKeyWhiteFigureSquare) X(m_byKeyPinnedSquare) X(m_bKeyWhiteFigureIsRook)      \
    X(m_bySeaSnakeApproachSquare) X(m_bySeaSnakeTurnBackSquare) X(m_bySeaSnakePendulumSquare1)                      \
    X(m_bySeaSnakePendulumSquare2) X(m_bSeaSnakeSelected) X(m_bSeaSnakeFromStart) X(m_bLetRelaxHeuristics)          \
    X(m_bHeuristicsFallback) X(m_bRunPass2) X(m_chFFMLevel) X(m_chFFMBaseLevel) X(m_chFFMLevelLimit)                \
    X(m_bFFMAddKingZoneCaptures) X(m_chVerifyHeuristics) X(m_bFFMCustom) X(m_bFFMPreliminary) X(m_byRelaxationSlot) \
    X(m_nSavedHeuristics)

// The saved settings come in three parts: a copy of the position, the context fields generated
// from the list above, and the problem's values written out by hand. A context field added to the
// list is declared, captured and restored by that alone. A new problem value needs a line here,
// one in Capture and one in ApplyTo.
struct THeuristicsSnapshot::TState {
    TChessboard m_position{false};
#define QUORVEL_DECLARE(f) decltype(TSearchContextData::f) f{};
    // Each member takes its type from TSearchContextData through decltype, so the copy follows
    // when a field there changes its type.
    QUORVEL_HEURISTIC_CONTEXT_FIELDS(QUORVEL_DECLARE)
#undef QUORVEL_DECLARE
    bool m_bHasProblem = false;
    int16_t m_shLookForQuickerMateDepth = -1;
    uint8_t m_byKeyLineFile = 0xFF;
    int16_t m_aKeyDiagonalSquares = -1;
    bool m_bSafeMode = false;
    std::set<uint32_t> m_setSeaSnakeAfterMoves;
    bool m_bSeaSnakeOption = false;
    std::map<uint32_t, std::pair<std::array<uint8_t, 64>, TSmallSquareList>> m_mapZugzwang;
    // The start ticks are kept because HeuristicsRelaxationPath sets both to the present time for
    // its preview.
    uint64_t m_ullRunStartTick = 0, m_ullPassStartTick = 0;
};

// Builds a fresh state and only then replaces the held one. A position without a context or a
// problem leaves that part at its defaults; m_bHasProblem records which was the case for the
// problem, so that ApplyTo does not write those defaults into a real one.
void THeuristicsSnapshot::Capture(const TChessboard& position) {
    auto s = std::make_shared<TState>();
    s->m_position = position;
    if (const TSearchContext* c = position.m_pSearchContext) {
#define QUORVEL_COPY(f) Assign(s->f, c->f);
        QUORVEL_HEURISTIC_CONTEXT_FIELDS(QUORVEL_COPY)
#undef QUORVEL_COPY
    }
    if (const TChessProblem* p = position.m_pProblem) {
        s->m_bHasProblem = true;
        s->m_shLookForQuickerMateDepth = p->m_shLookForQuickerMateDepth;
        s->m_byKeyLineFile = p->m_byKeyLineFile;
        s->m_aKeyDiagonalSquares = p->m_aKeyDiagonalSquares;
        s->m_bSafeMode = p->m_bSafeMode;
        s->m_setSeaSnakeAfterMoves = p->m_setSeaSnakeAfterMoves;
        s->m_bSeaSnakeOption = p->m_bSeaSnakeOption;
        s->m_mapZugzwang = p->m_mapZugzwangIndications;
        s->m_ullRunStartTick = p->m_run.m_ullRunStartTick;
        s->m_ullPassStartTick = p->m_run.m_ullPassStartTick;
    }
    m_pState = s;
    m_bValid = true;
}

// Puts back settings only, never pieces. It returns false and changes nothing when no state was
// captured or when the squares of the two boards differ, since saved squares and moves have their
// meaning only on the board they were taken from.
bool THeuristicsSnapshot::ApplyTo(TChessboard& position) const {
    if (!m_bValid || !m_pState) return false;
    const TState& s = *m_pState;
    if (!std::equal(std::begin(s.m_position.m_aBoard), std::end(s.m_position.m_aBoard), position.m_aBoard)) return false;
    position.m_nHeuristics = s.m_position.m_nHeuristics;
    position.m_nHeurParams = s.m_position.m_nHeurParams;
    std::copy(std::begin(s.m_position.m_aDLFUBoardSquares), std::end(s.m_position.m_aDLFUBoardSquares),
              position.m_aDLFUBoardSquares);
    position.m_shBoardFlags = s.m_position.m_shBoardFlags;
    position.m_byPass = s.m_position.m_byPass;
    if (TSearchContext* c = position.m_pSearchContext) {
#define QUORVEL_RESTORE(f) Assign(c->f, s.f);
        QUORVEL_HEURISTIC_CONTEXT_FIELDS(QUORVEL_RESTORE)
#undef QUORVEL_RESTORE
    }
    // Written only if the captured position had a problem; otherwise defaults such as depth -1 and
    // file 0xFF would replace the target's real values.
    if (TChessProblem* p = position.m_pProblem; p != nullptr && s.m_bHasProblem) {
        p->m_shLookForQuickerMateDepth = s.m_shLookForQuickerMateDepth;
        p->m_byKeyLineFile = s.m_byKeyLineFile;
        p->m_aKeyDiagonalSquares = s.m_aKeyDiagonalSquares;
        p->m_bSafeMode = s.m_bSafeMode;
        p->m_setSeaSnakeAfterMoves = s.m_setSeaSnakeAfterMoves;
        p->m_bSeaSnakeOption = s.m_bSeaSnakeOption;
        p->m_mapZugzwangIndications = s.m_mapZugzwang;
        p->m_run.m_ullRunStartTick = s.m_ullRunStartTick;
        p->m_run.m_ullPassStartTick = s.m_ullPassStartTick;
    }
    return true;
}

// ------------------------------------------------------------ fill

std::string HeuristicsModeLineText(const TChessboard& position, int language) {
    const TChessProblem* p = position.m_pProblem;
    // Quick mode is also what a position without a problem shows.
    if (p == nullptr || !p->m_bSafeMode) return T(kModeQuick, language);
    // The problem is in safe mode here. If the options still ask for quick mode, the engine has
    // imposed it; if not, it follows from the options.
    return ProgramOptions().QuickMode ? T(kModeForced, language) : T(kModeSafe, language);
}

// Not a pure read: with the sea snake heuristic off it runs the sea snake search on the position,
// and it may then clear the forced-mate bit and recompute the parameters. A caller that needs the
// position unchanged must take a snapshot first.
THeuristicsForm FillHeuristicsForm(TChessboard& position) {
    THeuristicsForm f;
    TSearchContextData fallback;
    // Without a search context the defaults stand in, so the code below needs no null checks. With
    // one, this is a reference and not a copy: the sea snake squares are read after the search
    // further down and show whatever the context holds by then.
    const TSearchContextData& c = position.m_pSearchContext ? *position.m_pSearchContext : fallback;
    TChessProblem* p = position.m_pProblem;
    const uint32_t mask = position.m_nHeuristics;
    auto on = [&](uint32_t bit) { return (mask & bit) != 0; };
    const bool edge = on(SH_KEEPKINGONTHEEDGE), ext = on(SH_KEEPKINGWITHINEXTEDGE);
    // Controls 1010 and 1020 share one mask bit, and the strict flag decides which of them is
    // ticked. With the bit set and the flag false, only 1020 is on; with the bit clear, neither
    // is.
    f.Check(1010, edge && c.m_bKeepKingOnEdgeStrict);
    f.Check(1015, f.Checked(1010) && c.m_bKeepKingOnEdgeAlmostStrict);
    f.Check(1020, edge && !c.m_bKeepKingOnEdgeStrict);
    f.Check(1025, c.m_bKeepKingOnEdgeInclCorner);
    f.Check(1030, ext && !c.m_bExtEdgeStrict);
    f.Check(1031, ext && c.m_bExtEdgeStrict);
    for (const TBitControl& b : kSimpleBits) f.Check(b.m_nControl, on(b.m_nBit));
    // The sign of the distance carries a second setting: zero or more ticks 1043, a negative value
    // leaves it off, and the field shows the amount alone. A stored -2 appears as "2" with 1043
    // clear.
    f.SetText(1042, std::to_string(std::abs(int(c.m_chNearCornerDistance))));
    f.Check(1043, c.m_chNearCornerDistance >= 0);
    f.Check(1040, on(SH_ASSERTBLACKKINGSURROUNDED));
    f.Check(1046, on(SH_ASSERTBLACKKINGSURROUNDED) && c.m_bAssertBKSStrict);
    f.Check(1407, c.m_bEdgeRelaxOnAdvancedPawn);
    f.SetText(1420, std::to_string(c.m_byEdgeRelaxCaptures));
    f.Check(1416, c.m_bEdgeRelaxCountPawns);
    f.SetText(1440, std::to_string(c.m_shEdgeRelaxDeferMoves));
    f.Check(1445, c.m_bEdgeRelaxExtEdgeOnly);
    f.Check(1450, c.m_bSkipDeferIfNoBalanceChange);
    f.Check(1452, c.m_bAutoEdgeRelax);
    f.Check(1080, on(SH_DONTLOSEANYFIGURES));
    f.Check(1082, on(SH_DONTLOSEANYFIGURES) && c.m_byDontLoseAnyFiguresMode == 1);
    f.Check(1084, on(SH_DONTLOSEANYFIGURES) && c.m_byDontLoseAnyFiguresMode > 1);
    f.SetText(1091, SquareToText(c.m_byMainDiagonalSquare));
    f.Check(1100, on(SH_DONTLETPROMOTEDQUEENMOVE) || on(SH_DONTLETPROMOTEDFIGUREMOVE));
    f.Check(1102, on(SH_DONTLETPROMOTEDQUEENMOVE));
    f.Check(1104, on(SH_DONTLETPROMOTEDFIGUREMOVE));
    f.Check(1106, c.m_bDontLetPromotedStrict);
    f.Check(1120, on(SH_DONTLETFIGUREUNBLOCK));
    // The fields 1131 to 1138 show the slots below the count; slots from the count on do not hold
    // a chosen square and stay blank. With the bit set and a count of 0 all eight are blank, which
    // ApplySelection recognises as the engine's own choice.
    for (int k = 0; k < 8; ++k)
        f.SetText(1131 + k, on(SH_DONTLETFIGUREUNBLOCK) && k < c.m_byDLFUCount ? SquareToText(c.m_aDLFUSquares[k]) : "");
    f.Check(1139, c.m_bApplyDLFUDynamically);
    std::string queenSquares;
    if (on(SH_SINGLEQUEENMATE))
        for (int k = 0; k < 4; ++k) {
            // Up to four squares are packed into 32 bits, lowest byte first, and a byte 0xFF ends
            // the list. The value 0xFFFF0A05 yields squares 0x05 and 0x0A, then stops.
            // ApplySelection does not read this text back.
            const uint8_t sq = uint8_t(c.m_nSingleQueenMateSquares >> (8 * k));
            if (sq == 0xFF) break;
            std::string t = SquareToText(sq);
            if (!t.empty()) t[0] = char(t[0] - 'A' + 'a');
            queenSquares += (queenSquares.empty() ? "" : ", ") + t;
        }
    f.SetText(1172, queenSquares);
    f.Check(1190, on(SH_KEYWHITEFIGURE));
    f.SetText(1200, on(SH_KEYWHITEFIGURE) ? SquareToText(c.m_byKeyWhiteFigureSquare) : "");
    f.Check(1300, on(SH_KEYLINE));
    f.Check(1320, on(SH_KEYDIAGONAL));
    if (p != nullptr) {
        // The file is stored as 0 to 7 and shown as a letter, so 4 becomes "E". The value 0xFF
        // stands for no file and fails the test, which leaves the field blank.
        f.SetText(1310, on(SH_KEYLINE) && p->m_byKeyLineFile < 8 ? std::string(1, char('A' + p->m_byKeyLineFile)) : "");
        // One 16-bit value holds both ends of the diagonal, the first field in the low byte and
        // the second in the high byte. The unset value -1 unpacks as two bytes of 0xFF.
        const uint16_t pair = uint16_t(p->m_aKeyDiagonalSquares);
        f.SetText(1330, on(SH_KEYDIAGONAL) ? SquareToText(uint8_t(pair & 0xFF)) : "");
        f.SetText(1340, on(SH_KEYDIAGONAL) ? SquareToText(uint8_t(pair >> 8)) : "");
    }
    f.Check(1370, on(SH_ZUGZWANG));
    if (p != nullptr && on(SH_ZUGZWANG)) {
        std::vector<uint32_t> moves;
        // The map's own order fixes the order of the moves. ApplySelection walks the same map in
        // the same way, so an untouched field matches its text exactly.
        for (const auto& [m, entry] : p->m_mapZugzwangIndications) moves.push_back(m);
        f.SetText(1371, MovesText(position, moves));
    }
    f.Check(1360, on(SH_SEASNAKE));
    if (p != nullptr && !on(SH_SEASNAKE)) {
        // With the heuristic off, look for a sea snake after White's moves.
        std::vector<TMove> moves(256);
        const uint8_t n = GenerateWhiteMoveList(position, moves.data());
        FindSeaSnakeAlongForcedLine(position, n, moves.data());
    }
    f.SetText(1362, SquareToText(c.m_bySeaSnakeApproachSquare));
    f.SetText(1366, SquareToText(c.m_bySeaSnakeTurnBackSquare));
    f.SetText(1375, SquareToText(c.m_bySeaSnakePendulumSquare1));
    f.SetText(1376, SquareToText(c.m_bySeaSnakePendulumSquare2));
    if (p != nullptr) {
        const std::vector<uint32_t> after(p->m_setSeaSnakeAfterMoves.begin(), p->m_setSeaSnakeAfterMoves.end());
        f.SetText(1377, MovesText(position, after));
        // Moves in this set while the heuristic's bit is off mean a sea snake that applies only
        // after those moves. The box is ticked for display and two of the square fields are
        // disabled, but the bit itself stays off.
        if (!on(SH_SEASNAKE) && !after.empty()) {
            f.Check(1360, true);
            f.m_setDisabled.insert(1362);
            f.m_setDisabled.insert(1366);
            if (on(SH_FINDFORCEDMATE)) {
                // ApplySelection refuses forced mate together with the sea snake, so the bit is
                // dropped here; otherwise the form would be refused as it was first shown. The
                // parameters depend on the position's settings and are computed anew.
                position.m_nHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
                position.m_nHeurParams = ComputeHeurParams(position);
            }
        }
    }
    // Read from the position and not from `mask`, which was copied at the start and would still
    // show a bit cleared just above.
    f.Check(1600, (position.m_nHeuristics & SH_FINDFORCEDMATE) != 0);
    // Four controls stand for one value and one flag: 0 and 1 have a control each, while -1 is
    // split by the preliminary flag into 1623 with it and 1622 without it.
    f.Check(1621, c.m_chVerifyHeuristics == 0);
    f.Check(1620, c.m_chVerifyHeuristics == 1);
    f.Check(1622, c.m_chVerifyHeuristics == -1 && !c.m_bFFMPreliminary);
    f.Check(1623, c.m_chVerifyHeuristics == -1 && c.m_bFFMPreliminary);
    // Level 4 ticks kLevelControls[2], which is 1603. A level outside 2 to 9 ticks none of them.
    for (int level = 2; level <= 9; ++level) f.Check(kLevelControls[level - 2], c.m_chFFMLevel == level);
    f.Check(1606, c.m_bFFMAddKingZoneCaptures);
    f.SetText(1631, std::to_string(c.m_chFFMLevelLimit));
    f.Check(1615, c.m_bFFMCustom);
    f.Check(1608, c.m_bLetRelaxHeuristics);
    f.Check(1610, c.m_bRunPass2);
    f.Check(1609, c.m_bHeuristicsFallback);
    const int16_t depth = p ? p->m_shLookForQuickerMateDepth : -1;
    // The depth is stored in plies and shown in moves: 5 plies give 5 / 2 + 1 = 3. A negative
    // depth means the search is off and leaves the field blank.
    f.SetText(1626, depth < 0 ? "" : std::to_string(depth / 2 + 1));
    f.SetText(222, HeuristicsModeLineText(position, ProgramOptions().LanguageId));
    return f;
}

// ------------------------------------------------------------ check

uint8_t ReadSquareField(const std::string& text, const std::string& label, bool allowEmpty,
                        std::vector<std::string>& messages, int language) {
    // Three kinds of result come back: a square, 255 for an empty field where that is allowed, and
    // 254 for an error whose message has been added. Callers must sort out 254 and 255 before they
    // index the board. Of three characters the first is dropped, so "Nf3" is read as f3, and the
    // file letter may have either case.
    std::string s = FieldText(text, 7);
    if (s.size() == 3) s.erase(0, 1);  // a piece letter in front, not checked
    if (s.size() == 2) {
        const char file = char(std::toupper(static_cast<unsigned char>(s[0]))), rank = s[1];
        if (file >= 'A' && file <= 'H' && rank >= '1' && rank <= '8') return SquareOf(file - 'A', rank - '1');
    }
    if (s.empty() && allowEmpty) return 255;
    messages.push_back(std::string(T(kInvalidPiece, language)) + label + ")");
    return 254;
}

namespace {

// The checking and applying steps; false at the first refusal.
bool ApplySelection(const THeuristicsForm& f, TChessboard& position, std::vector<std::string>& messages,
                    int language) {
    // Dereferenced without a test: ValidateHeuristicsSelection has already turned away a position
    // that has no context.
    TSearchContext& c = *position.m_pSearchContext;
    TChessProblem* p = position.m_pProblem;
    // A reference, so each step changes the position at once. A refusal halfway leaves the earlier
    // steps written, and it is the caller's snapshot that takes them back; this function must not
    // be called without one.
    uint32_t& mask = position.m_nHeuristics;
    auto refuse = [&](const std::string& text) {
        messages.push_back(text);
        return false;
    };
    const bool dontMove = f.Checked(1010), allowExc = f.Checked(1015), edge = f.Checked(1020);
    const bool extEdge = f.Checked(1030), extStrict = f.Checked(1031);
    // Only a message, no refusal: the checking goes on, and with both boxes ticked the strict form
    // is the one stored below.
    if (extEdge && extStrict) messages.push_back(T(kExtEdgeConflict, language));
    // Both boxes stand for the same mask bit with opposite values of the strict flag, so they
    // cannot be stored together.
    if (dontMove && edge) return refuse(T(kEdgeConflict, language));
    if (!dontMove && allowExc) return refuse(T(kAllowExcWithoutMove, language));

    c.m_bKeepKingOnEdgeInclCorner = f.Checked(1025);
    SetBit(mask, SH_KEEPKINGNEARCORNER, f.Checked(1041));
    if (f.Checked(1041)) {
        const bool squares = f.Checked(1043);
        const std::string text = FieldText(f.Text(1042), 7);
        // Text that is not a plain number becomes 0, so the one range check below refuses blanks,
        // letters, zero and large values alike. The limit is 5 with 1043 ticked and 2 without, and
        // in the second case the number is stored negative, as FillHeuristicsForm expects.
        const long n = IsDigits(text) ? AToI(text) : 0;
        if (n < 1 || n > (squares ? 5 : 2)) return refuse(T(kCornerDistance, language));
        c.m_chNearCornerDistance = int8_t(squares ? n : -n);
    }
    SetBit(mask, SH_KEEPKINGONTHEEDGE, dontMove || edge);
    c.m_bKeepKingOnEdgeStrict = dontMove;
    c.m_bKeepKingOnEdgeAlmostStrict = dontMove && allowExc;
    SetBit(mask, SH_KEEPKINGWITHINEXTEDGE, extEdge || extStrict);
    c.m_bExtEdgeStrict = extStrict;
    SetBit(mask, SH_ASSERTBLACKKINGSURROUNDED, f.Checked(1040) || f.Checked(1046));
    c.m_bAssertBKSStrict = f.Checked(1046);
    c.m_bEdgeRelaxExtEdgeOnly = f.Checked(1445);
    c.m_bSkipDeferIfNoBalanceChange = f.Checked(1450);
    c.m_bAutoEdgeRelax = f.Checked(1452);
    c.m_bEdgeRelaxOnAdvancedPawn = f.Checked(1407);

    // Counts held in a byte and a 16-bit field: a number that does not fit
    // is refused instead of keeping its low bits.
    const std::string captures = FieldText(f.Text(1420), 7);
    // A text without a leading number also converts to 0, so zero is accepted only when the field
    // reads exactly "0". An empty field is thus refused, and so is "300", which a byte would have
    // kept as 44.
    const long nc = AToI(captures);
    if ((nc == 0 && captures != "0") || nc < 0 || nc > 255) return refuse(T(kCapturesField, language));
    c.m_byEdgeRelaxCaptures = uint8_t(nc);
    if (c.m_byEdgeRelaxCaptures != 0) c.m_bEdgeRelaxCountPawns = f.Checked(1416);
    const std::string defer = FieldText(f.Text(1440), 7);
    // The same test as for the captures, with the limit of 16 bits: 65536 is refused, where the
    // cast would have stored 0.
    const long nd = AToI(defer);
    if ((nd == 0 && defer != "0") || nd < 0 || nd > 65535) return refuse(T(kDeferField, language));
    c.m_shEdgeRelaxDeferMoves = uint16_t(nd);
    if (c.m_shEdgeRelaxDeferMoves != 0 && c.m_byEdgeRelaxCaptures == 0 && !c.m_bEdgeRelaxOnAdvancedPawn)
        return refuse(kDeferMeaningless);

    SetBit(mask, SH_AREKINGSNEAR, f.Checked(1050));
    SetBit(mask, SH_DONTRECEDEBLACKKING, f.Checked(1060));
    SetBit(mask, SH_SAVEQUEENROOK, f.Checked(1070));
    if (f.Checked(1082) && f.Checked(1084)) return refuse(kDontLoseBoth);
    // Ticking 1082 or 1084 switches the heuristic on even if 1080 itself is clear. The mode then
    // records which of them was chosen, 0 meaning neither.
    if (f.Checked(1080) || f.Checked(1082) || f.Checked(1084)) {
        mask |= SH_DONTLOSEANYFIGURES;
        c.m_byDontLoseAnyFiguresMode = f.Checked(1082) ? 1 : f.Checked(1084) ? 2 : 0;
    } else {
        mask &= ~uint32_t(SH_DONTLOSEANYFIGURES);
        c.m_byDontLoseAnyFiguresMode = 0;
    }

    SetBit(mask, SH_DONTLEAVEMAINDIAGONAL, f.Checked(1090));
    // The field is checked even when box 1090 is clear, so a malformed square there refuses the
    // whole form.
    const uint8_t diagonal = ReadSquareField(f.Text(1091), "Black figure not let leave main diagonal", true, messages, language);
    if (diagonal == 254) return false;
    // An empty field gives 255, which must be excluded first, since it would index past the end of
    // the board. A given square must hold a black piece and lie on a long diagonal.
    if (diagonal != 255 && (!(position.m_aBoard[diagonal] & COLOUR_BLACK) || !IsSquareOnLongDiagonal(diagonal)))
        return refuse(T(kMainDiagonalField, language));
    c.m_byMainDiagonalSquare = diagonal;

    // Box 1100 is the master switch: without it both bits are cleared whatever 1102 and 1104 say.
    // Ticked alone it sets neither bit, so the box is clear when the form is next filled.
    const bool promoted = f.Checked(1100);
    SetBit(mask, SH_DONTLETPROMOTEDFIGUREMOVE, promoted && f.Checked(1104));
    SetBit(mask, SH_DONTLETPROMOTEDQUEENMOVE, promoted && f.Checked(1102));
    c.m_bDontLetPromotedStrict = f.Checked(1106);
    SetBit(mask, SH_DONTLETBLACKQUEENCHECKTWICE, f.Checked(1110));
    c.m_bApplyDLFUDynamically = f.Checked(1139);

    // The engine may switch the heuristic on with the figures left for each
    // line to choose: the dialog then shows no square, and an untouched
    // group keeps that choice instead of asking for a first square.
    bool unblockFieldsEmpty = true;
    for (int k = 1; k <= 8; ++k) unblockFieldsEmpty = unblockFieldsEmpty && TrimString(f.Text(1130 + k)).empty();
    // The bit must be read before the branches below write it. Bit set and count 0 is the state
    // the engine leaves when it chooses the figures itself. If a square was stored and the user
    // blanks all fields, the count is not 0 and the next branch asks for the first square.
    const bool engineChoosesUnblock = (position.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && c.m_byDLFUCount == 0;
    if (f.Checked(1120) && unblockFieldsEmpty && engineChoosesUnblock) {
        mask |= SH_DONTLETFIGUREUNBLOCK;
    } else if (f.Checked(1120)) {
        mask |= SH_DONTLETFIGUREUNBLOCK;
        c.m_byDLFUCount = 0;
        std::fill(std::begin(c.m_aDLFUSquares), std::end(c.m_aDLFUSquares), uint8_t(0xFF));
        // The squares are kept twice, in the context and on the board, and both copies must agree.
        // All slots are set to 0xFF first, so those beyond the new count hold no old square.
        std::fill(std::begin(position.m_aDLFUBoardSquares), std::end(position.m_aDLFUBoardSquares), uint8_t(0xFF));
        for (int k = 1; k <= 8; ++k) {
            const std::string label = "Figure not let unblock #" + std::to_string(k);
            // Only the first field is required; the others may be blank.
            const uint8_t sq = ReadSquareField(f.Text(1130 + k), label, k != 1, messages, language);
            if (sq == 254) return false;
            if (sq == 255) continue;
            if (!(position.m_aBoard[sq] & COLOUR_BLACK)) return refuse(std::string(T(kImproperField, language)) + " " + label);
            // The count is the write position, so gaps close up: squares in fields 1 and 3 land in
            // slots 0 and 1.
            c.m_aDLFUSquares[c.m_byDLFUCount] = sq;
            position.m_aDLFUBoardSquares[c.m_byDLFUCount] = sq;
            ++c.m_byDLFUCount;
        }
        // Whether a listed square holds a pawn is judged on the board at the root of the line if
        // this position lies deeper in it. At the root, or with no root board known, the position
        // itself serves.
        const TChessboard& reference = position.m_shPliesLeft == position.m_shPliesTotal || c.m_pLineRootBoard == nullptr
                                           ? position
                                           : *c.m_pLineRootBoard;
        c.m_bDLFUHasBlackPawn = false;
        for (int k = 0; k < c.m_byDLFUCount; ++k)
            if (reference.m_aBoard[c.m_aDLFUSquares[k]] == BLACK_PAWN) c.m_bDLFUHasBlackPawn = true;
        if (CanWhiteKingMarchToBlackKing(position, true) || CanForceWhiteKingMarch(position, 4))
            position.m_shBoardFlags |= BF_KING_MARCH;
        c.m_bDLFUSquaresSet = true;
    } else {
        mask &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    }

    SetBit(mask, SH_SINGLEQUEENMATE, f.Checked(1170));
    SetBit(mask, SH_REDUCTIONTOGLOBREGPOS, f.Checked(1178));
    SetBit(mask, SH_3MOVESTOMATE, f.Checked(1180));

    if (f.Checked(1190)) {
        c.m_byKeyWhiteFigureSquare = 0xFF;
        // An empty field is not allowed here, so 254 is the one result to catch before the square
        // indexes the board.
        const uint8_t x = ReadSquareField(f.Text(1200), "Key white figure", false, messages, language);
        if (x == 254) return false;
        const uint8_t piece = position.m_aBoard[x];
        if (piece != WHITE_BISHOP && piece != WHITE_ROOK && piece != WHITE_QUEEN) return refuse(T(kKeyFigure, language));
        const uint8_t king = position.BlackKingSquare();
        const int df = int(FileOf(king)) - int(FileOf(x)), dr = int(RankOf(king)) - int(RankOf(x));
        // The figure must share a file, a rank or a diagonal with the black king. Equal distances
        // in files and ranks mean a diagonal, such as 3 and 3 from c3 to f6.
        if (x == king || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) return refuse(T(kKeyFigurePin, language));
        // The signs of the distances give a single step towards the king. From e1 to a king on e8
        // the distances are 0 and 7, so the step is 0 files and 1 rank.
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        const bool straight = df == 0 || dr == 0;
        uint8_t pinned = 0xFF;
        for (int file = FileOf(x) + sf, rank = RankOf(x) + sr; file >= 0 && file < 8 && rank >= 0 && rank < 8;
             file += sf, rank += sr) {
            const uint8_t q = position.m_aBoard[SquareOf(file, rank)];
            // Looks for a black piece that cannot move along this line: a knight on any line, a
            // bishop on a file or rank, a rook on a diagonal. Such a piece has no move at all
            // while pinned. With a rook on e1 and the king on e8, a bishop on e5 qualifies, but a
            // rook there does not.
            if (q == BLACK_KNIGHT || (straight && q == BLACK_BISHOP) || (!straight && q == BLACK_ROOK)) {
                pinned = SquareOf(file, rank);
                break;
            }
        }
        if (pinned == 0xFF) return refuse(T(kKeyFigurePin, language));
        mask |= SH_KEYWHITEFIGURE;
        c.m_byKeyWhiteFigureSquare = x;
        c.m_byKeyPinnedSquare = pinned;
        c.m_bKeyWhiteFigureIsRook = piece == WHITE_ROOK;
    } else {
        mask &= ~uint32_t(SH_KEYWHITEFIGURE);
    }

    SetBit(mask, SH_ONECOLORPLAYPOSSIBLE, f.Checked(1210));
    SetBit(mask, SH_SWEEPINGWHITEROOK, f.Checked(1211));
    SetBit(mask, SH_SKIPWORSTWHITEMOVES, f.Checked(1174));

    if (f.Checked(1300)) {
        mask |= SH_KEYLINE;
        if (p) p->m_byKeyLineFile = 0xFF;
        const std::string line = FieldText(f.Text(1310), 7);
        // An empty or longer text gives 0, which fails the range check below, so one test covers
        // each bad input. An "e" becomes 'E' and is stored as file 4.
        const char letter = line.size() == 1 ? char(std::toupper(static_cast<unsigned char>(line[0]))) : 0;
        if (letter < 'A' || letter > 'H') return refuse(T(kKeyLine, language));
        if (p) p->m_byKeyLineFile = uint8_t(letter - 'A');
    } else {
        mask &= ~uint32_t(SH_KEYLINE);
    }

    if (f.Checked(1320)) {
        mask |= SH_KEYDIAGONAL;
        if (p) p->m_aKeyDiagonalSquares = -1;
        // Both fields are read before either result is tested, so two bad squares are reported in
        // one go.
        const uint8_t x = ReadSquareField(f.Text(1330), "Key diagonal - field 1", false, messages, language);
        const uint8_t y = ReadSquareField(f.Text(1340), "Key diagonal - field 2", false, messages, language);
        if (x == 254 || y == 254) return false;
        if (std::abs(int(FileOf(x)) - int(FileOf(y))) != std::abs(int(RankOf(x)) - int(RankOf(y))))
            return refuse(T(kKeyDiagonal, language));
        // The shift binds tighter than the OR: squares 0x05 and 0x0A give 0x0A05, which
        // FillHeuristicsForm takes apart again with the low byte first.
        if (p) p->m_aKeyDiagonalSquares = int16_t(uint16_t(x) | uint16_t(y) << 8);
    } else {
        mask &= ~uint32_t(SH_KEYDIAGONAL);
    }

    const bool seaSnake = f.Checked(1360);
    // When the problem holds moves for the sea snake to follow, the bit keeps its value, because
    // the box is then ticked on account of those moves and not of the bit. The set tested is the
    // one from before this form, as its own moves are stored only further down.
    if (p == nullptr || p->m_setSeaSnakeAfterMoves.empty()) SetBit(mask, SH_SEASNAKE, seaSnake);
    c.m_bSeaSnakeSelected = seaSnake;
    // The next solve's choice reads the tick from the problem.
    if (p) p->m_bSeaSnakeOption = seaSnake;
    if (seaSnake) {
        // The squares and the move list are all read before anything is refused, so the user sees
        // a message for each bad field. Only the turn back square may be left empty.
        const uint8_t approach = ReadSquareField(f.Text(1362), "Sea snake - approach square", false, messages, language);
        const uint8_t turnBack = ReadSquareField(f.Text(1366), "Sea snake - turn back square", true, messages, language);
        const uint8_t pendulum1 =
            ReadSquareField(f.Text(1375), "Sea snake - pendulum square 1 (approachable)", false, messages, language);
        const uint8_t pendulum2 = ReadSquareField(f.Text(1376), "Sea snake - pendulum square 2", false, messages, language);
        std::vector<uint32_t> after;
        bool badMove = false;
        for (const std::string& word : Words(FieldText(f.Text(1377), 1023))) {
            try {
                const TMove m = ParseMoveNotation(position, word);
                // A move that parses but is not found for this position is turned into a throw, so
                // it ends in the same handler as a text that does not parse. The first bad word
                // ends the list.
                if (TryGeneratedMove(position, m) == nullptr) throw 0;
                after.push_back(m.AsUInt32());
            } catch (...) {
                badMove = true;
                break;
            }
        }
        if (badMove) messages.push_back(T(kSeaSnakeMove, language));
        // The limit of 63 catches 254 for the approach square. The turn back square is compared
        // with 254 alone, since 255 is its permitted empty value.
        if (approach > 63 || turnBack == 254 || pendulum1 == 254 || pendulum2 == 254 || badMove) return false;
        c.m_bySeaSnakeApproachSquare = approach;
        c.m_bySeaSnakeTurnBackSquare = turnBack;
        c.m_bySeaSnakePendulumSquare1 = pendulum1;
        c.m_bySeaSnakePendulumSquare2 = pendulum2;
        if (p) p->m_setSeaSnakeAfterMoves = std::set<uint32_t>(after.begin(), after.end());
        // With no moves to wait for and the heuristic on, the sea snake applies from the start.
        if (after.empty() && (mask & SH_SEASNAKE)) c.m_bSeaSnakeFromStart = true;
        if (f.Checked(1600)) return refuse(T(kSeaSnakeWithFfm, language));
    }

    SetBit(mask, SH_CAPTUREKNIGHT, f.Checked(1350));

    if (f.Checked(1370)) {
        mask |= SH_ZUGZWANG;
        if (p != nullptr) {
            std::vector<uint32_t> current;
            for (const auto& [m, entry] : p->m_mapZugzwangIndications) current.push_back(m);
            const std::string field = f.Text(1371).substr(0, 1023);
            const std::string now = MovesText(position, current);
            // An unchanged text keeps the stored entries as they are. Any edit, or an empty map,
            // rebuilds them from the words of the field; a blank field then leaves the map empty.
            if (field != now || now.empty()) {
                p->m_mapZugzwangIndications.clear();
                for (const std::string& word : Words(field)) {
                    try {
                        TMove m = ParseMoveNotation(position, word);
                        // The move is played on a child board, so the position under check keeps
                        // its pieces. No child available is treated like a bad move.
                        TChessboard* after = PrepareChild(position);
                        if (after == nullptr) throw 0;
                        MakeWhiteMoveForGui(*after, m);
                        std::array<uint8_t, 64> squares{};
                        std::copy(std::begin(after->m_aBoard), std::end(after->m_aBoard), squares.begin());
                        // The pawns are judged under the routine's own mask, not
                        // under the selection being written.
                        TSmallSquareList pawns;
                        ListBlackPawnsWithSafeMoves(*after, pawns);
                        // Each entry is filed under the move's number and holds the board after
                        // the move together with the black pawns listed for it.
                        p->m_mapZugzwangIndications[m.AsUInt32()] = {squares, pawns};
                    } catch (...) {
                        // Entries from earlier words are dropped here; the map from before the
                        // form returns with the caller's snapshot.
                        p->m_mapZugzwangIndications.clear();
                        return refuse(T(kZugzwangMove, language));
                    }
                }
            }
        }
    } else {
        mask &= ~uint32_t(SH_ZUGZWANG);
    }

    c.m_bLetRelaxHeuristics = f.Checked(1608);
    c.m_bHeuristicsFallback = f.Checked(1609);
    c.m_bRunPass2 = f.Checked(1610);

    if (f.Checked(1600)) {
        mask |= SH_FINDFORCEDMATE;
        // Level 2 applies if no level button is set; if several are, the highest wins, as the loop
        // runs upwards.
        int level = 2;
        for (int l = 2; l <= 9; ++l)
            if (f.Checked(kLevelControls[l - 2])) level = l;
        c.m_chFFMLevel = int8_t(level);
        // Digits only, blanks included among the refused characters.
        const std::string count = f.Text(1631).substr(0, 7);
        if (!IsDigits(count)) return refuse(T(kFfmCount, language));
        const long v = AToI(count);
        // The level and its relaxations together may reach 9 at most. Level 4 leaves room for 5,
        // so "6" is refused with a message that names 5 as the limit.
        if (v + level > 9)
            return refuse(std::string(T(kFfmTooLarge, language)) + std::to_string(9 - level) + " => #5)");
        c.m_chFFMBaseLevel = c.m_chFFMLevel;
        c.m_chFFMLevelLimit = int8_t(v);
        // A remark, not a refusal: the count is stored all the same, and the form can still be
        // accepted with this message in the list.
        if (v != 0 && !c.m_bLetRelaxHeuristics)
            messages.push_back(std::string(T(kFfmIgnored, language)) + std::to_string(v) + T(kFfmIgnoredTail, language));
    } else {
        mask &= ~uint32_t(SH_FINDFORCEDMATE);
    }
    c.m_bFFMAddKingZoneCaptures = f.Checked(1606);
    // Cleared first, because only the last branch can set it. Control 1622 needs no test of its
    // own: it is what remains when 1620, 1621 and 1623 are all off.
    c.m_bFFMPreliminary = false;
    if (f.Checked(1620)) c.m_chVerifyHeuristics = 1;
    else if (f.Checked(1621)) c.m_chVerifyHeuristics = 0;
    else {
        c.m_chVerifyHeuristics = -1;
        c.m_bFFMPreliminary = f.Checked(1623);
    }
    c.m_bFFMCustom = f.Checked(1615);

    const std::string depth = FieldText(f.Text(1626), 14);
    if (depth.empty()) {
        if (p) p->m_shLookForQuickerMateDepth = -1;
    } else {
        // Anything but digits counts as 0 and falls to the range check. Moves 1 to 16 are stored
        // as plies 1 to 31: 4 moves give 2 * 4 - 1 = 7, and the form later shows 7 / 2 + 1 = 4
        // again.
        const long n = IsDigits(depth) ? AToI(depth) : 0;
        if (n < 1 || n > 16) return refuse(kQuickerMateRange);
        if (p) p->m_shLookForQuickerMateDepth = int16_t(2 * n - 1);
    }

    // Must come after the last write to the mask and the context, so that the parameters are
    // computed from the finished selection.
    position.m_nHeurParams = ComputeHeurParams(position);
    // With no heuristic selected the position is put into pass 2.
    if (mask == 0) position.m_byPass = 2;
    return true;
}

}  // namespace

// Go by the result and not by the messages: an accepted form can still add some, such as the
// remark on ignored relaxations. A position without a search context returns false with no
// message.
bool ValidateHeuristicsSelection(const THeuristicsForm& form, TChessboard& position, std::vector<std::string>& messages,
                                 int language) {
    if (position.m_pSearchContext == nullptr) return false;
    // The settings are checked and written in one pass; a refusal puts back
    // what the steps before it wrote, so nothing half-applied survives.
    THeuristicsSnapshot before;
    before.Capture(position);
    if (ApplySelection(form, position, messages, language)) return true;
    before.ApplyTo(position);
    return false;
}

// Describes the passes a search would go through by really relaxing the position and noting each
// state, then restoring it. The position needs a search context; an empty mask gives a message and
// an empty text.
std::string HeuristicsRelaxationPath(TChessboard& position, std::vector<std::string>& messages, int language) {
    if (position.m_nHeuristics == 0) {
        messages.push_back(T(kNoHeuristics, language));
        return {};
    }
    THeuristicsSnapshot saved;
    saved.Capture(position);
    TSearchContext& c = *position.m_pSearchContext;
    if (c.m_bFFMPreliminary && (position.m_nHeuristics & SH_FINDFORCEDMATE)) {
        // With a preliminary forced-mate pass the first pass shown uses a looser mask: the edge
        // and surrounded-king bits give way to the extended edge. The full mask is kept in the
        // context, and the snapshot undoes both changes at the end.
        c.m_nSavedHeuristics = position.m_nHeuristics;
        position.m_nHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED);
        position.m_nHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
        position.m_nHeurParams = ComputeHeurParams(position);
    }
    // Reads the position and problem afresh at each call, so the same lambda describes each pass
    // as it stands after the latest relaxation.
    auto text = [&] {
        THeuristicsInputs inputs;
        if (const TChessProblem* p = position.m_pProblem) {
            inputs.m_byKeyLineFile = p->m_byKeyLineFile;
            inputs.m_shKeyDiagonal = uint16_t(p->m_aKeyDiagonalSquares);
            inputs.m_bSafeMode = p->m_bSafeMode;
        }
        return HeuristicsText(position, true, inputs);
    };
    std::string path = "Pass 1: " + text();
    char letter = 'a';
    TChessProblem* problem = position.m_pProblem;
    if (problem != nullptr && !(position.m_nHeuristics & SH_SEASNAKE)) {
        // A sea snake along a forced line runs first, after its White moves
        // only; the pass without it follows as 1b.
        std::vector<TMove> moves(256);
        const uint8_t n = GenerateWhiteMoveList(position, moves.data());
        FindSeaSnakeAlongForcedLine(position, n, moves.data());
        const std::set<uint32_t>& after = problem->m_setSeaSnakeAfterMoves;
        if (!after.empty()) {
            std::string list;
            if (after.size() >= 64) {
                list = "some moves";
            } else {
                size_t i = 0;
                for (uint32_t m : after) list += std::to_string(++i) + ". " + FormatMoveOnBoard(position, TMove::FromUInt32(m));
            }
            // The sea snake takes the label of pass 1 and the same heuristics without it become
            // 1b, so the letter moves on and the first relaxation is 1c. Without a sea snake the
            // letter is still 'a', and the first relaxation is 1b.
            path += ", SH_SEASNAKE(after " + list + " only)\n\nPass 1b: " + text();
            letter = 'b';
        }
    }
    // Both clocks start now, so steps that depend on elapsed time see a run that has just begun.
    // The snapshot holds the real ticks.
    if (problem != nullptr)
        problem->m_run.m_ullRunStartTick = problem->m_run.m_ullPassStartTick = platform::GetTickCount64();
    bool timed = false;
    for (;;) {
        // Each call changes the position by one step, and the loop ends when nothing is left to
        // relax. The top bit of the result marks a step that depends on time; it gets a star, and
        // one such step is enough to add the footnote.
        const uint8_t r = TryRelaxSpecialHeuristics(position);
        if (r == RELAX_NOTHING) break;
        ++letter;
        const bool timedStep = (r & 0x80) != 0;
        timed = timed || timedStep;
        path += std::string("\n\nPass 1") + letter + (timedStep ? "*" : "") + ": " + text();
    }
    if (timed)
        path += "\n\n* time-dependent relaxation (non-deterministic) - possible, but actually occurs only if all previous "
                "passes are completed in a short time";
    // Brings back the mask, the context fields, the start ticks and the problem's sea snake moves,
    // all of which may have changed above.
    saved.ApplyTo(position);
    (void)language;
    return path;
}
