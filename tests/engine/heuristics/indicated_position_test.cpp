// Reaching an indicated position, the endgame cuts of the pruning test and
// the target squares of the white king.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/heuristics/endgame_cuts.h"
#include "engine/heuristics/indicated_position.h"
#include "engine/predicates/move_toward_indication.h"
#include "engine/run/search_context.h"
#include "engine/support/board_cases.h"
#include "engine/predicates/white_king_targets.h"
#include "engine/support/test_boards.h"

namespace {

// The 64 squares of a position given as FEN.
struct Squares {
    explicit Squares(const char* fen) : t(fen) {}
    const uint8_t* data() const { return t.board.m_aBoard; }
    TestBoard t;
};

TEST(IndicatedPosition, DisplacedPieces) {
    const struct {
        const char* name;
        const char *current, *indicated;
        uint8_t white;
        const char* whiteList;
        uint8_t black;
        const char* blackList;
    } cases[] = {
        {"the indication has a white knight more", "k7/8/8/8/8/8/8/K7 w", "k7/8/8/8/8/8/8/KN6 w", 1, "", 0, ""},
        {"a white rook and a black rook displaced", "k6r/8/8/8/8/8/8/K6R w", "k5r1/8/8/8/8/8/8/K5R1 w", 0, "h1", 0,
         "h8"},
        {"pawns without a pawn list are listed", "k7/1p6/8/8/8/8/1P6/K7 w", "k7/8/1p6/8/8/1P6/8/K7 w", 0, "b2", 0,
         "b7"},
        {"file by file: a2 before b1", "k7/8/8/8/8/8/N7/KB6 w", "k7/8/8/8/8/8/8/K7 w", 0, "a2 b1", 0, ""},
        // A black pawn of the position that could come down to take it
        // excuses a white pawn; one that cannot does not.
        {"a white pawn a black pawn can reach", "k7/8/8/2p5/8/1P6/8/K7 w", "k7/8/8/2p5/8/8/8/K7 w", 0, "", 0, ""},
        {"a white pawn out of the black pawn's reach", "k7/8/8/2p5/8/7P/8/K7 w", "k7/8/8/2p5/8/8/8/K7 w", 0, "h3", 0,
         ""},
    };
    for (const auto& c : cases) {
        TestBoard a(c.current);
        Squares i(c.indicated);
        TSmallSquareList none{}, white{}, black{};
        EXPECT_EQ(ListDisplacedWhitePieces(a.board, i.data(), none, white), c.white) << c.name;
        EXPECT_EQ(SquareNames(white), c.whiteList) << c.name;
        EXPECT_EQ(ListDisplacedBlackPieces(a.board, i.data(), none, black), c.black) << c.name;
        EXPECT_EQ(SquareNames(black), c.blackList) << c.name;
    }
}

TEST(IndicatedPosition, Matches) {
    const struct {
        const char* name;
        const char *position, *indicated;
        const char* pawnList;  // squares, "" = empty list
        bool expected;
    } cases[] = {
        {"the same squares", "k7/8/8/8/8/8/8/K6R w", "k7/8/8/8/8/8/8/K6R w", "", true},
        {"a pawn two squares from the black king", "3k4/8/3p4/8/8/8/8/K7 w", "3k4/8/8/8/8/8/8/K7 w", "", false},
        {"a pawn far from the black king", "3k4/8/8/8/8/3p4/8/K7 w", "3k4/8/8/8/8/8/8/K7 w", "", true},
        {"a figure differs", "3k4/8/8/8/8/3n4/8/K7 w", "3k4/8/8/8/8/8/8/K7 w", "", false},
        {"an indicated black pawn on a listed square", "3k4/8/8/8/8/8/8/K7 w", "3k4/8/3p4/8/8/8/8/K7 w", "d6", true},
        {"an indicated black pawn on an unlisted square", "3k4/8/8/8/8/8/8/K7 w", "3k4/8/3p4/8/8/8/8/K7 w", "e6",
         false},
        {"with a list, other pawn differences pass", "3k4/8/3P4/8/8/8/8/K7 w", "3k4/8/8/8/8/8/8/K7 w", "e6", true},
    };
    for (const auto& c : cases) {
        TestBoard p(c.position);
        Squares i(c.indicated);
        TSmallSquareList list{};
        if (*c.pawnList) list.AddUnique(Sq(c.pawnList));
        EXPECT_EQ(MatchesIndicatedPosition(p.board, i.data(), list), c.expected) << c.name;
    }
}

TEST(IndicatedPosition, WhitePawnThatJustLeftItsSquare) {
    // After e2-e4 the indication's pawn on e2 is missing on the square the
    // last move left: no match. One on a2, far from the king, may be missing.
    TestBoard root("k7/8/8/8/8/8/4P3/K7 w");
    TChessboard* after = Play(root.board, "e2-e4");
    ASSERT_NE(after, nullptr);
    TSmallSquareList none{};
    Squares left("k7/8/8/8/4P3/8/4P3/K7 w");
    EXPECT_FALSE(MatchesIndicatedPosition(*after, left.data(), none));
    Squares far("k7/8/8/8/4P3/8/P7/K7 w");
    EXPECT_TRUE(MatchesIndicatedPosition(*after, far.data(), none));
}

TEST(IndicatedPosition, OrderMovesTowardPosition) {
    // Refused moves sort last; a safe quiet move scores 0, one onto a square
    // Black attacks and White does not guard 10.
    TestBoard t("k7/8/8/8/8/8/r7/R6K w");
    Squares target("k7/R7/8/8/8/8/r7/7K w");
    TSmallSquareList none{};
    TMove moves[3] = {{Sq("h1"), Sq("h2"), 0, 0}, {Sq("a1"), Sq("b1"), 0, 0}, {Sq("h1"), Sq("g1"), 0, 0}};
    OrderMovesTowardPosition(t.board, moves, 3, target.data(), none);
    EXPECT_EQ(MoveOrder(moves, 3), "a1-b1 h1-g1 h1-h2");
    EXPECT_EQ(moves[2].m_chScore, 127);
    // The move that reaches the indication comes first.
    TestBoard u("k7/8/8/8/8/8/8/R6K w");
    Squares reached("k7/R7/8/8/8/8/8/7K w");
    TMove list[3] = {{Sq("h1"), Sq("g1"), 0, 0}, {Sq("h1"), Sq("h2"), 0, 0}, {Sq("a1"), Sq("a7"), 0, 0}};
    OrderMovesTowardPosition(u.board, list, 3, reached.data(), none);
    EXPECT_EQ(list[0].m_byTo, Sq("a7"));
    EXPECT_EQ(list[0].m_chScore, -128);
    // A check scores 5 less, on a safe square and on an unsafe one.
    TestBoard check("k7/8/8/8/8/8/8/1R5K w");
    TMove checks[3] = {{Sq("b1"), Sq("b8"), 0, 0}, {Sq("h1"), Sq("g1"), 0, 0}, {Sq("b1"), Sq("a1"), 0, 0}};
    OrderMovesTowardPosition(check.board, checks, 3, reached.data(), none);
    EXPECT_EQ(MoveOrder(checks, 3), "b1-a1 h1-g1 b1-b8");
    EXPECT_EQ(checks[0].m_chScore, -5);
    EXPECT_EQ(checks[2].m_chScore, 5);
}

TEST(IndicatedPosition, CanReach) {
    TSmallSquareList none{};
    // A quiet move reaches it: with budget 1 all White moves are tried,
    // even with the checks-only flag.
    TestBoard quiet("1k6/8/8/8/8/8/8/R6K w");
    Squares rookOnA7("1k6/R7/8/8/8/8/8/7K w");
    EXPECT_TRUE(CanReachIndicatedPosition(quiet.board, 1, rookOnA7.data(), none, true, false));
    // Budget 3 with checks only: Ra1-a7 is no check, and nothing else gets there.
    EXPECT_FALSE(CanReachIndicatedPosition(quiet.board, 3, rookOnA7.data(), none, true, false));
    // A black capture ends the search.
    TestBoard capture("k7/8/8/8/8/8/r7/R6K b");
    Squares any("k7/8/8/8/8/8/8/7K w");
    EXPECT_FALSE(CanReachIndicatedPosition(capture.board, 2, any.data(), none, false, false));
    // No budget left.
    EXPECT_FALSE(CanReachIndicatedPosition(quiet.board, 0, rookOnA7.data(), none, false, false));
    // A mate in one counts at budget 1 (the kings never match the indication).
    TestBoard mate("k7/8/1K6/8/8/8/8/7R w");
    Squares elsewhere("7k/8/8/8/8/8/8/K7 w");
    EXPECT_TRUE(CanReachIndicatedPosition(mate.board, 1, elsewhere.data(), none, false, false));
}

TEST(IndicatedPosition, WhiteMoveTowardIndication) {
    const struct {
        const char* name;
        const char *position, *indicated;
        bool expected;
        const char* chosen;  // the move in the set, nullptr: none
    } cases[] = {
        {"one rook off its square: the move that reaches it", "k7/8/8/8/8/8/8/R6K w", "k7/R7/8/8/8/8/8/7K w", true,
         "a1-a7"},
        {"the indication has a second white queen", "k7/8/8/8/8/8/8/Q6K w", "k7/8/8/8/8/8/8/QQ5K w", false, nullptr},
        {"two white pieces off their squares", "k7/8/8/8/8/8/8/RR5K w", "k7/RR6/8/8/8/8/8/7K w", false, nullptr},
        {"two black pieces off their squares", "k7/8/8/8/8/8/pp6/R6K w", "k7/pp6/8/8/8/8/8/R6K w", false, nullptr},
    };
    for (const auto& c : cases) {
        TestBoard t(c.position);
        Squares i(c.indicated);
        TSmallSquareList none{};
        TIndicatedMoveSet set;
        EXPECT_EQ(FindWhiteMoveTowardIndicatedPosition(t.board, i.data(), none, set), c.expected) << c.name;
        std::string chosen;
        for (const uint32_t m : set) {
            const TMove move = TMove::FromUInt32(m);
            chosen += MoveOrder(&move, 1);
        }
        EXPECT_EQ(chosen, c.chosen ? c.chosen : "") << c.name;
        // Asked again, the move is not added twice and the answer stays.
        EXPECT_EQ(FindWhiteMoveTowardIndicatedPosition(t.board, i.data(), none, set), c.expected) << c.name;
        EXPECT_EQ(set.size(), c.chosen ? 1u : 0u) << c.name;
    }
}

TEST(EndgameCuts, StalematingMove) {
    const BoardCase cases[] = {
        {"Qc1-c7 stalemates", "k7/8/1K6/8/8/8/8/2Q5 w", true},
        {"a lone rook cannot", "k7/8/8/8/8/8/8/K6R w", false},
        {"taking the only black figure stalemates", "k7/2n5/8/8/8/8/8/2Q4K w", true},
        {"no capture of the figure stalemates", "k7/8/1K6/8/8/2n5/8/2Q4R w", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return HasWhiteStalematingMove(b); });
    // With one-colour play Black may always pass.
    TestBoard pass("k7/8/1K6/8/8/8/8/2Q5 w");
    pass.board.m_byOneColorPlay = 1;
    EXPECT_FALSE(HasWhiteStalematingMove(pass.board));
}

TEST(EndgameCuts, ReducedPosition) {
    // Pawns next to the king or on its file stay: nothing is lifted, nothing
    // changes.
    TestBoard near("3k4/3p4/8/3p4/8/8/8/K6R b");
    near.board.m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    const TChessboard before = near.board;
    EXPECT_FALSE(IsNoMateInReducedPosition(near.board));
    EXPECT_EQ(std::memcmp(&before, &near.board, sizeof before), 0);
    // White pawns: no reduction.
    TestBoard whitePawn("3k4/8/8/8/8/p7/P7/K6R b");
    EXPECT_FALSE(IsNoMateInReducedPosition(whitePawn.board));
    // A far pawn is lifted; no precalculated register answers here, so
    // there is no cut and the register flag is cleared.
    TestBoard far("3k4/8/8/8/8/p7/8/K6R b");
    far.board.m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    EXPECT_FALSE(IsNoMateInReducedPosition(far.board));
    EXPECT_EQ(far.board.m_aBoard[Sq("a3")], NO_PIECE);
    EXPECT_EQ(far.board.m_aPieceCounts[PC_BP], 0);
    EXPECT_EQ(far.board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND, 0);
}

TEST(EndgameCuts, ReducedPositionKeepsThePawnsThatMatter) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool kept;
    } cases[] = {
        {"on the king's rank", "8/8/8/3k2p1/8/8/8/K6R b", "g5", true},
        {"on the king's rank on the h-file", "8/8/8/3k3p/8/8/8/K5R1 b", "h5", false},
        {"on the king's diagonal with a white bishop behind", "8/8/8/3k4/8/8/6p1/K6B b", "g2", true},
        {"on the king's diagonal with nothing behind", "8/8/8/3k4/8/8/6p1/KB6 b", "g2", false},
        {"before a black rook on the white king's rank", "8/8/8/3k4/8/8/K3p2r/7R b", "e2", true},
        {"on the white king's rank with nothing behind", "8/8/8/3k4/8/8/K3p3/7R b", "e2", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        IsNoMateInReducedPosition(t.board);
        EXPECT_EQ(t.board.m_aBoard[Sq(c.pawn)] == BLACK_PAWN, c.kept) << c.name;
    }
}

