// The save-queen row of the pruning test in both forms, and the promotion
// estimate behind its deadline.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"

namespace {

struct Outcome {
    int8_t verdict;
    int32_t reason;  // after the twin; 77 when left alone
    uint8_t nesting;
    uint8_t mark;    // flag bits the row put on the reply
    int16_t deadline;
    bool wasRook;
};

// Plays `reply` from a Black-to-move position with `plies` half-moves and
// judges the position reached under SH_SAVEQUEEN/ROOK in the given form.
Outcome JudgeReply(const char* fen, const char* replyText, uint8_t mode, uint16_t plies = 4,
                   void (*adjust)(TChessboard&, TSearchContext&) = nullptr) {
    TestPosition pos(fen, plies);
    TChessboard& root = pos.Board();
    root.m_nHeuristics = SH_SAVEQUEENROOK;
    TSearchContext& ctx = *root.m_pSearchContext;
    ctx.m_bySaveQueenRookMode = mode;
    TChessboard* after = PlayLine(root, {replyText});
    EXPECT_NE(after, nullptr);
    if (adjust) adjust(*after, ctx);
    TMove reply = after->m_LastMove;
    reply.m_byPromotion &= KIND_MASK;
    ctx.m_nDoubtfulReason = 77;
    Outcome o{};
    o.verdict = PruneBySpecialHeuristicsRecordingReason(*after, &reply);
    o.reason = ctx.m_nDoubtfulReason;
    o.nesting = ctx.m_byPruningNesting;
    o.mark = reply.m_byPromotion & 0xE0;
    o.deadline = ctx.m_shSaveQueenRookDeadline;
    o.wasRook = ctx.m_bSavePieceWasRook;
    EXPECT_EQ(PruneBySpecialHeuristics(*after), o.verdict);
    return o;
}

constexpr int32_t kReason = SH_SAVEQUEENROOK;

TEST(PruningSaveQueenRook, ImmediateForm) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        const char* reply;
        bool bishopRule;
        enum { Cut, Keep, Other } expect;
    };
    const Case kCases[] = {
        {"the queen is taken, no mate in one", "k7/8/8/8/2BN4/8/1q6/Q6K b", "b2a1", false, Case::Cut},
        {"one of two queens is taken", "k7/8/8/7Q/2BN4/8/1q6/Q6K b", "b2a1", false, Case::Cut},
        {"the queen is taken, White mates at once", "k7/8/1K6/8/8/7q/8/2R4Q b", "h3h1", false, Case::Keep},
        {"a rook is taken while the queen stands", "k7/8/8/8/2BN4/8/1q6/R5QK b", "b2a1", false, Case::Other},
        {"without a queen the rook is the piece to keep", "k7/8/8/8/2BN4/8/1q6/R6K b", "b2a1", false, Case::Cut},
        {"a reply that takes nothing", "k7/8/8/8/2BN4/8/1q6/Q6K b", "a8b8", false, Case::Other},
        {"the blockading bishop, Black with two figures", "k7/8/8/8/2NN4/8/1q5P/B1n4K b", "b2a1", true, Case::Cut},
        {"the same bishop without the blockade", "k7/8/8/8/2NN4/8/1q5P/B1n4K b", "b2a1", false, Case::Other},
        {"the blockading bishop, one black figure, three flights", "k7/8/8/8/2NN4/8/1q5P/B6K b", "b2a1", true,
         Case::Cut},
        {"the blockading bishop, one black figure, one flight", "k7/8/8/8/2NN4/8/1q5P/BR5K b", "b2a1", true,
         Case::Other},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        const auto adjust = c.bishopRule ? +[](TChessboard&, TSearchContext& ctx) { ctx.m_bBishopBlockadesPawns = true; }
                                         : nullptr;
        const Outcome o = JudgeReply(c.fen, c.reply, 0, 4, adjust);
        EXPECT_EQ(o.nesting, 0);
        EXPECT_EQ(o.mark, 0) << "the immediate form marks nothing";
        switch (c.expect) {
        case Case::Cut:
            EXPECT_EQ(o.verdict, PRUNE_DOUBTFUL);
            EXPECT_EQ(o.reason, kReason);
            break;
        case Case::Keep:
            EXPECT_EQ(o.verdict, PRUNE_KEEP);
            EXPECT_EQ(o.reason, 77);
            break;
        case Case::Other:
            EXPECT_NE(o.reason, kReason);
            break;
        }
    }
}

