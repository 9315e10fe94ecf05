// Node features of the white-move analysis and its automatic white-king
// march: the march set-up chooses SH_DONTLETFIGUREUNBLOCK squares, lets
// White pass once and searches the queen lines that hold the black king,
// which calls the analysis again for the queen's moves (the nesting rule
// keeps that recursion one level deep).
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/black_mobility.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/king_flight.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/services.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }


// ---------------------------------------------------------------- step 5

// A capture of a black figure that is safe and keeps the initiative (a check
// or a mate-in-one threat).
bool HasSafeCaptureOfBlackFigureWithThreat(TChessboard& b) {
    // Each capture is played on a child board and tested there, so b itself is unchanged. The
    // first capture that survives the recapture tests and keeps a threat ends the search.
    TMove moves[kMoveRoom];
    const uint8_t n = core::detail::GenerateWhiteMoveList(b, moves);
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        if (!IsBlackFigure(b.m_aBoard[m.m_byTo])) continue;
        uint8_t made;
        TChessboard* a = PlayOnChild<Side::White>(b, m, made);
        if (!a) continue;
        const uint8_t t = m.m_byTo, tf = FileOf(t), tr = RankOf(t);
        const bool nextToKing = KingDistance(t, a->BlackKingSquare()) == 1;
        // With no check, or with the capturing piece itself giving it, every black piece may be
        // able to retake. The move is dropped if the king can take an undefended capturer beside
        // him or if another black piece can take it.
        if (a->m_chBlackChecker < 0 || a->m_chBlackChecker == t) {
            uint8_t capturer;
            if ((nextToKing && !a->IsSquareAttackedByWhite(tf, tr)) || a->FindBlackNonKingPieceCapturingOnSquare(tf, tr, &capturer))
                continue;
        } else if (nextToKing && !a->IsAttackedByWhiteWithSquareLifted(tf, tr, a->BlackKingSquare())) {
            // Here a different white piece gives the check, so only the king's recapture is
            // tested. His square is lifted for the test, so that a white line running through it
            // still counts as defending the capturer.
            continue;
        }
        if (a->m_chBlackChecker >= 0 || ThreatensMateInOne(*a)) return true;
    }
    return false;
}

// Undoes what SetUpKingMarch wrote: the flag, the count and both copies of the square list.
// keySquareSet limits the removal of SH_KEYSQUARE to the case where the set-up added it, so a key
// square given from outside survives. The parameters are recomputed last because they depend on
// the flags cleared above.
void ClearChosenDLFU(TChessboard& b, bool keySquareSet) {
    TSearchContext& ctx = *b.m_pSearchContext;
    b.m_nHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    if (keySquareSet) b.m_nHeuristics &= ~SH_KEYSQUARE;
    ctx.m_bDLFUSetByAnalysis = false;
    ctx.m_byDLFUCount = 0;
    for (int i = 0; i < 8; ++i) b.m_aDLFUBoardSquares[i] = ctx.m_aDLFUSquares[i] = NO_SQUARE;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Black queens are left out because the one caller compares material only when Black has none. A
// black rook and two pawns (7) against a white bishop and three pawns (6) counts as Black being
// ahead.
int BlackMaterial(const uint8_t* c) { return 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + c[PC_BP]; }
int WhiteMaterial(const uint8_t* c) { return 3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR] + 9 * c[PC_WQ] + c[PC_WP]; }

}  // namespace

