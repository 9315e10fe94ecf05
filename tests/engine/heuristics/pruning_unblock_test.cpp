// The SH_DONTLETFIGUREUNBLOCK row of the pruning test: its head, the walk
// over the context's fixed squares, the walk that follows the listed figures
// from board to board, and the predicates the row asks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/support/search_test_support.h"

namespace {

uint8_t Sq(const char* s) { return SquareOf(unsigned(s[0] - 'a'), unsigned(s[1] - '1')); }

// Lists the figures on `squares` on the root position (Black to move) in
// the given form.
void ListFigures(TChessboard& root, const std::vector<const char*>& squares, bool perBoard) {
    TSearchContext& ctx = *root.m_pSearchContext;
    ctx.m_byDLFUCount = uint8_t(squares.size());
    ctx.m_bDLFUPerBoard = perBoard;
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t s = i < squares.size() ? Sq(squares[i]) : NO_SQUARE;
        ctx.m_aDLFUSquares[i] = s;
        root.m_aDLFUBoardSquares[i] = s;
    }
}

// What the row does with the reply: cuts it (a doubtful cut recording the
// heuristic), keeps it (the whole test ends with keep), or passes it on to
// the later rows (which may still cut for their own reasons).
enum class Row { Cut, Keep, Pass };

struct UnblockCase {
    const char* about;
    const char* fen;  // Black to move
    std::vector<const char*> listed;
    std::vector<const char*> line;  // ends with the black reply judged
    Row row;
    bool marked = false;  // bit 0x80 on the reply
    bool strictEdge = false;  // SH_KEEPKINGONTHEEDGE in its strict form beside the list
};

void CheckUnblock(const UnblockCase& c, bool perBoard, uint16_t plies = 8) {
    SCOPED_TRACE(std::string(c.about) + (perBoard ? " (per board)" : " (context list)"));
    TestPosition pos(c.fen, plies);
    pos.Board().m_nHeuristics = SH_DONTLETFIGUREUNBLOCK | (c.strictEdge ? uint32_t(SH_KEEPKINGONTHEEDGE) : 0u);
    pos.Board().m_pSearchContext->m_bKeepKingOnEdgeStrict = c.strictEdge;
    ListFigures(pos.Board(), c.listed, perBoard);
    TChessboard* after = PlayLine(pos.Board(), c.line);
    TSearchContext& ctx = *after->m_pSearchContext;
    TMove reply = after->m_LastMove;
    reply.m_byPromotion = 0;
    ctx.m_nDoubtfulReason = 77;
    const int8_t plain = PruneBySpecialHeuristics(*after, &reply);
    EXPECT_EQ((reply.m_byPromotion & 0x80) != 0, c.marked);
    EXPECT_EQ(PruneBySpecialHeuristicsRecordingReason(*after), plain);
    const bool rowCut = plain == PRUNE_DOUBTFUL && ctx.m_nDoubtfulReason == int32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(rowCut, c.row == Row::Cut);
    if (c.row == Row::Keep) {
        EXPECT_EQ(plain, PRUNE_KEEP);
    }
    EXPECT_EQ(ctx.m_byPruningNesting, 0);
}

// ---------------------------------------------------------------- head

TEST(PruningUnblock, WhiteWithoutFiguresIsCutUnlessAPawnIsFarOn) {
    const UnblockCase kCases[] = {
        {"pawns no further than the fourth rank", "7k/6pp/8/8/8/P7/8/K7 b", {}, {"h7h6"}, Row::Cut},
        {"a pawn on the fifth rank, a black figure that can move", "7k/6pp/8/P7/8/8/n7/K7 b", {}, {"h7h6"},
         Row::Cut},
        {"a pawn on the fifth rank, no black man that can move but pawns", "k7/ppK5/8/P7/8/8/8/8 b", {}, {"b7b6"},
         Row::Pass},
        {"a pawn on the sixth rank", "7k/6pp/P7/8/8/8/n7/K7 b", {}, {"h7h6"}, Row::Pass},
    };
    for (const UnblockCase& c : kCases) CheckUnblock(c, false);
}

// ---------------------------------------------------------------- context list

