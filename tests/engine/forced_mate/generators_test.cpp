// The forced-mate generators: which steps each level runs and in what order
// (recorded through the services they call), the steps the generator does
// itself on small positions, the candidate-type switch, the threat-filter
// table and the king-zone reach test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/generator_body.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/threat_filters.h"
#include "engine/support/search_test_support.h"

namespace {

using namespace ffm;

// Reads only the first four characters as file letter and rank digit twice, so "c2b3" becomes
// SquareOf(2, 1) to SquareOf(1, 2). Nothing is checked: the text must hold two squares from a1 to
// h8. The last two fields stay zero, so the result suits comparisons by squares and text rather
// than tests that need a fully filled move.
TMove MoveOf(const char* text) {
    return TMove{SquareOf(text[0] - 'a', text[1] - '1'), SquareOf(text[2] - 'a', text[3] - '1'), 0, 0};
}

// ------------------------------------------------------------ recorded steps

struct RecordingServices : GeneratorServices {
    // The generators take the services as a template argument and call static functions, so there
    // is no instance to hold the log. The state is therefore shared by every test that uses this
    // type.
    static inline std::vector<std::string> s_steps;
    static inline std::vector<TSortHint> s_hints;  // stored under their move numbers
    // Canned answers for the two questions further down; a test sets them before it calls the code
    // that asks.
    static inline bool s_hanging = false, s_stalemating = false;

