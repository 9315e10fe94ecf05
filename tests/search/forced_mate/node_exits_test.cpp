// What the forced-mate node leaves behind on its ways out: the register
// entry of a quick mate, the key of a leaf's capped copy, and the reason its
// doubtful line names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// First: the node body names the members' own moves-log writers.
#include "search/forced_mate/detail/node_body.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "heuristics/heuristics_text.h"
#include "search/forced_mate/node.h"
#include "search/moves_log.h"
#include "search/special_heuristics.h"
#include "search/temporary_register_link.h"
#include "../moves_log_fixture.h"
#include "../search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// The temporary register as a spy: every store, nothing ever found.
struct StoreSpy {
    struct Entry {
        std::string squares;
        uint16_t plies;
        bool mate;
    };
    static inline std::vector<Entry> s_entries;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        s_entries.push_back({Squares(b), plies, mate});
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
    static std::string Squares(const TChessboard& b) { return std::string(reinterpret_cast<const char*>(b.m_aBoard), 64); }
    // Whether an answer of exactly `plies` half-moves was stored for the squares.
    static bool Stored(const TChessboard& b, uint16_t plies, bool mate = true) {
        for (const Entry& e : s_entries)
            if (e.mate == mate && e.plies == plies && e.squares == Squares(b)) return true;
        return false;
    }
    StoreSpy() {
        s_entries.clear();
        SetTemporaryRegisterLink(&kLink);
    }
    ~StoreSpy() { SetTemporaryRegisterLink(nullptr); }
};

// A mate in three by checks, 7 half-moves left in a search of 11: the
// depth-9 quick search (at most 9 half-moves, capped by the 7 left) finds
// it before any candidate is made, and its exit stores the position for 7.
TEST(QuickMateExit, OnlyTheRegisterMembersStoreTheQuickMate) {
    for (const int level : {0, 7, 9}) {
        for (const Reg reg : {Reg::On, Reg::Off}) {
            SCOPED_TRACE("level " + std::to_string(level) + (reg == Reg::On ? ", register" : ", no register"));
            StoreSpy spy;
            TestPosition pos("k7/8/8/8/8/7K/2Q5/1B6 w", 7);
            TChessboard& b = pos.Board();
            b.m_shPliesTotal = 11;
            b.m_byPass = 2;
            b.m_nHeuristics = 0;
            b.m_nHeurParams = ComputeHeurParams(b);
            const NodeSettings s{int8_t(level), 1, false, reg, false, 9};
            EXPECT_EQ(ffm::FindForcedMateBySettings(s, b, ffm::kReplyBound), 1);
            EXPECT_EQ(b.m_pSearchContext->m_aPlyMoveIndex[7], 0xFF) << "answered before any candidate was made";
            EXPECT_EQ(StoreSpy::Stored(b, 7), reg == Reg::On);
        }
    }
}

// With the bound 2 a node deeper than 3 half-moves asks the mate in two of a
// copy cut to 3 half-moves; the copy stands for the node in the node's line,
// so at the first board of a line it has no parent either. The move that
// led to that board lies before the line: here it ended on a1, where a rook
// and its king stand as for castling, and read as a move of the line it
// would make the squares an unfit key. The copy's answer is stored.
TEST(LeafCopy, StandsForTheNodeInTheNodesLine) {
    StoreSpy spy;
    TestPosition pos("7k/8/8/8/8/8/8/R3K3 w", 5);  // no mate in two
    TChessboard& b = pos.Board();
    ASSERT_EQ(b.m_pParent, nullptr);
    b.m_LastMove = TMove{8, 0, 0, 0};
    b.m_shPliesTotal = 11;
    b.m_byPass = 2;
    constexpr NodeSettings kDepthNine{9, 1, false, Reg::On, false, 9};
    EXPECT_EQ(ffm::FindForcedMate<kDepthNine>(b, 2), 0);
    EXPECT_EQ(b.m_shPliesLeft, 5) << "the node's own record is not cut";
    EXPECT_TRUE(StoreSpy::Stored(b, 3, false));
}

// The depth-9 quick search takes the 13-half-move member after White has
// just taken Black's last queen, but not at the start of a search: a search
// from a shown position has the line played before it behind its first
// board, and a queen taken there says nothing about the search.
TEST(DepthNineSelection, AQueenTakenBeforeTheSearchStartedDecidesNothing) {
    const struct {
        const char* name;
        int16_t startOffset;  // the node's half-moves left minus the search's
        uint16_t cap;
    } cases[] = {
        {"inside the search", 2, 13},
        {"the search starts at the node", 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("k7/8/8/3q4/8/8/8/K2Q4 w", 15);
        TChessboard* node = PlayLine(pos.Board(), {"d1d5", "a8a7"});
        node->m_shPliesTotal = uint16_t(node->m_shPliesLeft + c.startOffset);
        node->m_nHeuristics = 0;
        EXPECT_EQ(ffm::detail::DepthNineCap(*node, false), c.cap);
    }
}

// A logging node whose candidates are all refuted ends with its doubtful
// line, and the line names the reason held before: only a list the
// generator left empty names the forced-mate search.
class NodeExitLines : public MovesLogDirectory {};

TEST_F(NodeExitLines, RefutedCandidatesKeepTheReasonHeldBefore) {
    constexpr NodeSettings kLogged{0, 1, true, Reg::On, false, 9};
    struct Case {
        const char* name;
        const char* fen;
    };
    // Level 0 plays checks only; none of these mates within three moves.
    const Case cases[] = {
        {"one check", "k7/8/8/8/8/8/8/K6R w"},
        {"two checks", "k7/8/8/8/8/8/8/K4B1R w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        problem.EnableRegister();
        TestPosition pos(c.fen, 5);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        OpenMovesLogger(ctx);
        ctx.m_nDoubtfulReason = int32_t(SH_SAVEQUEENROOK);
        EXPECT_EQ(ffm::FindForcedMate<kLogged>(b, 3), 0);
        EXPECT_EQ(ctx.m_nDoubtfulReason, int32_t(SH_SAVEQUEENROOK));
        const std::string log = Log(ctx, 0);
        const std::string last = std::string(6, '\t') + "3 ...doubtful (" + SpecialHeuristicName(SH_SAVEQUEENROOK) + ")\n";
        ASSERT_GE(log.size(), last.size());
        EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
        EXPECT_NE(log.find(std::string(7, '\t') + "4.Rh1-h8"), std::string::npos) << "the check was tried";
    }
}

}  // namespace
