// Rules of the nodes around the search proper: register eligibility,
// repetitions, what a split worker's entry node may store, stored moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/mate/white_candidates.h"
#include "engine/analysis/move_hints.h"
#include "engine/run/search_hooks.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Builds a move from four characters, file letter then rank digit for each end, so the text must
// have at least four. "b2b4" becomes SquareOf(1, 1) to SquareOf(1, 3), which is square 9 to 25
// when a1 is 0 and a2 is 8. The last two fields stay zero.
TMove M(const char* text) {
    return TMove{SquareOf(text[0] - 'a', text[1] - '1'), SquareOf(text[2] - 'a', text[3] - '1'), 0, 0};
}

TEST(CanUseSquaresAsKey, EnPassantAndCastlingRights) {
    {
        // The white pawn on e5 stands beside the pawn on d5, so exd6 is possible. Two boards with
        // these same squares can differ in that one move, and a verdict keyed by squares alone
        // would mix them up.
        TestPosition pos("4k3/8/8/3pP3/8/8/8/4K3 w - d6", 3);
        EXPECT_FALSE(CanUseSquaresAsKey(pos.Board())) << "the e.p. capture is not in the squares";
    }
    {
        // The FEN names the same target square d6 as above and only the pawn on e5 is gone. The
        // answer therefore has to depend on a pawn that can capture, not on the target square
        // being set.
        TestPosition pos("4k3/8/8/3p4/8/8/8/4K3 w - d6", 3);
        EXPECT_TRUE(CanUseSquaresAsKey(pos.Board())) << "no white pawn can take en passant";
    }
    {
        TestPosition pos("4k3/8/8/8/8/8/8/4K2R w", 9);
        EXPECT_TRUE(CanUseSquaresAsKey(pos.Board()));
        // The king went e1-f1-e1: the squares still show the right, the line does not.
        TChessboard* back = PlayLine(pos.Board(), {"e1f1", "e8d8", "f1e1", "d8e8"});
        EXPECT_FALSE(CanUseSquaresAsKey(*back));
    }
    {
        TestPosition pos("4k3/8/8/8/8/8/P7/4K2R w", 9);
        // The line holds a white pawn move and a black king move only. Playing on does not by
        // itself cost the key; what matters is whether White's king or rook has moved.
        TChessboard* later = PlayLine(pos.Board(), {"a2a3", "e8d8"});
        EXPECT_TRUE(CanUseSquaresAsKey(*later)) << "king and rook never moved";
    }
}

TEST(FindMate, RepetitionIsCutInPassOneAndSearchedInPassTwo) {
    // White's Ka1-b1 returns to the position four half-moves earlier.
    for (uint8_t pass : {uint8_t(1), uint8_t(2)}) {
        TestPosition pos("7k/8/8/8/8/8/8/K7 w", 9);
        pos.Board().m_byPass = pass;
        // Both kings step out and back, so after four half-moves the board is the starting one
        // with 9 - 4 = 5 half-moves left. Playing Ka1-b1 now would recreate the board that
        // followed the first half-move.
        TChessboard* node = PlayLine(pos.Board(), {"a1b1", "h8g8", "b1a1", "g8h8"});
        ASSERT_EQ(node->m_shPliesLeft, 5);
        const int8_t answer = FindMate(*node, true);
        if (pass == 1) {
            EXPECT_EQ(answer, NODE_REPETITION) << "pass 1 cuts the repetition: the line is undecided";
            // The repeated board stood after the first half-move of nine, so 9 - 1 = 8 half-moves
            // were left there.
            EXPECT_EQ(node->m_pSearchContext->m_aSlotDepth[6], 8) << "the depth of the repeated position";
        } else {
            // With bare kings there is no mate to find, so a completed search must say so outright
            // instead of leaving the line undecided.
            EXPECT_EQ(answer, NODE_NO_MATE) << "pass 2 searches the move with 13 or fewer half-moves left";
        }
    }
}

