// White's legal captures onto a square, a white man to take a square safely,
// a white move bringing a guard, and the pawn promotion threats: against the
// legal moves where the meaning is exact or one-sided, and their edge cases.
#include <gtest/gtest.h>

#include <set>

#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/white_guard_tests.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// This must be asked on the board before the move: the pawn has to be on its from square still,
// and the empty destination is what tells en passant from an ordinary pawn capture.
bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && !b.m_aBoard[m.m_byTo] &&
           FileOf(m.m_byFrom) != FileOf(m.m_byTo);
}

// Plays the move on a child position and returns that child, or null when the move is refused. The
// make function works on a local copy, so the caller's move stays as it was. Callers must test for
// null before using the result.
TChessboard* PlayLegal(TChessboard& b, const TMove& move) {
    TChessboard* c = PrepareChild(b);
    TMove m = move;
    const uint8_t r = b.IsWhiteToMove() ? MakeWhiteMoveForGui(*c, m) : MakeBlackMoveForGui(*c, m, false);
    return r == MOVE_REFUSED ? nullptr : c;
}

// The side to move has a legal move taking on `square` (en passant included).
bool CanTakeOn(TChessboard& b, int square) {
    // An en passant victim stands on the file the pawn goes to and the rank it comes from: for e5
    // takes d6 that is d5. Working from legal moves leaves out takers that are pinned or that
    // would ignore a check.
    for (const TMove& m : LegalMoves(b))
        if (m.m_byTo == square || (IsEnPassant(b, m) && SquareOf(FileOf(m.m_byTo), RankOf(m.m_byFrom)) == square))
            return true;
    return false;
}

// Both directions are compared here: a missing capturer and an extra one each make the sets
// differ. Squares holding the black king are passed over, since no legal move takes it.
TEST(LegalWhiteCapturesOracle, OneMovePerLegalCapturer) {
    int captures = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        SCOPED_TRACE(NodeText(b));
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if (!(b.m_aBoard[t] & COLOUR_BLACK) || b.m_aBoard[t] == BLACK_KING) continue;
            // The from squares go into a set because a pawn promoting by capture has several legal
            // moves, while the generator is to give one. En passant plays no part: its destination
            // is empty and t always holds a black man.
            std::set<int> expected;
            for (const TMove& m : legal)
                if (m.m_byTo == t) expected.insert(m.m_byFrom);
            TMove out[16];
            const uint8_t n = Unchanged(b, [&] { return b.GenerateLegalWhiteCapturesOnSquare(uint8_t(t), out); });
            std::set<int> got;
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(out[i].m_byTo, t);
                EXPECT_TRUE(got.insert(out[i].m_byFrom).second) << "one move per capturer";
                // Squares from 56 up are the eighth rank. A pawn landing there is written as a
                // knight promotion, and every other capture must leave the promotion field at 0.
                const bool promotes = b.m_aBoard[out[i].m_byFrom] == WHITE_PAWN && t >= 56;
                EXPECT_EQ(out[i].m_byPromotion, promotes ? KIND_KNIGHT : 0);
            }
            EXPECT_EQ(got, expected) << "target " << t;
            captures += n;
        }
    });
    // Without this floor the test would also pass if the nodes held no captures at all and nothing
    // had been compared.
    EXPECT_GT(captures, 100);
}

