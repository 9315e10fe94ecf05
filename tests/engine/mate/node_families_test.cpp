// The members of the FindMate search by level and moves log: every member
// gives the keys and verdicts of the level-0 node, the logging twins answer
// exactly as their silent twins, and the logging members write the lines
// their nodes reach.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_members.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/find_mate_problems.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

struct Member {
    const char* name;
    TWhiteNode white;
    TBlackNode black;
    TWhiteNode silentTwin;  // null for a silent member
};
const Member kMembers[] = {
    {"level 0", &FindMate, &FindMateBlackToMove, nullptr},
    {"level 0 logging", &FindMateLogging, &FindMateBlackToMoveLogging, &FindMate},
    {"level 1", &FindMateLevel1, &FindMateBlackToMoveLevel1, nullptr},
    {"level 1 logging", &FindMateLevel1Logging, &FindMateBlackToMoveLevel1Logging, &FindMateLevel1},
    {"level 2", &FindMateLevel2, &FindMateBlackToMoveLevel2, nullptr},
    {"level 2 logging", &FindMateLevel2Logging, &FindMateBlackToMoveLevel2Logging, &FindMateLevel2},
};

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// White's first moves after which the member's black node answers mate.
std::vector<std::string> KeysBy(TChessboard& root, TBlackNode black) {
    std::vector<std::string> keys;
    for (TMove m : LegalMoves(root)) {
        TChessboard* child = PrepareChild(root);
        TMove move = m;
        if (!MakeWhiteMove(*child, move)) continue;
        if (black(*child) == NODE_MATE) keys.push_back(MoveText(m));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

class Families : public MovesLogDirectory {};

TEST_F(Families, EveryMemberFindsTheKeysOfTheKnownProblems) {
    for (const ProblemCase& c : kProblems) {
        const uint16_t plies = static_cast<uint16_t>(2 * c.moves - 1);
        for (uint8_t pass : {uint8_t(1), uint8_t(2)}) {
            for (const Member& m : kMembers) {
                SCOPED_TRACE(std::string(c.fen) + " #" + std::to_string(c.moves) + " pass " + std::to_string(pass) +
                             " " + m.name);
                TestPosition pos(c.fen, plies);
                pos.Board().m_byPass = pass;
                EXPECT_EQ(Join(KeysBy(pos.Board(), m.black)), c.keys);
                TestPosition node(c.fen, plies);
                node.Board().m_byPass = pass;
                const int8_t verdict = m.white(node.Board(), true);
                EXPECT_EQ(verdict == NODE_MATE, c.keys[0] != '\0');
                if (m.silentTwin != nullptr) {
                    TestPosition twin(c.fen, plies);
                    twin.Board().m_byPass = pass;
                    EXPECT_EQ(m.silentTwin(twin.Board(), true), verdict) << "logging changed the answer";
                }
            }
        }
    }
}

// Random positions with a mate in three or none: every member against the
// brute force, the logging twins against their silent twins.
TEST_F(Families, EveryMemberAgreesWithBruteForce) {
    std::mt19937 rng(4242);
    TestPosition pos;
    int tested = 0, mates = 0;
    while (tested < 600) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        const bool oracle = OracleWhiteMates(pos.Board(), 5);
        mates += oracle;
        for (const Member& m : kMembers) {
            TChessboard copy = pos.Board();
            copy.m_byPass = static_cast<uint8_t>(1 + tested % 2);
            const int8_t verdict = m.white(copy, true);
            ASSERT_EQ(verdict == NODE_MATE, oracle) << pos.Fen() << " " << m.name;
            if (m.silentTwin != nullptr) {
                TChessboard twin = pos.Board();
                twin.m_byPass = copy.m_byPass;
                ASSERT_EQ(m.silentTwin(twin, true), verdict) << pos.Fen() << " " << m.name;
            }
        }
    }
    EXPECT_GT(mates, 5);
}

// ---------------------------------------------------------------- log lines

// The lines of the log from the first one that starts with `first`.
std::vector<std::string> LinesFrom(const std::string& log, const std::string& first, size_t count) {
    std::vector<std::string> lines;
    size_t at = log.find("\n" + first);
    if (at == std::string::npos) return lines;
    ++at;
    while (lines.size() < count && at < log.size()) {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST_F(Families, AMateInThreeIsLoggedAtItsDepths) {
    // Mate in three after the key c6-b6 (Black's king is boxed in on a5/a4).
    TestPosition pos("8/1P6/2R5/1k6/2N5/2K5/8/8 w", 5);
    TChessboard& root = pos.Board();
    root.m_byPass = 3;
    TSearchContext& ctx = *root.m_pSearchContext;
    TChessboard* key = PlayLine(root, {"c6b6"});
    LogMoveToMovesLogger(*key, nullptr, true);
    ASSERT_EQ(FindMateBlackToMoveLogging(*key), NODE_MATE);
    const std::string log = Log(ctx, 0, 0);
    // Each of Black's replies (two tabs) is followed by White's second moves
    // (three tabs, "2."), each with Black's replies behind four tabs and a
    // "no mate" line where White has no mate in one; the move that mates
    // every reply gets "2.mate" behind three tabs, and the black node
    // whose replies are all mated writes nothing of its own.
    size_t whiteSecond = 0, blackSecond = 0, noMate = 0, mates = 0;
    size_t at = 0;
    std::string previous;
    while (at < log.size()) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        if (line.rfind("\t\t\t2.mate", 0) == 0) {
            ++mates;
        } else if (line.rfind("\t\t\t2.", 0) == 0) {
            ++whiteSecond;
        } else if (line.rfind("\t\t\t\t2 ...no mate", 0) == 0) {
            ++noMate;
            EXPECT_EQ(previous.rfind("\t\t\t\t2 ... ", 0), 0u) << "after a reply to White's second move";
        } else if (line.rfind("\t\t\t\t2 ... ", 0) == 0) {
            ++blackSecond;
        }
        previous = line;
    }
    EXPECT_GT(whiteSecond, 0u) << log;
    EXPECT_GT(blackSecond, 0u);
    EXPECT_GT(noMate, 0u);
    EXPECT_GT(mates, 0u) << log;
    EXPECT_EQ(log.find("\t\t1 ...mate"), std::string::npos);
}

// The answers of the register for two watched positions.
struct RegisterAnswers {
    static inline const uint8_t* s_pFirst = nullptr;
    static inline uint8_t s_byFirst = uint8_t(REG_NOTHING);
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        return s_pFirst != nullptr && std::memcmp(b.m_aBoard, s_pFirst, 64) == 0 ? s_byFirst : uint8_t(REG_NOTHING);
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST_F(Families, CutsAndRegisterAnswersAreLoggedWhereTheyHappen) {
    const TTemporaryRegisterLink link{&RegisterAnswers::Find, &RegisterAnswers::Insert,
                                      &RegisterAnswers::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    struct Restore {
        ~Restore() {
            SetTemporaryRegisterLink(nullptr);
            RegisterAnswers::s_pFirst = nullptr;
        }
    } restore;

    // A candidate that returns to the position four half-moves back is cut
    // in pass 1: its move line, then the repetition line at its depth.
    {
        TestPosition pos("8/8/8/8/8/8/k7/2K4R w", 7);
        TChessboard& root = pos.Board();
        root.m_byPass = 1;
        TChessboard* node = PlayLine(root, {"h1h2", "a2a1", "h2h1", "a1a2"});
        LogMoveToMovesLogger(*node, nullptr, true);
        FindMateLogging(*node, true);
        const auto lines = LinesFrom(Log(*root.m_pSearchContext, 0, 0), "\t\t\t\t\t3.Rh1-h2 ", 2);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "\t\t\t\t\t3.position repetition");
        root.m_pSearchContext->ResetPositionData(true);
        std::filesystem::remove(m_Dir / "MovesLogger_problem0_thread0.log");
    }
    // A rook move that a black knight can take is cut by the sweeping-rook
    // filter: doubtful with the heuristic's name.
    {
        TestPosition pos("7k/8/8/1n6/8/8/8/R5K1 w", 3);
        TChessboard& root = pos.Board();
        root.m_byPass = 1;
        root.m_nHeuristics = SH_SWEEPINGWHITEROOK;
        FindMateLogging(root, true);
        const std::string log = Log(*root.m_pSearchContext, 0, 0);
        const size_t move = log.find("\t1.Ra1-a3 ");
        ASSERT_NE(move, std::string::npos) << log;
        const size_t next = log.find('\n', move) + 1;
        EXPECT_EQ(log.substr(next, log.find('\n', next) - next), "\t1.doubtful (SH_SWEEPINGWHITEROOK)");
        root.m_pSearchContext->ResetPositionData(true);
        std::filesystem::remove(m_Dir / "MovesLogger_problem0_thread0.log");
    }
    // A node answered doubtful by the register writes that on its own board
    // and nothing below it; a reply stored as mated writes its move line and
    // the register message behind the same tabs.
    {
        TestPosition pos("8/8/8/8/8/8/k7/2K4R w", 13);
        TChessboard& root = pos.Board();
        root.m_byPass = 1;
        root.m_nHeuristics = SH_3MOVESTOMATE;
        TChessboard* node = PlayLine(root, {"h1h2", "a2a1"});
        LogMoveToMovesLogger(*node, nullptr, true);
        RegisterAnswers::s_pFirst = node->m_aBoard;
        RegisterAnswers::s_byFirst = uint8_t(REG_DOUBTFUL);
        EXPECT_EQ(FindMateLogging(*node, true), NODE_DOUBTFUL);
        std::string log = Log(*root.m_pSearchContext, 0, 0);
        const auto doubtful = LinesFrom(log, "\t\t1 ... Ka2-a1 ", 3);
        ASSERT_EQ(doubtful.size(), 2u) << log;
        EXPECT_EQ(doubtful[1], "\t\t1 ...doubtful (-1 (temp.reg.))");

        TChessboard* black = PlayLine(*node, {"h2h3"});
        TChessboard mated = *black;
        TMove reply{0, 8, 0, 0};  // Ka1-a2
        TChessboard* child = PrepareChild(mated);
        ASSERT_TRUE(MakeBlackMove(*child, reply, false));
        static uint8_t squares[64];
        std::memcpy(squares, child->m_aBoard, 64);
        RegisterAnswers::s_pFirst = squares;
        RegisterAnswers::s_byFirst = uint8_t(REG_MATE);
        LogMoveToMovesLogger(*black, nullptr, true);
        FindMateBlackToMoveLogging(*black);
        log = Log(*root.m_pSearchContext, 0, 0);
        const auto lines = LinesFrom(log, "\t\t\t\t2 ... Ka1-a2 ", 2);
        ASSERT_EQ(lines.size(), 2u) << log;
        EXPECT_EQ(lines[1], "\t\t\t\tMate found (pos.in temp.reg.)");
    }
}

}  // namespace
