// The pruning test: its frame (nesting, the check test, the order of rows,
// the reason record of the twin), the rows with their verdict tables, and
// the material estimates against a brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>
#include <string>

#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/support/search_test_support.h"

namespace {

// A mask bit that switches no row on: the position counts as one searched
// with heuristics, so the material estimates are judged.
constexpr uint32_t kNoRowBit = SH_FINDFORCEDMATE;

struct Verdicts {
    int8_t plain;
    int8_t twin;
    int32_t reason;  // m_nPruneReason after the twin (77 when left alone)
    uint8_t nesting;
};

Verdicts Judge(TChessboard& b, TMove* reply = nullptr) {
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_nDoubtfulReason = 77;
    Verdicts v{};
    v.plain = PruneBySpecialHeuristics(b, reply);
    v.twin = PruneBySpecialHeuristicsRecordingReason(b, reply);
    v.reason = ctx.m_nDoubtfulReason;
    v.nesting = ctx.m_byPruningNesting;
    return v;
}

// A White-to-move position with three half-moves left judged under `bit`:
// a cut must be the doubtful one with the row's reason, a keep or pass must
// not carry that reason.
void CheckPositionRow(uint32_t bit, const char* fen, bool cut, const std::function<void(TChessboard&)>& adjust = {}) {
    SCOPED_TRACE(fen);
    TestPosition pos(fen, 3);
    pos.Board().m_nHeuristics = bit;
    if (adjust) adjust(pos.Board());
    const Verdicts v = Judge(pos.Board());
    if (cut) {
        EXPECT_EQ(v.plain, PRUNE_DOUBTFUL);
        EXPECT_EQ(v.twin, PRUNE_DOUBTFUL);
        EXPECT_EQ(v.reason, int32_t(bit));
    } else {
        EXPECT_NE(v.reason, int32_t(bit));
    }
    EXPECT_EQ(v.nesting, 0);
}

struct PositionCase {
    const char* about;
    const char* fen;  // White to move, three half-moves left
    bool cut;
};

template <size_t N>
void CheckPositionRows(uint32_t bit, const PositionCase (&cases)[N]) {
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.about);
        CheckPositionRow(bit, c.fen, c.cut);
    }
}

// ---------------------------------------------------------------- frame

TEST(PruningFrame, CheckTestCutsOnlyAMatedWhiteWhateverTheMask) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move
        const char* reply;
        bool mated;
    };
    const Case kCases[] = {
        {"back-rank mate by a rook", "7k/8/8/8/8/8/r5PP/7K b", "a2a1", true},
        {"double check, the king cannot move", "1r2k2b/8/8/8/3n4/8/P7/K7 b", "d4c2", true},
        {"a check White answers by taking", "7k/8/8/8/8/8/r5PP/6RK b", "a2a1", false},
        {"a check the king steps out of", "7k/8/8/8/8/8/r7/7K b", "a2a1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        for (const uint32_t mask : {0u, kNoRowBit}) {
            TestPosition pos(c.fen, 6);
            pos.Board().m_nHeuristics = mask;
            TChessboard* after = PlayLine(pos.Board(), {c.reply});
            const Verdicts v = Judge(*after);
            // With heuristics a kept line may still meet a material estimate.
            if (c.mated || mask == 0) {
                EXPECT_EQ(v.plain, c.mated ? PRUNE_NO_MATE : PRUNE_KEEP);
            }
            EXPECT_EQ(v.plain == PRUNE_NO_MATE, c.mated);
            EXPECT_EQ(v.twin, v.plain);
            if (c.mated) {
                EXPECT_EQ(v.reason, 77) << "the check test records no reason";
            }
            EXPECT_EQ(v.nesting, 0);
        }
    }
}

TEST(PruningFrame, WithoutMaskOrHalfMovesOnlyTheCheckAndMaterialRowsRun) {
    // A black king in the centre: the near-corner row cuts when it runs.
    TestPosition pos("8/8/8/3k4/8/8/7R/7K w", 3);
    TChessboard& b = pos.Board();
    b.m_pSearchContext->m_chNearCornerDistance = 1;
    b.m_nHeuristics = SH_KEEPKINGNEARCORNER;
    Verdicts v = Judge(b);
    EXPECT_EQ(v.plain, PRUNE_DOUBTFUL);
    EXPECT_EQ(v.twin, PRUNE_DOUBTFUL);
    EXPECT_EQ(v.reason, int32_t(SH_KEEPKINGNEARCORNER));
    EXPECT_EQ(v.nesting, 0);

    b.m_nHeuristics = 0;
    v = Judge(b);
    EXPECT_EQ(v.twin, PRUNE_KEEP);
    EXPECT_EQ(v.reason, 77) << "a keep records nothing";

    // No half-move left: rows 4 to 22 are skipped, the material tests run
    // (a white queen against a bare king gives them nothing).
    TestPosition queen("8/8/8/3k4/8/8/7Q/7K w", 1);
    queen.Board().m_shPliesLeft = 0;
    queen.Board().m_nHeuristics = SH_KEEPKINGNEARCORNER;
    queen.Board().m_pSearchContext->m_chNearCornerDistance = 1;
    EXPECT_EQ(Judge(queen.Board()).plain, PRUNE_KEEP);
}

TEST(PruningFrame, TheRowsFollowTheMaskFromCallToCall) {
    // The king on c2 is too far from a corner: the corner row cuts, the
    // figure row has nothing to say. The same thread judges the position
    // under masks that switch the corner row on and off.
    TestPosition pos("8/8/8/8/7Q/8/2k5/7K w", 3);
    TChessboard& b = pos.Board();
    b.m_pSearchContext->m_chNearCornerDistance = 2;
    const struct {
        uint32_t mask;
        int8_t verdict;
    } kCalls[] = {
        {SH_KEEPKINGNEARCORNER, PRUNE_DOUBTFUL},
        {SH_DONTLOSEANYFIGURES, PRUNE_KEEP},
        {SH_DONTLOSEANYFIGURES | SH_KEEPKINGNEARCORNER, PRUNE_DOUBTFUL},
        {SH_DONTLOSEANYFIGURES, PRUNE_KEEP},
        {SH_KEEPKINGNEARCORNER, PRUNE_DOUBTFUL},
    };
    for (const auto& c : kCalls) {
        b.m_nHeuristics = c.mask;
        EXPECT_EQ(PruneBySpecialHeuristics(b), c.verdict) << std::hex << c.mask;
    }
}

TEST(PruningFrame, WindowCopiesWithoutAContextAreKept) {
    TestPosition pos("7k/8/8/8/8/8/r5PP/7K b", 6);
    TChessboard copy = *PlayLine(pos.Board(), {"a2a1"});
    copy.m_pSearchContext = nullptr;
    EXPECT_EQ(PruneBySpecialHeuristics(copy), PRUNE_KEEP);
}

// ---------------------------------------------------------------- rows