TEST(PruningUnblock, ContextListCutsAFigureLeavingItsSquare) {
    const UnblockCase kCases[] = {
        {"the rook leaves for a square White does not attack", "6rk/8/8/8/8/8/8/KR6 b", {"g8"}, {"g8g4"},
         Row::Cut},
        {"the rook goes where White takes it and Black cannot retake", "6rk/8/8/8/8/8/8/KR6 b", {"g8"}, {"g8b8"},
         Row::Pass},
        {"the rook goes where White attacks it but Black guards it", "6rk/4b3/8/8/8/8/8/K4R2 b", {"g8"}, {"g8f8"},
         Row::Cut},
        {"the rook takes a white knight White can retake", "6rk/8/8/8/8/8/6N1/KR4R1 b", {"g8"}, {"g8g2"},
         Row::Cut},
        {"an unlisted figure moves", "6rk/8/8/8/8/8/8/KR4n1 b", {"g8"}, {"g1e2"}, Row::Pass},
        {"White mates at once along the opened rank", "5r1k/6pp/8/8/8/8/8/R6K b", {"f8"}, {"f8f2"}, Row::Keep},
        {"a piece that entered the listed square earlier in the line", "6rk/8/8/8/8/8/8/KR6 b", {"g8"},
         {"g8g7", "a1a2", "g7g8", "a2a1", "g8g4"}, Row::Pass},
    };
    for (const UnblockCase& c : kCases) CheckUnblock(c, false);
}

// ---------------------------------------------------------------- per board

TEST(PruningUnblock, PerBoardRookAndQueenBranch) {
    const UnblockCase kCases[] = {
        {"a rook stepping next to its listed square", "6rk/8/8/8/8/8/8/KR6 b", {"g8"}, {"g8f8"}, Row::Pass},
        {"a rook going into a corner without a capture", "7k/8/8/8/r7/8/8/1R4K1 b", {"a4"}, {"a4a8"}, Row::Pass},
        {"a rook going into a corner to take a white knight", "N6k/8/8/8/r7/8/8/1R4K1 b", {"a4"}, {"a4a8"},
         Row::Cut},
        {"a rook going where a white pawn takes it is only marked", "6rk/8/8/8/8/5P2/8/KR6 b", {"g8"}, {"g8g4"},
         Row::Pass, true},
        {"an even balance: no check chain, no threat", "6rk/8/8/8/8/8/8/KR6 b", {"g8"}, {"g8g4"}, Row::Cut},
        {"a figure that does not move is never examined", "6rk/8/8/8/8/8/7p/KR6 b", {"g8"}, {"h2h1q"},
         Row::Pass},
        // The king in the corner behind a white rook on g7 that a rook on the
        // g-file holds (past one man), with a bishop further along the
        // diagonal: the battery holds the king whatever the listed rook does.
        {"the corner battery", "r6k/6R1/8/8/6p1/2B5/8/6RK b", {"a8"}, {"a8a4"}, Row::Pass},
        {"the same without the bishop behind the rook", "r6k/6R1/8/8/6p1/8/8/6RK b", {"a8"}, {"a8a4"}, Row::Cut},
        {"the same with the second rook off the g-file", "r6k/6R1/8/8/6p1/2B5/8/R6K b", {"a8"}, {"a8c8"},
         Row::Cut},
    };
    for (const UnblockCase& c : kCases) CheckUnblock(c, true);
}

TEST(PruningUnblock, PerBoardOtherFigures) {
    const UnblockCase kCases[] = {
        {"a knight going to the edge without a capture", "6nk/8/8/8/8/8/8/KR6 b", {"g8"}, {"g8h6"}, Row::Pass},
        {"a knight a white pawn can take, no capture: only marked", "7k/5n2/8/2P5/8/8/8/KR6 b", {"f7"}, {"f7d6"},
         Row::Pass, true},
        {"a knight free in the centre with nothing to show for White", "7k/5n2/8/8/8/8/8/KR6 b", {"f7"},
         {"f7e5"}, Row::Cut},
        {"a bishop stepping next to its listed square", "7k/5b2/8/8/8/8/8/KR6 b", {"f7"}, {"f7e6"}, Row::Pass},
        {"the bishop going two squares away", "7k/5b2/8/8/8/8/8/KR6 b", {"f7"}, {"f7d5"}, Row::Cut},
        {"a bishop going to the edge without a capture", "7k/5b2/8/8/8/8/8/KR6 b", {"f7"}, {"f7h5"}, Row::Pass},
        {"a bishop taking a white knight on the edge", "7k/5b2/8/7N/8/8/8/KR6 b", {"f7"}, {"f7h5"}, Row::Cut},
        // With the king kept on the edge in the strict form, an unlisted black
        // rook is free to defend anyway.
        {"an unlisted black rook beside the strict edge heuristic", "r6k/5n2/8/8/8/8/8/KR6 b", {"f7"}, {"f7e5"},
         Row::Pass, false, true},
        {"the same rook under the plain list", "r6k/5n2/8/8/8/8/8/KR6 b", {"f7"}, {"f7e5"}, Row::Cut},
    };
    for (const UnblockCase& c : kCases) CheckUnblock(c, true);
}

