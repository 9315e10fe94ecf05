// Single rules of the pruning test's rows, each shown by a small position
// where flipping the rule changes the answer: the qualifiers the edge
// quicker-mate search runs under, the double check of the uncapturable check
// chain, and the gates of the three-moves, lost-figure, one-colour and
// queen-check rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/predicates/king_zone_reach.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/run/search_hooks.h"
#include "engine/support/search_test_support.h"

namespace {

// ---------------------------------------------------------------- edge quicker mate

// The edge qualifiers a search node saw while the quicker-mate search of the
// lost-figure row ran.
struct SeenQualifiers {
    int positions = 0;
    bool inclCorner = false, strict = false, almostStrict = false, onAdvancedPawn = false;
    uint8_t relaxCaptures = 0;
    uint32_t heuristics = 0;
};
SeenQualifiers g_Seen;

void RecordQualifiers(const TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    ++g_Seen.positions;
    g_Seen.inclCorner = ctx.m_bKeepKingOnEdgeInclCorner;
    g_Seen.strict = ctx.m_bKeepKingOnEdgeStrict;
    g_Seen.almostStrict = ctx.m_bKeepKingOnEdgeAlmostStrict;
    g_Seen.onAdvancedPawn = ctx.m_bEdgeRelaxOnAdvancedPawn;
    g_Seen.relaxCaptures = ctx.m_byEdgeRelaxCaptures;
    g_Seen.heuristics = b.m_nHeuristics;
}

TEST(PruningRowRules, EdgeQuickerMateRunsUnderThePlainEdgeHeuristic) {
    struct Case {
        const char* about;
        const char* fen;  // White to move, no mate within the search
        bool edgeForm;    // the edge heuristic replaces the qualifiers
    };
    const Case kCases[] = {
        {"the black king on the edge", "k7/8/8/8/8/8/8/4K2N w", true},
        {"the black king on b7", "8/1k6/8/8/8/8/8/4K2N w", true},
        {"the black king in the centre", "8/8/8/3k4/8/8/8/4K2N w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        TChessboard& b = pos.Board();
        FakeProblem problem;  // the nodes count their positions into it
        problem.Attach(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        b.m_nHeuristics = SH_DONTLOSEANYFIGURES;
        ctx.m_bKeepKingOnEdgeInclCorner = false;
        ctx.m_bKeepKingOnEdgeStrict = ctx.m_bKeepKingOnEdgeAlmostStrict = ctx.m_bEdgeRelaxOnAdvancedPawn = true;
        ctx.m_byEdgeRelaxCaptures = 2;
        g_Seen = {};
        g_pfnPositionCountedHook.store(&RecordQualifiers);
        const bool mate = LookForQuickerMate9OnEdge(b);
        g_pfnPositionCountedHook.store(nullptr);
        EXPECT_FALSE(mate);
        ASSERT_GT(g_Seen.positions, 0);
        EXPECT_EQ((g_Seen.heuristics & SH_KEEPKINGONTHEEDGE) != 0, c.edgeForm);
        EXPECT_EQ(g_Seen.inclCorner, c.edgeForm);
        EXPECT_EQ(g_Seen.strict, !c.edgeForm);
        EXPECT_EQ(g_Seen.almostStrict, !c.edgeForm);
        EXPECT_EQ(g_Seen.onAdvancedPawn, !c.edgeForm);
        EXPECT_EQ(g_Seen.relaxCaptures, c.edgeForm ? 0 : 2) << "the capture relaxation is cleared with the others";
        // Everything is back after the call.
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_DONTLOSEANYFIGURES));
        EXPECT_FALSE(ctx.m_bKeepKingOnEdgeInclCorner);
        EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict && ctx.m_bKeepKingOnEdgeAlmostStrict && ctx.m_bEdgeRelaxOnAdvancedPawn);
        EXPECT_EQ(ctx.m_byEdgeRelaxCaptures, 2);
    }
}

