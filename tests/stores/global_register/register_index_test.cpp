// The register's index space: combination digits, digit weights and index
// counts, the index of a position under the board's symmetries, the
// decoders as its inverse, and the custom types' own scheme.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "stores/global_register/combination_index.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_test_support.h"

using register_test::Sq;

namespace {

using Men = std::vector<std::pair<uint8_t, uint8_t>>;

uint8_t Transform(uint8_t s, unsigned t) {
    if (t & 1) s = uint8_t(s + 7 - 2 * (s % 8));
    if (t & 2) s = uint8_t((s % 8) + 8 * (7 - s / 8));
    if (t & 4) s = uint8_t((s / 8) + 8 * (s % 8));
    return s;
}

// A board of the men (kings included) for index computations.
TChessboard BoardOf(const Men& men) {
    TChessboard b(false);
    b.ClearSquares();
    for (auto [p, s] : men) b.m_aBoard[s] = p;
    EXPECT_TRUE(b.RebuildDerivedFields(true));
    return b;
}

Men Transformed(const Men& men, unsigned t) {
    Men out;
    for (auto [p, s] : men) out.push_back({p, Transform(s, t)});
    return out;
}

uint64_t IndexOf(const TGlobalRegister& reg, const Men& men) {
    const TChessboard b = BoardOf(men);
    return reg.m_bHasPawns ? reg.GetIndexWithPawns(b) : reg.GetIndexWithoutPawns(b);
}

TEST(CombinationIndex, RanksAndSetsAreInverse) {
    struct Case {
        bool pawn;
        unsigned k;
        uint64_t count;
    };
    for (const Case c : {Case{false, 2, 2016}, {false, 3, 41664}, {false, 4, 635376}, {false, 5, 7624512},
                         {true, 2, 1128}, {true, 3, 17296}, {true, 4, 194580}, {true, 5, 1712304}}) {
        const auto m = CreateCombinationMapping(c.pawn, c.k);
        ASSERT_EQ(m->GetCount(), c.count);
        std::mt19937_64 rng(c.k + 10 * c.pawn);
        std::vector<uint64_t> ranks = {0, c.count - 1};
        for (int i = 0; i < 200; ++i) ranks.push_back(rng() % c.count);
        for (uint64_t r : ranks) {
            uint8_t squares[5];
            const uint8_t* set = m->GetSetByIndex(r);
            for (unsigned e = 0; e < c.k; ++e) squares[e] = uint8_t(set[e] + (c.pawn ? 8 : 0));
            ASSERT_EQ(m->GetIndexOfSet(squares), r) << c.k << (c.pawn ? " pawns" : "");
        }
    }
    const uint8_t a1b1[] = {0, 1}, g8h8[] = {62, 63}, a2b2c2[] = {8, 9, 10}, f7g7h7[] = {53, 54, 55};
    EXPECT_EQ(CreateCombinationMapping(false, 2)->GetIndexOfSet(a1b1), 0u);
    EXPECT_EQ(CreateCombinationMapping(false, 2)->GetIndexOfSet(g8h8), 2015u);
    EXPECT_EQ(CreateCombinationMapping(true, 3)->GetIndexOfSet(a2b2c2), 0u);
    EXPECT_EQ(CreateCombinationMapping(true, 3)->GetIndexOfSet(f7g7h7), 17295u);
    // The order is lexicographic: all sets that start with a1 come before b1,
    // c1 (the same first and last ranks would hold in other orders).
    struct Rank {
        bool pawn;
        std::vector<uint8_t> squares;
        uint64_t rank;
    };
    for (const Rank& r : {Rank{false, {1, 2}, 63}, Rank{false, {0, 2}, 1}, Rank{false, {0, 1, 3}, 1},
                          Rank{false, {0, 2, 3}, 62}, Rank{true, {8, 10}, 1}, Rank{true, {9, 10}, 47},
                          Rank{true, {8, 9, 10, 11, 13}, 1}}) {
        const auto m = CreateCombinationMapping(r.pawn, unsigned(r.squares.size()));
        EXPECT_EQ(m->GetIndexOfSet(r.squares.data()), r.rank) << r.squares.size() << (r.pawn ? " pawns" : "");
        const uint8_t* set = m->GetSetByIndex(r.rank);
        for (size_t e = 0; e < r.squares.size(); ++e)
            EXPECT_EQ(set[e] + (r.pawn ? 8 : 0), r.squares[e]) << r.rank;
    }
}

TEST(RegisterIndex, WeightsCountsAndGroupMappings) {
    TGlobalRegister q(PositionTypeCodeOfName("Q"));
    EXPECT_EQ(q.GetNumberOfPieces(), 3);
    EXPECT_EQ(q.GetIndexCount(), 40960u);
    EXPECT_EQ(std::vector<uint64_t>(q.m_anIndexWeights, q.m_anIndexWeights + 3), (std::vector<uint64_t>{640, 10, 1}));
    TGlobalRegister qp(PositionTypeCodeOfName("QP"));
    EXPECT_EQ(qp.GetIndexCount(), 6291456u);
    EXPECT_EQ(std::vector<uint64_t>(qp.m_anIndexWeights, qp.m_anIndexWeights + 4),
              (std::vector<uint64_t>{98304, 2048, 32, 1}));
    TGlobalRegister p(PositionTypeCodeOfName("P"));
    EXPECT_EQ(p.GetIndexCount(), 98304u);
    p.m_bPawnsOn48Squares = false;
    EXPECT_EQ(p.GetIndexCount(), 131072u);

    struct Case {
        const char* name;
        bool grouped;
        size_t at;
        unsigned k;
        uint64_t count;
    };
    for (const Case& c : {Case{"QRR", false, 0, 0, 0}, Case{"QRRr", true, 1, 2, 2016}, Case{"PPPp", true, 0, 3, 17296},
                          Case{"Qq", false, 0, 0, 0}, Case{"QQQQq", true, 0, 4, 635376}}) {
        TGlobalRegister reg(PositionTypeCodeOfName(c.name));
        EXPECT_EQ(reg.BuildGroupMappings(), c.grouped) << c.name;
        for (size_t i = 0; i < reg.m_strType.size(); ++i) {
            EXPECT_EQ(reg.m_vecGroupMappers[i] != nullptr, c.grouped && i == c.at) << c.name << i;
            if (c.grouped && i == c.at) {
                EXPECT_EQ(reg.m_vecGroupSizes[i], c.k) << c.name;
                EXPECT_EQ(reg.m_vecGroupCounts[i], c.count) << c.name;
            }
        }
    }
    // Two runs: one mapping at the start of each, pawns of either colour on 48 squares.
    TGlobalRegister ppp(PositionTypeCodeOfName("PPpp"));
    EXPECT_TRUE(ppp.BuildGroupMappings());
    EXPECT_EQ(std::vector<uint8_t>(ppp.m_vecGroupSizes.begin(), ppp.m_vecGroupSizes.end()),
              (std::vector<uint8_t>{2, 0, 2, 0}));
    EXPECT_EQ(ppp.m_vecGroupCounts[2], 1128u);
    // Grouped weights: Q * 2016 * 64 * 64 * 10 for QRRr.
    TGlobalRegister qrrr(PositionTypeCodeOfName("QRRr"));
    qrrr.m_bGroupedPieces = qrrr.BuildGroupMappings();
    qrrr.ComputeIndexWeights(qrrr.m_anIndexWeights);
    EXPECT_EQ(qrrr.m_anIndexWeights[0], 2016u * 64 * 64 * 10);
    EXPECT_EQ(qrrr.m_anIndexWeights[1], 64u * 64 * 10);
    EXPECT_EQ(qrrr.m_anIndexWeights[3], 64u * 10);
    EXPECT_EQ(qrrr.GetIndexCount(), uint64_t(10) * 64 * 64 * 64 * 2016);
}

TEST(RegisterIndex, ExamplesOfOneManTypes) {
    TGlobalRegister q(PositionTypeCodeOfName("Q"));
    EXPECT_EQ(IndexOf(q, {{WHITE_KING, Sq("e1")}, {BLACK_KING, Sq("e8")}, {WHITE_QUEEN, Sq("d1")}}), (4u * 64 + 59) * 10 + 3);
    TGlobalRegister p(PositionTypeCodeOfName("P"));
    EXPECT_EQ(IndexOf(p, {{WHITE_KING, Sq("e2")}, {BLACK_KING, Sq("e8")}, {WHITE_PAWN, Sq("d4")}}),
              (20u * 64 + 59) * 32 + 1 * 4 + 3);
}

// Every index of the small types: an index that decodes to a position gives
// itself back (the decoders keep the white king in the folded region).
TEST(RegisterIndex, EveryIndexOfTheSmallTypesRoundTrips) {
    for (const char* name : {"Q", "R", "P", "p", "BN", "Pp"}) {
        TGlobalRegister reg(PositionTypeCodeOfName(name));
        const uint64_t n = reg.GetIndexCount();
        uint64_t positions = 0;
        TChessboard board(false);
        for (uint64_t i = 0; i < n; ++i) {
            const bool ok = reg.m_bHasPawns ? reg.SetBoardByIndexWithPawnsUntracked(i, board)
                                            : reg.SetBoardByIndexUntracked(i, board);
            if (i == 0) {
                EXPECT_FALSE(ok) << name << ": index 0 puts both kings on a1";
            }
            if (!ok) continue;
            ++positions;
            for (uint8_t s = 0; s < 64; ++s)
                if ((board.m_aBoard[s] & KIND_MASK) == KIND_PAWN) {
                    ASSERT_TRUE(s >= 8 && s < 56) << name << " " << i;
                }
            const uint64_t back = reg.m_bHasPawns ? reg.GetIndexWithPawns(board) : reg.GetIndexWithoutPawns(board);
            ASSERT_EQ(back, i) << name;
        }
        EXPECT_GT(positions, n / 2) << name;
    }
}

TEST(RegisterIndex, PawnlessSymmetriesFoldToOneIndex) {
    TGlobalRegister bn(PositionTypeCodeOfName("BN"));
    const Men off = {{WHITE_KING, Sq("b3")}, {BLACK_KING, Sq("g7")}, {WHITE_BISHOP, Sq("c6")}, {WHITE_KNIGHT, Sq("f2")}};
    std::set<uint64_t> indexes;
    for (unsigned t = 0; t < 8; ++t) indexes.insert(IndexOf(bn, Transformed(off, t)));
    EXPECT_EQ(indexes.size(), 1u);
    // With the white king on the long diagonal no flip is made: two indexes.
    const Men diagonal = {{WHITE_KING, Sq("d4")}, {BLACK_KING, Sq("g7")}, {WHITE_BISHOP, Sq("c6")}, {WHITE_KNIGHT, Sq("f2")}};
    indexes.clear();
    for (unsigned t = 0; t < 8; ++t) indexes.insert(IndexOf(bn, Transformed(diagonal, t)));
    EXPECT_EQ(indexes.size(), 2u);
    TChessboard b(false);
    // Digit 9 of the white king is d4.
    ASSERT_TRUE(bn.SetBoardByIndexUntracked(((uint64_t(Sq("h1")) * 64 + Sq("f1")) * 64 + Sq("h8")) * 10 + 9, b));
    EXPECT_EQ(b.m_aBoard[Sq("d4")], WHITE_KING);
    EXPECT_EQ(b.m_aBoard[Sq("h1")], WHITE_BISHOP);
}

TEST(RegisterIndex, PawnsFoldOnlyLeftToRight) {
    TGlobalRegister p(PositionTypeCodeOfName("Pp"));
    const Men men = {{WHITE_KING, Sq("f2")}, {BLACK_KING, Sq("c7")}, {WHITE_PAWN, Sq("g4")}, {BLACK_PAWN, Sq("b5")}};
    EXPECT_EQ(IndexOf(p, men), IndexOf(p, Transformed(men, 1)));
    const Men upsideDown = {{WHITE_KING, Sq("f7")}, {BLACK_KING, Sq("c2")}, {WHITE_PAWN, Sq("g5")}, {BLACK_PAWN, Sq("b4")}};
    EXPECT_NE(IndexOf(p, men), IndexOf(p, upsideDown));
}

TEST(RegisterIndex, EqualMenWithAndWithoutGroups) {
    // Without groups the two bishops take their squares in ascending order
    // before folding, so a mirror that swaps that order gives another index.
    TGlobalRegister bb(PositionTypeCodeOfName("BB"));
    const Men men = {{WHITE_KING, Sq("b1")}, {BLACK_KING, Sq("g7")}, {WHITE_BISHOP, Sq("a5")}, {WHITE_BISHOP, Sq("c4")}};
    EXPECT_NE(IndexOf(bb, men), IndexOf(bb, Transformed(men, 2)));
    // Two indexes for one placement: the decoders give each pair twice.
    // With a group, every symmetry of the position gives one index.
    TGlobalRegister g(PositionTypeCodeOfName("QRRr"));
    g.m_bGroupedPieces = g.BuildGroupMappings();
    g.ComputeIndexWeights(g.m_anIndexWeights);
    const Men six = {{WHITE_KING, Sq("b3")}, {BLACK_KING, Sq("g7")}, {WHITE_QUEEN, Sq("d1")},
                     {WHITE_ROOK, Sq("a5")}, {WHITE_ROOK, Sq("c4")}, {BLACK_ROOK, Sq("h2")}};
    std::set<uint64_t> indexes;
    for (unsigned t = 0; t < 8; ++t) indexes.insert(IndexOf(g, Transformed(six, t)));
    EXPECT_EQ(indexes.size(), 1u);
    // Decoding gives the position back, rooks in either order.
    const uint64_t i = *indexes.begin();
    ASSERT_LT(i, g.GetIndexCount());
    TChessboard b(false);
    ASSERT_TRUE(g.SetBoardByIndexUntracked(i, b));
    EXPECT_EQ(g.GetIndexWithoutPawns(b), i);
    std::mt19937_64 rng(3);
    for (int k = 0; k < 2000; ++k) {
        const uint64_t r = rng() % g.GetIndexCount();
        if (!g.SetBoardByIndexUntracked(r, b)) continue;
        ASSERT_EQ(g.GetIndexWithoutPawns(b), r);
    }
}

TEST(RegisterIndex, TrackingDecodersFillTheWhiteSquares) {
    TGlobalRegister nnn(PositionTypeCodeOfName("NNNq"));
    TChessboard b(false);
    // Knights on a1 (digit 0)... pick digits by hand: last letter first.
    const uint64_t index = ((((uint64_t(Sq("b5")) * 64 + Sq("c5")) * 64 + Sq("d5")) * 64 + Sq("h5")) * 64 + Sq("g8")) * 10 + 0;
    ASSERT_TRUE(nnn.SetBoardByIndex(index, b));
    EXPECT_EQ(b.m_aBoard[Sq("b5")], WHITE_KNIGHT);
    EXPECT_EQ(b.m_aBoard[Sq("h5")], BLACK_QUEEN);
    // Placed from the last letter: d5, then c5, then b5 into slot 1 again.
    EXPECT_EQ(b.m_aWhiteKnightSquares[0], Sq("d5"));
    EXPECT_EQ(b.m_aWhiteKnightSquares[1], Sq("b5"));
    // Two men on one square stand for no position.
    const uint64_t clash = ((((uint64_t(Sq("b5")) * 64 + Sq("b5")) * 64 + Sq("d5")) * 64 + Sq("h5")) * 64 + Sq("g8")) * 10;
    EXPECT_FALSE(nnn.SetBoardByIndexUntracked(clash, b));
}

// Custom types: a white queen against static men. Fixed squares: the white
// king b1, white pawns a2 and b3, the black pawn e4; a free black pawn on
// the e-file below e7.
class CustomType : public ::testing::Test {
protected:
    CustomType()
        : board({{WHITE_KING, Sq("b1")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_PAWN, Sq("a2")}, {WHITE_PAWN, Sq("b3")},
                 {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("e4")}, {BLACK_PAWN, Sq("e6")}}),
          fixed{Sq("b1"), Sq("a2"), Sq("b3"), Sq("e4")},
          reg(1, board.board, fixed) {}
    register_test::Board board;
    std::set<uint8_t> fixed;
    TGlobalRegister reg;
};

TEST_F(CustomType, TextRemapRadixAndIndex) {
    EXPECT_EQ(reg.m_strType, "Qkp(e7)+Kb1+Pa2b3+pe4");
    EXPECT_EQ(reg.GetNumberOfPieces(), 7);
    for (uint8_t s : fixed) EXPECT_EQ(reg.m_pSquareRemap[s], 255);
    EXPECT_EQ(reg.m_pSquareRemap[0], 0);
    EXPECT_EQ(reg.m_pSquareRemap[63], 59);
    // Q and k anywhere free (60 squares), the pawn on e7, e6 or e5 (e4 fixed).
    EXPECT_EQ(reg.GetIndexCount(), 60u * 60 * 3);
    const uint64_t index = reg.GetIndexWithPawns(board.board);
    EXPECT_EQ(index, (uint64_t(reg.m_pSquareRemap[Sq("d1")]) * 60 + reg.m_pSquareRemap[Sq("h8")]) * 3 + 1);
    EXPECT_EQ(reg.GetIndexWithoutPawns(board.board), index);
    TChessboard decoded(false);
    ASSERT_TRUE(reg.IndexToSquaresWithPawns(index, decoded));
    EXPECT_EQ(0, std::memcmp(decoded.m_aBoard, board.board.m_aBoard, 64));
}

TEST_F(CustomType, FileGroupsCountTheFreeSquaresBelow) {
    struct Case {
        const char* extraFixed;
        uint64_t radix;
    };
    // The free pawn's zone tops at e4, below the static white pawn e5.
    for (const Case& c : {Case{"e3", 1}, Case{"h1", 4}}) {
        register_test::Board b({{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("d1")}, {BLACK_KING, Sq("h8")},
                                {BLACK_PAWN, Sq("e4")}, {WHITE_PAWN, Sq("e5")}});
        TGlobalRegister r(1, b.board, {Sq("e5"), Sq(c.extraFixed)});
        ASSERT_EQ(r.m_strType, "KQkp(e4)+Pe5");
        EXPECT_EQ(r.GetIndexCount(), uint64_t(62) * 62 * 62 * c.radix) << c.extraFixed;
    }
    register_test::Board a({{WHITE_KING, Sq("h1")}, {WHITE_QUEEN, Sq("d1")}, {BLACK_KING, Sq("h8")},
                            {BLACK_PAWN, Sq("a4")}, {WHITE_PAWN, Sq("a5")}});
    TGlobalRegister r(1, a.board, {Sq("a5")});
    // a4, a3, a2: the square a1 (number 0) never counts.
    EXPECT_EQ(r.GetIndexCount(), uint64_t(63) * 63 * 63 * 3);
}

TEST_F(CustomType, FixedMenSharingASquareCannotBeDecoded) {
    reg.m_strType = "Qk+Kb1+Pa2b1";
    TChessboard decoded(false);
    TSquareList occupied;
    occupied.Clear();
    EXPECT_FALSE(reg.PlaceFixedPieces(decoded.m_aBoard, occupied));
    reg.m_strType = "Qk";
    occupied.Clear();
    EXPECT_FALSE(reg.PlaceFixedPieces(decoded.m_aBoard, occupied));
}

}  // namespace