    // Logs the step and hands the incoming count back unchanged. A recorded step thus adds no
    // move, and a list produced with these services holds only what the generator adds itself.
    static uint8_t Note(const std::string& step, uint8_t count) {
        s_steps.push_back(step);
        return count;
    }
    // This step receives no count because it starts the list, hence the constant 0; the later
    // steps receive the count so far and pass it on.
    static uint8_t Checks(TChessboard&, TMove*) { return Note("checks", 0); }
    static uint8_t SixthRankPawns(TChessboard&, uint8_t c, TMove*) { return Note("sixth", c); }
    static uint8_t Evasions(TChessboard&, uint8_t c, TMove*) { return Note("evasions", c); }
    static uint8_t SafeCapturesThreat(TChessboard&, uint8_t c, TMove*) { return Note("safecaptures", c); }
    static uint8_t PawnMovesThreat(TChessboard&, uint8_t c, TMove*) { return Note("pawns", c); }
    static uint8_t SafeBishopMovesThreat(TChessboard&, uint8_t c, TMove*) { return Note("bishops", c); }
    // The verify flag is folded into the name, so a case that expects "forcingV" also checks that
    // the flag reached the step. The in-check case at level 1 expects "forcingN" although the
    // generator itself runs with verify on.
    static uint8_t ForcingMoves(TChessboard&, uint8_t c, TMove*, bool verify) {
        return Note(verify ? "forcingV" : "forcingN", c);
    }
    // Type and flag both go into the name: type 4 with verify is logged as "filter4V". This shows
    // which filter a level picks, for instance type 1 at level 6.
    static uint8_t ThreatFilter(int type, bool verify, TChessboard&, uint8_t c, TMove*) {
        return Note("filter" + std::to_string(type) + (verify ? "V" : "N"), c);
    }
    static uint8_t DiscoveredChecks(TChessboard&, uint8_t c, TMove*) { return Note("discovered", c); }
    static uint8_t LoneBlackQueen(TChessboard&, uint8_t c, TMove*) { return Note("lonequeen", c); }
    static uint8_t QueenCaptureFollowUp(int type, TChessboard&, uint8_t c, TMove*) {
        return Note("followup" + std::to_string(type), c);
    }
    static uint8_t MateThreatsAndConfinement(TChessboard&, uint8_t c, TMove*) { return Note("confinement", c); }
    static uint8_t TwoQueenCaptures(TChessboard&, uint8_t c, TMove*) { return Note("twoqueens", c); }
    static uint8_t NearKingCaptures(TChessboard&, uint8_t c, TMove*) { return Note("nearking", c); }
    static uint8_t SeventhRankPawns(TChessboard&, uint8_t c, TMove*) { return Note("seventh", c); }
    // The two questions are answered without a log entry, so they do not show up in the expected
    // step lists.
    static bool LastMovedPieceHanging(TChessboard&) { return s_hanging; }
    static bool AllMovesToSquareStalemate(TChessboard&, uint8_t) { return s_stalemating; }
    // The lookup is logged before the records are searched, so "hint1" and "hint0" appear even
    // when no hint is stored. Records are offered in stored order, and the first one for which the
    // visitor returns true ends the walk; hence one taken under key 1 can spare the lookup of key
    // 0.
    template <class Visitor>
    static void VisitSortHints(const TChessboard&, int16_t key, Visitor&& visit) {
        s_steps.push_back("hint" + std::to_string(key));
        for (const TSortHint& h : s_hints)
            if (h.m_shMoveNumber == key && visit(h)) return;
    }
    // Needed at the start of a test because hints and flags outlive the test that set them; Steps
    // clears the log alone.
    static void Reset() {
        s_steps.clear();
        s_hints.clear();
        s_hanging = s_stalemating = false;
    }
};

using TGenerator = uint8_t (*)(TChessboard&, TMove*, const TMove*, bool);

// Expands the indices 0 to 9 into ten instantiations, so that a level known only at run time can
// pick its generator: entry 4 is GenerateFFM<4, ...>. The sequence must have ten indices; a
// shorter one would leave null pointers at the end of the array.
template <Purpose P, bool V, size_t... L>
constexpr std::array<TGenerator, 10> Recorded(std::index_sequence<L...>) {
    return {&GenerateFFM<int(L), V, P, RecordingServices>...};
}
constexpr auto kRecordedFirst = Recorded<Purpose::FirstMoves, true>(std::make_index_sequence<10>());
constexpr auto kRecordedFirstNoVerify = Recorded<Purpose::FirstMoves, false>(std::make_index_sequence<10>());
// Node generators are tabulated with verify on only, so a node case in the step table has to set
// verify to true.
constexpr auto kRecordedNode = Recorded<Purpose::Node, true>(std::make_index_sequence<10>());

// Empties the log, runs one generator and returns a copy of the log, which stays valid when the
// next call clears it. Stored hints and flags are left as the test set them. The assigned move is
// 0 to 0, a move that goes nowhere, so it stands for no move at all.
std::vector<std::string> Steps(TGenerator generate, TChessboard& board, bool knightTour = true) {
    RecordingServices::s_steps.clear();
    TMove list[ffm::kCandidateListRoom];
    const TMove none{0, 0, 0, 0};
    generate(board, list, &none, knightTour);
    return RecordingServices::s_steps;
}

using Names = std::vector<std::string>;

// Ka8 has one flight square; White has no queen and is not in check.
constexpr const char* kQuiet = "k7/8/1K6/8/8/8/8/7R w";
// White is in check, has two queens; Kh8 has two flight squares.
constexpr const char* kInCheckTwoQueens = "7k/8/8/8/8/3Q4/2Q5/K6r w";

// One expected run: level is the index into the generator tables and must be 0 to 9, and steps is
// the complete log in order.
struct StepCase {
    const char* fen;
    int level;
    bool verify;
    Purpose purpose;
    Names steps;
};

// The logs are compared whole, so a missing, extra or swapped step fails. With no hint stored,
// each run ends with both lookups, first under move number 1 and then under 0.
TEST(GeneratorSteps, EachLevelRunsItsStepsInOrder) {
    RecordingServices::Reset();
    // Neighbouring rows isolate one difference each: level 2 is level 1 plus "pawns", and level 4
    // is level 3 with "filter4V" in place of "forcingV". Levels 3 and 4 have no "nearking"
    // although the option is on for every row.
    const StepCase cases[] = {
        {kQuiet, 0, true, Purpose::FirstMoves, {"checks", "confinement", "hint1", "hint0"}},
        {kQuiet, 1, true, Purpose::FirstMoves,
         {"checks", "sixth", "safecaptures", "bishops", "filter1V", "confinement", "seventh", "hint1", "hint0"}},
        {kQuiet, 2, true, Purpose::FirstMoves,
         {"checks", "sixth", "safecaptures", "pawns", "bishops", "filter1V", "confinement", "seventh", "hint1", "hint0"}},
        {kQuiet, 3, true, Purpose::FirstMoves, {"sixth", "forcingV", "discovered", "lonequeen", "confinement", "seventh", "hint1", "hint0"}},
        {kQuiet, 4, true, Purpose::FirstMoves, {"sixth", "filter4V", "discovered", "lonequeen", "confinement", "seventh", "hint1", "hint0"}},
        {kQuiet, 5, true, Purpose::FirstMoves,
         {"sixth", "filter5V", "discovered", "lonequeen", "confinement", "nearking", "seventh", "hint1", "hint0"}},
        {kQuiet, 6, true, Purpose::FirstMoves,
         {"sixth", "filter1V", "discovered", "lonequeen", "confinement", "nearking", "seventh", "hint1", "hint0"}},
        {kQuiet, 7, false, Purpose::FirstMoves,
         {"sixth", "filter7N", "discovered", "lonequeen", "confinement", "nearking", "seventh", "hint1", "hint0"}},
        {kQuiet, 8, true, Purpose::FirstMoves,
         {"sixth", "filter8V", "discovered", "lonequeen", "confinement", "nearking", "seventh", "hint1", "hint0"}},
        {kQuiet, 9, false, Purpose::FirstMoves,
         {"sixth", "filter9N", "discovered", "lonequeen", "confinement", "nearking", "seventh", "hint1", "hint0"}},
        {kQuiet, 3, false, Purpose::FirstMoves, {"sixth", "forcingN", "discovered", "lonequeen", "confinement", "seventh", "hint1", "hint0"}},
        // The node's generators lack the confinement step (and the assigned move).
        {kQuiet, 0, true, Purpose::Node, {"checks", "hint1", "hint0"}},
        {kQuiet, 4, true, Purpose::Node, {"sixth", "filter4V", "discovered", "lonequeen", "seventh", "hint1", "hint0"}},
        {kQuiet, 9, true, Purpose::Node, {"sixth", "filter9V", "discovered", "lonequeen", "nearking", "seventh", "hint1", "hint0"}},
        // In check: the evasion steps; with two queens the queen captures, no seventh-rank step.
        {kInCheckTwoQueens, 1, true, Purpose::FirstMoves,
         {"checks", "sixth", "evasions", "safecaptures", "bishops", "forcingN", "filter1V", "confinement", "twoqueens",
          "hint1", "hint0"}},
        {kInCheckTwoQueens, 5, false, Purpose::FirstMoves,
         {"sixth", "evasions", "filter5N", "discovered", "lonequeen", "confinement", "twoqueens", "nearking", "hint1", "hint0"}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " level " + std::to_string(c.level) + (c.verify ? " V" : " N") +
                     (c.purpose == Purpose::Node ? " node" : " first moves"));
        // With 5 half-moves in total level 5 uses its own filter, so the rows expect "filter5";
        // the long search that switches it to type 1 has its own test below.
        TestPosition pos(c.fen, 5);
        // Switched on for each row so that the levels from 5 up show "nearking"; the next test
        // leaves the option alone and expects the step to be absent.
        pos.Board().m_pSearchContext->m_bFFMAddKingZoneCaptures = true;
        // The purpose is looked at first, and verify selects a table for first moves only.
        const auto& table = c.purpose == Purpose::Node ? kRecordedNode : c.verify ? kRecordedFirst : kRecordedFirstNoVerify;
        EXPECT_EQ(Steps(table[size_t(c.level)], pos.Board()), c.steps);
    }
}

TEST(GeneratorSteps, OptionalStepsFollowTheirConditions) {
    RecordingServices::Reset();
    TestPosition pos(kQuiet, 5);
    // Looks for a step anywhere in the log, since these checks are about whether a step runs and
    // not about its place.
    auto has = [](const Names& steps, const char* step) { return std::find(steps.begin(), steps.end(), step) != steps.end(); };
    // The same level and position list "filter1V" in the test above, where the flag has its
    // default of true; the flag is the only difference.
    EXPECT_FALSE(has(Steps(kRecordedFirst[1], pos.Board(), false), "filter1V")) << "levels 1, 2: only with the knight tour";
    EXPECT_FALSE(has(Steps(kRecordedFirst[6], pos.Board()), "nearking")) << "the option is off";
    // A free black king: no sixth-rank step.
    TestPosition open("8/8/8/3k4/8/8/8/K6R w", 5);
    EXPECT_FALSE(has(Steps(kRecordedFirst[4], open.Board()), "sixth"));
    // One queen and three minor pieces: no seventh-rank step.
    TestPosition heavy("k7/8/1K6/8/8/8/8/1QRBN3 w", 5);
    // Together with the next position this fixes the limit: queen, rook, bishop and knight
    // suppress the step, and taking away just the knight brings it back.
    EXPECT_FALSE(has(Steps(kRecordedFirst[4], heavy.Board()), "seventh"));
    TestPosition light("k7/8/1K6/8/8/8/8/1QRB4 w", 5);
    EXPECT_TRUE(has(Steps(kRecordedFirst[4], light.Board()), "seventh"));
}

// The half-moves played are total minus left. With 23 in total, 18 left means 5 played and still
// filter 1, while 17 left means 6 played and filter 5. With 22 in total even the first position,
// with nothing played, uses filter 5.
TEST(GeneratorSteps, LevelFiveChoosesItsFilterByDepth) {
    RecordingServices::Reset();
    struct Case {
        uint16_t total, left;
        const char* filter;
    };
    // Five half-moves played is still early; a search of 22 is never long.
    const Case cases[] = {{23, 23, "filter1V"}, {23, 19, "filter1V"}, {23, 18, "filter1V"},
                          {23, 17, "filter5V"}, {22, 22, "filter5V"}, {21, 21, "filter5V"}};
    for (const Case& c : cases) {
        TestPosition pos(kQuiet, 5);
        // Both counters are overwritten after the position is built, so total and left can differ
        // without playing any moves.
        pos.Board().m_shPliesTotal = c.total;
        pos.Board().m_shPliesLeft = c.left;
        // Entry 1 is the filter because "sixth" is logged first in this position. at() throws on a
        // log that is too short instead of reading past its end.
        EXPECT_EQ(Steps(kRecordedNode[5], pos.Board()).at(1), c.filter) << c.total << " " << c.left;
    }
}

TEST(GeneratorSteps, TheFollowUpRunsAfterWhiteTookAQueen) {
    RecordingServices::Reset();
    // The rook is the control: the same chain of positions with another captured piece must not
    // trigger the step.
    for (uint8_t taken : {uint8_t(BLACK_QUEEN), uint8_t(BLACK_ROOK)}) {
        TestPosition pos(kQuiet, 5);
        // Builds a history by hand. The board under test has White to move, its parent is the
        // position after White's previous move, and grand is the one before that move.
        TChessboard parent(pos.Board()), grand(pos.Board());
        parent.m_LastMove = TMove{0, 20, 0, 0};
        // The parent's last move ends on square 20, and the captured piece can only be seen one
        // position earlier, so it is placed on that square in grand.
        grand.m_aBoard[20] = taken;
        parent.m_pParent = &grand;
        // Ends the chain, so a walk back through the parents stops here.
        grand.m_pParent = nullptr;
        pos.Board().m_pParent = &parent;
        const Names steps = Steps(kRecordedNode[7], pos.Board());
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "followup7"), taken == BLACK_QUEEN ? 1 : 0);
        // parent and grand are destroyed before pos because they were declared after it; the link
        // is cut so that pos is not left pointing at a dead board.
        pos.Board().m_pParent = nullptr;
    }
}