// ---------------------------------------------------------------- uncapturable check chain

TEST(PruningRowRules, UncapturableChecksSkipADoubleCheckWhoseDiscovererBlackAttacks) {
    // 1.Ng6+ is a double check (knight and the rook a8); Black's only move
    // Kh7 runs into 2.Rh8 mate. A black bishop on the long diagonal attacks
    // the rook that uncovers the check, and the chain then does not follow
    // the double check (nor the discovered checks of the same rook).
    struct Case {
        const char* about;
        const char* fen;  // White to move
        bool mates;
    };
    const Case kCases[] = {
        {"the discovering rook is not attacked", "R4N1k/6p1/8/5P2/8/8/8/K7 w", true},
        {"a black bishop attacks the discovering rook", "R4N1k/6p1/8/3b1P2/8/8/8/K7 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(HasForcedMateByUncapturableChecks(pos.Board(), 7), c.mates);
        // The chain of the check branch tries a capturable discoverer all the
        // same: it finds the mate in both.
        EXPECT_TRUE(CanWhiteForceMateByChecks(pos.Board()));
    }
}

// ---------------------------------------------------------------- one row at a time

// The outcome of one row on the position after the line (Black to move at
// the start, its last move the reply judged).
struct RowResult {
    TRowOutcome::TKind kind;
    int32_t reason;
    uint8_t mark;
};

RowResult RunRow(TRowOutcome (*row)(TPruneFrame&), TChessboard& after) {
    TMove reply = after.m_LastMove;
    reply.m_byPromotion &= KIND_MASK;
    TPruneFrame frame{after, &reply};
    const TRowOutcome o = row(frame);
    return {o.m_Kind, o.m_Kind == TRowOutcome::Cut ? o.m_nReason : 0, uint8_t(reply.m_byPromotion & 0xE0)};
}

struct RowCase {
    const char* about;
    const char* fen;  // Black to move
    std::vector<const char*> line;
    TRowOutcome::TKind kind;
    std::function<void(TChessboard&)> adjust = {};
};

void CheckRowCases(TRowOutcome (*row)(TPruneFrame&), uint32_t bit, uint16_t plies, const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, plies);
        TChessboard* after = PlayLine(pos.Board(), c.line);
        ASSERT_NE(after, nullptr);
        after->m_nHeuristics = bit;
        if (c.adjust) c.adjust(*after);
        const RowResult r = RunRow(row, *after);
        EXPECT_EQ(int(r.kind), int(c.kind));
        if (r.kind == TRowOutcome::Cut) {
            EXPECT_EQ(r.reason, int32_t(bit));
        }
        EXPECT_EQ(after->m_pSearchContext->m_byPruningNesting, 0);
    }
}

constexpr TRowOutcome::TKind kPass = TRowOutcome::Pass, kKeep = TRowOutcome::Keep, kCut = TRowOutcome::Cut;

