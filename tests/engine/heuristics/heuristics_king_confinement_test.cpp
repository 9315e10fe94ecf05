// The king-confinement rules of the automatic choice acting on their
// position tests: the wedged-in king of the first edge pattern and the
// surround after a double check.
#include <gtest/gtest.h>

#include "engine/predicates/black_mobility.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

struct Case {
    const char* name;
    const char* fen;
    uint16_t plies;
    uint32_t set, cleared;
};

enum class Phases { AToD, F };

// Runs the phases on the start position as the choice would, after the
// reset that makes the strict edge the default form; the bits of the case
// must be set and cleared as it says.
TChoiceState RunPhases(const Case& c, Phases phases) {
    SCOPED_TRACE(c.name);
    FakeProblem problem;
    TChoiceState st;
    TestPosition pos(c.fen, c.plies);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    b.m_pSearchContext->m_byRootMobileBlackPieces = CountMobileBlackPieces(b, true);
    b.m_nHeuristics = SH_3MOVESTOMATE;
    b.m_nHeurParams = ComputeHeurParams(b);
    InitChoiceState(b, st);
    if (phases == Phases::AToD) ChooseKingConfinementAtoD(b, st);
    else ChooseKingConfinementF(b, st);
    EXPECT_EQ(b.m_nHeuristics & c.set, c.set);
    EXPECT_EQ(b.m_nHeuristics & c.cleared, 0u);
    return st;
}

// A king off the edge without a flight: a knight and the pawn wedge with
// the white king below are enough for the first edge pattern to set the
// strict edge (E falls; the edge-on-the-edge rules may take it back later),
// while a black pawn above the king breaks the wedge and the pattern stays
// silent. Seven half-moves keep the trials of the longer stipulations out.
TEST(ChooseKingConfinement, WedgedKingSetsTheEdgeByPattern) {
    const struct {
        const char* name;
        const char* fen;
        bool byPattern;
    } kCases[] = {
        {"wedged in", "8/8/2p1p3/2PkP3/1P1P1P2/3K4/8/7N w", true},
        {"not wedged", "8/3p4/2p1p3/2PkP3/1P1P1P2/3K4/8/7N w", false},
    };
    for (const auto& c : kCases) {
        const TChoiceState st = RunPhases({c.name, c.fen, 7, 0, 0}, Phases::AToD);
        EXPECT_EQ(!st.m_bE, c.byPattern) << c.name;
    }
}

// With no confinement chosen yet, a double check that leaves the king
// little room asks for the surround; a cramped king without one does not.
TEST(ChooseKingConfinement, SurroundAfterDoubleCheck) {
    const Case kCases[] = {
        {"the knight unmasks the rook", "7k/8/5K1N/8/8/8/8/7R w", 9, SH_ASSERTBLACKKINGSURROUNDED, 0},
        {"no double check", "7k/8/6K1/8/8/8/8/7R w", 9, 0, SH_ASSERTBLACKKINGSURROUNDED},
    };
    for (const Case& c : kCases) RunPhases(c, Phases::F);
}

}  // namespace

namespace {

// A lone white queen or rook with a pawn on the 7th rank, the kings close
// and Black richer: nothing may let the pawn go, so the edge, surround and
// queen rules give way to "lose no figure, pawns before promotion" and the
// solve runs in safe mode.
TEST(ChooseKingConfinement, PawnGuardForcesSafeMode) {
    const struct {
        const char* name;
        const char* fen;
        bool guard;
    } kCases[] = {
        {"rook and a pawn on the 7th against a queen", "4k3/1P6/8/4K3/8/8/8/R6q w", true},
        {"Black not richer", "4k3/1P6/8/4K3/8/8/8/R7 w", false},
        {"the pawn on the 6th", "4k3/8/1P6/4K3/8/8/8/R6q w", false},
        {"the kings far apart", "4k3/1P6/8/8/8/8/8/R3K2q w", false},
        {"two white figures", "4k3/1P6/8/4K3/8/8/8/RN5q w", false},
    };
    const uint32_t kGivenWay = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK |
                               SH_DONTLETBLACKQUEENCHECKTWICE;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TChoiceState st;
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_byRootMobileBlackPieces = CountMobileBlackPieces(b, true);
        b.m_nHeuristics = SH_3MOVESTOMATE | SH_SAVEQUEENROOK | SH_DONTLETBLACKQUEENCHECKTWICE;
        b.m_nHeurParams = ComputeHeurParams(b);
        InitChoiceState(b, st);
        ChooseKingConfinementAtoD(b, st);
        EXPECT_EQ(st.m_bS2, c.guard);
        EXPECT_EQ(problem.m_bSafeMode, c.guard);
        if (c.guard) {
            EXPECT_EQ(b.m_nHeuristics & kGivenWay, 0u);
            EXPECT_NE(b.m_nHeuristics & SH_DONTLOSEANYFIGURES, 0u);
            EXPECT_EQ(b.m_pSearchContext->m_byDontLoseAnyFiguresMode, 2);
        } else {
            EXPECT_NE(b.m_nHeuristics & SH_SAVEQUEENROOK, 0u);
        }
    }
}

