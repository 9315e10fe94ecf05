// Answers to a double attack and White's answers to a black promotion.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/detail/careful_mode.h"
#include "engine/predicates/double_attack.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/promotion_answers.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Runs tables of positions through the black-move generators, the in-place attack trial, the
// king-step double attack and the routines that list, score and vet White's answers to a promoting
// pawn. Each row holds a FEN and the expected text, flag or score, and gets its own TestBoard. The
// routine is mostly called through Unchanged, which hands back the lambda's result, and the row's
// name is printed on failure.
TEST(DoubleAttack, BlackMovesOntoASquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* expected;
    };
    // In the first two rows bishop b5 and rook e1 both check e8, so only the king may move: f8 is
    // free, while d7 lies on the bishop's diagonal.
    const Case cases[] = {
        {"in double check only the king's move", "4k3/8/8/1B6/8/8/8/K3R3 b", "f8", "e8-f8"},
        {"in double check no move onto a square the king may not take", "4k3/8/8/1B6/8/8/8/K3R3 b", "d7", ""},
        {"a pawn push onto an empty square", "4k3/8/8/8/8/4p3/8/K7 b", "e2", "e3-e2"},
        {"a push onto the first rank is written once, without promotion", "4k3/8/8/8/8/8/4p3/K7 b", "e1", "e2-e1"},
        {"a capture onto the first rank four times", "4k3/8/8/8/8/8/4p3/K2N4 b", "d1", "e2-d1B e2-d1N e2-d1Q e2-d1R"},
        {"en passant onto the square crossed by the double step", "4k3/8/8/8/3pPp2/8/8/K7 b - e3", "e3",
         "d4-e3 f4-e3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return GenerateLegalBlackMovesToSquare(t.board, Sq(c.square), out); });
        // MovesAsText gives the moves in sorted order, so expected strings must be written sorted
        // too: the captures on d1 read B, N, Q, R.
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

TEST(DoubleAttack, MoveTriedInPlace) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        const char* square;
        bool expected;
    };
    // The answer depends on which squares the trial move fills and empties. After castling, f1
    // blocks the rook a1 on its way to g1; after Ke1-d2 the whole rank is open. In the last row
    // both d5 and e5 must empty before the rook a5 sees f5.
    const Case cases[] = {
        {"castling puts the rook on f1 for the trial", "4k3/8/8/8/8/8/8/r3K2R w", "0-0", "g1", false},
        {"without castling the same square is open to the rook", "4k3/8/8/8/8/8/8/r3K2R w", "Ke1-d2", "g1", true},
        {"the black king's neighbours count", "8/8/8/3k4/8/8/8/R3K3 w", "Ra1-a2", "d4", true},
        {"en passant takes the pawn for the trial", "4k3/8/8/r2pP3/8/8/8/4K3 w - d6", "e5:d6", "f5", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] {
                      return IsSquareAttackedByBlackAfterMoveWithKing(t.board, F(c.square), R(c.square), m);
                  }),
                  c.expected)
            << c.name;
    }
}

