// The node's move lists against walks over the board array: the men are
// read from masks, the moves must be those of every square from a1 in turn.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/mate/move_lists.h"
#include "engine/support/search_test_support.h"

namespace {

std::vector<std::string> Texts(const TMove* moves, unsigned n) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

std::vector<std::string> WalkSide(const TChessboard& b, uint8_t colour) {
    std::vector<std::string> out;
    TMove moves[64];
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if ((b.m_aBoard[sq] & colour) == 0) continue;
        const uint8_t n = colour == COLOUR_WHITE ? b.GenerateWhitePieceMoves(sq, moves) : b.GenerateBlackPieceMoves(sq, moves);
        for (const std::string& t : Texts(moves, n)) out.push_back(t);
    }
    return out;
}

void ExpectListsAgree(TChessboard& b, const std::string& fen) {
    TMove list[NODE_MOVE_LIST_SIZE];
    if (b.m_chWhiteChecker < 0) {
        EXPECT_EQ(Texts(list, node_support::GenerateAllWhiteMoves(b, list)), WalkSide(b, COLOUR_WHITE)) << fen;
        // A piece at a time: the batches joined give the same list.
        std::vector<std::string> batches;
        uint8_t count = 0, cursor = 0;
        while (node_support::GenerateNextWhitePieceMoves(b, list, count, cursor))
            for (const std::string& t : Texts(list, count)) batches.push_back(t);
        EXPECT_EQ(batches, WalkSide(b, COLOUR_WHITE)) << fen;
    }
    // Black's list on the same men (the side to move does not matter to
    // the piece generators).
    if (b.m_chBlackChecker < 0) {
        EXPECT_EQ(Texts(list, node_support::GenerateBlackReplies(b, list, false)), WalkSide(b, COLOUR_BLACK)) << fen;
    }
}

}  // namespace

TEST(NodeMoveLists, AgreeWithTheWalkOverTheBoard) {
    const char* const kCases[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w",
        "7k/8/8/8/8/8/8/K7 w",
        "k6K/8/8/8/8/8/8/8 w",       // the kings on h8 and a8, the last squares
        "K6k/pppppppp/8/8/8/8/PPPPPPPP/8 w",
    };
    for (const char* fen : kCases) {
        TestPosition pos(fen, 1);
        ExpectListsAgree(pos.Board(), fen);
    }
    std::mt19937 rng(20261223);
    TestPosition pos;
    for (int drawn = 0; drawn < 2000;) {
        if (!pos.Randomize(rng, drawn % 2 == 0 ? 6 : 14, 1)) continue;
        ++drawn;
        ExpectListsAgree(pos.Board(), pos.Fen());
    }
}