// A square the piece found really is taken safely: the move onto it (en
// passant: behind it) is legal and Black has no legal move taking back.
TEST(SafeOccupationOracle, FoundPieceTakesSafely) {
    // The check is one-sided: each piece named is proved to take safely, but a square for which
    // none is found is not examined further.
    int found = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        SCOPED_TRACE(NodeText(b));
        for (int t = 0; t < 64; ++t) {
            if (!(b.m_aBoard[t] & COLOUR_BLACK) || b.m_aBoard[t] == BLACK_KING) continue;
            uint8_t piece = NO_SQUARE;
            const bool any = Unchanged(b, [&] { return FindWhitePieceToOccupySquareSafely(b, FileOf(t), RankOf(t), &piece); });
            // The list form names the same first piece, and every piece it
            // lists takes safely too.
            uint8_t listed[64];
            // The two forms have to agree on whether there is a piece at all and on which comes
            // first, so a change to the search order of one must be made in the other too.
            const uint8_t n = Unchanged(b, [&] { return FindWhitePieceToOccupySquareSafelyB(b, FileOf(t), RankOf(t), listed); });
            EXPECT_EQ(n != 0, any) << "target " << t;
            if (!any) continue;
            EXPECT_EQ(listed[0], piece) << "target " << t;
            found += n;
            for (uint8_t i = 0; i < n; ++i) {
                // One safe way of taking is enough. The results are joined with or, because the
                // same pawn may take by promoting to different pieces.
                bool safe = false;
                for (const TMove& m : LegalMoves(b)) {
                    if (m.m_byFrom != listed[i]) continue;
                    const bool ep = IsEnPassant(b, m) && SquareOf(FileOf(m.m_byTo), RankOf(m.m_byFrom)) == t;
                    if (m.m_byTo != t && !ep) continue;
                    TChessboard* c = PlayLegal(b, m);
                    // The recapture is looked for where the piece has landed, not on t: after an
                    // en passant capture the pawn stands behind the square of its victim.
                    safe |= c && !CanTakeOn(*c, m.m_byTo);
                }
                EXPECT_TRUE(safe) << "target " << t << " piece " << int(listed[i]);
            }
        }
    });
    EXPECT_GT(found, 50);
}

// A guard promised is a real one: some legal move of another white man after
// which White attacks the square (asked about squares not attacked yet).
TEST(GuardMoveOracle, PromisedGuardIsReal) {
    // Only a promise is tested. When the function answers false the square is skipped, so a guard
    // it overlooks is not noticed here; the tables further down hold expected false answers.
    int promised = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        SCOPED_TRACE(NodeText(b));
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            // A square already attacked would stay attacked after almost any move and prove
            // nothing about a new guard.
            if ((b.m_aBoard[t] & COLOUR_WHITE) || b.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) continue;
            if (!Unchanged(b, [&] { return CanWhiteMoveToGuardSquare(b, FileOf(t), RankOf(t)); })) continue;
            ++promised;
            bool real = false;
            for (const TMove& m : legal) {
                if (m.m_byFrom == t || real) continue;
                TChessboard* c = PlayLegal(b, m);
                // A move onto the square itself also counts as real, although a piece does not
                // attack the square it stands on.
                real = c && (m.m_byTo == t || c->IsSquareAttackedByWhite(FileOf(t), RankOf(t)));
            }
            EXPECT_TRUE(real) << "target " << t;
        }
    });
    EXPECT_GT(promised, 500);
}

TEST(LegalWhiteCaptures, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* expected;
    };
    // In the first row the checking knight on f3 also covers d2, so the king may not take there.
    // Moving the checker to g2 leaves d2 uncovered, and the capture becomes legal.
    const Case cases[] = {
        {"in check from a knight: the king's capture, target covered", "k7/8/8/8/8/5n2/3n4/4K3 w", "d2", ""},
        {"in check from a knight: the king's capture, target free", "k7/8/8/8/8/8/3n2n1/4K3 w", "d2", "e1-d2"},
        {"pawn taking on the last rank: one knight promotion", "k6r/6P1/8/8/8/8/8/K7 w", "h8", "g7-h8N"},
        {"the king next to a covered target", "k7/8/8/8/8/2p5/1p6/K7 w", "b2", ""},
        {"the king taking its free checker", "k7/8/8/8/8/8/1p6/KB5r w", "b2", "a1-b2"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[16];
        const uint8_t n = t.board.GenerateLegalWhiteCapturesOnSquare(Sq(c.target), out);
        EXPECT_EQ(MoveOrder(out, n), c.expected) << c.name;
    }
}

