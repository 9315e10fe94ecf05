// The make-move family: the material verdicts, the members' differences
// from the search's pair, the special-heuristics relaxations and the
// global-register flag against a fake register cache.
#include <gtest/gtest.h>

#include <map>

#include "engine/predicates/chessboard.h"
#include "engine/mate/global_register_finders.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

enum class Member { Search, Light, Gui, LightGui, Generator, Variant };

// Plays `text` on the next slot of b with the member; the child in *child.
uint8_t Play(TChessboard& b, const char* text, Member member, TChessboard** child = nullptr) {
    TMove m{};
    m.ParseFullDescription(text, b.IsWhiteToMove());
    TChessboard* c = PrepareChild(b);
    if (child) *child = c;
    if (b.IsWhiteToMove()) {
        switch (member) {
        case Member::Light: return MakeWhiteMoveLight(*c, m);
        case Member::Gui: return MakeWhiteMoveForGui(*c, m);
        case Member::LightGui: return MakeWhiteMoveLightForGui(*c, m);
        case Member::Generator: return MakeWhiteMoveForGenerator(*c, m);
        default: return MakeWhiteMove(*c, m);
        }
    }
    switch (member) {
    case Member::Gui: return MakeBlackMoveForGui(*c, m, false);
    case Member::Generator: return MakeBlackMoveForGenerator(*c, m);
    case Member::Variant: return MakeBlackMoveForVariant(*c, m);
    default: return MakeBlackMove(*c, m, false);
    }
}

// White's quiet move, then Black's reply with the member.
uint8_t ReplyAfterWhite(TChessboard& root, const char* white, const char* black, Member member,
                        TChessboard** child = nullptr) {
    TChessboard* afterWhite = nullptr;
    if (Play(root, white, Member::Search, &afterWhite) != MOVE_MADE) return 0xEE;
    return Play(*afterWhite, black, member, child);
}

// A member and what it answers, for the tables of differences.
struct MemberRow {
    Member member;
    uint8_t expected;
};

bool BareKingBit(const TChessboard& b) { return (b.m_shSearchFlags & SF_BLACK_BARE_KING) != 0; }

// ---------------------------------------------------------------- material verdicts

TEST(MaterialVerdicts, CaptureOfTheLastBlackPieceByBishops) {
    struct Case {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"4k3/8/8/1n6/8/8/8/4KB2 w", MOVE_REFUSED},  // a lone bishop
        {"4k3/8/8/1n6/8/8/8/2B1KB2 w", MOVE_MADE},   // bishops on both colours
        {"4k3/8/8/1n6/8/8/8/3BKB2 w", MOVE_REFUSED}, // both on light squares
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* child = nullptr;
        EXPECT_EQ(Play(t.board, "Bf1:b5", Member::Search, &child), c.expected) << c.fen;
        if (c.expected == MOVE_MADE) {
            EXPECT_TRUE(BareKingBit(*child));
        }
    }
}

TEST(MaterialVerdicts, KnightCapturesOfTheLastBlackPiece) {
    // Two knights: the capture stands only when it mates.
    TestBoard mates("7k/5n2/5NK1/4N3/8/8/8/8 w");
    EXPECT_EQ(Play(mates.board, "Ne5:f7", Member::Search), MOVE_MADE);
    TestBoard checks("7k/5n2/6K1/4N3/8/5N2/8/8 w");
    EXPECT_EQ(Play(checks.board, "Ne5:f7", Member::Search), MOVE_REFUSED);
    // One knight: refused even with check.
    TestBoard one("7k/5n2/6K1/4N3/8/8/8/8 w");
    EXPECT_EQ(Play(one.board, "Ne5:f7", Member::Search), MOVE_REFUSED);
}

TEST(MaterialVerdicts, TwoKnightsAgainstTheBareKingOnTheEdge) {
    // A quiet reply after a quiet White move escapes once the line is
    // classified; a capturing reply stands and marks the line.
    TestBoard quiet("7k/8/8/8/8/2NN4/8/4K3 w");
    quiet.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
    EXPECT_EQ(ReplyAfterWhite(quiet.board, "Ke1-e2", "Kh8-h7", Member::Search), MOVE_MADE_BLACK_ESCAPES);
    TestBoard capture("7k/7P/8/8/8/2NN4/8/4K3 w");
    TChessboard* child = nullptr;
    EXPECT_EQ(ReplyAfterWhite(capture.board, "Ke1-e2", "Kh8:h7", Member::Search, &child), MOVE_MADE);
    EXPECT_TRUE(child->m_shBoardFlags & BF_MINOR_CLASSIFIED);
}

TEST(MaterialVerdicts, LoneBishopAgainstKingAndPawns) {
    // Classification running: one black neighbour holds on b8, not on c8.
    TestBoard b8("k7/p7/8/8/8/8/8/4KB2 w");
    b8.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
    EXPECT_EQ(ReplyAfterWhite(b8.board, "Ke1-e2", "Ka8-b8", Member::Search), MOVE_MADE);
    TestBoard c8("1k6/1p6/8/8/8/8/8/4KB2 w");
    c8.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
    EXPECT_EQ(ReplyAfterWhite(c8.board, "Ke1-e2", "Kb8-c8", Member::Search), MOVE_MADE_BLACK_ESCAPES);
}

TEST(MaterialVerdicts, KnightPromotionMakesTheNextReplyClassify) {
    TestBoard knight("8/4P3/8/8/8/8/8/k1N1K3 w");
    EXPECT_EQ(ReplyAfterWhite(knight.board, "e7-e8N", "Ka1-b1", Member::Search), MOVE_MADE_BLACK_ESCAPES);
    EXPECT_EQ(ReplyAfterWhite(knight.board, "e7-e8N", "Ka1-b1", Member::Generator), MOVE_MADE_BLACK_ESCAPES);
    // Without the promotion nothing is classified.
    EXPECT_EQ(ReplyAfterWhite(knight.board, "Ke1-e2", "Ka1-b1", Member::Search), MOVE_MADE);
}

