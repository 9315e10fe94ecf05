// The heuristics parameter word: a table of masks and qualifiers with the
// word each must give (it keys the register's sub-registers, so every value
// must come out exactly).
#include <gtest/gtest.h>

#include <functional>

#include "board/fen_setup.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_params.h"

namespace {

// Black: king e8, rook d5, knight c3 (counted men in square order: c3, d5, e8).
constexpr const char* kFen = "4k3/8/8/3r4/8/2n5/8/4K3 w";

// Each row runs on its own board and context, so it sets only the qualifiers it is about and takes
// the context's defaults for the rest. `word` is the whole 32-bit result, not a set of bits to
// look for.
struct ParamCase {
    const char* about;
    uint32_t mask;
    // Qualifiers sit on the board as well as in the search context, so the callback gets both
    // along with the inputs. It runs after the mask is stored and the dynamic flag cleared, just
    // before the word is computed.
    std::function<void(TChessboard&, TSearchContext&, THeuristicsInputs&)> setUp;
    uint32_t word;
};

void NoSetUp(TChessboard&, TSearchContext&, THeuristicsInputs&) {}
void Dynamic(TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_bApplyDLFUDynamically = true; }
// The lambda captures by value because it outlives this call. A limit of 0 or more enters as limit
// + 1 and a negative one as limit + 2, so -1 and 0 both give 1, and 2 gives 3. A limit of -3 gives
// -1: alone it wraps to 0xFFFFFFFF, and below a dynamic flag shifted up three bits it gives 8 - 1
// = 7.
auto Corner(int8_t limit, bool dynamic) {
    return [=](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
        c.m_chNearCornerDistance = limit;
        c.m_bApplyDLFUDynamically = dynamic;
    };
}

// The word is built by shifting what is there already and adding the next field, so a field's
// place depends on the rest of the mask. Skip worst moves gives 1, and with the dynamic flag ahead
// of it 1 * 2 + 1 = 3. The key square enters as a signed byte: 200 becomes -56, which is
// 0xFFFFFFC8.
TEST(ComputeHeurParams, WordsOfMasksAndQualifiers) {
    const ParamCase kCases[] = {
        {"mask 0 whatever the qualifiers", 0,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             // Under SH_AREKINGSNEAR this flag alone makes the word 1; with an empty mask even
             // that must vanish.
             c.m_bApplyDLFUDynamically = true;
             c.m_bKeepKingOnEdgeStrict = true;
             b.m_byOneColorPlay = 3;
         },
         0},
        {"a bit that adds nothing", SH_AREKINGSNEAR, NoSetUp, 0},
        {"a bit that adds nothing, dynamic DLFU", SH_AREKINGSNEAR, Dynamic, 1},
        {"skip worst moves", SH_SKIPWORSTWHITEMOVES, NoSetUp, 1},
        {"skip worst moves, dynamic", SH_SKIPWORSTWHITEMOVES, Dynamic, 3},
        {"one colour, mode 2", SH_ONECOLORPLAYPOSSIBLE,
         [](TChessboard& b, TSearchContext&, THeuristicsInputs&) { b.m_byOneColorPlay = 2; }, 2},
        {"one colour, mode 3, dynamic", SH_ONECOLORPLAYPOSSIBLE,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             // 0x83 cut to its two low bits is 3, and the dynamic flag stands above them: 1 * 4 +
             // 3 = 7.
             b.m_byOneColorPlay = 0x83;  // only bits 0-1 count
             c.m_bApplyDLFUDynamically = true;
         },
         7},
        {"key figure on f5", SH_KEYWHITEFIGURE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_byKeyWhiteFigureSquare = 37; }, 37},
        {"key figure byte 200 enters negative", SH_KEYWHITEFIGURE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_byKeyWhiteFigureSquare = 200; },
         0xFFFFFFC8u},
        {"near corner -1", SH_KEEPKINGNEARCORNER, Corner(-1, false), 1},
        {"near corner 0", SH_KEEPKINGNEARCORNER, Corner(0, false), 1},
        {"near corner -2", SH_KEEPKINGNEARCORNER, Corner(-2, false), 0},
        {"near corner -3", SH_KEEPKINGNEARCORNER, Corner(-3, false), 0xFFFFFFFFu},
        {"near corner -3 borrows from the flag", SH_KEEPKINGNEARCORNER, Corner(-3, true), 7},
        {"near corner 2", SH_KEEPKINGNEARCORNER, Corner(2, false), 3},
        {"edge strict", SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_bKeepKingOnEdgeStrict = true; }, 8},
        {"edge strict form not in use (board flag 0x8000)", SH_KEEPKINGONTHEEDGE,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             c.m_bKeepKingOnEdgeStrict = true;
             b.m_shBoardFlags = 0x8000;
         },
         0},
        {"edge, every field", SH_KEEPKINGONTHEEDGE,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             // The strict flag alone is worth 8, so the other three settings, board flag 0x100
             // among them, fill the low three bits: 8 + 7 = 15.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_bKeepKingOnEdgeAlmostStrict = true;
             c.m_bKeepKingOnEdgeInclCorner = true;
             b.m_shBoardFlags = 0x100;
         },
         15},
        {"earlier bits end up higher", SH_KEEPKINGONTHEEDGE | SH_ONECOLORPLAYPOSSIBLE,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             // The edge field goes in first as 8, then the two-bit colour mode pushes it up: 8 * 4
             // + 1 = 33. Taking the two in the other order would give 1 * 16 + 8 = 24.
             c.m_bKeepKingOnEdgeStrict = true;
             b.m_byOneColorPlay = 1;
         },
         33},
        {"zugzwang triangle squares", SH_ZUGZWANGTRIANGLES,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             // Each square takes six bits, enough for 0 to 63, so the two cannot overlap: 10 * 64
             // + 20 = 660.
             c.m_ZugzwangTriangle.m_aZugzwangTriangle[3] = 10;  // queen square
             c.m_ZugzwangTriangle.m_aZugzwangRookSquares[0] = 20;
         },
         660},
        {"extended edge, every field", SH_KEEPKINGWITHINEXTEDGE,
         [](TChessboard& b, TSearchContext& c, THeuristicsInputs&) {
             c.m_byEdgeRelaxCaptures = 1;
             c.m_bKeepKingOnEdgeInclCorner = true;
             c.m_bExtEdgeStrict = true;
             b.m_shBoardFlags = 0x100;
         },
         15},
        {"save queen/rook with the deadline running", SH_SAVEQUEENROOK,
         [](TChessboard& b, TSearchContext&, THeuristicsInputs&) { b.m_shBoardFlags = 0x20; }, 3},
        {"save queen/rook, immediate form", SH_SAVEQUEENROOK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_bySaveQueenRookMode = 0; }, 0},
        {"don't lose figures mode 2, surrounded strict, capture knight",
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED | SH_CAPTUREKNIGHT,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_byDontLoseAnyFiguresMode = 2;
             c.m_bAssertBKSStrict = true;
             c.m_byCaptureKnightQualifier = 3;
         },
         (2 * 2 + 1) * 2 + 1},
        {"forced mate level 5, verify 1, preliminary", SH_FINDFORCEDMATE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_chFFMLevel = 5;
             c.m_chVerifyHeuristics = 1;
             c.m_bFFMPreliminary = true;
         },
         55},
        {"forced mate level 5, custom", SH_FINDFORCEDMATE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_chFFMLevel = 5;
             c.m_bFFMCustom = true;
         },
         62},
        {"single queen mate phase", SH_SINGLEQUEENMATE,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) { c.m_bySingleQueenMatePhase = 2; }, 2},
        {"DLFU at the root: men of the reference board", SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             // In the root form each listed square sets the bit of its man's ordinal, and a marker
             // bit stands just above the last ordinal. Three counted men put the marker at 1 << 3
             // = 8, the rook adds 2 and the knight 1; 11 doubled is 22.
             c.m_bDLFUListAtRoot = true;
             c.m_byDLFUCount = 2;
             c.m_aDLFUSquares[0] = 35;  // the rook: ordinal 1
             c.m_aDLFUSquares[1] = 18;  // the knight: ordinal 0
         },
         (8 | 2 | 1) * 2},
        {"DLFU square without a counted man sets the root marker's bit", SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_bDLFUListAtRoot = true;
             c.m_byDLFUCount = 1;
             // a1 is empty, so its ordinal comes out as the number of men, 3. That is the marker's
             // own bit, and the word stays 8 * 2 = 16.
             c.m_aDLFUSquares[0] = 0;
         },
         8 * 2},
        {"DLFU below the root, nothing moved, per board", SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_byDLFUCount = 1;
             c.m_aDLFUSquares[0] = c.m_aDLFUOriginSquares[0] = 35;
             c.m_bDLFUPerBoard = true;
         },
         ((2 + 1) * 2 + 1) * 2},
        {"DLFU below the root, the knight moved to e3", SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             c.m_byDLFUCount = 2;
             c.m_aDLFUSquares[0] = c.m_aDLFUOriginSquares[0] = 35;
             // The origin squares supply the ordinal bits, 2 for the rook and 1 for the knight,
             // while the moved knight adds its present square below them: (3 * 128 + 20) * 2 =
             // 808.
             c.m_aDLFUOriginSquares[1] = 18;
             c.m_aDLFUSquares[1] = 20;
         },
         ((3u << 7) + 20) * 2},
        {"DLFU, eight moved entries: the shift of 49 is taken modulo 32", SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c, THeuristicsInputs&) {
             // The shift is 7 for the first moved entry and 6 for each further one, 7 + 7 * 6 =
             // 49, which acts as 17. The origin a1 has no man and gives 8, so 8 << 17 sets bit 20.
             // Squares of value 1 set bits 0, 6, 12, 18, 24 and 30, and the final doubling gives
             // 0x82282082.
             c.m_byDLFUCount = 8;
             for (int i = 0; i < 8; ++i) {
                 c.m_aDLFUOriginSquares[i] = 0;
                 c.m_aDLFUSquares[i] = 1;
             }
         },
         0x82282082u},
    };
    for (const ParamCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TChessboard b{true};
        // The FEN setup reports the side to move, which is then handed to SetSideToMove together
        // with 3 half-moves.
        const TFenSetup s = SetUpFromFenBoard(b, kFen);
        SetSideToMove(b, s.m_bWhiteToMove, 3);
        b.m_nHeuristics = c.mask;
        // The context starts with the dynamic DLFU on; the rows turn it on
        // where they mean it.
        b.m_pSearchContext->m_bApplyDLFUDynamically = false;
        THeuristicsInputs in;
        c.setUp(b, *b.m_pSearchContext, in);
        EXPECT_EQ(ComputeHeurParamsFromInputs(b, in), c.word);
        // Each row releases its own context, so no qualifier leaks into the next row. The check
        // above is an EXPECT, so a wrong word does not skip this call.
        FreeSearchContext(b);
    }
}