namespace white_move_analysis {

// The outermost analysis sits exactly one above the base. An analysis started from within it
// counts higher and gets false, as does any node inside a quicker-mate or short-mate search.
bool IsMarchSetUpNestingOpen(const TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    return ctx.m_byWhiteMoveAnalysisNesting == ctx.m_byAnalyseNestingBase + 1 && ctx.m_byQuickerMateNesting == 0 &&
           ctx.m_byShortMateNesting == 0;
}

namespace {

// Fills the march fields of the frame with one of three results: a square in byWhiteKingMarch, an
// opening move in the from/to pair, or neither. The defaults are written first, so every early
// return leaves NO_SQUARE and 0/0 behind.
void ReadMarchMode(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    f.byWhiteKingMarch = NO_SQUARE;
    f.byMarchMoveFrom = f.byMarchMoveTo = 0;
    f.bKingMarch = (b.m_shBoardFlags & BF_KING_MARCH) != 0;
    if (!f.bKingMarch) return;
    const TSearchContext& ctx = *b.m_pSearchContext;
    // A valid key square that is not the black king's current square stops the measuring.
    if ((b.m_nHeuristics & SH_KEYSQUARE) && ctx.m_byKeySquare < 128 && ctx.m_byKeySquare != b.BlackKingSquare()) return;
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && !f.AtRoot()) return;
    // b has White to move, so p is the position after White's last move and p->m_pParent the one
    // before it. Both must exist before that move can be judged.
    if (const TChessboard* p = b.m_pParent; p && (p->m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && p->m_pParent) {
        const TMove& w = p->m_LastMove;
        // Equal from and to squares mark a pass. The capture test has to read the board before the
        // move, since on p the target square already holds the white piece. Taking a piece on a
        // listed square ends the march mode for this node.
        if (w.m_byFrom != w.m_byTo && p->m_pParent->m_aBoard[w.m_byTo] != NO_PIECE)
            for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i)
                if (p->m_pParent->m_aDLFUBoardSquares[i] == w.m_byTo) {
                    b.m_shBoardFlags = uint16_t(b.m_shBoardFlags & ~BF_KING_MARCH);
                    return;
                }
    }
    f.byWhiteKingMarch = MeasureWhiteKingMarch(b);
    if (f.byWhiteKingMarch != NO_SQUARE) return;
    uint8_t trapped[16];
    const uint8_t n = CountTrappedWhitePieces(b, trapped);
    const uint8_t wk = b.WhiteKingSquare();
    // The first trapped piece that yields a result decides, so the order of the list matters when
    // several would do.
    for (int i = 0; i < n; ++i) {
        const uint8_t s = trapped[i];
        // A trapped piece beside the white king that attacks his square can give a target square
        // directly. If either later test fails, the same piece is still tried below for an opening
        // move.
        if (KingDistance(s, wk) == 1 && DoesPieceAttackSquare(b, s, wk)) {
            const uint8_t r = FindSquareUnattackedByBlackInBox(b, wk, s);
            if (r != NO_SQUARE && IsWhiteKingMarchThroughSquare(b, s)) {
                f.byWhiteKingMarch = r;
                return;
            }
        }
        TMove opening{};
        if (FindWhiteMoveOpeningKingMarch(b, s, &opening)) {
            f.byMarchMoveFrom = opening.m_byFrom;
            f.byMarchMoveTo = opening.m_byTo;
            return;
        }
    }
}

// Step 5: the automatic march set-up of the first pass.
void SetUpKingMarch(TAnalysisFrame& f) {
    // The conditions run from flag and material tests to move generation and playing moves out,
    // and nothing is written until all of them have passed. Later writes touch the board, the
    // shared search context and the frame together, so they must be undone together too.
    TChessboard& b = f.board;
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* c = b.m_aPieceCounts;
    if (!(b.m_shBoardFlags & BF_CONSTRUCTED) || b.m_byPass != 1) return;
    // Squares that are already set are not replaced, and the context must allow the analysis to
    // choose its own.
    if ((b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !ctx.m_bApplyDLFUDynamically) return;
    if (!(b.m_nHeuristics & 0x84044)) return;
    if (c[PC_WR] + c[PC_WQ] > 2) return;
    // Black must have a queen or be strictly ahead in the remaining material; equality is not
    // enough.
    if (c[PC_BQ] == 0 && BlackMaterial(c) <= WhiteMaterial(c)) return;
    if (f.AtRoot() || b.m_chWhiteChecker >= 0) return;
    if (!IsMarchSetUpNestingOpen(b)) return;
    const TChessboard* root = ctx.m_pLineRootBoard;
    // The black king must have left the square he had at the root of the line. Without a line root
    // this test is skipped.
    if (root && root->BlackKingSquare() == b.BlackKingSquare()) return;
    if (!b.IsSquareAttackedByBlackExceptKing(b.m_byBlackKingFile, b.m_byBlackKingRank)) return;
    // If more black figures stand next to their king than in the parent position, the march test
    // is skipped; otherwise White's king must be able to march.
    const bool crowded = b.m_pParent && CountBlackFiguresNextToBlackKing(b) > CountBlackFiguresNextToBlackKing(*b.m_pParent);
    if (!crowded && !CanWhiteKingMarchToBlackKing(b, false)) return;
    const uint8_t bk = b.BlackKingSquare();
    // The king's own square is emptied while counting, so he does not shield the squares behind
    // him from a white line piece. Two or more flight squares end the set-up.
    if (WithSquareEmptied(b, bk, [&] { return CountBlackKingFlightSquares(b); }) > 1) return;
    if (HasSafeCaptureOfBlackFigureWithThreat(b)) return;
    uint8_t squares[8];
    const uint8_t n = ChooseDontLetFigureUnblockSquares(b, squares, true);
    if (n == 0) return;
    // One listed square is enough only if it holds the black queen. A single rook is refused,
    // while a rook and a knight together pass.
    if (b.m_aBoard[squares[0]] != BLACK_QUEEN && (n < 2 || !IsBlackRookOrQueenOnListedSquare(b.m_aBoard, n, squares)))
        return;
    SetDontLetFigureUnblockSquares(b, n, squares);
    b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    f.bDLFUChosen = true;
    ctx.m_bDLFUSetByAnalysis = true;
    bool keySquareSet = false;
    // The key square is added only after a black king move and only if none is set. It is the
    // king's present square, and a listed piece must attack it.
    if (b.m_aBoard[b.m_LastMove.m_byTo] == BLACK_KING && !(b.m_nHeuristics & SH_KEYSQUARE)) {
        const uint8_t s = FindMostValuableDLFUPiece(b);
        if (s != NO_SQUARE && DoesPieceAttackSquare(b, s, bk)) {
            b.m_nHeuristics |= SH_KEYSQUARE;
            ctx.m_byKeySquare = bk;
            keySquareSet = true;
            // Without white knights the list shrinks to this one piece, replacing the squares set
            // above.
            if (c[PC_WN] == 0) SetDontLetFigureUnblockSquares(b, 1, &s);  // KeepOnlyDLFUSquare
        }
    }
    b.m_nHeurParams = ComputeHeurParams(b);
    // Three outcomes follow. A possible march turns on the march mode, with the avoid squares
    // collected before the march is measured. If it can only be forced, the whole choice is taken
    // back. Otherwise the chosen squares stay without a march. The caller's optional flag is
    // raised only when the choice stays.
    if (CanWhiteKingMarchToBlackKing(b, true)) {
        b.m_shBoardFlags |= BF_KING_MARCH;
        f.bKingMarch = true;
        CollectKingMarchAvoidSquares(b);
        f.byWhiteKingMarch = MeasureWhiteKingMarch(b);
        if (f.pbDLFUChosen) *f.pbDLFUChosen = true;
    } else if (CanForceWhiteKingMarch(b, 1)) {
        ClearChosenDLFU(b, keySquareSet);
        f.bDLFUChosen = false;
    } else if (f.pbDLFUChosen) {
        *f.pbDLFUChosen = true;
    }
}

// Returns 1, 0 or -1. Anything but a single white queen without other figures gives 0; white pawns
// are allowed.
int8_t QueenEndingState(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    const uint8_t* c = b.m_aPieceCounts;
    if (!(c[PC_WQ] == 1 && c[PC_WR] + c[PC_WB] + c[PC_WN] == 0)) return 0;
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    // True for every black force except a lone bishop or knight. Such endings never give 1, only
    // -1 or 0. The code below therefore deals with no black figure or a single minor piece.
    if (figures >= 1 && (figures >= 2 || c[PC_BQ] + c[PC_BR] > 0)) {
        const uint8_t* unlisted = b.m_pSearchContext->m_aRootFreeBlackFigures;
        const bool any = unlisted[0] | unlisted[1] | unlisted[2] | unlisted[3];
        return (any && CountMobileBlackPieces(b, false) < 2 && FindAdvancingBlackPawn(b) != NO_SQUARE) ? int8_t(-1)
                                                                                                            : int8_t(0);
    }
    const int around = CountBlackPiecesAroundSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
    const bool offEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) != 0;
    const uint8_t bk = b.BlackKingSquare();
    const bool corner = bk == 0 || bk == 7 || bk == 56 || bk == 63;
    // With offEdge set, up to two pieces around the king are accepted. Without it at most one is,
    // and the king must not be in a corner: one neighbour on e1 gives 1, one neighbour on a1 goes
    // on to the later tests.
    if (around < 3 && (offEdge || (around < 2 && !corner))) return 1;
    bool pawnHigh = false;
    // Squares 48 to 63 are the two top ranks, so in practice this looks for a white pawn on the
    // seventh.
    for (int s = 48; s < 64; ++s) pawnHigh = pawnHigh || b.m_aBoard[s] == WHITE_PAWN;
    if (KingDistance(b.WhiteKingSquare(), bk) > 3 && analysis::CountWhitePawnsNearBlackKing(b) == 0 && !pawnHigh) return 1;
    // With offEdge set, fewer than three neighbours have already returned 1 above, so this line
    // adds exactly the case of three.
    return (c[PC_WP] == 0 && offEdge && around <= 3) ? 1 : 0;
}

// Matches a black king on the a- or h-file with one bishop directly above him and the lone white
// queen higher on that file, White's king two steps away. Example: king h1, bishop h2, queen h8,
// white king f2. It is a cheap filter before IsBishopBarrierWin.
bool IsBishopBarrierPattern(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] != 1 || b.m_chWhiteChecker >= 0 || c[PC_BB] == 0) return false;
    // The queen's square is read from the tracked field just below, so tracking must be on.
    if (c[PC_WP] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 0 || !b.m_bPieceSquaresTracked) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank, q = b.m_byWhiteQueenSquare;
    if ((kf != 0 && kf != 7) || q > 63 || FileOf(uint8_t(q)) != kf || RankOf(uint8_t(q)) < kr) return false;
    if (KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) != 2) return false;
    int last = -1;
    for (int r = kr + 1; r < RankOf(uint8_t(q)); ++r) {
        const uint8_t s = SquareOf(unsigned(kf), unsigned(r));
        if (b.m_aBoard[s] == NO_PIECE) continue;
        if (b.m_aBoard[s] != BLACK_BISHOP) return false;
        last = s;
    }
    // The last bishop found is the one nearest the queen. Requiring it to touch the king rules out
    // a second bishop further up, and an empty file leaves last at -1 and fails.
    return last >= 0 && KingDistance(uint8_t(last), b.BlackKingSquare()) == 1;
}

}  // namespace