TEST(MaterialVerdicts, WrongBishopBitFollowsThePawnCaptures) {
    TestBoard t("4k3/8/6p1/7n/6P1/8/8/4KB2 w");
    TChessboard* afterTake = nullptr;
    ASSERT_EQ(Play(t.board, "g4:h5", Member::Search, &afterTake), MOVE_MADE);
    EXPECT_TRUE(afterTake->m_shBoardFlags & BF_WRONG_BISHOP);
    TChessboard* afterReply = nullptr;
    ASSERT_EQ(Play(*afterTake, "Ke8-d8", Member::Search, &afterReply), MOVE_MADE);
    EXPECT_TRUE(afterReply->m_shBoardFlags & BF_WRONG_BISHOP);
    TChessboard* back = nullptr;
    ASSERT_EQ(Play(*afterReply, "h5:g6", Member::Search, &back), MOVE_MADE);
    EXPECT_FALSE(back->m_shBoardFlags & BF_WRONG_BISHOP);
}

// The minor-piece classification of Black's reply, with the line already
// classified: each material case and its verdict (255 escape, 1 the reply
// stands).
TEST(MaterialVerdicts, ClassificationOfTheReply) {
    struct Case {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;
        uint8_t expected;
    } cases[] = {
        {"the bare white king", "k7/8/8/8/8/8/8/4K3 w", "Ke1-e2", "Ka8-b8", MOVE_MADE_BLACK_ESCAPES},
        {"lone knight, the king off the rook files", "1k6/8/8/8/8/8/8/4K1N1 w", "Ke1-e2", "Kb8-c8",
         MOVE_MADE_BLACK_ESCAPES},
        {"lone knight, the king on a rook file before its own pawn", "8/k7/p7/8/8/8/8/4K1N1 w", "Ke1-e2",
         "Ka7-a8", MOVE_MADE},
        {"lone knight, the king on the rook file, its pawn far from it", "8/p7/8/k7/8/8/8/4K1N1 w", "Ke1-e2",
         "Ka5-a4", MOVE_MADE},
        {"lone knight, the king leaves the rook file", "8/k7/p7/8/8/8/8/4K1N1 w", "Ke1-e2", "Ka7-b8",
         MOVE_MADE_BLACK_ESCAPES},
        {"lone knight, two figures, the box too open", "1b1k4/8/8/8/8/8/8/4K1Nb w", "Ke1-e2", "Kd8-c8",
         MOVE_MADE_BLACK_ESCAPES},
        {"lone knight, two figures, the white king near", "1b1k4/8/4K3/8/8/8/8/6Nb w", "Ng1-f3", "Kd8-c8",
         MOVE_MADE},
        {"lone bishop, no black man next to the king", "k7/8/8/8/8/8/8/4KB2 w", "Ke1-e2", "Ka8-b8",
         MOVE_MADE_BLACK_ESCAPES},
        {"lone bishop, the king in the corner beside a pawn", "1k6/p7/8/8/8/8/8/4KB2 w", "Ke1-e2", "Kb8-a8",
         MOVE_MADE},
        {"two knights and a pawn: no verdict", "k7/8/8/8/8/8/4P3/2NNK3 w", "Ke1-f1", "Ka8-b8", MOVE_MADE},
        {"two knights against pawns", "k7/p7/8/8/8/8/8/2NNK3 w", "Ke1-e2", "Ka8-b8", MOVE_MADE},
        {"two knights against a queen, the king off the edge", "8/8/3k4/8/8/8/q7/2NNK3 w", "Ke1-f1", "Kd6-d5",
         MOVE_MADE_BLACK_ESCAPES},
        {"two knights against a bishop and a rook", "8/8/3k4/8/8/8/b6r/2NNK3 w", "Ke1-f1", "Kd6-d5", MOVE_MADE},
        {"two knights against a bishop", "8/8/3k4/8/8/8/b7/2NNK3 w", "Ke1-f1", "Kd6-d5", MOVE_MADE},
        {"knight and bishop: no verdict", "8/8/3k4/8/8/8/8/2NBK3 w", "Ke1-f1", "Kd6-d5", MOVE_MADE},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        t.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
        TChessboard* child = nullptr;
        EXPECT_EQ(ReplyAfterWhite(t.board, c.white, c.black, Member::Search, &child), c.expected) << c.name;
        // The window's member never rules a verdict.
        EXPECT_EQ(ReplyAfterWhite(t.board, c.white, c.black, Member::Gui), MOVE_MADE) << c.name;
    }
}

// White's capture into a king-and-knights ending against Black's last men.
TEST(MaterialVerdicts, KnightEndingRefusals) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint16_t plies;
        uint8_t expected;
    } cases[] = {
        {"queens only, the king in the corner, check", "7k/8/6n1/4N3/8/8/q7/4K1N1 w", "Ne5:g6", 9, MOVE_MADE},
        {"queens only, the king in the corner, no check", "7k/8/2n5/4N3/8/8/q7/4K1N1 w", "Ne5:c6", 9,
         MOVE_REFUSED},
        {"queens only, off the corner, not mated", "6k1/8/6n1/4N3/8/8/q7/4K1N1 w", "Ne5:g6", 9, MOVE_REFUSED},
        {"rooks only, the corner walled in", "6rk/6rr/6n1/4N3/8/8/8/4K1N1 w", "Ne5:g6", 9, MOVE_MADE},
        {"rooks only, the corner with a flight", "6rk/6r1/6n1/4N3/8/8/8/4K1N1 w", "Ne5:g6", 9, MOVE_REFUSED},
        {"one black bishop left", "7k/8/2n5/4N3/8/8/b7/4K1N1 w", "Ne5:c6", 9, MOVE_MADE},
        {"the bare king with one half-move left", "7k/5n2/6K1/4N3/8/8/8/8 w", "Ne5:f7", 1, MOVE_MADE},
        {"the bare king with three half-moves left", "7k/5n2/6K1/4N3/8/8/8/8 w", "Ne5:f7", 3, MOVE_REFUSED},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        ASSERT_EQ(t.board.m_shPliesLeft, c.plies) << c.name;
        EXPECT_EQ(Play(t.board, c.move, Member::Search), c.expected) << c.name;
        // The generator refuses the same captures; the window's members none.
        EXPECT_EQ(Play(t.board, c.move, Member::Generator), c.expected) << c.name;
        EXPECT_EQ(Play(t.board, c.move, Member::Gui), MOVE_MADE) << c.name;
    }
}