struct InsertLog {
    static inline std::vector<std::pair<uint16_t, bool>> s_vInserts;
    static inline const uint8_t* s_pWatched = nullptr;
    // Answering nothing makes the search work out each verdict itself, so a lookup can never
    // replace the store under test.
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        // Compares the 64 squares only and drops every other board, so stores made for deeper
        // positions do not disturb the counts. The watched pointer refers to the test's own board,
        // which must stay alive and unchanged during the search.
        if (std::memcmp(b.m_aBoard, s_pWatched, 64) == 0) s_vInserts.emplace_back(plies, mate);
    }
    // A doubtful store is logged like a no mate, as false. An empty list therefore proves that
    // neither kind was stored.
    static void InsertDoubtful(TChessboard& b, uint16_t plies) { Insert(b, plies, false); }
};

TEST(FindMate, SplitWorkerEntryNodeNeverStoresANoMateForThePosition) {
    const TTemporaryRegisterLink log{&InsertLog::Find, &InsertLog::Insert, &InsertLog::InsertDoubtful};
    SetTemporaryRegisterLink(&log);
    for (uint8_t handOver : {uint8_t(0), uint8_t(3)}) {
        SCOPED_TRACE("hand-over state " + std::to_string(handOver));
        // Bare kings make the verdict no mate with either hand-over state, so the two runs can
        // differ only in what they store.
        TestPosition pos("7k/8/8/8/8/8/8/K7 w", 3);
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;  // deep enough a search for the register
        b.m_byPass = 2;
        InsertLog::s_vInserts.clear();
        InsertLog::s_pWatched = b.m_aBoard;
        b.m_pSearchContext->m_byHandOverState = handOver;
        EXPECT_EQ(FindMate(b, true), NODE_NO_MATE);
        EXPECT_EQ(b.m_pSearchContext->m_byHandOverState, 0) << "the state is read and cleared on entry";
        if (handOver == 0) {
            ASSERT_EQ(InsertLog::s_vInserts.size(), 1u);
            // The stored depth is the 3 half-moves left at the node, not the total of 11 set
            // above.
            EXPECT_EQ(InsertLog::s_vInserts[0], std::make_pair(uint16_t(3), false));
        } else {
            EXPECT_TRUE(InsertLog::s_vInserts.empty()) << "a share of the moves proves nothing for the position";
        }
    }
    SetTemporaryRegisterLink(nullptr);
}

TEST(PrependStoredWhiteMoves, LegalUnlistedMovesGoToTheFront) {
    TestPosition pos("4k3/8/8/8/8/8/PP6/4K3 w", 3);
    TMove list[NODE_MOVE_LIST_SIZE] = {M("e1d1"), M("e1f1")};
    // Two moves to accept and two to refuse. Each accepted move goes in front of the list, which
    // reverses their order: a2a3 gives a2a3 e1d1 e1f1, then b2b4 gives b2b4 a2a3 e1d1 e1f1.
    const TMove stored[] = {M("a2a3"), M("b2b4"), M("a2a5"), M("e1f1")};
    const uint8_t n = PrependStoredWhiteMoves(pos.Board(), list, 2, stored, 4);
    ASSERT_EQ(n, 4) << "a2-a5 is illegal, e1-f1 already listed";
    EXPECT_EQ(MoveText(list[0]), "b2b4");
    EXPECT_EQ(MoveText(list[1]), "a2a3");
    EXPECT_EQ(MoveText(list[2]), "e1d1");
    EXPECT_EQ(MoveText(list[3]), "e1f1");
    EXPECT_EQ(PrependStoredWhiteMoves(pos.Board(), list, 4, stored, 0), 4) << "no stored moves: unchanged";
}