TEST(PruningRows, KeepKingNearCorner) {
    struct Case {
        int8_t limit;
        const char* fen;  // black king placed, White mates in one only where said
        int8_t verdict;
    };
    const Case kCases[] = {
        // A queen: the material estimates have nothing to say.
        {2, "8/8/8/8/7Q/8/1k6/7K w", PRUNE_KEEP},       // b2: 1 + 1
        {2, "8/8/8/8/7Q/8/2k5/7K w", PRUNE_DOUBTFUL},   // c2: 2 + 1
        {2, "8/8/8/8/7Q/k7/8/7K w", PRUNE_KEEP},        // a3: 0 + 2
        {-1, "8/8/8/8/7Q/8/1k6/7K w", PRUNE_KEEP},      // b2: max 1
        {-1, "8/8/8/8/7Q/8/2k5/7K w", PRUNE_DOUBTFUL},  // c2: max 2
        {-1, "k7/8/8/8/7Q/8/8/7K w", PRUNE_KEEP},       // a8
        {0, "k7/8/8/8/7Q/8/8/7K w", PRUNE_KEEP},        // only corners pass
        {0, "1k6/8/8/8/7Q/8/8/7K w", PRUNE_DOUBTFUL},
        {1, "4k3/8/4K3/8/8/8/8/Q7 w", PRUNE_KEEP},      // too far, but Qa8 mates
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        CheckPositionRow(SH_KEEPKINGNEARCORNER, c.fen, c.verdict == PRUNE_DOUBTFUL,
                         [&c](TChessboard& b) { b.m_pSearchContext->m_chNearCornerDistance = c.limit; });
    }
}

TEST(PruningRows, ThreeMovesToMate) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move, five half-moves left after the reply
        const char* reply;
        int8_t verdict;
    };
    const Case kCases[] = {
        {"five half-moves, lone rook, free king before and after", "7R/8/8/8/4k3/8/8/1K6 b", "e4d3", PRUNE_DOUBTFUL},
        {"the same with a white pawn on the fifth rank", "7R/8/8/P7/4k3/8/8/1K6 b", "e4d3", PRUNE_KEEP},
        {"king on the edge, far from White's king, no pawn", "8/k7/8/8/8/8/7R/7K b", "a7a8", PRUNE_DOUBTFUL},
        {"the same, pawn six moves from queening", "8/k7/8/8/8/8/6PR/7K b", "a7a8", PRUNE_DOUBTFUL},
        {"the same, pawn two moves from queening", "8/k7/6P1/8/8/8/7R/7K b", "a7a8", PRUNE_KEEP},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 6);
        pos.Board().m_nHeuristics = SH_3MOVESTOMATE;
        TChessboard* after = PlayLine(pos.Board(), {c.reply});
        const Verdicts v = Judge(*after);
        EXPECT_EQ(v.plain, c.verdict);
        EXPECT_EQ(v.reason, c.verdict > 0 ? int32_t(SH_3MOVESTOMATE) : 77);
        // Without its bit the row does not run.
        after->m_nHeuristics = 0;
        EXPECT_EQ(PruneBySpecialHeuristics(*after), PRUNE_KEEP);
    }
}

TEST(PruningRows, WhitePawnPromotionDistance) {
    struct Case {
        const char* fen;
        uint16_t distance;
    };
    const Case kCases[] = {
        {"7k/8/8/8/8/8/8/K7 w", 0xFFFF},
        {"7k/2P5/8/8/8/8/8/K7 w", 1},
        {"7k/8/2p5/8/8/8/2P5/K7 w", 8},  // blocked on its file, no black pawn beside
        {"7k/8/2p5/1p6/8/8/2P5/K7 w", 6},  // the neighbour can clear the file
        {"7k/8/2p5/8/8/8/2P2P2/K7 w", 6},  // the nearest pawn counts
    };
    for (const Case& c : kCases) {
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(GetWhitePawnPromotionDistance(pos.Board()), c.distance) << c.fen;
    }
}

// The distance as it was first written, a walk over the board: the mask
// form must give the same on every position.
uint16_t PlainPromotionDistance(const TChessboard& b) {
    uint16_t best = 0xFFFF;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        bool ahead = false, beside = false;
        for (int q = r + 1; q <= 6; ++q) {
            ahead |= b.m_aBoard[q * 8 + f] == BLACK_PAWN;
            if (f > 0) beside |= b.m_aBoard[q * 8 + f - 1] == BLACK_PAWN;
            if (f < 7) beside |= b.m_aBoard[q * 8 + f + 1] == BLACK_PAWN;
        }
        best = std::min(best, uint16_t(7 - r + (ahead && !beside ? 2 : 0)));
    }
    return best;
}

TEST(PruningRows, WhitePawnPromotionDistanceAgreesWithTheBoardWalk) {
    const char* const kFens[] = {
        "7k/8/P7/p7/8/8/8/K7 w",        // the a-pawn blocked, nothing beside
        "7k/8/p6P/P6p/8/8/8/K7 w",      // the edge files, both sides
        "7k/7p/6pP/6P1/8/8/8/K7 w",     // a black pawn on the seventh rank counts
        "7k/8/8/8/8/8/PPPPPPPP/K7 w",   // every file
        "7k/pppppppp/PPPPPPPP/8/8/8/8/K7 w",  // every pawn blocked, every side held
    };
    for (const char* fen : kFens) {
        TestPosition pos(fen, 3);
        EXPECT_EQ(GetWhitePawnPromotionDistance(pos.Board()), PlainPromotionDistance(pos.Board())) << fen;
    }
    std::mt19937 rng(20261223);
    TestPosition pos;
    for (int tested = 0; tested < 4000;) {
        if (!pos.Randomize(rng, tested % 2 == 0 ? 8 : 20, 3)) continue;
        ++tested;
        ASSERT_EQ(GetWhitePawnPromotionDistance(pos.Board()), PlainPromotionDistance(pos.Board())) << pos.Fen();
    }
}

TEST(PruningRows, WhitePawnPromotingNow) {
    struct Case {
        const char* about;
        const char* fen;
        bool promotes;
    };
    const Case kCases[] = {
        {"the push is held, the capture of the knight is not", "n7/1Pk5/8/8/8/8/8/K7 w", true},
        {"the push is held, nothing to take", "8/1Pk5/8/8/8/8/8/K7 w", false},
        {"a defended capture backed by a second pawn", "2r3k1/1P1Pn3/8/8/8/8/8/K7 w", true},
        {"a defended capture without a second pawn", "2r1k3/1P2n3/8/8/8/8/8/K7 w", false},
        {"a free push", "7k/1P6/8/8/8/8/8/K7 w", true},
    };
    for (const Case& c : kCases) {
        TestPosition pos(c.fen, 3);
        const TChessboard before = pos.Board();
        EXPECT_EQ(HasWhitePawnPromotingNow(pos.Board()), c.promotes) << c.about;
        EXPECT_EQ(std::memcmp(before.m_aBoard, pos.Board().m_aBoard, 64), 0) << "the lifted pawns are back";
    }
}

TEST(PruningRows, AreKingsNear) {
    const PositionCase kCases[] = {
        {"queen against king and rook on the edge, no mate in one", "4k3/8/8/8/8/2Q5/r7/7K w", true},
        {"rook beside the king and a mate in one", "4kr2/3ppp2/8/8/8/8/8/2Q4K w", false},
        {"kings near enough", "4k3/8/8/4K3/8/2Q5/r7/8 w", false},
        {"two queens", "4k3/8/8/8/8/2Q5/r7/Q6K w", false},
        {"queen and a pawn promoting now", "4k3/1P6/8/8/8/2Q5/r7/7K w", false},
        {"a far king with flights off the edge", "8/8/8/3k4/8/8/8/R6K w", true},
        {"two knights and a pawn that queens in time", "4k3/8/P7/8/8/8/8/NN5K w", false},
        {"two knights and a pawn too far back", "4k3/8/8/8/8/P7/8/NN5K w", true},
        {"the pawn queens after White takes Black's last man", "4k3/P7/8/8/8/8/2n5/NN5K w", false},
    };
    CheckPositionRows(SH_AREKINGSNEAR, kCases);
}

