// Repetitions along the line and the store of a proven position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loop_doubles.h"
#include "engine/forced_mate/line_tests.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using namespace ffm_test;
using ffm::IsPositionRepeated;

// Each row is a start position, the line played from it, and whether the line's last position
// counts as a repetition.
struct RepetitionCase {
    const char* name;
    const char* fen;
    std::vector<const char*> line;
    // The start board has 11 half-moves left and counts as part of the search only when this
    // number is at least 11. The knights' trip out and back is a repetition with 11 or 599 here,
    // but not with 10 or 8.
    int16_t searchPlies;
    bool repeated;
};

TEST(PositionRepeated, WalksBackOverReversibleMovesOnly) {
    // The castling rows are not mirror images. The white king's trip e1-f1-e1 beside a rook on h1
    // still gives a repetition, while Black's rook trip h8-h7-h8 gives none with the king on e8
    // and gives one with the king on f8. In the six-back row the position four half-moves earlier
    // has the kings on d1 and d8, so a walk that stopped at the first mismatch would miss the
    // start.
    const RepetitionCase cases[] = {
        {"knights out and back: four half-moves", "4k1n1/8/8/8/8/8/8/4K1N1 w", {"g1f3", "g8f6", "f3g1", "f6g8"}, 599, true},
        {"a pawn move in between", "4k1n1/8/8/8/8/8/P7/4K1N1 w", {"g1f3", "g8f6", "a2a3", "f6g8", "f3g1"}, 599, false},
        {"six back, four back differs", "4k3/8/8/8/8/8/8/4K3 w", {"e1d1", "e8d8", "d1d2", "d8d7", "d2e1", "d7e8"}, 599,
         true},
        {"the white king goes and comes back", "1n2k2r/8/8/8/8/8/8/4K2R w", {"e1f1", "b8c6", "f1e1", "c6b8"}, 599, true},
        {"the black king goes and comes back", "4k2r/8/8/8/8/8/8/4K2R w", {"h1h2", "e8f8", "h2h1", "f8e8"}, 599, false},
        {"the h8 rook goes and comes back, the a8 rook untouched", "r3k2r/8/8/8/8/8/8/4K1N1 w",
         {"g1f3", "h8h7", "f3g1", "h7h8"}, 599, false},
        {"a king off e8 in the start position: castling plays no part", "r4k1r/8/8/8/8/8/8/4K1N1 w",
         {"g1f3", "h8h7", "f3g1", "h7h8"}, 599, true},
        {"the earlier position lies before the search", "4k1n1/8/8/8/8/8/8/4K1N1 w", {"g1f3", "g8f6", "f3g1", "f6g8"}, 8,
         false},
        {"the earlier position is the search's first", "4k1n1/8/8/8/8/8/8/4K1N1 w", {"g1f3", "g8f6", "f3g1", "f6g8"},
         11, true},
        {"one half-move short of it", "4k1n1/8/8/8/8/8/8/4K1N1 w", {"g1f3", "g8f6", "f3g1", "f6g8"}, 10, false},
    };
    for (const RepetitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the position so that it is destroyed after it: the board stays attached
        // to this problem until the end of the case.
        FakeProblem fake;
        fake.m_shSearchPlies = c.searchPlies;
        TestPosition pos(c.fen, 11);
        fake.Attach(pos.Board());
        TChessboard* last = PlayLine(pos.Board(), c.line);
        EXPECT_EQ(IsPositionRepeated(*last), c.repeated);
    }
}