TEST(GeneratorSteps, ThreateningEvasionsNeedOneOfTheirConditions) {
    // The first two flags each decide alone: no grandparent, or no check back then, gives true.
    // Otherwise all the rest must hold: the checker is the piece just moved, it is no pawn, it is
    // hanging, and the captures do not all stalemate.
    struct Case {
        const char* name;
        bool grandparent, checkedBefore, checkerJustMoved, pawn, hanging, stalemating;
        bool runs;
    };
    // The third row meets every condition of the long route, and each row after it spoils exactly
    // one of them. In the first row checkedBefore is true but has no effect, because grand is not
    // linked.
    const Case cases[] = {
        {"no position two half-moves back", false, true, false, false, false, false, true},
        {"not in check before the previous move", true, false, false, false, false, false, true},
        {"checked by the piece just moved, White wins it", true, true, true, false, true, false, true},
        {"... but every capture stalemates", true, true, true, false, true, true, false},
        {"... a pawn", true, true, true, true, true, false, false},
        {"... White cannot win it", true, true, true, false, false, false, false},
        {"checked by another piece", true, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard pos(false), parent(false), grand(false);
        pos.ClearSquares();
        pos.m_pParent = &parent;
        parent.m_pParent = c.grandparent ? &grand : nullptr;
        // A value of -1 means no checker; 9 is just some square, enough to say that White was in
        // check then.
        grand.m_chWhiteChecker = c.checkedBefore ? 9 : -1;
        pos.m_LastMove = TMove{40, 20, 0, 0};
        pos.m_aBoard[20] = c.pawn ? BLACK_PAWN : BLACK_KNIGHT;
        // Square 20 is where the last move 40 to 20 ended, so the checker is the piece that just
        // moved; 33 makes it another piece.
        pos.m_chWhiteChecker = c.checkerJustMoved ? 20 : 33;
        RecordingServices::s_hanging = c.hanging;
        RecordingServices::s_stalemating = c.stalemating;
        EXPECT_EQ(detail::MayAddThreateningEvasions<RecordingServices>(pos), c.runs);
    }
}

// The evasion step and the bishop threats both list an interposition.
struct InterposingServices : RecordingServices {
    // Hides the recording version by name. The generator calls the services through its template
    // argument, so it picks this one up, while the steps not redefined here still only record.
    static uint8_t Evasions(TChessboard&, uint8_t c, TMove* l) {
        l[c] = MoveOf("c2b3");
        return uint8_t(c + 1);
    }
    // Appends the move the evasion step has already listed and then a new one, so the result shows
    // whether the generator drops the repeat and keeps what follows it.
    static uint8_t SafeBishopMovesThreat(TChessboard&, uint8_t c, TMove* l) {
        l[c] = MoveOf("c2b3");
        l[c + 1] = MoveOf("c2d1");
        return uint8_t(c + 2);
    }
};

TEST(GeneratorSteps, NoMoveIsListedTwice) {
    RecordingServices::Reset();
    TestPosition pos(kInCheckTwoQueens, 5);
    TMove list[ffm::kCandidateListRoom];
    // Level 1 in check runs both redefined steps, evasions first. They deliver three moves, c2b3,
    // c2b3 and c2d1, of which two may remain, the repeated one at its first place. A node
    // generator takes no assigned move, so null is passed.
    const uint8_t n = GenerateFFM<1, true, Purpose::Node, InterposingServices>(pos.Board(), list, nullptr, false);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(MoveText(list[0]), "c2b3");
    EXPECT_EQ(MoveText(list[1]), "c2d1");
}

// ------------------------------------------------------------ the generator's own steps

std::vector<std::string> Texts(const TMove* list, uint8_t count) {
    // Reads count entries and no more, since the rest of the array holds nothing meaningful. The
    // texts are copies, so the array can be reused for the next generation.
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < count; ++i) texts.push_back(MoveText(list[i]));
    return texts;
}