// Rows judged on a line of black moves: each case plays the line from a
// Black-to-move position and judges the position after the last reply.
struct LineCase {
    const char* about;
    const char* fen;
    std::vector<const char*> line;
    bool cut;
};

void CheckLineRow(uint32_t bit, const LineCase& c, const std::function<void(TChessboard&)>& adjust = {},
                  uint16_t plies = 8) {
    SCOPED_TRACE(c.about);
    TestPosition pos(c.fen, plies);
    TChessboard* after = PlayLine(pos.Board(), c.line);
    after->m_nHeuristics = bit;
    if (adjust) adjust(*after);
    const Verdicts v = Judge(*after);
    if (c.cut) {
        EXPECT_EQ(v.plain, PRUNE_DOUBTFUL);
        EXPECT_EQ(v.reason, int32_t(bit));
    } else {
        EXPECT_NE(v.reason, int32_t(bit));
    }
    EXPECT_EQ(v.twin, v.plain);
    EXPECT_EQ(v.nesting, 0);
}

TEST(PruningRows, SeaSnakeQueen) {
    const LineCase kCases[] = {
        {"the queen escapes to a square White does not attack", "k2q4/8/8/8/8/8/7Q/K7 b", {"d8d5"}, true},
        {"the queen goes where White takes it", "k2q4/8/8/8/8/8/7Q/K7 b", {"d8d6"}, false},
        {"a king move", "k2q4/8/8/8/8/8/7Q/K7 b", {"a8b7"}, false},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_SEASNAKE, c);
    // The queen shuttles in its box; White has no mate in one but Kb6 and
    // Rd8 mate in two, which counts only with extra sea-snake moves.
    for (const uint8_t extra : {uint8_t(0), uint8_t(1)})
        CheckLineRow(SH_SEASNAKE, {"a mate in two after the escape", "k4bq1/4pppp/2K5/8/8/8/8/3R4 b", {"g8h8"}, extra == 0},
                     [extra](TChessboard& b) { b.m_pSearchContext->m_bySeaSnakeExtraMoves = extra; });
    // Inside a short mate search the row keeps every line, before any
    // later row or the material tests.
    CheckLineRow(SH_SEASNAKE, {"inside a short search", "k2q4/8/8/8/8/8/7Q/K7 b", {"d8d5"}, false},
                 [](TChessboard& b) { b.m_pSearchContext->m_byShortMateNesting = 1; });
    TestPosition pos("k2q4/8/8/8/8/8/7R/K7 b", 8);
    TChessboard* after = PlayLine(pos.Board(), {"a8b8"});
    after->m_nHeuristics = SH_SEASNAKE;
    after->m_pSearchContext->m_byQuickerMateNesting = 1;
    EXPECT_EQ(PruneBySpecialHeuristics(*after), PRUNE_KEEP) << "the material estimate does not run";
}

TEST(PruningRows, SweepingRookBishop) {
    const LineCase kCases[] = {
        {"the bishop leaves its diagonals to a safe square", "7k/8/8/8/K7/8/8/1b3R2 b", {"b1e4", "a4a5", "e4b7"}, true},
        {"the bishop comes back to its diagonal", "7k/8/8/8/K7/8/8/1b3R2 b", {"b1e4", "a4a5", "e4c2"}, false},
        {"the bishop on the king's colour", "6k1/8/8/8/K7/8/8/1b3R2 b", {"b1e4", "a4a5", "e4b7"}, false},
        {"White can take the bishop where it went", "7k/8/8/8/K7/8/8/1bR5 b", {"b1e4", "a4a5", "e4c6"}, false},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_SWEEPINGWHITEROOK, c);
    // Traced back to the line's first position: a bishop promoted there goes
    // to the mate-in-two ladder even where White could take it.
    auto lineRoot = [](TChessboard& b) {
        TChessboard* root = &b;
        while (root->m_pParent != nullptr) root = root->m_pParent;
        b.m_pSearchContext->m_pLineRootBoard = root;
    };
    const LineCase kTraced[] = {
        {"a promoted bishop", "7k/8/8/8/K7/8/1p6/4R3 b", {"b2b1b", "a4a5", "b1e4"}, true},
        {"the same square for a bishop that was no pawn", "7k/8/8/8/K7/8/8/1b2R3 b", {"b1c2", "a4a5", "c2e4"}, false},
    };
    for (const LineCase& c : kTraced) CheckLineRow(SH_SWEEPINGWHITEROOK, c, lineRoot);
}

TEST(PruningRows, PromotedPieceInOneColourPlay) {
    auto oneColour = [](TChessboard& b) { b.m_byOneColorPlay = 1; };
    const LineCase kCases[] = {
        {"the promoted queen leaves the first rank", "k7/8/8/8/8/7K/1p5Q/8 b", {"b2b1q", "h3g3", "b1b5"}, true},
        {"a queen that was no pawn", "k7/8/8/8/8/7K/7Q/1q6 b", {"a8a7", "h3g3", "b1b5"}, false},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_ONECOLORPLAYPOSSIBLE, c, oneColour);
    CheckLineRow(SH_ONECOLORPLAYPOSSIBLE, {"no one-colour mode", "k7/8/8/8/8/7K/1p5Q/8 b", {"b2b1q", "h3g3", "b1b5"}, false});
}

TEST(PruningRows, KeyLineAndKeyDiagonal) {
    // The problem's key line (file d) and key diagonal (a1-h8: end squares
    // in the low and high byte).
    FakeProblem problem;
    problem.m_byKeyLineFile = 3;
    problem.m_aKeyDiagonalSquares = int16_t(0 | (63 << 8));
    struct Case {
        const char* about;
        const char* fen;
        const char* reply;
        int32_t reason;  // 0: no cut of this row
    };
    const Case kCases[] = {
        {"a rook along the key line", "3rk3/8/8/8/8/8/8/4K2Q b", "d8d4", SH_KEYLINE},
        {"a rook onto the key line", "4k3/8/8/8/2r5/8/8/4K2Q b", "c4d4", 0},
        {"a queen along the key diagonal", "4k3/8/8/8/8/2q5/7K/7Q b", "c3e5", SH_KEYDIAGONAL},
        {"a bishop along the key diagonal", "4k3/8/8/8/8/8/1b5K/7Q b", "b2f6", SH_KEYDIAGONAL},
        {"a knight", "4k3/8/8/8/3n4/8/7K/7Q b", "d4c6", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 6);
        problem.Attach(pos.Board());
        TChessboard* after = PlayLine(pos.Board(), {c.reply});
        after->m_nHeuristics = SH_KEYLINE | SH_KEYDIAGONAL;
        const Verdicts v = Judge(*after);
        if (c.reason != 0) {
            EXPECT_EQ(v.plain, PRUNE_DOUBTFUL);
            EXPECT_EQ(v.reason, c.reason);
        } else {
            EXPECT_NE(v.reason, int32_t(SH_KEYLINE));
            EXPECT_NE(v.reason, int32_t(SH_KEYDIAGONAL));
        }
        // Outside a problem there is no key line.
        Detach(*after);
        EXPECT_NE(Judge(*after).reason, c.reason ? c.reason : -1);
    }
}