TEST(EndgameCuts, BlackRookSafeFromMinorPieces) {
    const BoardCase cases[] = {
        {"next to its king", "8/8/8/8/3rk3/8/8/K1N5 w", false},
        {"attacked by White", "8/8/8/8/1r2k3/8/2N5/K7 w", false},
        {"on its king's diagonal", "8/8/2r5/8/4k3/8/8/K1N5 w", false},
        {"two ranks up the king's file, a knight on the board", "8/8/4r3/8/4k3/8/8/K1N5 w", false},
        {"three ranks up the file", "8/4r3/8/8/4k3/8/8/K1N5 w", true},
        {"one file aside, three ranks", "8/3r4/8/8/4k3/8/8/K1N5 w", false},
        {"one file aside, two ranks", "8/8/3r4/8/4k3/8/8/K1N5 w", true},
        {"two files along the rank", "8/8/8/8/2r1k3/8/8/K1N5 w", false},
        {"bishops only: two ranks up the file", "8/8/4r3/8/4k3/8/8/K1B5 w", true},
        // White king, black king and a black bishop beyond on one diagonal.
        {"the kings on a diagonal with a black bishop behind", "8/5b2/4r3/3k4/8/1K6/8/2B5 w", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return IsBlackRookSafeFromMinorPieces(b); });
}