// The order of the steps matters: ReadMarchMode resets the march fields, and SetUpKingMarch may
// then fill them and change the heuristics of the board, so the later steps see the final
// settings.
void ComputeNodeFeatures(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    const uint8_t* c = b.m_aPieceCounts;
    const TSearchContext& ctx = *b.m_pSearchContext;
    // Step 1: key figure, pass and move number.
    if (b.m_nHeuristics & SH_KEYWHITEFIGURE) FindKeyWhiteFigureLine(b, f.aKeyFigure);
    // The range test comes first because the key figure may hold no valid square.
    f.bKeyFigureAttacked = f.aKeyFigure[0] < 64 && b.IsSquareAttackedByBlack(FileOf(f.aKeyFigure[0]), RankOf(f.aKeyFigure[0]));
    f.bSafeMode = b.m_byPass >= 2 || node_support::SafeMode(b);
    // Two plies make one move: with 9 plies in total and 7 left, (9 - 7) / 2 + 1 gives move 2.
    f.shMoveNumber = int16_t((b.m_shPliesTotal - b.m_shPliesLeft) / 2 + 1);
    // Step 2: stored hints.
    f.pHints = ProblemMoveHints(b);
    f.bHintsForMove = false;
    // The map must not be empty, since its last key is read next. That key is the highest move
    // number with hints, and later moves get none unless the hints cover all moves.
    if (f.pHints && !f.pHints->m_mapHints.empty() && ctx.m_byQuickerMateNesting == 0)
        f.bHintsForMove = f.pHints->m_bHintsForAllMoves || f.shMoveNumber <= f.pHints->m_mapHints.rbegin()->first;
    f.byHintLevel = f.bHintsForMove ? uint8_t(f.pHints->m_byHintMaxLetters + 1)
                                    : uint8_t((b.m_shSearchFlags & int16_t(0x8000)) && ctx.m_byQuickerMateNesting == 0 ? 1 : 0);
    f.bHintApplied = false;
    // Step 3: the march mode.
    ReadMarchMode(f);
    // Step 4: material.
    f.nWhiteQueens = c[PC_WQ];
    uint8_t queenOnlyChecker = 0;
    // A trapped queen is taken off nWhiteQueens while White is in check, but nWhiteFigures below
    // still counts every queen.
    if (c[PC_WQ] && b.m_chWhiteChecker >= 0 && (b.m_shSearchFlags & 0x2) && (b.m_shSearchFlags & 0x4) && IsWhiteQueenTrapped(b, &queenOnlyChecker))
        --f.nWhiteQueens;
    f.nWhiteFigures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    f.nBlackFigures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    // Step 5: the automatic march set-up.
    SetUpKingMarch(f);
    // Step 6: the queen-ending state.
    f.chQueenEndingState = QueenEndingState(f);
    // Step 7: the pawn endings.
    f.chLockedPawns = 255;
    const int8_t pawnClass = int8_t(ClassifyPawnEnding(b, NO_SQUARE));
    // A negative class means undecided. It is kept in this flag and stored as class 0, so readers
    // of the class must look at the flag to tell the two apart.
    f.bPawnEndingUnclear = pawnClass < 0;
    f.chPawnEndingClass = pawnClass < 0 ? 0 : pawnClass;
    f.bBishopBarrier = IsBishopBarrierPattern(b) && IsBishopBarrierWin(b);
    f.bLoneFigureWin = CanWhiteWinLoneBlackFigure(b);
    f.bRookPawnPattern = f.bPawnEndingUnclear && IsRookAndPawnAgainstPawnsPattern(b);
    (void)Abs;
}

}  // namespace white_move_analysis