TEST(PruningRowRules, ThreeMovesToMateGroups) {
    // The outermost quicker-mate search started on the position after the
    // reply; its parent Q is the root, whose total depth the case sets.
    auto quickerMateRoot = [](int16_t total) {
        return [total](TChessboard& b) {
            b.m_pSearchContext->m_pQuickerMateRootBoard = &b;
            b.m_pParent->m_shPliesTotal = total;
        };
    };
    // Five half-moves after the reply: group 1 with a heavy piece, the black
    // king one step off the edge with every flight free before and after,
    // and the kings three apart (group 2 then keeps the line).
    CheckRowCases(&ThreeMovesToMateRow, SH_3MOVESTOMATE, 6,
                  {
                      {"a rook, edge distance 1, eight flights", "8/4k3/8/8/6K1/8/8/R7 b", {"e7d7"}, kCut},
                      {"a queen, edge distance 1, eight flights", "8/4k3/8/8/6K1/8/8/Q7 b", {"e7d7"}, kPass},
                  });
    // Seven half-moves after the reply (group 2, off the edge): a lone rook,
    // the black king in the centre four from White's king.
    CheckRowCases(&ThreeMovesToMateRow, SH_3MOVESTOMATE, 8,
                  {
                      {"a lone rook against a free king in the centre", "8/8/3k4/8/8/8/8/R6K b", {"d6d5"}, kCut},
                      {"the quicker-mate search started five half-moves from the root", "8/8/3k4/8/8/8/8/R6K b",
                       {"d6d5"}, kPass, quickerMateRoot(13)},
                      {"the quicker-mate search started six half-moves from the root", "8/8/3k4/8/8/8/8/R6K b",
                       {"d6d5"}, kCut, quickerMateRoot(14)},
                  });
    // Group 2 on the edge: the outer search's start rules again, two more
    // half-moves of room there.
    CheckRowCases(&ThreeMovesToMateRow, SH_3MOVESTOMATE, 6,
                  {
                      {"king on the edge, far from White's king", "8/k7/8/8/8/8/7R/7K b", {"a7a8"}, kCut},
                      {"the outer search within seven half-moves of its start", "8/k7/8/8/8/8/7R/7K b", {"a7a8"},
                       kPass, quickerMateRoot(12)},
                      {"the outer search further from its start", "8/k7/8/8/8/8/7R/7K b", {"a7a8"}, kCut,
                       quickerMateRoot(14)},
                  });
    // Three half-moves after the reply, a rook and a bishop (group 3): cut
    // while at most one black man stands within two squares of the king.
    CheckRowCases(&ThreeMovesToMateRow, SH_3MOVESTOMATE, 4,
                  {
                      {"no black man near the king", "8/8/3k4/8/8/8/8/RB5K b", {"d6d5"}, kCut},
                      {"one black pawn two squares off", "8/2p5/3k4/8/8/8/8/RB5K b", {"d6d5"}, kCut},
                      {"two black pawns two squares off", "8/2p1p3/3k4/8/8/8/8/RB5K b", {"d6d5"}, kPass},
                  });
}

TEST(PruningRowRules, LostPawnCountsByTheQualifier) {
    // A black knight takes a white pawn; White keeps a bishop and a knight
    // (no rook or queen: no quicker-mate probe), the black king in the
    // corner has three flights: a judged capture is cut.
    auto mode = [](uint8_t m) { return [m](TChessboard& b) { b.m_pSearchContext->m_byDontLoseAnyFiguresMode = m; }; };
    CheckRowCases(&DontLoseAnyFiguresRow, SH_DONTLOSEANYFIGURES, 4,
                  {
                      {"a pawn on the sixth rank, before promotion only", "k7/2n5/4P3/8/8/7N/8/B6K b", {"c7e6"}, kCut,
                       mode(2)},
                      {"a pawn on the fifth rank, before promotion only", "k7/2n5/8/3P4/8/7N/8/B6K b", {"c7d5"}, kPass,
                       mode(2)},
                      {"a pawn on the fifth rank, all pawns", "k7/2n5/8/3P4/8/7N/8/B6K b", {"c7d5"}, kCut, mode(1)},
                      {"a pawn, figures only", "k7/2n5/4P3/8/8/7N/8/B6K b", {"c7e6"}, kPass, mode(0)},
                  });
}

TEST(PruningRowRules, OneColourMateInOneOnlyPreventsTheCut) {
    auto oneColour = [](TChessboard& b) { b.m_byOneColorPlay = 1; };
    CheckRowCases(&OneColourRow, SH_ONECOLORPLAYPOSSIBLE, 8,
                  {
                      {"the promoted knight leaves the first rank, Rg8 mates", "k7/8/1K6/8/8/8/1p6/7R b",
                       {"b2b1n", "h1g1", "b1c3"}, kPass, oneColour},
                      {"the same with no mate in one", "k7/8/8/1K6/8/8/1p6/7R b", {"b2b1n", "h1g1", "b1c3"}, kCut,
                       oneColour},
                  });
}

