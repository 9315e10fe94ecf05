// Position tests of the candidate analysis: one table per routine, each
// checking that the record comes back unchanged.
#include <gtest/gtest.h>

#include "engine/analysis/candidate_analysis_predicates.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// The piece asked about need not move itself: a line it holds towards the king may be opened by
// another white man, or it may open a line for a piece behind it.
TEST(CandidateAnalysisPredicates, WhitePieceCanGiveCheck) {
    // With the rook on h1 and the king on h8, a knight on h4 leaves the file with every jump, so
    // the rook checks. A pawn on h4 opens the file only by capturing: alone it can just push to
    // h5, but with a knight on g5 it takes and the row turns true. In the last row the king on a4
    // blocks its own rook, and b3, b4 and b5 are all covered from b7, while a3 and a5 stay on the
    // file.
    const SquareCase cases[] = {
        {"a knight one jump from a checking square", "7k/8/8/8/7N/8/8/K7 w", "h4", true},
        {"a knight two jumps away", "7k/8/8/8/8/8/8/K5N1 w", "g1", false},
        {"a rook in front of a bishop on the king's diagonal", "7k/8/8/8/8/2R5/8/B6K w", "c3", true},
        {"a rook with no line and nothing behind", "7k/8/8/8/8/8/6P1/R6K w", "a1", true},
        {"a rook boxed in by its own pieces", "7k/8/8/8/8/8/P7/RN5K w", "a1", false},
        {"short castling checks along the f-file", "8/5k2/8/8/8/8/8/4K2R w", "e1", true},
        {"the king off its castling square", "8/5k2/8/8/8/8/8/3K3R w", "d1", false},
        {"Black to move passes first", "7k/8/8/8/7N/8/8/K7 b", "h4", true},
        {"an empty square", "7k/8/8/8/7N/8/8/K7 w", "d4", false},
        // A line piece aimed at the king through one white man.
        {"a rook behind one white knight on the king's file", "7k/8/8/8/7N/8/8/K6R w", "h1", true},
        {"two men between the rook and the king", "7k/8/8/7N/7N/8/8/K6R w", "h1", false},
        {"a pawn on the king's file only pushes", "7k/8/8/8/7P/8/8/K6R w", "h1", false},
        {"a pawn on the king's file can take off the file", "7k/8/8/6n1/7P/8/8/K6R w", "h1", true},
        {"the white king steps off the diagonal", "7k/8/8/8/3K4/8/8/B7 w", "a1", true},
        {"the white king's squares off the file are all attacked", "k7/1r6/8/8/K7/8/8/R7 w", "a1", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        // The routine takes the square as one index, so the name from the table is converted once
        // here.
        const uint8_t s = Sq(c.square);
        return CanWhitePieceGiveCheck(b, s);
    });
}

// A check counts here only if Black cannot simply take the checking piece, so most rows come in
// pairs that differ by a single guard, pin or side to move.
TEST(CandidateAnalysisPredicates, WhitePieceCanGiveSafeCheck) {
    // From h7 the rook checks the king on g8 from g7 or h8, and both squares touch the king, so
    // with nobody guarding them the answer is false. A white king on f6 covers g7 and turns it
    // true. The same position with Black to move is also true, since the test for a safe square is
    // not applied there; but when Black stands in check from g1 the turn cannot be passed and the
    // answer is false.
    const SquareCase cases[] = {
        {"no white piece on the square", "4k3/8/8/3N4/8/8/8/K7 w", "d4", false},
        {"the knight checks from c7 or f6", "4k3/8/8/3N4/8/8/8/K7 w", "d5", true},
        {"a black queen takes on c7 and on f6", "3qk3/8/8/3N4/8/8/8/K7 w", "d5", false},
        {"both rook checks land unguarded beside the king", "6k1/7R/8/8/8/8/8/K7 w", "h7", false},
        {"the white king guards g7", "6k1/7R/5K2/8/8/8/8/8 w", "h7", true},
        {"a discovered check away from the king", "7k/8/8/8/3N4/8/8/B6K w", "d4", true},
        // d2-d4+ with d4 guarded by the knight: c4xd3 en passant takes the
        // checker unless the rook pins the c-pawn to its king.
        {"the double step taken en passant", "8/8/8/2k5/2p5/8/3PN3/K7 w", "d2", false},
        {"the en passant capture would expose the king", "8/8/8/2k5/2p5/8/3PN3/K1R5 w", "d2", true},
        {"Black to move passes: any check counts", "6k1/7R/8/8/8/8/8/K7 b", "h7", true},
        {"Black to move in check: no pass", "6k1/8/8/8/8/8/7R/K5R1 b", "h2", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhitePieceGiveSafeCheck(b, Sq(c.square)); });
}

