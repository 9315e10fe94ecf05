// The DontLetKingMove and placed-bishop wrappers of the white-to-move node
// and the edge tests that choose them: one template per device over the
// node family (multithreading level, moves log).
#include <cstring>

#include "board/geometry.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_members.h"
#include "engine/mate/node_steps.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"

using namespace node_support;

namespace {

bool IsEdgeSquare(uint8_t s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }

// Returns the lowest-numbered bishop when there are several, so the result names the bishop only
// if the caller has checked that exactly one stands on the board.
uint8_t BlackBishopSquare(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_BISHOP) return s;
    return NO_SQUARE;
}

// The node with the black king kept on the edge: SH_KEEPKINGONTHEEDGE in its
// strict form (shown as SH_DONTLETKINGMOVE), with SH_AREKINGSNEAR too when
// White's force is light and reaches the king's zone. Only a mate counts.
template <uint8_t Level, bool Log>
int8_t DontLetKingMoveT(TChessboard& board) {
    const uint8_t* pc = board.m_aPieceCounts;
    // Light means no rook or queen and at most two bishops and knights together. The counts are
    // tested first, so the zone count is skipped for heavier forces.
    const bool light = pc[PC_WR] + pc[PC_WQ] == 0 && pc[PC_WB] + pc[PC_WN] <= 2 &&
                       CountWhiteFiguresReachingBlackKingZone(board) > 0;
    // The guard has to live until White() has answered; its destructor puts the mask, parameters
    // and strict flag back after the return value is formed.
    const node_support::TKingKeptOnEdge kept(board, light ? SH_AREKINGSNEAR : 0u);
    return TNodeFamily<Level, Log>::White(board, true) > 0 ? NODE_MATE : NODE_NO_MATE;
}

// The quicker-mate search each family asks first.
template <uint8_t Level>
bool QuickerMateFirst(TChessboard& board) {
    if constexpr (Level == 0) return LookForQuickerMate(board);
    if constexpr (Level == 1) return LookForQuickerMateInLoopAutoLevel1(board);
    return LookForQuickerMateInLoopAuto(board);
}

// One-colour play took the black bishop of the other colour off the board:
// the node is proved only when White mates with the bishop back on every
// empty square of that colour in turn.
template <uint8_t Level, bool Log>
bool BlackBishopPlacedT(TChessboard& board) {
    // The low two bits are cleared because the bishop is back in play, and the parameters are
    // computed again to match. The copy is taken after that, so each round starts without the mode
    // and the end has to put it back separately.
    const uint8_t mode = board.m_byOneColorPlay & 3;
    board.m_byOneColorPlay = static_cast<uint8_t>(board.m_byOneColorPlay & ~3u);
    board.m_nHeurParams = ComputeHeurParams(board);
    const TChessboard saved = board;
    const unsigned b = mode & 1u;
    bool proved = true;
    for (unsigned i = 0; i < 32 && proved; ++i) {
        board = saved;
        const unsigned rank = i / 4;
        // Walks the 32 squares of one colour, four to a rank. With b = 1, i = 0 gives a1 and i = 5
        // gives rank 1, file 2 * 1 + 1 = 3, which is d2; with b = 0, i = 0 gives b1.
        const unsigned file = 2 * (i % 4) + ((rank & 1) ? b : 1 - b);
        const uint8_t square = SquareOf(file, rank);
        // From and to are the same square, so code that reads the last move's target finds the
        // placed bishop there.
        board.m_LastMove = TMove{square, square, 0, 0};
        if (board.m_aBoard[square] != NO_PIECE) continue;
        board.m_aBoard[square] = BLACK_BISHOP;
        ++board.m_aPieceCounts[PC_BB];
        // The bishop stands where it gives no check of its own.
        if (board.m_chWhiteChecker >= 0 &&
            !board.IsSquareAttackedByBlackExceptKing(board.m_byWhiteKingFile, board.m_byWhiteKingRank))
            board.m_chWhiteChecker = -1;
        // A quicker mate settles this square and leaves proved true, so the loop goes on to the
        // next one. With two half-moves or fewer, or with zugzwang triangles, the full node is
        // asked directly.
        if (board.m_shPliesLeft > 2 && !(board.m_nHeuristics & SH_ZUGZWANGTRIANGLES) && QuickerMateFirst<Level>(board))
            continue;
        // One square without a mate is enough to fail: proved turns false and the loop condition
        // ends the walk.
        proved = TNodeFamily<Level, Log>::White(board, true) >= 1;
    }
    board = saved;
    // The copy was made with the mode bits cleared, so they are put back by hand, and the
    // parameters are computed again from the restored board.
    board.m_byOneColorPlay = static_cast<uint8_t>(board.m_byOneColorPlay | mode);
    board.m_nHeurParams = ComputeHeurParams(board);
    return proved;
}

}  // namespace