TEST(PruningRows, BlackQueenChecksTwice) {
    const LineCase kCases[] = {
        {"a second check from a new square", "1Q6/8/7k/8/4q3/8/8/K7 b", {"e4e1", "a1a2", "e1e6"}, true},
        {"the checking queen can be won", "1Q6/8/7k/5P2/4q3/8/8/K7 b", {"e4e1", "a1a2", "e1e6"}, false},
        {"the first queen move gave no check", "1Q6/8/7k/8/4q3/8/8/K7 b", {"e4e3", "a1a2", "e3e6"}, false},
        // Along the edge a queen may shuffle beside its old square; one step
        // off the edge is a new check.
        {"beside the old square along the edge", "1Q6/8/7k/K7/8/8/8/7q b", {"h1a1", "a5b4", "a1b1"}, false},
        {"beside the old square off the edge", "1Q6/8/7k/K7/8/8/8/7q b", {"h1a1", "a5b4", "a1b2"}, true},
        // The key's main line of a Loyd mate in 5 (1.Nd2 Qa1+ 2.Kb4 Qb2+ 3.Nb3):
        // a heuristic pass cuts it here, so that mate waits for the bit's relaxation.
        {"a mate in 5 whose solution lets the queen check twice",
         "nB1b1r1n/1PPpQPpR/B2P1pp1/K3Rrk1/4p3/4N1P1/3N1P1P/7q b", {"h1a1", "a5b4", "a1b2"}, true},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_DONTLETBLACKQUEENCHECKTWICE, c);
}

TEST(PruningRows, CaptureKnight) {
    const PositionCase kLoneKnight[] = {
        {"a lone knight far from both kings", "1k6/8/8/8/4n3/8/8/R6K w", true},
        {"a black pawn anywhere", "1k6/7p/8/8/4n3/8/8/R6K w", false},
        {"the knight near the edge", "1k6/8/8/6n1/8/8/8/R6K w", false},
        {"the rook on the knight's rank", "1k6/8/8/8/R3n3/8/8/7K w", false},
    };
    CheckPositionRows(SH_CAPTUREKNIGHT, kLoneKnight);
    // The traced form follows the knight back to the line's start.
    auto traced = [](TChessboard& b) { b.m_pSearchContext->m_bCaptureKnightTraced = true; };
    const LineCase kTraced[] = {
        {"the knight crosses to the other side out of reach", "k7/8/8/8/3n4/8/8/1R5K b", {"d4e6"}, true},
        {"the knight stays on its side", "k7/8/8/8/3n4/8/8/1R5K b", {"d4b5"}, false},
        {"White can take the knight", "k7/8/8/8/3n4/8/8/4R2K b", {"d4e6"}, false},
    };
    for (const LineCase& c : kTraced) CheckLineRow(SH_CAPTUREKNIGHT, c, traced);
}

TEST(PruningRows, KeyWhiteFigure) {
    // The white bishop on c3 acts along the diagonal towards the black king.
    auto line = [](TChessboard& b) { b.m_pSearchContext->m_byKeyWhiteFigureLineSquare = 18; };
    const LineCase kCases[] = {
        {"Black takes the line figure", "7k/8/8/8/4n3/2B5/R7/K7 b", {"e4c3"}, true},
        {"an unprotected blocker", "7k/8/8/8/4n3/2B5/8/K7 b", {"e4f6"}, false},
        {"a protected blocker the figure cannot take", "7k/4p3/8/8/4n3/2B5/8/K7 b", {"e4f6"}, true},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_KEYWHITEFIGURE, c, line);
    // The key figure's held knight d4 still stands: a second knight that
    // blocks the line is let through; without a held piece it is cut.
    for (const bool held : {true, false}) {
        CheckLineRow(SH_KEYWHITEFIGURE,
                     {held ? "a knight like the held one blocks" : "the same knight, no held piece",
                      "7k/4p3/8/8/3nn3/2B5/8/K7 b", {"e4f6"}, !held},
                     [&](TChessboard& b) {
                         line(b);
                         b.m_pSearchContext->m_byKeyPinnedSquare = held ? uint8_t(27) : NO_SQUARE;
                     });
    }
}

TEST(PruningRows, PromotedPieceMoves) {
    struct Case {
        const char* about;
        uint32_t bit;
        LineCase line;
        int32_t reason;  // 0: no cut of these rows
    };
    const Case kCases[] = {
        {"a promoted knight moves out of reach", SH_DONTLETPROMOTEDFIGUREMOVE,
         {"", "k7/8/8/8/8/8/1p5K/6R1 b", {"b2b1n", "h2h3", "b1d2"}, true}, SH_DONTLETPROMOTEDFIGUREMOVE},
        {"a promoted knight moves where White takes it", SH_DONTLETPROMOTEDFIGUREMOVE,
         {"", "k7/8/8/8/8/8/1p4R1/7K b", {"b2b1n", "h1h2", "b1d2"}, false}, 0},
        {"a promoted queen moves away", SH_DONTLETPROMOTEDQUEENMOVE,
         {"", "k7/8/8/8/8/8/1p5K/6R1 b", {"b2b1q", "h2h3", "b1b5"}, true}, SH_DONTLETPROMOTEDQUEENMOVE},
        // Rc8+ leaves Ka7 and Kb7 and mates nowhere: a check that only the
        // king answers keeps no line open by itself.
        {"a promoted queen moves away, White's one check leads to no mate", SH_DONTLETPROMOTEDQUEENMOVE,
         {"", "k7/8/8/8/8/8/1p5K/2R5 b", {"b2b1q", "h2g2", "b1d3"}, true}, SH_DONTLETPROMOTEDQUEENMOVE},
        {"the figure row records a queen as a queen", SH_DONTLETPROMOTEDFIGUREMOVE,
         {"", "k7/8/8/8/8/8/1p5K/6R1 b", {"b2b1q", "h2h3", "b1b5"}, true}, SH_DONTLETPROMOTEDQUEENMOVE},
        {"the promotion itself", SH_DONTLETPROMOTEDQUEENMOVE, {"", "k7/8/8/8/8/8/1p5K/6R1 b", {"b2b1q"}, false}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.line.fen, 8);
        TChessboard* after = PlayLine(pos.Board(), c.line.line);
        after->m_nHeuristics = c.bit;
        const Verdicts v = Judge(*after);
        if (c.reason != 0) {
            EXPECT_EQ(v.plain, PRUNE_DOUBTFUL);
            EXPECT_EQ(v.reason, c.reason);
        } else {
            EXPECT_NE(v.reason, int32_t(SH_DONTLETPROMOTEDQUEENMOVE));
            EXPECT_NE(v.reason, int32_t(SH_DONTLETPROMOTEDFIGUREMOVE));
        }
    }
    // With more than one black figure free at the root, a lone promoted
    // queen may move.
    TestPosition pos("k7/8/8/8/8/8/1p5K/6R1 b", 8);
    TChessboard* after = PlayLine(pos.Board(), {"b2b1q", "h2h3", "b1b5"});
    after->m_nHeuristics = SH_DONTLETPROMOTEDQUEENMOVE;
    after->m_pSearchContext->m_byUnblockedBlackFigures = 2;
    EXPECT_NE(Judge(*after).reason, int32_t(SH_DONTLETPROMOTEDQUEENMOVE));
}

