// The reply ordering's frame and members: verdicts, drops, the score byte,
// repetitions, the forced-mate mask swap, the surrounded-king probe, and
// the members against each other and against the legal moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/fen_text.h"
#include "board/perft.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/ordering/reply_ordering_probes.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TMove Reply(const char* text) {
    TMove m{};
    m.ParseFullDescription(text, false);
    return m;
}

std::vector<TMove> Replies(std::initializer_list<const char*> texts) {
    std::vector<TMove> out;
    for (const char* t : texts) out.push_back(Reply(t));
    return out;
}

// Every legal black reply of the position, in generation order.
std::vector<TMove> AllReplies(TChessboard& node) { return LegalMoves(node); }

using Member = int (*)(TChessboard&, int, TMove*);
struct NamedMember {
    const char* name;
    Member fn;
    bool reporting;
};
const NamedMember kMembers[] = {
    {"OrderBlackReplies", &OrderBlackReplies, false},
    {"OrderBlackRepliesLogging", &OrderBlackRepliesLogging, false},
    {"OrderBlackRepliesNoVerify", &OrderBlackRepliesNoVerify, false},
    {"OrderBlackRepliesLoggingNoVerify", &OrderBlackRepliesLoggingNoVerify, false},
    {"OrderBlackRepliesReporting", &OrderBlackRepliesReporting, true},
    {"OrderBlackRepliesLoggingReporting", &OrderBlackRepliesLoggingReporting, true},
};

// ------------------------------------------------------------ the frame

