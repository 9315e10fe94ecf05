// Safe moves of a white piece and its safe answers to a check: one table
// per routine family, each case a small position.
#include <gtest/gtest.h>

#include "engine/predicates/safe_moves.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(SafeMoves, HasWhitePieceSafeMove) {
    const SquareCase cases[] = {
        {"rook takes a defended knight at once", "4k3/8/1p6/n7/RP6/P7/8/4K3 w", "a4", true},
        {"a defended bishop goes through the pawn guard", "4k3/8/1p6/b7/RP6/P7/8/4K3 w", "a4", false},
        {"pawn guard pinned off its diagonal does not stop the bishop", "2k5/8/8/8/8/2p5/8/B1R1K3 w", "a1", true},
        {"the same pawn unpinned stops it", "2k5/8/8/8/8/2p5/8/B3K3 w", "a1", false},
        {"pinned knight", "4k3/8/8/8/1b6/8/3N4/4K3 w", "d2", false},
        {"the same knight free", "4k3/8/8/8/8/8/3N4/4K3 w", "d2", true},
        {"pawn takes diagonally ahead", "4k3/8/8/3n4/4P3/8/8/4K3 w", "e4", true},
        {"pawn pinned on its file: capture barred, push lost", "4r1k1/8/8/3n4/4P3/8/8/4K3 w", "e4", false},
        {"en passant when the push is blocked", "4k3/8/4n3/3pP3/8/8/8/4K3 w - d6", "e5", true},
        {"en passant that bares the king on the rank", "4k3/8/4n3/K2pP2r/8/8/8/8 w - d6", "e5", false},
        {"queen walled in by its own men, the attacker guarded",
         "4k3/8/1p6/2pPP3/2PQP3/2PPP3/8/4K3 w", "d4", false},
        {"pushed pawn taken once and retaken by a cheaper man", "4k3/8/8/2b5/8/3PP3/8/4K3 w", "d3", true},
        {"the white king is never asked here", "4k3/8/8/8/8/8/8/4K3 w", "e1", false},
        {"an empty square", "4k3/8/8/8/8/8/8/4K3 w", "d4", false},
        {"double check: nothing is safe", "4k3/4r3/8/8/1b6/8/R7/4K3 w", "a2", false},
        {"single check: the check answer decides", "4k3/3R4/8/8/8/3n4/8/4K3 w", "d7", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhitePieceSafeMove(b, Sq(c.square)); });
}

TEST(SafeMoves, HasWhitePieceSafeCheckAnswer) {
    const SquareCase cases[] = {
        {"bishop takes a checking knight, defended or not", "4k3/8/8/5B2/2p5/3n4/8/4K3 w", "f5", true},
        {"bishop does not take a checking pawn another pawn defends", "4k3/8/8/8/5B2/2p5/3p4/4K3 w", "f4", false},
        {"the same pawn undefended", "4k3/8/8/8/5B2/8/3p4/4K3 w", "f4", true},
        {"queen never blocks a rook check", "r6k/8/8/8/8/1Q6/8/K7 w", "b3", false},
        {"queen takes the checking rook", "r6k/1Q6/8/8/8/8/8/K7 w", "b7", true},
        {"rook takes a defended checking knight: given up", "4k3/3R4/8/8/2p5/3n4/8/4K3 w", "d7", false},
        {"rook takes an undefended checking knight", "4k3/3R4/8/8/8/3n4/8/4K3 w", "d7", true},
        {"pawn double step blocks on the fourth rank", "7k/8/8/8/K6r/8/4PN2/8 w", "e2", true},
        {"not with the third-rank square taken", "7k/8/8/8/K6r/4N3/4P3/8 w", "e2", false},
        {"rook blocks where only a knight takes it", "7k/3R4/8/b5Q1/8/1n6/8/4K3 w", "d7", false},
        {"a black piece is no answer", "7k/3r4/8/b7/8/8/8/4K3 w", "d7", false},
        {"pawn takes the checking knight", "4k3/8/8/8/8/3n4/2P5/4K3 w", "c2", true},
        {"queen blocks a queen's check where White retakes", "3R4/6q1/8/8/8/7k/8/K2Q4 w", "d1", true},
        {"queen's block lost without a retaker", "8/6q1/8/8/8/7k/8/K2Q4 w", "d1", false},
        {"a second queen takes the block; the checker hides the retaker", "7B/3q2q1/8/8/8/7k/8/K2Q4 w", "d1", false},
        {"bishop blocks a queen's check, White retakes", "3R4/6q1/8/8/8/7k/5B2/K7 w", "f2", true},
        {"bishop's block taken by a pawn is lost", "3R4/6q1/8/2p5/8/7k/5B2/K7 w", "f2", false},
        {"knight blocks a rook's check where White retakes", "7k/8/8/8/r3K3/8/2N5/3R4 w", "c2", true},
        {"knight takes a checking pawn another pawn defends: given up", "8/8/8/8/8/2pN3k/1p6/K7 w", "d3", false},
        {"knight takes the same pawn undefended", "8/8/8/8/8/3N3k/1p6/K7 w", "d3", true},
        {"pinned knight neither takes nor blocks", "7k/8/8/8/r3K3/8/2N5/1b1R4 w", "c2", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhitePieceSafeCheckAnswer(b, Sq(c.square)); });
}