TEST(DoubleAttack, SafeGuardMovesAndKingSteps) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* expected;
    };
    // From b8 the knight can guard e5 by c6 or d7, and a bishop on a4 covers both. With the white
    // king on e6, d7 is next to it and needs black cover, which the rook d8 gives; c6 is out of
    // the king's reach and stays either way.
    const Case cases[] = {
        {"a knight's guard squares both covered by a bishop: none", "1n5k/8/8/8/B7/8/8/4K3 b", "e5", ""},
        {"the same knight without the bishop", "1n5k/8/8/8/8/8/8/4K3 b", "e5", "b8-c6 b8-d7"},
        {"a piece that already attacks the square is not asked", "7k/8/3n4/8/8/8/8/4K3 b", "e4", ""},
        {"a guard square beside the white king, uncovered: dropped", "1n5k/8/4K3/8/8/8/8/8 b", "e5", "b8-c6"},
        {"the same square covered by a rook: kept (the rook's own guard beside the king dropped)", "1n1r3k/8/4K3/8/8/8/8/8 b", "e5", "b8-c6 b8-d7"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n = Unchanged(t.board, [&] {
            return CollectSafeBlackMovesToGuardSquare(t.board, F(c.square), R(c.square), out, NO_SQUARE);
        });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
    // The piece on the excluded square is not asked.
    {
        TestBoard t("1n5k/8/8/8/8/8/8/4K3 b");
        TMove out[256];
        // This is the position of the second row, where the knight b8 supplied both moves, so
        // excluding b8 leaves nothing.
        EXPECT_EQ(CollectSafeBlackMovesToGuardSquare(t.board, F("e5"), R("e5"), out, Sq("b8")), 0);
    }
    // Moves that guard both squares, from either pass (twice when both
    // passes find them).
    {
        TestBoard t("3r4/8/8/8/8/8/8/4K2k b");
        TMove out[256];
        // From d5 the rook sees a5 and h5 along the open rank; d8-a8 or d8-h8 would guard only one
        // of them.
        const uint8_t n = Unchanged(t.board, [&] { return ListBlackMovesGuardingBothSquares(t.board, Sq("a5"), Sq("h5"), out); });
        EXPECT_EQ(MovesAsText(out, n), "d8-d5 d8-d5");
    }

    // Two targets are not enough here, because Black saves both; three are. In the third row d1
    // touches e2 but also the king's present square e1, so only d3 and f3 count. A true answer
    // does not mean the step is legal: in the first row the bishops cover e2 themselves.
    const SquareCase steps[] = {
        {"three undefended figures around the step, no black queen", "7k/8/8/8/8/3bnb2/8/4K3 w", "e2", true},
        {"one figure only", "7k/8/8/8/8/4n3/8/4K3 w", "e2", false},
        {"a figure beside the king's present square does not count; Black saves the other two",
         "7k/8/8/8/8/3b1b2/8/3nK3 w", "e2", false},
        // The same turned over, with a pawn on f7: f8, guarded by the bishop
        // d6 alone, is a third target, and without a black queen three win.
        {"an empty promotion square that one black man guards is a target",
         "3nK3/5P2/3b1b2/8/8/8/8/7k w", "e7", true},
        {"the same turned over without the pawn: Black saves both", "3nK3/8/3b1b2/8/8/8/8/7k w", "e7", false},
        {"a promotion square that two black men guard is none", "3nK3/5P2/3b1b1b/8/8/8/8/7k w", "e7", false},
    };
    ExpectTable(steps, [](TChessboard& b, const SquareCase& c) {
        return DoesWhiteKingStepMakeDoubleAttack(b, F(c.square), R(c.square));
    });
}

// Score of each listed answer by its text.
std::map<std::string, int> Scored(const TMove* moves, uint8_t n) {
    std::map<std::string, int> m;
    // Keyed by text, so a move listed twice keeps only its last score; count checks must therefore
    // use n and not the map's size.
    for (uint8_t i = 0; i < n; ++i) m[MovesAsText(&moves[i], 1)] = moves[i].m_chScore;
    return m;
}

TEST(PromotionAnswers, ListsAndScores) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* square;
        std::map<std::string, int> expected;  // a subset of the answers with their scores
        size_t count;                         // 0: not checked
    };
    // In these rows 0 marks an answer that holds the promotion square, 1 one that holds it but can
    // be taken under strict scoring, and 2 a mere check. With check from a4, Rd4xa4 also looks
    // down the file to a1, while Bc6xa4 does not reach a1, so one answer remains.
    const Case cases[] = {
        {"a rook blocking e1, knight moves covering it, a check after them", "k7/8/8/6K1/1N6/8/4p3/7R w", "e2", "e1",
         {{"h1-e1", 0}, {"b4-c2", 0}, {"b4-d3", 0}, {"h1-h8", 2}}, 0},
        {"strict: a rook covering e1 where a black knight takes it", "7k/8/8/8/8/Rn6/4p3/7K w", "e2", "e1",
         {{"a3-a1", 1}}, 0},
        {"in check, no answer: the king may not step onto its own man", "5r1k/8/8/8/8/8/3p1K2/4B3 w", "d2", "e1",
         {}, 0},
        {"in check from a4: the rook takes and covers a1, the bishop does not", "7k/8/K1B5/8/r2R4/8/1p6/N7 w", "b2",
         "a1", {{"d4-a4", 0}}, 1},
        {"in check from a bishop on b1's diagonal: the bishop takes and covers, the rook does not",
         "k7/8/6K1/8/4b3/8/1p6/4R2B w", "b2", "b1", {{"h1-e4", 0}}, 1},
        {"in check: no king step to c1 after which a knight check cannot be taken", "k2r4/8/8/8/1n6/8/2pK4/8 w", "c2",
         "c1", {}, 0},
        {"a castling that checks without covering a1 counts as a check", "5k2/8/8/8/8/8/p7/2n1K2R w", "a2", "a1",
         {{"e1-g1", 2}}, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n = Unchanged(t.board, [&] {
            return ListWhiteAnswersToBlackPromotion(t.board, F(c.pawn), R(c.pawn), F(c.square), R(c.square), out);
        });
        const auto scored = Scored(out, n);
        for (const auto& [move, score] : c.expected) {
            ASSERT_TRUE(scored.count(move)) << c.name << ": " << move << " missing from " << MovesAsText(out, n);
            EXPECT_EQ(scored.at(move), score) << c.name << ": " << move;
        }
        // A row without expected answers must produce an empty list, so there count 0 is a real
        // demand and not the "not checked" mark.
        if (c.count || c.expected.empty()) {
            EXPECT_EQ(n, c.count) << c.name << ": " << MovesAsText(out, n);
        }
        // Answers must come in ascending score, ties allowed.
        for (uint8_t i = 1; i < n; ++i) EXPECT_LE(out[i - 1].m_chScore, out[i].m_chScore) << c.name;
    }
}