// With the search started from the current position the reference board is
// the top of the parent chain, not the context's line root.
TEST(ComputeHeurParams, DlfuReferenceBoardFromTheCurrentPosition) {
    TChessboard root{true};
    SetSideToMove(root, SetUpFromFenBoard(root, kFen).m_bWhiteToMove, 3);
    TChessboard other{true};  // line root with one more black man (a bishop on a1)
    SetSideToMove(other, SetUpFromFenBoard(other, "4k3/8/8/3r4/8/2n5/8/b3K3 w").m_bWhiteToMove, 3);
    TChessboard child = root;
    child.m_pParent = &root;
    // The child has `root` as its parent but borrows the context of `other`, so the two candidate
    // reference boards differ by one man. It owns no context of its own: only `root` and `other`
    // are freed below, and freeing the child too would release one context twice.
    child.m_pSearchContext = other.m_pSearchContext;
    child.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
    TSearchContext& c = *other.m_pSearchContext;
    c.m_bApplyDLFUDynamically = false;  // keeps bit 0 of the word clear
    c.m_bDLFUListAtRoot = true;
    c.m_byDLFUCount = 1;
    c.m_aDLFUSquares[0] = 35;  // the rook: ordinal 1 on root, 2 on `other`
    THeuristicsInputs in;
    // Four men put the marker at 16 and the bishop on a1 moves the rook up to ordinal 2, which is
    // bit 4: 20 * 2 = 40.
    EXPECT_EQ(ComputeHeurParamsFromInputs(child, in), ((16u | 4u) * 2)) << "line root: 4 counted men";
    in.m_bSearchFromCurrentPosition = true;
    // Only the input flag has changed, yet the same list now gives (8 + 2) * 2 = 20.
    EXPECT_EQ(ComputeHeurParamsFromInputs(child, in), ((8u | 2u) * 2)) << "top of the parent chain: 3 counted men";
    FreeSearchContext(root);
    FreeSearchContext(other);
}