// Bit 0x8 of the search flags: Black took a White figure and White is left
// with pawns and at most one minor piece while few black men guard the king.
TEST(MaterialVerdicts, FewBlackKingNeighboursAfterTakingAFigure) {
    struct Case {
        const char* name;
        const char* fen;
        bool flag;
    } cases[] = {
        {"the knight taken", "4k1r1/8/8/8/8/8/4P1N1/4K3 b", true},
        {"a pawn taken", "4k1r1/8/8/8/8/8/4N1P1/4K3 b", false},
        {"two black men beside the king", "3bk1r1/4b3/8/8/8/8/4P1N1/4K3 b", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* child = nullptr;
        ASSERT_NE(Play(t.board, "Rg8:g2", Member::Search, &child), MOVE_REFUSED) << c.name;
        EXPECT_EQ((child->m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) != 0, c.flag) << c.name;
    }
}

// The count of promoted black pieces: raised by Black's promotion, lowered
// when White takes the promoted piece, not when White takes another.
TEST(MaterialVerdicts, PromotedBlackPieceCount) {
    TestBoard t("4k3/8/8/8/8/r7/p7/1R2K3 b");
    TChessboard* promoted = nullptr;
    ASSERT_EQ(Play(t.board, "a2-a1Q", Member::Search, &promoted), MOVE_MADE);
    EXPECT_EQ(promoted->m_shBoardFlags & BF_PROMOTED_BLACK_COUNT, 1);
    TChessboard* taken = nullptr;
    ASSERT_EQ(Play(*promoted, "Rb1:a1", Member::Search, &taken), MOVE_MADE);
    EXPECT_EQ(taken->m_shBoardFlags & BF_PROMOTED_BLACK_COUNT, 0);
    // The rook on a3 stood there from the start.
    TestBoard other("4k3/8/8/8/8/r7/p7/1R2K3 b");
    ASSERT_EQ(Play(other.board, "a2-a1Q", Member::Search, &promoted), MOVE_MADE);
    TChessboard* afterBlack = nullptr;
    ASSERT_EQ(Play(*promoted, "Ke1-d2", Member::Search, &afterBlack), MOVE_MADE);
    ASSERT_EQ(Play(*afterBlack, "Ra3-b3", Member::Search, &taken), MOVE_MADE);
    TChessboard* rookTaken = nullptr;
    ASSERT_EQ(Play(*taken, "Rb1:b3", Member::Search, &rookTaken), MOVE_MADE);
    EXPECT_EQ(rookTaken->m_shBoardFlags & BF_PROMOTED_BLACK_COUNT, 1);
}

// ---------------------------------------------------------------- members

TEST(MakeMoveMembers, WhiteMembersOnAHopelessCapture) {
    // King and bishop against the bare king: the search's and the light
    // move refuse; the window's members make it and mark the bare king.
    const MemberRow rows[] = {{Member::Search, MOVE_REFUSED}, {Member::Light, MOVE_REFUSED}, {Member::Gui, MOVE_MADE},
                {Member::LightGui, MOVE_MADE}, {Member::Generator, MOVE_MADE}};
    for (const MemberRow& r : rows) {
        TestBoard t("4k3/8/8/1n6/8/8/8/4KB2 w");
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Bf1:b5", r.member, &child), r.expected) << int(r.member);
        if (r.member == Member::Generator) {
            EXPECT_FALSE(BareKingBit(*child)) << "no material marks";
        } else if (r.expected == MOVE_MADE) {
            EXPECT_TRUE(BareKingBit(*child));
        }
    }
}

TEST(MakeMoveMembers, KnightEndingCaptureOnlyTheWindowMakes) {
    const MemberRow rows[] = {{Member::Search, MOVE_REFUSED}, {Member::Generator, MOVE_REFUSED}, {Member::Gui, MOVE_MADE},
                {Member::Light, MOVE_MADE}};
    for (const MemberRow& r : rows) {
        TestBoard t("7k/5n2/6K1/4N3/8/5N2/8/8 w");
        EXPECT_EQ(Play(t.board, "Ne5:f7", r.member), r.expected) << int(r.member);
    }
}

TEST(MakeMoveMembers, SingleQueenKingRefusal) {
    const MemberRow rows[] = {{Member::Search, MOVE_REFUSED}, {Member::Light, MOVE_REFUSED}, {Member::Gui, MOVE_MADE},
                {Member::LightGui, MOVE_MADE}, {Member::Generator, MOVE_MADE}};
    for (const MemberRow& r : rows) {
        TestBoard t("4k3/8/8/8/8/8/8/Q3K3 w");
        t.board.m_nHeuristics = SH_SINGLEQUEENMATE;
        t.board.m_pSearchContext->m_StaticPieceSquares.AddUnique(Sq("e1"));
        EXPECT_EQ(Play(t.board, "Ke1-d2", r.member), r.expected) << int(r.member);
    }
}

TEST(MakeMoveMembers, SeparatedBishopRemovedOnlyBySearchMembers) {
    struct Row {
        Member member;
        bool removed;
    } const rows[] = {{Member::Search, true}, {Member::Light, true}, {Member::Gui, false}, {Member::LightGui, false}};
    for (const Row& r : rows) {
        TestBoard t("4k3/8/8/3b4/8/8/8/4K3 w");
        t.board.m_byOneColorPlay = 3;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Ke1-d2", r.member, &child), MOVE_MADE) << int(r.member);
        EXPECT_EQ(child->m_aBoard[Sq("d5")] == NO_PIECE, r.removed) << int(r.member);
    }
}

TEST(MakeMoveMembers, LightMoveLeavesTheSearchBookkeepingAlone) {
    // A capture of a black knight with SH_CAPTUREKNIGHT and auto-relaxation:
    // the search's move drops the heuristic and resets the slot depth; the
    // light move keeps the mask, the register bit and the slot depth.
    for (Member member : {Member::Search, Member::Light}) {
        TestBoard t("4k3/8/8/8/8/8/8/n2QK3 w", 11);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_bAutoEdgeRelax = true;
        t.board.m_nHeuristics = SH_CAPTUREKNIGHT;
        t.board.m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
        const unsigned slot = t.board.m_shPliesLeft;  // the child's slot depth entry
        ctx.m_aSlotDepth[slot] = 7;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Qd1:a1", member, &child), MOVE_MADE);
        const bool light = member == Member::Light;
        EXPECT_EQ((child->m_nHeuristics & SH_CAPTUREKNIGHT) != 0, light);
        EXPECT_EQ((child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0, light);
        EXPECT_EQ(ctx.m_aSlotDepth[slot], light ? 7 : 0);
    }
}

TEST(MakeMoveMembers, BlackMembersOnAClassifiedQuietReply) {
    // Two knights against the classified bare king: the search's and the
    // generator's reply escape; the window's and the variant's stand.
    const MemberRow rows[] = {{Member::Search, MOVE_MADE_BLACK_ESCAPES},
                {Member::Generator, MOVE_MADE_BLACK_ESCAPES},
                {Member::Gui, MOVE_MADE},
                {Member::Variant, MOVE_MADE}};
    for (const MemberRow& r : rows) {
        TestBoard t("7k/8/8/8/8/2NN4/8/4K3 w");
        t.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
        EXPECT_EQ(ReplyAfterWhite(t.board, "Ke1-e2", "Kh8-h7", r.member), r.expected) << int(r.member);
    }
}

TEST(MakeMoveMembers, GeneratorClassifiesAtEveryDepth) {
    // With two half-moves left the search does not classify; the generator does.
    TestBoard t("7k/8/8/8/8/2NN4/8/4K3 w", 3);
    t.board.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
    EXPECT_EQ(ReplyAfterWhite(t.board, "Ke1-e2", "Kh8-h7", Member::Search), MOVE_MADE);
    EXPECT_EQ(ReplyAfterWhite(t.board, "Ke1-e2", "Kh8-h7", Member::Generator), MOVE_MADE_BLACK_ESCAPES);
}

TEST(MakeMoveMembers, GeneratorSkipsOneColourAndPawnRefusals) {
    TestBoard white("4k3/8/8/8/8/8/8/4K2R w");
    white.board.m_byOneColorPlay = 1;  // White only onto light squares; h2 is dark
    EXPECT_EQ(Play(white.board, "Rh1-h2", Member::Search), MOVE_REFUSED);
    EXPECT_EQ(Play(white.board, "Rh1-h2", Member::Generator), MOVE_MADE);
    TestBoard black("4k3/7p/8/8/8/8/8/4K3 b");
    black.board.m_nHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
    black.board.m_pSearchContext->m_shAdditionalMovesPly = int16_t(black.board.m_shPliesLeft);
    EXPECT_EQ(Play(black.board, "h7-h6", Member::Search), MOVE_REFUSED);
    EXPECT_EQ(Play(black.board, "h7-h6", Member::Generator), MOVE_MADE);
}

TEST(MakeMoveMembers, SlotDepthOfANormalBlackMove) {
    struct Row {
        Member member;
        bool reset;
    } const rows[] = {{Member::Search, true}, {Member::Gui, false}, {Member::Generator, false}, {Member::Variant, false}};
    for (const Row& r : rows) {
        TestBoard t("4k3/8/8/8/8/8/8/4K3 b");
        TSearchContext& ctx = *t.board.m_pSearchContext;
        const unsigned slot = t.board.m_shPliesLeft;
        ctx.m_aSlotDepth[slot] = 7;
        ASSERT_EQ(Play(t.board, "Ke8-d8", r.member), MOVE_MADE);
        EXPECT_EQ(ctx.m_aSlotDepth[slot], r.reset ? 0 : 7) << int(r.member);
    }
}

TEST(MakeMoveMembers, VariantAlwaysTestsLegality) {
    // A king step into check with bLegalityKnown: the search trusts the
    // flag, the variant's replay does not.
    TestBoard t("4k3/8/8/8/8/8/8/3RK3 b");
    TMove m{};
    m.ParseFullDescription("Ke8-d8", false);
    TMove a = m, v = m;
    EXPECT_EQ(MakeBlackMove(*PrepareChild(t.board), a, true), MOVE_MADE);
    EXPECT_EQ(MakeBlackMoveForVariant(*PrepareChild(t.board), v), MOVE_REFUSED);
}

// ---------------------------------------------------------------- heuristics

TEST(HeuristicBookkeeping, RelaxationAfterTakingTheLastFigure) {
    // Queen takes Black's last figure with 10 half-moves left: the edge
    // heuristic widens and the queen must be saved; a black pawn on its
    // second rank or the option off keeps the mask as it was.
    struct Case {
        const char* fen;
        bool autoRelax;
        bool relaxed;
    } cases[] = {
        {"4k3/8/8/8/8/p7/8/n2QK3 w", true, true},
        {"4k3/8/8/8/8/8/p7/n2QK3 w", true, false},
        {"4k3/8/8/8/8/p7/8/n2QK3 w", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 11);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_bAutoEdgeRelax = c.autoRelax;
        ctx.m_byUnblockedBlackFigures = 1;
        t.board.m_nHeuristics = SH_KEEPKINGONTHEEDGE;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Qd1:a1", Member::Search, &child), MOVE_MADE);
        const uint32_t expected =
            c.relaxed ? uint32_t(SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK) : uint32_t(SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(child->m_nHeuristics, expected) << c.fen << " relax " << c.autoRelax;
    }
}

TEST(HeuristicBookkeeping, BlockedFigureFollowsItsPieceAndKeySquareDrops) {
    // A black rook on a blocked-figure square next to the key square moves.
    TestBoard t("4k3/8/8/8/3r4/8/8/4K3 b");
    TSearchContext& ctx = *t.board.m_pSearchContext;
    t.board.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE;
    t.board.m_aDLFUBoardSquares[0] = Sq("d4");
    ctx.m_byKeySquare = Sq("e5");
    TChessboard* child = nullptr;
    ASSERT_EQ(Play(t.board, "Rd4-a4", Member::Search, &child), MOVE_MADE);
    EXPECT_EQ(child->m_aDLFUBoardSquares[0], Sq("a4"));
    EXPECT_EQ(child->m_nHeuristics, uint32_t(SH_DONTLETFIGUREUNBLOCK));
}

// A White capture on a blocked-figure square frees that entry; only then is
// the key square dropped, and only for a rook or queen taken next to it.
TEST(HeuristicBookkeeping, WhiteCaptureOnABlockedFigureSquare) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t heuristics;
        const char* listed;  // the entry of m_aDLFUBoardSquares
        const char* key;     // m_byKeySquare
        bool entryFreed, keySquareKept;
    } cases[] = {
        {"rook taken on the listed square next to the key square", "4k3/8/8/8/3r4/8/8/3QK3 w",
         SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE, "d4", "e5", true, false},
        {"a capture elsewhere, next to the key square", "4k3/8/8/8/3r4/8/8/3QK3 w",
         SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE, "a7", "e5", false, true},
        {"a knight taken on the listed square", "4k3/8/8/8/3n4/8/8/3QK3 w", SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE,
         "d4", "e5", true, true},
        {"the key square two steps away", "4k3/8/8/8/3r4/8/8/3QK3 w", SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE, "d4",
         "e6", true, true},
        {"the heuristic off: the list is not kept", "4k3/8/8/8/3r4/8/8/3QK3 w", SH_KEYSQUARE, "d4", "e5", false,
         true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 11);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        t.board.m_nHeuristics = c.heuristics;
        t.board.m_nHeurParams = ComputeHeurParams(t.board);
        t.board.m_shBoardFlags |= BF_KING_MARCH;
        t.board.m_aDLFUBoardSquares[0] = Sq(c.listed);
        ctx.m_byKeySquare = Sq(c.key);
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Qd1:d4", Member::Search, &child), MOVE_MADE) << c.name;
        EXPECT_EQ(child->m_aDLFUBoardSquares[0], c.entryFreed ? NO_SQUARE : Sq(c.listed)) << c.name;
        EXPECT_EQ((child->m_nHeuristics & SH_KEYSQUARE) != 0, c.keySquareKept) << c.name;
        EXPECT_EQ((child->m_shBoardFlags & BF_KING_MARCH) != 0, c.keySquareKept) << c.name;
        EXPECT_EQ(child->m_nHeurParams, ComputeHeurParams(*child)) << c.name;
    }
}

// The relaxations after White takes a Black figure: each condition of the
// edge heuristics' relaxation, and the knight-capture heuristic.
TEST(HeuristicBookkeeping, RelaxationConditions) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint16_t plies;
        uint32_t before;
        bool strict;
        uint8_t rootFree;
        uint32_t after;
    } cases[] = {
        {"surrounded king: the bit goes, the queen must be saved", "4k3/8/8/8/8/p7/8/n2QK3 w", "Qd1:a1", 11,
         SH_ASSERTBLACKKINGSURROUNDED, false, 1, SH_SAVEQUEENROOK},
        {"surrounded king with three pawns beside it", "4k3/3ppp2/8/8/8/8/8/n2QK3 w", "Qd1:a1", 11,
         SH_ASSERTBLACKKINGSURROUNDED, false, 1, SH_ASSERTBLACKKINGSURROUNDED},
        {"surrounded king with two pawns beside it", "4k3/3pp3/8/8/8/8/8/n2QK3 w", "Qd1:a1", 11,
         SH_ASSERTBLACKKINGSURROUNDED, false, 1, SH_SAVEQUEENROOK},
        {"nine half-moves after the capture", "4k3/8/8/8/8/p7/8/n2QK3 w", "Qd1:a1", 9, SH_KEEPKINGONTHEEDGE, false,
         1, SH_KEEPKINGONTHEEDGE},
        {"the strict edge form", "4k3/8/8/8/8/p7/8/n2QK3 w", "Qd1:a1", 11, SH_KEEPKINGONTHEEDGE, true, 1,
         SH_KEEPKINGONTHEEDGE},
        {"no free black figure at the root", "4k3/8/8/8/8/p7/8/n2QK3 w", "Qd1:a1", 11, SH_KEEPKINGONTHEEDGE, false,
         0, SH_KEEPKINGONTHEEDGE},
        {"a rook besides the queen: nothing to save", "4k3/8/8/8/8/p7/8/n2QK2R w", "Qd1:a1", 11,
         SH_KEEPKINGONTHEEDGE, false, 1, SH_KEEPKINGWITHINEXTEDGE},
        {"a pawn taken", "4k3/8/8/8/p7/8/8/3QK3 w", "Qd1:a4", 11, SH_KEEPKINGONTHEEDGE, false, 1,
         SH_KEEPKINGONTHEEDGE},
        {"a knight taken, no black man left", "4k3/8/8/8/n7/8/8/3QK3 w", "Qd1:a4", 11, SH_KEEPKINGONTHEEDGE, false,
         1, SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK},
        {"one black knight left against the queen", "4k3/8/8/8/n7/8/8/3QK1n1 w", "Qd1:a4", 11,
         SH_KEEPKINGONTHEEDGE, false, 1, SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK},
        {"two black knights left", "4k2n/8/8/8/n7/8/8/3QK1n1 w", "Qd1:a4", 11, SH_KEEPKINGONTHEEDGE, false, 1,
         SH_KEEPKINGONTHEEDGE},
        {"the capture-knight heuristic", "4k3/8/8/8/n7/8/8/3QK3 w", "Qd1:a4", 11,
         SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE, false, 0, 0},
        {"the capture-knight heuristic, a rook taken", "4k3/8/8/8/r7/8/8/3QK3 w", "Qd1:a4", 11,
         SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE, false, 0, SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE},
        {"the edge heuristic first", "4k3/8/8/8/n7/8/8/3QK3 w", "Qd1:a4", 11, SH_CAPTUREKNIGHT | SH_KEEPKINGONTHEEDGE,
         false, 0, SH_CAPTUREKNIGHT | SH_KEEPKINGONTHEEDGE},
    };
    for (const Case& c : cases) {
        for (const bool autoRelax : {true, false}) {
            TestBoard t(c.fen, c.plies);
            TSearchContext& ctx = *t.board.m_pSearchContext;
            ctx.m_bAutoEdgeRelax = autoRelax;
            ctx.m_bKeepKingOnEdgeStrict = c.strict;
            ctx.m_byUnblockedBlackFigures = c.rootFree;
            t.board.m_nHeuristics = c.before;
            t.board.m_nHeurParams = ComputeHeurParams(t.board);
            TChessboard* child = nullptr;
            ASSERT_EQ(Play(t.board, c.move, Member::Search, &child), MOVE_MADE) << c.name;
            // Without the option nothing is relaxed.
            EXPECT_EQ(child->m_nHeuristics, autoRelax ? c.after : c.before) << c.name << " relax " << autoRelax;
            EXPECT_EQ(child->m_nHeurParams, ComputeHeurParams(*child)) << c.name;
        }
    }
}

