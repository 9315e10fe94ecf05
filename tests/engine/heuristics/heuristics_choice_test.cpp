// The automatic choice of special heuristics and its trial searches: the
// returned search flags, the reset of an earlier solve's state, the header's
// clauses, and trials that leave the position as they found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/listed_figure_tests.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

TRootMoveKeyMap OneCandidate(const TChessboard&) {
    TRootMoveKeyMap map;
    map[0].push_back(TMove{SquareOf(4, 0), SquareOf(4, 1), 0, 0});
    return map;
}

struct ChoiceCase {
    const char* name;
    const char* fen;
    bool withCandidates;
    uint16_t expectedFlags;
};

TEST(ChooseSpecialHeuristics, SearchFlagsByMaterialAndCandidates) {
    const ChoiceCase kCases[] = {
        // Few men: the material-class word (always 0x0002; the bare king on
        // the edge with flights 0x0004; light white material 0x0100; Black
        // has only its king 0x0400), plus 0x0080 for a lone white bishop.
        {"few men, a lone white bishop", "4k3/8/8/8/8/8/8/2B1K3 w", true, 0x0586},
        {"few men, a rook", "4k3/8/8/8/8/8/8/R3K3 w", true, 0x0506},
        {"8 men, Black has only its king, no candidates", "4k3/8/8/8/8/8/PPPPPP2/4K3 w", false, 0x0500},
        {"8 men, Black has only its king", "4k3/8/8/8/8/8/PPPPPP2/4K3 w", true, 0x0501},
        {"12 figures", "rnb1kbnr/8/8/8/8/8/8/RNB1KBNR w", true, 0x0021},
    };
    for (const ChoiceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        const TRootMoveKeyMap map = c.withCandidates ? OneCandidate(b) : TRootMoveKeyMap{};
        EXPECT_EQ(ChooseSpecialHeuristics(b, 1, map) & ~0x0008, c.expectedFlags);
        EXPECT_TRUE(b.m_nHeuristics & SH_3MOVESTOMATE);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
}

// A start position used by an earlier solve gets the result of a fresh one,
// for few men and many alike: the mask and every qualifier a former solve
// (its choice or its root analysis) left in the context.
TEST(ChooseSpecialHeuristics, NothingOfAnEarlierSolveSurvives) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w", "4k3/8/8/8/8/8/PPPPPP2/4K3 w"}) {
        SCOPED_TRACE(fen);
        TestPosition fresh(fen, 7), used(fen, 7);
        TChessboard& b = used.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        SetMask(b, SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE);
        ctx.m_bKeepKingOnEdgeStrict = false;
        ctx.m_bKeepKingOnEdgeAlmostStrict = true;
        ctx.m_chVerifyHeuristics = 1;
        ctx.m_byRelaxationSlot = 7;
        ctx.m_byAbandonCount = 2;
        ctx.m_bDLFUSetByAnalysis = true;
        ctx.m_bBishopBlockadesPawns = true;
        ctx.m_EnclosedBishopWall.AddUnique(SquareOf(1, 4));
        ctx.m_EnclosedBishopRegion.AddUnique(SquareOf(0, 5));
        const TRootMoveKeyMap map = OneCandidate(b);
        EXPECT_EQ(ChooseSpecialHeuristics(b, 1, map), ChooseSpecialHeuristics(fresh.Board(), 1, map));
        EXPECT_EQ(b.m_nHeuristics, fresh.Board().m_nHeuristics);
        const TSearchContext& freshCtx = *fresh.Board().m_pSearchContext;
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeStrict, freshCtx.m_bKeepKingOnEdgeStrict);
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeAlmostStrict, freshCtx.m_bKeepKingOnEdgeAlmostStrict);
        EXPECT_EQ(ctx.m_chVerifyHeuristics, -1);
        EXPECT_EQ(ctx.m_byRelaxationSlot, 0);
        EXPECT_EQ(ctx.m_byAbandonCount, 0);
        EXPECT_FALSE(ctx.m_bDLFUSetByAnalysis);
        EXPECT_FALSE(ctx.m_bBishopBlockadesPawns);
        EXPECT_EQ(ctx.m_EnclosedBishopWall.m_byCount, 0);
        EXPECT_EQ(ctx.m_EnclosedBishopRegion.m_byCount, 0);
    }
}

