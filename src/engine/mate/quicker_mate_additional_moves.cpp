// The additional-moves replay of the quicker-mate search: a white queen pins
// a black rook against the black king on a diagonal. If White could pass and
// Black would still be mated, Black is in zugzwang, and the queen's triangle
// manoeuvre (SH_ZUGZWANGTRIANGLES) hands the move over. The passes only
// decide whether to try; the mate itself is proved by a search of the real
// position, so a replay can shorten a search but never invent a mate.
#include <algorithm>

#include "engine/predicates/detail/probes.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/zugzwang_triangle.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_members.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// The searches of one multithreading level.
struct TAdditionalMovesLevel {
    int8_t (*whiteNode)(TChessboard&, bool);  // direct check at i + 3
    int8_t (*blackNode)(TChessboard&);        // after the two passes
    int8_t (*replayNode)(TChessboard&, bool);  // the replay under the pattern
    bool handsOutMove;
};

constexpr TAdditionalMovesLevel kLevel0{&FindMate, &FindMateBlackToMove, &FindMateWithoutRegisterLookup, true};
// Only the level-0 member hands the mating move out; the loops of the
// multithreading levels never ask for it.
constexpr TAdditionalMovesLevel kLevel2{&FindMateLevel2, &FindMateBlackToMoveLevel2, &FindMateGeneral, false};
constexpr TAdditionalMovesLevel kLevel1{&FindMateLevel1, &FindMateBlackToMoveLevel1, &FindMateGeneralB, false};

// The queen on a diagonal of the black king, not next to it, with only black
// rooks (at least one, the nearest next to the king) between them.
bool IsQueenPinningRookAgainstKing(const TChessboard& b) {
    const uint8_t q = b.m_byWhiteQueenSquare, k = b.BlackKingSquare();
    if (q > 63 || b.m_aBoard[q] != WHITE_QUEEN) return false;
    const int df = FileOf(k) - FileOf(q), dr = RankOf(k) - RankOf(q);
    if (df == 0 || (df != dr && df != -dr) || std::abs(df) < 2) return false;
    const int sf = SignOf(df), sr = SignOf(dr);
    for (int f = FileOf(q) + sf, r = RankOf(q) + sr; f != FileOf(k); f += sf, r += sr) {
        const uint8_t piece = b.m_aBoard[SquareOf(f, r)];
        if (piece != NO_PIECE && piece != BLACK_ROOK) return false;
    }
    return b.m_aBoard[SquareOf(FileOf(k) - sf, RankOf(k) - sr)] == BLACK_ROOK;
}

bool Admitted(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    if (!b.m_bPieceSquaresTracked || b.m_aPieceCounts[PC_WQ] == 0 || b.m_byPass == 2 || b.m_chWhiteChecker >= 0 ||
        b.m_shPliesLeft < 21)
        return false;
    // A piece just promoted must not stand where White cannot go safely.
    if (b.m_pParent != nullptr && b.m_LastMove.PromotionKind() != 0 &&
        !CanWhiteOccupySquareSafely(b, FileOf(b.m_LastMove.m_byTo), RankOf(b.m_LastMove.m_byTo)))
        return false;
    if (!IsQueenPinningRookAgainstKing(b)) return false;
    if (ctx.m_bZugzwangTrianglePatternSet || ctx.m_shAdditionalMovesPly != -1) return false;
    return !CanBlackPawnCaptureWhitePiece(b) && !CanBlackPawnMoveFreeListedFigure(b);
}

// Relabels `p` to `plies` half-moves left, keeping the half-moves played at
// those of the position the replay started from.
void Relabel(TChessboard& p, const TChessboard& start, uint16_t plies) {
    p.m_shPliesTotal = static_cast<uint16_t>(start.m_shPliesTotal - start.m_shPliesLeft + plies);
    p.m_shPliesLeft = plies;
}

bool IsStopped(const TChessboard& b) {
    TSolveRun* const solveRun = RunOf(b);
    if (solveRun == nullptr || RunStateOf(solveRun) < RUNSTATE_SKIP) return false;
    const int16_t t = RunStateThreadOf(solveRun);
    return t == RUNSTATE_ALL_THREADS || t == b.m_pSearchContext->m_shWorkerId;
}

// Runs `search` on `p` as a replay position of depth `depth` (Black's pawn
// moves are refused there), putting the mask, the parameter word and the
// context's depth back afterwards.
template <class Search>
int8_t SearchAtReplayDepth(TChessboard& p, int16_t depth, Search search) {
    TSearchContext& ctx = *p.m_pSearchContext;
    const uint32_t mask = p.m_nHeuristics, params = p.m_nHeurParams;
    ctx.m_shAdditionalMovesPly = depth;
    p.m_nHeuristics |= SH_USEBLOCKBLACKPAWNSLEVEL;
    p.m_nHeurParams = ComputeHeurParams(p);
    const int8_t a = search();
    p.m_nHeurParams = params;
    p.m_nHeuristics = mask;
    ctx.m_shAdditionalMovesPly = -1;
    return a;
}