struct BlockCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    bool rookUnsafe, minorUnsafe, pawnUnsafe;
};

TEST(SafeMoves, BlockTests) {
    const BlockCase cases[] = {
        // Only a black knight takes on d2 and White takes back: the rook
        // counts as lost (a knight is cheaper), a minor piece does not.
        {"knight the only taker", "7k/3R4/8/b5Q1/8/1n6/8/4K3 w", "d7", "d2", true, false, false},
        // The knight's step uncovers the bishop on the black king: safe
        // unless it lands next to the king where White does not cover it.
        {"discovery, landing next to the king uncovered", "K6r/4k3/5N2/8/7B/8/8/8 w", "f6", "e8", true, true, true},
        {"discovery, landing next to the king covered", "K6r/4k3/5N2/8/B6B/8/8/8 w", "f6", "e8", false, false, false},
        // A black pawn and the checking rook take on b1; the rook on b7 takes back.
        {"a black pawn takes: lost for a minor piece", "7k/1R6/8/8/8/8/2pN4/K6r w", "d2", "b1", true, true, false},
        {"the checker takes, a knight takes back", "7k/8/8/8/K6r/8/5N2/4R3 w", "e1", "e4", false, false, false},
        {"the checker takes, nothing takes back", "7k/8/8/8/K6r/8/8/4R3 w", "e1", "e4", true, true, true},
    };
    for (const BlockCase& c : cases) {
        TestBoard t(c.fen);
        const uint8_t ff = F(c.from), fr = R(c.from), tf = F(c.to), tr = R(c.to);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteRookBlockUnsafe(t.board, ff, fr, tf, tr); }), c.rookUnsafe) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteMinorBlockUnsafe(t.board, ff, fr, tf, tr); }), c.minorUnsafe) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePawnBlockUnsafe(t.board, ff, fr, tf, tr); }), c.pawnUnsafe) << c.name;
    }
}

TEST(SafeMoves, EnPassantDiscovery) {
    struct Case {
        const char* fen;
        const char* move;
        bool expected;
    };
    const Case cases[] = {
        {"8/8/8/1k1pP2R/8/8/8/4K3 w - d6", "e5-d6", true},   // both pawns leave the king's rank
        {"8/8/8/1k1pP1nR/8/8/8/4K3 w - d6", "e5-d6", false},  // a black man still shields it
        {"8/8/8/3pP3/8/1k6/8/4K1Q1 w - d6", "e5-d6", false},  // not on a line
        {"8/8/2k5/3pP3/8/8/6B1/4K3 w - d6", "e5-d6", true},   // the taken pawn's square opens the diagonal
        {"8/2k5/8/3pP3/8/8/7B/4K3 w - d6", "e5-d6", false},   // the pawn moves along the diagonal
        {"8/8/8/3pP3/8/8/8/k3K1B1 w - d6", "e5-d6", false},
        {"4k3/8/8/3pP3/8/8/8/K3R3 w - d6", "e5-d6", true},    // the capturer leaves the king's file
        {"4k3/8/8/3pP3/8/8/8/K3B3 w - d6", "e5-d6", false},   // a bishop behind it on the file gives nothing
        {"7k/8/8/3pP3/8/8/1B6/4K3 w - d6", "e5-d6", true},    // the capturer leaves the king's diagonal
        {"7k/8/8/3pP3/8/8/1R6/4K3 w - d6", "e5-d6", false},   // a rook behind it on the diagonal gives nothing
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const TMove m{Sq(c.move), Sq(c.move + 3), 0, 0};
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesWhiteMoveDiscoverCheck(t.board, m); }), c.expected) << c.fen;
    }
}

}  // namespace