// The built-in texts and the problem's override on each way out of the
// choice: few men take both; with eight men or more an empty candidate map
// ends the choice before either, a full one takes both. The texts set the
// quicker-mate depth (a mate in 4 gives 7 half-moves), the choice's reset
// leaves -1.
TEST(ChooseSpecialHeuristics, BuiltInTextsAndOverrideByWayOut) {
    struct Case {
        const char* name;
        const char* fen;
        bool candidates, texts, override;
        int16_t depth;  // quicker-mate depth afterwards
        bool emptied;   // mask 0 and pass 2
    };
    constexpr const char* kFew = "8/8/8/8/6R1/2B2p1K/5b2/7k w";             // 6 men, text "LFQMDepth(#4)"
    constexpr const char* kMany = "8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8 w";  // 16 men, the same text
    const Case kCases[] = {
        {"few men, texts allowed", kFew, true, true, false, 7, false},
        {"few men, texts not allowed", kFew, true, false, false, -1, false},
        {"few men, the override", kFew, true, false, true, -1, true},
        {"many men, no candidates: no texts", kMany, false, true, false, -1, false},
        {"many men, no candidates: no override", kMany, false, false, true, -1, false},
        {"many men, texts allowed", kMany, true, true, false, 7, false},
        {"many men, the override", kMany, true, false, true, -1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        problem.m_bUsePredefinedIndications = c.texts;
        problem.m_vHeuristicsOverrides.assign(c.override ? 1u : 0u, std::string("0"));
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_byPass = 1;
        ChooseSpecialHeuristics(b, 1, c.candidates ? OneCandidate(b) : TRootMoveKeyMap{});
        EXPECT_EQ(problem.m_shLookForQuickerMateDepth, c.depth);
        EXPECT_EQ(b.m_nHeuristics == 0, c.emptied);
        EXPECT_EQ(b.m_byPass, c.emptied ? 2 : 1);
        Detach(b);
    }
}

// A sweeping white rook is chosen before the safe-mode decision, which
// solves such a problem in safe mode.
TEST(ChooseSpecialHeuristics, SweepingRookSolvesInSafeMode) {
    FakeProblem problem;
    TestPosition pos("8/8/8/p1p1p3/P1P1P3/7R/p1K5/k7 w", 15);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    ChooseSpecialHeuristics(b, 1, OneCandidate(b));
    EXPECT_NE(b.m_nHeuristics & SH_SWEEPINGWHITEROOK, 0u);
    EXPECT_TRUE(problem.m_bSafeMode);
    Detach(b);
}

// Black's men are pinned or walled in but for the knight on h1, and White
// is behind in material: the safe-mode decision lists the knight, and the
// trial with the choice's cache keeps it there (White mates with Nb6 while
// it stands), so the edge is held in its strict and almost strict form.
TEST(ChooseSpecialHeuristics, SafeModeDecisionGrowsTheListByTrial) {
    FakeProblem problem;
    TestPosition pos("k7/brPN4/8/2pB4/2p5/2p5/2P3K1/R6n w", 15);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    const std::vector<TMove> legal = LegalMoves(b);
    ChooseSpecialHeuristics(b, uint8_t(legal.size()), KeyRootCandidates(b, legal.data(), uint8_t(legal.size())));
    const TSearchContext& ctx = *b.m_pSearchContext;
    EXPECT_TRUE(IsDontLetFigureUnblockSquare(b, SquareOf(7, 0)));
    EXPECT_NE(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE, 0u);
    EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict);
    EXPECT_TRUE(ctx.m_bKeepKingOnEdgeAlmostStrict);
    EXPECT_FALSE(problem.m_bSafeMode);
    Detach(b);
}