TEST(CandidateAnalysisPredicates, SafeCheckingCapture) {
    // The target narrows the question to captures on one square, given as an index: 56 is 0 + 8 *
    // 7, which is a8.
    struct Case {
        const char* name;
        const char* fen;
        int target;  // -1 any
        bool expected;
    };
    // Rh1 takes the bishop on h4 and checks h8 along the file. A black pawn on g5 attacks h4 and
    // can take back, so that row is false; the next row removes only the pawn and becomes true.
    // The position with nothing to capture shows that a plain check such as Ra1-a8 is not enough.
    const Case cases[] = {
        {"an undefended rook taken with check", "r6k/8/8/8/8/8/8/R6K w", -1, true},
        {"the same capture aimed at its own square", "r6k/8/8/8/8/8/8/R6K w", 56, true},
        {"a pawn takes back", "7k/8/8/6p1/7b/8/8/6KR w", -1, false},
        {"the same capture with the pawn gone", "7k/8/8/8/7b/8/8/6KR w", -1, true},
        {"no checking capture at all", "7k/8/8/8/8/8/8/R6K w", -1, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // Unchanged runs the routine and hands its result on, so one line checks both the answer
        // and that the position was restored.
        EXPECT_EQ(Unchanged(t.board, [&] { return HasSafeCheckingCapture(t.board, int8_t(c.target)); }, c.name), c.expected)
            << c.name;
    }
}

// The question is whether one move brings the piece to a square touching its own king, and a pawn
// is refused whatever its move.
TEST(CandidateAnalysisPredicates, BlackPieceStepsNextToKing) {
    // A knight on e5 reaches d7 and f7, both beside the king on e8. From e4 it gets no nearer than
    // d6 and f6, two ranks away, which is why one rank decides between true and false. The bishop
    // on a4 needs b5 and c6 empty to arrive on d7, so a pawn on c6 ends its way.
    const SquareCase cases[] = {
        {"a rook on the king's file, three ranks away", "4k3/8/8/4r3/8/8/8/K7 w", "e5", true},
        {"a rook off the king's lines", "4k3/8/8/8/8/8/8/K6r w", "h1", false},
        {"a knight four steps away", "4k3/8/8/8/4n3/8/8/K7 w", "e4", false},
        {"a knight three steps away", "4k3/8/8/4n3/8/8/8/K7 w", "e5", true},
        {"a bishop with a free diagonal", "4k3/8/8/8/b7/8/8/K7 w", "a4", true},
        {"a bishop whose diagonal is blocked", "4k3/8/2p5/8/b7/8/8/K7 w", "a4", false},
        {"a pawn never counts", "4k3/8/8/4p3/8/8/8/K7 w", "e5", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        const uint8_t s = Sq(c.square);
        // This routine wants file and rank apart, unlike most of its neighbours in this suite,
        // which take the square as one index.
        return CanBlackPieceStepNextToKing(b, FileOf(s), RankOf(s));
    });
}

// The route has two legs: up the file to a rank beside the king, then along that rank to a black
// piece standing next to him.
TEST(CandidateAnalysisPredicates, FileMoveAttacksFigureNextToKing) {
    // The rook goes a1-a7, then sees through b7 and c7 to the knight on d7, which touches e8. A
    // pawn on d7 does not count as a figure, and a white pawn on a5 stops the first leg before the
    // seventh rank is reached. From d1 the rook already stands on a file beside the king's, and
    // the answer is false.
    const SquareCase cases[] = {
        {"up the a-file, then along the seventh rank to a knight", "4k3/3n4/8/8/8/8/8/R6K w", "a1", true},
        {"a pawn there is no figure", "4k3/3p4/8/8/8/8/8/R6K w", "a1", false},
        {"a file next to the king", "4k3/3n4/8/8/8/8/8/3R3K w", "d1", false},
        {"the file is blocked below the king's ranks", "4k3/3n4/8/P7/8/8/8/R6K w", "a1", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        const uint8_t s = Sq(c.square);
        return CanFileMoveAttackFigureNextToBlackKing(b, s);
    });
}

TEST(CandidateAnalysisPredicates, LinesBetweenOnlyRooks) {
    // Own and enemy are meant from the piece on the starting square, which is why one row starts
    // from a black rook.
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    };
    // Between a1 and a8 a white rook on a4 and a black one on a6 are accepted; the same pair is
    // accepted from a8 downwards, where the roles of own and enemy swap. Two black rooks seen from
    // the white one are refused, as is a bishop on the way.
    const Case cases[] = {
        {"an own rook and one enemy rook between", "7k/8/r7/8/R7/8/8/R6K w", "a1", "a8", true},
        {"a bishop between", "7k/8/r7/8/B7/8/8/R6K w", "a1", "a8", false},
        {"downwards from a black rook", "r6k/8/r7/8/R7/8/8/R6K w", "a8", "a1", true},
        {"two enemy rooks between", "7k/8/r7/8/r7/8/8/R6K w", "a1", "a8", false},
        {"no shared line", "7k/8/8/8/8/8/8/R6K w", "a1", "b8", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsLineBetweenOnlyRooks(t.board, F(c.from), R(c.from), F(c.to), R(c.to)), c.expected) << c.name;
    }
}