TEST(PruningRows, DontLoseAnyFigures) {
    const LineCase kCases[] = {
        {"Black wins a white knight, the king has room", "k7/8/8/8/3n4/8/2N4R/7K b", {"d4c2"}, true},
        {"a reply that captures nothing", "k7/8/8/8/3n4/8/2N4R/7K b", {"d4e6"}, false},
        {"a recapture where White has just taken", "k7/8/8/4p3/3n4/8/2N4R/7K b", {"a8b8", "c2d4", "e5d4"}, false},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_DONTLOSEANYFIGURES, c);
    // One figure may go when the allowance says so.
    CheckLineRow(SH_DONTLOSEANYFIGURES, {"the allowed loss", "k7/8/8/8/3n4/8/2N4R/7K b", {"d4c2"}, false},
                 [](TChessboard& b) { b.m_pSearchContext->m_byDontLoseFiguresAllowance = 1; });
}

TEST(PruningRows, EdgeQuickerMatePutsEverythingBack) {
    TestPosition pos("k7/8/1K6/8/8/8/8/7R w", 5);
    TChessboard& b = pos.Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_bKeepKingOnEdgeStrict = true;
    b.m_shBoardFlags |= BF_EDGE_BREACH;
    const TChessboard before = b;
    EXPECT_TRUE(LookForQuickerMate9OnEdge(b));
    EXPECT_EQ(b.m_nHeuristics, before.m_nHeuristics);
    EXPECT_EQ(b.m_nHeurParams, before.m_nHeurParams);
    EXPECT_EQ(b.m_shBoardFlags, before.m_shBoardFlags);
    EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict);
    EXPECT_FALSE(ctx.m_bKeepKingOnEdgeInclCorner);
}

TEST(PruningRows, FigureBearingOnTheBlackKingZone) {
    struct Case {
        const char* fen;  // black king on d8, the figure on `square`
        const char* square;
        bool bears;
    };
    const Case kCases[] = {
        {"3k4/8/8/8/3R4/8/8/K7 w", "d4", true},    // open file up to d7
        {"3k4/8/3p4/8/3R4/8/8/K7 w", "d4", false},  // a man on d6 first
        {"3k4/8/8/8/5R2/8/8/K7 w", "f4", false},   // two files off, no line
        {"3k4/8/8/8/8/B7/8/K7 w", "a3", true},     // diagonal to e7
        {"3k4/8/8/2p5/8/B7/8/K7 w", "a3", false},  // blocked on c5
        {"3k4/8/8/8/8/8/8/K6B w", "h1", false},    // file and rank distances 4 and 7
        {"3k4/8/8/6N1/8/8/8/K7 w", "g5", false},   // three and three
        {"3k4/8/6N1/8/8/8/8/K7 w", "g6", true},    // three and two
        {"3k4/8/6n1/8/8/8/8/K7 w", "g6", true},    // colour does not matter
        {"3k4/8/8/3p4/8/8/8/K2Q4 w", "d1", false},  // queen blocked on its file, no diagonal
        {"3k4/8/8/3p4/8/8/8/K6Q w", "h1", false},  // nor here
        {"3k4/8/8/8/8/8/8/K2Q4 w", "d1", true},    // open file up to d7
    };
    for (const Case& c : kCases) {
        TestPosition pos(c.fen, 3);
        const uint8_t sq = uint8_t((c.square[0] - 'a') + 8 * (c.square[1] - '1'));
        EXPECT_EQ(DoesFigureBearOnBlackKingZone(pos.Board(), sq), c.bears) << c.fen << " " << c.square;
    }
}

TEST(PruningRows, KeepKingOnTheEdge) {
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/7k/8/8/8/R6K w", false);  // on the edge
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/3k4/8/8/8/R6K w", true);  // in the centre
    // On g7: excused with "incl.b2/b7/g2/g7", and without it only when the
    // king stood on the edge two half-moves earlier.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/6k1/8/8/8/8/8/R6K w", false,
                     [](TChessboard& b) { b.m_pSearchContext->m_bKeepKingOnEdgeInclCorner = true; });
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/6k1/8/8/8/8/8/R6K w", true);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"back from the edge", "7k/8/8/8/8/8/8/R6K b", {"h8g8", "a1a2", "g8g7"}, false});
    CheckLineRow(SH_KEEPKINGONTHEEDGE,
                 {"White has just taken a knight", "6k1/8/8/8/8/8/n7/R6K b", {"g8h8", "a1a2", "h8g7"}, false});
    CheckLineRow(SH_KEEPKINGONTHEEDGE,
                 {"the king walks to the centre", "6k1/8/8/8/8/8/n7/R6K b", {"g8f8", "a1b1", "f8e7"}, true});
}

// The edge form's further rules: the key rook's edge line, the sweeping
// rook's edge line of the first board, the relaxation by captures or an
// advanced pawn, and the quick-mate steps once the king is out.
TEST(PruningRows, KeepKingOnTheEdgeFurtherRules) {
    auto keyRookOnA1 = [](TChessboard& b) {
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_pOwnerBoard = &b;
        b.m_nHeuristics |= SH_KEYWHITEFIGURE;
        ctx.m_bKeyWhiteFigureIsRook = true;
        ctx.m_byKeyWhiteFigureSquare = 0;
    };
    // The key rook holds the a-file and the first rank: h5 is off its lines.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/7k/8/8/8/R5K1 w", true, keyRookOnA1);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/k7/8/P7/8/R5K1 w", false, keyRookOnA1);
    // In the second half of the line the key rook no longer counts.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/7k/8/8/8/R5K1 w", false, [&](TChessboard& b) {
        keyRookOnA1(b);
        b.m_shPliesTotal = 7;
    });

    // The sweeping rook: from g1 the king may walk along the first rank, not
    // round the corner onto the h-file.
    auto sweeping = [](TChessboard& b) { b.m_nHeuristics |= SH_SWEEPINGWHITEROOK; };
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"round the corner", "n7/8/8/R7/8/4K3/8/6k1 b", {"g1h2"}, true}, sweeping);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"along its rank", "n7/8/8/R7/8/4K3/8/6k1 b", {"g1f1"}, false}, sweeping);

    // Relaxation: White has won a knight (not with its last move), C = 1
    // lets the king out; C = 2 asks for more.
    const LineCase kWon{"a knight won", "8/8/8/3k4/8/8/n7/R6K b", {"d5d4", "a1a2", "d4d5", "a2a1", "d5d4"}, false};
    CheckLineRow(SH_KEEPKINGONTHEEDGE, kWon, [](TChessboard& b) { b.m_pSearchContext->m_byEdgeRelaxCaptures = 1; });
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {kWon.about, kWon.fen, kWon.line, true},
                 [](TChessboard& b) { b.m_pSearchContext->m_byEdgeRelaxCaptures = 2; });
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {kWon.about, kWon.fen, kWon.line, true},
                 [](TChessboard& b) {
                     b.m_pSearchContext->m_byEdgeRelaxCaptures = 1;
                     b.m_pSearchContext->m_bEdgeRelaxExtEdgeOnly = true;
                 });
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/P7/8/3k4/8/8/8/R6K w", false,
                     [](TChessboard& b) { b.m_pSearchContext->m_bEdgeRelaxOnAdvancedPawn = true; });
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/P7/8/3k4/8/8/8/R6K w", true);

    // Out of the zone: a contact check of the queen mates at once (Qb5);
    // a lone queen with the kings two apart is cut; queen and rook with two
    // flights are cut.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "4Q3/7R/1k6/8/K7/8/8/8 w", false);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/1k6/8/K7/8/8/4Q3 w", true);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/1k6/8/K7/8/8/4Q2R w", true);
    // Both cut although White mates in two: a lone queen two squares from
    // the king, and queen and rooks against a king with two flights.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/3P4/8/8/5Q2/3k4/1K6/8 w", true);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/8/2Q1R3/6k1/8/R3K3 w", true);
    // Queen and rook against a king with one flight: the probe finds the
    // mate in two.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/8/4Q3/6k1/8/4K2R w", false);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/P7/8/2P2kP1/4R2K/8/2Q5/8 w", false);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/1P2p3/7P/5Q1B/2k5/K5R1/8 w", false);
}