// The same decision as a step of its own: without a cache the knight is
// listed and nothing else changes; with one the edge is chosen afresh and
// the promoted-piece heuristic, which a trial under it and the edge does not
// refute, stays.
TEST(DecideSafeModeForChoice, EdgeChosenByTheListTrial) {
    for (const bool withCache : {false, true}) {
        SCOPED_TRACE(withCache);
        FakeProblem problem;
        TestPosition pos("k7/br6/8/2pBB3/2p5/2p5/2P4P/R5Kn w", 15);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        const uint8_t listed[2] = {SquareOf(0, 6), SquareOf(1, 6)};  // a7 b7
        b.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_DONTLETPROMOTEDQUEENMOVE;
        SetDontLetFigureUnblockSquares(b, 2, listed);
        b.m_nHeurParams = ComputeHeurParams(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_bKeepKingOnEdgeStrict = false;
        ctx.m_bKeepKingOnEdgeAlmostStrict = false;
        TTrialCache cache;
        DecideSafeModeForChoice(b, false, withCache ? &cache : nullptr);
        EXPECT_TRUE(IsDontLetFigureUnblockSquare(b, SquareOf(7, 0)));
        const uint32_t expected = SH_DONTLETFIGUREUNBLOCK | SH_DONTLETPROMOTEDQUEENMOVE |
                                  (withCache ? uint32_t(SH_KEEPKINGONTHEEDGE) : 0u);
        EXPECT_EQ(b.m_nHeuristics, expected);
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeStrict, withCache);
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeAlmostStrict, withCache);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
        Detach(b);
    }
}

// The capture relaxation of the edge counts a trapped white queen out:
// White's one figure must be a queen that can move.
TEST(ChooseSpecialHeuristics, CaptureRelaxationWantsAFreeQueen) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t captures;
    };
    const Case kCases[] = {
        {"the queen boxed in and attacked by a protected pawn", "1r2k3/6pp/8/8/8/8/Pp4PP/QK6 w", 0},
        {"the same queen with room", "1r2k3/6pp/8/8/8/8/P5PP/QK6 w", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        ChooseSpecialHeuristics(b, 1, OneCandidate(b));
        EXPECT_EQ(b.m_pSearchContext->m_byEdgeRelaxCaptures, c.captures);
    }
}

// The header's clauses come last (a header mask is used as given), for few
// men and many alike; the quicker-mate depth goes back to automatic.
TEST(ChooseSpecialHeuristics, AppliesTheHeaderClausesLast) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w", "4k3/8/8/8/8/8/PPPPPP2/4K3 w"}) {
        SCOPED_TRACE(fen);
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = 9;
        problem.m_ApplyClauses = [](TChessboard& b) { b.m_nHeuristics = SH_DONTLOSEANYFIGURES; };
        TestPosition pos(fen, 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        ChooseSpecialHeuristics(b, 1, OneCandidate(b));
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_DONTLOSEANYFIGURES));
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
        EXPECT_EQ(problem.m_shLookForQuickerMateDepth, -1);
    }
}

TEST(ChooseSpecialHeuristics, KeepsTheGlobalRegisterFlag) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w", "4k3/8/8/8/8/8/PPPPPP2/4K3 w"}) {
        SCOPED_TRACE(fen);
        TestPosition pos(fen, 7);
        TChessboard& b = pos.Board();
        b.m_shSearchFlags = SF_GLOBAL_REGISTER_AT_HAND;
        EXPECT_TRUE(ChooseSpecialHeuristics(b, 1, OneCandidate(b)) & SF_GLOBAL_REGISTER_AT_HAND);
    }
}

// The dialog's "Sea snake" tick is the problem's: each solve's choice hands
// it to the search context.
TEST(ChooseSpecialHeuristics, TakesTheSeaSnakeTickFromTheProblem) {
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        FakeProblem problem;
        problem.m_bSeaSnakeOption = tick;
        TestPosition pos("4k3/8/8/8/8/8/PPPPPP2/4K3 w", 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_bSeaSnakeOption = !tick;
        ChooseSpecialHeuristics(b, 1, OneCandidate(b));
        EXPECT_EQ(b.m_pSearchContext->m_bSeaSnakeOption, tick);
    }
}