TEST(AttackScans, RaysAndEnPassantExposure) {
    TestBoard t("1k6/8/8/8/8/8/1B6/K6Q w");
    // The arguments are file and rank from 0, then the step in each. The start square a1 holds the
    // white king, and it does not stop the search.
    EXPECT_EQ(t.board.FindWhiteBishopOrQueenOnRay(0, 0, 1, 1), Sq("b2"));
    EXPECT_EQ(t.board.FindWhiteBishopOrQueenOnRay(0, 0, -1, -1), NO_SQUARE) << "pointing off the board";
    EXPECT_EQ(t.board.FindWhiteBishopOrQueenOnRay(0, 0, 1, 0), Sq("h1"));
    EXPECT_EQ(t.board.FindWhiteBishopOrQueenOnRay(Sq("c3") & 7, Sq("c3") >> 3, 1, 1), NO_SQUARE);
    TestBoard pawns("k7/8/8/8/8/8/P7/7K w");
    // The pawn on a2 attacks b3 only. The squares b1 and b2 test the lower edge, where an
    // attacking pawn would have to stand below the board or on the first rank.
    EXPECT_FALSE(pawns.board.IsSquareAttackedByWhiteScan(1, 0)) << "no pawn attacks onto the first rank";
    EXPECT_FALSE(pawns.board.IsSquareAttackedByWhiteScan(1, 1)) << "nor onto the second";
    EXPECT_TRUE(pawns.board.IsSquareAttackedByWhiteScan(1, 2));

    // En passant empties two squares and fills one, and all three changes count. In the first row
    // the e-file loses the pawn on e5 but gains the one on e6, so the king on e1 stays shielded.
    // In the second, d5 and e5 empty together and the rook on h5 sees a5. In the third, only the
    // taken pawn stood between b2 and the bishop on h8.
    const MoveCase exposure[] = {
        {"the capturing pawn lands on the queen's file", "4q2k/8/8/3Pp3/8/8/8/4K3 w - e6", "d5:e6", false},
        {"both pawns leave the rank", "7k/8/8/K2Pp2r/8/8/8/8 w - e6", "d5:e6", true},
        {"the taken pawn opened a diagonal", "7b/8/8/3Pp3/8/8/1K6/7k w - e6", "d5:e6", true},
    };
    for (const MoveCase& c : exposure) {
        TestBoard b(c.fen);
        EXPECT_EQ(b.board.DoesWhiteMoveExposeKing(ParsedMove(c.move)), c.expected) << c.name;
    }
    TestBoard lifted("k7/8/8/8/8/8/2r5/K1R5 w");
    // An ignored square counts as empty, so a piece on it attacks nothing: with c2 ignored the
    // rook no longer reaches b2. Ignoring c1 instead leaves the rook in force along the second
    // rank.
    EXPECT_FALSE(lifted.board.IsSquareAttackedByBlackIgnoringSquare(1, 1, Sq("c2")));
    EXPECT_TRUE(lifted.board.IsSquareAttackedByBlackIgnoringSquare(0, 1, Sq("c1"))) << "a2: rook c2 along the rank";
    EXPECT_FALSE(lifted.board.IsSquareAttackedByBlackNonKingIgnoringSquare(2, 0, Sq("c2")));
}

TEST(AttackScans, EnPassantExposureByEachStep) {
    // Each line needs a piece that moves along it: a rook on the diagonal or a bishop on the rank
    // gives no check, while a queen on the diagonal does. The last row swaps the two pawns, so the
    // search along the rank must pass over both whichever of them is nearer to the king.
    const MoveCase cases[] = {
        {"the capturing pawn pinned on its king's file", "3r3k/8/8/3Pp3/8/8/8/3K4 w - e6", "d5:e6", true},
        {"the diagonal through the taken pawn blocked", "7b/8/8/3Pp3/8/2N5/1K6/7k w - e6", "d5:e6", false},
        {"a queen behind the taken pawn on the diagonal", "7q/8/8/3Pp3/8/8/1K6/7k w - e6", "d5:e6", true},
        {"a rook behind the taken pawn on the diagonal", "7r/8/8/3Pp3/8/8/1K6/7k w - e6", "d5:e6", false},
        {"a bishop on the rank does not count", "7k/8/8/K2Pp2b/8/8/8/8 w - e6", "d5:e6", false},
        {"the rank blocked between king and pawns", "7k/8/8/KN1Pp2r/8/8/8/8 w - e6", "d5:e6", false},
        {"another man before the rook on the rank", "7k/8/8/K2Pp1nr/8/8/8/8 w - e6", "d5:e6", false},
        {"the capturing pawn beyond the taken one", "7k/8/8/K3pP1r/8/8/8/8 w - e6", "f5:e6", true},
    };
    for (const MoveCase& c : cases) {
        TestBoard b(c.fen);
        EXPECT_EQ(Unchanged(b.board, [&] { return b.board.DoesWhiteMoveExposeKing(ParsedMove(c.move)); }), c.expected)
            << c.name;
    }
}