// A queen promotion that checks the black king along its rank or file and
// cannot be taken drops the three edge heuristics.
TEST(HeuristicBookkeeping, CheckingQueenPromotion) {
    constexpr uint32_t kEdge = SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint32_t before;
        bool strict, promotionThreat;
        bool dropped;
    } cases[] = {
        {"check along the rank, out of reach", "7k/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q", kEdge, false, false, true},
        {"check along a diagonal", "8/4P3/8/7k/8/8/8/R3K3 w", "e7-e8Q", kEdge, false, false, false},
        {"next to the king and guarded", "5k2/4P3/3N4/8/8/8/8/4K3 w", "e7-e8Q", kEdge, false, false, true},
        {"next to the king, unguarded: the king takes", "5k2/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q", kEdge, false, false,
         false},
        {"a black rook takes it", "r6k/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q", kEdge, false, false, false},
        {"no other white figure", "7k/4P3/8/8/8/8/8/4K3 w", "e7-e8Q", kEdge, false, false, false},
        {"White threatened a promotion at the root", "7k/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q", kEdge, false, true,
         false},
        {"only the strict edge form", "7k/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q", SH_KEEPKINGONTHEEDGE, true, false,
         false},
        {"the strict edge form with another edge heuristic", "7k/4P3/8/8/8/8/8/R3K3 w", "e7-e8Q",
         SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE, true, false, true},
        {"a rook promotion", "7k/4P3/8/8/8/8/8/R3K3 w", "e7-e8R", kEdge, false, false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 11);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_bKeepKingOnEdgeStrict = c.strict;
        ctx.m_bRootPromotionThreat = c.promotionThreat;
        t.board.m_nHeuristics = c.before;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, c.move, Member::Search, &child), MOVE_MADE) << c.name;
        EXPECT_EQ(child->m_nHeuristics, c.dropped ? 0u : c.before) << c.name;
    }
}

