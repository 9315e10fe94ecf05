// Walks along the line of play, White's pass on a child slot, the lookup of
// a loaded position type, and Black's replies against short mates.
#include <gtest/gtest.h>

#include "engine/mate/global_register_finders.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(MoveChain, TracingSquares) {
    struct Case {
        const char* name;
        const char* line;
        const char* square;
        char direction;  // B back to the root, F forward from the second move, T root to here
        const char* expected;  // a square, or "-" for 255
    };
    const char* fen = "4k3/8/8/8/8/8/8/R3K2R w";
    // Backwards, d5 becomes d1 through Rd1-d5 and then a1 through Ra1-d1, while the king's moves
    // change nothing. Forwards, the first move is skipped, so h1 becomes h3 and then d3, but a1
    // stays a1 after Ra1-a3. From the root, Ke7:d7 lands on the traced rook and ends the trace. A
    // castling is followed as the king's move e1-g1 only, which leaves h1 where it was.
    const Case cases[] = {
        {"a rook that went a1-d1-d5 traces back to a1", "Ra1-d1 Ke8-e7 Rd1-d5 Ke7-e8", "d5", 'B', "a1"},
        {"a square no move ended on traces to itself", "Ra1-d1 Ke8-e7 Rd1-d5 Ke7-e8", "c3", 'B', "c3"},
        {"after the first move only: unchanged", "Ra1-a3", "a3", 'F', "a3"},
        {"the first move is not followed", "Ra1-a3 Ke8-d8 Rh1-h3", "a1", 'F', "a1"},
        {"a piece that moves twice is followed to its second target", "Ra1-a3 Ke8-d8 Rh1-h3 Kd8-e8 Rh3-d3", "h1",
         'F', "d3"},
        {"a move by another piece onto the traced square takes it", "Ra1-a3 Ke8-d8 Rh1-h3 Kd8-e8 Rh3-c3", "c3", 'F',
         "-"},
        {"root to here: the root itself answers its argument", "", "e1", 'T', "e1"},
        {"root to here: a rook followed through two moves", "Ra1-d1 Ke8-e7 Rd1-d5", "a1", 'T', "d5"},
        {"root to here: the traced rook taken", "Ra1-d1 Ke8-e7 Rd1-d7 Ke7:d7", "a1", 'T', "-"},
        {"root to here: a move onto the traced empty square", "Ra1-a3", "a3", 'T', "-"},
        {"root to here: the rook of a castling is not followed", "0-0", "h1", 'T', "h1"},
        {"root to here: the king of a castling is", "0-0", "e1", 'T', "g1"},
    };
    for (const Case& c : cases) {
        TestBoard t(fen);
        // The walks are asked on the last board of the line, which is the root itself when the
        // line is empty.
        TChessboard* b = PlayLineText(t.board, c.line);
        ASSERT_NE(b, nullptr) << c.name;
        const uint8_t s = Unchanged(*b, [&] {
            if (c.direction == 'T') return TraceSquareThroughMoveChain(*b, Sq(c.square));
            return c.direction == 'B' ? TraceSquareBackToRoot(*b, Sq(c.square))
                                      : TraceSquareForwardFromSecondMove(*b, Sq(c.square));
        });
        // No square name begins with a dash, so the first character is enough to tell the two
        // kinds of answer apart.
        EXPECT_EQ(s, c.expected[0] == '-' ? NO_SQUARE : Sq(c.expected)) << c.name;
    }
    // A pass names the king's square as from and to: the king stays traced.
    TestBoard t(fen);
    // The pass ends on e1, the very square being traced. A walk that read it like Ra1-a3 onto the
    // traced a3 above would answer 255 here.
    TChessboard* pass = PrepareChild(t.board);
    ASSERT_TRUE(MakeWhiteNullMove(*pass));
    TChessboard* b = Play(*pass, "Ke8-d8");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TraceSquareThroughMoveChain(*b, Sq("e1")), Sq("e1"));
}

