// The quick mate solvers: the register rules they share, which of them
// record the found move, what they store, their own edge cases, and
// agreement with the brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/quick_solver_register.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"

namespace {

// The register as the solvers see it, for the position under test only:
// the n of every probe, every store, and a scripted answer.
struct RootRegisterSpy {
    // One recorded call. A doubtful store keeps mate at false, and the defaulted equality lets a
    // test compare the whole sequence of stores, order and number included.
    struct Store {
        uint16_t n;
        bool mate;
        bool doubtful;
        bool operator==(const Store&) const = default;
    };
    // Everything here is static because the register link holds plain function pointers, which
    // carry no object. SetUp leaves this copy alone; Watch fills it.
    static inline uint8_t s_aRoot[64];
    static inline std::vector<uint16_t> s_Probes;
    static inline std::vector<Store> s_Stores;
    // SetUp resets this but Watch does not, so a script set in a test stays in force across later
    // Watch calls until it is replaced.
    static inline std::function<uint8_t(uint16_t)> s_Answer;

    // Compares the 64 squares and nothing else: side to move, castling and en passant rights play
    // no part. A deeper position with the same placement would therefore count as the root too.
    static bool IsRoot(const TChessboard& b) { return std::memcmp(b.m_aBoard, s_aRoot, 64) == 0; }
    // Positions below the root get REG_NOTHING and leave no trace, so nested searches really run
    // and s_Probes holds what was asked about the watched position. The third argument is ignored.
    static uint8_t Find(TChessboard& b, uint16_t n, uint16_t) {
        if (!IsRoot(b)) return REG_NOTHING;
        s_Probes.push_back(n);
        return s_Answer ? s_Answer(n) : uint8_t{REG_NOTHING};
    }
    static void Insert(TChessboard& b, uint16_t n, bool mate) {
        if (IsRoot(b)) s_Stores.push_back({n, mate, false});
    }
    // Kept apart from Insert by the doubtful flag, so a test can tell which of the two register
    // entry points was used for a failed search.
    static void InsertDoubtful(TChessboard& b, uint16_t n) {
        if (IsRoot(b)) s_Stores.push_back({n, false, true});
    }
};

class QuickSolverTest : public ::testing::Test {
protected:
    // The link points at a member of the fixture, so TearDown has to unhook it before the fixture
    // is destroyed.
    void SetUp() override {
        SetTemporaryRegisterLink(&m_Spy);
        RootRegisterSpy::s_Probes.clear();
        RootRegisterSpy::s_Stores.clear();
        RootRegisterSpy::s_Answer = nullptr;
    }
    void TearDown() override { SetTemporaryRegisterLink(nullptr); }

    // A position of a long solve (11 half-moves in all) under watch.
    TChessboard& Watch(const char* fen, uint16_t plies, uint16_t total = 11) {
        // The assignment destroys the previous TestPosition, so a board reference from an earlier
        // Watch call must not be used after the next one.
        m_pPos = std::make_unique<TestPosition>(fen, plies);
        TChessboard& b = m_pPos->Board();
        b.m_shPliesTotal = total;
        m_Problem.Attach(b);
        b.m_byPass = 2;
        // The root copy is taken once the position is set up, and the records are cleared last, so
        // whatever happens during the setup is not counted. Changes a test makes afterwards to
        // counters or flags leave the squares, and with them the match, intact.
        std::memcpy(RootRegisterSpy::s_aRoot, b.m_aBoard, 64);
        RootRegisterSpy::s_Probes.clear();
        RootRegisterSpy::s_Stores.clear();
        return b;
    }