// ---------------------------------------------------------------- king-march avoid squares

namespace {

// A node of the line tree: the move and the lines that follow it.
struct TMoveNode {
    TMove move;
    // Each node owns its subtree through pointers, so a child list being filled by a deeper call
    // keeps its address when the vector around it grows.
    std::vector<std::unique_ptr<TMoveNode>> children;
};
using TMoveNodes = std::vector<std::unique_ptr<TMoveNode>>;

// Drops a line that failed, with everything below it, so that the tree keeps only lines that
// worked. Only the from and to squares are compared.
void RemoveMoveNodeBySquares(TMoveNodes& nodes, const TMove& m) {
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&](const std::unique_ptr<TMoveNode>& n) {
                                   return n->move.m_byFrom == m.m_byFrom && n->move.m_byTo == m.m_byTo;
                               }),
                nodes.end());
}

// Compares the pieces on the 64 squares only; side to move, plies left and flags may differ.
bool SameSquares(const TChessboard& a, const TChessboard& b) { return std::equal(a.m_aBoard, a.m_aBoard + 64, b.m_aBoard); }

// White passes on a copy in the next slot (null when White is in check).
TChessboard* WhitePass(TChessboard& b) {
    if (b.m_chWhiteChecker >= 0) return nullptr;
    TChessboard* p = PrepareChild(b);
    if (!p) return nullptr;
    const uint8_t wk = p->WhiteKingSquare();
    // A move from the king's square to itself is the mark of a pass, which ReadMarchMode and
    // CollectBlackReachSquares recognise by equal squares.
    p->m_LastMove = TMove{wk, wk, 0, 0};
    --p->m_shPliesLeft;
    // The index is the ply count before the decrement: going from 17 to 16 plies left clears entry
    // 17.
    p->m_pSearchContext->m_aSlotDepth[p->m_shPliesLeft + 1] = 0;
    return p;
}

