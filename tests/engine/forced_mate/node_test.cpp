// The forced-mate node on real positions with the heuristics mask cleared:
// every mate it claims is a mate by the brute force (soundness), and level 0
// finds every mate that White forces with checks alone (completeness).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <tuple>
#include <vector>
#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/node.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/knight_tour_repetition.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// Brute force over checks: White mates within `depth` half-moves playing
// only checking moves. Runs on slots far below the searches' own.
bool ChecksOnlyMate(TChessboard& b, int depth) {
    TMove moves[256];
    uint8_t n = 0;
    if (b.m_chWhiteChecker >= 0) {
        n = b.GenerateWhiteCheckEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] & COLOUR_WHITE) n += b.GenerateWhitePieceMoves(s, moves + n);
    }
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED || child->m_chBlackChecker < 0) continue;
        TMove replies[256];
        const uint8_t r = child->GenerateBlackCheckEvasions(replies);
        bool any = false, all = true;
        for (uint8_t j = 0; j < r && all; ++j) {
            TChessboard* reply = PrepareChild(*child);
            if (MakeBlackMove(*reply, replies[j], false) == MOVE_REFUSED) continue;
            any = true;
            all = depth >= 3 && ChecksOnlyMate(*reply, depth - 2);
        }
        if (!any || all) return true;
    }
    return false;
}

bool OracleChecksOnly(const TChessboard& board, int depth) {
    TChessboard copy = board;
    copy.m_shPliesLeft = static_cast<uint16_t>(depth + 2);
    if (copy.m_shPliesTotal < copy.m_shPliesLeft) copy.m_shPliesTotal = copy.m_shPliesLeft;
    return ChecksOnlyMate(copy, depth);
}

// The node members a first-move loop calls at each tested level.
template <int Level, int8_t V>
constexpr NodeSettings kCell{int8_t(Level), V, false, Reg::On, false, ffm::DefaultDepth(Level)};

using TNode = uint8_t (*)(TChessboard&, uint16_t);
struct Member {
    int level;
    int8_t verify;
    TNode node;
};
const Member kMembers[] = {
    {0, 1, &ffm::FindForcedMate<kCell<0, 1>>},   {0, -1, &ffm::FindForcedMate<kCell<0, -1>>},
    {3, 1, &ffm::FindForcedMate<kCell<3, 1>>},   {3, 0, &ffm::FindForcedMate<kCell<3, 0>>},
    {9, 1, &ffm::FindForcedMate<kCell<9, 1>>},   {9, -1, &ffm::FindForcedMate<kCell<9, -1>>},
};

struct Fixture {
    const char* fen;
    int moves;
    bool mate;    // White mates within the moves (the brute force agrees)
    bool checks;  // ... with checks alone
    const char* about;
};