// Two settings of a qualifier never share a sub-register key: flipping a
// qualifier that the context holds changes the word of its heuristic.
TEST(ComputeHeurParams, EveryContextQualifierReachesTheKey) {
    struct Flip {
        const char* about;
        uint32_t mask;
        // The change gets the context alone, so the board and the mask are the same before and
        // after it.
        std::function<void(TSearchContext&)> change;
    };
    const Flip kFlips[] = {
        {"extended edge C", SH_KEEPKINGWITHINEXTEDGE, [](TSearchContext& c) { c.m_byEdgeRelaxCaptures = 2; }},
        {"save queen/rook mode", SH_SAVEQUEENROOK, [](TSearchContext& c) { c.m_bySaveQueenRookMode = 0; }},
        {"triangle queen square", SH_ZUGZWANGTRIANGLES,
         [](TSearchContext& c) { c.m_ZugzwangTriangle.m_aZugzwangTriangle[3] = 12; }},
        {"triangle rook square", SH_ZUGZWANGTRIANGLES,
         [](TSearchContext& c) { c.m_ZugzwangTriangle.m_aZugzwangRookSquares[0] = 30; }},
    };
    for (const Flip& f : kFlips) {
        SCOPED_TRACE(f.about);
        TChessboard b{true};
        SetSideToMove(b, SetUpFromFenBoard(b, kFen).m_bWhiteToMove, 3);
        b.m_nHeuristics = f.mask;
        const THeuristicsInputs in;
        // The first word is taken with the context's defaults, so each flip must pick a value
        // other than the default or the keys would agree.
        const uint32_t before = ComputeHeurParamsFromInputs(b, in);
        f.change(*b.m_pSearchContext);
        // The keys are compared rather than the bare words, since two settings with one key would
        // share a sub-register.
        EXPECT_NE(HeuristicsKey(f.mask, ComputeHeurParamsFromInputs(b, in)), HeuristicsKey(f.mask, before));
        FreeSearchContext(b);
    }
}

}  // namespace