// True when Black's last move took the king from the inside to the edge, the material is small
// enough, and the king has no flight from there. The material tests come first and the flight test
// runs last.
bool IsBlackKingOnEdgeWithoutFlight(TChessboard& board) {
    if (!Context(board).m_bHeuristicsFallback || board.m_pParent == nullptr) return false;
    const TMove& last = board.m_LastMove;
    const uint8_t bk = board.BlackKingSquare();
    if (board.m_aBoard[last.m_byTo & 63] != BLACK_KING || (last.m_byTo & 63) != bk) return false;
    // The move must cross from inside to edge: g7 to h8 passes, while h7 to h8 fails because h7 is
    // already an edge square.
    if (IsEdgeSquare(last.m_byFrom) || !IsEdgeSquare(last.m_byTo)) return false;
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WQ] + pc[PC_BQ] + pc[PC_WR] + pc[PC_BR] > 0) return false;
    // Black has either a single bishop and no knight, or neither of them while one-colour play is
    // on. In the second case the bishop may have been taken off the board by that play.
    const bool oneBishop = pc[PC_BB] == 1 && pc[PC_BN] == 0;
    const bool none = pc[PC_BB] + pc[PC_BN] == 0 && (board.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                      (board.m_byOneColorPlay & 3) != 0;
    if (!oneBishop && !none) return false;
    // m_aWhiteBishopSquares is read below, so the tracked squares have to be valid, and with at
    // most one white bishop entry 0 is the one to compare.
    if (pc[PC_WB] > 1 || !board.m_bPieceSquaresTracked) return false;
    if (pc[PC_WB] == 1 && pc[PC_BB] == 1) {
        const uint8_t blackBishop = BlackBishopSquare(board);
        if (blackBishop != NO_SQUARE && SquareColour(blackBishop) == SquareColour(board.m_aWhiteBishopSquares[0]))
            return false;
    }
    return !HasBlackKingFlightFromSquare(board, board.m_byBlackKingFile, board.m_byBlackKingRank);
}