TEST(WhiteKingTargets, SafeSquareForBlackLinePiece) {
    const struct {
        const char* name;
        const char* fen;
        const char* excluded;
        const char* expected;  // "" = 255
    } cases[] = {
        {"the first square of the first ray", "k7/8/8/8/3r4/8/8/7K w", "", "c4"},
        {"an excluded square is passed over", "k7/8/8/8/3r4/8/8/7K w", "c4", "b4"},
        {"a white piece on the ray is itself a candidate", "k7/8/8/8/2Nr4/8/8/7K w", "", "c4"},
        {"a guarded white piece ends the ray", "k7/8/8/8/2Nr4/1P6/8/7K w", "", "d3"},
        {"a black piece ends the ray", "k7/8/8/8/2nr4/8/8/7K w", "", "d3"},
        {"a square defended by another black piece", "k7/8/1n6/8/3r4/8/8/2R4K w", "", "c4"},
        {"boxed in by black pieces", "k7/8/8/8/8/8/p7/rn5K w", "", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList excluded{};
        if (*c.excluded) excluded.AddUnique(Sq(c.excluded));
        int rook = 0;
        while (t.board.m_aBoard[rook] != BLACK_ROOK) ++rook;
        EXPECT_EQ(FindSafeSquareForBlackLinePiece(t.board, uint8_t(rook), nullptr, excluded),
                  *c.expected ? Sq(c.expected) : NO_SQUARE)
            << c.name;
    }
    // White's takers that are ignored do not guard.
    TestBoard t("k7/8/8/8/3r4/8/8/2R4K w");
    TSmallSquareList ignored{}, none{};
    EXPECT_EQ(FindSafeSquareForBlackLinePiece(t.board, Sq("d4"), nullptr, none), Sq("b4"));
    ignored.AddUnique(Sq("c1"));
    EXPECT_EQ(FindSafeSquareForBlackLinePiece(t.board, Sq("d4"), &ignored, none), Sq("c4"));
}

TEST(WhiteKingTargets, KingSquareBesideBlackKing) {
    const struct {
        const char* name;
        const char* fen;
        const char* expected;  // "" = 255
    } cases[] = {
        {"the black king has a flight square", "k7/8/8/8/8/8/8/K7 w", ""},
        // a7 is undefended and attacked by the rook alone: a6 beside it.
        {"one attacker of an undefended neighbour", "kr6/pn6/8/8/8/8/8/R6K w", "a6"},
        {"the neighbour is defended", "kb6/pn6/8/8/8/8/8/R6K w", ""},
        {"two attackers", "kr6/pn6/8/8/8/4B3/8/R6K w", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        EXPECT_EQ(FindWhiteKingSquareBesideBlackKing(t.board), *c.expected ? Sq(c.expected) : NO_SQUARE) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name << ": the kings are put back";
    }
}

TEST(WhiteKingTargets, KingSquareForCaptureLeavesThePosition) {
    const struct {
        const char* name;
        const char* fen;
        const char *a, *b;
    } cases[] = {
        {"White takes on neither square", "k7/8/8/8/3r4/8/8/7K w", "d4", "d6"},
        {"the piece moved to A and back", "k7/8/8/8/3r4/8/8/3R3K w", "d2", "d4"},
        {"the piece on A", "k7/8/8/8/3r4/8/8/3R3K w", "d4", "d6"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        FindWhiteKingSquareForCapture(t.board, Sq(c.a), Sq(c.b));
        EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, t.board.m_aPieceCounts, 10), 0) << c.name;
    }
    TestBoard none("k7/8/8/8/3r4/8/8/7K w");
    EXPECT_EQ(FindWhiteKingSquareForCapture(none.board, Sq("d4"), Sq("d6")), NO_SQUARE);
}

TEST(WhiteKingTargets, KingSquaresForMatingMove) {
    const TMove rookMate{Sq("h1"), Sq("h8"), 0, 0};
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* expected;
    } cases[] = {
        // Rh1-h8 mates with the king on a6 or b6; h2..h7 lie between.
        {"White to move", "k7/8/8/8/8/8/8/4K2R w", 3, "a6 b6"},
        {"Black to move passes first", "k7/8/8/8/8/8/8/4K2R b", 4, "a6 b6"},
        {"Black to move in check", "k7/8/8/8/8/8/8/R3K2R b", 4, ""},
        // With moves to spare a mate in two after the check counts as well.
        {"mate within two after the check", "k7/8/8/8/8/8/8/4K2R w", 9, "a6 b6 c6 c7 c8"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, c.plies);
        const TChessboard before = t.board;
        TSquareList out{};
        out.AddUnique(Sq("e4"));  // emptied first
        ListWhiteKingSquaresForMatingMove(t.board, out, rookMate);
        EXPECT_EQ(SquareNames(out), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

}  // namespace