// The sea-snake node's list gets the problem's stored moves on White's
// second move of the search only (two half-moves below the root).
TEST(PrependStoredWhiteMoves, OnWhitesSecondMoveOnly) {
    // Static because the callback below is a lambda without captures, which can name only objects
    // of static duration. The next line resets it so that a repeated run starts empty.
    static TMoveHints hints;
    hints = TMoveHints{};
    hints.m_vStoredMoves = {M("b2b4")};
    FakeProblem problem;
    const struct {
        const char* name;
        // The board has 3 half-moves left in every case, so the total sets the distance from the
        // root: 5 - 3 = 2 is White's second move, 3 - 3 = 0 the root and 7 - 3 = 4 the third move.
        uint16_t total;
        bool hints;
        uint8_t count;
    } kCases[] = {
        {"White's second move", 5, true, 2},
        {"the root", 3, true, 1},
        {"White's third move", 7, true, 1},
        {"no stored moves", 5, false, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("4k3/8/8/8/8/8/PP6/4K3 w", 3);
        problem.Attach(pos.Board());
        pos.Board().m_shPliesTotal = c.total;
        // The problem object is shared by all cases, so the callback of the case before must be
        // removed or the last case would still see stored moves.
        problem.m_Calls.m_pfnMoveHints = nullptr;
        if (c.hints) problem.m_Calls.m_pfnMoveHints = [](const TRunProblemFields&) -> const TMoveHints* { return &hints; };
        TMove list[NODE_MOVE_LIST_SIZE] = {M("e1d1")};
        EXPECT_EQ(PrependStoredMovesOnSecondMove(pos.Board(), list, 1), c.count);
        if (c.count == 2) {
            EXPECT_EQ(MoveText(list[0]), "b2b4");
        }
    }
}

}  // namespace

namespace {

TEST(ListWhiteMovesWithRepetitionReplies, AKingStepBackCountsOnlyWithoutARepetition) {
    // Black's king has just gone h7-h8; after Ra1-a8+ its only reply is
    // back to h7 (Kf6 holds g7). Rh1+ lets it out to g8 and never counts.
    const struct {
        const char* fen;
        std::vector<const char*> line;  // ends with Black's Kh7-h8
        const char* expected;
    } cases[] = {
        // No earlier position of the line comes back: the check is kept.
        {"8/7k/5K2/8/8/8/8/R7 b", {"h7h8"}, "a1a8"},
        // The rook came from a8: after ...Kh7 the start position repeats.
        {"R7/7k/5K2/8/8/8/8/8 w", {"a8a1", "h7h8"}, ""},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 11);
        TChessboard* node = PlayLine(pos.Board(), c.line);
        TMove out[NODE_MOVE_LIST_SIZE];
        const uint8_t n = ListWhiteMovesWithRepetitionReplies(*node, out);
        std::string kept;
        // Joining all the kept moves lets one comparison check which moves were kept and how many.
        // No move gives the empty string.
        for (uint8_t i = 0; i < n; ++i) kept += (kept.empty() ? "" : " ") + MoveText(out[i]);
        EXPECT_EQ(kept, c.expected) << c.fen;
    }
}

TEST(WasBlackKingDrivenToEdge, KingStepToTheEdgeWithBishopsOfOppositeColours) {
    // Black's king steps b5-a5, White's Kc8-b7 takes its last flight.
    {
        // Black's bishop on g8 is on a light square and White's on d6 on a dark one. The second
        // case only shifts Black's bishop to h8, a dark square, so the colours alone decide the
        // answer.
        TestPosition pos("2K3b1/8/3B4/1k6/2P5/1P6/8/8 b", 4);
        TChessboard* x = PlayLine(pos.Board(), {"b5a5", "c8b7"});
        EXPECT_TRUE(WasBlackKingDrivenToEdge(*x)) << "bishops on squares of opposite colours";
    }
    {
        TestPosition pos("2K4b/8/3B4/1k6/2P5/1P6/8/8 b", 4);
        TChessboard* x = PlayLine(pos.Board(), {"b5a5", "c8b7"});
        EXPECT_FALSE(WasBlackKingDrivenToEdge(*x)) << "bishops on squares of the same colour";
    }
}