// Black's rook or queen capture marked for deferral records the breach of
// SH_SAVEQUEEN/ROOK: bit 0x40 before the pruning test set a deadline, 0x20
// after.
TEST(HeuristicBookkeeping, DeferredSaveQueenRookBreach) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        bool marked;
        uint32_t heuristics;
        int16_t deadline;
        uint16_t flags;
    } cases[] = {
        {"marked, no deadline", "4k3/8/8/8/8/8/4r3/4R1K1 b", "Re2:e1", true, SH_SAVEQUEENROOK, 0, BF_SAVE_ROOK_BREACH},
        {"marked, a deadline", "4k3/8/8/8/8/8/4r3/4R1K1 b", "Re2:e1", true, SH_SAVEQUEENROOK, 5, BF_SAVE_QUEEN_BREACH},
        {"a queen taken", "4k3/8/8/8/8/8/4r3/4Q1K1 b", "Re2:e1", true, SH_SAVEQUEENROOK, 0, BF_SAVE_ROOK_BREACH},
        {"not marked", "4k3/8/8/8/8/8/4r3/4R1K1 b", "Re2:e1", false, SH_SAVEQUEENROOK, 0, 0},
        {"the heuristic off", "4k3/8/8/8/8/8/4r3/4R1K1 b", "Re2:e1", true, 0, 0, 0},
        {"a knight taken", "4k3/8/8/8/8/8/4r3/4N1K1 b", "Re2:e1", true, SH_SAVEQUEENROOK, 0, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 12);
        t.board.m_pSearchContext->m_shSaveQueenRookDeadline = c.deadline;
        t.board.m_nHeuristics = c.heuristics;
        TMove m{};
        m.ParseFullDescription(c.move, false);
        if (c.marked) m.m_byPromotion |= 0x20;
        TChessboard* child = PrepareChild(t.board);
        // (Taking the last white figure is an escape by the material rules;
        // the marks are made before that verdict.)
        ASSERT_NE(MakeBlackMove(*child, m, false), MOVE_REFUSED) << c.name;
        EXPECT_EQ(child->m_shBoardFlags & (BF_SAVE_ROOK_BREACH | BF_SAVE_QUEEN_BREACH), c.flags) << c.name;
    }
}

