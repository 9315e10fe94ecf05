// The mate-in-one test against brute force.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_in_one.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

struct MateInOneCase {
    const char* fen;
    bool mate;
    const char* why;
};

const MateInOneCase kCases[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w", true, "back-rank mate by a quiet rook move (tested in place)"},
    {"6rk/8/8/8/8/8/6q1/7K w", false, "White is mated: no evasion"},
    {"k7/8/1Q6/8/8/8/8/7K w", false, "Qc7 stalemates: a stalemate is no mate"},
    {"7k/8/6K1/8/8/8/8/5Q2 w", true, "queen mate on the eighth rank"},
    {"4k3/8/4K3/8/8/8/8/R7 w", true, "rook mate with the kings in opposition"},
    {"8/8/8/8/8/5k2/8/R3K2R w", false, "0-0 gives check on the f-file but the king escapes"},
    {"8/8/8/8/8/8/2P5/R3K1k1 w", false, "no mate: 0-0-0 does not check on the first rank's far side"},
};

TEST(IsMateInOne, CasesAgreeWithBruteForce) {
    for (const MateInOneCase& c : kCases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 1);
        TChessboard& b = pos.Board();
        ASSERT_EQ(OracleWhiteMates(b, 1), c.mate) << "the case table itself is wrong";
        uint8_t before[64];
        std::memcpy(before, b.m_aBoard, 64);
        EXPECT_EQ(IsMateInOne(b), c.mate);
        EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0) << "the tested board must be left unchanged";
    }
}

// Every mating move the brute force finds is castling (the documented gap:
// castling mates are found only when the castled rook checks on the f- or
// d-file).
bool OnlyCastlingMates(TChessboard& b) {
    bool any = false;
    for (const TMove& m : LegalMoves(b)) {
        TChessboard* child = PrepareChild(b);
        TMove move = m;
        if (!MakeWhiteMove(*child, move)) continue;
        if (!OracleBlackLoses(*child, 0)) continue;
        const bool castling = b.m_aBoard[m.m_byFrom] == WHITE_KING && (m.m_byFrom & 7) == 4 &&
                              ((m.m_byTo & 7) == 6 || (m.m_byTo & 7) == 2);
        if (!castling) return false;
        any = true;
    }
    return any;
}