TEST(PruningSaveQueenRook, DeferredFormJudgesTheLoss) {
    // Black takes the queen; the black king has three flights, so the tail
    // decides at once: no pawn to make a new queen is a cut.
    Outcome o = JudgeReply("k7/8/8/8/2BN4/8/1q6/Q6K b", "b2a1", 1);
    EXPECT_EQ(o.verdict, PRUNE_DOUBTFUL);
    EXPECT_EQ(o.reason, kReason);
    EXPECT_EQ(o.nesting, 0);

    // A seventh-rank pawn promotes next move: the loss passes with a
    // deadline, and the reply is marked for the make-move.
    TestPosition pos("k7/6P1/8/8/8/7K/1q6/Q7 b", 6);
    TChessboard& root = pos.Board();
    root.m_nHeuristics = SH_SAVEQUEENROOK;
    TChessboard* after = PlayLine(root, {"b2a1"});
    TMove reply = after->m_LastMove;
    reply.m_byPromotion &= KIND_MASK;
    root.m_pSearchContext->m_nDoubtfulReason = 77;
    PruneBySpecialHeuristicsRecordingReason(*after, &reply);
    EXPECT_NE(root.m_pSearchContext->m_nDoubtfulReason, kReason);
    EXPECT_EQ(reply.m_byPromotion & 0x20, 0x20);
    EXPECT_EQ(root.m_pSearchContext->m_shSaveQueenRookDeadline, after->m_shPliesLeft - 2);
    EXPECT_FALSE(root.m_pSearchContext->m_bSavePieceWasRook);

    // With at most two flights a mate in one keeps the line.
    o = JudgeReply("k7/8/1K6/8/8/7q/8/2R4Q b", "h3h1", 1);
    EXPECT_EQ(o.verdict, PRUNE_KEEP);
    EXPECT_EQ(o.reason, 77);

    // With three flights (d8, f8, e7) the tail judges without a mate
    // search, although Rg8 would mate at once: no pawn, so a cut.
    o = JudgeReply("4k3/3p1p2/8/6R1/7B/7K/r7/Q7 b", "a2a1", 1);
    EXPECT_EQ(o.verdict, PRUNE_DOUBTFUL);
    EXPECT_EQ(o.reason, kReason);
}

TEST(PruningSaveQueenRook, DeferredDeadline) {
    // White to move after a quiet reply, the deadline running (board bit
    // 0x20): a cut only one or two half-moves past it without a new queen.
    struct Case {
        const char* about;
        const char* fen;  // Black to move; the reply is a quiet king move
        int deadlineOffset;  // deadline - half-moves left after the reply
        bool cut;
        bool bitStays;
        bool wasRook;
        uint8_t stored;  // the register's answer for the position
    };
    const Case kCases[] = {
        {"before the deadline", "k7/8/8/8/8/8/6P1/7K b", 0, false, true, false, REG_NOTHING},
        {"one past it, no queen", "k7/8/8/8/8/8/6P1/7K b", 1, true, true, false, REG_NOTHING},
        {"two past it, no queen", "k7/8/8/8/8/8/6P1/7K b", 2, true, true, false, REG_NOTHING},
        {"two past it, a queen again", "k7/8/8/8/8/8/6P1/Q6K b", 2, false, true, false, REG_NOTHING},
        {"a queen lost: a rook does not replace it", "k7/8/8/8/8/8/6P1/R6K b", 2, true, true, false, REG_NOTHING},
        {"a rook lost: a rook replaces it", "k7/8/8/8/8/8/6P1/R6K b", 2, false, true, true, REG_NOTHING},
        {"a rook lost: so does a queen", "k7/8/8/8/8/8/6P1/Q6K b", 2, false, true, true, REG_NOTHING},
        {"a rook lost, none again", "k7/8/8/8/8/8/6P1/7K b", 1, true, true, true, REG_NOTHING},
        {"past it, a mate stored for the position", "k7/8/8/8/8/8/6P1/7K b", 1, false, true, false, REG_MATE},
        {"past it, a doubtful entry proves nothing", "k7/8/8/8/8/8/6P1/7K b", 1, true, true, false, REG_DOUBTFUL},
        {"past it, a stored no-mate", "k7/8/8/8/8/8/6P1/7K b", 1, true, true, false, REG_NO_MATE},
        {"three past it: judged afresh", "k7/8/8/8/8/8/6P1/7K b", 3, false, false, false, REG_NOTHING},
    };
    static uint8_t s_answer;
    const TTemporaryRegisterLink spy{[](TChessboard&, uint16_t, uint16_t) { return s_answer; },
                                     [](TChessboard&, uint16_t, bool) {}, [](TChessboard&, uint16_t) {}};
    SetTemporaryRegisterLink(&spy);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        s_answer = c.stored;
        TestPosition pos(c.fen, 8);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = SH_SAVEQUEENROOK;
        root.m_shPliesTotal = 12;  // long enough a search for register lookups
        root.m_shBoardFlags |= BF_SAVE_QUEEN_BREACH;
        TChessboard* after = PlayLine(root, {"a8b8"});
        after->m_shPliesTotal = 12;
        TSearchContext& ctx = *root.m_pSearchContext;
        ctx.m_bSavePieceWasRook = c.wasRook;
        after->m_shBoardFlags |= BF_SAVE_QUEEN_BREACH;
        ctx.m_shSaveQueenRookDeadline = int16_t(after->m_shPliesLeft + c.deadlineOffset);
        ctx.m_nDoubtfulReason = 77;
        const int8_t v = PruneBySpecialHeuristicsRecordingReason(*after, nullptr);
        if (c.cut) {
            EXPECT_EQ(v, PRUNE_DOUBTFUL);
            EXPECT_EQ(ctx.m_nDoubtfulReason, kReason);
        } else {
            EXPECT_NE(ctx.m_nDoubtfulReason, kReason);
        }
        EXPECT_EQ((after->m_shBoardFlags & BF_SAVE_QUEEN_BREACH) != 0, c.bitStays);
        EXPECT_EQ((root.m_shBoardFlags & BF_SAVE_QUEEN_BREACH) != 0, c.bitStays) << "the parent's bit goes too";
        EXPECT_EQ(ctx.m_byPruningNesting, 0);
    }
    SetTemporaryRegisterLink(nullptr);
}