TEST(PositionRepeated, BlacksPassIsAReversibleMove) {
    // Black passes twice while the knight goes out and back.
    TestPosition pos("4k3/8/8/8/8/8/8/4K1N1 w", 11);
    // Square 60 is e8 (a1 is 0, eight squares to a rank), so a move from 60 to 60 is the black
    // king staying where it is.
    const auto pass = [](TChessboard& b) {
        TChessboard* child = PrepareChild(b);
        TMove m{60, 60, 0, 0};
        EXPECT_EQ(MakeBlackMove(*child, m, false), MOVE_MADE);
        return child;
    };
    // Read from the inside out: Ng1-f3, pass, Nf3-g1, pass. The start position is back after four
    // half-moves.
    TChessboard* back = pass(*PlayLine(*pass(*PlayLine(pos.Board(), {"g1f3"})), {"f3g1"}));
    // Makes sure the last move was recorded as a pass; otherwise the repetition below would not be
    // tested over one.
    ASSERT_TRUE(back->m_LastMove.IsPass());
    EXPECT_TRUE(IsPositionRepeated(*back));
}

TEST(PositionRepeated, TheWalkGoesOnWhileTheMovesAreReversible) {
    TestPosition pos("4k1n1/8/8/8/8/8/8/4K1N1 w", 11);
    // After these five half-moves only the white knight is away from its start square, on f3, and
    // Black is to move.
    TChessboard* last = PlayLine(pos.Board(), {"g1f3", "g8f6", "e1d1", "f6g8", "d1e1"});
    // Black's move restores the start: from the position after it, six back.
    TChessboard* child = PrepareChild(*last);
    TMove m = MoveOf("e8d8");
    ASSERT_NE(MakeBlackMove(*child, m, false), MOVE_REFUSED);
    // With the white knight on f3 and the black king on d8, this position has not occurred in the
    // line before.
    EXPECT_FALSE(IsPositionRepeated(*child));
    // These two moves restore the start position. The positions two, four and six half-moves back
    // all differ from it, so the walk has to go past three mismatches before it finds the match.
    TChessboard* back = PlayLine(*child, {"f3g1", "d8e8"});
    EXPECT_TRUE(IsPositionRepeated(*back)) << "eight back through reversible moves";
}

// A pass of Black (one-colour play) changes no square: the walk goes on
// over it, where a move to an occupied square would end it.
TEST(PositionRepeated, APassDoesNotEndTheWalk) {
    FakeProblem fake;
    fake.m_shSearchPlies = 599;
    TestPosition pos("4k3/8/8/8/8/8/8/4KB2 w", 11);
    fake.Attach(pos.Board());
    pos.Board().m_byOneColorPlay = 1;
    auto pass = [](TChessboard& b) {
        TChessboard* child = PrepareChild(b);
        TMove m = MoveOf("e8e8");
        EXPECT_EQ(MakeBlackMove(*child, m, false), MOVE_MADE);
        return child;
    };
    // The innermost call is played first, and each pass is made on the board that the move before
    // it returned.
    TChessboard* x = pass(*PlayLine(*pass(*PlayLine(pos.Board(), {"f1e2"})), {"e2f1"}));
    EXPECT_TRUE(IsPositionRepeated(*x)) << "Bf1-e2, pass, Be2-f1, pass";
}

// ------------------------------------------------------------ squares as key

