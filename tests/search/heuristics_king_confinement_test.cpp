// The king-confinement rules of the automatic choice acting on their
// position tests: the wedged-in king of the first edge pattern and the
// surround after a double check.
#include <gtest/gtest.h>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/heuristics_choice_rules.h"
#include "search/special_heuristics.h"
#include "search_test_support.h"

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
    b.m_pProblem = problem.AsProblem();
    b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    b.m_pSearchContext->m_byRootMobileBlackPieces = b.CountMobileBlackPieces(true);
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