TEST(FirstMoveGenerator, LevelZeroListsChecksThenTheAssignedThreat) {
    // Rh1-a1 and Rh1-h8 check. Kb6-a6 threatens Rh8 mate; Kb6-c6 threatens nothing.
    TestPosition pos(kQuiet, 5);
    TMove list[ffm::kCandidateListRoom];
    // Squares b6 to a6. From a6 the king covers a7 and b7, so Rh8 mates; from c6 it leaves a7 free
    // and Rh8 is only a check.
    const TMove threat{SquareOf(1, 5), SquareOf(0, 5), 0, 0};
    uint8_t n = GenerateFFMFirstMoves(0, true, pos.Board(), list, threat, false);
    std::vector<std::string> texts = Texts(list, n);
    ASSERT_EQ(texts.size(), 3u);
    // Sorts the two checks alone, as their order does not matter. The third entry stays put, which
    // proves that the assigned move comes after them.
    std::sort(texts.begin(), texts.begin() + 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"h1a1", "h1h8", "b6a6"}));

    const TMove quiet{SquareOf(1, 5), SquareOf(2, 5), 0, 0};
    n = GenerateFFMFirstMoves(0, true, pos.Board(), list, quiet, false);
    EXPECT_EQ(n, 2) << "no threat: not admitted";
    const TMove check{SquareOf(7, 0), SquareOf(7, 7), 0, 0};
    n = GenerateFFMFirstMoves(0, false, pos.Board(), list, check, false);
    EXPECT_EQ(n, 2) << "already listed: not twice";
    // Levels 3 and up list no plain check; the mate comes in once, by the
    // confinement step (it leaves Black no move), not as the assigned move.
    n = GenerateFFMFirstMoves(3, true, pos.Board(), list, check, false);
    // Other moves may be listed at this level, so the occurrences of h1h8 are counted instead of
    // comparing the whole list.
    EXPECT_EQ(std::count_if(list, list + n, [&](const TMove& m) { return TMove::IsSameMove(m, check); }), 1);
}