TEST(PruningSaveQueenRook, DeferredTailLetsTheLossPass) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        const char* reply;
        uint16_t plies;
        bool lossAccepted;  // board bit 0x40 already set on the line
        int16_t deadline;   // 99 when left alone
        bool marked;
        bool wasRook;
    };
    const Case kCases[] = {
        // Three flights: the tail judges at once, the pawn's distance from
        // its promotion square gives the deadline.
        {"a seventh-rank pawn, queen lost", "k7/6P1/8/8/8/7K/1q6/Q7 b", "b2a1", 6, false, 3, true, false},
        {"a seventh-rank pawn, rook lost", "k7/6P1/8/8/8/7K/1q6/R7 b", "b2a1", 6, false, 3, true, true},
        {"a sixth-rank pawn with time, a bishop took", "k7/8/4P3/8/8/7K/1b6/Q7 b", "b2a1", 8, false, 3, true, false},
        {"a sixth-rank pawn, the deadline floored at 1", "k7/8/4P3/8/8/7K/1b6/Q7 b", "b2a1", 4, false, 1, true, false},
        // Nc6 takes back and leaves Black the single move e3-e2: no
        // deadline, the loss is accepted.
        {"White leaves Black one move", "k1r5/p5P1/P1Q5/4N3/8/4p3/8/7K b", "c8c6", 6, false, 0, true, false},
        {"the same when the loss was already accepted", "k1r5/p5P1/P1Q5/4N3/8/4p3/8/7K b", "c8c6", 6, true, 99,
         false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        const auto adjust = c.lossAccepted ? +[](TChessboard& b, TSearchContext& ctx) {
            ctx.m_shSaveQueenRookDeadline = 99;
            ctx.m_bSavePieceWasRook = false;
            b.m_shBoardFlags |= BF_SAVE_ROOK_BREACH;
        }
                                           : +[](TChessboard&, TSearchContext& ctx) {
                                                 ctx.m_shSaveQueenRookDeadline = 99;
                                                 ctx.m_bSavePieceWasRook = false;
                                             };
        const Outcome o = JudgeReply(c.fen, c.reply, 1, c.plies, adjust);
        EXPECT_NE(o.reason, kReason);
        EXPECT_EQ(o.mark, c.marked ? 0x20 : 0);
        EXPECT_EQ(o.deadline, c.deadline);
        EXPECT_EQ(o.wasRook, c.wasRook);
    }
}