TEST(PruningRowRules, PromotedFigureMoveGates) {
    CheckRowCases(&PromotedFigureMoveRow, SH_DONTLETPROMOTEDFIGUREMOVE, 8,
                  {
                      {"the promoted knight takes a pawn where White retakes", "k7/8/8/8/8/8/1p1P2RK/8 b",
                       {"b2b1n", "h2h3", "b1d2"}, kPass},
                      {"the promoted knight goes next to its king, White with one figure", "8/8/8/8/8/2k5/1p5K/6R1 b",
                       {"b2b1n", "h2h3", "b1d2"}, kCut},
                      {"the same, White with two figures", "B7/8/8/8/8/2k5/1p5K/6R1 b", {"b2b1n", "h2h3", "b1d2"},
                       kPass},
                  });
}

TEST(PruningRowRules, KingsNearPawnRectangle) {
    // The black king on a5 (the edge, above the second rank), White's king
    // far away: a white pawn below it on files a-b with three white pieces
    // reaching its zone lets the line go on.
    struct Case {
        const char* about;
        const char* fen;  // White to move
        uint8_t reaching;
        TRowOutcome::TKind kind;
    };
    const Case kCases[] = {
        {"a pawn on b3 and two rooks reach the zone", "8/8/7R/k7/7R/1P6/8/7K w", 3, kPass},
        {"a pawn on b3 and one rook", "8/8/8/k7/7R/1P6/8/7K w", 2, kCut},
        {"three pieces without the pawn (Rh5 mates)", "8/8/7R/k7/7R/2N5/8/7K w", 3, kKeep},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        pos.Board().m_nHeuristics = SH_AREKINGSNEAR;
        ASSERT_EQ(ListWhitePiecesReachingBlackKingZone(pos.Board(), nullptr), c.reaching);
        TPruneFrame frame{pos.Board(), nullptr};
        EXPECT_EQ(int(AreKingsNearRow(frame).m_Kind), int(c.kind));
    }
}

TEST(PruningRowRules, QueenCheckTwiceWithTheKingsClose) {
    // Qe1+ Ka2 Qe6+: a second check from a new square. With the kings two
    // apart the cut also needs White in check four half-moves before, which
    // this short line has not.
    CheckRowCases(&BlackQueenCheckTwiceRow, SH_DONTLETBLACKQUEENCHECKTWICE, 6,
                  {
                      {"the kings far apart", "1Q6/8/7k/4q3/8/8/8/K7 b", {"e5e1", "a1a2", "e1e6"}, kCut},
                      {"the kings two apart", "1Q6/8/8/4q3/8/2k5/8/K7 b", {"e5e1", "a1a2", "e1e6"}, kPass},
                  });
}

TEST(PruningRowRules, MainDiagonalPieceTakesABishop) {
    // The main-diagonal piece is the bishop of f6; a white bishop on e5 (on
    // the black king's diagonal) is taken where the rook of e1 retakes.
    auto onF6 = [](TChessboard& b) {
        b.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
        b.m_pSearchContext->m_byMainDiagonalSquare = SquareOf(5, 5);
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    };
    CheckRowCases(&MainDiagonalRow, SH_DONTLEAVEMAINDIAGONAL, 4,
                  {
                      {"the main-diagonal bishop takes it", "7k/8/5b2/4B3/8/8/8/4R1K1 b", {"f6e5"}, kPass, onF6},
                      {"the same where White cannot retake", "7k/8/5b2/4B3/8/8/8/R5K1 b", {"f6e5"}, kCut, onF6},
                      {"another black man takes it", "7k/3n4/5b2/4B3/8/8/8/4R1K1 b", {"d7e5"}, kCut, onF6},
                  });
}

// ---------------------------------------------------------------- shared blocks of the edge rows

