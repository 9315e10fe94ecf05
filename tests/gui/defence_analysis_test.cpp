// Black's defence on small positions: the choice by White's solutions, by
// elimination, the only escaping reply, and what the temporary and the
// global registers know of every reply.
#include "gui/defence_analysis.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/run/search_context.h"
#include "gui/oracle_register.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "stores/registers/temporary_register.h"
#include "engine/bookkeeping/make_move.h"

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

// Several best-looking defences: the one whose level-1 search took the most
// positions goes first; threat-flagged records and moves without a result
// take no part.
TEST(DefenceChoice, SeveralDefencesGoByTheSearchedPositions) {
    const TMove h6 = MoveOf("h7", "h6"), h5 = MoveOf("h7", "h5"), a5 = MoveOf("a6", "a5"),
                qb1 = MoveOf("b2", "b1", KIND_QUEEN), nb1 = MoveOf("b2", "b1", KIND_KNIGHT);
    using Results = std::map<uint32_t, int64_t, TIndicatedMoveOrder>;
    const struct Row {
        const char* what;
        std::vector<TDefenceRecord> records;
        Results results;
        bool chosen;
        const char* first;
    } rows[] = {
        {"the most positions", {{h6, "h6", false}, {h5, "h5", false}}, {{h6.AsUInt32(), 10}, {h5.AsUInt32(), 30}}, true, "h5"},
        {"already first", {{h5, "h5", false}, {h6, "h6", false}}, {{h6.AsUInt32(), 10}, {h5.AsUInt32(), 30}}, true, "h5"},
        // a6-a5 comes before h7-h6 and h7-h5 by its from-square.
        {"equal: the smallest move", {{h6, "h6", false}, {h5, "h5", false}, {a5, "a5", false}},
         {{h6.AsUInt32(), 7}, {h5.AsUInt32(), 7}, {a5.AsUInt32(), 7}}, true, "a5"},
        {"equal: by the to-square", {{h6, "h6", false}, {h5, "h5", false}}, {{h6.AsUInt32(), 7}, {h5.AsUInt32(), 7}}, true, "h5"},
        {"equal: by the promotion kind", {{nb1, "N", false}, {qb1, "Q", false}},
         {{qb1.AsUInt32(), 4}, {nb1.AsUInt32(), 4}}, true, "Q"},
        {"the threat's records take no part", {{h6, "h6", false}, {h5, "h5", true}},
         {{h6.AsUInt32(), 10}, {h5.AsUInt32(), 30}}, true, "h6"},
        {"no result for a record", {{h6, "h6", false}, {h5, "h5", false}}, {{a5.AsUInt32(), 50}, {h5.AsUInt32(), 2}}, true, "h5"},
        {"no result at all", {{h6, "h6", false}, {h5, "h5", false}}, {{a5.AsUInt32(), 50}}, false, "h6"},
        {"only the threat's results", {{h6, "h6", true}, {h5, "h5", false}}, {{h6.AsUInt32(), 50}}, false, "h6"},
        {"an empty map", {{h6, "h6", false}, {h5, "h5", false}}, {}, false, "h6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<TDefenceRecord> records = row.records;
        EXPECT_EQ(ChooseDefenceByResults(records, row.results), row.chosen);
        EXPECT_EQ(records.front().m_sText, row.first);
        EXPECT_EQ(records.size(), row.records.size()) << "swapped, nothing lost";
    }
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
        ASSERT_EQ(MakeBlackMove(*slot, m, false), MOVE_MADE);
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

// Groups of long mates: the longest group is verified by a quicker-mate
// search only when the cap allows it (the group below it up to 13
// half-moves, else 13 unless every refutation is asked for or the two
// groups are one move apart). White has a lone king here: no quicker mate
// is found, so a verified group stands.
TEST(RegisterDefences, TheVerificationCapOfLongMates) {
    const struct {
        uint16_t n1, n2;
        bool all;
        int result;
    } rows[] = {
        {15, 13, false, 1}, {15, 13, true, 1},  // the cap is the group below
        {17, 15, false, DEFENCE_UNDECIDED},      // a move apart
        {19, 15, false, 1},                      // verified up to 13
        {19, 15, true, DEFENCE_UNDECIDED},       // every refutation asked for
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.n1) + "/" + std::to_string(r.n2) + (r.all ? " all" : ""));
        StoredReplies s;
        SetPlies(s.f.board, 20);
        s.Store("h8", "g8", r.n2, true);
        s.Store("h8", "g7", r.n1, true);
        s.Store("h7", "h6", r.n2, true);
        s.Store("h7", "h5", r.n1, true);
        TMoveTextList list;
        EXPECT_EQ(FindDefenceInTemporaryRegister(s.f.board, list, r.all), r.result);
        if (r.result == 1) {
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list.m_vItems[0].m_sText, "h7-h5");
            EXPECT_EQ(list.m_vItems[1].m_sText, "Kh8-g7");
        } else {
            EXPECT_TRUE(list.empty());
        }
    }
}