    const TTemporaryRegisterLink m_Spy{&RootRegisterSpy::Find, &RootRegisterSpy::Insert,
                                       &RootRegisterSpy::InsertDoubtful};
    FakeProblem m_Problem;
    std::unique_ptr<TestPosition> m_pPos;
};

using Store = RootRegisterSpy::Store;
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace that encloses Store.
void PrintTo(const Store& s, std::ostream* os) {
    *os << "{n " << s.n << (s.mate ? ", mate" : ", no mate") << (s.doubtful ? ", doubtful}" : "}");
}
using Stores = std::vector<Store>;

// ---------------------------------------------------------------- register rules

struct GateCase {
    const char* about;
    const char* fen;
    // plies is the number of half-moves left, total the length of the whole search. The gates look
    // at both: 7 left passes with a total of 10 and fails with a total of 9.
    uint16_t plies, total;
    // Runs after Watch, so it can overwrite the counters that Watch and the position have just
    // set.
    std::function<void(TChessboard&, FakeProblem&)> adjust;
    uint16_t probedFor;  // 0: no probe made
    // Tells whether a store of n = 3 reaches the register. It is separate from probedFor because
    // several rows probe and still must not store.
    bool stored;
};

// Calls the two shared register functions directly, without a solver. No answer is scripted, so
// the probe returns REG_NOTHING in each row and what counts is the n it asked for, if it asked at
// all.
TEST_F(QuickSolverTest, ProbeAndStoreGates) {
    auto none = [](TChessboard&, FakeProblem&) {};
    auto twoLeft = [](TChessboard& b, FakeProblem&) { b.m_shPliesLeft = 2; };
    const char* bare = "7k/8/8/8/8/8/8/K7 w";
    const GateCase kCases[] = {
        {"probe capped at 5, store allowed", bare, 7, 11, none, 5, true},
        {"cap above the half-moves left: n = left", bare, 3, 11, none, 3, true},
        {"9 half-moves in the whole search: neither", bare, 7, 9, none, 0, false},
        {"10 in the whole search: both", bare, 7, 10, none, 5, true},
        {"2 left: neither", bare, 3, 11, twoLeft, 0, false},
        {"2 left inside a deepening with an allowance: probed, not stored", bare, 3, 11,
         [](TChessboard& b, FakeProblem&) {
             // Both fields are needed to open the probe at 2 half-moves left: the nesting marks
             // the deepening, the extra moves are its allowance. The n asked for is then the
             // smaller of cap 5 and 2 left, so 2. The next row sets the nesting alone and gets no
             // probe.
             b.m_shPliesLeft = 2;
             b.m_pSearchContext->m_byQuickerMateNesting = 1;
             b.m_pSearchContext->m_shQuickerMateExtraMoves = 1;
         },
         2, false},
        {"2 left inside a deepening without allowance: no probe", bare, 3, 11,
         [](TChessboard& b, FakeProblem&) {
             b.m_shPliesLeft = 2;
             b.m_pSearchContext->m_byQuickerMateNesting = 1;
         },
         0, false},
        {"d7-d5 beside the e5 pawn: the squares are no key", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", 7, 11, none, 0, false},
        {"stop pending for all threads: probed, not stored", bare, 7, 11,
         [](TChessboard&, FakeProblem& p) {
             // A request carries its addressee in a second field. Here it concerns every thread,
             // so a result reached now may be incomplete and is kept out of the register; the row
             // after it addresses thread 7 and the store goes through.
             p.m_shRunStateThread = RUNSTATE_ALL_THREADS;
             p.m_byRunState = RUNSTATE_STOP;
         },
         5, false},
        {"skip request for another thread: stored", bare, 7, 11,
         [](TChessboard&, FakeProblem& p) {
             p.m_shRunStateThread = 7;
             p.m_byRunState = RUNSTATE_SKIP;
         },
         5, true},
        {"abandoned by the scheduler: not stored", bare, 7, 11,
         [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byAbandonCount = 1; }, 5, false},
        {"paused for good (2): not stored", bare, 7, 11,
         [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byPause = 2; }, 5, false},
    };
    for (const GateCase& c : kCases) {
        SCOPED_TRACE(c.about);
        // The problem object belongs to the fixture and outlives each row, so a stop request from
        // one row would otherwise suppress the stores of the following ones.
        m_Problem.m_byRunState = 0;
        m_Problem.m_shRunStateThread = 0;
        TChessboard& b = Watch(c.fen, c.plies, c.total);
        c.adjust(b, m_Problem);
        EXPECT_EQ(ProbeTemporaryRegisterCapped(b, 5), REG_NOTHING);
        // Demands exactly one probe or none, so a doubled probe fails as well as a wrong n.
        EXPECT_EQ(RootRegisterSpy::s_Probes, c.probedFor ? std::vector<uint16_t>{c.probedFor} : std::vector<uint16_t>{});
        // The mate claimed here is untrue for two bare kings; it merely gives the gate something
        // to pass or hold back.
        StoreQuickSolverResult(b, 3, true);
        const Stores expected = c.stored ? Stores{{3, true, false}} : Stores{};
        EXPECT_EQ(RootRegisterSpy::s_Stores, expected);
    }
}

// ---------------------------------------------------------------- the solver table

struct Solver {
    const char* name;
    std::function<uint8_t(TChessboard&)> run;  // 1 mate, 0 none, 2 excused
    // The n of the root probe while enough half-moves are left; with fewer left, n shrinks to that
    // number.
    uint16_t probeCap;                         // 0: never probes
    // False for the solvers that probe but carry on after a stored no-mate, and also for those
    // that never probe.
    bool storedNoMateAnswers;                  // a stored no-mate ends the search
    bool recordsFoundMove;
};

// The last three solvers pass their own code through, and it may be 2, so a caller has to compare
// with 1 and not test for nonzero. The names are matched as text in the tests below, so a renamed
// entry must be changed there too.
const Solver kSolvers[] = {
    {"IsMateInTwoExhaustive", [](TChessboard& b) -> uint8_t { return IsMateInTwoExhaustive(b); }, 0, false, true},
    {"FindMateInThreeByChecks", [](TChessboard& b) -> uint8_t { return FindMateInThreeByChecks(b); }, 0, false, true},
    {"FindMateInThreeByChecksAndCaptures",
     [](TChessboard& b) -> uint8_t { return FindMateInThreeByChecksAndCaptures(b); }, 0, false, true},
    {"FindMateInFourByChecksAndCaptures",
     [](TChessboard& b) -> uint8_t { return FindMateInFourByChecksAndCaptures(b); }, 0, false, true},
    {"IsMateInTwoByCheckSingleReply", [](TChessboard& b) -> uint8_t { return IsMateInTwoByCheckSingleReply(b); }, 3,
     true, false},
    {"IsMateInTwoFast", [](TChessboard& b) -> uint8_t { return IsMateInTwoFast(b); }, 5, true, false},
    {"FindMateInTwoQuick", [](TChessboard& b) -> uint8_t { return FindMateInTwoQuick(b); }, 9, true, false},
    {"FindMateInTwoNearKing", [](TChessboard& b) { return FindMateInTwoNearKing(b); }, 3, false, false},
    {"FindMateInTwoByCheckNearKing", [](TChessboard& b) { return FindMateInTwoByCheckNearKing(b); }, 3, false, false},
    {"FindMateInThreeNearKing", [](TChessboard& b) { return FindMateInThreeNearKing(b); }, 5, false, false},
};

// A stored mate of 7 half-moves answers only a probe with n of 7 or more; a
// stored no-mate answers the plain probing solvers, never the excused ones.
TEST_F(QuickSolverTest, EachSolverProbesWithItsCap) {
    // Two bare kings cannot mate, so an answer of 1 can come from nowhere but the scripted
    // register.
    const char* noMate = "7k/8/8/8/8/8/8/K7 w";
    for (const Solver& s : kSolvers) {
        SCOPED_TRACE(s.name);
        TChessboard& b = Watch(noMate, 9);
        // With 9 half-moves left no cap is cut. FindMateInTwoQuick asks for n = 9, gets the stored
        // mate and answers 1; caps 5 and 3 get REG_NOTHING, and those solvers search for
        // themselves and answer 0.
        RootRegisterSpy::s_Answer = [](uint16_t n) -> uint8_t { return n >= 7 ? REG_MATE : REG_NOTHING; };
        const uint8_t withStoredMate = s.run(b);
        EXPECT_EQ(RootRegisterSpy::s_Probes, s.probeCap ? std::vector<uint16_t>{s.probeCap} : std::vector<uint16_t>{});
        EXPECT_EQ(withStoredMate, s.probeCap >= 7 ? 1 : 0);

        // Watching again empties the records of the first run; the script has to be replaced by
        // hand.
        TChessboard& again = Watch(noMate, 9);
        RootRegisterSpy::s_Answer = [](uint16_t) -> uint8_t { return REG_NO_MATE; };
        EXPECT_EQ(s.run(again), 0);
        // A store for the root serves as the sign that the solver searched instead of answering
        // from the register.
        const bool searched = !RootRegisterSpy::s_Stores.empty();
        // These two leave no store when they fail in this position, so an empty record says
        // nothing about whether they searched.
        const bool storesFailure = s.name != std::string("IsMateInTwoByCheckSingleReply") &&
                                   s.name != std::string("FindMateInTwoByCheckNearKing");
        // IsMateInTwoFast takes the stored no-mate and stores nothing. FindMateInThreeNearKing has
        // the same cap of 5 but searches on and stores, and IsMateInTwoExhaustive, which never
        // probes, stores too.
        EXPECT_EQ(searched, storesFailure && !(s.probeCap && s.storedNoMateAnswers));
    }
}

// Only IsMateInTwoExhaustive and the three bounded searches write the first
// move of the mate they found; the move written starts a real mate.
TEST_F(QuickSolverTest, FoundMoveWrittenOnlyByTheRecordingSolvers) {
    // No legal move starts and ends on the same square, so a solver's write cannot be mistaken for
    // this value.
    const TMove sentinel{63, 63, 0, 0};
    for (const Solver& s : kSolvers) {
        SCOPED_TRACE(s.name);
        // Ra8 mates at once, a position each solver in the table must solve, so the runs differ in
        // nothing but whether the move is written.
        TChessboard& b = Watch("6k1/5ppp/8/8/8/8/8/R5K1 w", 5);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_nFoundFirstMove = sentinel;
        EXPECT_EQ(s.run(b), 1);
        const TMove found = ctx.m_nFoundFirstMove;
        EXPECT_EQ(!TMove::IsSameMove(found, sentinel), s.recordsFoundMove);
        if (!s.recordsFoundMove) continue;
        // Accepts any first move the oracle lists for 5 half-moves, since a solver may settle on a
        // slower mate than Ra8.
        const std::vector<std::string> keys = OracleKeys(b, 5);
        EXPECT_NE(std::find(keys.begin(), keys.end(), MoveText(found)), keys.end()) << MoveText(found);
    }
}

// ---------------------------------------------------------------- stored verdicts

struct StoreCase {
    const char* about;
    const char* fen;
    uint16_t plies;
    const char* solver;
    uint8_t result;
    // The expected n is the depth the verdict is good for, which need not equal the half-moves
    // left: a mate in two found with 7 left is stored with n = 3, while the mate in four is stored
    // with n = 9.
    Stores stores;
    int oracleDepth;  // the brute force confirms a mate within it (0: no check)
};

const Solver& SolverNamed(const char* name) {
    for (const Solver& s : kSolvers)
        if (std::string(s.name) == name) return s;
    // A misspelt name in a case table thus fails the test instead of quietly running another
    // solver.
    throw std::logic_error(name);
}

TEST_F(QuickSolverTest, StoredVerdicts) {
    // Kb3 leaves Kb1 as the single reply, and Rf1 mates. The first move gives no check.
    const char* quietMateInTwo = "8/8/8/8/8/8/2K2R2/k7 w";
    const char* mateInThreeByChecks = "4K3/1R3P1k/8/8/5p2/8/8/8 w";
    const char* mateInFourOnly = "1B6/5P2/2K1k3/1r6/3Q4/8/8/2N5 w";
    const char* quietSecondMove = "8/8/8/8/k7/2K5/1p6/2Q5 w";  // mate in three, second move quiet
    // Each failure is stored with n = 3, even with 5 or 7 half-moves left: beyond two moves these
    // searches follow selected lines, so they have ruled out no more than a mate in two. The
    // quiet-second-move rows show why, as the oracle finds a mate within 5 where the solver
    // answers 0.
    const StoreCase kCases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w", 3, "IsMateInTwoExhaustive", 1, {{3, true, false}}, 1},
        {"no mate in two", "7k/8/8/8/8/8/8/KR6 w", 3, "IsMateInTwoExhaustive", 0, {{3, false, false}}, 0},
        // Bh2 and its like leave the black king no move and no check.
        {"a stalemating move is no mate", "k7/8/1K6/8/8/8/8/6B1 w", 3, "IsMateInTwoExhaustive", 0,
         {{3, false, false}}, 0},
        {"quiet mate in two", quietMateInTwo, 5, "FindMateInThreeByChecks", 1, {{3, true, false}}, 3},
        {"quiet mate in two", quietMateInTwo, 5, "FindMateInThreeByChecksAndCaptures", 1, {{3, true, false}}, 3},
        {"quiet mate in two", quietMateInTwo, 7, "FindMateInFourByChecksAndCaptures", 1, {{3, true, false}}, 3},
        {"second move a check", mateInThreeByChecks, 5, "FindMateInThreeByChecks", 1, {{5, true, false}}, 5},
        {"second move a check", mateInThreeByChecks, 5, "IsMateInTwoFast", 1, {{5, true, false}}, 5},
        {"needs the deeper answers", mateInFourOnly, 7, "FindMateInFourByChecksAndCaptures", 1, {{9, true, false}},
         7},
        {"needs the deeper answers", mateInFourOnly, 7, "FindMateInTwoQuick", 1, {{9, true, false}}, 7},
        {"beyond the second search", mateInFourOnly, 5, "FindMateInThreeByChecksAndCaptures", 0,
         {{3, false, false}}, 0},
        {"quiet second move: never more than n = 3 stored", quietSecondMove, 5, "FindMateInThreeByChecks", 0,
         {{3, false, false}}, 5},
        {"quiet second move: never more than n = 3 stored", quietSecondMove, 5,
         "FindMateInThreeByChecksAndCaptures", 0, {{3, false, false}}, 5},
        {"a checking second move leaving three legal replies, each mated in one, is not followed",
         "8/8/8/8/2K5/5Q2/8/2k5 w", 5, "FindMateInThreeByChecks", 0, {{3, false, false}}, 5},
        {"after a reply that checks with a piece White can take, every White move is a second move",
         "kb6/n5PP/1K6/8/8/8/8/8 w", 7, "FindMateInFourByChecksAndCaptures", 1, {{9, true, false}}, 7},
        {"two replies met only by taking the checking piece fail the first move", "8/k1P1B3/B3N3/8/8/8/2p5/4K3 w", 7,
         "FindMateInFourByChecksAndCaptures", 0, {{3, false, false}}, 0},
        {"one reply met only by taking the checking piece: the capture must leave mate within two",
         "8/4N3/3Q4/4pP2/6K1/8/8/4k3 w", 7, "FindMateInFourByChecksAndCaptures", 0, {{3, false, false}}, 0},
        {"king-and-pawn escape on the way: doubtful, not in the main table", "k7/8/1p6/P7/8/2K5/8/8 w", 3,
         "IsMateInTwoExhaustive", 0, {{3, false, true}}, 0},
    };
    for (const StoreCase& c : kCases) {
        SCOPED_TRACE(std::string(c.solver) + ": " + c.about);
        TChessboard& b = Watch(c.fen, c.plies);
        // A depth may also stand beside a result of 0. The mate then exists and the row pins down
        // that this solver does not find it.
        if (c.oracleDepth) {
            ASSERT_TRUE(OracleWhiteMates(b, c.oracleDepth)) << "the case table itself is wrong";
        }
        EXPECT_EQ(SolverNamed(c.solver).run(b), c.result);
        EXPECT_EQ(RootRegisterSpy::s_Stores, c.stores);
    }
}

// A search of 9 half-moves or fewer stores nothing, whatever it finds; the
// answer and the found move do not change.
TEST_F(QuickSolverTest, ShortSearchStoresNothing) {
    // The 5 half-moves left would pass the gate; it is the total of 9 that shuts the register off,
    // for probes as well as stores.
    for (const Solver& s : kSolvers) {
        SCOPED_TRACE(s.name);
        TChessboard& b = Watch("6k1/5ppp/8/8/8/8/8/R5K1 w", 5, 9);
        EXPECT_EQ(s.run(b), 1);
        EXPECT_TRUE(RootRegisterSpy::s_Probes.empty());
        EXPECT_TRUE(RootRegisterSpy::s_Stores.empty());
        TChessboard& c = Watch("7k/8/8/8/8/8/8/KR6 w", 3, 9);
        EXPECT_EQ(s.run(c), 0);
        EXPECT_TRUE(RootRegisterSpy::s_Stores.empty());
    }
}

// ---------------------------------------------------------------- the check with one reply

struct SingleReplyCase {
    const char* about;
    const char* fen;
    bool mate;
    // Empty in each row that answers no, because this solver leaves its failures unstored, and
    // also for a mate in one.
    Stores stores;
};

TEST_F(QuickSolverTest, CheckWithASingleReply) {
    // An answer of no does not deny a mate in two: the first row and the one with two replies both
    // contain one. In the a8 row Qxb6+ forces Ka8 and Qb7 mates, which gives the store with n = 3.
    const SingleReplyCase kCases[] = {
        {"no check at all, though a quiet mate in two exists", "8/P6Q/5B2/1Pp5/3K4/8/k7/8 w - c6", false, {}},
        {"the only check mates: nothing stored", "6k1/5ppp/8/8/8/8/8/R5K1 w", true, {}},
        {"the only reply is a king step to h7, not a corner", "1Q3q1k/3p1K2/8/8/8/8/3R4/r1R5 w", false, {}},
        {"the only reply is a king step into the a8 corner", "8/k7/1p6/2K5/8/8/1Q4r1/1R6 w", true, {{3, true, false}}},
        {"the only reply takes the checking rook", "k6q/P7/K4R2/8/8/5R2/8/8 w", false, {}},
        {"two replies, both mated in one", "5k2/3R4/Q2p4/4K3/8/8/6r1/8 w", false, {}},
        // d2-d4+ leaves only e4xd3 en passant, onto an empty square; Qxf4 mates.
        {"the only reply takes en passant", "8/8/3ppp2/3pkp2/4pp1Q/2P3P1/3P4/K7 w", true, {{3, true, false}}},
    };
    for (const SingleReplyCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TChessboard& b = Watch(c.fen, 3);
        EXPECT_EQ(IsMateInTwoByCheckSingleReply(b), c.mate);
        EXPECT_EQ(RootRegisterSpy::s_Stores, c.stores);
        // Checked in one direction because the solver may miss mates but must not invent them.
        if (c.mate) {
            EXPECT_TRUE(OracleWhiteMates(b, 3));
        }
    }
    // The same position answered yes above, so the scripted no-mate alone accounts for the change.
    TChessboard& b = Watch("8/k7/1p6/2K5/8/8/1Q4r1/1R6 w", 3);
    RootRegisterSpy::s_Answer = [](uint16_t) -> uint8_t { return REG_NO_MATE; };
    EXPECT_FALSE(IsMateInTwoByCheckSingleReply(b)) << "a stored no-mate within 3 answers at once";
}

// ---------------------------------------------------------------- brute force

// Every mate a solver claims is a real mate within its depth; the searches
// that cover mate in two miss none. Fixed seed, fixed number of positions.
TEST(QuickSolvers, AgreeWithBruteForce) {
    std::mt19937 rng(11);
    TestPosition pos;
    int positions = 0, mates = 0;
    while (positions < 700) {
        // Rejected draws do not count, so the loop goes on until 700 positions have been accepted.
        if (!pos.Randomize(rng, 7, 5)) continue;
        ++positions;
        TChessboard& b = pos.Board();
        SCOPED_TRACE(pos.Fen());
        // Setting the total as low as the half-moves left, 7 at most, keeps the register gates
        // shut, so every verdict comes from the solver's own search.
        auto at = [&](uint16_t p) {
            b.m_shPliesLeft = p;
            b.m_shPliesTotal = p;
        };
        at(3);
        const bool mateInTwo = OracleWhiteMates(b, 3);
        mates += mateInTwo;
        // The one solver held to equality, both ways. The two after it may miss a mate, and an
        // excused 2 is not a claim.
        EXPECT_EQ(IsMateInTwoExhaustive(b), mateInTwo);
        EXPECT_TRUE(!IsMateInTwoByCheckSingleReply(b) || mateInTwo);
        EXPECT_TRUE(FindMateInTwoNearKing(b) != 1 || mateInTwo);
        at(5);
        const bool three = FindMateInThreeByChecks(b), threeC = FindMateInThreeByChecksAndCaptures(b);
        EXPECT_TRUE(!mateInTwo || (three && threeC));
        // A mate within 3 half-moves is also one within 5, so the costlier oracle call is kept for
        // claims not yet proven. The block for 7 half-moves saves work the same way.
        if ((three || threeC || FindMateInThreeNearKing(b) == 1) && !mateInTwo) {
            EXPECT_TRUE(OracleWhiteMates(b, 5));
        }
        at(7);
        const bool four = FindMateInFourByChecksAndCaptures(b);
        EXPECT_TRUE(!mateInTwo || four);
        if (four && !mateInTwo && !three) {
            EXPECT_TRUE(OracleWhiteMates(b, 7));
        }
    }
    // Without enough mates the one-sided checks above would pass even for solvers that never claim
    // anything.
    EXPECT_GT(mates, 20) << "the sample should hold mates";
}

}  // namespace