// The edge form's excuses for a king out of the zone and its deadline.
TEST(PruningRows, KeepKingOnTheEdgeExcusesAndDeadline) {
    const auto deadline = [](int16_t plies) {
        return [plies](TChessboard& b) {
            b.m_shBoardFlags |= BF_EDGE_BREACH;
            b.m_pSearchContext->m_shDeferCheckDeadline = plies;
        };
    };
    // Three half-moves left: the deferred check holds until the deadline.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/3k4/8/8/8/R6K w", false, deadline(3));
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "8/8/8/3k4/8/8/8/R6K w", true, deadline(4));
    // A lone black queen that White attacks excuses the king; not when it
    // stands safe, nor when Black has two more figures.
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "q7/8/8/3k4/8/8/8/R6K w", false);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "1q6/8/8/3k4/8/8/8/R6K w", true);
    CheckPositionRow(SH_KEEPKINGONTHEEDGE, "q6n/7n/8/3k4/8/8/8/R6K w", true);
    // Back from the edge to g7 is excused, unless the automatic choice
    // withdrew the corner excuse.
    const LineCase kBack{"back from the edge", "7k/8/8/8/8/8/8/R6K b", {"h8g8", "a1a2", "g8g7"}, false};
    CheckLineRow(SH_KEEPKINGONTHEEDGE, kBack);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {kBack.about, kBack.fen, kBack.line, true},
                 [](TChessboard& b) { b.m_shSearchFlags |= 0x2; });
    // A bare king one square off the edge after White won a knight: with
    // seven half-moves left White can hold it there (Nd6 takes b5 and b7),
    // so it passes; with five, or with a black figure left, it is judged
    // out of the zone.
    const auto fromLineStart = [](TChessboard& b) {
        const TChessboard* root = &b;
        while (root->m_pParent != nullptr) root = root->m_pParent;
        b.m_pSearchContext->m_pLineRootBoard = const_cast<TChessboard*>(root);
    };
    const LineCase kBare{"a bare king near the edge", "8/8/8/1k6/4N3/8/n7/R1R4K b",
                         {"b5b4", "a1a2", "b4b5", "a2a3", "b5b6"}, false};
    CheckLineRow(SH_KEEPKINGONTHEEDGE, kBare, fromLineStart, 12);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"five half-moves left", kBare.fen, kBare.line, true}, fromLineStart, 10);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"a black figure left", "7n/8/8/1k6/4N3/8/n7/R1R4K b", kBare.line, true},
                 fromLineStart, 12);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"no figure won", "8/8/8/1k6/4N3/8/8/R1R4K b", kBare.line, true}, fromLineStart,
                 12);
}

TEST(PruningRows, KeepKingOnTheEdgeStrict) {
    auto strict = [](TChessboard& b) { b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true; };
    auto almost = [](TChessboard& b) {
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
        b.m_pSearchContext->m_bKeepKingOnEdgeAlmostStrict = true;
    };
    // Three half-moves left after the reply.
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"a king move, no quick mate", "6k1/p7/8/8/8/8/1R6/K7 b", {"g8h8"}, true}, strict, 4);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"a pawn move", "6k1/p7/8/8/8/8/1R6/K7 b", {"a7a6"}, false}, strict, 4);
    // Black has lost its heavy pieces and White kept what it had at the
    // root: a king move along the edge passes; with less than at the root
    // the usual probes decide.
    for (const uint8_t rootWhiteHeavy : {1, 2}) {
        CheckLineRow(SH_KEEPKINGONTHEEDGE, {"Black's heavy pieces are gone", "6k1/p7/8/8/8/8/1R6/K7 b", {"g8h8"},
                                            rootWhiteHeavy == 2},
                     [&](TChessboard& b) {
                         strict(b);
                         b.m_pSearchContext->m_byRootBlackHeavyPieces = 1;
                         b.m_pSearchContext->m_byRootWhiteHeavyPieces = rootWhiteHeavy;
                     },
                     4);
    }
    // With a queen against a black figure the check-reply probe decides.
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"a queen, no check leaving one reply", "6k1/8/8/8/8/8/nQ6/K7 b", {"g8f8"}, true},
                 strict, 4);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"allow exc: the king leaves its first square", "6k1/p7/8/8/8/8/1R6/K7 b",
                                        {"g8h8"}, false},
                 almost, 4);
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"allow exc: a rook move once the king has left", "6k1/r7/8/8/8/8/1R6/K7 b",
                                        {"g8h8", "a1b1", "a7a6"}, true},
                 almost, 6);
    // The pushed pawn stands on its own pawn: an excused push.
    CheckLineRow(SH_KEEPKINGONTHEEDGE, {"allow exc: a pawn pushed onto its own pawn", "6k1/p7/8/p7/8/8/1R6/K7 b",
                                        {"g8h8", "a1b1", "a7a6"}, false},
                 almost, 6);
}

TEST(PruningRows, KeepKingWithinExtendedEdge) {
    const LineCase kPlain[] = {
        {"the king steps two rings in", "8/8/8/3k4/8/8/7R/7K b", {"d5c4"}, true},
        {"the king stays in the outer rings", "8/8/2k5/8/8/8/7R/7K b", {"c6b5"}, false},
        {"a pawn move while the king is in the centre", "8/7p/8/3k4/8/8/R7/6K1 b", {"h7h6"}, true},
        {"a pawn move White can win", "8/7p/8/3k4/8/8/7R/6K1 b", {"h7h6"}, false},
        {"the king steps in right after White's queen promotion", "8/4P3/8/3k4/8/8/7R/7K w", {"e7e8q", "d5c4"},
         false},
        {"the same after a quiet white move", "4Q3/8/8/3k4/8/8/7R/7K w", {"h1g1", "d5c4"}, true},
    };
    for (const LineCase& c : kPlain) CheckLineRow(SH_KEEPKINGWITHINEXTEDGE, c);
    auto strict = [](TChessboard& b) { b.m_pSearchContext->m_bExtEdgeStrict = true; };
    const LineCase kStrict[] = {
        {"a king move that stays off the edge", "8/7R/8/8/8/3k4/8/7K b", {"d3c3", "h7g7", "c3b2"}, true},
        {"a king move onto the edge", "8/7R/8/8/8/8/3k4/7K b", {"d2c2", "h7g7", "c2b1"}, false},
        {"a pawn move once the king has left its first square", "8/7p/8/3k4/8/8/R7/7K b",
         {"d5d4", "a2a3", "h7h6"}, true},
        {"a pawn move with the king still on its first square", "8/7p/8/3k4/8/8/R7/7K b", {"h7h6"}, false},
        {"a pawn move with the king on the edge", "8/7p/8/k7/8/8/1R6/7K b", {"a5a4", "h1g1", "h7h6"}, false},
        {"a pawn move White can win", "8/7p/8/3k4/8/8/7R/7K b", {"d5d4", "h2h3", "h7h6"}, false},
    };
    for (const LineCase& c : kStrict) CheckLineRow(SH_KEEPKINGWITHINEXTEDGE, c, strict);
}