// Facts of the start position the choice leaves in the context and on the
// board: white pawns on the seventh rank, and the mark of a bishop of the
// wrong colour for the rook pawn's corner.
TEST(ChooseSpecialHeuristics, RootFactsOfTheStartPosition) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t pawnsOnSeventh;
        bool wrongBishop;
    };
    const Case kCases[] = {
        {"light bishop, h-pawn: h8 is dark", "k7/8/8/8/8/8/7P/K4B2 w", 0, true},
        {"dark bishop, h-pawn", "k7/8/8/8/8/8/7P/K1B5 w", 0, false},
        {"two pawns on the seventh", "k7/1PP5/8/8/8/8/8/K4B2 w", 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        ChooseSpecialHeuristics(b, 1, OneCandidate(b));
        EXPECT_EQ(b.m_pSearchContext->m_shRootWhitePawnsOnSeventh, c.pawnsOnSeventh);
        EXPECT_EQ((b.m_shBoardFlags & BF_WRONG_BISHOP) != 0, c.wrongBishop);
    }
}

// The material classes mark a black king on the edge against little
// material: at most ten men and one heavy piece in all (unless only Black
// has figures), or White's king with a lone bishop or pawn.
TEST(ClassifyMaterialForHeuristics, FewMenEdgeKing) {
    struct Case {
        const char* name;
        const char* fen;
        bool fewMen;
    };
    const Case kCases[] = {
        {"a lone rook", "4k3/8/8/8/8/8/8/R3K3 w", true},
        {"two rooks", "4k3/8/8/8/8/8/8/RR2K3 w", false},
        {"a lone rook, the king off the edge", "8/8/8/4k3/8/8/8/R3K3 w", false},
        {"a pawn against a rook", "4k3/3r4/8/8/8/8/7P/4K3 w", true},
        {"a bare white king against a rook", "4k3/3r4/8/8/8/8/8/4K3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        TTrialCache cache;
        ClassifyMaterialForHeuristics(b, true, false, &cache);
        EXPECT_EQ(b.m_pSearchContext->m_bFewMenEdgeKing, c.fewMen);
    }
}

// ------------------------------------------------------------ candidate keys

int32_t KeyOf(const TRootMoveKeyMap& map, uint8_t from, uint8_t to) {
    for (const auto& [key, moves] : map)
        for (const TMove& m : moves)
            if (m.m_byFrom == from && m.m_byTo == to) return key;
    return -99;
}

// Each first move goes under the Black replies that White cannot answer
// with a mate in one: a mate at once under 0, a stalemate under -1. The
// start position, its mask and parameters come back as they were.
TEST(KeyRootCandidates, FilesMovesByTheRepliesTheyLeaveOpen) {
    TestPosition pos("7k/5K2/8/6Q1/8/8/8/8 w", 3);
    TChessboard& b = pos.Board();
    SetMask(b, SH_KEEPKINGONTHEEDGE);
    const TChessboard before = b;
    const std::vector<TMove> legal = LegalMoves(b);
    const TRootMoveKeyMap map = KeyRootCandidates(b, legal.data(), uint8_t(legal.size()));
    EXPECT_EQ(KeyOf(map, SquareOf(6, 4), SquareOf(6, 6)), 0) << "Qg7 mates";
    EXPECT_EQ(KeyOf(map, SquareOf(6, 4), SquareOf(7, 5)), 0) << "Qh6 mates";
    EXPECT_EQ(KeyOf(map, SquareOf(6, 4), SquareOf(6, 5)), -1) << "Qg6 stalemates";
    size_t filed = 0;
    for (const auto& [key, moves] : map) filed += moves.size();
    EXPECT_EQ(filed, legal.size());
    EXPECT_GT(map.rbegin()->first, 0);
    EXPECT_TRUE(std::equal(std::begin(b.m_aBoard), std::end(b.m_aBoard), std::begin(before.m_aBoard)));
    EXPECT_EQ(b.m_nHeuristics, before.m_nHeuristics);
    EXPECT_EQ(b.m_nHeurParams, before.m_nHeurParams);
}

// Search flag 0x0001: some first move leaves at most a fifth of the replies
// the weakest one leaves.
TEST(KeyRootCandidates, LeadingCandidateFlag) {
    struct Case {
        const char* name;
        const char* fen;
        bool flag;
    };
    const Case kCases[] = {
        {"a queen mates at once", "7k/5K2/8/6Q1/8/8/PPPPP3/8 w", true},
        {"pawns against a bare king: no move stands out", "4k3/8/8/8/8/8/PPPPPP2/4K3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        const std::vector<TMove> legal = LegalMoves(b);
        const TRootMoveKeyMap map = KeyRootCandidates(b, legal.data(), uint8_t(legal.size()));
        EXPECT_EQ((ChooseSpecialHeuristics(b, uint8_t(legal.size()), map) & 0x0001) != 0, c.flag);
    }
}

// The summary counted move by move, cut short where a count can no longer
// change it, says what the whole map says: any move at all, and a move whose
// key lies within a fifth of the largest. Problems of two to four moves,
// with their keys leading or not, and positions where one move's count must
// go on past the cap to reach five times the least key.
TEST(SummariseRootCandidates, TheCountsCutShortSayWhatTheMapSays) {
    struct Case {
        const char* fen;
        int plies;
    };
    const Case kCases[] = {
        {"3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 w", 3},
        {"1B6/2n5/p1N1P2R/P1K3N1/4Pk2/1Q2p2p/6nP/1B4R1 w", 3},
        {"3b4/1p1BRK1p/3kpp2/Bp3R2/4Q2r/N7/6n1/4rb1q w", 3},
        {"7r/5N2/2R1p1N1/1B1k2Kb/2pp1Qn1/b1B5/4R3/2qr1n2 w", 3},
        {"4n3/7N/1p5Q/1Prpk1p1/p2N4/B4Pp1/8/3RK2R w", 3},
        {"5b2/r2p2PK/3NR3/1QNk4/2p1r1p1/2P2Rn1/4p3/1b5B w", 3},
        {"4k3/1p2P2p/2N1P1N1/2PpKpP1/3PpP2/4P3/4P3/8 w", 3},
        {"8/r1n2pp1/p2Q4/P2p4/K2k3N/4p3/4PN2/8 w", 5},
        {"2B5/6p1/6p1/1pp3pk/1P2P1Nb/2p1P3/2P2PP1/R3K2Q w", 5},
        {"8/8/8/8/7k/8/PPPPPPPP/RNBQKBNR w", 5},
        {"6K1/7P/8/1p4Q1/5N2/1P6/6pP/4Rbbk w", 5},
        {"8/1R1p4/8/k1NKp3/1p1p4/8/1PP1P3/8 w", 5},
        {"4bQ1N/4pp2/3r1p1N/q4ppR/2BP1k1B/p4PR1/3P1b2/7K w", 7},
        {"4N3/bp2p2p/1k6/RBNP4/1P1p1pbK/P1p3P1/2qr1pPP/2n2n2 w", 7},
        {"8/8/8/1PNkp3/P3N1P1/4PPPP/5BBQ/4K2R w", 7},
        {"7r/1PPPPP2/P7/8/R7/7B/6Pp/K6k w", 7},
        {"4k3/8/8/8/8/8/PPPPPP2/4K3 w", 7},
        {"7k/5K2/8/6Q1/8/8/PPPPP3/8 w", 7},
        {"7k/5K2/8/6Q1/8/8/8/8 w", 1},
    };
    int leading = 0, notLeading = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        const std::vector<TMove> legal = LegalMoves(b);
        const TRootCandidateSummary fromMap =
            SummariseRootCandidates(KeyRootCandidates(b, legal.data(), uint8_t(legal.size())));
        const TChessboard before = b;
        const TRootCandidateSummary counted = SummariseRootCandidates(b, legal.data(), uint8_t(legal.size()));
        EXPECT_EQ(counted.m_bAny, fromMap.m_bAny);
        EXPECT_EQ(counted.m_bLeading, fromMap.m_bLeading);
        EXPECT_TRUE(std::equal(std::begin(b.m_aBoard), std::end(b.m_aBoard), std::begin(before.m_aBoard)));
        EXPECT_EQ(b.m_nHeuristics, before.m_nHeuristics);
        (fromMap.m_bLeading ? leading : notLeading)++;
    }
    EXPECT_GT(leading, 0);
    EXPECT_GT(notLeading, 0);
}

// The same on many positions: the published problems (at their own
// lengths) and seeded random ones of every size, at one, two and three
// moves. The counts played from the replies listed once must give what
// counting every move in full gives.
TEST(SummariseRootCandidates, ListedCountsSayWhatTheMapSaysOnManyPositions) {
    std::vector<std::pair<std::string, int>> positions;
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/data/published.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string id, fen, moves;
        std::getline(fields, id, '\t');
        std::getline(fields, fen, '\t');
        std::getline(fields, moves, '\t');
        std::stringstream words(fen);
        std::string board, side;
        words >> board >> side;
        if (!board.empty()) positions.emplace_back(board + " " + side, 2 * std::atoi(moves.c_str()) - 1);
    }
    ASSERT_EQ(positions.size(), 95u);
    std::mt19937 rng(155);
    int random = 0, leading = 0, notLeading = 0;
    auto check = [&](TChessboard& b, const std::string& text) {
        SCOPED_TRACE(text);
        const std::vector<TMove> legal = LegalMoves(b);
        const TRootCandidateSummary fromMap =
            SummariseRootCandidates(KeyRootCandidates(b, legal.data(), uint8_t(legal.size())));
        const TRootCandidateSummary counted = SummariseRootCandidates(b, legal.data(), uint8_t(legal.size()));
        EXPECT_EQ(counted, fromMap);
        (fromMap.m_bLeading ? leading : notLeading)++;
    };
    for (const auto& [fen, plies] : positions) {
        TestPosition pos(fen, uint16_t(plies));
        check(pos.Board(), fen);
    }
    TestPosition pos;
    while (random < 3000) {
        const uint16_t plies = uint16_t(1 + 2 * (random % 3));
        if (!pos.Randomize(rng, 2 + random % 13, plies)) continue;
        ++random;
        check(pos.Board(), pos.Fen());
    }
    EXPECT_GT(leading, 100);
    EXPECT_GT(notLeading, 100);
}

