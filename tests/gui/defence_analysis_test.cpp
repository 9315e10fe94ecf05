// Black's defence on small positions: the choice by White's solutions, by
// elimination, the only escaping reply, and what the temporary and the
// global registers know of every reply.
#include "gui/defence_analysis.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/search_context.h"
#include "gui/oracle_register.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "registers/temporary_register.h"

namespace {

// Black: Kh8, h7, b5; White: Kf7, h5, Ra1. After b5-b4 Ra8 mates; h7-h6
// opens the flight h7.
const char* const kTwoReplies = "7k/5K1p/8/1p5P/8/8/8/R7 b - - 0 1";

void SetPlies(TChessboard& board, uint16_t plies) { board.m_shPliesLeft = board.m_shPliesTotal = plies; }

TEST(DefenceChoice, EliminationAndTheOnlyEscape) {
    TBoardFixture f(kTwoReplies);
    SetPlies(f.board, 2);
    TMove reply{};
    ASSERT_TRUE(FindOnlyReplyPreventingShortMate(f.board, reply));
    EXPECT_TRUE(TMove::IsSameMove(reply, MoveOf("h7", "h6")));
    bool warned = false;
    EXPECT_TRUE(TMove::IsSameMove(PresentDefenceFromTemporaryRegister(f.board, [&] { warned = true; }), MoveOf("h7", "h6")))
        << "the reply mated in one goes in the first pass";
    EXPECT_FALSE(warned);

    TBoardFixture one("7k/5K2/8/8/8/8/8/6R1 b - - 0 1");   // only Kh7
    SetPlies(one.board, 6);
    EXPECT_TRUE(TMove::IsSameMove(PresentDefenceFromTemporaryRegister(one.board, {}), MoveOf("h8", "h7")));
    TBoardFixture none("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(PresentDefenceFromTemporaryRegister(none.board, {}).m_byTo, 0);
}

TEST(DefenceChoice, BestLookingDefenceByWhitesSolutions) {
    TBoardFixture f(kTwoReplies);
    SetPlies(f.board, 2);
    std::vector<TDefenceRecord> records;
    const TMove empty = FindBestLookingDefences(f.board, 1, nullptr, &records);
    EXPECT_EQ(empty.m_byFrom, 0);
    EXPECT_EQ(empty.m_byTo, 0) << "h7-h6 is not mated in one: the single pass ends without a defence";

    SetPlies(f.board, 4);
    const TMove best = FindBestLookingDefences(f.board, 3, nullptr, &records);
    EXPECT_TRUE(TMove::IsSameMove(best, MoveOf("h7", "h6"))) << "b5-b4 loses to a mate in one";
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_sText, "h7-h6");
}

// Black: Kh8, h6; White: Kf7, Ng5, Ra1. After h6-h5 only Ra8 mates, after
// h6xg5 only Rh1. A reply whose one solution is the given threat goes behind
// the others, and the defence is the first of them.
TEST(DefenceChoice, AReplyMatedByTheThreatGoesLast) {
    struct Row {
        const char* threatFrom;  // null: no threat given
        const char* threatTo;
        const char* defence;
        const char* order;  // the records' texts and threat flags
    } rows[] = {
        {nullptr, nullptr, "h5", "h6-h5 0, h6:g5 0"},
        {"a1", "a8", "g5", "h6:g5 0, h6-h5 1"},
        {"a1", "h1", "h5", "h6-h5 0, h6:g5 1"},
        {"a1", "a7", "h5", "h6-h5 0, h6:g5 0"},  // no reply's solution
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.order);
        TBoardFixture f("7k/5K2/7p/6N1/8/8/8/R7 b - - 0 1");
        SetPlies(f.board, 2);
        const TMove threat = r.threatFrom ? MoveOf(r.threatFrom, r.threatTo) : TMove{};
        std::vector<TDefenceRecord> records;
        const TMove defence = FindBestLookingDefences(f.board, 1, r.threatFrom ? &threat : nullptr, &records);
        EXPECT_EQ(defence.m_byTo, MoveOf(r.defence, r.defence).m_byTo);
        std::string order;
        for (const TDefenceRecord& d : records)
            order += (order.empty() ? "" : ", ") + d.m_sText + (d.m_bThreat ? " 1" : " 0");
        EXPECT_EQ(order, r.order);
    }
}

// A forced line: some reply leaves White exactly one solution, down to the
// last move. Two mates after each reply, or none, force nothing.
TEST(DefenceChoice, ForcedLineNeedsAReplyWithOneSolution) {
    struct Row {
        const char* fen;
        uint16_t plies;
        bool forced;
    } rows[] = {
        {"7k/5K2/7p/6N1/8/8/8/R7 b - - 0 1", 2, true},  // h6-h5: only Ra8
        {"7k/5K2/8/8/8/8/R7/R7 b - - 0 1", 2, false},   // Kh7, the one reply: Rh1 and Rh2
        {"7k/5K2/7p/6N1/8/8/8/R7 b - - 0 1", 4, false}, // more than one way to mate in two
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + std::to_string(r.plies));
        TBoardFixture f(r.fen);
        SetPlies(f.board, r.plies);
        EXPECT_EQ(HasReplyToForcedLine(f.board), r.forced);
    }
}