// The strict scoring of the answers: White's few figures, a black figure
// with three advanced pawns under SH_KEEPKINGONTHEEDGE, or a strong, active
// Black whose king has room.
TEST(PromotionAnswers, StrictWhenWhitesFiguresAreFewOrBlackIsStrong) {
    // Most true rows have a near twin that turns false when one condition is dropped. The row with
    // rooks a8 and b8 stays true despite pawns on g7 and h7, so it rests on the count of figures
    // and not on the king's room, unlike the queen and rook rows.
    const struct {
        const char* name;
        const char* fen;
        uint32_t mask;
        bool expected;
    } cases[] = {
        {"one white figure", "7k/8/8/8/8/8/4p3/R6K w", 0, true},
        {"two minor figures", "7k/8/8/8/8/8/4p3/BN5K w", 0, true},
        {"a rook and a knight against nothing", "7k/8/8/8/8/8/4p3/RN5K w", 0, false},
        {"a rook and a knight against three figures, two of them heavy", "rr5k/6pp/8/3n4/8/8/4p3/RN5K w", 0, true},
        {"a rook and a knight against three figures, one heavy", "r6k/6pp/8/3n4/3n4/8/4p3/RN5K w", 0, false},
        {"a black figure and three pawns near promotion", "7k/7n/8/8/8/1ppp4/8/RRR4K w", SH_KEEPKINGONTHEEDGE, true},
        {"the same without the heuristic", "7k/7n/8/8/8/1ppp4/8/RRR4K w", 0, false},
        {"only two pawns near promotion", "7k/7n/8/8/8/1pp5/8/RRR4K w", SH_KEEPKINGONTHEEDGE, false},
        {"queen and rook against three knights, the king free", "q6k/r7/8/8/8/8/8/NNN1K3 w", 0, true},
        {"the same with the king shut in by its pawns", "q6k/r5pp/8/8/8/8/8/NNN1K3 w", 0, false},
        {"queen and rook against three rooks", "q6k/r7/8/8/8/8/8/RRR1K3 w", 0, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The mode reads the heuristics from the board, so the mask must be set before the call:
        // the same FEN with three advanced pawns gives true with the flag and false with 0.
        t.board.m_nHeuristics = c.mask;
        EXPECT_EQ(Unchanged(t.board, [&] { return core::detail::IsCarefulPromotionMode(t.board); }, c.name), c.expected)
            << c.name;
    }
}

TEST(PromotionAnswers, LegalityAndRecaptureTests) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int expected;
    };
    // The result has three values: 1 legal, 0 illegal, -1 undecided until the move is played, as
    // for castling and en passant, which change more than the from and to squares. Ne2-c3 opens
    // the file from e7 to e1, while Re2-e5 stays on it and still shields the king.
    const Case legality[] = {
        {"castling is played to be judged", "4k3/8/8/8/8/8/8/4K2R w", "0-0", -1},
        {"en passant is played to be judged", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5:d6", -1},
        {"a king step into an attack", "4k3/8/8/8/8/8/3r4/4K3 w", "Ke1-e2", 0},
        {"a pinned piece leaving its line", "4k3/4r3/8/8/8/8/4N3/4K3 w", "Ne2-c3", 0},
        {"a pinned rook along its line", "4k3/4r3/8/8/8/8/4R3/4K3 w", "Re2-e5", 1},
    };
    for (const Case& c : legality) {
        TestBoard t(c.fen);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(ClassifyWhiteMoveLegality(t.board, m)); }), c.expected) << c.name;
    }
    // A capture counts only if Black may legally make it. After Bd4-b6 the rook d1 checks d8, so
    // the knight a8 cannot take on b6; with the rook on a1 behind the bishop's diagonal no line
    // opens for it, and the knight can.
    const MoveCase takes[] = {
        {"a rook moving where nothing of Black reaches", "8/8/8/3k4/8/8/8/R3K3 w", "Ra1-a5", false},
        {"a rook moving to a square a knight covers", "8/8/8/3k4/8/1n6/8/R3K3 w", "Ra1-a5", true},
        {"a rook stepping next to the black king, undefended", "8/8/8/3k4/8/8/8/2R1K3 w", "Rc1-c4", true},
        {"the same rook covered by a bishop", "8/8/8/3k4/8/8/4B3/2R1K3 w", "Rc1-c4", false},
        {"a bishop that uncovers the rook on the king: the knight may not take", "n2k4/8/8/8/3B4/8/8/3RK3 w",
         "Bd4-b6", false},
        {"the same bishop without the rook behind it", "n2k4/8/8/8/3B4/8/8/4K3 w", "Bd4-b6", true},
        {"a rook behind the bishop on a diagonal uncovers nothing", "n6k/8/8/8/3B4/8/8/R3K3 w", "Bd4-b6", true},
    };
    for (const MoveCase& c : takes) {
        TestBoard t(c.fen);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackTakeMovedWhitePiece(t.board, m); }), c.expected) << c.name;
    }
    // Moves that cover e1 (no black pawn on the board: the caller lifts it).
    const MoveCase covers[] = {
        {"a piece leaving e1 itself", "4k3/8/8/8/8/8/8/4R1K1 w", "Re1-e5", true},
        {"a bishop stepping off the rank uncovers the rook", "4k3/8/8/8/8/8/8/R1B3K1 w", "Bc1-d2", true},
        {"a queen uncovers nothing and does not see e1 from c2", "4k3/8/8/8/8/8/8/R1Q3K1 w", "Qc1-c2", false},
        {"a bishop onto e1 itself does not count", "4k3/8/8/8/1B6/8/8/6K1 w", "Bb4-e1", false},
        {"a queen onto e1 does", "4k3/8/8/8/1Q6/8/8/6K1 w", "Qb4-e1", true},
        {"a knight a jump away", "4k3/8/8/8/8/8/8/1N4K1 w", "Nb1-d3", true},
        {"a rook on the file with a man between", "4k3/8/8/8/8/8/4N3/R5K1 w", "Ra1-a5", false},
        {"a rook onto the file with it open", "4k3/8/8/8/8/8/8/R5K1 w", "Ra1-e1", true},
        {"the king beside e1", "4k3/8/8/8/8/8/5K2/8 w", "Kf2-f1", true},
        {"the king beside e1 that Black covers", "4k3/8/8/8/8/8/5K2/r7 w", "Kf2-e2", false},
    };
    for (const MoveCase& c : covers) {
        TestBoard t(c.fen);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesWhiteMoveCoverPromotionSquare(t.board, m, Sq("e1")); }), c.expected)
            << c.name;
    }
}

}  // namespace