// A Black king move marked for deferral that breaks an edge heuristic sets
// bit 0x100 and the deadline max(1, half-moves before - 2 x defer moves).
TEST(HeuristicBookkeeping, DeferredEdgeBreach) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint16_t plies;
        bool marked;
        uint32_t heuristics;
        bool strict;
        bool breachBefore;
        bool breach;
        int16_t deadline;  // -7: left as it was
    } cases[] = {
        {"leaves the edge", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-e7", 10, true, SH_KEEPKINGONTHEEDGE, false, false, true, 6},
        {"stays on the edge", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-d8", 10, true, SH_KEEPKINGONTHEEDGE, false, false,
         false, -7},
        {"not marked", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-e7", 10, false, SH_KEEPKINGONTHEEDGE, false, false, false, -7},
        {"strict: an edge square that is no corner", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-d8", 10, true,
         SH_KEEPKINGONTHEEDGE, true, false, true, 6},
        {"strict: into the corner", "6k1/8/8/8/8/8/8/4K3 b", "Kg8-h8", 10, true, SH_KEEPKINGONTHEEDGE, true, false,
         false, -7},
        {"within the next edge: two from the edge", "8/4k3/8/8/8/8/8/4K3 b", "Ke7-e6", 10, true,
         SH_KEEPKINGWITHINEXTEDGE, false, false, true, 6},
        {"within the next edge: one from the edge", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-e7", 10, true,
         SH_KEEPKINGWITHINEXTEDGE, false, false, false, -7},
        {"a breach recorded before: the deadline moves", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-d8", 10, true,
         SH_KEEPKINGONTHEEDGE, false, true, true, 6},
        {"the deadline is at least 1", "4k3/8/8/8/8/8/8/4K3 b", "Ke8-e7", 4, true, SH_KEEPKINGONTHEEDGE, false,
         false, true, 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        ASSERT_EQ(t.board.m_shPliesLeft, c.plies) << c.name;
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_bKeepKingOnEdgeStrict = c.strict;
        ctx.m_shEdgeRelaxDeferMoves = 2;  // "defer check" 2 "moves", as the dialog sets it
        ctx.m_shDeferCheckDeadline = -7;
        t.board.m_nHeuristics = c.heuristics;
        if (c.breachBefore) t.board.m_shBoardFlags |= BF_EDGE_BREACH;
        TMove m{};
        m.ParseFullDescription(c.move, false);
        if (c.marked) m.m_byPromotion |= 0x20;
        TChessboard* child = PrepareChild(t.board);
        ASSERT_EQ(MakeBlackMove(*child, m, false), MOVE_MADE) << c.name;
        EXPECT_EQ((child->m_shBoardFlags & BF_EDGE_BREACH) != 0, c.breach) << c.name;
        EXPECT_EQ(ctx.m_shDeferCheckDeadline, c.deadline) << c.name;
    }
}

// SH_KEYWHITEFIGURE: a black king step off the key figure's line drops the
// heuristic when White then has fewer than 3 half-moves or no move that no
// reply answers by repetition.
TEST(HeuristicBookkeeping, KeyWhiteFigureAfterAKingStep) {
    struct Case {
        const char* name;
        const char* move;
        uint16_t plies;
        const char* key;
        bool rook, running;
        bool kept;
    } cases[] = {
        {"off the rook's lines, one half-move left then", "Ke6-f7", 2, "a5", true, false, false},
        {"onto the rook's rank", "Ke6-f5", 2, "a5", true, false, true},
        {"onto the rook's file", "Ke6-d7", 2, "d1", true, false, true},
        {"the key figure a bishop: onto its diagonal", "Ke6-d7", 2, "a4", false, false, true},
        {"the key figure a bishop: off its diagonals", "Ke6-f7", 2, "a4", false, false, false},
        {"the test already running", "Ke6-f7", 2, "a5", true, true, true},
        {"no key square", "Ke6-f7", 2, "", true, false, true},
    };
    for (const Case& c : cases) {
        TestBoard t("8/8/4k3/8/8/8/8/R3K3 b", c.plies);
        ASSERT_EQ(t.board.m_shPliesLeft, c.plies) << c.name;
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_byKeyWhiteFigureSquare = *c.key ? Sq(c.key) : NO_SQUARE;
        ctx.m_bKeyWhiteFigureIsRook = c.rook;
        ctx.m_bKeyWhiteFigureTestRunning = c.running;
        t.board.m_nHeuristics = SH_KEYWHITEFIGURE;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, c.move, Member::Search, &child), MOVE_MADE) << c.name;
        EXPECT_EQ((child->m_nHeuristics & SH_KEYWHITEFIGURE) != 0, c.kept) << c.name;
        EXPECT_EQ(ctx.m_bKeyWhiteFigureTestRunning, c.running) << c.name;
        // The make-move's own results stand after the test.
        EXPECT_EQ(child->m_shPliesLeft, c.plies - 1) << c.name;
        EXPECT_EQ(child->m_chBlackChecker, -1) << c.name;
    }
}