// Mates in 2 to 4 with checking and quiet keys, stalemate traps and
// positions where only a longer mate exists.
const Fixture kFixtures[] = {
    {"4k3/8/8/8/1P6/8/8/R3K2R w", 2, true, false, "two rooks, quiet keys"},
    {"8/8/8/8/5R2/6k1/8/4K2R w", 2, true, false, "castling is the only key"},
    {"8/1K3P1k/8/8/8/6R1/8/8 w", 2, true, false, "f8=R: the queen would stalemate"},
    {"6Q1/5P2/1K5k/8/8/8/6N1/8 w", 2, true, false, "knight promotion with check"},
    {"8/2P5/B7/2k5/8/8/2BQ4/4K3 w", 2, true, false, "knight promotion"},
    {"6k1/8/5RK1/2pP4/8/8/8/8 w - c6", 2, true, false, "en-passant key"},
    {"K3k2r/2Q5/8/8/8/8/8/6R1 w", 2, true, false, "Black's castling is a defence"},
    {"k7/8/1Q6/8/8/8/8/7K w", 2, false, false, "Qc7 stalemates: no mate"},
    {"7k/8/6K1/8/8/8/8/5Q2 w", 2, true, true, "Qf7 stalemates, Qf8 mates"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w", 2, true, true, "back-rank mate at once"},
    {"8/3P4/Q5K1/4B3/7k/8/8/Q7 w", 2, true, true, "checking key"},
    {"k6K/8/8/8/8/3Q4/3b4/B7 w", 2, true, true, "checking key past a pinned bishop"},
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w", 3, true, false, "four keys, one a knight promotion"},
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w", 2, false, false, "the mate in three is no mate in two"},
    {"8/P7/8/2K5/3B4/1Q6/7k/8 w", 3, true, false, "rook promotion"},
    {"2k5/8/8/2Kp4/8/6Q1/8/8 w", 3, true, false, "queen and king, quiet key"},
    {"8/8/2Q5/8/8/8/k7/4K2R w", 3, true, false, "quiet key, castling in the line"},
    {"7k/5Q2/6K1/8/8/8/8/8 w", 3, true, true, "queen and king: most checks stalemate"},
    {"k7/8/8/8/8/7K/2Q5/1B6 w", 3, true, true, "checks all the way"},
    {"8/8/8/8/1R6/6k1/2p5/R3K2R w", 3, true, true, "checks, Black promotes in between"},
    {"5k2/1P3P2/6K1/8/8/8/8/8 w", 3, true, true, "checking promotions"},
    {"r5k1/5ppp/8/8/8/8/5PPP/1R4K1 w", 3, false, false, "a defended back rank"},
    {"7k/8/8/8/5K2/8/8/6R1 w", 4, true, false, "king and rook, quiet key"},
    {"7k/8/8/8/5K2/8/8/6R1 w", 3, false, false, "no mate in three"},
    {"8/8/8/8/8/8/k7/2K4R w", 4, true, false, "king and rook, two keys"},
};

struct NodeRoot {
    NodeRoot(const char* fen, int moves) : pos(fen, uint16_t(2 * moves - 1)) {
        fake.m_shLookForQuickerMateDepth = -1;
        TChessboard& b = pos.Board();
        fake.Attach(b);
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 1;
    }
    FakeProblem fake;
    TestPosition pos;
};

// Bound n gives the node exactly the half-moves of a mate in n (its own
// candidate loop decides); the loop's bound lets the quick searches decide.
TEST(ForcedMateNode, FixturesAreSoundAndLevelZeroFindsEveryCheckingMate) {
    for (const Fixture& f : kFixtures) {
        const int plies = 2 * f.moves - 1;
        NodeRoot probe(f.fen, f.moves);
        const bool mate = OracleWhiteMates(probe.pos.Board(), plies);
        const bool checks = OracleChecksOnly(probe.pos.Board(), plies);
        ASSERT_EQ(mate, f.mate) << f.fen << ": table entry is wrong";
        ASSERT_EQ(checks, f.checks) << f.fen << ": table entry is wrong";
        for (const Member& m : kMembers) {
            for (uint16_t bound : {uint16_t(f.moves), ffm::kReplyBound}) {
                SCOPED_TRACE(std::string(f.fen) + " #" + std::to_string(f.moves) + " (" + f.about + ") level " +
                             std::to_string(m.level) + " VH " + std::to_string(m.verify) + " bound " +
                             std::to_string(bound));
                NodeRoot root(f.fen, f.moves);
                root.pos.Board().m_pSearchContext->m_chFFMLevel = int8_t(m.level);
                const uint8_t answer = m.node(root.pos.Board(), bound);
                if (answer != 0) {
                    EXPECT_TRUE(mate) << "claimed a mate the brute force refutes";
                }
                if (m.level == 0 && checks) {
                    EXPECT_EQ(answer, 1) << "missed a mate by checks alone";
                }
                if (bound == ffm::kReplyBound) {
                    EXPECT_EQ(answer, mate ? 1 : 0) << "the quick search decides";
                }
            }
        }
    }
}

// The same on seeded random positions with few men: mates in two and three.
TEST(ForcedMateNode, RandomPositionsAreSoundAndLevelZeroComplete) {
    std::mt19937 rng(2026);
    TestPosition pos;
    int tested = 0, claimed = 0, checking = 0;
    while (tested < 3000) {
        const int moves = 2 + tested % 2;
        const int plies = 2 * moves - 1;
        if (!pos.Randomize(rng, 4, uint16_t(plies))) continue;
        ++tested;
        TChessboard& b = pos.Board();
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 1;
        const bool mate = OracleWhiteMates(b, plies);
        const bool checks = OracleChecksOnly(b, plies);
        checking += checks;
        for (const Member& m : kMembers) {
            b.m_pSearchContext->m_chFFMLevel = int8_t(m.level);
            const uint8_t answer = m.node(b, uint16_t(moves));
            claimed += answer;
            ASSERT_TRUE(answer == 0 || mate) << pos.Fen() << " level " << m.level << " VH " << int(m.verify);
            if (m.level == 0 && checks) {
                ASSERT_EQ(answer, 1) << pos.Fen();
            }
        }
    }
    std::printf("positions %d, mates by checks %d, claims %d\n", tested, checking, claimed);
    EXPECT_GT(checking, 20);
    EXPECT_GT(claimed, 100);
}

}  // namespace

namespace {

// The node answers for min(half-moves left, 2 x bound - 1): a depth the user
// sets for the quick search never lets a longer mate count within a smaller
// bound. King and rook mate in four (7 half-moves), not in three.
TEST(ForcedMateNode, TheUsersQuickSearchDepthStaysWithinTheBound) {
    constexpr NodeSettings kExplicit{3, 1, false, Reg::On, false, ffm::kExplicitDepth};
    struct Case {
        int16_t depth;
        uint16_t bound;
        uint8_t expected;
    };
    const Case cases[] = {
        {7, 3, 0},   // 5 half-moves allowed: no mate
        {7, 4, 1},   // 7 allowed: the quick search proves it
        {17, 3, 0},  // a deep setting changes nothing
        {0, 4, 0},   // no quick search; level 3 has no quiet king move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " bound " + std::to_string(c.bound));
        NodeRoot root("7k/8/8/8/5K2/8/8/6R1 w", 4);
        root.fake.m_shLookForQuickerMateDepth = c.depth;
        root.pos.Board().m_pSearchContext->m_chFFMLevel = 3;
        EXPECT_EQ(ffm::FindForcedMate<kExplicit>(root.pos.Board(), c.bound), c.expected);
    }
}

}  // namespace