// The key bishop a1 aims at the king h8 past the black rook d4 it holds. The
// listed knight, the rook's only guard, steps onto the same diagonal in
// front of the king: the row lets it go. Without the held rook it is the
// free knight of any other line.
TEST(PruningUnblock, AKnightBlockingTheKeyFigureLine) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the rook held by the key figure" : "no held piece");
        TestPosition pos("7k/8/8/5n2/3r4/8/8/B6K b", 8);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYWHITEFIGURE;
        TSearchContext& ctx = *root.m_pSearchContext;
        ctx.m_byKeyWhiteFigureSquare = Sq("a1");
        ctx.m_bKeyWhiteFigureIsRook = false;
        ctx.m_byKeyPinnedSquare = held ? Sq("d4") : NO_SQUARE;
        ListFigures(root, {"f5"}, true);
        TChessboard* after = PlayLine(root, {"f5g7"});
        ASSERT_NE(after, nullptr);
        ctx.m_nDoubtfulReason = 77;
        const int8_t verdict = PruneBySpecialHeuristicsRecordingReason(*after);
        EXPECT_EQ(verdict == PRUNE_DOUBTFUL && ctx.m_nDoubtfulReason == int32_t(SH_DONTLETFIGUREUNBLOCK), !held);
    }
}

// White ahead by a figure, its queen on the board, the king on the edge and
// no black heavy piece: the listed bishop is let go for the other replies
// of the position before the reply, unless White's last move took something.
TEST(PruningUnblock, AFigureLetGoWhenWhiteIsAhead) {
    struct Case {
        const char* about;
        std::vector<const char*> line;
        bool letGo;
    } const kCases[] = {
        {"White's last move quiet", {"h7h6", "b1b3", "g7g6", "d1d2", "f2c5"}, true},
        {"White's last move a capture", {"h7h6", "d1d2", "g7g6", "b1b3", "f2c5"}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos("7k/6pp/8/8/8/1n6/5b2/KQ1R4 b", 12);
        pos.Board().m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
        ListFigures(pos.Board(), {"f2"}, true);
        TChessboard* after = PlayLine(pos.Board(), c.line);
        ASSERT_NE(after, nullptr);
        ASSERT_EQ(after->m_pParent->m_aDLFUBoardSquares[0], Sq("f2"));
        TSearchContext& ctx = *after->m_pSearchContext;
        ctx.m_nDoubtfulReason = 77;
        const int8_t verdict = PruneBySpecialHeuristicsRecordingReason(*after);
        EXPECT_FALSE(verdict == PRUNE_DOUBTFUL && ctx.m_nDoubtfulReason == int32_t(SH_DONTLETFIGUREUNBLOCK));
        EXPECT_EQ(after->m_pParent->m_aDLFUBoardSquares[0], c.letGo ? NO_SQUARE : Sq("f2"));
    }
}

// A figure White has just freed on the previous board is let go for the
// other replies of that position: the row writes P1's list, nothing else.
TEST(PruningUnblock, ProbesLeaveTheBoardAsTheyFoundIt) {
    TestPosition pos("6rk/6pp/8/8/8/8/8/KQ4R1 b", 8);
    pos.Board().m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
    ListFigures(pos.Board(), {"g8"}, true);
    TChessboard* after = PlayLine(pos.Board(), {"g8f8"});
    after->m_aDLFUBoardSquares[0] = Sq("c8");  // judged as if the rook had gone far
    const TChessboard before = *after;
    PruneBySpecialHeuristics(*after);
    EXPECT_EQ(std::memcmp(before.m_aBoard, after->m_aBoard, 64), 0);
    EXPECT_EQ(std::memcmp(before.m_aPieceCounts, after->m_aPieceCounts, sizeof before.m_aPieceCounts), 0);
    EXPECT_EQ(after->m_pSearchContext->m_byPruningNesting, 0);
}

// ---------------------------------------------------------------- predicates

TEST(PruningUnblock, WhiteHeavyPieceLine) {
    struct Case {
        const char* fen;
        const char* square;
        bool onLine;
    };
    const Case kCases[] = {
        {"7k/8/8/8/8/8/8/R6K w", "a5", true},           // open file
        {"7k/8/8/p7/8/p7/8/R6K w", "a6", false},        // two men between
        {"7k/8/8/8/8/p7/8/R6K w", "a6", true},          // one man between
        {"7k/8/8/8/8/8/8/R6K w", "b2", false},          // neither file nor rank
        {"7k/8/8/8/3Q4/8/8/7K w", "g4", true},          // a queen on the rank
        {"7k/8/8/8/3B4/8/8/7K w", "g4", false},         // a bishop is no heavy piece
    };
    for (const Case& c : kCases) {
        TestPosition pos(c.fen, 3);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsOnWhiteHeavyPieceLine(pos.Board(), FileOf(s), RankOf(s)), c.onLine) << c.fen << " " << c.square;
    }
}