TEST(MoveChain, PromotedPiecesAndRecentQueens) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;
        char test;  // P promoted black piece on the square, R the same within seven black moves, Q recent queen
        const char* square;
        bool expected;
    };
    // A black queen promoted on d1 and shuffled between d1 and c2 while a
    // white rook shuffles too.
    const char* kShuffle = "7K/8/8/8/8/R7/3p4/4k3 w";
    // Black's moves are the promotion, then c2, d1, c2, d1: five in all, so the promotion lies
    // within the bound of seven and the queen ends on d1.
    const char* kFiveBack = "Ra3-a4 d2-d1Q Ra4-a3 Qd1-c2 Ra3-a4 Qc2-d1 Ra4-a3 Qd1-c2 Ra3-a4 Qc2-d1";
    // Eight black moves including the promotion, one past the bound, with the queen ending on c2.
    // The last two rows of the table use this line to show that only the recent test has a bound.
    const char* kEightBack =
        "Ra3-a4 d2-d1Q Ra4-a3 Qd1-c2 Ra3-a4 Qc2-d1 Ra4-a3 Qd1-c2 Ra3-a4 Qc2-d1 Ra4-a3 Qd1-c2 Ra3-a4 Qc2-d1 Ra4-a3 Qd1-c2";
    // The recent queen rows show a look back in steps of two half-moves: distances 2, 4 and 6 are
    // seen and 8 is not. Distance 3 is missed because with Black to move those steps land on black
    // moves.
    const Case cases[] = {
        {"a black queen promoted on d1 in the line", "4k3/8/8/8/8/8/3p4/K6R w", "Rh1-h2 d2-d1Q", 'P', "d1", true},
        {"a black queen on the board from the start", "4k3/8/8/8/8/8/K7/3q3R w", "Rh1-h2 Qd1-d2", 'P', "d2", false},
        {"the first board of a solve has no line", "4k3/8/8/8/8/8/K7/3q3R w", "", 'P', "d1", false},
        {"a queen promotion two half-moves back", "8/4P3/8/8/8/8/8/k6K w", "e7-e8Q Ka1-a2", 'Q', nullptr, true},
        {"three half-moves back (a black move's slot) does not count", "8/4P3/8/8/8/8/8/k6K w",
         "e7-e8Q Ka1-a2 Kh1-g1", 'Q', nullptr, false},
        {"four half-moves back counts", "8/4P3/8/8/8/8/8/k6K w", "e7-e8Q Ka1-a2 Kh1-g1 Ka2-a1", 'Q', nullptr, true},
        {"a rook promotion does not count", "8/4P3/8/8/8/8/8/k6K w", "e7-e8R Ka1-a2", 'Q', nullptr, false},
        {"six half-moves back counts", "8/4P3/8/8/8/8/8/k6K w", "e7-e8Q Ka1-a2 Kh1-g1 Ka2-a1 Kg1-h1 Ka1-a2", 'Q',
         nullptr, true},
        {"eight half-moves back is past the three white moves looked at", "8/4P3/8/8/8/8/8/k6K w",
         "e7-e8Q Ka1-a2 Kh1-g1 Ka2-a1 Kg1-h1 Ka1-a2 Kh1-g1 Ka2-a1", 'Q', nullptr, false},
        {"promoted five black moves back: recent", kShuffle, kFiveBack, 'R', "d1", true},
        {"promoted eight black moves back: not recent", kShuffle, kEightBack, 'R', "c2", false},
        {"eight back still counts without the bound", kShuffle, kEightBack, 'P', "c2", true},
    };
    for (const Case& c : cases) {
        // The longest line, kEightBack, runs for 16 half-moves, so the 20 plies given here leave
        // room for it.
        TestBoard t(c.fen, 20);
        TChessboard* b = PlayLineText(t.board, c.line);
        ASSERT_NE(b, nullptr) << c.name;
        // The rows of kind Q have a null square, so they must reach the last return without
        // passing through Sq.
        const bool answer = Unchanged(*b, [&] {
            if (c.test == 'P') return IsPieceFromPromotedBlackPawn(*b, Sq(c.square));
            if (c.test == 'R') return IsPieceFromRecentBlackPawn(*b, Sq(c.square));
            return WasQueenPromotedRecently(*b);
        });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
    // A promotion threat of the start position makes every queen "old".
    TestBoard t("8/4P3/8/8/8/8/8/k6K w", 20);
    TChessboard* b = PlayLineText(t.board, "e7-e8Q Ka1-a2");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->m_pSearchContext, nullptr);
    // The same line answers true in the table, so the flag alone turns the answer. It lives in the
    // search context, not in the line of moves.
    b->m_pSearchContext->m_bStartPromotionThreat = true;
    EXPECT_FALSE(WasQueenPromotedRecently(*b));
}

// A register cache that knows one material code.
class TOneCodeFinders final : public TGlobalRegisterFinders {
public:
    explicit TOneCodeFinders(uint64_t code) : m_nCode(code) {}
    // Every override but FindMappedRegister gives a fixed answer, so the code match is the one
    // thing that can change a lookup's result.
    uint32_t MaxMemRatioForPrecalculatedData() const override { return 0; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard&) override { return nullptr; }
    TGlobalRegister* FindGlobalRegister(TChessboard&) override { return nullptr; }
    void Release(TGlobalRegister*) override {}
    TGlobalRegisterHolding Holding(const TGlobalRegister&) const override { return {}; }
    const TGlobalRegister* FindMappedRegister(uint64_t code) override {
        // The object's own address serves as a non-null token. There is no register behind it, so
        // a caller may compare the pointer with null but must not read through it.
        return code == m_nCode ? reinterpret_cast<const TGlobalRegister*>(this) : nullptr;
    }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard&) override { return 0xFFFF; }

private:
    uint64_t m_nCode;
};