#include "engine/run/thread_split.h"

namespace {

// A worker's entry node searches exactly the moves of its split's shared
// array, taking each index once, whatever its own candidates would be.
TEST(ForcedMateNode, AWorkersEntryNodeSearchesTheSharedMoves) {
    // No quick search (the user's depth 0), so only the moves searched decide.
    constexpr NodeSettings kExplicit{0, 1, false, Reg::On, false, ffm::kExplicitDepth};
    constexpr const char* kFen = "k7/8/8/8/8/7K/2Q5/1B6 w";  // mate in three by checks, Qc6+ first
    struct Case {
        std::vector<const char*> moves;
        uint8_t expected;
    };
    const Case cases[] = {
        {{"c2a2", "c2c6"}, 1},
        {{"c2a2", "c2a4"}, 0},  // checks that fail, though the position mates
    };
    for (const Case& c : cases) {
        NodeRoot root(kFen, 3);
        root.fake.m_shLookForQuickerMateDepth = 0;
        TChessboard& b = root.pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        TSplitMoveArray shared;
        for (const char* text : c.moves)
            for (const TMove& m : LegalMoves(b))
                if (MoveText(m) == text) shared.m_aMoves[shared.m_byCount++] = m;
        ASSERT_EQ(shared.m_byCount, c.moves.size());
        ctx.m_byHandOverState = 3;
        ctx.m_pSplitMoveArray = &shared;
        EXPECT_EQ(ffm::FindForcedMate<kExplicit>(b, ffm::kWorkerBound), c.expected) << c.moves[1];
        EXPECT_EQ(ctx.m_byHandOverState, 0) << "the hand-over is taken once";
        EXPECT_EQ(shared.m_byNextIndex, shared.m_byCount) << "every index taken";
    }
    // Its own candidates prove the mate.
    NodeRoot root(kFen, 3);
    root.fake.m_shLookForQuickerMateDepth = 0;
    EXPECT_EQ(ffm::FindForcedMate<kExplicit>(root.pos.Board(), ffm::kWorkerBound), 1);
}

// The hand-over state names where the node's moves come from: 0 its own
// candidates, 1 and 2 the saved list, any value above 2 the split's shared
// array. Each source holds only checks that fail, so a node that generated
// its own candidates instead would find the mate.
TEST(ForcedMateNode, TheHandOverStateNamesTheSourceOfTheMoves) {
    constexpr NodeSettings kExplicit{0, 1, false, Reg::On, false, ffm::kExplicitDepth};
    constexpr const char* kFen = "k7/8/8/8/8/7K/2Q5/1B6 w";  // mate in three by checks, Qc6+ first
    struct Case {
        uint8_t handOver;
        uint8_t expected;
        bool sharedTaken;  // the shared array's indexes were handed out
    };
    const Case cases[] = {
        {0, 1, false}, {1, 0, false}, {2, 0, false}, {3, 0, true}, {4, 0, true}, {0xFF, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.handOver));
        NodeRoot root(kFen, 3);
        root.fake.m_shLookForQuickerMateDepth = 0;
        TChessboard& b = root.pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        TMove failing[2];
        uint8_t n = 0;
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == "c2a2" || MoveText(m) == "c2a4") failing[n++] = m;
        ASSERT_EQ(n, 2);
        TSplitMoveArray shared;
        shared.m_aMoves[0] = failing[0];
        shared.m_aMoves[1] = failing[1];
        shared.m_byCount = 2;
        ctx.m_pSplitMoveArray = &shared;
        ctx.m_pResumeMoves = failing;
        ctx.m_byResumeMoveCount = 2;
        ctx.m_byHandOverState = c.handOver;
        EXPECT_EQ(ffm::FindForcedMate<kExplicit>(b, ffm::kWorkerBound), c.expected);
        EXPECT_EQ(ctx.m_byHandOverState, 0);
        EXPECT_EQ(shared.m_byNextIndex, c.sharedTaken ? 2 : 0);
    }
}