// The node searches from scratch what the register would answer, and
// still stores its verdict.
TEST(FindMateWithoutRegisterLookup, NeverLooksUpButStores) {
    const TTemporaryRegisterLink link{&WatchedCalls::Find, &WatchedCalls::Insert, &WatchedCalls::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    const struct {
        const char* name;
        int8_t (*node)(TChessboard&, bool);
        bool looksUp;
    } members[] = {{"FindMate", &FindMate, true}, {"without lookup", &FindMateWithoutRegisterLookup, false}};
    for (const auto& m : members) {
        TestPosition pos("4k3/8/8/8/8/8/8/4K3 w", 5);
        pos.Board().m_shPliesTotal = 11;  // deep enough in the line to store
        pos.Board().m_byPass = 2;
        WatchedCalls::s_pWatched = pos.Board().m_aBoard;
        // The counters are static and would carry over from the member before. The watched pointer
        // is also set anew, since each round has its own board.
        WatchedCalls::s_nFinds = WatchedCalls::s_nStores = 0;
        EXPECT_EQ(m.node(pos.Board(), true), NODE_NO_MATE) << m.name;
        // One check for both members: FindMate must look the position up at least once, the other
        // node not at all.
        EXPECT_EQ(WatchedCalls::s_nFinds > 0, m.looksUp) << m.name;
        EXPECT_GT(WatchedCalls::s_nStores, 0) << m.name;
    }
    // The loop uses only checks that let the test continue, so the link is removed even after a
    // failure and later tests do not search with it.
    SetTemporaryRegisterLink(nullptr);
}

// One half-move left: the reporting mate-in-one answers (it leaves the
// mating move behind) and the position is counted once.
TEST(FindMateWithoutRegisterLookup, LastHalfMoveUsesTheReportingMateInOne) {
    const struct {
        const char* fen;
        int8_t expected;
        const char* move;  // m_LastMateMove afterwards
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w", NODE_MATE, "h1h8"},
        {"k7/8/8/1K6/8/8/8/7R w", NODE_NO_MATE, "a1a1"},
    };
    for (const auto& c : cases) {
        FakeProblem problem;
        TestPosition pos(c.fen, 1);
        problem.Attach(pos.Board());
        // The all-zero move prints as "a1a1", which no real move can be, so that text below means
        // that nothing was recorded.
        pos.Board().m_pSearchContext->m_LastMateMove = TMove{0, 0, 0, 0};
        EXPECT_EQ(FindMate(pos.Board(), true), c.expected) << c.fen;
        EXPECT_EQ(MoveText(pos.Board().m_pSearchContext->m_LastMateMove), "a1a1") << "FindMate reports no move";
        // The counter belongs to the problem and adds up over both calls: 1 after FindMate, 2
        // after the second node. A position counted twice by either node would show here.
        EXPECT_EQ(problem.m_llPositionCount.load(), 1) << c.fen;
        EXPECT_EQ(FindMateWithoutRegisterLookup(pos.Board(), true), c.expected) << c.fen;
        EXPECT_EQ(MoveText(pos.Board().m_pSearchContext->m_LastMateMove), c.move) << c.fen;
        EXPECT_EQ(problem.m_llPositionCount.load(), 2) << c.fen;
    }
}

// One-colour play with a knight: FindMate first tries the board with the
// black bishop put back; the node without lookup goes straight to its
// candidates, so no board with a placed bishop is ever counted.
bool g_bCountedAPlacedBishop = false;
TEST(FindMateWithoutRegisterLookup, NoPlacedBishopTrial) {
    const struct {
        const char* name;
        int8_t (*node)(TChessboard&, bool);
        bool placesBishop;
    } members[] = {{"FindMate", &FindMate, true}, {"without lookup", &FindMateWithoutRegisterLookup, false}};
    // The position has no black bishop of its own, so any count above zero comes from a placed
    // one. The flag lives at namespace scope because the lambda captures nothing.
    g_pfnPositionCountedHook = [](const TChessboard& b) {
        if (b.m_aPieceCounts[PC_BB] > 0) g_bCountedAPlacedBishop = true;
    };
    for (const auto& m : members) {
        FakeProblem problem;
        TestPosition pos("k7/8/1K6/8/8/8/8/6NR w", 3);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_nHeuristics = SH_ONECOLORPLAYPOSSIBLE;
        b.m_byOneColorPlay = 2;
        // The parameters are computed from the board, so this comes after the heuristics mask and
        // the one-colour mode are set.
        b.m_nHeurParams = ComputeHeurParams(b);
        // The hook only ever raises the flag. Without this reset FindMate's trial would be charged
        // to the second member.
        g_bCountedAPlacedBishop = false;
        EXPECT_EQ(m.node(b, true), NODE_MATE) << m.name;
        EXPECT_EQ(g_bCountedAPlacedBishop, m.placesBishop) << m.name;
    }
    g_pfnPositionCountedHook = nullptr;
}

TEST(FindMateWithoutRegisterLookup, RecordsTheFirstMatingCandidate) {
    TestPosition pos("4k3/8/8/8/1P6/8/8/R3K2R w", 3);
    pos.Board().m_pSearchContext->m_LastMateMove = TMove{0, 0, 0, 0};
    EXPECT_EQ(FindMate(pos.Board(), true), NODE_MATE);
    EXPECT_EQ(MoveText(pos.Board().m_pSearchContext->m_LastMateMove), "a1a1") << "FindMate leaves it alone";
    EXPECT_EQ(FindMateWithoutRegisterLookup(pos.Board(), true), NODE_MATE);
    // The recorded move is this node's own first move of the mate in two, not the move that mates
    // at the end: after Ra1-a7 the king goes to d8 or f8 and Rh1-h8 mates.
    EXPECT_EQ(MoveText(pos.Board().m_pSearchContext->m_LastMateMove), "a1a7") << "keys are a1-a7 and h1-h7, a1 comes first";
    for (auto general : {&FindMateGeneral, &FindMateGeneralB}) {
        // Cleared before each node, since the a1-a7 left by the one before would satisfy the check
        // even if this node recorded nothing.
        pos.Board().m_pSearchContext->m_LastMateMove = TMove{0, 0, 0, 0};
        EXPECT_EQ(general(pos.Board(), true), NODE_MATE);
        EXPECT_EQ(MoveText(pos.Board().m_pSearchContext->m_LastMateMove), "a1a7") << "the general nodes record it too";
    }
}

}  // namespace