// Whether the 64 squares alone describe a position of the line: no
// en-passant capture open, and every castling right the squares show still
// alive in the line.
TEST(SquaresAsKey, EnPassantAndCastlingAlongTheLine) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        int8_t whiteChecker;  // -2: as the move left it
        bool described;
    };
    // Squares are numbered by rank, so the neighbours of a5 (32) by number are b5 (33) and h4
    // (31), and those of h5 (39) are g5 (38) and a6 (40). The h4 and a6 rows guard against that
    // wrap round the board's edge. The pinned pawn row expects false although exd6 would expose
    // the king on e1 to the rook on e8: the pawn's presence is enough, whether or not its capture
    // is legal.
    const Case cases[] = {
        {"the first board, whatever it shows", "r3k3/8/8/3pP3/8/8/8/R3K2R w", {}, -2, true},
        {"d7-d5 beside a pawn on e5", "4k3/3p4/8/4P3/8/8/8/4K3 b", {"d7d5"}, -2, false},
        {"d7-d5 beside a pawn on c5", "4k3/3p4/8/2P5/8/8/8/4K3 b", {"d7d5"}, -2, false},
        {"a7-a5: b5 is looked at", "4k3/p7/8/1P6/8/8/8/4K3 b", {"a7a5"}, -2, false},
        {"a7-a5: h4 is not beside it", "4k3/p7/8/8/7P/8/8/4K3 b", {"a7a5"}, -2, true},
        {"h7-h5: g5 is looked at", "4k3/7p/8/6P1/8/8/8/4K3 b", {"h7h5"}, -2, false},
        {"h7-h5: a6 is not beside it", "4k3/7p/P7/8/8/8/8/4K3 b", {"h7h5"}, -2, true},
        {"the double-stepped pawn gives check", "4k3/3p4/8/4P3/4K3/8/8/8 b", {"d7d5"}, -2, false},
        {"a check from another piece", "2b1k3/3p4/8/4P3/8/7K/8/8 b", {"d7d5"}, -2, true},
        {"a double check", "4k3/3p4/8/4P3/8/8/8/4K3 b", {"d7d5"}, 64, true},
        {"the capturing pawn is pinned", "4r2k/3p4/8/4P3/8/8/8/4K3 b", {"d7d5"}, -2, false},
        {"a single step to rank five", "4k3/8/3p4/4P3/8/8/8/4K3 b", {"d6d5"}, -2, true},
        {"king and rooks never moved", "4k3/p7/8/8/8/8/1P6/R3K2R w", {"b2b3", "a7a6"}, -2, true},
        {"a rook went a1-b1 and back", "4k3/8/8/8/8/8/8/R3K2R w", {"a1b1", "e8d8", "b1a1", "d8e8"}, -2, false},
        {"a rook came to h1 in the line", "4k3/8/8/8/8/8/8/4K1R1 w", {"g1h1", "e8d8"}, -2, false},
        {"no rook on a corner: the line plays no part", "4k3/8/8/8/8/8/8/4K1R1 w", {"e1f1", "e8d8", "f1e1", "d8e8"},
         -2, true},
        {"Black's rook went a8-b8 and back", "r3k3/8/8/8/8/8/8/4K1N1 w", {"g1f3", "a8b8", "f3g1", "b8a8"}, -2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 11);
        TChessboard* b = PlayLine(pos.Board(), c.line);
        ASSERT_NE(b, nullptr);
        // Set after the line is played, because the last move fills this field itself. The double
        // check row has the same position and move as the first d7-d5 row, and only the value 64
        // turns its answer from false to true.
        if (c.whiteChecker != -2) b->m_chWhiteChecker = c.whiteChecker;
        EXPECT_EQ(ffm::IsTemporaryRegisterKeyValid(*b), c.described);
    }
}

// ------------------------------------------------------------ the store

struct StoreCase {
    const char* name;
    // Runs on a fresh board and problem for each row, after they are attached, so its changes are
    // the last before the store.
    std::function<void(TChessboard&, FakeProblem&)> setup;
    bool stored;
};