// The progress panel's index of the candidate being searched: written once
// the move is made, so a move the make-move refuses leaves none, and at
// level 0 only once it checks. The list comes in as a split's shared array.
TEST(ForcedMateNode, OnlyACandidateTriedLeavesItsIndex) {
    // Bh2 is pinned: Bg3 is refused. Qc1-c8 checks; Qc1-c2 does not.
    constexpr const char* kFen = "k6r/8/8/8/8/8/7B/2Q4K w";
    constexpr NodeSettings kLevel0{0, 1, false, Reg::On, false, ffm::kExplicitDepth};
    constexpr NodeSettings kLevel1{1, 1, false, Reg::On, false, ffm::kExplicitDepth};
    const TMove check{SquareOf(2, 0), SquareOf(2, 7), 0, 0}, quiet{SquareOf(2, 0), SquareOf(2, 1), 0, 0},
        refused{SquareOf(7, 1), SquareOf(6, 2), 0, 0};
    struct Case {
        const char* name;
        bool level0;
        TMove second;
        uint8_t index;
    };
    const Case cases[] = {
        {"level 0, a quiet move second: the check's index stays", true, quiet, 0},
        {"level 1, a refused move second: the check's index stays", false, refused, 0},
        {"level 1, a quiet move second: its index", false, quiet, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeRoot root(kFen, 3);
        root.fake.m_shLookForQuickerMateDepth = 0;
        TChessboard& b = root.pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_chFFMLevel = c.level0 ? 0 : 1;
        TSplitMoveArray shared;
        shared.m_aMoves[0] = check;
        shared.m_aMoves[1] = c.second;
        shared.m_byCount = 2;
        ctx.m_byHandOverState = 3;
        ctx.m_pSplitMoveArray = &shared;
        ctx.m_aPlyMoveIndex[b.m_shPliesLeft] = ctx.m_aPlyMoveIndex2[b.m_shPliesLeft] = 0xFF;
        EXPECT_EQ(c.level0 ? ffm::FindForcedMate<kLevel0>(b, ffm::kWorkerBound)
                           : ffm::FindForcedMate<kLevel1>(b, ffm::kWorkerBound),
                  0)
            << "no mate in three";
        EXPECT_EQ(ctx.m_aPlyMoveIndex[b.m_shPliesLeft], c.index);
        EXPECT_EQ(ctx.m_aPlyMoveIndex2[b.m_shPliesLeft], c.index);
    }
}

// The same for Black's replies: a reply the make-move rules an escape
// refutes the candidate and leaves no index. After Rb7 the ordering puts
// Ka8xb7, which leaves White the bare king, first.
TEST(ForcedMateNode, AReplyRuledAnEscapeLeavesNoIndex) {
    constexpr NodeSettings kLevel1{1, 1, false, Reg::On, false, ffm::kExplicitDepth};
    NodeRoot root("k7/7p/8/8/8/8/1R6/K7 w", 3);
    root.fake.m_shLookForQuickerMateDepth = 0;
    TChessboard& b = root.pos.Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    TSplitMoveArray shared;
    shared.m_aMoves[0] = TMove{SquareOf(1, 1), SquareOf(1, 6), 0, 0};
    shared.m_byCount = 1;
    ctx.m_byHandOverState = 3;
    ctx.m_pSplitMoveArray = &shared;
    const uint16_t replySlot = uint16_t(b.m_shPliesLeft - 1);
    ctx.m_aPlyMoveIndex[replySlot] = ctx.m_aPlyMoveIndex2[replySlot] = 0xFF;
    EXPECT_EQ(ffm::FindForcedMate<kLevel1>(b, ffm::kWorkerBound), 0);
    EXPECT_EQ(ctx.m_aPlyMoveIndex[b.m_shPliesLeft], 0) << "the candidate was made";
    EXPECT_EQ(ctx.m_aPlyMoveIndex[replySlot], 0xFF);
    EXPECT_EQ(ctx.m_aPlyMoveIndex2[replySlot], 0xFF);
}

}  // namespace

namespace {

// The quick searches run under a mask of their own (VerifyHeuristics 0: none;
// -1: the king-on-the-edge rule relaxed); the node's mask, parameter word and
// strict edge flag are its own again afterwards.
TEST(ForcedMateNode, TheQuickSearchMaskIsPutBack) {
    const TNode nodes[] = {&ffm::FindForcedMate<kCell<3, 1>>, &ffm::FindForcedMate<kCell<3, 0>>,
                           &ffm::FindForcedMate<kCell<3, -1>>};
    // Queen and bishop: the -1 node swaps the edge rule for the surrounded king.
    for (const char* fen : {"k7/8/8/8/8/7K/2Q5/1B6 w", "7k/8/8/8/5K2/8/8/6R1 w"}) {
        for (TNode node : nodes) {
            SCOPED_TRACE(fen);
            NodeRoot root(fen, 3);
            TChessboard& b = root.pos.Board();
            b.m_nHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
            b.m_nHeurParams = ComputeHeurParams(b);
            b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
            const uint32_t mask = b.m_nHeuristics, params = b.m_nHeurParams;
            node(b, ffm::kReplyBound);
            EXPECT_EQ(b.m_nHeuristics, mask);
            EXPECT_EQ(b.m_nHeurParams, params);
            EXPECT_TRUE(b.m_pSearchContext->m_bKeepKingOnEdgeStrict);
        }
    }
}

}  // namespace