TEST(AttackScans, RayTestsStopAtTheFirstMan) {
    // From d4: a white bishop up-right, a white rook up, a white rook behind
    // a black knight downwards, a white queen to the left, a black rook to
    // the right.
    TestBoard t("1k6/3R4/5B2/8/Q2K3r/8/3n4/3R4 w");
    struct Case {
        const char* name;
        int df, dr;
        bool rookOrQueen, bishopOrQueen;
    };
    const Case cases[] = {
        {"a bishop first", 1, 1, false, true},
        {"a black man before the rook", 0, -1, false, false},
        {"a queen first", -1, 0, true, true},
        {"a black rook", 1, 0, false, false},
        {"a rook first", 0, 1, true, false},
        {"nothing up to the edge", -1, -1, false, false},
    };
    // Both tests are asked about each ray from d4. Only the first man met decides, so the rook on
    // d1 behind the black knight must not be found, and a queen satisfies both tests.
    for (const Case& c : cases) {
        EXPECT_EQ(t.board.IsWhiteRookOrQueenOnRay(3, 3, c.df, c.dr), c.rookOrQueen) << c.name;
        EXPECT_EQ(t.board.IsWhiteBishopOrQueenOnRay(3, 3, c.df, c.dr), c.bishopOrQueen) << c.name;
    }
    // The white queen stands on a4 itself, so this also shows that the start square is not counted
    // as a piece on the ray.
    EXPECT_FALSE(t.board.IsWhiteRookOrQueenOnRay(0, 3, -1, 0)) << "from the edge outward";
}

TEST(AttackScans, TheScanReadsTheBoardNotTheTrackedSquares) {
    TestBoard t("k7/8/8/8/8/8/8/K6R w");
    // The last expectation depends on this: it is the tracked square list that makes the two tests
    // disagree about h5, which the rook on h1 really attacks and a rook on a8 would not.
    ASSERT_TRUE(t.board.m_bPieceSquaresTracked);
    t.board.m_aWhiteRookSquares[0] = Sq("a8");  // stale on purpose
    EXPECT_TRUE(t.board.IsSquareAttackedByWhiteScan(7, 4));
    EXPECT_FALSE(t.board.IsSquareAttackedByWhite(7, 4)) << "the tracked test believes the stale square";
}

TEST(LegalWhiteCaptures, DoubleCheckLeavesOnlyTheKing) {
    // The pawn on d2 checks; with the rook on e8 as well only the king may
    // take it, without the rook the queen on g5 may too.
    TestBoard twice("k3r3/8/8/6Q1/8/8/3p4/4K3 w");
    TestBoard once("k7/8/8/6Q1/8/8/3p4/4K3 w");
    TMove out[16];
    // Both arguments are evaluated before MoveOrder starts, so the array is already filled when it
    // is read.
    EXPECT_EQ(MoveOrder(out, twice.board.GenerateLegalWhiteCapturesOnSquare(Sq("d2"), out)), "e1-d2");
    EXPECT_EQ(MoveOrder(out, once.board.GenerateLegalWhiteCapturesOnSquare(Sq("d2"), out)), "e1-d2 g5-d2");
}