// A reply after which en passant matters (a double step beside a white
// pawn) cannot be looked up: the register cannot decide, whatever it holds.
TEST(RegisterDefences, EnPassantAfterAReplyLeavesTheRegisterUndecided) {
    for (const bool besidePawn : {false, true}) {
        SCOPED_TRACE(besidePawn ? "white pawn on g5" : "white pawn on e5");
        TChessProblem problem;
        TBoardFixture f(besidePawn ? "7k/7p/8/6P1/8/8/8/K7 b - - 0 1" : "7k/7p/8/4P3/8/8/8/K7 b - - 0 1");
        SetPlies(f.board, 12);
        f.board.m_pProblem = &problem;
        problem.TemporaryRegister().SetBucketCount(0x4000, false);
        for (const auto& [from, to, plies] : {std::tuple{"h8", "g8", 5}, std::tuple{"h8", "g7", 5},
                                              std::tuple{"h7", "h6", 9}, std::tuple{"h7", "h5", 9}}) {
            TChessboard* slot = PrepareChild(f.board);
            TMove m = MoveOf(from, to);
            ASSERT_EQ(MakeBlackMove(*slot, m, false), MOVE_MADE);
            problem.TemporaryRegister().InsertSquares(uint16_t(plies), slot->m_aBoard, true, 1, false);
        }
        TMoveTextList list;
        EXPECT_EQ(FindDefenceInTemporaryRegister(f.board, list, false), besidePawn ? DEFENCE_UNDECIDED : 1);
        EXPECT_EQ(list.empty(), besidePawn);
        f.board.m_pProblem = nullptr;
    }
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


// A global register whose answer after each reply of Black is set by the
// square the reply went to (0xFFFF, no data, for the others).
class ByTargetRegister : public TGlobalRegisterFinders {
public:
    explicit ByTargetRegister(std::map<std::string, uint16_t> lengths) : m_mapLengths(std::move(lengths)) {
        SetGlobalRegisterFinders(this);
    }
    ~ByTargetRegister() override { SetGlobalRegisterFinders(nullptr); }
    ByTargetRegister(const ByTargetRegister&) = delete;
    ByTargetRegister& operator=(const ByTargetRegister&) = delete;

    int m_nUses = 0, m_nLookups = 0;

    uint32_t MaxMemRatioForPrecalculatedData() const override { return 20; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard&) override { return Take(); }
    TGlobalRegister* FindGlobalRegister(TChessboard&) override { return Take(); }
    void Release(TGlobalRegister*) override { --m_nUses; }
    TGlobalRegisterHolding Holding(const TGlobalRegister&) const override { return {true, false, false, 0}; }
    const TGlobalRegister* FindMappedRegister(uint64_t) override { return reinterpret_cast<const TGlobalRegister*>(this); }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard& board) override {
        ++m_nLookups;
        const uint8_t to = board.m_LastMove.m_byTo;
        const std::string square{char('a' + (to & 7)), char('1' + (to >> 3))};
        const auto it = m_mapLengths.find(square);
        return it == m_mapLengths.end() ? uint16_t(0xFFFF) : it->second;
    }

private:
    TGlobalRegister* Take() {
        ++m_nUses;
        return reinterpret_cast<TGlobalRegister*>(this);
    }
    std::map<std::string, uint16_t> m_mapLengths;
};