namespace {

// Every level x register on and off x VerifyHeuristics, called by settings
// as a worker's dispatch calls them: sound on the #2/#3 fixtures, level 0
// complete on the checking mates, and the shared run-time instance answers
// as the compiled one wherever there is one.
TEST(ForcedMateNode, EveryLevelRegisterAndVerifySettingSolvesTheFixtures) {
    int compared = 0;
    for (const Fixture& f : kFixtures) {
        if (f.moves > 3) continue;
        for (int level = 0; level < ffm::kLevels; ++level) {
            for (const Reg reg : {Reg::On, Reg::Off}) {
                for (const int8_t verify : ffm::kVerifyByIndex) {
                    const NodeSettings s{int8_t(level), verify, false, reg, false, ffm::DefaultDepth(level)};
                    for (uint16_t bound : {uint16_t(f.moves), ffm::kReplyBound}) {
                        SCOPED_TRACE(std::string(f.fen) + " #" + std::to_string(f.moves) + " level " +
                                     std::to_string(level) + (reg == Reg::On ? " register" : " no register") +
                                     " VH " + std::to_string(verify) + " bound " + std::to_string(bound));
                        NodeRoot root(f.fen, f.moves);
                        root.pos.Board().m_pSearchContext->m_chFFMLevel = int8_t(level);
                        const uint8_t answer = ffm::FindForcedMateBySettings(s, root.pos.Board(), bound);
                        if (answer != 0) {
                            EXPECT_TRUE(f.mate) << "claimed a mate the brute force refutes";
                        }
                        if (level == 0 && f.checks) {
                            EXPECT_EQ(answer, 1) << "missed a mate by checks alone";
                        }
                        if (bound == ffm::kReplyBound) {
                            EXPECT_EQ(answer, f.mate ? 1 : 0) << "the quick search decides";
                        }
                        if (ffm::IsCompiledMember(s)) {
                            NodeRoot again(f.fen, f.moves);
                            again.pos.Board().m_pSearchContext->m_chFFMLevel = int8_t(level);
                            EXPECT_EQ(ffm::FindForcedMateShared(s, again.pos.Board(), bound), answer);
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 500);
}

}  // namespace

#include <map>
#include <mutex>

#include "engine/forced_mate/first_move_loop.h"

namespace {

// Counts the node members entered, by settings.
struct EntryCounter {
    static inline std::mutex s_mutex;
    static inline std::map<std::tuple<int, int, bool, int, bool, int, int>, int> s_counts;
    static void Hook(const NodeSettings& s) {
        std::lock_guard<std::mutex> lock(s_mutex);
        ++s_counts[{s.level, s.verify, s.log, int(s.reg), s.extraPruning, s.qmDepth, int(s.body)}];
    }
    static int Of(const NodeSettings& s) {
        const auto it = s_counts.find({s.level, s.verify, s.log, int(s.reg), s.extraPruning, s.qmDepth, int(s.body)});
        return it == s_counts.end() ? 0 : it->second;
    }
};

// A level-7 pass whose key takes Black's queen with check: with the
// heuristics fallback each reply's level-7 node first searches its own
// position with the plain level-2 member of its settings (depth 11, no log);
// without it that member never runs. The level-2-then-3 node belongs to the
// first-move loop alone, after a queen taken before the root.
TEST(ForcedMateNode, TheLevelSevenFallbackEntersTheLevelTwoMember) {
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback ? "fallback" : "no fallback");
        NodeRoot root("k7/8/8/3q4/8/8/8/K2Q4 w", 4);
        TChessboard& b = root.pos.Board();
        b.m_pSearchContext->m_chFFMLevel = 7;
        b.m_pSearchContext->m_bHeuristicsFallback = fallback;
        TMove key{};
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == "d1d5") key = m;
        ASSERT_EQ(MoveText(key), "d1d5");
        EntryCounter::s_counts.clear();
        ffm::g_pfnNodeEntryHook = &EntryCounter::Hook;
        ffm::ForcedMateProvesKeyMove(b, key);
        ffm::g_pfnNodeEntryHook = nullptr;
        const NodeSettings level7{7, 1, false, Reg::On, false, 11};
        const NodeSettings level2{2, 1, false, Reg::On, false, 11};
        EXPECT_GT(EntryCounter::Of(level7), 0);
        EXPECT_EQ(EntryCounter::Of(ffm::Level2Then3Node(1, false)), 0);
        EXPECT_EQ(EntryCounter::Of(level2) > 0, fallback);
    }
}

// The level-3 retry of that level-2 member: it tries a failed reply again
// at level 3 when the line to its node is a checking knight tour (eight checking pairs with a capture and a knight move, back
// in place up to the men Black lost). Hand-made records before the root
// stand for the first seven pairs (the knight's checks); the eighth is the
// key Qxd5+ and Ka7, the reply searched first, which bring back the
// position of the oldest record.
TEST(ForcedMateNode, TheLevelSevenFallbackRetriesAtLevelThreeInAKnightTour) {
    for (const bool tour : {true, false}) {
        SCOPED_TRACE(tour ? "knight tour before the root" : "no history");
        NodeRoot root("k7/8/8/3q4/8/8/8/K2Q3N w", 4);
        TChessboard& b = root.pos.Board();
        b.m_pSearchContext->m_chFFMLevel = 7;
        b.m_pSearchContext->m_bHeuristicsFallback = true;
        TMove key{};
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == "d1d5") key = m;
        ASSERT_EQ(MoveText(key), "d1d5");
        uint8_t afterKa7[64];
        std::copy_n(PlayLine(b, {"d1d5", "a8a7"})->m_aBoard, 64, afterKa7);

        std::vector<TChessboard> history(14, b);
        if (tour) {
            const TMove knightCheck{SquareOf(6, 2), SquareOf(7, 0), 0, 0};  // Ng3-h1+, the knight's square
            const TMove kingStep{SquareOf(1, 6), SquareOf(0, 6), 0, 0};     // Kb7-a7, to an empty square
            b.m_LastMove = kingStep;
            for (size_t i = 0; i < history.size(); ++i) {
                TChessboard& h = history[i];
                h.m_pParent = i + 1 < history.size() ? &history[i + 1] : nullptr;
                const bool afterWhite = i % 2 == 0;
                h.m_LastMove = afterWhite ? knightCheck : kingStep;
                h.m_chBlackChecker = afterWhite ? int8_t(SquareOf(0, 7)) : int8_t(-1);
            }
            std::copy_n(afterKa7, 64, history.back().m_aBoard);
            b.m_pParent = &history.front();
            b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 2 * 7);
        }
        ASSERT_EQ(IsCheckingKnightTourRepetition(*PlayLine(b, {"d1d5", "a8a7"}), ffm::kKnightTourPairs), tour);
        EntryCounter::s_counts.clear();
        ffm::g_pfnNodeEntryHook = &EntryCounter::Hook;
        ffm::ForcedMateProvesKeyMove(b, key);
        ffm::g_pfnNodeEntryHook = nullptr;
        b.m_pParent = nullptr;
        const NodeSettings level2{2, 1, false, Reg::On, false, 11};
        EXPECT_GT(EntryCounter::Of(level2), 0);
        EXPECT_EQ(EntryCounter::Of(ffm::RetryOf(level2)) > 0, tour);
    }
}

// The pre-search runs within the node's own bound: after Rf1xf2 (the black
// queen) and Kc3-d3, White mates in four by checks, not in three, so the
// level-7 node bounded to three moves answers no mate, to four mate.
TEST(ForcedMateNode, TheQueenCapturePreSearchKeepsTheNodesBound) {
    for (const uint16_t bound : {uint16_t(3), uint16_t(4)}) {
        SCOPED_TRACE("bound " + std::to_string(bound));
        NodeRoot root("8/8/4Q3/8/8/2k5/5qK1/5R2 w", 5);
        TChessboard& g = root.pos.Board();
        g.m_pSearchContext->m_chFFMLevel = 7;
        g.m_pSearchContext->m_bHeuristicsFallback = true;
        TChessboard* node = PlayLine(g, {"f1f2", "c3d3"});
        ASSERT_FALSE(OracleWhiteMates(*node, 5));
        EntryCounter::s_counts.clear();
        ffm::g_pfnNodeEntryHook = &EntryCounter::Hook;
        const uint8_t answer = ffm::FindForcedMate<NodeSettings{7, 1, false, Reg::On, false, 11}>(*node, bound);
        ffm::g_pfnNodeEntryHook = nullptr;
        EXPECT_EQ(answer, bound == 4 ? 1 : 0);
        EXPECT_GT(EntryCounter::Of(NodeSettings{2, 1, false, Reg::On, false, 11}), 0) << "the pre-search ran";
    }
}

}  // namespace