// Swaps the global finders for the life of a block. The old pointer is saved before the new one is
// set, so nested scopes unwind correctly in reverse order. The scope does not own the finders,
// which must outlive it.
struct TFindersScope {
    explicit TFindersScope(TGlobalRegisterFinders* finders) : m_pPrevious(GlobalRegisterFinders()) {
        SetGlobalRegisterFinders(finders);
    }
    ~TFindersScope() { SetGlobalRegisterFinders(m_pPrevious); }
    TGlobalRegisterFinders* m_pPrevious;
};

TEST(MoveChain, LoadedPositionTypeIsLookedUpByMaterialCode) {
    TestBoard few("4k3/8/8/8/8/8/8/R3K3 w");
    TestBoard many("4k3/pppppp2/8/8/8/8/PPPPPPP1/R3K3 w");
    {
        // With no finders set at all the lookup must answer null; the inner block restores the
        // previous pointer before the next scope begins.
        TFindersScope none(nullptr);
        EXPECT_EQ(core_registers::FindLoadedPositionType(few.board), nullptr);
    }
    // Declared before its scope, the finder is destroyed after it, so the global never points at a
    // dead object. The same order holds for the second pair below.
    TOneCodeFinders mapped(GetMaterialCode(few.board));
    TFindersScope scope(&mapped);
    EXPECT_NE(core_registers::FindLoadedPositionType(few.board), nullptr);
    // More than five men besides the kings: material code 0, found only when
    // an entry for 0 exists.
    EXPECT_EQ(core_registers::FindLoadedPositionType(many.board), nullptr);
    TOneCodeFinders zero(0);
    TFindersScope zeroScope(&zero);
    // This position has 14 men besides the kings, so its code is 0. The inner scope hides the
    // finder for the small position until the test ends.
    EXPECT_NE(core_registers::FindLoadedPositionType(many.board), nullptr);
}

TEST(MoveChain, WhiteNullMove) {
    // Double check: the pass is refused and the copy is not touched.
    TestBoard check("4k3/8/8/8/8/5n2/4r3/4K3 w");
    // 64 is one past the last square, 63, and marks a double check, here by the knight on f3 and
    // the rook on e2.
    ASSERT_EQ(check.board.m_chWhiteChecker, 64);
    TChessboard* copy = PrepareChild(check.board);
    EXPECT_FALSE(Unchanged(*copy, [&] { return MakeWhiteNullMove(*copy); }));

    TestBoard quiet("4k3/8/8/8/8/8/8/4K3 w");
    TChessboard* pass = PrepareChild(quiet.board);
    ASSERT_TRUE(MakeWhiteNullMove(*pass));
    // The pass is recorded as the king moving to its own square, the form that the walks along the
    // line rely on.
    EXPECT_EQ(pass->m_LastMove.m_byFrom, Sq("e1"));
    EXPECT_EQ(pass->m_LastMove.m_byTo, Sq("e1"));
    EXPECT_EQ(pass->m_shPliesLeft, quiet.board.m_shPliesLeft - 1);
}

TEST(QuickerMateEscapes, RepliesAgainstShortMates) {
    struct Case {
        const char* name;
        const char* fen;
        char test;  // E escape from the quicker mate, M a piece move avoiding mate in two
        uint16_t plies;
        bool expected;
    };
    // In the third row a2 takes b1 and promotes, and the e4 pawn shuts the queen's diagonal g6-b1,
    // so the new piece survives. Without that pawn, in the fourth row, Qg6 takes on b1. The White
    // to move row has 9 plies where its twin has 8, because the pass uses one.
    const Case cases[] = {
        {"only a pawn can move: its promotion is never an escape", "7k/5K2/6Q1/8/8/8/p7/8 b", 'E', 8, false},
        {"a free rook escapes", "k7/8/8/8/8/8/r7/7K b", 'E', 8, true},
        {"a capture promotion White cannot take back escapes", "7k/5K2/6Q1/8/4P3/8/p7/1R6 b", 'E', 8, true},
        {"the same promotion the queen takes back: mated", "7k/5K2/6Q1/8/8/8/p7/1R6 b", 'E', 8, false},
        {"only black pawns can move: nothing avoids the mate", "7k/5K2/6Q1/8/8/8/p7/8 b", 'M', 8, false},
        {"a free rook avoids the mate in two", "k7/8/8/8/8/8/r7/7K b", 'M', 8, true},
        {"White to move passes first", "k7/8/8/8/8/8/r7/7K w", 'M', 9, true},
        {"every knight and king move allows a mate (seven half-moves left: a mate in two is looked for)",
         "7k/R7/6K1/8/8/8/8/n7 b", 'M', 8, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        TChessboard& b = t.board;
        const bool answer = Unchanged(b, [&] {
            // The second function returns a count, but the table asks only whether it is zero.
            return c.test == 'E' ? CanBlackReplyEscapeQuickerMate(b) : CountBlackPiecesWithMoveAvoidingMateInTwo(b) != 0;
        });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

}  // namespace
