// The leaf test of a node cut by its bound: the mate in two asked of a copy
// of the node with 3 half-moves left, in the node's own line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"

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

}  // namespace