// ---------------------------------------------------------------- register flag

// A register cache in memory: registers by material code with their holding.
class FakeCache : public TGlobalRegisterFinders {
public:
    std::map<uint64_t, TGlobalRegisterHolding> registers;
    int finderCalls = 0, releases = 0;
    uint32_t ratio = 20;

    uint32_t MaxMemRatioForPrecalculatedData() const override { return ratio; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& b) override { return Find(b); }
    TGlobalRegister* FindGlobalRegister(TChessboard& b) override { return Find(b); }
    void Release(TGlobalRegister*) override { ++releases; }
    TGlobalRegisterHolding Holding(const TGlobalRegister& reg) const override {
        return registers.at(reinterpret_cast<uintptr_t>(&reg));
    }
    const TGlobalRegister* FindMappedRegister(uint64_t code) override { return Handle(code); }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard&) override { return 0xFFFF; }

private:
    TGlobalRegister* Find(TChessboard& b) {
        ++finderCalls;
        return Handle(GetMaterialCode(b));
    }
    TGlobalRegister* Handle(uint64_t code) {
        // The material code itself serves as the handle.
        return registers.count(code) ? reinterpret_cast<TGlobalRegister*>(uintptr_t(code)) : nullptr;
    }
};

class RegisterFlag : public testing::Test {
protected:
    void SetUp() override { SetGlobalRegisterFinders(&cache); }
    void TearDown() override { SetGlobalRegisterFinders(nullptr); }