// The assigned move's own test: a white king stepping from three or more
// squares to exactly two from the black king is judged by a mate within the
// depth after a pass of Black; every other move by a mate-in-one threat.
// After Kf6 and a pass White mates in two (Kf7, Rh1), not in one.
TEST(FirstMoveGenerator, AKingMarchToTwoSquaresIsJudgedAtFullDepth) {
    // Distance is the larger of the file and rank differences. From e5 to h8 it is 3 and from f6
    // it is 2, so the first case gets the deeper test. From g6 it is already 2, so g6f6 needs a
    // mate in one. In the last case Rb1-a1 threatens Ra8 mate.
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        bool admitted;
    } kCases[] = {
        {"three squares to two", "7k/8/8/4K3/8/8/8/R7 w", "e5f6", true},
        {"two squares to two", "7k/8/6K1/8/8/8/8/R7 w", "g6f6", false},
        {"a quiet rook move threatening no mate in one", "7k/8/8/4K3/8/8/8/R7 w", "a1b1", false},
        {"a rook move threatening mate in one", "7k/8/6K1/8/8/8/8/1R6 w", "b1a1", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 5);
        TMove move{};
        // The move is taken from the legal moves so that all its fields are filled as the move
        // generator fills them; MoveOf would leave two of them zero.
        for (const TMove& m : LegalMoves(pos.Board()))
            if (MoveText(m) == c.move) move = m;
        // The move starts as 0 to 0, so equal squares here mean that no legal move had the wanted
        // text.
        ASSERT_NE(move.m_byFrom, move.m_byTo);
        EXPECT_EQ(ffm::detail::AssignedMoveThreatens(pos.Board(), move), c.admitted);
    }
}

// On the line's root the list of the steps that do not look at the assigned
// move is kept for the pass: with it, every assigned move gets the list a
// fresh generation gives, at every level; a root that changed (another mask,
// other squares) gets its own list again.
TEST(FirstMoveGenerator, TheRootsKeptListIsTheFreshList) {
    const char* fens[] = {
        "8/p7/k1pN1p2/P1P1pP2/3pp3/1PB1P3/4P3/R3K3 w",
        "4k3/8/4K3/8/8/8/8/R6R w",
        kQuiet,
    };
    for (const char* fen : fens) {
        // One root for every level: a list kept at one level is not read at another.
        TestPosition pos(fen, 7);
        TChessboard& root = pos.Board();
        TSearchContext& ctx = *root.m_pSearchContext;
        // Discards any kept list, so the first generation on this root has to build one.
        ctx.m_RootFirstMoves.m_bValid = false;
        // Generates with the board either marked as the line's root or not. Unmarked, the kept
        // list does not apply and the result is the fresh reference to compare with.
        auto generate = [&](int level, const TMove& assigned, bool onRoot, bool verify = true) {
            ctx.m_pLineRootBoard = onRoot ? &root : nullptr;
            TMove list[ffm::kCandidateListRoom];
            const uint8_t n = GenerateFFMFirstMoves(level, verify, root, list, assigned, false);
            // Marks the root again after each call, so an unmarked generation does not change the
            // state that the next one starts from.
            ctx.m_pLineRootBoard = &root;
            return Texts(list, n);
        };
        // The order jumps between levels and returns to 0 after 1, so a list kept for the level
        // before would be noticed if it were read for the wrong one.
        for (int level : {0, 2, 3, 7, 1, 0}) {
            SCOPED_TRACE(std::string(fen) + " level " + std::to_string(level));
            for (const TMove& m : LegalMoves(root))
                EXPECT_EQ(generate(level, m, true), generate(level, m, false)) << MoveText(m);
            // Without this the comparison could pass with two fresh lists each time; it proves
            // that a list really was kept.
            EXPECT_TRUE(ctx.m_RootFirstMoves.m_bValid);
        }
        // The other VerifyHeuristics group, and a pass under another mask.
        const TMove first = LegalMoves(root).front();
        // Going to the other setting and back makes each pass follow a list kept under the
        // opposite one.
        for (bool verify : {false, true, false})
            EXPECT_EQ(generate(3, first, true, verify), generate(3, first, false, verify)) << "verify " << verify;
        for (int level : {3, 7}) {
            // Flips the lowest bit each time: level 3 runs under the changed mask, level 7 under
            // the original one again.
            root.m_nHeuristics ^= 0x1;
            EXPECT_EQ(generate(level, first, true), generate(level, first, false)) << "another mask";
        }
    }
}

