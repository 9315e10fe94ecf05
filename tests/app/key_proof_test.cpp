// The exact proof of a key: which passes need it, that it reads nothing
// a pass under heuristics left in the problem's register, and that a key
// the solve proved once (or its mirror image, in the mirror pass) is not
// searched again.
#include <gtest/gtest.h>

#include "app/solve_test_support.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/key_proof.h"
#include "engine/mate/mate_search.h"
#include "stores/tablebase/lichess_settings.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using solve_test::ProblemFromFen;

TMove MoveOn(TChessboard& board, const std::string& text) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalWhiteMoves(board, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (FormatMoveOnBoard(board, moves[i]) == text) return moves[i];
    ADD_FAILURE() << "no move " << text;
    return TMove{};
}

TEST(KeyProof, APassNeedsItOnceAnythingInexactCameBefore) {
    const struct {
        const char* name;
        uint32_t firstMask;
        uint8_t oneColour;
        bool registerFilled;
        int16_t tablebaseLevels;
        bool first, later;  // needed in the first pass, in a later pass without heuristics
    } cases[] = {
        {"exact from the start", 0, 0, false, 0, false, false},
        {"special heuristics first", SH_KEEPKINGONTHEEDGE, 0, false, 0, true, true},
        {"forcing lines first", SH_FINDFORCEDMATE, 0, false, 0, true, true},
        {"one-colour play", 0, 3, false, 0, true, true},
        {"entries in the register at the start", 0, 0, true, 0, true, true},
        {"tablebase answers read", 0, 0, false, 1, true, true},
    };
    const int16_t levels = GetLichessSettings().m_shLichessLevels.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto problem = ProblemFromFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 6);
        TChessboard& root = *problem->m_pRootBoard;
        EnsureRootContext(root);
        problem->TemporaryRegister().SetBucketCount(0x4000, false);
        if (c.registerFilled) problem->TemporaryRegister().Insert(9, root, true);
        GetLichessSettings().m_shLichessLevels = c.tablebaseLevels;
        TKeyProof proof;
        root.m_nHeuristics = c.firstMask;
        root.m_byOneColorPlay = c.oneColour;
        root.m_byPass = 1;
        proof.StartPass(root);
        EXPECT_EQ(proof.Needed(), c.first);
        root.m_nHeuristics = 0;
        root.m_byOneColorPlay = 0;
        root.m_byPass = 2;
        proof.StartPass(root);
        EXPECT_EQ(proof.Needed(), c.later);
    }
    GetLichessSettings().m_shLichessLevels = levels;
}

// A false mate that a pass under heuristics stored after a non-key does
// not prove it: the proof searches on its own register. The key is the rook
// promotion; the king's step to e1 is no mate in six.
TEST(KeyProof, ItReadsNothingThePassesStored) {
    auto problem = ProblemFromFen("8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1", 6);
    TChessboard& root = *problem->m_pRootBoard;
    EnsureRootContext(root);
    root.m_shPliesLeft = root.m_shPliesTotal = 11;
    root.m_nHeuristics = 0;
    root.m_byPass = 2;
    problem->TemporaryRegister().SetBucketCount(0x4000, false);
    TKeyProof proof;
    EXPECT_TRUE(proof.Prove(root, MoveOn(root, "a7-a8R"), 11));
    const TMove quiet = MoveOn(root, "Kf1-e1");
    EXPECT_FALSE(proof.Prove(root, quiet, 11));
    // Every reply to the king's step stored as mated, as a faulty pass could
    // have left it: the plain search now takes the move for a key.
    TChessboard* child = PrepareChild(root);
    TMove played = quiet;
    ASSERT_NE(MakeWhiteMove(*child, played), MOVE_REFUSED);
    TMove replies[MAX_MOVES];
    const uint8_t n = CollectLegalBlackMoves(*child, replies);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(*child);
        TMove reply = replies[i];
        ASSERT_NE(MakeBlackMove(*next, reply, true), MOVE_REFUSED);
        problem->TemporaryRegister().Insert(9, *next, true);
        ASSERT_EQ(problem->TemporaryRegister().Find(9, *next, next->m_nHeuristics, next->m_nHeurParams), 1)
            << "the fixture: the entry is stored";
    }
    ASSERT_GT(n, 0);
    EXPECT_EQ(FindMateBlackToMove(*child), NODE_MATE) << "the fixture: the stored entries make it a mate";
    EXPECT_FALSE(proof.Prove(root, quiet, 11));
}

// Proofs kept for the solve: a key found again at the same depth, or its
// mirror image on the start board mirrored, is taken as proven; another
// depth and a move that failed its search are searched again.
TEST(KeyProof, AKeyProvenOnceIsNotSearchedAgain) {
    auto problem = ProblemFromFen("8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1", 6);
    TChessboard& root = *problem->m_pRootBoard;
    EnsureRootContext(root);
    root.m_shPliesLeft = root.m_shPliesTotal = 11;
    problem->TemporaryRegister().SetBucketCount(0x4000, false);
    TProvenKeys known;
    auto searches = [] { return g_KeyProofTotals.m_llProofs.load(); };

    const TMove key = MoveOn(root, "a7-a8R"), quiet = MoveOn(root, "Kf1-e1");
    int64_t before = searches();
    {
        TKeyProof first(&known);
        EXPECT_TRUE(first.Prove(root, key, 11));
        EXPECT_FALSE(first.Prove(root, quiet, 11));
    }
    EXPECT_EQ(searches() - before, 2);
    before = searches();
    TKeyProof again(&known);
    EXPECT_TRUE(again.Prove(root, key, 11));
    EXPECT_EQ(searches() - before, 0) << "the same key at the same depth";
    EXPECT_FALSE(again.Prove(root, quiet, 11));
    EXPECT_EQ(searches() - before, 1) << "a failed search proves nothing to keep";
    before = searches();
    // The promotion mates in six moves, not in five.
    EXPECT_FALSE(again.Prove(root, key, 9)) << "another depth";
    EXPECT_EQ(searches() - before, 1);

    // The mirror pass: the start board mirrored in place.
    MirrorProblemBoardHorizontally(root);
    known.SetMirrored(true);
    EXPECT_FALSE(known.Contains(key, 11)) << "a7-a8R is no move of the mirrored board";
    const TMove mirroredKey = MoveOn(root, "h7-h8R");
    before = searches();
    TKeyProof mirrored(&known);
    EXPECT_TRUE(mirrored.Prove(root, mirroredKey, 11));
    EXPECT_EQ(searches() - before, 0) << "the mirror image of a proven key";
    MirrorProblemBoardHorizontally(root);
}

}  // namespace