// The white queen stands safe: not attacked, or defended against the king
// and out of reach of every other black piece.
bool IsQueenSafe(TChessboard& b, uint8_t q) {
    const uint8_t f = FileOf(q), r = RankOf(q);
    if (!b.IsSquareAttackedByBlack(f, r)) return true;
    uint8_t capturer;
    if (b.FindBlackNonKingPieceCapturingOnSquare(f, r, &capturer)) return false;
    return !(KingDistance(q, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(f, r));
}

// The two searches call each other, one ply at a time. White's side needs one move that works,
// Black's side needs an answer to every king move.
bool SearchKingMarchLinesBlack(TChessboard& p, int d, TMoveNodes& nodes, const TChessboard& ref, bool kingMove, bool queenSafety);

bool SearchKingMarchLines(TChessboard& p, int d, TMoveNodes& nodes, const TChessboard& ref, bool /*kingMove*/,
                          bool queenSafety) {
    if (d <= 0) return false;
    // The line has succeeded once the pieces stand as in ref again, which means the king has been
    // driven back.
    if (SameSquares(p, ref)) return true;
    const int queen = WhiteQueenSquareOf(p);
    if (queen < 0) return false;
    // The pass is a line of the tree like any queen move: the reach squares
    // are collected along it too.
    if (queenSafety && IsQueenSafe(p, uint8_t(queen)))
        if (TChessboard* pass = WhitePass(p)) {
            // After a pass the goal changes: the passed position itself becomes the one to return
            // to. Queen safety is switched off below it, so a line contains at most one such pass.
            nodes.push_back(std::make_unique<TMoveNode>(TMoveNode{pass->m_LastMove, {}}));
            if (SearchKingMarchLinesBlack(*pass, d - 1, nodes.back()->children, *pass, true, false)) return true;
            RemoveMoveNodeBySquares(nodes, pass->m_LastMove);
        }
    TMove moves[kMoveRoom];
    uint8_t n = p.GenerateWhitePieceMoves(uint8_t(queen), moves);
    // Holds only at the first level, since the search starts with 11. The analysis may shorten the
    // list, and a mate it finds ends the search with no line recorded.
    if (d > 10) {
        bool mate = false;
        uint8_t marked = 0;
        n = AnalyseWhiteMoves(p, n, moves, &mate, &marked, false, nullptr);
        if (mate) return true;
    }
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool takesQueen = p.m_aBoard[m.m_byTo] == BLACK_QUEEN;
        uint8_t made;
        TChessboard* a = PlayOnChild<Side::White>(p, m, made);
        if (!a) continue;
        if (takesQueen && IsQueenSafe(*a, m.m_byTo)) return true;
        // At the last level the black search would get depth 0 and fail, so a forced return is
        // tested here: a check with a single legal reply that restores ref succeeds.
        if (d == 1 && a->m_chBlackChecker >= 0) {
            TMove evasions[kMoveRoom];
            uint8_t e = a->GenerateBlackCheckEvasions(evasions);
            e = a->FilterLegalBlackMoves(evasions, e);
            if (e == 1) {
                uint8_t result;
                TChessboard* back = PlayOnChild<Side::Black>(*a, evasions[0], result);
                if (back && SameSquares(*back, ref)) return true;
            }
        }
        // The node is added before the search so that the deeper calls have a child list to fill;
        // it is removed again if the line fails.
        nodes.push_back(std::make_unique<TMoveNode>(TMoveNode{m, {}}));
        if (SearchKingMarchLinesBlack(*a, d - 1, nodes.back()->children, ref, true, queenSafety)) return true;
        RemoveMoveNodeBySquares(nodes, m);
    }
    return false;
}

