// The pruning predicates: black reply tests, the black rook's squares, the
// small position predicates, the guard and promotion tests, the line
// geometry and the move orderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/black_rook_squares.h"
#include "engine/forced_mate/move_orderings.h"
#include "engine/forced_mate/pruning_position_tests.h"
#include "engine/forced_mate/pruning_reply_tests.h"
#include "engine/support/search_test_support.h"

namespace {

// Turns a square name into a square number: "a8" gives file 0 and rank 7. The text isn't checked,
// so a caller must pass a lower-case file letter followed by a rank digit.
uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }

// ---------------------------------------------------------------- black reply tests

struct PieceMoveCase {
    const char* about;
    const char* fen;  // Black to move
    const char* square;
    // Expected answer of the yes-or-no test. It may be true while the count is 0, as in the last
    // row: a7-a6 can be met by b5xa6, so it isn't counted, yet it still passes as unrefuted.
    bool unrefuted;
    uint8_t counted;
};

// Puts the same man to both functions, because they apply different standards and neither answer
// can be derived from the other.
TEST(PruningReplyTests, MovesOfOneBlackPiece) {
    const PieceMoveCase kCases[] = {
        {"a knight without a move", "n6k/2p5/1p6/8/8/8/8/K7 b", "a8", false, 0},
        // The count asks whether White wins the moved man, for pawns too.
        {"every knight move hangs to a pawn", "1n5k/8/4P3/1P6/8/8/8/K7 b", "b8", false, 0},
        {"one knight move is safe", "1n5k/8/8/1P6/8/8/8/K7 b", "b8", true, 1},
        {"a pawn step a pawn could take: unrefuted, not counted", "7k/p7/8/PP6/8/8/8/K7 b", "a7", true, 0},
    };
    for (const PieceMoveCase& c : kCases) {
        SCOPED_TRACE(c.about);
        // The second argument is the number of half-moves left. Positions with Black to move get
        // an even number and those with White to move an odd one, so that the last half-move is
        // White's.
        TestPosition pos(c.fen, 4);
        EXPECT_EQ(HasUnrefutedMoveOfBlackPiece(pos.Board(), Sq(c.square)), c.unrefuted);
        EXPECT_EQ(CountUnrefutedMovesOfBlackPiece(pos.Board(), Sq(c.square)), c.counted);
    }
}