// ------------------------------------------------------------ closing steps

TEST(ClearEdgeForSeaSnakePawnPair, OnlyASeaSnakeWithThePawnPair) {
    struct Case {
        const char* name;
        uint32_t mask;
        bool pawnPair;
        uint32_t kept;
    };
    constexpr uint32_t kEdges = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE;
    const Case kCases[] = {
        {"sea snake with the pawn pair", SH_SEASNAKE | kEdges, true, SH_SEASNAKE},
        {"sea snake without it", SH_SEASNAKE | kEdges, false, SH_SEASNAKE | kEdges},
        {"the pawn pair without a sea snake", kEdges, true, kEdges},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("4k3/8/3P1P2/8/8/8/8/4K3 w", 15);
        TChessboard& b = pos.Board();
        SetMask(b, c.mask);
        b.m_pSearchContext->m_SeaSnake.m_bUnstoppablePawnPair = c.pawnPair;
        ClearEdgeForSeaSnakePawnPair(b);
        EXPECT_EQ(b.m_nHeuristics, c.kept);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
}

// ------------------------------------------------------------ trials

// A trial is a dry run: the mask, its parameters, the one-colour bits, the
// edge qualifiers and the problem's safe mode come back as they were.
TEST(TryHeuristicsTrial, RestoresEveryFieldItTouches) {
    FakeProblem problem;
    TestPosition pos("6k1/5ppp/8/8/8/8/8/R5K1 w", 5);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    TSearchContext& ctx = *b.m_pSearchContext;
    SetMask(b, SH_KEEPKINGWITHINEXTEDGE);
    b.m_byOneColorPlay = 0x43;
    ctx.m_bKeepKingOnEdgeStrict = true;
    ctx.m_bKeepKingOnEdgeAlmostStrict = false;
    const uint32_t params = b.m_nHeurParams;
    TTrialCache cache;
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_KEEPKINGWITHINEXTEDGE));
        EXPECT_EQ(b.m_nHeurParams, params);
        EXPECT_EQ(b.m_byOneColorPlay, 0x43);
        EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict);
        EXPECT_FALSE(ctx.m_bKeepKingOnEdgeAlmostStrict);
        EXPECT_FALSE(problem.m_bSafeMode);
    };
    EXPECT_EQ(TryHeuristicsTrial(b, SH_DONTLOSEANYFIGURES, &cache, 0), 1);  // White mates at once
    check("TryHeuristicsTrial");
    EXPECT_EQ(TryEdgeTrial(b, false, true, true, &cache), 1);
    check("TryEdgeTrial");
    EXPECT_EQ(TryEdgeTrialDepth6(b, &cache), 1);
    check("TryEdgeTrialDepth6");
    EXPECT_EQ(TryHeuristicsPairTrial(b, SH_DONTLOSEANYFIGURES, 0, &cache), 1);
    check("TryHeuristicsPairTrial");
}