struct TGlobalCase {
    const char* m_szName;
    const char* m_szFen;
    uint16_t m_shPlies;
    bool m_bAll;
    std::map<std::string, uint16_t> m_mapLengths;
    int m_nResult;
    std::vector<std::string> m_vList;  // the chosen reply first
};

class GlobalRegisterDefence : public ::testing::TestWithParam<TGlobalCase> {};

TEST_P(GlobalRegisterDefence, RatesEveryReply) {
    const TGlobalCase& c = GetParam();
    ByTargetRegister registers(c.m_mapLengths);
    TBoardFixture f(c.m_szFen);
    SetPlies(f.board, c.m_shPlies);
    TMoveTextList list;
    list.Push(MoveOf("a1", "a2"), "left over");
    EXPECT_EQ(FindDefenceInGlobalRegister(f.board, list, c.m_bAll), c.m_nResult);
    std::vector<std::string> texts;
    for (const auto& item : list.m_vItems) texts.push_back(item.m_sText);
    EXPECT_EQ(texts, c.m_vList);
    EXPECT_EQ(registers.m_nUses, 0) << "every register given back";
}

// A lone black king on e5: eight replies, none attacked. Two half-moves
// left, so a mate of 3 or more half-moves after a reply lies beyond them.
const char* const kKingE5 = "8/8/8/4k3/8/8/8/K6R b - - 0 1";
const std::map<std::string, uint16_t> kAllOne = {{"d4", 1}, {"e4", 1}, {"f4", 1}, {"d5", 1},
                                                 {"f5", 1}, {"d6", 1}, {"e6", 1}, {"f6", 1}};
std::map<std::string, uint16_t> With(std::map<std::string, uint16_t> base,
                                     std::initializer_list<std::pair<const std::string, uint16_t>> changes) {
    for (const auto& [square, length] : changes) base[square] = length;
    return base;
}

// Black's king on e8 behind a row of pawns from c7 on.
const std::map<std::string, uint16_t> kPawnReplies = {{"c6", 1}, {"c5", 1}, {"d6", 1}, {"d5", 1}, {"e6", 1}, {"e5", 1},
                                                      {"f6", 1}, {"f5", 1}, {"g6", 1}, {"g5", 1}, {"d8", 3}, {"f8", 1}};