#include "stores/registers/temporary_register.h"

namespace {

// The register policy across levels: the register members store what they
// prove and answer from an entry; the register-free ones do neither. A
// planted mate entry for a position without mate shows the lookup. The
// user's quick-search depth 0 keeps the quick searches, which use the
// register themselves, out of it.
struct RegisterRoot {
    RegisterRoot(const char* fen, int level) : reg(problem.EnableRegister()), pos(fen, 5) {
        problem.m_shLookForQuickerMateDepth = 0;
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_chFFMLevel = int8_t(level);
        b.m_shPliesTotal = 11;  // long enough a search to store
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    FakeProblem problem;
    TAggregatedTemporaryChessboardRegister& reg;
    TestPosition pos;
};

TEST(ForcedMateNode, OnlyTheRegisterMembersLookUpAndStore) {
    // Levels whose own candidates prove the mate without a quick search
    // (level 3's do not).
    for (const int level : {0, 1, 5, 7, 9}) {
        for (const Reg reg : {Reg::On, Reg::Off}) {
            SCOPED_TRACE("level " + std::to_string(level) + (reg == Reg::On ? " register" : " no register"));
            const NodeSettings s{int8_t(level), 1, false, reg, false, ffm::kExplicitDepth};
            RegisterRoot mate("k7/8/8/8/8/7K/2Q5/1B6 w", level);  // mate in three by checks
            TChessboard& b = mate.pos.Board();
            EXPECT_EQ(ffm::FindForcedMateBySettings(s, b, ffm::kReplyBound), 1);
            EXPECT_EQ(mate.reg.Find(5, b, b.m_nHeuristics, b.m_nHeurParams) == 1, reg == Reg::On);
            RegisterRoot none("k7/8/1Q6/8/8/8/8/7K w", level);  // no mate in three
            none.reg.Insert(5, none.pos.Board(), true);
            EXPECT_EQ(ffm::FindForcedMateBySettings(s, none.pos.Board(), ffm::kReplyBound), reg == Reg::On ? 1 : 0);
        }
    }
}

// A mate its quick search proves is stored by the register members only:
// the register-free ones leave the position to the searches they call. The
// link finds nothing and counts the stores made on the node's own board
// outside the quick search (whose own stores do not count).
struct NodeStores {
    static inline const TChessboard* s_pNode = nullptr;
    static inline std::vector<uint16_t> s_plies;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        if (&b == s_pNode && mate && b.m_pSearchContext->m_byQuickerMateNesting == 0) s_plies.push_back(plies);
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
};

TEST(ForcedMateNode, OnlyTheRegisterMembersStoreWhatTheirQuickSearchProves) {
    for (const Reg reg : {Reg::On, Reg::Off}) {
        SCOPED_TRACE(reg == Reg::On ? "register" : "no register");
        RegisterRoot mate("k7/8/8/8/8/7K/2Q5/1B6 w", 7);  // mate in three by checks
        mate.problem.m_shLookForQuickerMateDepth = -1;    // the deepening over the five half-moves
        TChessboard& b = mate.pos.Board();
        NodeStores::s_pNode = &b;
        NodeStores::s_plies.clear();
        SetTemporaryRegisterLink(&NodeStores::kLink);
        const NodeSettings s{7, 1, false, reg, false, ffm::kExplicitDepth};
        const uint8_t answer = ffm::FindForcedMateBySettings(s, b, ffm::kReplyBound);
        SetTemporaryRegisterLink(nullptr);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(NodeStores::s_plies, reg == Reg::On ? std::vector<uint16_t>{5} : std::vector<uint16_t>{});
    }
}

// What a quick search proves is stored for the half-moves its choice
// credits, not for all the node could search: the cap-9 search of a node
// with 13 left proves a mate within 9 only. A longer credit would store a
// claim the search never checked.
TEST(ForcedMateNode, AQuickSearchMateIsStoredForTheHalfMovesItsChoiceCredits) {
    struct Case {
        const char* name;
        int16_t qmDepth;
        int16_t problemDepth;  // read by the 0x7fff member only
        uint16_t left, bound;
        uint16_t stored;
    };
    const Case cases[] = {
        {"depth 9, 13 left: the cap-9 search", 9, 0, 13, ffm::kReplyBound, 9},
        {"depth 9, 7 left: no more than is left", 9, 0, 7, ffm::kReplyBound, 7},
        {"depth 9, budget 15: cap 11", 9, 0, 13, 8, 11},
        {"depth 9, budget 7: cap 5", 9, 0, 9, 4, 5},
        {"depth 11, 13 left", 11, 0, 13, ffm::kReplyBound, 11},
        {"the user's depth 7", ffm::kExplicitDepth, 7, 13, ffm::kReplyBound, 7},
        {"the user's depth automatic: the deepening over all 13", ffm::kExplicitDepth, -1, 13, ffm::kReplyBound, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterRoot mate("k7/8/8/8/8/7K/2Q5/1B6 w", 4);  // mate in three by checks
        mate.problem.m_shLookForQuickerMateDepth = c.problemDepth;
        TChessboard& b = mate.pos.Board();
        b.m_shPliesLeft = c.left;
        b.m_shPliesTotal = 15;
        NodeStores::s_pNode = &b;
        NodeStores::s_plies.clear();
        SetTemporaryRegisterLink(&NodeStores::kLink);
        const NodeSettings s{4, 1, false, Reg::On, false, c.qmDepth};
        const uint8_t answer = ffm::FindForcedMateBySettings(s, b, c.bound);
        SetTemporaryRegisterLink(nullptr);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(NodeStores::s_plies, std::vector<uint16_t>{c.stored});
    }
}

// A register that gives one scripted answer and records the depths asked.
struct ScriptedRegister {
    static inline uint8_t s_answer = REG_NOTHING;
    static inline std::vector<uint16_t> s_finds;
    static uint8_t Find(TChessboard&, uint16_t plies, uint16_t) {
        s_finds.push_back(plies);
        return s_answer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
    ScriptedRegister(uint8_t answer) {
        s_answer = answer;
        s_finds.clear();
        SetTemporaryRegisterLink(&kLink);
    }
    ~ScriptedRegister() { SetTemporaryRegisterLink(nullptr); }
};

// The register's answer at the node's entry: a mate or a no-mate stored
// ends the node; nothing stored lets it search; a doubtful no-mate ends it
// only in the first pass under the forced-mate heuristic.
TEST(ForcedMateNode, TheRegisterAnswerEndsTheNodeOrLetsItSearch) {
    constexpr const char* kMate = "k7/8/8/8/8/7K/2Q5/1B6 w";  // mate in three by checks
    constexpr const char* kBare = "k7/8/8/8/8/8/8/K7 w";      // nothing to find
    struct Case {
        const char* name;
        const char* fen;
        uint8_t answer;
        uint8_t pass;
        bool forcedMate;
        uint16_t plies;
        uint8_t expected;
        bool asked;
    };
    const Case cases[] = {
        {"a stored mate", kBare, REG_MATE, 1, true, 11, 1, true},
        {"a stored no-mate", kMate, REG_NO_MATE, 1, true, 11, 0, true},
        {"nothing stored: the node searches", kMate, REG_NOTHING, 1, true, 11, 1, true},
        {"doubtful, first pass, forced-mate heuristic: no mate", kMate, REG_DOUBTFUL, 1, true, 11, 0, true},
        {"doubtful in the second pass: searched", kMate, REG_DOUBTFUL, 2, true, 11, 1, true},
        {"doubtful without the forced-mate heuristic: searched", kMate, REG_DOUBTFUL, 1, false, 11, 1, true},
        {"nine half-moves in all: not asked", kMate, REG_NO_MATE, 1, true, 9, 1, false},
    };
    constexpr NodeSettings kLevel0{0, 1, false, Reg::On, false, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRegister reg(c.answer);
        NodeRoot root(c.fen, (c.plies + 1) / 2);
        TChessboard& b = root.pos.Board();
        if (c.forcedMate) b.m_nHeuristics |= SH_FINDFORCEDMATE;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = c.pass;
        EXPECT_EQ(ffm::FindForcedMate<kLevel0>(b, ffm::kReplyBound), c.expected);
        ASSERT_EQ(!ScriptedRegister::s_finds.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(ScriptedRegister::s_finds.front(), c.plies) << "asked for the half-moves left";
        }
    }
}

// The reports made outside the quick searches (they report on their own).
std::vector<const TChessboard*> g_progress;
void RecordProgress(TChessboard* board, const void*) {
    if (board != nullptr && board->m_pSearchContext->m_byQuickerMateNesting == 0) g_progress.push_back(board);
}

// The depth-9 members report their position at 11, 43, 75 ... half-moves
// left: at 11 always, further up only after 11 half-moves have been played.
TEST(ForcedMateNode, TheProgressReportFollowsTheHalfMovesLeftAndPlayed) {
    struct Case {
        uint16_t left, total;
        int16_t qmDepth;
        bool reported;
    };
    const Case cases[] = {
        {11, 11, 9, true}, {13, 13, 9, false}, {43, 54, 9, true}, {43, 53, 9, false}, {27, 40, 9, false},
        {75, 86, 9, true}, {11, 11, 11, false},
        {11, 11, ffm::kExplicitDepth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " left of " << c.total << ", depth " << c.qmDepth);
        g_progress.clear();
        SetProgressTextCallback(&RecordProgress);
        NodeRoot root("k7/8/8/8/8/8/8/K7 w", 1);
        TChessboard& b = root.pos.Board();
        b.m_shPliesLeft = c.left;
        b.m_shPliesTotal = c.total;
        const NodeSettings s{0, 1, false, Reg::On, false, c.qmDepth};
        EXPECT_EQ(ffm::FindForcedMateBySettings(s, b, ffm::kReplyBound), 0);
        SetProgressTextCallback(nullptr);
        EXPECT_EQ(std::count(g_progress.begin(), g_progress.end(), &b), c.reported ? 1 : 0);
    }
}

// The level-2-then-3 node searches with the bound that never limits,
// whatever it is given; an ordinary level-2 node given bound 1 asks only
// for a mate in one.
TEST(ForcedMateNode, TheLevel2Then3NodeIgnoresItsBound) {
    using TMember = uint8_t (*)(TChessboard&, uint16_t);
    // The members whose children search at depth 11 (the explicit-depth ones
    // share the body and deepen every child: slow here).
    const TMember kMembers[] = {&ffm::FindForcedMateLevel2Then3<1, false>, &ffm::FindForcedMateLevel2Then3<0, false>,
                                &ffm::FindForcedMateLevel2Then3<-1, false>};
    for (const uint16_t bound : {uint16_t(1), uint16_t(2), ffm::kRootBound}) {
        SCOPED_TRACE(bound);
        for (const TMember member : kMembers) {
            NodeRoot root("k7/8/8/8/8/7K/2Q5/1B6 w", 6);  // mate in three by checks
            EXPECT_EQ(member(root.pos.Board(), bound), 1);
        }
        NodeRoot plain("k7/8/8/8/8/7K/2Q5/1B6 w", 6);
        const NodeSettings level2{2, 1, false, Reg::On, false, 11};
        EXPECT_EQ(ffm::FindForcedMateBySettings(level2, plain.pos.Board(), bound), bound == ffm::kRootBound ? 1 : 0);
    }
}

}  // namespace