// A cached result answers a request of the same or a smaller depth without
// a search; a deeper request searches again and raises the stored depth.
TEST(TrialSearch, CacheAnswersUpToItsDepth) {
    TestPosition pos("6k1/5ppp/8/8/8/8/8/R5K1 w", 5);
    TChessboard& b = pos.Board();
    SetMask(b, SH_3MOVESTOMATE);
    TTrialCache cache;
    const std::pair<int32_t, int32_t> key{int32_t(b.m_nHeuristics), int32_t(b.m_nHeurParams)};
    cache[key] = {6, true};  // a refutation at depth 6, which the position does not have
    EXPECT_EQ(TrialSearch(b, &cache, 4), 0);
    EXPECT_EQ(TrialSearch(b, &cache, 6), 0);
    EXPECT_EQ(TrialSearch(b, &cache, 8), 1);
    EXPECT_EQ(cache[key], std::make_pair(uint8_t(8), false));
    EXPECT_EQ(b.m_pSearchContext->m_byLastTrialDepth, 8);
}

// The automatic depth, by material and half-moves left (each position has a
// mate in one, so every depth is tried at once).
TEST(TrialSearch, AutomaticDepth) {
    const struct {
        const char* about;
        const char* fen;
        uint16_t plies;
        uint8_t depth;
    } cases[] = {
        {"few men, two pawns before promotion, short", "7k/2PP2pp/8/8/8/8/8/R5K1 w", 5, 4},
        {"few men, two pawns before promotion, long", "7k/2PP2pp/8/8/8/8/8/R5K1 w", 25, 6},
        {"long, no black figure", "7k/6pp/8/8/8/8/8/R5K1 w", 25, 10},
        {"between", "7k/6pp/8/8/8/8/8/R5K1 w", 23, 6},
        {"short", "7k/6pp/8/8/8/8/8/R5K1 w", 21, 4},
        {"a white queen", "7k/6pp/8/8/8/8/8/Q5K1 w", 23, 4},
        // The knight can cover a8 from c7: one black figure escapes.
        {"very long, little white material, no black heavy piece", "7k/6pp/8/1n6/8/8/8/R5K1 w", 29, 10},
        {"long, a black figure escapes", "7k/6pp/8/1n6/8/8/8/R5K1 w", 27, 4},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        b.m_pSearchContext->m_byLastTrialDepth = 0;
        EXPECT_EQ(TrialSearch(b, nullptr, 0), 1) << c.about;
        EXPECT_EQ(b.m_pSearchContext->m_byLastTrialDepth, c.depth) << c.about;
    }
}