// Mate in one is tried at every depth, mate in two only from depth 4 up and within the plies the
// position has left.
bool IsAnsweredByMate(TChessboard& a, int d) {
    if (IsMateInOne(a)) return true;
    if (d < 4) return false;
    if (a.m_shPliesLeft <= 1) return IsMateInOne(a);
    if (a.m_shPliesLeft <= 3) return IsMateInTwo(a);
    TChessboard* copy = PrepareChild(a);
    if (!copy) return false;
    *copy = a;
    // Three plies are White's move, Black's reply and the mate. The limit is set on a copy, so the
    // caller's position keeps its own count.
    copy->m_shPliesLeft = 3;
    return IsMateInTwo(*copy);
}

bool SearchKingMarchLinesBlack(TChessboard& p, int d, TMoveNodes& nodes, const TChessboard& ref, bool /*kingMove*/,
                               bool queenSafety) {
    if (d <= 0) return false;
    TMove moves[kMoveRoom];
    uint8_t n = p.GenerateBlackKingMoves(p.m_byBlackKingFile, p.m_byBlackKingRank, moves);
    n = p.FilterLegalBlackMoves(moves, n);
    // Only king moves are considered. A king without a legal move counts as held, whether or not
    // he is in check.
    if (n == 0) return true;
    // A king on the top rank with a white pawn directly below him also counts as held. The
    // subtraction stays on the board because his rank is 7.
    if (p.m_byBlackKingRank == 7 && p.m_aBoard[p.BlackKingSquare() - 8] == WHITE_PAWN) return true;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(p, moves[i], result);
        if (result == MOVE_REFUSED) continue;
        // One reply that escapes or is pruned refutes the whole node, not just that move.
        if (IsEscape(result) || PruneBySpecialHeuristics(*a) != 0) return false;
        if (IsAnsweredByMate(*a, d)) continue;
        nodes.push_back(std::make_unique<TMoveNode>(TMoveNode{moves[i], {}}));
        // Passing stays allowed further down only while the king has had a single legal move at
        // each step.
        if (SearchKingMarchLines(*a, d - 1, nodes.back()->children, ref, true, queenSafety && n == 1)) continue;
        RemoveMoveNodeBySquares(nodes, moves[i]);
        return false;
    }
    return true;
}