namespace {

TEST(CheapestCapturer, ValueOrderMarksAndPins) {
    // White: Ke1, Qd1, Nd4, Bb2, Rc3; Black: Kh8. The target is e4.
    TestPosition pos("7k/8/8/8/3N4/2R5/1B6/3QK3 w", 3);
    const TChessboard& b = pos.Board();
    // Square numbers run along the ranks from a1 = 0, so d4 is 3 * 8 + 3 = 27.
    const uint8_t d1 = 3, b2 = 9, c3 = 18, d4 = 27, e4 = 28;
    const struct {
        const char* about;
        // The low six bits of an entry are the square, the top two are marks. The list is taken as
        // given: b2 wins its row although no bishop line joins b2 and e4.
        std::vector<uint8_t> list;
        uint8_t expected;
    } cases[] = {
        {"the cheapest wins", {d1, c3, d4}, d4},
        {"first of equal values", {b2, d4}, b2},
        {"bit 7 skips an entry", {uint8_t(d4 | 0x80), d1}, d1},
        {"nothing listed", {}, NO_SQUARE},
        // Bit 6: the queen on d1 has a clear line to its king on e1 and to
        // e4? d1-e4 is no line: skipped; the rook on c3 has neither.
        {"a pinned entry without the lines", {uint8_t(d1 | 0x40), uint8_t(c3 | 0x40)}, NO_SQUARE},
        {"a pinned bishop off its king's lines", {uint8_t(b2 | 0x40)}, NO_SQUARE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindCheapestCapturerForSquare(b, uint8_t(c.list.size()), c.list.data(), e4), c.expected) << c.about;
    // The queen on d1: clear to e1 (next to it) and to d4? d2, d3 empty.
    const uint8_t pinnedQueen = uint8_t(d1 | 0x40);
    // The entry is 3 + 64 = 67 and the answer 3: the mark is stripped from the returned square.
    EXPECT_EQ(FindCheapestCapturerForSquare(b, 1, &pinnedQueen, d4), d1);
}

}  // namespace