TEST(SafeOccupation, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* piece;  // "" none
    };
    // The three rows with a rook uncovered from e4 show when a defended square is still safe. The
    // capture on d6 opens the e-file, so the bishop on f8 cannot answer by retaking while its king
    // is in check. The king can retake only from next to d6, as it stands on e7, and then the
    // white bishop on b4 has to cover the square. Without that bishop no piece is found.
    const Case cases[] = {
        {"defended only by its king, which stands next to it", "8/8/4k3/4n3/8/8/1B6/K3R3 w", "e5", ""},
        {"the white king alone next to an undefended target", "k7/8/8/4n3/3K4/8/8/8 w", "e5", "d4"},
        {"uncovering the rook, the king two squares away", "4kb2/8/3p4/8/4N3/8/8/K3R3 w", "d6", "e4"},
        {"uncovering the rook, the king next to a covered square", "5b2/4k3/3p4/8/1B2N3/8/8/K3R3 w", "d6", "e4"},
        {"uncovering the rook, the king next to an open square", "5b2/4k3/3p4/8/4N3/8/8/K3R3 w", "d6", ""},
        {"en passant with nothing to retake behind", "k7/8/8/3pP3/8/8/8/K7 w - d6", "d5", "e5"},
        {"in check from elsewhere: the rook is not asked", "r6k/8/8/4n3/8/8/8/K3R3 w", "e5", ""},
        {"in check from elsewhere: the king takes beside it", "r6k/8/8/8/8/Kn6/8/1R6 w", "b3", "a3"},
        {"the checker itself may be taken by any piece", "3R4/k7/8/8/8/3n4/8/2K5 w", "d3", "d8"},
        {"a piece comes before the king", "k7/8/8/8/3n4/2K1P3/8/8 w", "d4", "e3"},
        {"a move along the line to the black king uncovers nothing", "5r1k/8/8/4P3/3B4/8/8/K7 w", "f6", ""},
        {"en passant uncovering the rook: a bishop cannot retake", "1b2k3/8/8/3pP3/8/8/8/K3R3 w - d6", "d5", "e5"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t out = NO_SQUARE;
        const uint8_t found = Unchanged(t.board, [&] {
            return FindWhitePieceToOccupySquareSafely(t.board, F(c.target), R(c.target), &out);
        });
        EXPECT_EQ(found != 0, *c.piece != 0) << c.name;
        // The output square is read only when a piece was both found and expected; a wrong yes or
        // no has already failed in the line above.
        if (found && *c.piece) {
            EXPECT_EQ(out, Sq(c.piece)) << c.name;
        }
    }
}

TEST(GuardMoves, EdgeCases) {
    // In the long castling row the knights on c4 and g3 and the rook on f8 cover d2, e2 and f2, so
    // the king cannot clear the first rank by a step, and only castling brings the rook to bear on
    // g1. The next row gives check from b4 with the steps still covered, so the answer becomes
    // false.
    const SquareCase cases[] = {
        {"only the piece on the square could guard it", "k7/8/8/8/4R3/8/8/K7 w", "e4", false},
        {"long castling: the rook on d1 sees g1 over e1 and f1", "5r1k/8/8/8/2n5/6n1/8/R3K3 w", "g1", true},
        {"in check castling never counts", "5r1k/8/8/8/1b6/6n1/8/R3K3 w", "g1", false},
        {"a king step off the first rank unmasks the rook", "5r1k/8/8/8/8/8/8/R3K3 w", "g1", true},
        {"promotion to a knight jumping to h6", "k7/6P1/8/8/8/8/8/K7 w", "h6", true},
        {"the double step guards d5", "k7/8/8/8/8/8/4P3/K7 w", "d5", true},
        {"the single step guards d4", "k7/8/8/8/8/8/4P3/K7 w", "d4", true},
        {"a knight stepping off the rook's rank", "k7/8/8/8/8/K7/8/RN6 w", "h1", true},
        {"the king stepping off the bishop's diagonal", "k7/6B1/8/8/3K4/8/8/8 w", "a1", true},
        {"the king two steps away", "k7/8/8/8/8/8/8/K7 w", "c3", true},
        {"en passant unmasking the rook but baring the king", "8/8/3p4/KPp4r/1R3p1k/4P3/6P1/8 w - c6", "b8", false},
        {"the squares between king and target attacked", "kr6/8/8/8/8/2n5/8/K7 w", "a3", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhiteMoveToGuardSquare(b, F(c.square), R(c.square)); });
}

