// The pruning test's short mate searches: the move budget, stalemate, a stop
// and the checks-only twin.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"

namespace {

struct InsertCounter {
    static inline int s_Inserts = 0;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard&, uint16_t, bool) { ++s_Inserts; }
    static void InsertDoubtful(TChessboard&, uint16_t) { ++s_Inserts; }
};

class PruningShortMates : public ::testing::Test {
protected:
    void SetUp() override {
        InsertCounter::s_Inserts = 0;
        SetTemporaryRegisterLink(&m_Link);
    }
    void TearDown() override { SetTemporaryRegisterLink(nullptr); }
    const TTemporaryRegisterLink m_Link{&InsertCounter::Find, &InsertCounter::Insert, &InsertCounter::InsertDoubtful};
};

using Search = bool (*)(TChessboard&, uint16_t);

TEST_F(PruningShortMates, MoveBudget) {
    const struct {
        const char* name;
        const char* fen;  // White to move
        uint16_t plies;
        uint16_t n;
        int mate;         // -1: not asked here
        bool checksOnly;  // the checks-only twin's answer
    } cases[] = {
        {"mate in one, n = 1", "k7/8/1K6/8/8/8/8/7R w", 9, 1, true, true},
        {"n = 0", "k7/8/1K6/8/8/8/8/7R w", 9, 0, false, false},
        {"a quiet mate in two, n = 1", "k7/8/2K5/8/8/8/8/7R w", 9, 1, false, false},
        // A budget of 3 half-moves is the mate-in-two test, checks or not.
        {"a quiet mate in two, n = 2", "k7/8/2K5/8/8/8/8/7R w", 9, 2, true, true},
        // From 5 half-moves on the twin plays checks only: no white move
        // checks here, so it never finds a mate, however deep.
        {"no check at hand, n = 3", "kb6/p7/2K5/8/8/8/7R/8 w", 9, 3, -1, false},
        {"no check at hand, n = 4", "kb6/p7/2K5/8/8/8/7R/8 w", 9, 4, -1, false},
        {"a quiet mate in two, n = 3", "k7/8/2K5/8/8/8/8/7R w", 9, 3, 1, true},
        {"the board's own half-moves bound the search", "k7/8/2K5/8/8/8/8/7R w", 1, 3, false, false},
        // b5-b6 leaves Black no move and no check: stalemate, no mate.
        {"only a stalemate", "k7/2K5/8/1P6/8/8/8/8 w", 9, 3, false, false},
        {"a mate in one by a check, n = 3", "k7/8/1K6/8/8/8/8/7R w", 9, 3, true, true},
    };
    for (const auto& c : cases) {
        for (const Search search : {&FindShortMateForPruning, &FindShortMateForPruningB}) {
            TestPosition pos(c.fen, c.plies);
            if (search == &FindShortMateForPruning && c.mate < 0) continue;
            const bool expected = search == &FindShortMateForPruning ? c.mate == 1 : c.checksOnly;
            EXPECT_EQ(search(pos.Board(), c.n), expected) << c.name << (search == &FindShortMateForPruningB ? " (checks)" : "");
        }
    }
}

TEST_F(PruningShortMates, OneMoveIsTheMateInOneTest) {
    const char* fens[] = {"k7/8/1K6/8/8/8/8/7R w", "k7/8/2K5/8/8/8/8/7R w", "k7/2K5/8/1P6/8/8/8/8 w",
                          "6k1/5ppp/8/8/8/8/8/R5K1 w", "6k1/5pp1/7p/8/8/8/8/R5K1 w", "7k/8/6K1/8/8/8/8/5Q2 w"};
    for (const char* fen : fens) {
        for (const Search search : {&FindShortMateForPruning, &FindShortMateForPruningB}) {
            TestPosition pos(fen, 9);
            EXPECT_EQ(search(pos.Board(), 1), IsMateInOne(pos.Board())) << fen;
        }
    }
}

TEST_F(PruningShortMates, AStopGivesNoMateAndStoresNothing) {
    // Mate in one by a check, searched with a budget that needs the move
    // loop; the context is told to stop.
    for (const Search search : {&FindShortMateForPruning, &FindShortMateForPruningB}) {
        TestPosition pos("k7/8/1K6/8/8/8/8/7R w", 11);
        pos.Board().m_pSearchContext->m_byPause = 2;
        InsertCounter::s_Inserts = 0;
        if (search == &FindShortMateForPruningB) EXPECT_FALSE(search(pos.Board(), 4));
        else search(pos.Board(), 4);  // its quick pre-search may still see the mate
        EXPECT_EQ(InsertCounter::s_Inserts, 0);
        // Running again, the mate is found and stored.
        pos.Board().m_pSearchContext->m_byPause = 0;
        EXPECT_TRUE(search(pos.Board(), 4));
        EXPECT_GT(InsertCounter::s_Inserts, 0);
    }
}

}  // namespace