// Replays the tree from p and gathers squares black pieces can reach after White's moves. Every
// sibling starts from a fresh child of p, and the recursion goes on from the child with the move
// made.
void CollectBlackReachSquares(TChessboard& p, const TMoveNodes& nodes, TSquareList& list) {
    for (const auto& node : nodes) {
        TChessboard* c = PrepareChild(p);
        if (!c) return;
        TMove m = node->move;
        const bool white = p.IsWhiteToMove();
        if (m.m_byFrom == m.m_byTo) {
            if ((white ? p.m_chWhiteChecker : p.m_chBlackChecker) >= 0) continue;
            c->m_LastMove = m;
            --c->m_shPliesLeft;
            c->m_pSearchContext->m_aSlotDepth[c->m_shPliesLeft + 1] = 0;
        } else if ((white ? MakeWhiteMove(*c, m) : MakeBlackMove(*c, m, false)) == MOVE_REFUSED) {
            continue;
        }
        // Squares are gathered only with Black to move and not in check, when his other pieces are
        // free to go there.
        if (white && c->m_chBlackChecker < 0) {
            const uint8_t bk = c->BlackKingSquare();
            for (int j = 0; j < 64; ++j) {
                if (j == bk || list.Contains(uint8_t(j))) continue;
                uint8_t reach[24];
                const uint8_t r = ListBlackNonKingPiecesReachingSquare(*c, FileOf(j), RankOf(j), reach);
                bool add = false;
                for (int k = 0; k < r && !add; ++k) {
                    // The mask reduces the entry to a square number. Pawns count only within two
                    // steps of their king, so a pawn three steps away adds nothing, while any
                    // other piece does.
                    const uint8_t s = reach[k] & 63;
                    add = c->m_aBoard[s] != BLACK_PAWN || KingDistance(s, bk) <= 2;
                }
                // Squares more than three steps from the king are also added when a black move
                // could guard them, under the same rule for pawns.
                if (!add && KingDistance(uint8_t(j), bk) > 3) {
                    TMove guards[kMoveRoom];
                    const uint8_t g = CollectOtherBlackMovesToGuardSquare(*c, FileOf(j), RankOf(j), guards, NO_SQUARE);
                    for (int k = 0; k < g && !add; ++k) {
                        const uint8_t s = guards[k].m_byFrom;
                        add = !(c->m_aBoard[s] == BLACK_PAWN && KingDistance(s, bk) > 2);
                    }
                }
                if (add) list.AddUnique(uint8_t(j));
            }
        }
        CollectBlackReachSquares(*c, node->children, list);
    }
}

}  // namespace