// White to move; the predicate leaves the position as it found it.
TEST(PruningRows, ConfiningDoubleCheck) {
    const struct {
        const char* about;
        const char* fen;
        bool confines;
    } kCases[] = {
        {"knight and rook: Nf4+ leaves g4 and g5", "8/8/8/7k/8/7N/8/K6R w", true},
        {"Nf4+ and Nf6+ each leave three flights", "8/1K6/8/R2N3k/8/8/8/8 w", false},
        {"the pawn g3 takes h4 too: two flights", "8/1K6/8/R2N3k/8/6P1/8/8 w", true},
        {"the knight is pinned to its own king", "3K4/8/8/R2N3k/8/6P1/8/3r4 w", false},
        {"a bishop on the other square colour never checks", "8/1K6/R3B2k/8/8/8/8/8 w", false},
        {"a single check that mates is no double check", "7k/8/6K1/8/8/8/8/R7 w", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        const TChessboard before = pos.Board();
        EXPECT_EQ(HasConfiningDoubleCheck(pos.Board()), c.confines);
        EXPECT_EQ(std::memcmp(&before, &pos.Board(), sizeof before), 0);
    }
}

TEST(PruningRows, AssertBlackKingSurrounded) {
    using Adjust = std::function<void(TChessboard&)>;
    const Adjust strict = [](TChessboard& b) { b.m_pSearchContext->m_bAssertBKSStrict = true; };
    const Adjust reduced = [](TChessboard& b) { b.m_shSearchFlags = int16_t(b.m_shSearchFlags | 0x2); };
    const Adjust bareKing = [](TChessboard& b) { b.m_shSearchFlags = int16_t(b.m_shSearchFlags | 0x2 | SF_BLACK_BARE_KING); };
    const Adjust general = [](TChessboard&) {};
    const Adjust custom = [&](TChessboard& b) {
        strict(b);
        b.m_nHeuristics |= SH_FINDFORCEDMATE;
        b.m_pSearchContext->m_bFFMCustom = true;
    };
    const struct {
        const char* about;
        const char* fen;  // White to move, three half-moves left
        const Adjust& adjust;
        bool cut;
    } kCases[] = {
        {"strict: a free king", "8/8/8/3k4/8/8/8/Q6K w", strict, true},
        {"strict: two flights", "k7/8/8/8/8/8/8/1Q5K w", strict, false},
        {"strict: the custom forced-mate setting switches it off", "8/8/8/3k4/8/8/8/Q6K w", custom, false},
        {"reduced: a free king", "8/8/8/3k4/8/8/8/Q6K w", reduced, true},
        {"reduced: Black has only its king", "8/8/8/3k4/8/8/8/Q6K w", bareKing, false},
        {"general: a free king", "8/8/8/3k4/8/8/8/Q6K w", general, true},
        {"general: two flights", "k7/8/8/8/8/8/8/1Q5K w", general, false},
        {"general: a safe promotion bears on the king", "8/P7/8/3k4/8/8/8/Q6K w", general, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, c.fen, c.cut, c.adjust);
    }
}

// The general form's ways out before the final stage, each against the
// same line without it (cut: White has no queen).
TEST(PruningRows, AssertBlackKingSurroundedEscapes) {
    const struct {
        LineCase line;
        uint16_t plies;  // before the line
    } kCases[] = {
        {{"the moved knight can be won", "1n6/8/8/4k3/8/8/8/2R4K b", {"b8c6"}, false}, 4},
        {{"the moved knight is safe", "1n6/8/8/4k3/8/8/8/2R4K b", {"b8a6"}, true}, 4},
        {{"White's last move took a rook", "8/8/8/4k3/8/8/r7/R6K b", {"e5e4", "a1a2", "e4e5"}, false}, 6},
        {{"White's last move took a knight", "8/8/8/4k3/8/8/n7/R6K b", {"e5e4", "a1a2", "e4e5"}, true}, 6},
        {{"the king took a pawn with one half-move left", "8/8/8/3k4/3P4/8/8/R6K b", {"d5d4"}, false}, 2},
        {{"the king took a pawn with three half-moves left", "8/8/8/3k4/3P4/8/8/R6K b", {"d5d4"}, true}, 4},
    };
    for (const auto& c : kCases) CheckLineRow(SH_ASSERTBLACKKINGSURROUNDED, c.line, {}, c.plies);
    // A lone king whose second ring the rook holds; the same king in the
    // open is cut.
    CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, "8/8/8/8/3R4/8/1k6/7K w", false);
    // The white king steps off the bishop's diagonal to c4 or d3 with check;
    // with both squares covered by black pawns only steps farther off remain.
    CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, "8/8/8/4k3/8/2K5/8/B7 w", false);
    CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, "8/8/8/3pk3/4p3/2K5/8/B7 w", true);
}

// The final stage's last decision with a lone queen against no queen: the
// queen Black lost one White move earlier excuses the king only when White
// has just answered a check.
TEST(PruningRows, AssertBlackKingSurroundedFinalDecision) {
    const LineCase kCases[] = {
        {"the queen taken, then a check answered", "q7/8/8/4k3/8/8/1r6/Q5K1 w", {"a1a8", "b2b1", "g1h2", "e5f5"}, false},
        {"the queen taken, then a quiet move", "q7/8/8/4k3/8/8/1r6/Q5K1 w", {"a1a8", "b2b3", "g1h2", "e5f5"}, true},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_ASSERTBLACKKINGSURROUNDED, c, {}, 9);
    // A white king step to two squares from the king on a4 takes its
    // flights: the approach lets the line on, except under the sea snake.
    CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, "8/8/8/pPb5/k2K4/8/8/8 w", false);
    CheckPositionRow(SH_ASSERTBLACKKINGSURROUNDED, "8/8/8/pPb5/k2K4/8/8/8 w", true,
                     [](TChessboard& b) { b.m_nHeuristics |= SH_SEASNAKE; });
}

// The main-diagonal piece (the bishop that stood on f6) leaves the black
// king's diagonals: cut unless White takes it back at once.
TEST(PruningRows, MainDiagonal) {
    auto onF6 = [](TChessboard& b) {
        b.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
        b.m_pSearchContext->m_byMainDiagonalSquare = SquareOf(5, 5);
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    };
    const LineCase kCases[] = {
        {"off the diagonals, nobody takes it", "7k/8/5b2/8/8/8/8/R5K1 b", {"f6e7"}, true},
        {"off the diagonals, the rook takes it", "7k/8/5b2/8/8/8/8/4R1K1 b", {"f6e7"}, false},
        {"along the diagonal", "7k/8/5b2/8/8/8/8/R5K1 b", {"f6g7"}, false},
    };
    for (const LineCase& c : kCases) CheckLineRow(SH_DONTLEAVEMAINDIAGONAL, c, onF6, 4);
    // The row runs only with the edge heuristic, a traced square and the
    // strict edge rule.
    const LineCase cut = kCases[0];
    const std::function<void(TChessboard&)> withoutOne[] = {
        [&](TChessboard& b) { onF6(b); b.m_nHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE); },
        [&](TChessboard& b) { onF6(b); b.m_pSearchContext->m_byMainDiagonalSquare = 0xFF; },
        [&](TChessboard& b) { onF6(b); b.m_pSearchContext->m_bKeepKingOnEdgeStrict = false; },
    };
    for (const auto& adjust : withoutOne)
        CheckLineRow(SH_DONTLEAVEMAINDIAGONAL, {cut.about, cut.fen, cut.line, false}, adjust, 4);
    // The reply takes a white bishop on a diagonal of the black king.
    const LineCase kBishopTaken[] = {
        {"a white bishop taken where White does not attack", "7k/8/5b2/8/8/2B5/8/R5K1 b", {"f6c3"}, true},
        {"taken by the traced piece where White attacks", "7k/8/5b2/8/8/R1B5/8/6K1 b", {"f6c3"}, false},
    };
    for (const LineCase& c : kBishopTaken) CheckLineRow(SH_DONTLEAVEMAINDIAGONAL, c, onF6, 4);
}

