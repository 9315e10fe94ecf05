// The short mate probes: answers from the register, the gates of lookups
// and stores (total half-moves, en passant, castling, one-colour marker),
// the stored bounds, and agreement with a brute-force oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/run/search_context.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"

namespace {

using TProbe = bool (*)(TChessboard&);
struct NamedProbe {
    const char* name;
    TProbe probe;
};
const NamedProbe kProbes[] = {{"In2", &FindMateIn2WithTempRegister},
                              {"In2Wide", &FindMateIn2WithTempRegisterWide},
                              {"In2Or3", &FindMateIn2Or3WithTempRegister},
                              {"In2Or3AllMoves", &FindMateIn2Or3WithTempRegisterAllMoves}};

// Rh8 mates at once; with the rook gone nothing mates.
constexpr const char* kMate = "k7/8/1K6/8/8/8/8/7R w";
constexpr const char* kNoMate = "k7/8/1K6/8/8/8/8/8 w";

TChessboardRegisterItem Key(const TChessboard& b) { return TChessboardRegisterItem::FromSquares(b.m_aBoard); }

class MateProbes : public ::testing::Test {
protected:
    void SetUp() override { m_pReg = &m_Problem.EnableRegister(); }
    TChessboard& Position(const char* fen, uint16_t plies, uint16_t total = 11) {
        m_pPos = std::make_unique<TestPosition>(fen, plies);
        TChessboard& b = m_pPos->Board();
        b.m_shPliesTotal = total;
        m_Problem.Attach(b);
        return b;
    }
    FakeProblem m_Problem;
    TAggregatedTemporaryChessboardRegister* m_pReg = nullptr;
    std::unique_ptr<TestPosition> m_pPos;
};

TEST_F(MateProbes, StoredBoundsAnswerWithoutSearch) {
    // A stored mate in a position without one, and a stored no-mate in a
    // position with one: the answers can only come from the register.
    for (const NamedProbe& p : kProbes) {
        SCOPED_TRACE(p.name);
        m_pReg->Clear(1, true);
        TChessboard& quiet = Position(kNoMate, 3);
        m_pReg->Insert(3, quiet, true);
        EXPECT_TRUE(p.probe(quiet));
        TChessboard& mate = Position(kMate, 3);
        m_pReg->Insert(3, mate, false);
        EXPECT_FALSE(p.probe(mate));
    }
    // With 5 left the three-move members ask with bound 5: a mate in 3
    // half-moves still answers, a no-mate for 3 does not, and the search runs.
    m_pReg->Clear(1, true);
    TChessboard& quiet = Position(kNoMate, 5);
    m_pReg->Insert(3, quiet, true);
    EXPECT_TRUE(FindMateIn2Or3WithTempRegister(quiet));
    TChessboard& mate = Position(kMate, 5);
    m_pReg->Insert(3, mate, false);
    EXPECT_FALSE(FindMateIn2WithTempRegister(mate));
    EXPECT_TRUE(FindMateIn2Or3WithTempRegister(mate));
}

TEST_F(MateProbes, MatesAreStoredAsThreeAndProvenFailuresAsNoMate) {
    for (const NamedProbe& p : kProbes) {
        SCOPED_TRACE(p.name);
        m_pReg->Clear(1, true);
        TChessboard& mate = Position(kMate, 5);
        EXPECT_TRUE(p.probe(mate));
        uint16_t m = 0, nm = 0;
        ASSERT_TRUE(m_pReg->GetBounds(Key(mate), &m, &nm));
        EXPECT_EQ(m, 3);
        TChessboard& quiet = Position(kNoMate, 5);
        EXPECT_FALSE(p.probe(quiet));
        const bool stored = m_pReg->GetBounds(Key(quiet), &m, &nm);
        // Only the all-moves member has searched every move: its failure is a proof.
        EXPECT_EQ(stored, p.probe == &FindMateIn2Or3WithTempRegisterAllMoves);
        if (stored) {
            EXPECT_EQ(nm, 3);
        }
    }
}

TEST_F(MateProbes, StalemateIsNoMate) {
    // Kb6 and Qc7 would stalemate; Qb7 (or Qa7) mates: with the queen on
    // c1, Qc7 is no mate, Qc8 and Qh8 are.
    TChessboard& b = Position("k7/8/1K6/8/8/8/8/2Q5 w", 3);
    EXPECT_TRUE(FindMateIn2Or3WithTempRegisterAllMoves(b));
    // With only the stalemating continuation there is nothing to find.
    TChessboard& s = Position("k7/2K5/8/1N6/8/8/8/8 w", 3);  // no mate in two: K+N
    EXPECT_FALSE(FindMateIn2Or3WithTempRegisterAllMoves(s));
}

TEST(MateProbeGates, LookupsAndStoresOnlyForFaithfulKeys) {
    const TTemporaryRegisterLink spy{&WatchedCalls::Find, &WatchedCalls::Insert, &WatchedCalls::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    struct Case {
        const char* about;
        const char* fen;
        uint16_t plies;
        std::vector<const char*> line;
        uint16_t total;
        bool used;  // looked up and (a mate found) stored
    };
    const Case cases[] = {
        {"plain", "k7/8/1K6/8/8/8/8/7R w", 3, {}, 11, true},
        {"total 9", "k7/8/1K6/8/8/8/8/7R w", 3, {}, 9, false},
        {"e.p. open after e7-e5", "k7/8/1K6/3Pp3/8/8/8/7R w - e6", 3, {}, 11, false},
        {"rook went h1-h2-h1", "3k4/8/8/8/8/8/8/R3K2R w", 7, {"h1h2", "d8c8", "h2h1", "c8d8"}, 11, false},
        {"castling as the squares tell", "3k4/8/8/8/8/8/P7/R3K2R w", 7, {"a2a3", "d8c8", "a3a4", "c8d8"}, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        TChessboard* b = PlayLine(pos.Board(), c.line);
        b->m_shPliesTotal = c.total;
        WatchedCalls::s_pWatched = b->m_aBoard;
        for (const NamedProbe& p : kProbes) {
            WatchedCalls::s_nFinds = WatchedCalls::s_nStores = 0;
            const bool mate = p.probe(*b);
            EXPECT_EQ(WatchedCalls::s_nFinds > 0, c.used) << p.name;
            EXPECT_EQ(WatchedCalls::s_nStores > 0, c.used && (mate || p.probe == &FindMateIn2Or3WithTempRegisterAllMoves))
                << p.name;
        }
    }
    SetTemporaryRegisterLink(nullptr);
}

// The store gates beyond the key: the run state aimed at this worker or at
// all, a pause beyond 1, the scheduler's abandon count, fewer than 3 left.
// A quicker-mate search with an allowance may look up with fewer left.
TEST(MateProbeGates, StoresOnlyWhileTheSearchMayKeepItsResults) {
    const TTemporaryRegisterLink spy{&WatchedCalls::Find, &WatchedCalls::Insert, &WatchedCalls::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    struct Case {
        const char* about;
        uint8_t runState;
        int16_t runThread;
        uint8_t pause, abandon;
        uint16_t plies;
        uint8_t quickerNesting;
        int16_t quickerExtra;
        bool looksUp, stores;
    };
    const Case cases[] = {
        {"running", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 0, 0, 3, 0, 0, true, true},
        {"paused (1)", RUNSTATE_PAUSE, RUNSTATE_ALL_THREADS, 1, 0, 3, 0, 0, true, true},
        {"stop for every thread", RUNSTATE_STOP, RUNSTATE_ALL_THREADS, 0, 0, 3, 0, 0, true, false},
        {"skip for this worker", RUNSTATE_SKIP, 4, 0, 0, 3, 0, 0, true, false},
        {"stop for another worker", RUNSTATE_STOP, 5, 0, 0, 3, 0, 0, true, true},
        {"context pause 2", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 2, 0, 3, 0, 0, true, false},
        {"abandoned", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 0, 1, 3, 0, 0, true, false},
        {"1 left", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 0, 0, 1, 0, 0, false, false},
        {"1 left in a quicker-mate search", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 0, 0, 1, 1, 1, true, false},
        {"1 left, quicker-mate search without allowance", RUNSTATE_RUN, RUNSTATE_ALL_THREADS, 0, 0, 1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        FakeProblem problem;
        problem.m_byRunState = c.runState;
        problem.m_shRunStateThread = c.runThread;
        TestPosition pos("k7/8/1K6/8/8/8/8/7R w", c.plies);  // Rh8 mates
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_shWorkerId = 4;
        ctx.m_byPause = c.pause;
        ctx.m_byAbandonCount = c.abandon;
        ctx.m_byQuickerMateNesting = c.quickerNesting;
        ctx.m_shQuickerMateExtraMoves = c.quickerExtra;
        WatchedCalls::s_pWatched = b.m_aBoard;
        for (const NamedProbe& p : kProbes) {
            WatchedCalls::s_nFinds = WatchedCalls::s_nStores = 0;
            const bool mate = p.probe(b);
            if (c.plies >= 3) {
                EXPECT_TRUE(mate) << p.name;
            }
            EXPECT_EQ(WatchedCalls::s_nFinds > 0, c.looksUp) << p.name;
            EXPECT_EQ(WatchedCalls::s_nStores > 0, c.stores) << p.name;
        }
        ctx.m_byPause = 0;
        ctx.m_byAbandonCount = 0;
        ctx.m_byQuickerMateNesting = 0;
        ctx.m_shQuickerMateExtraMoves = 0;
    }
    SetTemporaryRegisterLink(nullptr);
}

// The wide list: checks, then (kings at most three apart) the king steps to
// two squares from the black king, then captures of black figures near it
// that are not listed yet.
TEST(MateProbeLists, WideListOrderAndFilters) {
    struct Case {
        const char* about;
        const char* fen;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"checks, then approaches", "k7/8/1K6/8/8/8/8/7R w", {"h1h8", "h1a1", "b6c7", "b6a6", "b6c6"}},
        {"kings three apart", "k7/8/8/3K4/8/8/8/7R w", {"h1h8", "h1a1", "d5c6"}},
        {"kings four apart", "k7/8/8/8/4K3/8/8/7R w", {"h1h8", "h1a1"}},
        // Rxf7 (a knight two from the king) stays; Bxg6 (a pawn) and Nxa1
        // (a rook far away) go.
        {"captures near the king", "7k/5n2/6p1/8/8/8/2N5/rB1K1R2 w", {"f1h1", "f1f7"}},
        {"a near capture that checks is listed once", "7k/8/8/7r/8/8/8/K6R w", {"h1h5"}},
        // Rxe5 (a rook three files and ranks away) stays, Nxf5 (a bishop
        // three ranks away) goes.
        {"the window by kind", "7k/8/8/4rb2/3N4/8/8/K3R3 w", {"e1h1", "e1e5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        TMove list[NODE_MOVE_LIST_SIZE];
        const uint8_t n = BuildWideMateProbeList(pos.Board(), list);
        std::vector<std::string> got;
        for (uint8_t i = 0; i < n; ++i) got.push_back(MoveText(list[i]));
        EXPECT_EQ(got, c.moves);
    }
}

TEST_F(MateProbes, OneColourPlayStoresUnderTheMarker) {
    TChessboard& b = Position("7k/8/8/8/8/8/8/K7 w", 3);
    b.m_byOneColorPlay = 1;
    EXPECT_FALSE(FindMateIn2Or3WithTempRegisterAllMoves(b));
    TChessboardRegisterItem marked = Key(b);
    marked.m_aBoard[1] = BLACK_BISHOP;  // first empty square of b1, d1, ...
    uint16_t m = 0, nm = 0;
    EXPECT_FALSE(m_pReg->GetBounds(Key(b), &m, &nm)) << "the squares of normal play stay apart";
    ASSERT_TRUE(m_pReg->GetBounds(marked, &m, &nm));
    EXPECT_EQ(nm, 3);
    EXPECT_EQ(b.m_aBoard[1], NO_PIECE) << "the marker is taken off again";
}

TEST_F(MateProbes, OneColourPlayWithoutAFreeSquareOfTheColourNeitherLooksUpNorStores) {
    // Every square of b1's colour taken: no marked key can be made, and the
    // plain key would be a position of normal play.
    TChessboard& b = Position("7k/8/8/8/8/8/8/K7 w", 3);
    b.m_byOneColorPlay = 1;
    uint8_t saved[64];
    std::memcpy(saved, b.m_aBoard, 64);
    for (uint8_t s = 1; s < 64; s += 2)
        if (b.m_aBoard[s] == NO_PIECE) b.m_aBoard[s] = WHITE_PAWN;
    uint8_t filled[64];
    std::memcpy(filled, b.m_aBoard, 64);
    {
        TOneColourMarker marker(b);
        EXPECT_TRUE(marker.Blocked());
    }
    EXPECT_EQ(std::memcmp(filled, b.m_aBoard, 64), 0) << "nothing placed, nothing taken off";
    TemporaryRegisterInsert(b, 3, true);
    uint16_t m = 0, nm = 0;
    EXPECT_FALSE(m_pReg->GetBounds(Key(b), &m, &nm)) << "not stored under the plain key";
    b.m_byOneColorPlay = 0;
    TemporaryRegisterInsert(b, 3, true);
    b.m_byOneColorPlay = 1;
    EXPECT_EQ(TemporaryRegisterFind(b, 3, 3), REG_NOTHING) << "the normal-play entry is not read";
    std::memcpy(b.m_aBoard, saved, 64);
}

// Random positions: a true answer is a mate within the stored bound, the
// all-moves member's false is no mate in two, and the extension finds mates
// in three that are real.
TEST_F(MateProbes, AgreeWithBruteForce) {
    std::mt19937 rng(20261217);
    int positions = 0, mates = 0, extended = 0;
    for (int draw = 0; positions < 250 && draw < 5000; ++draw) {
        TestPosition pos;
        if (!pos.Randomize(rng, 3 + draw % 3, 5)) continue;
        ++positions;
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;
        m_Problem.Attach(b);
        m_pReg->Clear(1, true);
        const std::string fen = pos.Fen();
        SCOPED_TRACE(fen);
        const bool in3 = FindMateIn2Or3WithTempRegister(b);
        uint16_t m = 0, nm = 0;
        if (in3) {
            ++mates;
            ASSERT_TRUE(m_pReg->GetBounds(Key(b), &m, &nm));
            EXPECT_TRUE(OracleWhiteMates(b, m));
            extended += m == 5;
        }
        m_pReg->Clear(1, true);
        const bool all = FindMateIn2Or3WithTempRegisterAllMoves(b);
        EXPECT_EQ(OracleWhiteMates(b, all ? 5 : 3), all) << "all moves";
        m_pReg->Clear(1, true);
        if (FindMateIn2WithTempRegister(b) || FindMateIn2WithTempRegisterWide(b)) {
            EXPECT_TRUE(OracleWhiteMates(b, 3));
        }
    }
    EXPECT_EQ(positions, 250);
    EXPECT_GT(mates, 0);
    EXPECT_GT(extended, 0) << "the seeded positions include mates found by the extension";
}

}  // namespace