TEST(FirstMoveGenerator, AListKeptForOneRootIsNotReadForAnother) {
    // The same white men with the black king a file aside: another list.
    TestPosition pos("4k3/8/4K3/8/8/8/8/R6R w", 7);
    TChessboard& root = pos.Board();
    root.m_pSearchContext->m_pLineRootBoard = &root;
    root.m_pSearchContext->m_RootFirstMoves.m_bValid = false;
    TMove list[ffm::kCandidateListRoom];
    const TMove quiet = MoveOf("e6f6");
    // This call also leaves a kept list behind on the root, and that list is what the last check
    // must not get back.
    const std::vector<std::string> before = Texts(list, GenerateFFMFirstMoves(3, true, root, list, quiet, false));
    TestPosition other("3k4/8/4K3/8/8/8/8/R6R w", 7);
    // No line root is set, so the expected list comes from a fresh generation.
    other.Board().m_pSearchContext->m_pLineRootBoard = nullptr;
    const std::vector<std::string> expected =
        Texts(list, GenerateFFMFirstMoves(3, true, other.Board(), list, quiet, false));
    // If both positions gave the same list, the final comparison would pass even with a stale one.
    ASSERT_NE(before, expected) << "the fixture: the king's file changes the list";
    // Moves the black king from e8 to d8 inside the same board object. The address stays the same
    // and the kept list is not invalidated by hand, so only a comparison of the position itself
    // can reveal the change.
    std::swap(root.m_aBoard[SquareOf(3, 7)], root.m_aBoard[SquareOf(4, 7)]);
    // The squares were written directly, so the fields computed from them must be brought up to
    // date before moves are generated.
    ASSERT_TRUE(root.RebuildDerivedFields(true));
    EXPECT_EQ(Texts(list, GenerateFFMFirstMoves(3, true, root, list, quiet, false)), expected);
}

TEST(FirstMoveGenerator, TheHintIsTheStoredMoveOfTheMoveNumber) {
    // The record borrows the variant's moves through a pointer, so the vector must outlive the
    // hint. Without a variant the flag is false, the pointer null and the length 0.
    auto hint = [](int16_t number, const char* move, std::vector<TMove>* variant = nullptr) {
        TSortHint h{MoveOf(move), number, variant != nullptr, variant ? variant->data() : nullptr,
                    uint16_t(variant ? variant->size() : 0)};
        return h;
    };
    const auto generate = [](TChessboard& b) {
        TMove list[ffm::kCandidateListRoom];
        // The recorded steps add nothing and a node has no assigned move, so the list is either
        // empty or holds just the hint.
        const uint8_t n = GenerateFFM<4, true, Purpose::Node, RecordingServices>(b, list, nullptr, false);
        return Texts(list, n);
    };
    RecordingServices::Reset();
    TestPosition pos(kQuiet, 7);
    // Both records carry move number 1, the number looked up at the root, so their stored order
    // decides.
    RecordingServices::s_hints = {hint(1, "h1h5"), hint(1, "h1h6")};
    EXPECT_EQ(generate(pos.Board()), (std::vector<std::string>{"h1h5"})) << "at the root the first record";
    // Nothing is stored under 1, so the lookup under 0 supplies the move; the record numbered 3 is
    // not visited at all.
    RecordingServices::s_hints = {hint(0, "h1h4"), hint(3, "h1h6")};
    EXPECT_EQ(generate(pos.Board()), (std::vector<std::string>{"h1h4"})) << "else a record without number";
    // The first record goes from h1 to h1. It still counts as found, so the usable move under 0 is
    // not tried.
    RecordingServices::s_hints = {hint(1, "h1h1"), hint(0, "h1h4")};
    EXPECT_TRUE(generate(pos.Board()).empty()) << "a taken record ends the search, even without a move";
    RecordingServices::s_hints = {hint(1, "h1a8")};
    EXPECT_TRUE(generate(pos.Board()).empty()) << "the rook cannot make it";
    pos.Board().m_pSearchContext->m_byQuickerMateNesting = 1;
    RecordingServices::s_hints = {hint(1, "h1h5")};
    EXPECT_TRUE(generate(pos.Board()).empty()) << "no hint inside a quicker-mate search";
    // Set back to 0, or the checks below would find no hint for this reason alone.
    pos.Board().m_pSearchContext->m_byQuickerMateNesting = 0;

    // After two half-moves only a variant whose line matches applies.
    TChessboard* later = PlayLine(pos.Board(), {"h1h2", "a8b8"});
    // The first two moves are the ones just played, which is the match that counts. The third,
    // h2h8, differs from the hint on purpose: the expected h2h5 shows that the move comes from the
    // record and not from the line.
    std::vector<TMove> line = {MoveOf("h1h2"), MoveOf("a8b8"), MoveOf("h2h8")};
    std::vector<TMove> other = {MoveOf("h1h3"), MoveOf("a8b8")};
    // The first record has no variant and the second one's line starts with h1h3 instead of h1h2,
    // so both are passed over although they stand earlier.
    RecordingServices::s_hints = {hint(2, "h2h7"), hint(2, "h2h6", &other), hint(2, "h2h5", &line)};
    EXPECT_EQ(generate(*later), (std::vector<std::string>{"h2h5"}));
}