    // After White's rook takes the black knight, or Black's rook takes the
    // white knight, with `plies` before the move: is the bit set?
    bool FlagAfterCapture(bool white, uint16_t plies) {
        TestBoard t(white ? "4k3/8/8/8/8/8/8/n2RK3 w" : "4k3/8/8/8/8/8/8/r2NK2R b", plies);
        EXPECT_EQ(t.board.m_shPliesLeft, plies);
        TChessboard* child = nullptr;
        EXPECT_NE(Play(t.board, white ? "Rd1:a1" : "Ra1:d1", Member::Search, &child), MOVE_REFUSED);
        return (child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0;
    }
    static uint64_t Code(const char* fen) {
        TestBoard t(fen);
        return GetMaterialCode(t.board);
    }

    FakeCache cache;
    const uint64_t kRook = Code("4k3/8/8/8/8/8/8/3RK3 w");   // white rook alone
    const uint64_t kRooks = Code("4k3/8/8/8/8/8/8/r3K2R b");  // a rook each
};

TEST_F(RegisterFlag, DecisionByHalfMovesAndHolding) {
    const TGlobalRegisterHolding inMemory{true, false, false, 0};
    const TGlobalRegisterHolding byIndex{true, true, false, 0};
    cache.registers[kRook] = inMemory;
    EXPECT_TRUE(FlagAfterCapture(true, 11));  // 10 left: the probe finds it in memory
    cache.registers[kRook] = byIndex;
    EXPECT_FALSE(FlagAfterCapture(true, 11));  // read index by index: not trusted
    EXPECT_FALSE(FlagAfterCapture(true, 13));  // 12 left, from disk
    cache.registers[kRooks] = byIndex;
    EXPECT_TRUE(FlagAfterCapture(false, 14));  // 13 left: worth a lookup even from disk
    EXPECT_EQ(cache.finderCalls, cache.releases) << "every found register is given back";
}

// The finder of a quicker-mate search with extra moves trusts any register
// it finds; a zero memory ratio only probes what is loaded; the probe asks
// for 3 half-moves, or 5 without a white queen.
TEST_F(RegisterFlag, QuickerMateFinderRatioAndProbeLimits) {
    const TGlobalRegisterHolding inMemory{true, false, false, 0};
    const TGlobalRegisterHolding byIndex{true, true, false, 0};
    struct Row {
        const char* name;
        TGlobalRegisterHolding holding;
        uint16_t plies;  // before White's capture
        bool quickerMate;
        uint32_t ratio;
        bool flag;
        bool finderCalled;
    } rows[] = {
        {"quicker mate, read index by index", byIndex, 11, true, 20, true, true},
        {"normal search, read index by index", byIndex, 11, false, 20, false, false},
        {"quicker mate, no memory for registers: the probe", byIndex, 13, true, 0, false, false},
        {"no memory for registers, one held plainly", inMemory, 13, false, 0, true, false},
        {"two half-moves left", inMemory, 3, false, 20, false, false},
        {"four half-moves left without a queen", inMemory, 5, false, 20, false, false},
        {"six half-moves left without a queen", inMemory, 7, false, 20, true, false},
    };
    for (const Row& r : rows) {
        cache.registers.clear();
        cache.registers[kRook] = r.holding;
        cache.ratio = r.ratio;
        cache.finderCalls = cache.releases = 0;
        TestBoard t("4k3/8/8/8/8/8/8/n2RK3 w", r.plies);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_byQuickerMateNesting = r.quickerMate ? 1 : 0;
        ctx.m_shQuickerMateExtraMoves = r.quickerMate ? 2 : 0;
        TChessboard* child = nullptr;
        ASSERT_EQ(Play(t.board, "Rd1:a1", Member::Search, &child), MOVE_MADE) << r.name;
        EXPECT_EQ((child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0, r.flag) << r.name;
        EXPECT_EQ(cache.finderCalls > 0, r.finderCalled) << r.name;
        EXPECT_EQ(cache.finderCalls, cache.releases) << r.name;
    }
}

TEST_F(RegisterFlag, CaptureToBareKingsClearsAndQuietMoveKeeps) {
    TestBoard bare("4k3/8/8/8/8/8/4n3/4K3 w", 13);
    bare.board.m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    TChessboard* child = nullptr;
    // (The search's member refuses this capture: the window's sets the flag.)
    ASSERT_EQ(Play(bare.board, "Ke1:e2", Member::Gui, &child), MOVE_MADE);
    EXPECT_FALSE(child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND);
    TestBoard quiet("4k3/8/8/8/8/8/8/n2RK3 w", 13);
    quiet.board.m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    ASSERT_EQ(Play(quiet.board, "Rd1-d2", Member::Search, &child), MOVE_MADE);
    EXPECT_TRUE(child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND);
}

TEST_F(RegisterFlag, SixMenCallNoFinder) {
    TestBoard t("4k3/ppppp3/8/8/8/8/8/n2RK3 w", 13);
    cache.registers[0] = {true, false, false, 0};  // whatever sits under code 0
    TChessboard* child = nullptr;
    ASSERT_EQ(Play(t.board, "Rd1:a1", Member::Search, &child), MOVE_MADE);
    EXPECT_EQ(cache.finderCalls, 0);
    EXPECT_EQ(GetMaterialCode(*child), 0u);
}

}  // namespace