TEST(IsMateInOne, RandomPositionsAgreeWithBruteForce) {
    std::mt19937 rng(20261217);
    int tested = 0, mates = 0, documented = 0, withEnPassant = 0, whiteInCheck = 0;
    TestPosition pos;
    while (tested < 100000) {
        // Few men keep the king free; more men give blocked lines and pins.
        const int men = tested % 3 == 0 ? 3 : (tested % 3 == 1 ? 6 : 10);
        if (!pos.Randomize(rng, men, 1)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        if (b.m_pParent) ++withEnPassant;
        if (b.m_chWhiteChecker >= 0) ++whiteInCheck;
        const bool oracle = OracleWhiteMates(b, 1);
        uint8_t before[64];
        std::memcpy(before, b.m_aBoard, 64);
        const bool found = IsMateInOne(b);
        // With one half-move left the thorough test is the same question,
        // every candidate made in full.
        ASSERT_EQ(IsMateInOneThorough(b), found) << pos.Fen();
        ASSERT_EQ(std::memcmp(before, b.m_aBoard, 64), 0) << pos.Fen();
        mates += oracle;
        if (found == oracle) continue;
        ASSERT_FALSE(found) << "a mate reported where there is none: " << pos.Fen();
        ASSERT_TRUE(OnlyCastlingMates(b)) << "a mate in one was missed: " << pos.Fen();
        ++documented;
    }
    // The sample must exercise the interesting paths.
    EXPECT_GT(mates, 800);
    EXPECT_GT(withEnPassant, 50);
    EXPECT_GT(whiteInCheck, 200);
    RecordProperty("mates", mates);
    RecordProperty("documented_castling_misses", documented);
    std::printf("positions %d, mates %d, documented castling misses %d, e.p. %d, White in check %d\n", tested,
                mates, documented, withEnPassant, whiteInCheck);
}

// With more than one half-move left a check counts when every reply allows
// a mate in one, unless Black can take the checker: Qg8+ Rxg8 Nf7# is such
// a line, the rook on e8 guards g8, so it does not count.
TEST(IsMateInOneThorough, GuardedCheckerDoesNotCount) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    } kCases[] = {
        {"the checker's square guarded", "4r2k/6pp/7N/8/2Q5/8/8/6K1 w", 3, false},
        {"one half-move left", "4r2k/6pp/7N/8/2Q5/8/8/6K1 w", 1, false},
        {"without the rook Qg8 mates at once", "7k/6pp/7N/8/2Q5/8/8/6K1 w", 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        const TMove before{1, 2, 0, 7};
        b.m_pSearchContext->m_nMateMove = before;
        EXPECT_EQ(IsMateInOneThorough(b), c.expected);
        EXPECT_EQ(IsMateInOneThoroughSweepingRook(b), c.expected);
        // The sweeping-rook member hands the mating move over, and leaves
        // the field alone when it finds none.
        const TMove& found = b.m_pSearchContext->m_nMateMove;
        if (c.expected) {
            EXPECT_EQ(found.m_byFrom, SquareOf(2, 3));  // the queen, to the 8th rank
            EXPECT_EQ(RankOf(found.m_byTo), 7);
        } else {
            EXPECT_EQ(found.m_byFrom, before.m_byFrom);
            EXPECT_EQ(found.m_byTo, before.m_byTo);
        }
    }
}

// The flight pre-filter: one white figure and the black king in the middle.
TEST(ClassifyBlackKingFlights, CountsAndShapes) {
    struct Case {
        const char* fen;
        uint8_t flights;
        int twoOnDiagonal;  // -1 not written
        int threeOnRank;
    };
    const Case cases[] = {
        {"8/8/8/3k4/8/8/8/K7 w", 8, -1, -1},
        {"8/8/8/3k4/8/8/8/K3R3 w", 5, -1, -1},  // the e-file: e4, e5, e6 covered
        {"8/8/8/3k4/8/3K4/8/8 w", 5, -1, -1},   // c4, d4, e4 covered by the king
        // Kb4, Rh4 and Ng6 leave the rank above the king; Nb7 takes d6
        // instead of e5; Kb5, Rh5 and Ng3 leave the rank below.
        {"8/8/6N1/3k4/1K5R/8/8/8 w", 3, -1, 1},
        {"8/1N6/8/3k4/1K5R/8/8/8 w", 3, -1, 0},
        {"8/8/8/1K5R/3k4/6N1/8/8 w", 3, -1, 1},
        // Two left: c6 and e6 on one rank, or c5 and d6 touching diagonally.
        {"8/1N6/6N1/3k4/1K5R/8/8/8 w", 2, 0, -1},
        {"3N4/8/6N1/3k4/7R/8/8/K7 w", 2, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 1);
        // Each flag starts both ways: a written flag has its answer, an
        // unwritten one keeps what it had.
        for (const bool start : {false, true}) {
            bool two = start, three = start;
            bool* pTwo = &two;
            bool* pThree = &three;
            EXPECT_EQ(ClassifyBlackKingFlights(pos.Board(), pTwo, pThree), c.flights);
            EXPECT_EQ(two, c.twoOnDiagonal < 0 ? start : c.twoOnDiagonal == 1);
            EXPECT_EQ(three, c.threeOnRank < 0 ? start : c.threeOnRank == 1);
        }
    }
}

}  // namespace