TEST(PruningRows, DeferredEdgeCheck) {
    struct Case {
        const char* about;
        const char* fen;  // Black to move; the king steps into the centre
        uint16_t plies;   // half-moves before the reply
        bool skipIfNoBalanceChange;
        bool withReply;
        int8_t verdict;
        bool marked;
        int16_t deadline;  // written deadline, 77 when left alone
    };
    // A queen: the material estimates have nothing to say.
    const Case kCases[] = {
        {"D = 3 with 11 half-moves left", "8/8/3k4/8/8/8/8/6QK b", 12, false, true, PRUNE_KEEP, true, 5},
        {"D = 3 with 5 half-moves left", "8/8/3k4/8/8/8/8/6QK b", 6, false, true, PRUNE_KEEP, true, 1},
        {"no reply to mark", "8/8/3k4/8/8/8/8/6QK b", 12, false, false, PRUNE_KEEP, false, 77},
        {"nothing to win, the pawn too far back", "8/8/3k4/8/P7/8/8/6QK b", 12, true, true, PRUNE_DOUBTFUL, false, 77},
        {"nothing to win, the pawn far enough", "8/8/3k4/P7/8/8/8/6QK b", 12, true, true, PRUNE_KEEP, true, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        TChessboard* after = PlayLine(pos.Board(), {"d6d5"});
        after->m_nHeuristics = SH_KEEPKINGWITHINEXTEDGE;
        TSearchContext& ctx = *after->m_pSearchContext;
        ctx.m_byEdgeRelaxCaptures = 1;
        ctx.m_shEdgeRelaxDeferMoves = 3;
        ctx.m_bSkipDeferIfNoBalanceChange = c.skipIfNoBalanceChange;
        ctx.m_shDeferCheckDeadline = 77;
        TMove reply = after->m_LastMove;
        reply.m_byPromotion = 0;
        EXPECT_EQ(PruneBySpecialHeuristics(*after, c.withReply ? &reply : nullptr), c.verdict);
        EXPECT_EQ((reply.m_byPromotion & 0x20) != 0, c.marked);
        EXPECT_EQ(reply.PromotionKind(), 0);
        EXPECT_EQ(ctx.m_shDeferCheckDeadline, c.deadline);
    }
    // A deferred king must be back by the deadline.
    for (const auto& [left, verdict] : {std::pair{5, PRUNE_KEEP}, std::pair{3, PRUNE_DOUBTFUL}}) {
        TestPosition pos("8/8/3k4/8/8/8/8/6QK b", uint16_t(left + 1));
        TChessboard* after = PlayLine(pos.Board(), {"d6d5"});
        after->m_nHeuristics = SH_KEEPKINGWITHINEXTEDGE;
        after->m_shBoardFlags |= BF_EDGE_BREACH;
        after->m_pSearchContext->m_shDeferCheckDeadline = 5;
        EXPECT_EQ(PruneBySpecialHeuristics(*after), verdict) << left << " half-moves left";
    }
}

// ---------------------------------------------------------------- material

TEST(PruningMaterial, EstimatesAreDoubtfulAndNeverTakenWithoutHeuristics) {
    struct Case {
        const char* about;
        const char* fen;  // White to move, three half-moves left
        int8_t estimate;  // the tests' own judgement
        int32_t code;
    };
    const Case kCases[] = {
        {"lone rook, king in the centre, White's king four away", "8/8/8/3k3K/8/8/8/R7 w", 2, -2},
        {"the same with a black pawn by the king", "8/8/3p4/3k3K/8/8/8/R7 w", 0, 0},
        {"the same with a white pawn near promotion", "8/1P6/8/3k3K/8/8/8/R7 w", 0, 0},
        {"lone bishop, free king off the edge", "8/8/8/3k4/8/8/8/B6K w", 2, -3},
        {"queen: no material estimate", "8/8/8/3k4/8/8/8/Q6K w", 0, 0},
        // Lone rook, the king one ring in: king distance + 2 x (ring - 1)
        // against White's two moves.
        {"lone rook, the kings two apart: just in reach", "8/8/8/8/8/8/2k1K3/R7 w", 0, 0},
        {"lone rook, the kings three apart: out of reach", "8/8/8/8/8/8/2k2K2/R7 w", 2, -2},
        // Bishop and knight: only a king off the edge is judged.
        {"bishop and knight, the king one ring in and far", "8/6k1/8/8/8/8/8/KNB5 w", 2, -10},
        {"bishop and knight, the king on the edge", "7k/8/8/8/8/8/8/KNB5 w", 0, 0},
        // A lone bishop, a black pawn by the king, five flights.
        {"lone bishop against a free king with a pawn", "8/8/3p4/3k4/8/8/8/B6K w", 1, -4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = kNoRowBit;
        int32_t code = 0;
        EXPECT_EQ(EstimateMaterialVerdict(b, &code), c.estimate);
        EXPECT_EQ(code, c.code);
        const Verdicts v = Judge(b);
        // An estimate is a doubtful cut with its code, never a proven "no mate".
        EXPECT_EQ(v.plain, c.estimate ? PRUNE_DOUBTFUL : PRUNE_KEEP);
        EXPECT_EQ(v.reason, c.estimate ? c.code : 77);
        b.m_nHeuristics = 0;
        b.m_shPliesTotal = 11;
        EXPECT_EQ(Judge(b).plain, PRUNE_KEEP) << "a pass without heuristics takes no estimate";
    }
}

// The material estimates against the plain search on random small endings:
// a "no mate" estimate is often right but not always, so the pruning test
// must never turn one into a proven "no mate", and without heuristics it
// cuts only when White is checkmated.
TEST(PruningMaterial, NoMateVerdictsAgainstBruteForce) {
    std::mt19937 rng(2027);
    int cases = 0, estimatedNoMate = 0, estimateWrong = 0;
    while (cases < 400) {
        TestPosition pos;
        const uint16_t plies = (cases % 2) ? 3 : 5;
        if (!pos.Randomize(rng, 1 + cases % 3, plies)) continue;
        ++cases;
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;
        const bool mate = OracleWhiteMates(b, plies);
        b.m_nHeuristics = kNoRowBit;
        int32_t code = 0;
        if (EstimateMaterialVerdict(b, &code) == 2) {
            ++estimatedNoMate;
            estimateWrong += mate;
        }
        const int8_t withHeuristics = PruneBySpecialHeuristics(b);
        b.m_nHeuristics = 0;
        const int8_t without = PruneBySpecialHeuristics(b);
        SCOPED_TRACE(pos.Fen());
        if (mate) {
            EXPECT_NE(withHeuristics, PRUNE_NO_MATE);
            EXPECT_EQ(without, PRUNE_KEEP);
        }
        EXPECT_TRUE(without == PRUNE_KEEP || without == PRUNE_NO_MATE);
    }
    std::printf("material estimates: %d of %d positions judged \"no mate\", %d of them wrongly\n", estimatedNoMate,
                cases, estimateWrong);
    EXPECT_GT(estimatedNoMate, 0) << "the endings never reached a material estimate";
}

}  // namespace