TEST(PruningUnblock, OnlyBlackMoveExceptQuietLineMoves) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        const char* reply;
        bool only;
    };
    const Case kCases[] = {
        {"the king is shut in, the rook has quiet moves only", "7k/5K2/6Q1/8/8/8/r7/8 b", "a2g2", true},
        {"a pawn can still step", "7k/5K2/6Q1/2p5/8/8/r7/8 b", "a2g2", false},
        {"the rook can take a white man", "7k/5K2/6Q1/8/8/8/r5B1/8 b", "a2a3", false},
        {"a knight move counts", "7k/5K2/6Q1/8/8/8/r7/n7 b", "a2g2", false},
        {"Black in check", "7k/5K2/8/8/8/8/r7/7Q b", "h8g8", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        TMove reply{Sq(c.reply), Sq(c.reply + 2), 0, 0};
        EXPECT_EQ(IsOnlyBlackMoveExceptQuietLineMoves(pos.Board(), reply), c.only);
    }
}

TEST(PruningUnblock, CheckChains) {
    struct Case {
        const char* about;
        const char* fen;  // White to move
        bool uncapturable;  // HasForcedMateByUncapturableChecks(7)
        bool byChecks;      // CanWhiteForceMateByChecks
    };
    const Case kCases[] = {
        {"a mate in one", "6k1/5ppp/8/8/8/8/8/R6K w", true, true},
        {"checks the king simply walks away from", "8/8/3k4/8/8/8/8/R6K w", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        EXPECT_EQ(HasForcedMateByUncapturableChecks(pos.Board(), 7), c.uncapturable);
        EXPECT_EQ(CanWhiteForceMateByChecks(pos.Board()), c.byChecks);
    }
    // One half-move left: the uncapturable chain is only its mate in one,
    // the chain of the check branch is nothing at all.
    TestPosition one("7k/5K2/8/8/8/8/1R6/R7 w", 1);
    EXPECT_TRUE(HasForcedMateByUncapturableChecks(one.Board(), 7));
    EXPECT_FALSE(CanWhiteForceMateByChecks(one.Board()));
}

TEST(PruningUnblock, MateInTwoByCaptureOnSquare) {
    struct Case {
        const char* about;
        const char* fen;  // White to move
        const char* square;
        bool mates;
    };
    const Case kCases[] = {
        {"the capture mates", "6rk/7p/8/8/8/8/6R1/6RK w", "g8", true},
        {"nothing captures there", "6rk/6pp/8/8/8/8/8/5R1K w", "g8", false},
        {"the capture leaves Black stalemated", "7k/8/6QK/8/8/8/8/6r1 w", "g1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(IsMateInTwoByCaptureOnSquare(pos.Board(), Sq(c.square)), c.mates);
    }
}

TEST(PruningUnblock, WhitePiecesCapturingAroundTheBlackKing) {
    TestPosition pos("7k/8/8/8/8/8/8/K5RR w", 3);
    // Both rooks reach neighbours of h8 (g-file, h-file); each counts once.
    EXPECT_EQ(CountWhitePiecesCapturingAroundBlackKing(pos.Board()), 2);
    TestPosition far("7k/8/8/8/8/8/8/KR6 w", 3);
    EXPECT_EQ(CountWhitePiecesCapturingAroundBlackKing(far.Board()), 0);
}

TEST(PruningUnblock, PromotionAndPawnRaceResources) {
    struct Case {
        const char* about;
        const char* fen;  // White to move
        uint16_t plies;
        const char* square;
        bool holds;
    };
    const Case kSecured[] = {
        {"the retake leaves the seventh-rank pawn free", "7k/1P6/8/4p3/3n4/8/8/3R3K w", 5, "d4", true},
        {"no pawn on the seventh rank", "7k/8/1P6/4p3/3n4/8/8/3R3K w", 5, "d4", false},
        {"Black holds the promotion square", "7k/1P6/2n5/4p3/3n4/8/8/3R3K w", 5, "d4", false},
        {"no time left to promote", "7k/1P6/8/4p3/3n4/8/8/3R3K w", 1, "d4", false},
    };
    for (const Case& c : kSecured) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(CanWhiteSecurePromotionNearSquare(pos.Board(), Sq(c.square)), c.holds);
    }
    const Case kRunaway[] = {
        {"a pawn the king cannot catch", "7k/8/8/8/8/8/P7/K7 w", 5, "e4", true},
        {"White still has a figure", "7k/8/8/8/8/8/P7/K5N1 w", 5, "e4", false},
        {"a white pawn could take on the square", "7k/8/8/8/8/8/P7/K7 w", 5, "b3", false},
        {"the black king catches the pawn", "1k6/8/8/8/8/8/P7/K7 w", 5, "e4", false},
    };
    for (const Case& c : kRunaway) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(HasRunawayWhitePawnAgainstLoneFigure(pos.Board(), Sq(c.square)), c.holds);
    }
}

}  // namespace