namespace {

// Positions made for the flight pre-filter: the black king inside b2..g7, one
// white figure (often a rook right beside the king), the white king near,
// pawns of both sides.
bool RandomPreFilterPosition(std::mt19937& rng, TChessboard& b) {
    b.ClearSquares();
    b.m_pParent = nullptr;
    std::uniform_int_distribution<int> inner(1, 6), any(0, 63), coin(0, 99), d(-2, 2);
    const int kf = inner(rng), kr = inner(rng);
    b.m_aBoard[SquareOf(kf, kr)] = BLACK_KING;
    auto place = [&](int f, int r, uint8_t code) {
        if (f < 0 || f > 7 || r < 0 || r > 7 || b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return;
        if ((code & KIND_MASK) == KIND_PAWN && (r == 0 || r == 7)) return;
        b.m_aBoard[SquareOf(f, r)] = code;
    };
    const int figure = coin(rng);
    if (figure < 50) {
        place(kf + (coin(rng) < 50 ? -1 : 1), kr, WHITE_ROOK);
    } else if (figure < 70) {
        place(any(rng) & 7, any(rng) >> 3, WHITE_ROOK);
    } else if (figure < 85) {
        place(any(rng) & 7, any(rng) >> 3, WHITE_BISHOP);
    } else {
        place(any(rng) & 7, any(rng) >> 3, WHITE_KNIGHT);
    }
    place(kf + d(rng), kr + d(rng), WHITE_KING);
    if (b.m_byWhiteKingFile == 0xFF) {
    }
    int whiteKings = 0;
    for (int s = 0; s < 64; ++s) whiteKings += b.m_aBoard[s] == WHITE_KING;
    if (whiteKings == 0) place(any(rng) & 7, any(rng) >> 3, WHITE_KING);
    const int pawns = coin(rng) % 6;
    for (int i = 0; i < pawns; ++i) place(kf + d(rng), kr + d(rng) - 1, WHITE_PAWN);
    const int blackMen = coin(rng) % 5;
    static constexpr uint8_t kBlack[] = {BLACK_PAWN, BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK};
    for (int i = 0; i < blackMen; ++i) place(kf + d(rng), kr + d(rng), kBlack[coin(rng) % 5]);
    try {
        b.ValidatePosition(true);
    } catch (const std::exception&) {
        return false;
    }
    if (b.m_chBlackChecker >= 0 || KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 1) return false;
    b.m_shPliesLeft = b.m_shPliesTotal = 1;
    return true;
}

TEST(IsMateInOne, PreFilterPositionsAgreeWithBruteForce) {
    std::mt19937 rng(4242);
    TestPosition pos;
    int tested = 0, mates = 0;
    while (tested < 60000) {
        if (!RandomPreFilterPosition(rng, pos.Board())) continue;
        ++tested;
        TChessboard& b = pos.Board();
        const bool oracle = OracleWhiteMates(b, 1);
        mates += oracle;
        EXPECT_EQ(IsMateInOne(b), oracle) << pos.Fen();
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("pre-filter positions %d, mates %d\n", tested, mates);
    EXPECT_GT(mates, 100);
}

}  // namespace

namespace {

// Mate by one given white move: checks only, the single check followed only
// when Black cannot take the checker, the mating move stored on success.
TEST(DoesWhiteMoveMate, Cases) {
    struct Case {
        const char* why;
        const char* fen;
        uint16_t plies;
        const char* from;
        const char* to;
        bool mate;
    };
    const char* ladder = "6k1/5pp1/8/5K2/8/8/8/RR6 w";  // Rb8+ Kh7 Rh1#
    const Case cases[] = {
        {"an immediate mate", "6k1/5ppp/8/8/8/8/8/R5K1 w", 1, "a1", "a8", true},
        {"a quiet move never counts", "6k1/5ppp/8/8/8/8/8/R5K1 w", 3, "a1", "a7", false},
        {"one half-move left: the check that mates next move is not enough", ladder, 1, "b1", "b8", false},
        {"three half-moves: every reply is mated in one", ladder, 3, "b1", "b8", true},
        {"a checker Black can take is not followed", "6k1/5pp1/2n5/5K2/8/8/8/RR6 w", 3, "b1", "b8", false},
        // Ng6 double check: fxg6 is no answer, Kg8 Rh8 mate.
        {"a double check is followed though a pawn guards the knight", "7k/5pp1/8/8/7N/8/8/K6R w", 3, "h4", "g6",
         true},
    };
    auto sq = [](const char* s) { return uint8_t(SquareOf(unsigned(s[0] - 'a'), unsigned(s[1] - '1'))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        const uint8_t from = sq(c.from), to = sq(c.to);
        EXPECT_EQ(DoesWhiteMoveMateNoPromotion(b, from, to), c.mate);
        EXPECT_EQ(DoesWhiteMoveMate(b, from, to, 0), c.mate);
        EXPECT_EQ(DoesWhiteMoveMateFromTo(b, FileOf(from), RankOf(from), FileOf(to), RankOf(to)), c.mate);
        TMove& stored = b.m_pSearchContext->m_nMateMove;
        stored = TMove{63, 63, 7, 0};
        EXPECT_EQ(DoesWhiteMoveMateStoringMove(b, FileOf(from), RankOf(from), FileOf(to), RankOf(to)), c.mate);
        if (c.mate) {
            EXPECT_EQ(stored.m_byFrom, from);
            EXPECT_EQ(stored.m_byTo, to);
            EXPECT_EQ(stored.m_byPromotion, 0);
        } else {
            EXPECT_EQ(stored.m_byFrom, 63) << "left untouched on failure";
        }
    }
}

TEST(DoesWhiteMoveMate, PromotionAndCastling) {
    TestPosition promo("k7/2P5/1K6/8/8/8/8/8 w", 1);
    EXPECT_TRUE(DoesWhiteMoveMate(promo.Board(), SquareOf(2, 6), SquareOf(2, 7), KIND_QUEEN));
    EXPECT_FALSE(DoesWhiteMoveMate(promo.Board(), SquareOf(2, 6), SquareOf(2, 7), KIND_BISHOP));
    // 0-0: the rook on f1 checks along the first rank; d2 is the knight's.
    TestPosition castle("8/8/8/8/8/5N2/1pp5/2k1K2R w K", 1);
    ASSERT_TRUE(OracleWhiteMates(castle.Board(), 1));
    EXPECT_TRUE(DoesWhiteCastlingMate(castle.Board(), 6));
    EXPECT_FALSE(DoesWhiteCastlingMate(castle.Board(), 2)) << "no long castling";
}

}  // namespace

namespace {

// One-colour play with a separated black bishop set aside: White may not
// play into the bishop's region. The quiet check Rh1-h8 would mate, but h8 is
// the bishop's square: refused, it mates nothing there.
TEST(IsMateInOne, OneColourPlayRefusesTheBishopsRegion) {
    const struct {
        const char* name;
        uint8_t mode;
        int regionSquare;  // -1 none
        bool mate;
    } cases[] = {
        {"normal play", 0, -1, true},
        {"separated bishop, h8 in its region", 3, 63, false},
        {"separated bishop, region elsewhere", 3, 62 - 8, true},
        {"separated bishop, no region", 3, -1, true},
    };
    for (const auto& c : cases) {
        TestPosition pos("4k3/1K2p3/4Pp2/5Pp1/6P1/8/8/7R w", 1);
        TChessboard& b = pos.Board();
        b.m_byOneColorPlay = c.mode;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_EnclosedBishopRegion.Clear();
        if (c.regionSquare >= 0) ctx.m_EnclosedBishopRegion.AddUnique(uint8_t(c.regionSquare));
        EXPECT_EQ(IsMateInOne(b), c.mate) << c.name;
        EXPECT_EQ(IsMateInOneSweepingRook(b), c.mate) << c.name;
    }
}

}  // namespace