namespace {

TEST(FindMate, AbandonedContextAnswersNoMateAndStoresNothing) {
    const TTemporaryRegisterLink log{&InsertLog::Find, &InsertLog::Insert, &InsertLog::InsertDoubtful};
    SetTemporaryRegisterLink(&log);
    TestPosition pos("4k3/8/8/8/1P6/8/8/R3K2R w", 3);
    TChessboard& b = pos.Board();
    b.m_shPliesTotal = 11;
    InsertLog::s_vInserts.clear();
    InsertLog::s_pWatched = b.m_aBoard;
    b.m_pSearchContext->m_byPause = 2;  // the scheduler gave this work up
    TChessboard* child = PrepareChild(b);
    TMove key = M("a1a7");
    ASSERT_TRUE(MakeWhiteMove(*child, key));
    // After Ra1-a7 Black is really lost, yet the node answers no mate. Under an abandoned context
    // that answer only means the search stopped, which is why it must not reach the register.
    EXPECT_EQ(FindMateBlackToMove(*child), NODE_NO_MATE);
    EXPECT_EQ(FindMate(b, true), NODE_NO_MATE);
    EXPECT_TRUE(InsertLog::s_vInserts.empty());
    b.m_pSearchContext->m_byPause = 0;
    // The same board now gives its real verdict, so the abandoned calls left nothing behind that
    // would change a later search.
    EXPECT_EQ(FindMate(b, true), NODE_MATE);
    EXPECT_EQ(InsertLog::s_vInserts.size(), 1u) << "the mate is stored once the context runs again";
    SetTemporaryRegisterLink(nullptr);
}

}  // namespace