// The same idea one half-move later: n is the position after Black's king move and x the one after
// White's answer. Both parents must exist, since the black move is read from n and n must itself
// come from a move.
bool WasBlackKingDrivenToEdge(TChessboard& x) {
    const TChessboard* n = x.m_pParent;
    if (n == nullptr || n->m_pParent == nullptr || !Context(x).m_bHeuristicsFallback) return false;
    const TMove& blackMove = n->m_LastMove;
    const uint8_t bk = x.BlackKingSquare();
    if (bk != blackMove.m_byTo) return false;
    const int bf = blackMove.m_byFrom & 7, br = blackMove.m_byFrom >> 3;
    // The king must have started on files b to g and ranks 2 to 7, otherwise it was on the edge
    // before the move.
    if (bf < 1 || bf > 6 || br < 1 || br > 6) return false;

    const TMove& whiteMove = x.m_LastMove;
    const uint8_t wk = x.WhiteKingSquare();
    // This case is accepted before the material and edge tests. White's king has just stepped to
    // its first rank behind a black pawn and closed to distance two: king e1, pawn e2 and black
    // king e3 fit, although e3 is no edge square.
    if (whiteMove.m_byTo == wk && (wk >> 3) == 0 && x.m_aBoard[wk + 8] == BLACK_PAWN && KingDistance(wk, bk) == 2 &&
        KingDistance(n->WhiteKingSquare(), n->BlackKingSquare()) > 2 &&
        !HasBlackKingFlightFromSquare(x, x.m_byBlackKingFile, x.m_byBlackKingRank))
        return true;

    const uint8_t* pc = x.m_aPieceCounts;
    if (pc[PC_WR] + pc[PC_BR] + pc[PC_WQ] + pc[PC_BQ] > 0) return false;
    const int tf = blackMove.m_byTo & 7, tr = blackMove.m_byTo >> 3;
    // From here on the king's target has to be an edge square; a target inside both ranges 1 to 6
    // is rejected.
    if (tf >= 1 && tf <= 6 && tr >= 1 && tr <= 6) return false;
    const bool oneBishop = pc[PC_BB] == 1 && pc[PC_BN] == 0;
    const bool oneColour = pc[PC_BB] == 0 && pc[PC_BN] == 0 && (x.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                           (x.m_byOneColorPlay & 3);
    if (!oneBishop && !oneColour) return false;
    if (pc[PC_WB] >= 2 || !x.m_bPieceSquaresTracked) return false;
    // With one bishop on each side, the pattern holds only when they stand on squares of different
    // colours.
    if (pc[PC_BB] == 1 && pc[PC_WB] == 1) {
        uint8_t blackBishop = NO_SQUARE;
        for (uint8_t s = 0; s < 64; ++s)
            if (x.m_aBoard[s] == BLACK_BISHOP) blackBishop = s;
        if (blackBishop != NO_SQUARE && SquareColour(blackBishop) == SquareColour(x.m_aWhiteBishopSquares[0]))
            return false;
    }
    return !HasBlackKingFlightFromSquare(x, x.m_byBlackKingFile, x.m_byBlackKingRank);
}

// ------------------------------------------------------------ members

int8_t FindMateWithDontLetKingMove(TChessboard& board) { return DontLetKingMoveT<0, false>(board); }
// Level and Log are template arguments, so each name is its own instantiation and the choice costs
// nothing at run time.
int8_t FindMateWithDontLetKingMoveLogging(TChessboard& board) { return DontLetKingMoveT<0, true>(board); }
int8_t FindMateWithDontLetKingMoveLevel1(TChessboard& board) { return DontLetKingMoveT<1, false>(board); }
int8_t FindMateWithDontLetKingMoveLevel1Logging(TChessboard& board) { return DontLetKingMoveT<1, true>(board); }
int8_t FindMateWithDontLetKingMoveLevel2(TChessboard& board) { return DontLetKingMoveT<2, false>(board); }
int8_t FindMateWithDontLetKingMoveLevel2Logging(TChessboard& board) { return DontLetKingMoveT<2, true>(board); }

bool FindMateWithBlackBishopPlaced(TChessboard& board) { return BlackBishopPlacedT<0, false>(board); }
bool FindMateWithBlackBishopPlacedLogging(TChessboard& board) { return BlackBishopPlacedT<0, true>(board); }
bool FindMateWithBlackBishopPlacedLevel1(TChessboard& board) { return BlackBishopPlacedT<1, false>(board); }
bool FindMateWithBlackBishopPlacedLevel1Logging(TChessboard& board) { return BlackBishopPlacedT<1, true>(board); }
bool FindMateWithBlackBishopPlacedLevel2(TChessboard& board) { return BlackBishopPlacedT<2, false>(board); }
bool FindMateWithBlackBishopPlacedLevel2Logging(TChessboard& board) { return BlackBishopPlacedT<2, true>(board); }