// With no second mask the pair trial answers 1 or 0, never 0xFF; a cached
// byte answers without a trial.
TEST(TryHeuristicsPairTrial, AnswersByTheMaskToBlame) {
    TestPosition pos("7k/8/8/8/8/1q6/8/K7 w", 5);  // White has no move: every trial fails
    TChessboard& b = pos.Board();
    TTrialCache cache;
    EXPECT_EQ(TryHeuristicsPairTrial(b, SH_DONTLOSEANYFIGURES, 0, &cache), 0);
    EXPECT_EQ(TryHeuristicsPairTrial(b, SH_DONTLOSEANYFIGURES, SH_KEEPKINGONTHEEDGE, &cache), 0xFF);
    uint8_t byte = 1;
    EXPECT_EQ(TryStrictEdgeTrialCached(b, true, false, byte, &cache), 1);
    byte = kTrialNotRun;
    EXPECT_EQ(TryMaskTrialCached(b, 0, byte, &cache), 0);
    EXPECT_EQ(byte, 0);
}

}  // namespace

// The closing steps that read the problem: its known mates seed its
// register, and its override leaves no special heuristic at all.
TEST(ChooseSpecialHeuristics, ProblemSeedsAndOverride) {
    struct Case {
        const char* name;
        bool override;
        bool knownMate;
    };
    const Case cases[] = {
        {"plain choice", false, false},
        {"a known mate is seeded", false, true},
        {"the override empties the mask", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
        problem.m_vHeuristicsOverrides.assign(c.override ? 1u : 0u, std::string("0"));
        TestPosition mate("7k/8/6K1/8/8/8/8/R7 w", 1);
        std::array<uint8_t, 64> squares{};
        std::copy(mate.Board().m_aBoard, mate.Board().m_aBoard + 64, squares.begin());
        if (c.knownMate) problem.m_setKnownMatePositions.insert({squares, uint16_t(3)});
        TestPosition pos("4k3/8/8/8/8/8/PPPPPP2/4K3 w", 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        ChooseSpecialHeuristics(b, 1, OneCandidate(b));
        EXPECT_EQ(reg.Find(3, mate.Board(), 0, 0), c.knownMate ? 1 : 254);
        if (c.override) {
            EXPECT_EQ(b.m_nHeuristics, 0u);
            EXPECT_EQ(b.m_nHeurParams, 0u);
            EXPECT_EQ(b.m_byPass, 2);
        } else {
            EXPECT_NE(b.m_nHeuristics & SH_3MOVESTOMATE, 0u);
        }
        Detach(b);
    }
}

// A sea snake that mates without its pendulum piece: the pendulum's squares
// leave the unblock list, other entries stay; without that mark, or without
// a sea snake, nothing changes.
TEST(ChooseSpecialHeuristics, SeaSnakeSquaresLeaveTheUnblockList) {
    struct Case {
        const char* name;
        bool quickProbe;
        bool seaSnake;
        bool found;
        bool dropped;
    };
    const Case cases[] = {
        {"selected sea snake", true, true, false, true},
        {"found along a forced line", true, false, true, true},
        {"mates only with the pendulum piece", false, true, false, false},
        {"no sea snake", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("k7/8/8/8/8/1p6/1n4P1/b3K3 w", 15);
        TChessboard& b = pos.Board();
        const uint8_t listed[3] = {0, 9, 17};  // a1 b2 b3
        b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK | (c.seaSnake ? uint32_t(SH_SEASNAKE) : 0u);
        SetDontLetFigureUnblockSquares(b, 3, listed);
        TSeaSnakeRecord& r = b.m_pSearchContext->m_SeaSnake;
        r.m_bySquare1 = 0;
        r.m_bySquare2 = 9;
        r.m_bQuickProbe = c.quickProbe;
        DropSeaSnakeSquaresFromUnblockList(b, c.found);
        EXPECT_EQ(IsDontLetFigureUnblockSquare(b, 0), !c.dropped);
        EXPECT_TRUE(IsDontLetFigureUnblockSquare(b, 17));
    }
}