// A lone black queen that White does not attack, no white heavy piece:
// the edge heuristics relax after one capture, at once, on either edge.
TEST(ChooseKingConfinement, LoneBlackQueenRelaxesTheEdge) {
    const struct {
        const char* name;
        const char* fen;
        bool relaxed;
    } kCases[] = {
        {"free lone queen", "4k3/8/8/7q/8/8/8/2B1K3 w", true},
        {"the queen attacked", "4k3/8/8/7q/8/8/4B3/4K3 w", false},
        {"a white rook", "4k3/8/8/7q/8/8/8/R1B1K3 w", false},
        {"a black knight besides", "4k3/8/8/7q/8/8/n7/2B1K3 w", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TChoiceState st;
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        problem.Attach(b);
        b.m_nHeuristics = SH_3MOVESTOMATE | SH_KEEPKINGWITHINEXTEDGE;
        ctx.m_byEdgeRelaxCaptures = 0;
        ctx.m_shEdgeRelaxDeferMoves = 3;
        ctx.m_bEdgeRelaxExtEdgeOnly = true;
        b.m_nHeurParams = ComputeHeurParams(b);
        InitChoiceState(b, st);
        ChooseKingConfinementF(b, st);
        EXPECT_EQ(ctx.m_byEdgeRelaxCaptures, c.relaxed ? 1 : 0);
        EXPECT_EQ(ctx.m_shEdgeRelaxDeferMoves, c.relaxed ? 0 : 3);
        EXPECT_EQ(ctx.m_bEdgeRelaxExtEdgeOnly, !c.relaxed);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
}

// The closing swap: one black piece with a safe move, a rook, against a
// strict edge with no white diagonal piece on the king's diagonals and no
// black piece beside the king: the king is surrounded instead.
TEST(ChooseKingConfinement, LoneSafeRookSwapsTheEdgeForTheSurround) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t count;
        bool strict, swapped;
    } kCases[] = {
        {"the lone safe rook", "r3k3/8/8/8/8/8/8/R3K3 w", 1, true, true},
        {"two pieces with a safe move", "r3k3/8/8/8/8/8/8/R3K3 w", 2, true, false},
        {"the edge not strict", "r3k3/8/8/8/8/8/8/R3K3 w", 1, false, false},
        {"a white bishop on the king's diagonal", "r3k3/8/8/1B6/8/8/8/R3K3 w", 1, true, false},
        {"a black pawn beside the king", "r3k3/4p3/8/8/8/8/8/R3K3 w", 1, true, false},
        {"a knight, not a rook", "n3k3/8/8/8/8/8/8/R3K3 w", 1, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        TChoiceState st;
        st.m_bySafeMoveCount = c.count;
        st.m_bySafeMoveSquare = SquareOf(0, 7);
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = c.strict;
        b.m_nHeuristics = SH_3MOVESTOMATE | SH_KEEPKINGONTHEEDGE;
        ChooseKingConfinementH(b, st);
        EXPECT_EQ((b.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0, c.swapped);
        EXPECT_EQ((b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) == 0, c.swapped);
    }
}

}  // namespace