TEST(PruningReplyTests, FewBlackReplies) {
    const struct {
        const char* about;
        const char* fen;
        // 1 covers both checkmate and a single legal reply. 2 needs exactly the narrow case of two
        // pawn moves with the king shut in on the edge. Everything else is 0, stalemate included,
        // so 0 doesn't mean that Black has many replies.
        uint8_t answer;
    } kCases[] = {
        {"checkmate", "R5k1/5ppp/8/8/8/8/8/6K1 b", 1},
        {"stalemate", "k7/2Q5/8/8/8/8/8/7K b", 0},
        {"one reply", "8/8/8/8/k1K5/7R/8/8 b", 1},
        {"two pawn moves, the king on the edge without a flight", "k7/p1K1p3/P7/8/8/8/8/8 b", 2},
        {"four pawn moves", "k7/p1K1p2p/P7/8/8/8/8/8 b", 0},
        {"two pawn moves, no flight, the king one step from the edge", "7R/1k4p1/1p1K4/1P6/8/8/8/R7 b", 0},
        {"two king moves", "7k/8/6P1/8/8/8/8/K7 b", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        EXPECT_EQ(ClassifyFewBlackReplies(pos.Board()), c.answer);
    }
}

// Having no reply isn't enough for a true answer: checkmate counts as mated, stalemate doesn't. In
// the third row Black has only Ka8-b8, and Rh1-h8 then mates because the king on b6 covers a7, b7
// and c7.
TEST(PruningReplyTests, ShortMateAfterEveryReply) {
    const struct {
        const char* about;
        const char* fen;
        // Half-moves left before Black's reply. With 4, the reply uses one and leaves three; the
        // row with 8 expects the same answer, as the look ahead stays that short whatever is left.
        uint16_t plies;
        bool mated;
    } kCases[] = {
        {"checkmate", "R5k1/5ppp/8/8/8/8/8/6K1 b", 4, true},
        {"stalemate", "k7/2Q5/8/8/8/8/8/7K b", 4, false},
        {"the only reply is mated in one", "k7/8/1K6/8/8/8/8/7R b", 4, true},
        {"eight half-moves left: still three on the copy", "k7/8/1K6/8/8/8/8/7R b", 8, true},
        {"replies escape", "7k/8/8/8/8/8/8/K5N1 b", 4, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(IsShortMateAfterEveryBlackReply(pos.Board()), c.mated);
    }
}

// The counterpart of the short-mate test: one reply that avoids the quick mate is enough for true.
TEST(PruningReplyTests, EscapingReply) {
    TestPosition escapes("7k/8/8/8/8/8/8/K5N1 b", 4);
    EXPECT_TRUE(HasEscapingBlackReply(escapes.Board()));
    TestPosition mated("k7/8/1K6/8/8/8/8/7R b", 4);
    EXPECT_FALSE(HasEscapingBlackReply(mated.Board()));
    // Stalemated, but in one-colour play the pass is a reply, and White has
    // no mate in two after it.
    TestPosition stalemate("k7/8/1Q6/8/8/8/8/7K b", 4);
    // The queen on b6 covers a7, b7 and b8, so there is no legal reply and none can escape. False
    // here therefore doesn't imply that Black is mated.
    EXPECT_FALSE(HasEscapingBlackReply(stalemate.Board()));
    // The flag is changed on the same board after the first answer has been checked, so the pieces
    // stay as they were and the different answer comes from the flag.
    stalemate.Board().m_byOneColorPlay = 1;
    EXPECT_TRUE(HasEscapingBlackReply(stalemate.Board()));
}

// ---------------------------------------------------------------- the black rook's squares

TEST(BlackRookSquares, LineEscape) {
    TSmallSquareList unanswered;
    unanswered.Clear();
    // An entry planted beforehand, on a square that has nothing to do with the rook's lines, so
    // that the count after the call shows whether the list came back as it went in.
    unanswered.AddUnique(Sq("h1"));
    // A white rook on the rook's rank with empty squares between.
    TestPosition rook("7k/8/8/8/r5R1/8/8/K7 b", 4);
    // File 0, rank 3 is a4, the rook's own square, and both coordinate pairs name it. The way to
    // the white rook on g4 is open from b4 to f4.
    EXPECT_TRUE(HasBlackRookLineEscape(rook.Board(), 0, 3, 0, 3, unanswered));
    EXPECT_EQ(unanswered.m_byCount, 1) << "restored on a true answer";
    // A white bishop on the rank defended by a pawn, the file shut by black
    // pawns: no escape, and the defending pawn is noted.
    TestPosition bishop("7k/8/8/1p6/1r1B4/1pP5/8/7K b", 4);
    EXPECT_FALSE(HasBlackRookLineEscape(bishop.Board(), 1, 3, 1, 3, unanswered));
    // The list is carried over from the first call and still holds h1, so the test looks for c3 by
    // name and not by a total. On a false answer the noted squares stay in the list for the
    // caller.
    EXPECT_TRUE(unanswered.Contains(Sq("c3")));
}

// The rows turn on who can retake. With the black king on g7, exf8 is answered by Kxf8; with the
// king on h6, f8 is out of its reach. The moving rook itself doesn't count as the retaking man, as
// the last row shows.
TEST(BlackRookSquares, SquareBesideTheRook) {
    const struct {
        const char* about;
        const char* fen;
        const char* rook;
        const char* square;
        // Square of a white man that is tied to another task and so no longer counts as a
        // capturer. With e7 listed, nobody is left to take on f8 and the square becomes usable.
        const char* busy;
        bool usable;
    } kCases[] = {
        {"a pawn the only capturer, next to the black king: Black retakes", "4r3/4P1k1/8/8/8/8/8/K7 b", "e8", "f8", "",
         true},
        {"the same farther from the black king", "4r3/4P3/7k/8/8/8/8/K7 b", "e8", "f8", "", false},
        {"the only capturer is busy elsewhere", "4r3/4P3/7k/8/8/8/8/K7 b", "e8", "f8", "e7", true},
        {"a knight takes, a black knight retakes", "7k/8/8/8/8/2n5/3N4/r6K b", "a1", "b1", "", true},
        {"a knight takes, only the rook itself retakes", "7k/8/8/8/8/8/3N4/r6K b", "a1", "b1", "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        TSmallSquareList busy;
        busy.Clear();
        // Sq reads two characters, so it is called only when the row names a square; otherwise the
        // list stays empty.
        if (*c.busy) busy.AddUnique(Sq(c.busy));
        const uint8_t r = Sq(c.rook), s = Sq(c.square);
        // The square under test comes first and the rook's own square second, each as file and
        // then rank.
        EXPECT_EQ(IsSquareUsableByBlackRook(pos.Board(), FileOf(s), RankOf(s), FileOf(r), RankOf(r), busy), c.usable);
    }
}

// ---------------------------------------------------------------- small predicates

TEST(PruningPositionTests, PromotedPieceFollowedBackBoundedly) {
    // The black pawn promotes on e1, then both kings shuffle: 4 half-moves
    // per round. The walk looks 67 half-moves back at most.
    // A half round (two more half-moves) after the rounds puts the
    // promotion 66 half-moves back: the walk's 33rd and last step.
    auto line = [](int rounds, bool half) {
        // Each line ends with a move by Black: the promotion itself, a full round or a half round.
        // White is therefore to move in every position the walk starts from.
        std::vector<const char*> moves{"e2e1q"};
        for (int i = 0; i < rounds; ++i)
            for (const char* m : {"h3h2", "a8b8", "h2h3", "b8a8"}) moves.push_back(m);
        // Half a round leaves the kings on h2 and b8. It adds two half-moves, which gives a
        // distance between those of two whole rounds.
        if (half)
            for (const char* m : {"h3h2", "a8b8"}) moves.push_back(m);
        return moves;
    };
    const struct {
        int rounds;
        bool half;
        bool found;
    } kCases[] = {{0, false, true}, {16, false, true}, {16, true, true}, {17, false, false}, {17, true, false}};
    // Half-moves back to the position before the promotion are 1 + 4 per round, plus 2 for a half
    // round, counting the promotion itself. The rows with 16 rounds must still find it; those with
    // 17 lie beyond the limit.
    for (const auto& [rounds, half, found] : kCases) {
        SCOPED_TRACE(testing::Message() << rounds << (half ? " and a half" : ""));
        // 80 half-moves leave room for the longest line: 1 + 17 * 4 + 2 = 71.
        TestPosition pos("k7/8/8/8/8/7K/4p3/8 b", 80);
        TChessboard* p = PlayLine(pos.Board(), line(rounds, half));
        // The question goes to the board at the end of the line, since the walk runs backwards
        // from there through the earlier moves.
        EXPECT_EQ(IsPieceFromPromotedBlackPawnBounded(*p, Sq("e1")), found);
    }
    // The queen stands on e1 from the start. With no earlier moves to follow, its origin can't be
    // shown and the answer must be false.
    TestPosition root("k7/8/8/8/8/7K/8/4q3 b", 80);
    EXPECT_FALSE(IsPieceFromPromotedBlackPawnBounded(root.Board(), Sq("e1"))) << "the search root";
}

TEST(PruningPositionTests, PawnPromotesInTime) {
    const struct {
        const char* fen;
        // Half-moves left with White to move, which give White (plies + 1) / 2 moves: 9 give five
        // and 11 give six. From g2 the pawn is charged 7 - 1 = 6 moves, so the double step isn't
        // credited.
        uint16_t plies;
        bool inTime;
    } kCases[] = {
        {"k7/6P1/8/8/8/8/8/KQN5 w", 1, true},   // 7 - 6 = 1 move, one left
        {"k7/8/8/8/8/8/6P1/KQN5 w", 9, false},  // 6 moves needed, five left
        {"k7/8/8/8/8/8/6P1/KQN5 w", 11, true},
        {"k7/6P1/8/8/8/8/8/KQ6 w", 1, false},   // one figure only
        {"k7/6P1/8/8/8/8/p7/KQN5 w", 1, false}, // Black has a pawn
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(CanWhitePawnPromoteInTime(pos.Board()), c.inTime);
    }
}

TEST(PruningPositionTests, OnlyGuardOfAPromotionSquare) {
    const struct {
        const char* about;
        const char* fen;
        // True means no guard would remain, so a square without a guard counts as well. Two guards
        // give false even if one of them can be taken.
        bool takes;
    } kCases[] = {
        {"one rook guard the bishop takes", "r6k/8/2B5/8/8/8/8/K7 w", true},
        {"a rook and a knight guard", "r6k/8/2Bn4/8/8/8/8/K7 w", false},
        {"no guard", "7k/8/2B5/8/8/8/8/K7 w", true},
        {"one guard nobody takes", "r6k/8/8/8/8/8/8/K7 w", false},
        {"the white king takes the guard beside it", "r6k/1K6/8/8/8/8/8/8 w", true},
        {"the guard beside the white king is protected", "r6k/1K6/1n6/8/8/8/8/8 w", false},
        {"in check by another piece: the king takes the guard", "r6k/1K6/8/2n5/8/8/8/8 w", true},
        {"in check by another piece: only the king may take", "r6k/8/2B5/8/8/1n6/8/K7 w", false},
        {"in check by the guard itself: the queen takes it", "r7/6k1/8/8/8/8/8/K6Q w", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        // Only the file is passed, because a white pawn's promotion square is on the eighth rank.
        EXPECT_EQ(CanWhiteTakeOnlyGuardOfPromotionSquare(pos.Board(), 4), c.takes);  // e8
    }
}

TEST(PruningPositionTests, GuardsAroundTheBlackKing) {
    // King h1: g1 and h2 guarded by the knight; the pawn's guard of h2 adds nothing.
    TestPosition pos("7K/8/8/8/8/5np1/8/7k w", 5);
    // g2 is touched by the black king alone and isn't counted, so the king is no guard of its own
    // surroundings. h2 counts once although two men cover it.
    EXPECT_EQ(CountBlackGuardsAroundBlackKing(pos.Board()), 2);
}

TEST(PruningPositionTests, BlackPawnBlockedForGood) {
    const struct {
        const char* about;
        const char* fen;
        // Concerns the whole way down, not just the next square: with the white king on e3 the
        // pawn could still step to e4, yet it counts as blocked. White men other than the king
        // don't block, and a capture opens a new path that is followed in turn.
        bool blocked;
    } kCases[] = {
        {"a black man in front", "7k/8/8/4p3/4n3/8/8/K7 w", true},
        {"an open file", "7k/8/8/4p3/8/8/8/K7 w", false},
        {"a white rook in front does not block", "7k/8/8/4p3/4R3/8/8/K7 w", false},
        {"the white king blocks", "7k/8/8/4p3/8/4K3/8/8 w", true},
        {"a capture beside the path runs on", "7k/8/8/4p3/3Nn3/8/8/K7 w", false},
        {"the capture leads onto a blocked path", "7k/8/8/4p3/3Nn3/3b4/8/K7 w", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        EXPECT_EQ(IsBlackPawnBlockedForGood(pos.Board(), 4, 4), c.blocked);  // e5
    }
}

// ---------------------------------------------------------------- guard and promotion tests

TEST(GuardAndPromotionTests, SquareGuardedByBlack) {
    TestPosition pos("7k/8/5n2/8/8/8/6R1/K7 w", 5);
    TChessboard& b = pos.Board();
    // Arguments are file and rank, so 6, 7 is g8. The king's nearness doesn't count where White
    // covers the square, and the knight on f6 has to supply the guard.
    EXPECT_TRUE(IsSquareGuardedByBlack(b, 6, 7)) << "g8: next to the king, White covers it, the knight reaches it";
    EXPECT_TRUE(IsSquareGuardedByBlack(b, 7, 6)) << "h7: the king alone, White does not cover it";
    EXPECT_TRUE(IsSquareGuardedByBlack(b, 7, 7)) << "the king's own square";
    // The rook bears on g7 just as it does on g8, but the knight on f6 doesn't reach g7, so
    // nothing makes up for the king.
    EXPECT_FALSE(IsSquareGuardedByBlack(b, 6, 6)) << "g7: covered by the rook, no knight";
}

TEST(GuardAndPromotionTests, MoveAbandonsThePromotionSquare) {
    const struct {
        const char* about;
        const char* fen;  // the white pawn on e7 promotes on e8
        const char* from;
        const char* to;
        bool abandons;
    } kCases[] = {
        {"the rook guarding along the eighth rank goes down its file", "r6k/4P3/8/8/8/8/8/K7 b", "a8", "a5", true},
        {"the same rook along the eighth rank, the way to e8 still clear", "r6k/4P3/8/8/8/8/8/K7 b", "a8", "b8", false},
        {"a rook below the pawn on its file, moving along it", "7k/4P3/8/8/8/4r3/8/K7 b", "e3", "e2", true},
        {"the only guard, a knight", "7k/4P3/3n4/8/8/8/8/K7 b", "d6", "b5", true},
        {"a knight beside another guard", "r6k/4P3/3n4/8/8/8/8/K7 b", "d6", "b5", false},
        {"a king move", "4k3/4P3/8/8/8/8/8/K7 b", "e8", "d7", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        // The move is handed over without being played, so the board still shows the man on its
        // old square. The last argument is the pawn's square e7, not the promotion square e8.
        EXPECT_EQ(DoesBlackMoveAbandonPromotionSquare(pos.Board(), TMove{Sq(c.from), Sq(c.to), 0, 0}, Sq("e7")),
                  c.abandons);
    }
}

// Both numbers are 0 when the move doesn't pay. Otherwise the second is highest when nobody takes
// and drops when an exchange follows. Taking the rook on c1 gives the same {1, 8} as an
// undisturbed push, so the captured man adds nothing.
TEST(GuardAndPromotionTests, BlackPromotionValue) {
    const struct {
        const char* about;
        const char* fen;  // the black pawn on d2
        const char* target;
        TPromotionValue value;
    } kCases[] = {
        {"nobody takes on d1", "7k/8/8/8/8/8/3p4/K7 b", "d1", {1, 8}},
        {"a rook takes, a black rook retakes", "3r3k/8/8/8/8/8/3p4/K5R1 b", "d1", {1, 4}},
        {"queen and king take, a knight retakes", "7k/8/8/8/8/8/2Kp1n2/6Q1 b", "d1", {1, 5}},
        {"knight and king take, a queen retakes", "3q3k/8/8/8/8/8/1NKp4/8 b", "d1", {0, 0}},
        {"rook and king take, a rook retakes: an even trade gains nothing", "3r3k/8/8/8/8/8/2Kp4/6R1 b", "d1", {0, 0}},
        {"in check from c1: the push does not count", "2k5/8/8/8/8/8/3p4/2R4K b", "d1", {0, 0}},
        {"in check from c1: taking the checker does", "2k5/8/8/8/8/8/3p4/2R4K b", "c1", {1, 8}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        const uint8_t t = Sq(c.target);
        // A full copy taken before the call, because the evaluation may alter the board while it
        // works and has to undo that. The comparisons below need the old state.
        const TChessboard before = pos.Board();
        // File 3, rank 1 is the pawn on d2; the target follows, either d1 for the push or c1 for
        // the capture.
        EXPECT_EQ(EvaluateBlackPromotionMove(pos.Board(), 3, 1, FileOf(t), RankOf(t)), c.value);
        EXPECT_EQ(std::memcmp(before.m_aBoard, pos.Board().m_aBoard, 64), 0) << "the position is restored";
        // The piece counts are kept apart from the squares, so an undo that put back only the
        // squares would pass the check above and fail here.
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, pos.Board().m_aPieceCounts, 10), 0);
    }
}

// ---------------------------------------------------------------- line geometry

TEST(LineGeometryTests, SecondStepOfABlackPiece) {
    // Rook a1, knight b1: the only first step is to a2 (a white knight).
    TestPosition free("7k/8/8/8/8/8/N7/rn5K w", 5);
    // The first pair is where the piece stands, the second the square of its first step. That step
    // may be a capture, and going back to a1 isn't a second step.
    EXPECT_TRUE(CanBlackPieceStepOrthogonallyAgain(free.Board(), 0, 0, 0, 1)) << "on to a3 or b2";
    TestPosition shut("7k/8/8/8/8/p7/Np6/rn5K w", 5);
    EXPECT_FALSE(CanBlackPieceStepOrthogonallyAgain(shut.Board(), 0, 0, 0, 1)) << "a3 and b2 hold black men";
    // Bishop a8 in the corner: only the squares onward from b7 count.
    TestPosition corner("b6k/8/p1p5/8/8/8/8/K7 w", 5);
    EXPECT_TRUE(CanBlackPieceStepDiagonallyAgain(corner.Board(), 0, 7, 1, 6)) << "c8 is free";
    TestPosition closed("b1n4k/8/p1p5/8/8/8/8/K7 w", 5);
    // The knight on c8 closes the last way on from b7. The corner a8 is where the bishop came from
    // and doesn't help.
    EXPECT_FALSE(CanBlackPieceStepDiagonallyAgain(closed.Board(), 0, 7, 1, 6));
    // Rook e7 pinned by the rook e6 it would step onto: only the file counts,
    // and beyond e6 the pawn e5 stands.
    TestPosition pinned("4k3/4r3/4R3/4p3/8/8/8/K7 w", 5);
    // The pin is taken as it stands before the step. Although e6 holds the pinning rook, the
    // squares beside the file stay excluded, and the black pawn on e5 shuts the file itself.
    EXPECT_FALSE(CanBlackPieceStepOrthogonallyAgain(pinned.Board(), 4, 6, 4, 5)) << "d7, f7, d6, f6 leave the pin";
    TestPosition pinnedFree("4k3/4r3/4R3/8/8/8/8/K7 w", 5);
    EXPECT_TRUE(CanBlackPieceStepOrthogonallyAgain(pinnedFree.Board(), 4, 6, 4, 5)) << "on to e5 along the pin";
}

TEST(LineGeometryTests, QueenTakesTheFileOfASquare) {
    const struct {
        const char* about;
        const char* fen;  // the white queen on d1 or f1, T = f5
        const char* queen;
        // Asks for a move that newly brings the queen to bear on the file. A queen already there
        // with nothing between gives false; with one man between it is true if that man is White's
        // or can be taken unprotected.
        bool takes;
    } kCases[] = {
        {"along the first rank to f1", "K6k/8/8/8/8/8/8/3Q4 w", "d1", true},
        {"f1 covered by a knight: diagonally to f3", "K6k/8/8/8/8/6n1/8/3Q4 w", "d1", true},
        {"f3 next to the black king as well", "K7/8/8/8/8/6n1/6k1/3Q4 w", "d1", false},
        {"on the file, one white man between", "K6k/8/8/8/8/5N2/8/5Q2 w", "f1", true},
        {"on the file, one protected black man between", "K6k/8/8/8/4p3/5n2/8/5Q2 w", "f1", false},
        {"on the file, nothing between", "K6k/8/8/8/8/8/8/5Q2 w", "f1", false},
        {"on the file, one unprotected black man between", "K6k/8/8/8/8/5n2/8/5Q2 w", "f1", true},
        {"pinned on its file: not along the rank; the diagonal blocked", "3r3k/8/8/8/8/4N3/3Q4/3K4 w", "d2", false},
        {"the same queen unpinned goes along the rank", "3r3k/8/8/8/8/4N3/3Q4/K7 w", "d2", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        // 5, 4 is T on f5. In the third row f1 and f3 are both next to the king on g2, so neither
        // way onto the file is left.
        EXPECT_EQ(CanWhiteQueenTakeFileInOneMove(pos.Board(), 5, 4, Sq(c.queen)), c.takes);
    }
    TestPosition same("K6k/8/8/8/8/8/8/5Q2 w", 5);
    // The queen and T are both on f1, and the special case has to give false before any line is
    // looked at.
    EXPECT_FALSE(CanWhiteQueenTakeFileInOneMove(same.Board(), 5, 0, Sq("f1"))) << "Q on T";
    // The rank test is the same with files and ranks exchanged: Qa4 to the
    // fifth rank of e5 by a4-a5.
    TestPosition rank("K6k/8/8/8/Q7/8/8/8 w", 5);
    EXPECT_TRUE(CanWhiteQueenTakeRankInOneMove(rank.Board(), 4, 4, Sq("a4")));
}

// ---------------------------------------------------------------- orderings

std::vector<int> Scores(const std::vector<TMove>& moves) {
    std::vector<int> s;
    for (const TMove& m : moves) s.push_back(uint8_t(m.m_chScore));
    return s;
}

TEST(MoveOrderings, SignedAndUnsignedScores) {
    auto moves = [](std::vector<int> scores) {
        std::vector<TMove> v;
        // The score goes through an unsigned byte into the signed field: 248 is stored as -8, 252
        // as -4 and 128 as -128.
        for (int s : scores) v.push_back(TMove{1, 2, 0, int8_t(uint8_t(s))});
        return v;
    };
    std::vector<TMove> a = moves({127, 248, 0, 252});
    SortMoveRecords(a.data(), a.data() + a.size());
    // Ascending by signed value: -8, -4, 0, 127. The same bytes sorted as unsigned below give 0,
    // 127, 248, 252, so the two functions can't be exchanged.
    EXPECT_EQ(Scores(a), (std::vector<int>{248, 252, 0, 127}));
    std::vector<TMove> b = moves({127, 248, 0, 252});
    SortMovesBySortKey(b.data(), b.data() + b.size());
    EXPECT_EQ(Scores(b), (std::vector<int>{0, 127, 248, 252}));
    std::vector<TMove> c = moves({128, 127});
    SortMoveRecords(c.data(), c.data() + c.size());
    EXPECT_EQ(Scores(c), (std::vector<int>{128, 127}));
    // Runs on the result of the signed sort. 128 and 127 lie on either side of the sign change, so
    // this smallest pair must swap places.
    SortMovesBySortKey(c.data(), c.data() + c.size());
    EXPECT_EQ(Scores(c), (std::vector<int>{127, 128}));
    std::vector<TMove> one = moves({5});
    SortMoveRecords(one.data(), one.data() + 1);
    // Begin and end are equal here: an empty range must be accepted and leave the single record
    // untouched.
    SortMoveRecords(one.data(), one.data());
    EXPECT_EQ(Scores(one), std::vector<int>{5});
}

TEST(MoveOrderings, MovesOfASetFirst) {
    // The promotion kind is part of what identifies a move: 12 to 28 as a queen is in the set,
    // while the same squares with a rook must stay behind.
    const TMoveSet set{TMove{8, 16, 0, 0}, TMove{12, 28, KIND_QUEEN, 0}};
    std::vector<TMove> moves{{1, 2, 0, 0}, {12, 28, KIND_QUEEN, 0}, {3, 4, 0, 0}, {8, 16, 0, 0}, {12, 28, KIND_ROOK, 0}};
    SortMovesInSetFirst(moves.data(), moves.data() + moves.size(), set);
    // Only the grouping is checked, with the two members in front and the three others after them.
    // The order inside either group is left open.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(set.count(moves[i]), 1u);
    for (size_t i = 2; i < moves.size(); ++i) EXPECT_EQ(set.count(moves[i]), 0u);
    std::vector<TMove> none{{1, 2, 0, 0}, {3, 4, 0, 0}};
    // With no member in the range there is no front group to build, and the call must cope with
    // that.
    SortMovesInSetFirst(none.data(), none.data() + none.size(), set);
    EXPECT_EQ(none.size(), 2u);
}

}  // namespace