TEST(PruningRowRules, CapturedMaterialBalance) {
    struct Case {
        const char* about;
        const char* start;  // the line's first board
        const char* now;    // White to move
        bool countPawns;
        int balance;
    };
    const Case kCases[] = {
        {"nothing taken", "r3k3/p7/8/8/8/8/P7/N3K3 w", "r3k3/p7/8/8/8/8/P7/N3K3 w", false, 0},
        {"a white knight for a black rook", "r3k3/p7/8/8/8/8/P7/N3K3 w", "4k3/p7/8/8/8/8/P7/4K3 w", false, 0},
        {"two black bishops", "2b1kb2/8/8/8/8/8/8/4K2R w", "4k3/8/8/8/8/8/8/4K2R w", false, 2},
        {"a black pawn, pawns not counted", "4k3/p7/8/8/8/8/8/4K2R w", "4k3/8/8/8/8/8/8/4K2R w", false, 0},
        {"a black pawn, pawns counted", "4k3/p7/8/8/8/8/8/4K2R w", "4k3/8/8/8/8/8/8/4K2R w", true, 1},
        {"a white pawn made a queen, pawns counted", "6k1/4P3/8/8/8/8/8/4K3 w", "4Q1k1/8/8/8/8/8/8/4K3 w", true,
         0},
        {"a white pawn made a queen, pawns not counted", "6k1/4P3/8/8/8/8/8/4K3 w", "4Q1k1/8/8/8/8/8/8/4K3 w",
         false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition start(c.start, 5), now(c.now, 3);
        now.Board().m_pSearchContext->m_pLineRootBoard = &start.Board();
        const uint8_t* n = now.Board().m_aPieceCounts;
        const int blackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
        EXPECT_EQ(CapturedMaterialBalance(now.Board(), blackFigures, c.countPawns), c.balance);
    }
}

TEST(PruningRowRules, RealBlackFigure) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        std::vector<const char*> line;
        bool real;
    };
    const Case kCases[] = {
        {"a black knight", "4k3/8/8/3n4/8/8/8/4K2R b", {"e8d8"}, true},
        {"a knight and a bishop", "4k3/8/8/3nb3/8/8/8/4K2R b", {"e8d8"}, true},
        {"no black figure", "4k3/p7/8/8/8/8/8/4K2R b", {"e8d8"}, false},
        {"a queen Black has just promoted", "4k3/8/8/8/8/8/1p6/4K2R b", {"b2b1q"}, false},
        {"a promoted queen besides a rook", "4k2r/8/8/8/8/8/1p6/4K2R b", {"b2b1q"}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 6);
        EXPECT_EQ(HasRealBlackFigure(*PlayLine(pos.Board(), c.line)), c.real);
    }
    // On the first board of the search the last move is not Black's.
    TestPosition first("4k3/8/8/8/8/8/8/1q2K2R w", 5);
    first.Board().m_LastMove = TMove{9, 1, KIND_QUEEN, 0};
    EXPECT_TRUE(HasRealBlackFigure(first.Board()));
}