// One rule at a time: each position has a single way to bring a guard (or,
// for the 0 rows, loses it by one condition), so a rule left out or a
// condition flipped changes the answer.
TEST(GuardMoves, EachRuleOnItsOwn) {
    // Most rows come in pairs that differ in one condition. In the short castling pair the black
    // rook on b2 covers d2, e2 and f2, so the king cannot unmask the rook on h1 by stepping up;
    // the rook on f8 then forbids castling by attacking f1. In the two rows with the knight on c3
    // in check from a8, going to a2 both interposes and guards b4, whereas no interposing jump
    // guards d6.
    const SquareCase cases[] = {
        {"pawn takes towards the target two files away", "7k/8/8/8/3n4/2P5/8/K7 w", "e5", true},
        {"nothing to take on the way", "7k/8/8/8/8/2P5/8/K7 w", "e5", false},
        {"pawn takes off its file to guard the square ahead", "7k/8/8/8/4n3/3P4/8/K7 w", "d5", true},
        {"nothing to take beside the square ahead", "7k/8/8/8/8/3P4/8/K7 w", "d5", false},
        {"double step blocked on the fourth rank", "k7/8/8/8/4n3/8/4P3/K7 w", "d5", false},
        {"promotion square sees the target down the file", "k7/6P1/8/8/8/8/8/K7 w", "g3", true},
        {"that file blocked", "k7/6P1/8/6p1/8/8/8/K7 w", "g3", false},
        {"the promotion square itself is not counted", "k7/6P1/8/8/8/8/8/K7 w", "g8", false},
        {"knight jump to a square a jump from the target", "k7/8/8/8/8/8/1N6/K7 w", "e5", true},
        {"that knight pinned", "k6b/8/8/8/8/8/1N6/K7 w", "e5", false},
        {"bishop lands on the target's diagonal", "k7/8/8/8/8/8/8/B6K w", "b8", true},
        {"that diagonal blocked before the target", "k7/2p5/8/8/8/8/8/B6K w", "b8", false},
        {"queen lands on the target's diagonal", "k7/8/8/8/8/8/8/Q6K w", "b3", true},
        {"rook steps off the bishop's diagonal onto a free square", "k7/8/8/8/8/1P6/1R1K4/BN6 w", "e5", true},
        {"every step of that rook onto a white man", "k7/8/8/8/8/1P6/KRP5/BN6 w", "e5", false},
        {"rook takes the one black man between it and the target", "7k/8/8/8/n7/8/8/R6K w", "a7", true},
        {"two men between rook and target", "7k/8/8/p7/n7/8/8/R6K w", "a7", false},
        {"rook turns on the target's file", "7k/8/8/8/8/p7/8/R6K w", "c5", true},
        {"rook turns on the target's rank", "7k/8/8/8/8/2p5/8/R6K w", "c5", true},
        {"both rook routes blocked", "7k/8/8/8/8/p1p5/8/R6K w", "c5", false},
        {"short castling: the rook on f1 sees a1 over e1", "7k/8/8/8/8/8/1r6/4K2R w", "a1", true},
        {"short castling through an attacked f1", "5r1k/8/8/8/8/8/1r6/4K2R w", "a1", false},
        {"rook steps off the bishop's diagonal", "7k/8/8/8/1p6/4p3/1R6/B6K w", "e5", true},
        {"no bishop behind that rook", "7k/8/8/8/1p6/4p3/1R6/7K w", "e5", false},
        {"bishop steps off the rook's file", "7k/8/8/8/8/B7/8/R6K w", "a6", true},
        {"pawn takes off the rook's file", "7k/8/8/8/3n4/4P3/8/4R2K w", "e6", true},
        {"a push keeps the pawn on the rook's file", "7k/8/8/8/8/4P3/8/4R2K w", "e6", false},
        {"in check: the knight's interposing move guards", "r6k/8/8/8/8/2N5/8/K7 w", "b4", true},
        {"in check: a guard by a move that leaves the check", "r6k/8/8/8/8/2N5/8/K7 w", "d6", false},
        {"pawn pinned from below pushes towards its king", "4K3/7r/8/8/4P3/8/8/k3r3 w", "d6", true},
        {"pawn takes its pinner on the king's left", "7k/8/8/8/8/2b5/3P4/4K3 w", "d4", true},
        {"pawn takes its pinner on the king's right", "7k/8/8/8/8/6b1/5P2/4K3 w", "f4", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhiteMoveToGuardSquare(b, F(c.square), R(c.square)); });
}