TEST(PruningSaveQueenRook, RecaptureIntoMate) {
    // Black's rook has just taken on e8; Re1xe8 mates on the back rank.
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        uint16_t plies;
        bool expected;
    };
    const Case kCases[] = {
        {"nothing takes back", "1r2Q2k/6pp/8/8/8/8/R7/6K1 b", 4, false},
        {"the recapture mates", "1r2Q2k/6pp/8/8/8/8/8/4R1K1 b", 4, true},
        {"the recapture does not mate", "1r2Q2k/7p/8/8/8/8/8/4R1K1 b", 4, false},
        {"seven men", "1r2Q2k/6pp/8/8/8/8/P7/4R1K1 b", 4, true},
        {"eight men", "1r2Q2k/6pp/8/8/8/8/PP6/4R1K1 b", 4, false},
        {"one half-move left", "1r2Q2k/6pp/8/8/8/8/8/4R1K1 b", 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        TChessboard* after = PlayLine(pos.Board(), {"b8e8"});
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(HasRecaptureMatingByRegisters(*after), c.expected);
    }
}

TEST(PruningSaveQueenRook, PromotionEstimate) {
    struct Case {
        const char* about;
        const char* fen;
        bool captures;
        uint8_t expected;
    };
    const Case kCases[] = {
        {"no white pawn", "k7/8/8/8/8/8/8/7K w", true, 255},
        {"a seventh-rank pawn promotes at once, before farther pawns", "k7/6P1/8/4P3/8/8/8/7K w", false, 1},
        {"a fifth-rank pawn on a free file", "k7/8/8/4P3/8/8/8/7K w", false, 3},
        {"pawns on the first four ranks never count", "k7/8/8/8/4P3/8/8/7K w", true, 255},
        {"a black rook left on the board", "k3r3/8/8/4P3/8/8/8/7K w", true, 255},
        {"taking the last rook frees the run", "k7/8/3r4/4P3/8/8/8/7K w", true, 3},
        {"the same capture when captures are not allowed", "k7/8/3r4/4P3/8/8/8/7K w", false, 255},
        {"Black mated with White's pawn on the board", "k7/1Q6/1K6/8/8/8/7P/8 b", true, 1},
        {"a bishop that cannot reach the promotion square", "k7/8/4P3/8/8/8/8/b6K w", false, 2},
        {"a bishop that can guard it", "k7/8/4P3/8/8/7b/8/7K w", false, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        EXPECT_EQ(EstimateWhitePromotionMoves(pos.Board(), c.captures), c.expected);
    }
}

TEST(PruningSaveQueenRook, KingRecaptureThenPromotion) {
    struct Case {
        const char* about;
        const char* fen;  // White to move; the black figure stands on g2
        uint8_t expected;
    };
    const Case kCases[] = {
        {"the king takes the last figure, the pawn runs", "k7/8/8/4P3/8/8/6n1/7K w", 3},
        {"Black keeps a second figure", "k7/8/8/4P3/8/8/6n1/b6K w", 255},
        {"the figure is defended", "k7/8/8/4P3/8/5p2/6n1/7K w", 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        EXPECT_EQ(EstimateKingRecaptureThenPromotion(pos.Board(), 14), c.expected);
    }
}

TEST(PruningSaveQueenRook, SeventhRankPawnStopped) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move, the white pawn on e7
        bool stopped;
    };
    const Case kCases[] = {
        {"the square ahead is taken", "4n2k/4P3/8/8/8/8/8/K7 b", true},
        {"the king takes the pawn", "3k4/4P3/8/8/8/8/8/K7 b", true},
        {"three pawns abreast", "7k/3PPP2/8/8/8/8/8/K7 b", false},
        {"nothing stands in the way", "k7/4P3/8/8/8/8/8/K7 b", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 6);
        EXPECT_EQ(CanBlackStopSeventhRankPawn(pos.Board(), 52), c.stopped);
    }
}

TEST(PruningSaveQueenRook, NearlyMovelessBlack) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        uint8_t expected;
    };
    const Case kCases[] = {
        {"one king move", "k7/8/8/8/8/8/8/1R5K b", 1},
        {"mated", "k7/1Q6/1K6/8/8/8/8/8 b", 1},
        {"stalemated", "k7/2Q5/1K6/8/8/8/8/8 b", 0},
        {"two pawn moves, the king held on the edge", "k7/2Q5/1K6/8/p7/7p/8/8 b", 2},
        {"free play", "k7/8/8/8/8/8/8/7K b", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 6);
        EXPECT_EQ(IsBlackNearlyMoveless(pos.Board()), c.expected);
    }
}

}  // namespace