TEST(CandidateAnalysisPredicates, RookLinesThroughSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        // The result packs several findings into one number, so a row checks them all at once and
        // any single difference fails it.
        int expected;
    };
    // The rook on a4 looks at d4 through b4 and c4. An undefended black knight on c4 leaves the
    // result at 7, the same as an open rank, but a pawn on b5 defends c4 and the result drops to
    // 2. The sum in the last row comes to 171.
    const Case cases[] = {
        {"a rook on the a-file end of the rank, empty file", "7k/8/8/8/R7/8/8/7K w", "d4", 7},
        {"rooks on both lines", "7k/8/8/8/R7/8/8/3R3K w", "d4", 15},
        {"an undefended knight between rook and square", "7k/8/8/8/R1n5/8/8/7K w", "d4", 7},
        {"a defended knight ends the rank scan", "7k/8/8/1p6/R1n5/8/8/7K w", "d4", 2},
        {"the file rook is attacked and reaches the king's zone", "8/8/8/8/b7/8/5k2/3R3K w", "d4", 1 + 10 + 32 + 128},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return ClassifyRookLinesThroughSquare(t.board, F(c.square), R(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// The pawn is to promote on a square that Black guards and the white king, standing beside it,
// defends.
TEST(CandidateAnalysisPredicates, PawnPromotesBesideWhiteKing) {
    // In the first row the rook on a8 covers f8 along the empty eighth rank, and the king on g7
    // touches f8 and protects the new piece. Without the rook there is nobody to challenge the
    // promotion and the routine answers false. With the king on g6 the square f8 is out of his
    // reach.
    const NamedCase cases[] = {
        {"one black guard and no other", "r7/5PK1/8/8/8/8/8/k7 w", true},
        {"nobody guards the square: the pawn just promotes elsewhere", "8/5PK1/8/8/8/8/8/k7 w", false},
        {"the white king below the seventh rank", "r7/5P2/6K1/8/8/8/8/k7 w", false},
        {"a black piece beyond the promotion square", "r3b3/5PK1/8/8/8/8/8/k7 w", false},
    };
    // The rows name no square, since the routine is given the board alone and has to find the pawn
    // itself.
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return CanWhitePawnPromoteBesideKing(b); });
}

// The black reply is tried first and the threat is judged in the position after it, so a reply
// that removes the piece or is not legal must give false.
TEST(CandidateAnalysisPredicates, WhitePieceThreatAfterBlackMove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* reply;
        const char* square;
        bool expected;
    };
    // After Rb8-b7 the queen has a1-a8 with check along the emptied eighth rank, and the rook no
    // longer attacks a8. After h7-h6 the rook still stands on b8 between a8 and the king. The last
    // reply, g7-g6, opens the diagonal from a1 to h8 on Black's own king and is therefore refused.
    const Case cases[] = {
        {"the queen checks safely from d4 after the king's step", "7k/8/8/8/8/8/8/K2Q4 b", "Kh8-g8", "d1", true},
        {"the reply takes the queen", "3r3k/8/8/8/8/8/8/K2Q4 b", "Rd8:d1", "d1", false},
        {"every check lands on a square Black guards", "1r5k/6pp/8/8/8/8/8/Q6K b", "h7-h6", "a1", false},
        {"the rook gives up the guard of a8", "1r5k/6pp/8/8/8/8/8/Q6K b", "Rb8-b7", "a1", true},
        {"a refused reply", "1r5k/6pp/8/8/8/8/8/Q6K b", "g7-g6", "a1", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const TMove reply = ParsedMove(c.reply, false);
        EXPECT_EQ(Unchanged(t.board, [&] { return KeepsWhitePieceThreatAfterBlackMove(t.board, Sq(c.square), reply); }, c.name),
                  c.expected)
            << c.name;
    }
}

// Two conditions must hold together: the pawn touches its king, and it has a push after which it
// is not simply lost.
TEST(CandidateAnalysisPredicates, BlackPawnNextToKingWithUsefulMove) {
    // With bishops on c1 and e2 the pawn on h7 loses itself both ways, as c1 covers h6 and e2
    // covers h5. Taking away the bishop on e2 leaves h5 safe, so the double step alone is enough
    // for true.
    const NamedCase cases[] = {
        {"a pawn beside the king with a free push", "7k/6p1/8/8/8/8/8/K7 b", true},
        {"the pawn is blocked", "7k/6p1/6P1/8/8/8/8/K7 b", false},
        {"both pushes lose the pawn", "7k/7p/8/8/8/8/4B3/K1B5 b", false},
        {"the double step is safe", "7k/7p/8/8/8/8/8/K1B5 b", true},
        {"a free pawn two squares from the king does not count", "7k/8/6p1/8/8/8/8/K7 b", false},
        {"White to move passes first", "7k/6p1/8/8/8/8/8/K7 w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackPawnNextToKingWithUsefulMove(b); });
}

// Both routines need the figure's square in two places at once, the list of figures and the
// context's aux squares; rows with a8 as aux square break only the second condition.
TEST(CandidateAnalysisPredicates, AuxListedFigures) {
    struct Case {
        const char* name;
        const char* fen;
        const char* aux;  // the context's aux square
        char test;        // N near and unattacked, L on the square and in the list
        const char* square;
        bool expected;
    };
    // The pawn on d6 guards e5 and is the only difference between the two positions. It turns the
    // near test false but leaves the list test true, as guards play no part there.
    const char* lone = "7k/8/8/4n3/8/8/8/K2Q4 w";
    const char* guarded = "7k/8/3p4/4n3/8/8/8/K2Q4 w";
    const Case cases[] = {
        {"an unguarded listed figure a king step away", lone, "e5", 'N', "d4", true},
        {"the figure guarded by a pawn", guarded, "e5", 'N', "d4", false},
        {"two king steps away", lone, "e5", 'N', "c3", false},
        {"listed but not in the aux list", lone, "a8", 'N', "d4", false},
        {"the figure's own square in the aux list", guarded, "e5", 'L', "e5", true},
        {"a square with no listed figure", lone, "e5", 'L', "d4", false},
        {"its square not in the aux list", lone, "a8", 'L', "e5", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // Both lists have to be filled before the call, because setting up the position alone does
        // not put e5 into them.
        ListFigures(t.board, {"e5"});
        t.board.m_pSearchContext->m_lstAuxSquares.AddUnique(Sq(c.aux));
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.test == 'N' ? IsAuxDLFUSquareNearUnattacked(t.board, s) : IsDLFUSquareInAuxList(t.board, s), c.expected)
            << c.name;
    }
}

// The first and the last row share one position and one square and differ only in the plies left,
// 9 against 1, so the depth limit alone decides between them.
TEST(CandidateAnalysisPredicates, WhiteCandidateForExpansion) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"Qb7 mates and covers b8", "k7/7Q/1K6/8/8/8/8/8 w", 9, "b8", true},
        {"bare kings have no answer", "k7/8/8/8/8/8/8/K7 w", 9, "b7", false},
        {"no room for a mate in one", "k7/7Q/1K6/8/8/8/8/8 w", 1, "b8", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        // Both counters are set to the number of the row, whatever the constructor made of its
        // argument.
        t.board.m_shPliesLeft = t.board.m_shPliesTotal = c.plies;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteCandidateMoveForExpansion(t.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

}  // namespace