TEST(StoreProvenPosition, StoresOnlyUnderItsConditions) {
    // The first row is the baseline that gets stored; each other row changes one condition of it.
    // A pause request does not prevent the store, whereas a skip or stop meant for this thread
    // does.
    const StoreCase cases[] = {
        {"eleven half-moves in all", [](TChessboard&, FakeProblem&) {}, true},
        {"nine half-moves in all", [](TChessboard& b, FakeProblem&) { b.m_shPliesTotal = b.m_shPliesLeft = 9; }, false},
        {"one half-move left", [](TChessboard& b, FakeProblem&) { b.m_shPliesLeft = 1; }, false},
        {"a skip for this thread",
         [](TChessboard&, FakeProblem& f) {
             // The thread number tells whom the request is for: 0 is this thread, -1 all threads,
             // and 3 another one, whose skip leaves the store alone.
             f.m_shRunStateThread = 0;
             f.m_byRunState = RUNSTATE_SKIP;
         },
         false},
        {"a stop for all threads",
         [](TChessboard&, FakeProblem& f) {
             f.m_shRunStateThread = -1;
             f.m_byRunState = RUNSTATE_STOP;
         },
         false},
        {"a skip for another thread",
         [](TChessboard&, FakeProblem& f) {
             f.m_shRunStateThread = 3;
             f.m_byRunState = RUNSTATE_SKIP;
         },
         true},
        {"a pause for all threads",
         [](TChessboard&, FakeProblem& f) {
             f.m_shRunStateThread = -1;
             f.m_byRunState = RUNSTATE_PAUSE;
         },
         true},
        {"pause byte 1", [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byPause = 1; }, true},
        {"pause byte 2", [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byPause = 2; }, false},
        {"abandoned", [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byAbandonCount = 1; }, false},
        {"a skip cut the line short", [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_bResultCutBySkip = true; },
         false},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy's entries are static and its constructor clears them, so making one per case
        // keeps the count to that case's own stores.
        RegisterSpy spy;
        FakeProblem fake;
        TestPosition pos("7k/8/6K1/8/8/8/8/R7 w", 11);
        fake.Attach(pos.Board());
        c.setup(pos.Board(), fake);
        ffm::StoreProvenPosition(pos.Board(), ffm::kRootBound);
        EXPECT_EQ(spy.s_entries.size(), c.stored ? 1u : 0u);
    }
}

TEST(StoreProvenPosition, DepthWithTheQuickerMateAllowance) {
    struct Case {
        const char* name;
        bool used;
        int16_t allowance;
        uint32_t budget;
        int stored;  // -1 nothing
    };
    // An allowance that is used adds two half-moves per move: 13 + 2 * 6 = 25. The budget is an
    // upper limit, so 13 becomes 5. In the last row 13 + 2 * 32767 = 65547 exceeds the 65535 that
    // a 16-bit entry holds; it must be neither lowered to 65535 nor wrapped to 11, since either
    // would record a wrong depth.
    const Case cases[] = {
        {"plain", false, 6, 0xFFFF, 13},
        {"allowance used", true, 6, 0xFFFF, 25},
        {"a node's budget caps the half-moves", false, 0, 5, 5},
        {"beyond a register entry: not stored, never cut", true, 0x7FFF, 0xFFFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterSpy spy;
        TestPosition pos("7k/8/6K1/8/8/8/8/R7 w", 13);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_bQuickerMateByRegister = c.used;
        ctx.m_shQuickerMateExtraMoves = c.allowance;
        ffm::StoreProvenPositionWithin(pos.Board(), c.budget);
        if (c.stored < 0) {
            EXPECT_TRUE(spy.s_entries.empty());
        } else {
            ASSERT_EQ(spy.s_entries.size(), 1u);
            EXPECT_EQ(spy.s_entries[0].plies, c.stored);
            EXPECT_TRUE(spy.s_entries[0].mate);
        }
    }
}

TEST(StoreProvenPosition, OneColourPlayNeedsAFreeMarkerSquare) {
    RegisterSpy spy;
    TestPosition pos("7k/8/6K1/8/8/8/8/RN6 w", 11);  // b1 holds a knight
    TChessboard& b = pos.Board();
    b.m_byOneColorPlay = 1;
    // In one-colour play the store puts a marker on an empty square for the register call, so the
    // squares are kept to check that it is taken off again.
    const std::string before(reinterpret_cast<const char*>(b.m_aBoard), 64);
    ffm::StoreProvenPosition(b, ffm::kRootBound);
    EXPECT_EQ(spy.s_entries.size(), 1u) << "d1 takes the marker";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_aBoard), 64), before);

    // Without a free square of its sequence the register is left alone.
    for (unsigned s = 1; s < 64; s += 2)
        if (b.m_aBoard[s] == NO_PIECE) b.m_aBoard[s] = WHITE_PAWN;
    // Every odd-numbered square is now occupied, from b1 (1) to h8 (63), where the black king
    // already stood. No square is left for the marker, and the count stays at the one entry from
    // the first call.
    ffm::StoreProvenPosition(b, ffm::kRootBound);
    EXPECT_EQ(spy.s_entries.size(), 1u);
}

}  // namespace