TEST(CandidateTypeSwitch, FallsBackToTypeNineAndRefusesBeyondTwelve) {
    TestPosition pos(kQuiet, 7);
    TMove list[ffm::kCandidateListRoom];
    std::vector<std::string> nine;
    for (uint8_t type = 9; type <= 12; ++type) {
        const uint8_t n = GenerateFFMCandidates(pos.Board(), type, list, 0);
        // Type 9 comes first in the loop, so its list is ready when types 10 to 12 are compared
        // with it.
        if (type == 9) nine = Texts(list, n);
        EXPECT_EQ(Texts(list, n), nine) << "type " << int(type);
    }
    // A marker in the first entry: the refusals below must return 0 and also write nothing here.
    list[0] = MoveOf("a1a2");
    EXPECT_EQ(GenerateFFMCandidates(pos.Board(), 13, list, 0), 0);
    EXPECT_EQ(GenerateFFMCandidatesNoVerify(pos.Board(), 200, list, 1), 0);
    EXPECT_EQ(MoveText(list[0]), "a1a2") << "the list is left alone";
}

TEST(CandidateTypeSwitch, TheFlagAddsThreatMovesAtTypesOneAndTwoOnly) {
    TestPosition pos(kQuiet, 7);
    TMove list[ffm::kCandidateListRoom];
    for (uint8_t type = 0; type <= 9; ++type) {
        // Copied to texts before the second generation overwrites the array.
        const auto without = Texts(list, GenerateFFMCandidates(pos.Board(), type, list, 0));
        const auto with = Texts(list, GenerateFFMCandidates(pos.Board(), type, list, 1));
        if (type == 1 || type == 2) {
            EXPECT_GT(with.size(), without.size()) << "type " << int(type) << ": Kb6-a6 threatens mate";
            EXPECT_NE(std::find(with.begin(), with.end(), "b6a6"), with.end());
        } else {
            // Outside types 1 and 2 the flag must change nothing, not even the order of the moves.
            EXPECT_EQ(with, without) << "type " << int(type);
        }
    }
}

// ------------------------------------------------------------ threat filters

TEST(ThreatFilters, TwelveNamesInOneTable) {
    // Mirrors one table entry. The order of the rows is tested too, because entry i is compared
    // with row i: six types, each with verify first and then without.
    struct Row {
        const char* name;
        int type;
        bool verify;
        PassTest a, b;
        bool heavy;
    };
    const Row expected[] = {
        {"AddThreatMoves", 1, true, PassTest::Capped, PassTest::WithinDepth, false},
        {"AddThreatMovesNoVerify", 1, false, PassTest::Capped, PassTest::WithinDepth, false},
        {"AddThreatMovesType4", 4, true, PassTest::InOneThorough, PassTest::Capped, true},
        {"AddThreatMovesType4NoVerify", 4, false, PassTest::InOneThorough, PassTest::Capped, true},
        {"AddThreatMovesType5", 5, true, PassTest::ShortThreat, PassTest::Plain, false},
        {"AddThreatMovesType5NoVerify", 5, false, PassTest::ShortThreat, PassTest::Plain, false},
        {"AddThreatMovesType7", 7, true, PassTest::Plain, PassTest::WithinDepth, false},
        {"AddThreatMovesType7NoVerify", 7, false, PassTest::Plain, PassTest::WithinDepth, false},
        {"AddThreatMovesType8", 8, true, PassTest::WithinDepth, PassTest::WithinDepth, false},
        {"AddThreatMovesType8NoVerify", 8, false, PassTest::WithinDepth, PassTest::WithinDepth, false},
        {"AddThreatMovesType9", 9, true, PassTest::Quicker9, PassTest::WithinDepth, false},
        {"AddThreatMovesType9NoVerify", 9, false, PassTest::Quicker9, PassTest::WithinDepth, false},
    };
    // Has to stop the test on a mismatch, since the loop indexes both tables with the same i.
    ASSERT_EQ(std::size(kThreatFilters), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TThreatFilterMember& m = kThreatFilters[i];
        SCOPED_TRACE(m.m_szName);
        EXPECT_STREQ(m.m_szName, expected[i].name);
        EXPECT_EQ(m.m_byType, expected[i].type);
        EXPECT_EQ(m.m_bVerify, expected[i].verify);
        EXPECT_EQ(m.m_TestA, expected[i].a);
        EXPECT_EQ(m.m_TestB, expected[i].b);
        EXPECT_EQ(m.m_bNearKingNeedsHeavy, expected[i].heavy);
        // Compares addresses, so the lookup must return the table's own entry and not merely one
        // with equal contents.
        EXPECT_EQ(&ThreatFilterFor(expected[i].type, expected[i].verify), &m);
    }
}

