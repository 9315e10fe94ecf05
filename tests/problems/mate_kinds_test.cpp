// Mate kinds, check states, the no-mate text and White's mating moves and
// threats, on small positions.
#include "problems/mate_kinds.h"

#include <gtest/gtest.h>

#include "problems/board_fixture.h"

namespace {

// With kings on a1 and c1 and a rook on a8, the rook covers a2 and the white king b1 and b2, each
// once, so the mate is ideal. A knight on d3 covers b2 a second time, and the kind drops to a
// plain mate.
TEST(MateKinds, ClassifiesTheMatesOfTheBlackKing) {
    struct Row {
        const char* fen;
        uint8_t kind;
        const char* why;
    } rows[] = {
        {"4R1k1/5ppp/8/8/8/8/1B6/1K6 b - - 0 1", MATE_KIND_MODEL, "back rank with an idle bishop that pins nothing"},
        {"4R1k1/5ppp/8/8/8/8/8/1K6 b - - 0 1", MATE_KIND_MODEL, "back rank, the white king idle"},
        {"R7/8/8/8/8/8/8/k1K5 b - - 0 1", MATE_KIND_IDEAL, "every white man guards a square of the field once"},
        {"R7/8/8/8/8/3N4/8/k1K5 b - - 0 1", MATE_KIND_CHECKMATE, "b2 is covered twice"},
        {"k1R5/pp6/1N6/8/8/7B/8/7K b - - 0 1", MATE_KIND_MODEL, "a pure double check with idle men"},
        {"3rk1nR/3pQp2/3K4/8/8/8/8/8 b - - 0 1", MATE_KIND_IDEAL, "the idle rook's pin keeps the knight off the queen"},
        // A line check from afar: the idle bishop's pin keeps the knight
        // from stepping between (Nb8, Nd8), or pins a pawn that could not.
        {"k6R/8/1Kn5/8/8/5B2/8/8 b - - 0 1", MATE_KIND_IDEAL, "the pin stops an interposition on the check line"},
        {"k6R/8/1Kp5/8/8/5B2/8/8 b - - 0 1", MATE_KIND_MODEL, "the pinned pawn could not interpose anyway"},
        {"4k3/8/4K3/8/8/8/8/R7 b - - 0 1", MATE_KIND_NONE, "no check"},
        {"R3k3/8/8/8/8/8/8/4K3 b - - 0 1", MATE_KIND_NONE, "a check with a flight"},
    };
    for (const Row& r : rows) {
        TBoardFixture f(r.fen);
        EXPECT_EQ(GetCheckmateKind(f.board, true), r.kind) << r.why;
        // With false the answer only tells mate from no mate: model and ideal mates both give 1.
        EXPECT_EQ(GetCheckmateKind(f.board, false), r.kind == MATE_KIND_NONE ? 0 : 1) << r.why;
    }
}

TEST(MateKinds, WhiteMatedIsAPlainMateAndChecksAreCounted) {
    TBoardFixture mated("8/8/8/8/8/8/r7/r3K1k1 w - - 0 1");
    EXPECT_EQ(GetCheckmateKind(mated.board, true), MATE_KIND_CHECKMATE);
    EXPECT_EQ(GetCheckState(mated.board), 1);
    // The knight on b6 and the rook on c8 both attack a8, hence two checkers.
    TBoardFixture doubleCheck("k1R5/pp6/1N6/8/8/7B/8/7K b - - 0 1");
    EXPECT_EQ(GetCheckState(doubleCheck.board), 2);
    TBoardFixture quiet("4k3/8/4K3/8/8/8/8/R7 b - - 0 1");
    EXPECT_EQ(GetCheckState(quiet.board), 0);
}

TEST(MateKinds, NoMateTextListsTheDefencesOfTheLastMove) {
    // The rook checks along the eighth rank and Black's own pawn fills g7, so h7 is the only
    // flight. The text stays empty until no half-moves are left, so the counter is set to 0 only
    // after the first call.
    TBoardFixture oneDefence("R6k/6p1/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(NoMateText(oneDefence.board, 1), "") << "half-moves are left";
    oneDefence.board.m_shPliesLeft = 0;
    EXPECT_EQ(NoMateText(oneDefence.board, 1), "Last move, no mate. Defence: Kh8-h7");
    TBoardFixture twoDefences("R6k/8/8/8/8/8/8/4K3 b - - 0 1");
    twoDefences.board.m_shPliesLeft = 0;
    EXPECT_EQ(NoMateText(twoDefences.board, 1), "Last move, no mate. Defences: Kh8-h7, Kh8-g7");
    // White gives no check here, so no defence is listed and the text ends with the blank.
    TBoardFixture noCheck("7k/8/8/8/8/8/8/R3K3 b - - 0 1");
    noCheck.board.m_shPliesLeft = 0;
    EXPECT_EQ(NoMateText(noCheck.board, 1), "Last move, no mate. ");
}

TEST(MateKinds, MatingMovesStopAtTheFirstLengthThatHasAny) {
    TBoardFixture f("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    TMatingMovesMap map;
    EXPECT_EQ(CollectMatingMoves(f.board, 3, map), 1);
    ASSERT_EQ(map.size(), 1u);
    // The key is checked before map[1] is read, since operator[] would add an empty entry for a
    // missing length.
    ASSERT_EQ(map.count(1), 1u);
    EXPECT_EQ(map[1].m_vItems.front().m_sText, "Rh1-h8");
}

TEST(MateKinds, ThreatsAfterAPassOrAfterAQuietMove) {
    TBoardFixture inCheck("k7/8/1K6/8/8/8/8/R7 b - - 0 1");
    TMatingMovesMap map;
    EXPECT_EQ(CollectRepliesMatedWithin(inCheck.board, 7, map), 0);
    EXPECT_TRUE(map.empty());

    TBoardFixture quiet("k7/8/1K6/8/8/8/7R/8 w - - 0 1");
    // After Rh2-h7 the black king can only go to b8, and Rh7-h8 then mates it there.
    EXPECT_EQ(FindThreatsAfterMove(quiet.board, MoveOf("h2", "h7"), map), 1);
    std::string text;
    FormatThreatsText(text, map, false, 1);
    EXPECT_EQ(text, "threat: Rh7-h8 (#1)");
    text.clear();
    FormatThreatsText(text, map, true, 1);
    EXPECT_EQ(text, "; threat: Rh7-h8 (#1)");
    map.clear();
    EXPECT_EQ(FindThreatsAfterMove(quiet.board, MoveOf("h2", "h8"), map), 0) << "a mating move threatens nothing";
    // The same move gave a threat above. Now it uses up the one half-move left, and none remains
    // for the mating move.
    quiet.board.m_shPliesLeft = 1;
    EXPECT_EQ(FindThreatsAfterMove(quiet.board, MoveOf("h2", "h7"), map), 0) << "one half-move left";
}

TEST(MateKinds, SolutionTextsCarryTheMateKind) {
    // From a8 the rook covers d8 and f8, and the king on e6 covers d7, e7 and f7. Each square is
    // guarded once and both white men take part, so the mate is ideal.
    TBoardFixture f("4k3/8/4K3/8/8/8/8/R7 w - - 0 1");
    EXPECT_EQ(GetMoveMateKind(f.board, MoveOf("a1", "a8")), MATE_KIND_IDEAL);
    EXPECT_EQ(FormatSolutionMovesWithKinds(f.board, {MoveOf("a1", "a8")}, false), "Ra1-a8x ideal mate");
    EXPECT_EQ(FormatSolutionMovesWithKinds(f.board, {}, true), "no solution");
}

}  // namespace