INSTANTIATE_TEST_SUITE_P(
    Table, GlobalRegisterDefence,
    ::testing::Values(
        TGlobalCase{"LongestMateOnly", kKingE5, 2, false, With(kAllOne, {{"d4", 5}, {"e4", 3}, {"f6", 3}}), 5,
                    {"Ke5-d4"}},
        // With the all flag the replies beyond the half-moves left follow
        // the chosen one in their order; those mated in time do not.
        TGlobalCase{"LongestMateAndTheOthersBeyond", kKingE5, 2, true, With(kAllOne, {{"d4", 5}, {"e4", 3}, {"f6", 3}}),
                    5, {"Ke5-d4", "Ke5-e4", "Ke5-f6"}},
        TGlobalCase{"AMateInTimeIsNotListed", kKingE5, 4, true, With(kAllOne, {{"d4", 5}, {"e4", 3}, {"f6", 3}}), 5,
                    {"Ke5-d4"}},
        TGlobalCase{"EqualLongestMates", kKingE5, 2, false, With(kAllOne, {{"d6", 3}, {"e4", 3}}), 3, {"Ke5-e4"}},
        TGlobalCase{"EqualLongestMatesAll", kKingE5, 2, true, With(kAllOne, {{"d6", 3}, {"e4", 3}}), 3,
                    {"Ke5-e4", "Ke5-d6"}},
        TGlobalCase{"EqualMatesInTimeAll", kKingE5, 4, true, With(kAllOne, {{"d6", 3}, {"e4", 3}}), 3, {"Ke5-e4"}},
        TGlobalCase{"AnEscape", kKingE5, 2, false, With(kAllOne, {{"d4", 5}, {"f5", 0}}), 0, {"Ke5-f5"}},
        // The all flag keeps the replies beyond that came before the escape.
        TGlobalCase{"AnEscapeAll", kKingE5, 2, true, With(kAllOne, {{"d4", 5}, {"f5", 0}}), 0, {"Ke5-f5", "Ke5-d4"}},
        TGlobalCase{"NoDataForOneReply", kKingE5, 2, false, With(kAllOne, {{"d4", 5}, {"f6", 0xFFFF}}),
                    DEFENCE_NO_ANSWER, {}},
        TGlobalCase{"NoDataButAnEscape", kKingE5, 2, false, With(kAllOne, {{"d4", 0}, {"f6", 0xFFFF}}), 0, {"Ke5-d4"}},
        // White can still castle after every reply but Bxh1, which takes the
        // rook: those replies have no answer.
        TGlobalCase{"CastlingLeavesNoAnswer", "b7/8/8/8/8/8/8/k3K2R b - - 0 1", 2, false,
                    {{"h1", 3}, {"a2", 1}, {"b2", 1}, {"b1", 1}, {"b7", 1}, {"c6", 1}, {"d5", 1}, {"e4", 1}, {"f3", 1},
                     {"g2", 1}},
                    DEFENCE_NO_ANSWER, {}},
        TGlobalCase{"CastlingAndAnEscape", "b7/8/8/8/8/8/8/k3K2R b - - 0 1", 2, false,
                    {{"h1", 0}, {"a2", 1}, {"b2", 1}, {"b1", 1}}, 0, {"Ba8:h1"}},
        TGlobalCase{"NoReply", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2, true, {}, DEFENCE_NO_ANSWER, {}},
        TGlobalCase{"SevenMen", "4k3/2pppp2/8/8/8/8/8/K6R b - - 0 1", 2, false, kPawnReplies, 3, {"Ke8-d8"}},
        // Eight men without the single-queen pattern: no lookup is made.
        TGlobalCase{"EightMen", "4k3/2ppppp1/8/8/8/8/8/K6R b - - 0 1", 2, false, kPawnReplies, DEFENCE_NO_ANSWER, {}}),
    [](const ::testing::TestParamInfo<TGlobalCase>& info) { return std::string(info.param.m_szName); });

// More than seven men are answered only where the single-queen mate
// pattern applies to the position.
TEST(RegisterDefences, EightMenOnlyWithTheSingleQueenPattern) {
    ByTargetRegister registers(kPawnReplies);
    TBoardFixture f("4k3/2ppppp1/8/8/8/8/8/K6R b - - 0 1");
    SetPlies(f.board, 2);
    TMoveTextList list;
    f.board.m_pSearchContext->m_chSingleQueenMode = -1;
    EXPECT_EQ(FindDefenceInGlobalRegister(f.board, list, false), DEFENCE_NO_ANSWER);
    EXPECT_EQ(registers.m_nLookups, 0) << "no lookup at all";
    f.board.m_pSearchContext->m_chSingleQueenMode = 1;
    EXPECT_EQ(FindDefenceInGlobalRegister(f.board, list, false), 3);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.m_vItems[0].m_sText, "Ke8-d8");
    f.board.m_pSearchContext->m_chSingleQueenMode = -1;
}

}  // namespace