TEST(DefenceChoice, AStopEndsTheCountAndRestoresTheMode) {
    TChessProblem problem;
    TBoardFixture f(kTwoReplies);
    SetPlies(f.board, 4);
    f.board.m_pProblem = &problem;
    AttachSolveRun(f.board);
    problem.m_bRefutationsMode = false;
    problem.StopAllThreads();
    EXPECT_THROW(FindBestLookingDefences(f.board, 3, nullptr, nullptr), std::runtime_error);
    EXPECT_FALSE(problem.m_bRefutationsMode);
    f.board.m_pProblem = nullptr;
    AttachSolveRun(f.board);
}

TEST(DefenceChoice, PresentedPromotionPrefersTheQueen) {
    std::vector<TDefenceRecord> records = {{MoveOf("b2", "b1", KIND_KNIGHT), "b2-b1N", false},
                                           {MoveOf("b2", "b1", KIND_QUEEN), "b2-b1Q", true},
                                           {MoveOf("b2", "b1", KIND_QUEEN), "b2-b1Q", false}};
    EXPECT_EQ(PickPresentedDefence(records).m_sText, "b2-b1Q");
    EXPECT_FALSE(records[0].m_bThreat) << "a queen promotion with the threat flag is passed over";
}

// A problem with a register, the position's replies stored with their bounds.
struct StoredReplies {
    TChessProblem problem;
    TBoardFixture f{"7k/7p/8/8/8/8/8/K7 b - - 0 1"};
    StoredReplies() {
        SetPlies(f.board, 12);
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        problem.TemporaryRegister().SetBucketCount(0x4000, false);
    }
    ~StoredReplies() { f.board.m_pProblem = nullptr; AttachSolveRun(f.board); }
    void Store(const char* from, const char* to, uint16_t plies, bool mate) {
        TChessboard* slot = PrepareChild(f.board);
        TMove m = MoveOf(from, to);
        ASSERT_EQ(slot->MakeBlackMove(m, false), MOVE_MADE);
        problem.TemporaryRegister().InsertSquares(plies, slot->m_aBoard, mate, 1, false);
    }
};

TEST(RegisterDefences, TemporaryRegisterLongestMatesAndEscapes) {
    StoredReplies s;
    TMoveTextList list;
    EXPECT_EQ(FindDefenceInTemporaryRegister(s.f.board, list, false), DEFENCE_UNDECIDED) << "nothing stored";
    s.Store("h8", "g8", 5, true);
    s.Store("h8", "g7", 9, true);
    s.Store("h7", "h6", 9, true);
    s.Store("h7", "h5", 5, true);
    // The 9-group is checked by a quicker-mate search of 5 half-moves, which
    // finds nothing in a king-and-pawn ending: both replies stay.
    EXPECT_EQ(FindDefenceInTemporaryRegister(s.f.board, list, false), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.m_vItems[0].m_sText, "h7-h6");
    EXPECT_EQ(list.m_vItems[1].m_sText, "Kh8-g7");
    SetPlies(s.f.board, 2);
    EXPECT_EQ(FindDefenceInTemporaryRegister(s.f.board, list, false), DEFENCE_UNDECIDED);
    EXPECT_TRUE(list.empty());

    // A proven no-mate after h7-h5 is a refutation.
    StoredReplies t;
    t.Store("h8", "g8", 5, true);
    t.Store("h8", "g7", 9, true);
    t.Store("h7", "h6", 9, true);
    t.Store("h7", "h5", 11, false);
    EXPECT_EQ(FindDefenceInTemporaryRegister(t.f.board, list, false), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.m_vItems[0].m_sText, "h7-h5");
}

TEST(RegisterDefences, GlobalRegisterLongestMate) {
    OracleRegister registers;
    TBoardFixture f("1k6/8/1K6/8/8/8/8/7R b - - 0 1");
    SetPlies(f.board, 6);
    TMoveTextList list;
    EXPECT_EQ(FindDefenceInGlobalRegister(f.board, list, false), 3) << "Kc8 holds out for a mate in two";
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.m_vItems[0].m_sText, "Kb8-c8");

    TBoardFixture many("rnbqk3/8/8/8/8/8/8/4K2R b - - 0 1");
    EXPECT_EQ(FindDefenceInGlobalRegister(many.board, list, true), DEFENCE_NO_ANSWER) << "eight men";
    TBoardFixture stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(FindDefenceInGlobalRegister(stalemate.board, list, true), DEFENCE_NO_ANSWER);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(registers.m_nUses, 0);
}

}  // namespace