// Steps 3 to 6 on the admitted position; H (without
// SH_REDUCTIONTOGLOBREGPOS) is put back by the caller.
bool Replay(const TAdditionalMovesLevel& level, TChessboard& b, TMove* pMateMove) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint16_t L = b.m_shPliesLeft;
    const int k = (L / 3) | 1;
    const int maxDepth = k < 3 ? 4 : std::min(k + 1, 14);
    // 3. Would Black be mated if White passed now and once more at depth i?
    int found = 0;
    for (int i = 2; i <= maxDepth && found == 0; i += 2) {
        TChessboard* pass = core::detail::PlayWhitePass(b);
        if (pass == nullptr) return false;
        TChessboard* relabelled = PrepareChild(*pass);
        if (relabelled == nullptr) return false;
        Relabel(*relabelled, b, static_cast<uint16_t>(i + 1));
        const int8_t a = SearchAtReplayDepth(*relabelled, static_cast<int16_t>(i), [&]() -> int8_t {
            TChessboard* second = core::detail::PlayWhitePass(*relabelled);
            return second != nullptr ? level.blackNode(*second) : int8_t(0);
        });
        if (IsStopped(b)) return false;
        if (a == NODE_MATE) found = i;
    }
    if (found == 0) return false;
    const int i = found;
    // 4. A direct mate within i + 3 half-moves is the ordinary deepening's.
    {
        TChessboard& direct = ctx.m_pPlyStack[i + 4];
        direct = b;
        direct.m_pParent = b.m_shPliesLeft == b.m_shPliesTotal ? nullptr : &b;
        Relabel(direct, b, static_cast<uint16_t>(i + 3));
        const int8_t a = SearchAtReplayDepth(direct, static_cast<int16_t>(i + 3),
                                             [&]() { return level.whiteNode(direct, true); });
        if (IsStopped(b) || a == NODE_MATE) return false;
    }
    // 5. The triangle of the queen's manoeuvre.
    TZugzwangTrianglePattern& tri = ctx.m_ZugzwangTriangle;
    FindRectangleCornersFromBlackKing(b, tri, b.m_byWhiteQueenSquare);
    const bool queenSet = tri.m_aZugzwangTriangle[3] != NO_SQUARE;
    auto remember = [&](uint8_t square) {
        b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags | 0x200);
        ctx.m_byTriangleQueenSquare = square;
        ctx.m_shTrianglePlies = static_cast<int16_t>(L);
    };
    if (queenSet) remember(tri.m_aZugzwangTriangle[3]);
    if (tri.m_aZugzwangTriangle[0] == NO_SQUARE) {
        if (!queenSet) remember(b.m_byWhiteQueenSquare);
        return false;
    }
    // 6. The real position searched with the queen's triangle moves first.
    tri.m_bySpare = static_cast<uint8_t>(i + 1);
    std::copy(std::begin(b.m_aBoard), std::end(b.m_aBoard), std::begin(tri.m_aZugzwangBoard));
    tri.m_aZugzwangFlags[0] = tri.m_aZugzwangFlags[1] = 1;
    ctx.m_bZugzwangTrianglePatternSet = true;
    const uint32_t params = b.m_nHeurParams;
    b.m_nHeuristics |= SH_ZUGZWANGTRIANGLES;
    b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags | 0x200);
    b.m_nHeurParams = ComputeHeurParams(b);
    const int8_t a = level.replayNode(b, true);
    b.m_nHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
    b.m_nHeurParams = params;
    ctx.m_bZugzwangTrianglePatternSet = false;
    tri.m_aZugzwangFlags[0] = 0;
    if (a == NODE_MATE) {
        if (level.handsOutMove && pMateMove != nullptr) *pMateMove = ctx.m_LastMateMove;
        return true;
    }
    tri.m_aZugzwangFlags[1] = 0;
    return false;
}

bool AdditionalMovesT(const TAdditionalMovesLevel& level, TChessboard& b, TMove* pMateMove) {
    if (b.m_pSearchContext == nullptr || !Admitted(b)) return false;
    const uint32_t H = b.m_nHeuristics, params = b.m_nHeurParams;
    b.m_nHeuristics &= ~uint32_t(SH_REDUCTIONTOGLOBREGPOS);
    // White is to move, so Black is never in check here.
    b.m_chBlackChecker = -1;
    const bool mate = Replay(level, b, pMateMove);
    b.m_nHeuristics = H;
    b.m_nHeurParams = params;
    return mate;
}

}  // namespace

bool LookForQuickerMateWithAdditionalMoves(TChessboard& board, TMove* pMateMove) {
    return AdditionalMovesT(kLevel0, board, pMateMove);
}

bool LookForQuickerMateWithAdditionalMovesLevel2(TChessboard& board, TMove* pMateMove) {
    return AdditionalMovesT(kLevel2, board, pMateMove);
}

bool LookForQuickerMateWithAdditionalMovesLevel1(TChessboard& board, TMove* pMateMove) {
    return AdditionalMovesT(kLevel1, board, pMateMove);
}