TEST(ThreatFilters, AppendWhatForcesAndNothingTwice) {
    // Nf2xe4 lands on an open diagonal to Ka8: taken without giving check;
    // d3xe4 lands there with a pawn: not by that rule, but by the material
    // rule (a rook taken, the king left one flight, nothing en prise, Black
    // still has a move). Rh7-h8 checks.
    TestPosition pos("k7/7R/8/8/4r3/3P4/5N2/7K w", 5);
    TMove list[ffm::kCandidateListRoom];
    // Entry 0 is filled beforehand and the count passed in is 1, so the filter appends from entry
    // 1 and must recognise the check h7h8 as already listed.
    list[0] = MoveOf("h7h8");
    const uint8_t n = ffm::AddThreatMovesNoVerify(pos.Board(), 1, list);
    const std::vector<std::string> texts = Texts(list, n);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "h7h8"), 1) << "listed before: not again";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "f2e4"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "d3e4"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "h7a7"), texts.end()) << "a check is taken";
}

TEST(ThreatFilters, InCheckOnlyEvasionsAreWeighed) {
    // Rh2 checks Kh1: Kxh2 and Kg1 are the evasions.
    TestPosition pos("k7/8/8/8/8/8/7r/5R1K w", 5);
    TMove list[ffm::kCandidateListRoom];
    const uint8_t n = ffm::AddThreatMoves(pos.Board(), 0, list);
    // Bars every other move without requiring either evasion, so an empty list passes as well.
    for (const std::string& m : Texts(list, n)) EXPECT_TRUE(m == "h1h2" || m == "h1g1") << m;
}

// ------------------------------------------------------------ king-zone reach

TEST(KingZoneReach, FollowsTheGeometry) {
    // Describes one black piece by its square; reaches says whether one move of it can land on or
    // next to the black king's square.
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool reaches;
    };
    // The zone is one square around the king. A knight jump of two and one can therefore bridge
    // three files and two ranks, as from b2 to e4, but not three and three. With the king on e2, a
    // rook on e8 needs e7 to e4 empty, while e3 already lies in the zone and may be occupied. A
    // bishop on a6 likewise needs b5 and c4 empty, and d3 may hold a pawn.
    const Case cases[] = {
        {"knight three files and three ranks away", "8/8/8/8/4k3/8/8/1n5K w", "b1", false},
        {"knight three files and two ranks away", "8/8/8/8/4k3/8/1n6/7K w", "b2", true},
        {"knight four files away", "8/8/8/8/4k3/8/8/n6K w", "a4", false},
        {"rook on the king's file, free line", "4r3/8/8/8/8/8/4k3/7K w", "e8", true},
        {"rook on the king's file, blocked", "4r3/8/4P3/8/8/8/4k3/7K w", "e8", false},
        {"rook beside the king's file", "3r4/8/8/8/8/8/4k3/7K w", "d8", true},
        {"rook two files and two ranks away", "8/8/8/8/2r5/8/4k3/7K w", "c4", false},
        {"bishop on the king's file, two away", "8/8/8/8/4b3/8/4k3/7K w", "e4", true},
        {"bishop on the king's file, three away", "8/8/8/4b3/8/8/4k3/7K w", "e5", false},
        {"a blocked queen still slides diagonally", "8/8/8/1qP5/4k3/8/8/7K w", "b5", true},
        {"a rook there does not", "8/8/8/1rP5/4k3/8/8/7K w", "b5", false},
        {"queen with a free diagonal", "8/8/8/8/1q6/8/3k4/7K w", "b4", true},
        {"a pawn never", "8/8/8/8/8/3p4/4k3/7K w", "d3", false},
        {"nor the king itself", "8/8/8/8/8/8/4k3/7K w", "e2", false},
        {"the walk's last square may be occupied", "4r3/8/8/8/8/4P3/4k3/7K w", "e8", true},
        {"rook on the king's rank, free line", "8/8/8/8/8/8/r3k3/7K w", "a2", true},
        {"rook on the king's rank, blocked", "8/8/8/8/8/8/rP2k3/7K w", "a2", false},
        {"rook on the rank beside the king's", "8/8/8/8/8/r7/4k3/7K w", "a3", true},
        {"the bishop's last square may be occupied", "8/8/b7/8/8/3P4/4k3/7K w", "a6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 3);
        const uint8_t s = SquareOf(c.square[0] - 'a', c.square[1] - '1');
        // The square is passed as separate file and rank, each 0 to 7; the piece itself is read
        // from the board.
        EXPECT_EQ(CanBlackPieceReachKingZone(pos.Board(), int8_t(FileOf(s)), int8_t(RankOf(s))), c.reaches);
    }
}

}  // namespace