TEST(ReplyOrderingFrame, ScoreByteIsClampedBelow127) {
    const struct {
        int16_t major, minor;
        int expected;
    } cases[] = {{40, 5, 126}, {31, 3, 126}, {31, 2, 126}, {-40, -10, -128}, {-32, 0, -128}, {1, 2, 6}, {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(ReplyScoreByte(c.major, c.minor), c.expected) << c.major << ", " << c.minor;
}

TEST(ReplyOrderingFrame, NoRepliesAndOnlyRefusedReplies) {
    TestPosition pos("k7/6R1/8/8/8/8/8/1R5K b", 10);
    TChessboard& node = pos.Board();
    TMove none[1];
    EXPECT_EQ(OrderBlackReplies(node, 0, none), 0);
    // Every square next to the king is covered: each reply is refused.
    std::vector<TMove> replies = Replies({"Ka8-a7", "Ka8-b8", "Ka8-b7"});
    EXPECT_EQ(OrderBlackReplies(node, int(replies.size()), replies.data()), 0);
    for (const TMove& m : replies) EXPECT_EQ(m.m_chScore, 127);
    EXPECT_EQ(node.m_pSearchContext->m_byReplyOrderingNesting, 0);
}

TEST(ReplyOrderingFrame, EscapeEndsTheOrderingWithThatReplyFirst) {
    // Taking White's last piece leaves a king against king and pawns: the
    // make-move rules it an escape.
    TestPosition pos("8/6pp/8/8/8/k7/1N6/7K b", 10);
    TChessboard& node = pos.Board();
    TMove capture = Reply("Ka3:b2");
    TChessboard* child = PrepareChild(node);
    ASSERT_EQ(MakeBlackMove(*child, capture, false), MOVE_MADE_BLACK_ESCAPES);

    std::vector<TMove> replies = Replies({"Ka3-a2", "Ka3-b3", "Ka3-b4", "h7-h6", "Ka3:b2", "h7-h5", "g7-g6"});
    for (TMove& m : replies) m.m_chScore = 55;
    EXPECT_EQ(OrderBlackReplies(node, int(replies.size()), replies.data()), 1);
    EXPECT_TRUE(TMove::IsSameMove(replies[0], Reply("Ka3:b2")));
    EXPECT_EQ(replies[5].m_chScore, 55);  // not scored
    EXPECT_EQ(replies[6].m_chScore, 55);
}

TEST(ReplyOrderingFrame, ReplyThatMatesWhite) {
    TestPosition pos("r6k/8/8/8/8/8/6PP/7K b", 16);
    TChessboard& node = pos.Board();
    std::vector<TMove> replies = Replies({"Kh8-g8", "Ra8-a1", "Kh8-h7"});
    std::vector<TMove> copy = replies;
    EXPECT_EQ(OrderBlackReplies(node, 3, replies.data()), -2);
    // The reporting member goes on ordering and keeps every legal reply.
    EXPECT_EQ(OrderBlackRepliesReporting(node, 3, copy.data()), 3);
    // In short mode the check probe does not run.
    TestPosition shortNode("r6k/8/8/8/8/8/6PP/7K b", 10);
    shortNode.Board().m_byPass = 2;  // in pass 1 the pruning test would cut Ra8-a1
    replies = Replies({"Kh8-g8", "Ra8-a1", "Kh8-h7"});
    EXPECT_EQ(OrderBlackReplies(shortNode.Board(), 3, replies.data()), 3);
}

TEST(ReplyOrderingFrame, SecondSweepAfterRepliesOfOnePiece) {
    // A second sweep scores every checking reply 15 lower on the major
    // score (60 on the byte): the checking reply shows how many sweeps ran.
    const struct {
        const char* name;
        const char* fen;
        const char* piece;  // the square whose replies are handed in
        const char* check;  // the one checking reply among them
        bool secondSweep;
    } cases[] = {
        {"a knight away from its king", "k7/8/8/8/4n3/8/8/7K b", "e4", "Ne4-g3", true},
        {"a knight beside its king on a square White does not attack", "k7/1n1K4/8/8/8/8/8/8 b", "b7", "Nb7-c5",
         false},
        {"a knight beside its king on a square White attacks", "k7/1n6/2K5/8/8/8/8/8 b", "b7", "Nb7-a5", true},
        {"king replies only", "r2k3K/8/8/8/8/8/8/8 b", "d8", "Kd8-d7", false},
        {"Black in check, a knight away from its king interposes", "k7/4K3/8/8/1n2B3/8/8/8 b", "b4", "Nb4-d5", false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 10);
        TChessboard& node = pos.Board();
        node.m_byPass = 2;  // no pruning test
        const uint8_t from = SquareOf(uint8_t(c.piece[0] - 'a'), uint8_t(c.piece[1] - '1'));
        std::vector<TMove> replies;
        for (const TMove& m : AllReplies(node))
            if (m.m_byFrom == from) replies.push_back(m);
        ASSERT_GE(replies.size(), 2u) << c.name;
        const int n = OrderBlackReplies(node, int(replies.size()), replies.data());
        EXPECT_EQ(n, int(replies.size())) << c.name;
        const TMove check = Reply(c.check);
        const auto it = std::find_if(replies.begin(), replies.end(),
                                     [&](const TMove& m) { return TMove::IsSameMove(m, check); });
        ASSERT_NE(it, replies.end()) << c.name;
        if (c.secondSweep) EXPECT_LE(it->m_chScore, -50) << c.name;
        else EXPECT_GT(it->m_chScore, -50) << c.name;
    }
}

TEST(ReplyOrderingFrame, CheckPenaltyWhenEveryReplyKeepsTheKingBoxedIn) {
    // Black in check with two flights (f8, h8). From 17 half-moves on, when
    // no handed-in reply leaves the king two flights, a reply after which
    // White has no check Black cannot take comes 5 earlier; with 16
    // half-moves nothing changes (no other rule tells 16 from 18 half-moves
    // for these replies).
    const char* checked = "6k1/8/7K/3B4/8/8/P7/8 b";
    const struct {
        const char* name;
        const char* fen;
        std::vector<const char*> replies;
        int expected;  // for Kg8-h8
    } cases[] = {
        {"the only reply leaves no flight", checked, {"Kg8-h8"}, 5},
        {"another reply leaves two flights", checked, {"Kg8-h8", "Kg8-f8"}, 0},
        {"the same box with Black not in check", "6k1/8/4p2K/3B4/8/8/P7/8 b", {"Kg8-h8"}, 0},
    };
    for (const auto& c : cases) {
        const char* fen = c.fen;
        int8_t score[2] = {0, 0};
        for (int deep = 0; deep < 2; ++deep) {
            TestPosition pos(fen, deep ? 18 : 16);
            TChessboard& node = pos.Board();
            node.m_byPass = 2;
            std::vector<TMove> replies;
            for (const char* text : c.replies) replies.push_back(Reply(text));
            const int n = int(replies.size());
            ASSERT_EQ(OrderBlackRepliesNoVerify(node, n, replies.data()), n) << c.name;
            for (const TMove& m : replies)
                if (TMove::IsSameMove(m, Reply("Kg8-h8"))) score[deep] = m.m_chScore;
        }
        EXPECT_EQ(score[0] - score[1], c.expected) << c.name;
    }
}

TEST(ReplyOrderingFrame, RookRepliesNextToTheWhiteKingAfterTheSweeps) {
    // The black rook stands beside its king on a square White does not
    // attack, so one sweep; from 12 half-moves on its replies that end next
    // to the white king (h3, beside the king on h2) come 9 earlier. With 10
    // half-moves nothing changes.
    const struct {
        const char* name;
        std::vector<const char*> replies;
        const char* reply;
        int expected;  // score with 10 half-moves minus score with 12
    } cases[] = {
        {"rook replies only: beside the white king", {"Rb3-h3", "Rb3-c3", "Rb3-b5"}, "Rb3-h3", 9},
        {"rook replies only: elsewhere", {"Rb3-h3", "Rb3-c3", "Rb3-b5"}, "Rb3-c3", 0},
        {"a king reply among them", {"Rb3-h3", "Rb3-c3", "Ka2-a1"}, "Rb3-h3", 0},
    };
    for (const auto& c : cases) {
        int8_t score[2] = {0, 0};
        for (int deep = 0; deep < 2; ++deep) {
            TestPosition pos("8/8/8/8/8/1r6/k6K/5b2 b", deep ? 12 : 10);
            TChessboard& node = pos.Board();
            node.m_byPass = 2;
            std::vector<TMove> replies;
            for (const char* text : c.replies) replies.push_back(Reply(text));
            const int n = int(replies.size());
            ASSERT_EQ(OrderBlackRepliesNoVerify(node, n, replies.data()), n) << c.name;
            for (const TMove& m : replies)
                if (TMove::IsSameMove(m, Reply(c.reply))) score[deep] = m.m_chScore;
        }
        EXPECT_EQ(score[0] - score[1], c.expected) << c.name;
    }
}

// A register that knows one position: the board after the watched reply.
struct OneAnswerRegister {
    static inline uint8_t s_aWatched[64] = {};
    static inline uint8_t s_byAnswer = REG_NOTHING;
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        return std::memcmp(b.m_aBoard, s_aWatched, 64) == 0 ? s_byAnswer : uint8_t(REG_NOTHING);
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST(ReplyOrderingFrame, RegisterProbeOfEachReply) {
    const TTemporaryRegisterLink link{&OneAnswerRegister::Find, &OneAnswerRegister::Insert,
                                      &OneAnswerRegister::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    const struct {
        const char* name;
        uint8_t answer;
        uint16_t plies;
        uint8_t pass;
        uint16_t pliesTotal;  // 0: the root's
        int expected;
    } cases[] = {
        {"no mate in the register", REG_NO_MATE, 16, 1, 0, -2},
        {"doubtful in the first pass", REG_DOUBTFUL, 16, 1, 0, -1},
        {"doubtful in a later pass: searched", REG_DOUBTFUL, 16, 2, 0, 2},
        {"a mate: searched", REG_MATE, 16, 1, 0, 2},
        {"short mode: no lookup", REG_NO_MATE, 12, 1, 0, 2},
        {"nine half-moves in all: no lookup", REG_NO_MATE, 16, 1, 9, 2},
    };
    for (const auto& c : cases) {
        TestPosition pos("k7/8/8/8/8/8/8/R6K b", c.plies);
        TChessboard& node = pos.Board();
        node.m_byPass = c.pass;
        if (c.pliesTotal) node.m_shPliesTotal = c.pliesTotal;
        TMove watched = Reply("Ka8-b7");
        TChessboard* after = PrepareChild(node);
        ASSERT_EQ(MakeBlackMove(*after, watched, false), MOVE_MADE);
        std::memcpy(OneAnswerRegister::s_aWatched, after->m_aBoard, 64);
        OneAnswerRegister::s_byAnswer = c.answer;
        std::vector<TMove> replies = Replies({"Ka8-b8", "Ka8-b7"});
        EXPECT_EQ(OrderBlackRepliesNoVerify(node, 2, replies.data()), c.expected) << c.name;
    }
    SetTemporaryRegisterLink(nullptr);
}

// ------------------------------------------------------------ repetitions

// A line from "k7/8/8/8/8/8/5R2/7K w" that comes back to it with the reply
// Kb8-a8 (four half-moves) or Kb7-a8 (six half-moves).
struct RepetitionLine {
    TestPosition root;
    TChessboard* node = nullptr;
    RepetitionLine(uint16_t rootPlies, bool six, uint8_t pass, uint32_t mask)
        : root("k7/8/8/8/8/8/5R2/7K w", rootPlies) {
        root.Board().m_byPass = pass;
        node = six ? PlayLine(root.Board(), {"h1g1", "a8b8", "g1g2", "b8b7", "g2h1"})
                   : PlayLine(root.Board(), {"h1g1", "a8b8", "g1h1"});
        node->m_nHeuristics = mask;
    }
    uint16_t ReplySlotDepth() const { return node->m_pSearchContext->m_aSlotDepth[node->m_shPliesLeft]; }
};

TEST(ReplyOrderingRepetition, FirstPassGivesTheVerdictAtOnce) {
    // With or without special heuristics, and also with 13 or fewer
    // half-moves left, the first pass outside safe mode ends at once.
    const struct { uint16_t plies; uint32_t mask; } cases[] = {{21, SH_ZUGZWANG}, {21, 0}, {15, 0}};
    for (const auto& c : cases) {
        RepetitionLine line(c.plies, false, 1, c.mask);
        std::vector<TMove> replies = Replies({"Kb8-c8", "Kb8-a8", "Kb8-b7"});
        for (TMove& m : replies) m.m_chScore = 55;
        EXPECT_EQ(OrderBlackReplies(*line.node, 3, replies.data()), -3) << c.plies << " " << c.mask;
        EXPECT_GE(line.ReplySlotDepth(), c.plies);
        EXPECT_EQ(replies[2].m_chScore, 55);  // the ordering ended at the repetition
    }
}

TEST(ReplyOrderingRepetition, AKingBackOnItsCastlingSquareRepeatsNothing) {
    // The same squares four half-moves later, but the black king has left
    // e8 and come back: castling short is gone, so the position is another.
    const struct {
        const char* name;
        const char* root;
        std::vector<const char*> line;
        const char* back;
        const char* other;
        int expected;
    } cases[] = {
        {"the king off its castling square: a repetition", "3k3r/8/8/8/8/8/R7/1K6 w", {"b1c1", "d8c8", "c1b1"},
         "Kc8-d8", "Kc8-b8", -3},
        {"the king back on e8 beside its rook: none", "4k2r/8/8/8/8/8/R7/1K6 w", {"b1c1", "e8f8", "c1b1"}, "Kf8-e8",
         "Kf8-g8", 2},
    };
    for (const auto& c : cases) {
        TestPosition root(c.root, 21);
        root.Board().m_byPass = 1;
        TChessboard* node = PlayLine(root.Board(), c.line);
        ASSERT_NE(node, nullptr) << c.name;
        std::vector<TMove> replies = Replies({c.back, c.other});
        EXPECT_EQ(OrderBlackReplies(*node, 2, replies.data()), c.expected) << c.name;
    }
}

TEST(ReplyOrderingRepetition, LaterPassScoresFarRepetitionsFirstAndMarksNearOnes) {
    {
        // Six half-moves back, 20 left: the repeating reply is searched first.
        RepetitionLine line(25, true, 2, 0);
        ASSERT_EQ(line.node->m_shPliesLeft, 20);
        std::vector<TMove> replies = Replies({"Kb7-c7", "Kb7-b6", "Kb7-a8", "Kb7-c8"});
        const int n = OrderBlackReplies(*line.node, 4, replies.data());
        EXPECT_EQ(n, 4);
        EXPECT_TRUE(TMove::IsSameMove(replies[0], Reply("Kb7-a8")));
        EXPECT_EQ(replies[0].m_chScore, -128);
    }
    {
        // Four half-moves back: the sweep is marked, the later replies are
        // made but not scored, and the verdict comes after the last one.
        RepetitionLine line(23, false, 2, 0);
        std::vector<TMove> replies = Replies({"Kb8-c8", "Kb8-a8", "Kb8-b7", "Kb8-c7", "Kb8-a7"});
        for (TMove& m : replies) m.m_chScore = 55;
        EXPECT_EQ(OrderBlackReplies(*line.node, 5, replies.data()), -3);
        EXPECT_EQ(line.ReplySlotDepth(), 23);
        EXPECT_EQ(replies[3].m_chScore, 55);
        EXPECT_EQ(replies[4].m_chScore, 55);
    }
    {
        // A later pass with 13 or fewer half-moves left looks for no
        // repetition.
        RepetitionLine line(15, false, 2, 0);
        std::vector<TMove> replies = Replies({"Kb8-c8", "Kb8-a8"});
        EXPECT_EQ(OrderBlackReplies(*line.node, 2, replies.data()), 2);
    }
}

// ------------------------------------------------------------ the searches after the sort

TEST(ReplyOrderingVerification, WhichKeptRepliesTheShortMateSearchTries) {
    using reply_ordering::IsVerificationCandidate;
    const struct {
        const char* name;
        const char* fen;  // the node, Black to move
        const char* reply;
        uint32_t mask;
        bool light;
        bool listTarget;  // the reply's to-square is a listed square of the reply board
        bool expected;
    } cases[] = {
        {"a quiet king move on a light line", "k7/8/8/8/8/8/8/R6K b", "Ka8-b8", 0, true, false, true},
        {"the same move otherwise", "k7/8/8/8/8/8/8/R6K b", "Ka8-b8", 0, false, false, false},
        {"a promotion", "k7/8/8/8/8/8/1p6/7K b", "b2-b1Q", 0, false, false, true},
        {"takes a white knight", "k7/8/8/8/8/8/1r6/1N4RK b", "Rb2:b1", 0, false, false, true},
        {"takes a white bishop", "k7/8/8/8/8/8/1r6/1B4RK b", "Rb2:b1", 0, false, false, true},
        {"takes a white pawn", "k7/8/8/8/8/1P6/1r6/6RK b", "Rb2:b3", 0, false, false, false},
        // The pawn's evaluation answers non-zero when nothing of White's
        // stops the pawn on its way to the first rank.
        {"a pawn step nothing stops", "k7/8/8/3p4/8/8/8/7K b", "d5-d4", 0, false, false, true},
        {"a pawn step a white rook on its file stops", "k7/8/8/3p4/8/8/8/3R3K b", "d5-d4", 0, false, false, false},
        {"a rook step", "k7/8/8/3r4/8/8/8/7K b", "Rd5-d4", 0, false, false, false},
        {"a move to a listed square", "k7/8/8/3r4/8/8/8/7K b", "Rd5-d4", SH_DONTLETFIGUREUNBLOCK, false, true, true},
        {"the listed square without the heuristic", "k7/8/8/3r4/8/8/8/7K b", "Rd5-d4", 0, false, true, false},
        {"a king with room to walk, the king to stay surrounded", "8/8/8/3k4/8/8/8/R6K b", "Kd5-d6",
         SH_ASSERTBLACKKINGSURROUNDED, false, false, true},
        {"the same without that heuristic", "8/8/8/3k4/8/8/8/R6K b", "Kd5-d6", 0, false, false, false},
        {"a king boxed in the corner", "1k6/7R/8/8/8/8/8/2R4K b", "Kb8-a8", SH_ASSERTBLACKKINGSURROUNDED, false,
         false, false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 20);
        TChessboard& node = pos.Board();
        node.m_nHeuristics = c.mask;
        const TMove move = Reply(c.reply);
        TChessboard* reply = PrepareChild(node);
        TMove played = move;
        ++node.m_pSearchContext->m_byReplyOrderingNesting;
        ASSERT_EQ(MakeBlackMove(*reply, played, false), MOVE_MADE) << c.name;
        --node.m_pSearchContext->m_byReplyOrderingNesting;
        if (c.listTarget) {
            node.m_pSearchContext->m_byDLFUCount = 1;
            reply->m_aDLFUBoardSquares[0] = move.m_byTo;
        }
        EXPECT_EQ(IsVerificationCandidate(node, *reply, move, c.light), c.expected) << c.name;
    }
}

TEST(ReplyOrderingVerification, LightLinesForTheSecondSearch) {
    using reply_ordering::IsLightMaterialLine;
    const struct {
        const char* name;
        const char* fen;  // the root, White to move
        std::vector<const char*> line;  // ends with Black to move
        bool pawnAware;
        int played;  // half-moves of the search played, when not the line's
        bool expected;
    } cases[] = {
        {"early, no heavy piece on either side", "k7/8/8/8/8/8/8/1B5K w", {"h1g1", "a8a7", "g1h1"}, false, 0,
         true},
        {"eight half-moves played", "k7/8/8/8/8/8/8/1B5K w", {"h1g1", "a8a7", "g1h1"}, false, 8, true},
        {"nine half-moves played", "k7/8/8/8/8/8/8/1B5K w", {"h1g1", "a8a7", "g1h1"}, false, 9, false},
        {"early with a white rook", "k7/8/8/8/8/8/8/1R5K w", {"h1g1", "a8a7", "g1h1"}, false, 0, false},
        {"early, one black rook and few minor pieces", "k7/8/8/8/8/8/r7/1B5K w", {"h1g1", "a8b8", "g1h1"}, false, 0,
         true},
        {"the black reply before took a knight", "k7/8/8/8/8/7K/1r6/1N4R1 w", {"g1g4", "b2b1", "g4g5"}, false, 0,
         true},
        {"it took a pawn", "k7/8/8/8/8/1P6/1r6/6RK w", {"g1f1", "b2b3", "f1f2"}, false, 0, false},
        {"it took a pawn next to a king with room, pawns counted", "8/8/8/8/3k4/1P6/1r6/6RK w",
         {"g1f1", "b2b3", "f1f2"}, true, 0, true},
        {"the same, pawns not counted", "8/8/8/8/3k4/1P6/1r6/6RK w", {"g1f1", "b2b3", "f1f2"}, false, 0,
         false},
        {"a pawn taken next to a king without room, pawns counted", "kn6/3Q4/1P6/8/8/8/1r6/6RK w",
         {"g1f1", "b2b6", "f1f2"}, true, 0, false},
        {"a pawn taken far from the black king, pawns counted", "k7/8/8/8/8/1P6/1r6/6RK w", {"g1f1", "b2b3", "f1f2"},
         true, 0, false},
        {"the black reply before promoted", "k7/8/8/8/8/8/1p6/6RK w", {"g1f1", "b2b1q", "h1h2"}, false, 0, true},
        {"a knight taken two replies back, White answered with check", "k7/8/8/8/8/7K/1r6/1N4R1 w",
         {"g1g4", "b2b1", "g4g8", "a8a7", "h3h4"}, false, 0, true},
        {"the same capture, White answered quietly", "k7/8/8/8/8/7K/1r6/1N4R1 w",
         {"g1g4", "b2b1", "g4g5", "a8a7", "h3h4"}, false, 0, false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 30);
        TChessboard* node = PlayLine(pos.Board(), c.line);
        ASSERT_FALSE(node->IsWhiteToMove()) << c.name;
        if (c.played) node->m_shPliesTotal = uint16_t(node->m_shPliesLeft + c.played);
        EXPECT_EQ(IsLightMaterialLine(*node, c.pawnAware), c.expected) << c.name;
    }
}

TEST(ReplyOrderingVerification, RecentMaterialChangeDeepInAShortLine) {
    using reply_ordering::IsRecentMaterialChange;
    const struct {
        const char* name;
        const char* fen;  // the root, White to move
        std::vector<const char*> line;
        bool expected;
    } cases[] = {
        {"one figure left after a figure was taken", "k7/8/8/8/8/8/1n5K/1R6 w", {"b1b2", "a8a7", "h2h3"}, true},
        {"one figure left after a promotion", "k7/8/8/8/8/7K/1p6/8 w", {"h3h4", "b2b1q", "h4h5"}, true},
        {"two figures", "k7/8/8/8/8/7K/1r6/1N6 w", {"h3h4", "a8a7", "h4h5"}, false},
        {"two figures left after a figure was taken", "k7/8/8/8/8/8/1n5K/1R4N1 w", {"b1b2", "a8a7", "h2h3"}, false},
        {"one figure, nothing taken", "k7/8/8/8/8/7K/1r6/8 w", {"h3h4", "a8a7", "h4h5"}, false},
        {"one figure, only a pawn taken", "k7/8/8/8/8/8/1p5K/1R6 w", {"b1b2", "a8a7", "h2h3"}, false},
        {"the figure taken nine moves back", "k7/8/8/8/8/8/1n5K/1R6 w",
         {"b1b2", "a8a7", "h2h3", "a7a8", "h3h2", "a8a7", "h2h3", "a7a8", "h3h2"}, true},
        {"the figure taken eleven moves back", "k7/8/8/8/8/8/1n5K/1R6 w",
         {"b1b2", "a8a7", "h2h3", "a7a8", "h3h2", "a8a7", "h2h3", "a7a8", "h3h2", "a8a7", "h2h3"}, false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 30);
        TChessboard* node = PlayLine(pos.Board(), c.line);
        EXPECT_EQ(IsRecentMaterialChange(*node), c.expected) << c.name;
    }
}

// ------------------------------------------------------------ the forced-mate members

struct MaskSpy {
    static inline std::set<uint32_t> s_Masks;
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        s_Masks.insert(b.m_nHeuristics);
        return REG_NOTHING;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST(ReplyOrderingMembers, ForcedMateMaskIsReducedForTheCallAndRestored) {
    const TTemporaryRegisterLink link{&MaskSpy::Find, &MaskSpy::Insert, &MaskSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    const uint32_t mask = SH_FINDFORCEDMATE | SH_KEYSQUARE | SH_ZUGZWANG;
    for (const bool mates : {false, true}) {
        TestPosition pos("r6k/8/8/8/8/8/6PP/7K b", 16);
        TChessboard& node = pos.Board();
        node.m_nHeuristics = mask;
        node.m_nHeurParams = 12345;
        MaskSpy::s_Masks.clear();
        std::vector<TMove> replies = mates ? Replies({"Kh8-g8", "Ra8-a1"}) : Replies({"Kh8-g8", "Ra8-a2"});
        const int result = OrderBlackRepliesNoVerify(node, 2, replies.data());
        EXPECT_EQ(result, mates ? -2 : 2);
        EXPECT_EQ(MaskSpy::s_Masks, std::set<uint32_t>{SH_FINDFORCEDMATE}) << "during the call";
        EXPECT_EQ(node.m_nHeuristics, mask) << "after it";
        EXPECT_EQ(node.m_nHeurParams, 12345u);
    }
    SetTemporaryRegisterLink(nullptr);
}

TEST(ReplyOrderingMembers, SurroundedKingProbe) {
    const struct {
        const char* name;
        const char* fen;  // the node, Black to move; the reply is h7-h6
        uint32_t mask;
        bool cut;
    } cases[] = {
        {"heuristic off", "8/7p/8/4k3/8/8/8/7K b", 0, false},
        {"eight flights before and after, no short mate", "8/7p/8/4k3/8/8/8/7K b", SH_ASSERTBLACKKINGSURROUNDED, true},
        {"four flights", "8/7p/8/4k3/8/6P1/8/3R3K b", SH_ASSERTBLACKKINGSURROUNDED, false},
        {"five flights, the rook holding the d-file", "8/7p/8/4k3/8/8/8/3R3K b", SH_ASSERTBLACKKINGSURROUNDED, true},
    };
    for (const auto& c : cases) {
        for (const uint16_t plies : {4, 8}) {
            TestPosition pos(c.fen, plies);
            TChessboard* reply = PlayLine(pos.Board(), {"h7h6"});
            reply->m_nHeuristics = c.mask;
            TSearchContext& ctx = *reply->m_pSearchContext;
            const uint16_t left = reply->m_shPliesLeft;
            EXPECT_EQ(PruneByAssertBlackKingSurrounded(*reply), c.cut) << c.name << ", " << plies;
            EXPECT_EQ(ctx.m_byPruningNesting, 0) << c.name;
            EXPECT_EQ(reply->m_shPliesLeft, left) << c.name;
        }
    }
}

TEST(ReplyOrderingMembers, SurroundedKingProbeFollowsTheListedFigure) {
    // The rook on a8 is listed; the probe runs under the node's entry mask
    // and leaves the reply board with SH_FINDFORCEDMATE and its own word.
    const uint8_t a8 = 56, a7 = 48;
    const struct {
        const char* name;
        const char* reply;
        uint32_t mask;
        uint8_t listed;  // the reply board's entry afterwards
    } cases[] = {
        {"the listed rook moves: its entry follows it", "Ra8-a7", SH_DONTLETFIGUREUNBLOCK, a7},
        {"another piece moves", "h7-h6", SH_DONTLETFIGUREUNBLOCK, a8},
        {"the heuristic is off", "Ra8-a7", 0, a8},
    };
    for (const auto& c : cases) {
        TestPosition pos("r7/7p/8/4k3/8/8/8/7K b", 8);
        TChessboard& node = pos.Board();
        const uint8_t listed[] = {a8};
        SetDontLetFigureUnblockSquares(node, 1, listed);
        const TMove move = Reply(c.reply);
        TChessboard* reply = PrepareChild(node);
        ASSERT_NE(reply, nullptr) << c.name;
        TMove played = move;
        ASSERT_EQ(MakeBlackMove(*reply, played, false), MOVE_MADE) << c.name;
        // The reply board as the reduced mask leaves it: the entry not yet
        // followed.
        reply->m_aDLFUBoardSquares[0] = a8;
        reply->m_nHeuristics = SH_FINDFORCEDMATE;
        reply->m_nHeurParams = 77;
        reply_ordering::ProbeSurroundedKing(*reply, move, c.mask, 12345, false);
        EXPECT_EQ(reply->m_aDLFUBoardSquares[0], c.listed) << c.name;
        EXPECT_EQ(reply->m_nHeuristics, uint32_t(SH_FINDFORCEDMATE)) << c.name;
        EXPECT_EQ(reply->m_nHeurParams, 77u) << c.name;
    }
}

// ------------------------------------------------------------ the members on fixture boards

// Black-to-move positions: hand-made ones with checks, promotions, pins and
// en passant, and seeded random ones after one white move.
std::vector<std::string> FixtureFens() {
    std::vector<std::string> fens = {
        "r3k2r/pppq1ppp/2n2n2/3pp3/1b1PP3/2N2N2/PPPQ1PPP/R3KB1R b",
        "4k3/8/8/8/8/8/3p4/5K1R b",
        "4k3/8/8/3pP3/8/8/8/4K3 b",
        "r6k/8/8/8/8/8/6PP/7K b",
        "8/8/8/8/8/2k5/1p6/K7 b",
        "4r1k1/5ppp/8/8/8/8/5PPP/3QR1K1 b",
        "k7/8/1Q6/8/8/8/8/7K b",
        "2r3k1/1p3ppp/p7/8/8/P3B3/1P3PPP/2R3K1 b",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b",
        "8/5k2/8/8/8/8/1q6/K7 b",
        "6k1/5p1p/6p1/8/8/1b6/5PPP/3R2K1 b",
    };
    std::mt19937 rng(20240517);
    while (fens.size() < 30) {
        TestPosition p;
        if (!p.Randomize(rng, 10, 9)) continue;
        std::vector<TMove> moves = LegalMoves(p.Board());
        if (moves.empty()) continue;
        TChessboard* child = PrepareChild(p.Board());
        TMove m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
        if (MakeWhiteMove(*child, m) != MOVE_MADE || LegalMoves(*child).empty()) continue;
        // The position after the move, as a FEN of its own (no history).
        fens.push_back(FenBoardOf(*child) + " b");
    }
    return fens;
}

std::vector<std::string> Texts(const TMove* moves, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

// The logging members write their moves logs into a folder of the test's own.
class MembersOnFixtures : public MovesLogDirectory, public ::testing::WithParamInterface<std::string> {};

TEST_P(MembersOnFixtures, CoincideInASecondPassWithoutHeuristicsAndKeepEveryLegalReply) {
    for (const uint16_t plies : {6, 12, 20}) {
        TestPosition pos(GetParam(), plies);
        TChessboard& node = pos.Board();
        node.m_byPass = 2;
        node.m_nHeuristics = 0;
        const std::vector<TMove> legal = AllReplies(node);
        std::vector<TMove> generated(256);
        const int count = GenerateBlackMoveList(node, generated.data());
        generated.resize(size_t(count));

        std::vector<TMove> first = generated;
        const int result = OrderBlackReplies(node, count, first.data());
        bool escape = false;
        if (result == 1) {
            TMove m = first[0];
            escape = MakeBlackMove(*PrepareChild(node), m, false) == MOVE_MADE_BLACK_ESCAPES;
        }
        if (result >= 0 && !escape) {
            // Only reordered: the kept replies are exactly the legal ones.
            std::vector<std::string> kept = Texts(first.data(), result), expected = Texts(legal.data(), int(legal.size()));
            std::sort(kept.begin(), kept.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kept, expected) << GetParam() << " plies " << plies;
        }
        for (const NamedMember& m : kMembers) {
            std::vector<TMove> other = generated;
            const int r = m.fn(node, count, other.data());
            if (m.reporting && result < 0 && result != -3) {
                EXPECT_GE(r, 0) << m.name << " " << GetParam();
                continue;
            }
            EXPECT_EQ(r, result) << m.name << " " << GetParam() << " plies " << plies;
            if (r > 0) {
                EXPECT_EQ(Texts(other.data(), r), Texts(first.data(), result)) << m.name << " " << GetParam();
            }
        }
        EXPECT_EQ(node.m_pSearchContext->m_byReplyOrderingNesting, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MembersOnFixtures, ::testing::ValuesIn(FixtureFens()));

// ------------------------------------------------------------ the reduced members

std::vector<int8_t> Keys(const TMove* moves, int n) {
    std::vector<int8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(moves[i].m_chScore);
    return out;
}

class ReducedOnFixtures : public ::testing::TestWithParam<std::string> {};

// Without the pruning test (a second pass) and without the forced-mate
// swap, the three reduced members are one routine: same result, same
// order, same keys, at any depth and under masks whose rules run there.
TEST_P(ReducedOnFixtures, MembersCoincideInASecondPassWithoutForcedMate) {
    const uint32_t masks[] = {0, SH_KEEPKINGONTHEEDGE,
                              SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLOSEANYFIGURES | SH_SWEEPINGWHITEROOK};
    for (const uint16_t plies : {6, 14, 30}) {
        for (const uint32_t mask : masks) {
            TestPosition pos(GetParam(), plies);
            TChessboard& node = pos.Board();
            node.m_byPass = 2;
            node.m_nHeuristics = mask;
            std::vector<TMove> generated(256);
            const int count = GenerateBlackMoveList(node, generated.data());
            std::vector<TMove> reduced(generated.begin(), generated.begin() + count);
            const int expected = OrderBlackRepliesReduced(node, count, reduced.data());
            for (const Member member : {&OrderBlackRepliesReducedB, &OrderBlackRepliesReducedLogging}) {
                std::vector<TMove> other(generated.begin(), generated.begin() + count);
                const int r = member(node, count, other.data());
                ASSERT_EQ(r, expected) << GetParam() << " plies " << plies << " mask " << mask;
                EXPECT_EQ(Texts(other.data(), count), Texts(reduced.data(), count)) << GetParam() << " plies " << plies;
                EXPECT_EQ(Keys(other.data(), count), Keys(reduced.data(), count)) << GetParam() << " plies " << plies;
            }
            EXPECT_EQ(node.m_nHeuristics, mask);
            EXPECT_EQ(node.m_pSearchContext->m_byReplyOrderingNesting, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReducedOnFixtures, ::testing::ValuesIn(FixtureFens()));

TEST(ReducedReplyOrdering, NoCheckProbeEvenFarFromTheHorizon) {
    // Ra8-a1 mates White; the full ordering says so, the reduced members
    // only score the reply (forward). In the last pass, where the pruning
    // probe of ReducedB does not run.
    TestPosition pos("r6k/8/8/8/8/8/6PP/7K b", 30);
    pos.Board().m_byPass = 2;
    for (const Member member : {&OrderBlackRepliesReduced, &OrderBlackRepliesReducedB}) {
        std::vector<TMove> replies = Replies({"Kh8-g8", "Ra8-a2", "Ra8-a1"});
        EXPECT_EQ(member(pos.Board(), 3, replies.data()), 3);
        EXPECT_EQ(MoveText(replies[0]), MoveText(Reply("Ra8-a1")));
    }
    std::vector<TMove> replies = Replies({"Kh8-g8", "Ra8-a2", "Ra8-a1"});
    EXPECT_EQ(OrderBlackReplies(pos.Board(), 3, replies.data()), -2);
}

TEST(ReducedReplyOrdering, CheckingPromotionAgainstABoxedInKing) {
    // a2-a1Q checks the white king, who has no flight: from 13 half-moves
    // left the promotion comes 2 further forward (in the members with the
    // pruning test after a short mate search that finds no mate for White).
    // The knight's block on b1 keeps that search from refuting the line
    // (with the rook's block alone a1Q+ Rf1 Qxf1 mates White).
    auto keyOfPromotion = [](Member member, uint16_t plies) {
        TestPosition pos("4k3/8/8/8/8/8/p2N1RPP/7K b", plies);
        pos.Board().m_byPass = 1;
        std::vector<TMove> all = AllReplies(pos.Board());
        const int n = member(pos.Board(), int(all.size()), all.data());
        EXPECT_EQ(n, int(all.size()));
        for (const TMove& m : all)
            if (m.PromotionKind() == KIND_QUEEN) return int(m.m_chScore);
        ADD_FAILURE() << "no queen promotion";
        return 0;
    };
    for (const Member member : {&OrderBlackRepliesReduced, &OrderBlackRepliesReducedB}) {
        EXPECT_EQ(keyOfPromotion(member, 14), keyOfPromotion(member, 12) - 2);
        EXPECT_EQ(keyOfPromotion(member, 14), keyOfPromotion(&OrderBlackRepliesReduced, 14));
    }
}

TEST(ReducedReplyOrdering, ForcedMateMaskIsTheCallersAgainAfterTheCall) {
    const uint32_t mask = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
    for (const Member member : {&OrderBlackRepliesReduced, &OrderBlackRepliesReducedB}) {
        TestPosition pos("r6k/8/8/8/8/8/6PP/7K b", 16);
        pos.Board().m_nHeuristics = mask;
        pos.Board().m_nHeurParams = 777;
        std::vector<TMove> replies = Replies({"Kh8-g8", "Ra8-a2"});
        EXPECT_EQ(member(pos.Board(), 2, replies.data()), 2);
        EXPECT_EQ(pos.Board().m_nHeuristics, mask);
        EXPECT_EQ(pos.Board().m_nHeurParams, 777u);
    }
}

// ------------------------------------------------------------ logging and reporting

// The moves log never changes what an ordering does: each logging member
// gives its silent twin's result, order and keys, with the log written (a
// problem's positions) or gated (a pruning probe running).
class LoggingMembers : public MovesLogDirectory {
protected:
    LoggingMembers() { m_Problem.m_nId = kMovesLogProblemId; }
    FakeProblem m_Problem;
};

TEST_F(LoggingMembers, EqualTheirSilentTwins) {
    const std::pair<Member, Member> twins[] = {
        {&OrderBlackReplies, &OrderBlackRepliesLogging},
        {&OrderBlackRepliesNoVerify, &OrderBlackRepliesLoggingNoVerify},
        {&OrderBlackRepliesReporting, &OrderBlackRepliesLoggingReporting},
        {&OrderBlackRepliesReducedB, &OrderBlackRepliesReducedLogging},
    };
    const uint32_t masks[] = {0, SH_FINDFORCEDMATE | SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE};
    const std::vector<std::string> fens = FixtureFens();
    for (size_t f = 0; f < fens.size(); f += 3) {
        for (const uint16_t plies : {6, 16, 30}) {
            for (const uint8_t pass : {1, 2}) {
                for (const uint32_t mask : masks) {
                    for (const bool gated : {false, true}) {
                        TestPosition pos(fens[f], plies);
                        TChessboard& node = pos.Board();
                        m_Problem.Attach(node);
                        node.m_byPass = pass;
                        node.m_nHeuristics = mask;
                        node.m_pSearchContext->m_chVerifyHeuristics = -1;
                        node.m_pSearchContext->m_byPruningNesting = gated ? 1 : 0;
                        std::vector<TMove> generated(256);
                        const int count = GenerateBlackMoveList(node, generated.data());
                        for (const auto& [silent, logging] : twins) {
                            std::vector<TMove> a(generated.begin(), generated.begin() + count), b = a;
                            const int ra = silent(node, count, a.data());
                            const int rb = logging(node, count, b.data());
                            ASSERT_EQ(ra, rb) << fens[f] << " plies " << plies << " pass " << int(pass) << " mask " << mask;
                            EXPECT_EQ(Texts(a.data(), count), Texts(b.data(), count)) << fens[f];
                            EXPECT_EQ(Keys(a.data(), count), Keys(b.data(), count)) << fens[f];
                        }
                    }
                }
            }
        }
    }
}

// A reply that mates White, far from the horizon: the plain logging member
// writes its line and ends with "no mate"; the reporting one writes a line
// after each report and goes on.
TEST_F(LoggingMembers, RefutingCheckLinesAndReports) {
    static std::vector<std::string> reported;
    m_Problem.m_Calls.m_pfnReportRefutingMove = [](TRunProblemFields&, const TMove& m, const char*) {
        reported.push_back(MoveText(m));
    };
    // The move lines of the reply (the first line of a pass is a rule).
    auto lines = [](const std::string& log) {
        long n = 0;
        for (size_t at = log.find("Ra8-a1"); at != std::string::npos; at = log.find("Ra8-a1", at + 1)) ++n;
        return n;
    };
    const struct {
        Member member;
        uint8_t pass;
        uint32_t mask;
        int result;
        bool reports;
        long pruningLines;  // the first pass's pruning probe cuts the mating reply and says so
    } cases[] = {
        {&OrderBlackRepliesLogging, 2, 0, -2, false, 0},
        {&OrderBlackRepliesLoggingReporting, 2, 0, 3, true, 0},
        // Found under the heuristics: nothing reported, the lines written.
        // The short-mate extension then shows the refutation too.
        {&OrderBlackRepliesLoggingReporting, 1, SH_ZUGZWANG, 3, false, 2},
    };
    long reportingLines = -1;
    for (const auto& c : cases) {
        reported.clear();
        TestPosition pos("r6k/8/8/8/8/8/6PP/7K b", 30);
        TChessboard& node = pos.Board();
        m_Problem.Attach(node);
        node.m_byPass = c.pass;
        node.m_nHeuristics = c.mask;
        std::vector<TMove> replies = Replies({"Kh8-g8", "Ra8-a2", "Ra8-a1"});
        EXPECT_EQ(c.member(node, 3, replies.data()), c.result);
        const std::string log = Log(*node.m_pSearchContext, 0);
        if (c.member == &OrderBlackRepliesLogging) {
            EXPECT_EQ(lines(log), 1) << log;
        } else {
            EXPECT_GE(lines(log), 1) << log;
            if (reportingLines < 0) reportingLines = lines(log);
            EXPECT_EQ(lines(log), reportingLines + c.pruningLines) << "the same places, reported or not";
        }
        if (c.reports) {
            EXPECT_EQ(long(reported.size()), lines(log)) << "one line after each report";
            for (const std::string& m : reported) EXPECT_EQ(m, MoveText(Reply("Ra8-a1")));
        } else {
            EXPECT_TRUE(reported.empty());
        }
        node.m_pSearchContext->ResetPositionData(true);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
    }
}

}  // namespace