TEST(PruningRowRules, AdvancedWhitePawn) {
    struct Case {
        const char* about;
        const char* fen;  // White to move
        bool advanced;
    };
    const Case kCases[] = {
        {"no white pawn", "k7/8/8/8/8/8/8/4K2R w", false},
        {"a seventh-rank pawn promoting now", "k7/6P1/8/8/8/8/8/4K3 w", true},
        {"a fifth-rank pawn, the king in front of it", "4k3/8/8/4P3/8/8/8/4K3 w", false},
        {"a fifth-rank pawn, the king outside its square", "8/k7/8/4P3/8/8/8/4K3 w", true},
        {"the same pawn, the king beside it below its rank", "8/8/8/4P3/3k4/8/8/4K3 w", true},
        {"a black pawn ahead on the next file", "8/k4p2/8/4P3/8/8/8/4K3 w", false},
        {"Black has a figure", "8/k7/8/4P3/8/8/8/n3K3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(HasAdvancedWhitePawn(pos.Board()), c.advanced);
    }
}

TEST(PruningRowRules, QueenNet) {
    // The black king on d5; the white queen on c3, rooks bearing on its zone
    // from e1 and h6, not from h1; a knight on f3 and a bishop on e7 bear.
    struct Case {
        const char* about;
        const char* fen;
        bool net;
    };
    const Case kCases[] = {
        {"queen and two rooks bearing", "8/8/7R/3k4/8/2Q5/8/K3R3 w", true},
        {"two heavy pieces bearing and two minor pieces", "8/4B3/8/3k4/8/2Q2N2/8/K3R2R w", true},
        {"two heavy pieces bearing and one minor piece", "8/8/8/3k4/8/2Q2N2/8/K3R2R w", false},
        {"three heavy pieces without a queen", "8/8/7R/3k4/8/2R5/8/K3R3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(IsQueenNet(pos.Board()), c.net);
    }
}

TEST(PruningRowRules, RecaptureExemption) {
    struct Case {
        const char* about;
        const char* fen;  // the line's first board
        std::vector<const char*> line;  // ends with the black reply
        bool seaSnake;                  // SH_SEASNAKE in the mask (the clause is asked both ways)
        bool exempt, exemptWithClause;
    };
    const Case kCases[] = {
        {"White's last move took nothing", "k7/8/8/3n4/8/8/8/3RK3 b", {"a8b8", "e1e2", "b8a8"}, false, false, false},
        {"White took a knight after a quiet black move", "k7/8/8/3n4/8/8/8/3RK3 b", {"a8b8", "d1d5", "b8a8"}, false,
         true, true},
        {"White took back after Black took a knight", "k7/8/8/3n4/8/4N3/8/4R1K1 b", {"d5e3", "e1e3", "a8b8"}, true,
         false, false},
        {"Black took a pawn before, without the sea snake", "k7/8/8/3n4/8/4P3/8/4R1K1 b", {"d5e3", "e1e3", "a8b8"},
         false, false, false},
        {"Black took a pawn before, with the sea snake", "k7/8/8/3n4/8/4P3/8/4R1K1 b", {"d5e3", "e1e3", "a8b8"},
         true, false, true},
        {"a black pawn that stood on the square since before", "k7/8/8/3p4/8/8/8/3RK3 w",
         {"e1f1", "a8b8", "d1d5", "b8a8"}, false, false, false},
        {"a black pawn that has just arrived there", "k7/8/3p4/8/8/8/8/3RK3 w", {"e1f1", "d6d5", "d1d5", "a8b8"},
         false, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 9);
        TChessboard* after = PlayLine(pos.Board(), c.line);
        after->m_nHeuristics = c.seaSnake ? uint32_t(SH_SEASNAKE) : 0u;
        EXPECT_EQ(IsRecaptureExempt(*after, false), c.exempt);
        EXPECT_EQ(IsRecaptureExempt(*after, true), c.exemptWithClause);
    }
}

TEST(PruningRowRules, LoneKnightForm) {
    // White to move: the lone-knight form of the capture-knight row.
    struct Case {
        const char* about;
        const char* fen;
        bool cut;
    };
    const Case kCases[] = {
        {"a lone knight far from both kings", "1k6/8/8/8/4n3/8/8/R6K w", true},
        {"the black king in a corner", "k7/8/8/8/4n3/8/8/R6K w", false},
        {"the kings two apart on the edge rank", "1k1K4/8/8/8/4n3/8/8/R7 w", false},
        {"White has a second figure", "1k6/8/8/8/4n3/8/8/RB5K w", false},
        {"the knight near White's king", "1k6/8/8/8/4n3/8/5K2/R7 w", false},
        {"the knight two ranks from the black king", "1k6/8/4n3/8/8/8/8/R6K w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        pos.Board().m_nHeuristics = SH_CAPTUREKNIGHT;
        TPruneFrame frame{pos.Board(), nullptr};
        EXPECT_EQ(CaptureKnightRow(frame).m_Kind == TRowOutcome::Cut, c.cut);
    }
}

}  // namespace