TEST(GuardMoves, CastlingLostInTheLine) {
    // The start is the long castling position of the edge cases. The king goes to d1 and back, so
    // every man stands as before, and only the lost castling right can turn the answer to false.
    TestBoard t("5r1k/8/8/8/2n5/6n1/8/R3K3 w");
    TChessboard* p = PlayLine(t.board, {"Ke1-d1", "Kh8-h7", "Kd1-e1", "Kh7-h8"});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(CanWhiteMoveToGuardSquare(*p, 6, 0));
}

TEST(PromotionThreats, EdgeCases) {
    // A threat has to survive Black's best answer. With the pawn on b6 the advance to b7 is met by
    // the knight going from d3 to f2 with check, which gains a move, so the answer is false. In
    // the row with a black rook on h1 and Black to move, the rook can go to h8 and guard g8. The
    // two rows with pieces on f8 and g8 show that a capture on a guarded square counts only when
    // the other pawn protects it.
    const NamedCase cases[] = {
        {"g7 promotes on a square nobody reaches", "8/6P1/8/8/8/k7/8/K7 w", true},
        {"the same pawn pinned along the seventh rank", "8/K5Pr/8/8/8/8/8/k7 w", false},
        {"capture onto a guarded square covered by a second pawn", "r4nb1/4P1P1/8/8/8/8/8/1K5k w", true},
        {"the same without the second pawn", "r4nb1/6P1/8/8/8/8/8/1K5k w", false},
        {"a sixth-rank pawn runs through", "8/8/6P1/8/8/k7/8/K7 w", true},
        {"Black to move cannot stop it", "8/6P1/8/8/8/k7/8/K7 b", true},
        {"Black to move: a rook move guards the promotion square", "8/6P1/8/8/8/k1K5/8/7r b", false},
        {"a black knight check after the advance", "7k/8/1P6/8/8/3n4/8/7K w", false},
        {"in check: the pawn takes the checking rook", "k5r1/5P2/8/8/8/8/8/6K1 w", true},
        {"in check from elsewhere: the seventh-rank race decides", "k7/5P2/8/8/8/8/7p/6K1 w", true},
        {"a pinned pawn takes its pinner along the pin", "5b2/6P1/7K/8/8/8/8/k7 w", true},
        {"king beside the promotion file, both squares covered twice", "7k/8/6P1/8/8/8/8/K5R1 w", true},
        {"the same with a black knight guarding the promotion square", "7k/4n3/6P1/8/8/8/8/K5R1 w", false},
        {"a sixth-rank pawn takes its way to the seventh", "7k/np6/1P6/8/8/8/8/K7 w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasWhitePawnThreateningPromotion(b); });
    // The knight position is the same as in the table above and its answer turns to true, so the
    // two functions differ on it by the check alone. A rook that can get to guard the promotion
    // square still spoils the threat.
    const NamedCase noCheckTest[] = {
        {"a black knight check after the advance does not count", "7k/8/1P6/8/8/3n4/8/7K w", true},
        {"a black rook can move to guard the promotion square", "8/8/6P1/8/8/k7/7r/K7 w", false},
    };
    ExpectTable(noCheckTest,
                [](TChessboard& b, const NamedCase&) { return HasWhitePawnThreateningPromotionWithoutCheckTest(b); });
}

TEST(PromotionThreats, OneHalfMoveLeftIgnoresTheSixthRank) {
    TestBoard t("8/8/6P1/8/8/k7/8/K7 w");
    // The position is the one in which the sixth-rank pawn runs through above. The pawn needs two
    // moves of its own, g7 and then g8, and one half-move does not leave room for them.
    t.board.m_shPliesLeft = 1;
    EXPECT_FALSE(HasWhitePawnThreateningPromotion(t.board));
}

}  // namespace
