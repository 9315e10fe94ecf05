// The small position routines of the window, the results of a position's
// moves from precalculated data and the tablebase, and the engine's move in
// a game problem.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/engine_move.h"
#include "gui/oracle_register.h"
#include "gui/position_routines.h"
#include "gui/precalculated_results.h"
#include "problems/board_fixture.h"
#include "stores/tablebase/lichess_answer.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TChessboard* Play(TChessboard& board, const char* from, const char* to, uint8_t promotion = 0) {
    TChessboard* after = PrepareChild(board);
    TMove m = MoveOf(from, to, promotion);
    const uint8_t made = board.IsWhiteToMove() ? MakeWhiteMove(*after, m) : MakeBlackMove(*after, m, false);
    EXPECT_EQ(made, MOVE_MADE) << from << to;
    return after;
}

int16_t ResultOf(const TMoveResultMap& map, const TMove& move) {
    for (const auto& [result, moves] : map)
        for (const TMoveText& m : moves)
            if (TMove::IsSameMove(m.m_Move, move)) return result;
    return 12345;
}

// Inside a quicker-mate search a progress line shows the mask of the first
// position of the same side above it that is outside one; when the line
// ends first, that of the last position reached.
TEST(PositionRoutines, ReportedMaskWalksUpTheSameSide) {
    TChessboard outsideOwner(true), insideOwner(true);
    TSearchContext* outside = outsideOwner.m_pSearchContext;
    TSearchContext* inside = insideOwner.m_pSearchContext;
    inside->m_byQuickerMateNesting = 1;
    struct Case {
        const char* line;  // from the reporting board up: 'o' outside, 'i' inside
        int shown;         // index of the board whose mask is shown
    };
    const Case cases[] = {
        {"o", 0},       {"oi", 0},     {"i", 0},     {"ii", 0},      {"iio", 2},
        {"iii", 2},     {"iiii", 2},   {"iiiio", 4}, {"iioio", 2},   {"iiiii", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t n = std::strlen(c.line);
        std::vector<TChessboard> boards(n, TChessboard(false));
        for (size_t i = 0; i < n; ++i) {
            boards[i].m_pSearchContext = c.line[i] == 'i' ? inside : outside;
            boards[i].m_nHeuristics = 1u << i;
            boards[i].m_pParent = i + 1 < n ? &boards[i + 1] : nullptr;
        }
        EXPECT_EQ(GetReportedHeuristicsMask(boards[0]), 1u << c.shown);
    }
    FreeSearchContext(outsideOwner);
    FreeSearchContext(insideOwner);
}

TEST(PositionRoutines, LinePositionsPawnsOnTheLastRankAndPlausibleFields) {
    TBoardFixture f("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    TChessboard* second = Play(*Play(f.board, "e2", "e4"), "e8", "d8");
    EXPECT_EQ(CountDisplayedLinePositions(second), 3u);
    EXPECT_EQ(CountDisplayedLinePositions(nullptr), 0u);

    TChessboard squares(false);
    squares.ClearSquares();
    EXPECT_EQ(FindPawnOnPromotionRank(squares), NO_SQUARE);
    squares.m_aBoard[SquareOf(2, 7)] = WHITE_PAWN;
    EXPECT_EQ(FindPawnOnPromotionRank(squares), SquareOf(2, 7));
    squares.m_aBoard[SquareOf(5, 0)] = BLACK_PAWN;
    EXPECT_EQ(FindPawnOnPromotionRank(squares), SEVERAL_SQUARES);

    EXPECT_TRUE(HasPlausibleDerivedFields(f.board));
    TChessboard damaged = f.board;
    damaged.m_aPieceCounts[PC_BR] = 200;
    EXPECT_FALSE(HasPlausibleDerivedFields(damaged));
    damaged = f.board;
    damaged.m_byBlackKingFile = 9;
    EXPECT_FALSE(HasPlausibleDerivedFields(damaged));
}

TEST(PositionRoutines, EnPassantKeepsAPositionOutOfTheDatabase) {
    TBoardFixture f("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(FitsSolvedProblemsDatabase(f.board));
    EXPECT_FALSE(FitsSolvedProblemsDatabase(*Play(f.board, "d7", "d5"))) << "e5xd6 is possible";
    EXPECT_TRUE(FitsSolvedProblemsDatabase(*Play(f.board, "d7", "d6")));
}

TEST(PositionRoutines, ZugzwangPawnsAndTheSurroundedKing) {
    // Black has one flight against a rook and a knight: the mask is set; each
    // pawn move allows Rh1 mate, so no pawn is listed.
    TBoardFixture f("7k/p4K2/8/8/8/8/8/1N4R1 b - - 0 1");
    TSmallSquareList list;
    EXPECT_EQ(ListBlackPawnsWithSafeMoves(f.board, list), 0);
    EXPECT_EQ(f.board.m_nHeuristics, uint32_t(SH_ASSERTBLACKKINGSURROUNDED));
    // Without the rook White has no quick mate: the pawn is safe.
    TBoardFixture g("7k/p4K2/8/8/8/8/8/1N6 b - - 0 1");
    EXPECT_EQ(ListBlackPawnsWithSafeMoves(g.board, list), 1);
    EXPECT_TRUE(list.Contains(SquareOf(0, 6)));
    EXPECT_EQ(g.board.m_nHeuristics, 0u);
}

TEST(PositionRoutines, QueenPromotionsThatStay) {
    TBoardFixture covered("R7/5kP1/8/8/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(HasMateInOneOrSafeQueenPromotion(covered.board));
    TBoardFixture hanging("8/5kP1/8/8/8/8/8/7K w - - 0 1");
    EXPECT_FALSE(HasMateInOneOrSafeQueenPromotion(hanging.board));
    TBoardFixture mate("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    EXPECT_TRUE(HasMateInOneOrSafeQueenPromotion(mate.board));
}

TEST(PrecalculatedResults, WhiteMovesFiledByTheirResult) {
    OracleRegister registers;
    {
        TBoardFixture f("k7/8/1K6/8/8/8/8/7R w - - 0 1");
        TMoveResultMap map;
        EXPECT_EQ(GroupMovesByPrecalculatedResult(f.board, map), 1);
        EXPECT_EQ(ResultOf(map, MoveOf("h1", "h8")), 1) << "mate at once";
        EXPECT_EQ(ResultOf(map, MoveOf("h1", "h7")), 2) << "every reply is mated in one";
    }
    {
        TBoardFixture f("k7/8/1KQ5/8/8/8/8/8 w - - 0 1");
        TMoveResultMap map;
        GroupMovesByPrecalculatedResult(f.board, map);
        EXPECT_EQ(ResultOf(map, MoveOf("c6", "c7")), RESULT_NO_MATE) << "stalemate";
        EXPECT_EQ(ResultOf(map, MoveOf("c6", "c8")), 1);
    }
    {
        // A black pawn move keeps Black's castling right: no data.
        TBoardFixture f("r3k3/p7/8/8/8/8/8/6KR w - - 0 1");
        TMoveResultMap map;
        GroupMovesByPrecalculatedResult(f.board, map);
        EXPECT_EQ(ResultOf(map, MoveOf("h1", "h2")), RESULT_NO_DATA);
    }
    {
        // After a2-a3 Black mates at once (Rh8), found through the colour-swapped lookup.
        TBoardFixture f("6r1/8/8/8/8/8/P4k2/7K w - - 0 1");
        TMoveResultMap map;
        GroupMovesByPrecalculatedResult(f.board, map);
        EXPECT_EQ(ResultOf(map, MoveOf("a2", "a3")), -1);
    }
    {
        TBoardFixture f("k7/8/1K6/8/8/8/8/7R w - - 0 1");
        f.board.m_shPliesLeft = 1;
        TMoveResultMap map;
        EXPECT_EQ(GroupMovesByPrecalculatedResult(f.board, map), 0);
        EXPECT_TRUE(map.empty());
    }
    EXPECT_EQ(registers.m_nUses, 0) << "every register found is released";
}

TEST(PrecalculatedResults, BlackMovesFiledByWhitesAnswer) {
    OracleRegister registers;
    // Black to move against king and rook: a king move into the corner is
    // met by a mate in one, one away from it by no mate within the limit.
    TBoardFixture f("1k6/8/1K6/8/8/8/8/7R b - - 0 1");
    TMoveResultMap map;
    EXPECT_EQ(GroupMovesByPrecalculatedResult(f.board, map), 1);
    EXPECT_EQ(ResultOf(map, MoveOf("b8", "a8")), 1);
    EXPECT_EQ(ResultOf(map, MoveOf("b8", "c8")), 2);
    // A lone bishop cannot mate a king in the open: no lookup needed.
    TBoardFixture bishop("8/8/3k4/8/8/8/8/B3K3 b - - 0 1");
    const int before = registers.m_nLookups;
    GroupMovesByPrecalculatedResult(bishop.board, map);
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.begin()->first, RESULT_NO_MATE);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_LE(registers.m_nLookups - before, 8) << "only the colour-swapped side is asked";
    EXPECT_EQ(registers.m_nUses, 0);
}

// The material screen after a Black move (White to move): which endings
// White cannot mate in, which must be asked, and which are marked for the
// make-moves' minor-piece test.
TEST(PrecalculatedResults, MaterialScreenAfterABlackMove) {
    using V = TMaterialVerdict;
    struct Case {
        const char* name;
        const char* fen;
        bool replyCaptured;
        V verdict;
        bool marked;
    };
    const Case cases[] = {
        {"a rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, V::Undecided, false},
        {"three minor pieces", "4k3/8/8/8/8/8/8/1NB1KB2 w - - 0 1", false, V::Undecided, false},
        {"bishop and knight", "4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", false, V::Undecided, false},
        {"a knight and a white pawn", "4k3/8/8/8/8/8/P7/1N2K3 w - - 0 1", false, V::Undecided, false},
        {"two knights and a white pawn", "4k3/8/8/8/8/8/P7/1N2KN2 w - - 0 1", false, V::Undecided, false},
        {"two knights, a black pawn", "4k3/p7/8/8/8/8/8/1N2KN2 w - - 0 1", false, V::Undecided, true},
        {"two knights, bare king on the edge after a capture", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", true, V::Undecided, true},
        {"two knights, bare king on the edge, no capture", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false, V::NoMate, false},
        {"two knights, bare king in the open after a capture", "8/8/4k3/8/8/8/8/1N2KN2 w - - 0 1", true, V::NoMate, false},
        {"two knights, a black bishop", "b3k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false, V::Undecided, true},
        {"two knights, a black rook, king in the open", "r7/8/4k3/8/8/8/8/1N2KN2 w - - 0 1", false, V::NoMate, false},
        {"bishop, no black man beside the king", "k7/8/8/8/8/8/8/2B1K3 w - - 0 1", false, V::NoMate, false},
        {"bishop, king in the corner beside a man", "k7/p7/8/8/8/8/8/2B1K3 w - - 0 1", false, V::Undecided, true},
        {"bishop, king on b8 beside a man", "1k6/1p6/8/8/8/8/8/2B1K3 w - - 0 1", false, V::Undecided, true},
        {"bishop, king in the open beside one man", "8/8/4k3/4p3/8/8/8/2B1K3 w - - 0 1", false, V::NoMate, false},
        {"bishop, king in the open beside two men", "8/8/3pk3/4p3/8/8/8/2B1K3 w - - 0 1", false, V::Undecided, true},
        {"knight, one black man", "8/8/4k3/4p3/8/8/8/1N2K3 w - - 0 1", false, V::NoMate, false},
        {"knight, king on the rook file over its pawn", "k7/p7/8/8/8/8/8/1N2K3 w - - 0 1", false, V::Undecided, true},
        {"knight, two men with a pawn", "8/8/4k3/3pp3/8/8/8/1N2K3 w - - 0 1", false, V::Undecided, true},
        {"knight, two pieces beside the king in the open", "8/8/4k3/3bb3/8/8/8/1N2K3 w - - 0 1", false, V::NoMate, false},
        {"knight, score 4 with the kings far apart", "3bk3/8/8/8/8/8/8/b3K1N1 w - - 0 1", false, V::NoMate, false},
        {"knight, score 4 with the kings close", "3bk3/8/4K3/8/8/8/8/b5N1 w - - 0 1", false, V::Undecided, true},
        {"pawns only", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false, V::Undecided, false},
        {"nothing", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, V::NoMate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBoardFixture f(c.fen);
        f.board.m_shPliesLeft = 5;
        f.board.m_shBoardFlags &= ~BF_MINOR_CLASSIFIED;
        EXPECT_EQ(ScreenWhiteMaterial(f.board, c.replyCaptured, true), c.verdict);
        EXPECT_EQ((f.board.m_shBoardFlags & BF_MINOR_CLASSIFIED) != 0, c.marked);
    }
}

// Longer results: every reply met by a mate in two, Black mating in two
// through the colour-swapped lookup, and a follow-up too big for the
// registers that could still be a mate by its material.
TEST(PrecalculatedResults, LongerResultsAndFollowUpsWithoutARegister) {
    OracleRegister registers;
    {
        TBoardFixture f("k7/8/2K5/8/8/8/8/7R w - - 0 1");
        TMoveResultMap map;
        EXPECT_EQ(GroupMovesByPrecalculatedResult(f.board, map), 1);
        EXPECT_EQ(ResultOf(map, MoveOf("c6", "b6")), 2);
        EXPECT_EQ(ResultOf(map, MoveOf("h1", "h2")), 3) << "Kb8 or Ka7, each met by a mate in two";
    }
    {
        TBoardFixture f("7r/8/8/8/8/2k5/7P/K7 w - - 0 1");
        TMoveResultMap map;
        GroupMovesByPrecalculatedResult(f.board, map);
        EXPECT_EQ(ResultOf(map, MoveOf("h2", "h3")), -2) << "Kb3 and Rh1 mate";
    }
    {
        // Rg8+ Kxg8 leaves five men without a mate; the six men after Rg8+
        // have no register, and their pawns could still make a mate.
        TBoardFixture f("7k/7p/8/8/8/8/PP6/4K1R1 w - - 0 1");
        TMoveResultMap map;
        EXPECT_EQ(GroupMovesByPrecalculatedResult(f.board, map), 0);
    }
    EXPECT_EQ(registers.m_nUses, 0);
}

TEST(PrecalculatedResults, TablebaseKeysBySideAndDistance) {
    struct Row {
        bool white;
        int8_t result;
        int16_t dtm;
        int16_t key;
    } rows[] = {
        {false, LICHESS_NO_RESULT, LICHESS_NO_DTM, RESULT_NO_DATA},
        {false, 0, LICHESS_NO_DTM, 0},
        {false, 1, LICHESS_NO_DTM, RESULT_NO_MATE},
        {false, -1, LICHESS_NO_DTM, RESULT_TABLEBASE_LOSS},
        {false, LICHESS_NO_RESULT, 0, 0},
        {false, 1, 7, 7},
        {true, LICHESS_NO_RESULT, LICHESS_NO_DTM, RESULT_NO_DATA},
        {true, -1, LICHESS_NO_DTM, RESULT_NO_MATE},
        {true, 1, LICHESS_NO_DTM, RESULT_TABLEBASE_LOSS},
        {true, 0, 0, 0},
        {true, LICHESS_NO_RESULT, 0, 0},
        {true, 1, 0, RESULT_TABLEBASE_LOSS},
        {true, -1, -4, 5},
        {true, -1, -3, 3},
        {true, 1, 6, -6},
    };
    for (const Row& r : rows) {
        TBoardFixture f(r.white ? "4k3/8/8/8/8/8/8/4K2R w - - 0 1" : "4k2r/8/8/8/8/8/8/4K3 b - - 0 1");
        TLichessAnswer answer;
        answer.m_shMoveCount = 1;
        TLichessMoveAnswer move;
        move.m_byFrom = r.white ? SquareOf(7, 0) : SquareOf(7, 7);
        move.m_byTo = r.white ? SquareOf(7, 3) : SquareOf(7, 4);
        move.m_chResult = r.result;
        move.m_shDtm = r.dtm;
        move.m_byDtz = 3;
        answer.m_vMoves.push_back(move);
        TTablebaseResultMap map;
        ASSERT_TRUE(GroupTablebaseMovesByResult(&answer, f.board, map));
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.begin()->first, r.key) << r.white << " " << int(r.result) << " " << r.dtm;
        EXPECT_EQ(map.begin()->second.front().m_sText, r.white ? "Rh1-h4" : "Rh8-h5");
    }
    TBoardFixture f("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    TTablebaseResultMap map;
    EXPECT_FALSE(GroupTablebaseMovesByResult(nullptr, f.board, map));
    const TLichessAnswer failed;  // move count -1
    EXPECT_FALSE(GroupTablebaseMovesByResult(&failed, f.board, map));
}

TEST(EngineMove, TakesWhatIsFreeAndKeepsWhatIsAttacked) {
    struct Row {
        const char* fen;
        const char *from, *to;
        const char* why;
    } rows[] = {
        {"3r2k1/8/8/8/8/8/8/3Q2K1 w - - 0 1", "d1", "d8", "an undefended rook is taken"},
        {"6k1/8/8/3q4/8/8/8/3R2K1 b - - 0 1", "d5", "d1", "Black takes the last white piece"},
    };
    for (const Row& r : rows) {
        TBoardFixture f(r.fen);
        f.board.m_shPliesLeft = f.board.m_shPliesTotal = f.board.IsWhiteToMove() ? 101 : 100;
        TMoveList list;
        ChooseEngineMove(f.board, list);
        ASSERT_EQ(list.size(), 1u) << r.why;
        EXPECT_TRUE(TMove::IsSameMove(list.m_vMoves[0], MoveOf(r.from, r.to))) << r.why;
        EXPECT_EQ(f.board.m_byPass, 2);
    }
    // A defended rook is not worth the queen.
    TBoardFixture defended("3rk3/8/8/8/8/8/8/3Q2K1 w - - 0 1");
    defended.board.m_shPliesLeft = defended.board.m_shPliesTotal = 101;
    TMoveList chosen;
    ChooseEngineMove(defended.board, chosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_FALSE(TMove::IsSameMove(chosen.m_vMoves[0], MoveOf("d1", "d8")));
    TBoardFixture stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    TMoveList list;
    ChooseEngineMove(stalemate.board, list);
    EXPECT_EQ(list.size(), 0u);
}

TEST(EngineMove, EarlyHeavyPieceMovesPayForTheirRank) {
    TBoardFixture f("6k1/8/8/8/8/8/8/3Q2K1 w - - 0 1");
    f.board.m_shPliesLeft = f.board.m_shPliesTotal = 253;
    TChessboard* after = Play(f.board, "d1", "d4");
    // Material +9; the queen on d4 reaches c4, c5, f4 and d5, e4, e5 (3 + 2 * 3).
    EXPECT_EQ(EvaluateMove(*after, MoveOf("d1", "d4")), 900 - 40 + 5 * 9);
    after->m_shPliesLeft = 200;  // later in the game only the material counts
    EXPECT_EQ(EvaluateMove(*after, MoveOf("d1", "d4")), 900);
}

// The positional term only in the first half-moves: a knight gets just the
// centre count, a black heavy piece pays 10t - 80 for its rank.
TEST(EngineMove, PositionalTermBySideAndPiece) {
    struct Row {
        const char* fen;
        const char *from, *to;
        int32_t material, positional;
    } rows[] = {
        // Nf3 reaches d4 and e5 (2 * 2).
        {"6k1/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1", "f3", 300, 5 * 4},
        // Qd4: 30 - 80, and c4, c5, f4 plus twice d5, e4, e5.
        {"3q2k1/8/8/8/8/8/8/6K1 b - - 0 1", "d8", "d4", 900, -50 + 5 * 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.to);
        TBoardFixture f(r.fen);
        f.board.m_shPliesLeft = f.board.m_shPliesTotal = f.board.IsWhiteToMove() ? 255 : 254;
        TChessboard* after = Play(f.board, r.from, r.to);
        EXPECT_EQ(EvaluateMove(*after, MoveOf(r.from, r.to)), r.material + r.positional);
        after->m_shPliesLeft = 235;
        EXPECT_EQ(EvaluateMove(*after, MoveOf(r.from, r.to)), r.material) << "from 235 half-moves left on";
    }
}

// Among moves of the same score the first one listed is chosen.
TEST(EngineMove, FirstOfEqualMovesWins) {
    TBoardFixture f("k7/8/8/8/8/8/8/K6R w - - 0 1");
    f.board.m_shPliesLeft = f.board.m_shPliesTotal = 101;
    TMove moves[256];
    const uint8_t n = ListWhiteMovesForAnalysis(f.board, moves);
    int32_t best = -100000;
    int first = -1, equals = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(f.board);
        TMove m = moves[i];
        if (MakeWhiteMove(*after, m) == MOVE_REFUSED) continue;
        const int32_t score = EvaluateMove(*after, moves[i]);
        if (score > best) best = score, first = i, equals = 1;
        else if (score == best) ++equals;
    }
    ASSERT_GT(equals, 1) << "the fixture has ties";
    TMoveList list;
    ChooseEngineMove(f.board, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(TMove::IsSameMove(list.m_vMoves[0], moves[first]));
}

TEST(EngineMove, CaptureGainFollowsOnlySoundCaptures) {
    // The pawn on d5 is defended and only the queen attacks it.
    TBoardFixture defended("6k1/8/4p3/3p4/8/8/8/3Q2K1 w - - 0 1");
    EXPECT_TRUE(AreAllPiecesSafe(defended.board, COLOUR_BLACK));
    EXPECT_EQ(WhiteCaptureGain(defended.board), 0);
    // A hanging knight is won.
    TBoardFixture hanging("6k1/8/8/3n4/8/8/8/3Q2K1 w - - 0 1");
    EXPECT_FALSE(AreAllPiecesSafe(hanging.board, COLOUR_BLACK));
    EXPECT_EQ(WhiteCaptureGain(hanging.board), 3);
    // A pinned attacker does not count, and with an x-ray mark neither do
    // the x-ray entries behind it; an x-ray behind a free piece counts.
    const uint8_t pinned[] = {uint8_t(0x40 | 12)};
    EXPECT_EQ(EffectiveAttackerCount(pinned, 1), 0);
    const uint8_t pinnedLine[] = {uint8_t(0xC0 | 12), uint8_t(0x80 | 20)};
    EXPECT_EQ(EffectiveAttackerCount(pinnedLine, 2), 0);
    const uint8_t freeLine[] = {12, uint8_t(0x80 | 20)};
    EXPECT_EQ(EffectiveAttackerCount(freeLine, 2), 2);
}

}  // namespace