void CollectKingMarchAvoidSquares(TChessboard& b) {
    TSearchContext& ctx = *b.m_pSearchContext;
    // The count is cleared before any test, so every early return leaves an empty list instead of
    // one from an earlier node.
    ctx.m_byWhiteKingAvoidCount = 0;
    // The pass, the king's reply and the 11 search levels already make 13 plies, so short
    // remaining lines are left out. The search also needs a white queen.
    if (b.m_shPliesLeft <= 16 || b.m_aPieceCounts[PC_WQ] == 0) return;
    TChessboard* pass = WhitePass(b);
    if (!pass) return;
    TMove moves[kMoveRoom];
    uint8_t n = pass->GenerateBlackPieceMoves(pass->BlackKingSquare(), moves);
    n = pass->FilterLegalBlackMoves(moves, n);
    // The method applies only when the pass leaves the king exactly one legal move.
    if (n != 1) return;
    uint8_t result;
    TChessboard* after = PlayOnChild<Side::Black>(*pass, moves[0], result);
    if (!after || IsEscape(result)) return;
    TMoveNodes tree;
    // b is the position to return to: White passes, the king steps away, and the queen must force
    // him back. Without such a line the list stays empty.
    if (!SearchKingMarchLines(*after, 11, tree, b, true, true)) return;
    TSquareList squares;
    squares.Clear();
    // The tree's lines start from the position after the king's one move.
    CollectBlackReachSquares(*after, tree, squares);
    for (int i = 0; i < squares.m_byCount && ctx.m_byWhiteKingAvoidCount < 64; ++i) {
        const uint8_t s = squares.m_aSquares[i];
        bool known = false;
        for (int k = 0; k < ctx.m_byWhiteKingAvoidCount; ++k) known = known || ctx.m_aWhiteKingAvoidSquares[k] == s;
        if (!known) ctx.m_aWhiteKingAvoidSquares[ctx.m_byWhiteKingAvoidCount++] = s;
    }
}
