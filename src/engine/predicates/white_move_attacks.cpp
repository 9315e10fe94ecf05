// Can White, to move, bring one more attacker onto a square with a single
// move of a piece other than the king: a piece going to a square from which
// it sees the target, or a piece stepping off a line so that a white line
// piece behind it does. Reads only (trial placements are put back).
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/free_to_capture.h"
#include "board/lifted_piece.h"
#include "board/detail/rules.h"
#include "engine/predicates/pin_lines.h"
#include "engine/predicates/white_move_attacks.h"
#include "engine/predicates/move_trials.h"

using namespace core::detail;

namespace {

constexpr int kDirections[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }

// e sees t along an empty file, rank or diagonal (of the kinds asked for).
bool SeesAlongLine(const TChessboard& b, int e, int t, bool straight, bool diagonal) {
    if (e == t) return false;
    const int df = (t & 7) - (e & 7), dr = (t >> 3) - (e >> 3);
    if (!IsOnSliderLine(df, dr, straight, diagonal)) return false;
    return IsPathClear(b, e, t);
}

// A line piece on s walks along its directions (empty squares, and a black
// piece that ends the walk); some square it may go to sees t.
bool LinePieceReachesViewpoint(const TChessboard& b, int s, int t, bool straight, bool diagonal) {
    for (int i = 0; i < 8; ++i) {
        const bool isDiagonal = i < 4;
        if (isDiagonal ? !diagonal : !straight) continue;
        const int df = kDirections[i][0], dr = kDirections[i][1];
        for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
            const int e = SquareOf(f, r);
            if (IsWhite(b.m_aBoard[e])) break;
            if (IsWhitePieceFreeToCapture(b, s, e) && SeesAlongLine(b, e, t, straight, diagonal)) return true;
            if (IsBlack(b.m_aBoard[e])) break;
        }
    }
    return false;
}

bool RookReachesViewpoint(const TChessboard& b, int s, int t) {
    const int sf = s & 7, sr = s >> 3, tf = t & 7, tr = t >> 3;
    if (sf == tf || sr == tr) {
        // Exactly one piece between, and black: taking it opens the line.
        int between = -1, count = 0;
        const int df = SignOf(tf - sf), dr = SignOf(tr - sr);
        for (int f = sf + df, r = sr + dr; f != tf || r != tr; f += df, r += dr)
            if (b.m_aBoard[SquareOf(f, r)]) between = SquareOf(f, r), ++count;
        return count == 1 && IsBlack(b.m_aBoard[between]) && IsWhitePieceFreeToCapture(b, s, between);
    }
    for (const int corner : {SquareOf(sf, tr), SquareOf(tf, sr)}) {
        if (IsWhite(b.m_aBoard[corner]) || !IsPathClear(b, s, corner)) continue;
        if (IsWhitePieceFreeToCapture(b, s, corner) && SeesAlongLine(b, corner, t, true, false)) return true;
    }
    return false;
}

bool KnightReachesViewpoint(const TChessboard& b, int s, int t) {
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int e = s + KnightJumpRows[cls][i];
        if (IsWhite(b.m_aBoard[e])) continue;
        const int adf = std::abs((e & 7) - (t & 7)), adr = std::abs((e >> 3) - (t >> 3));
        if (adf * adr == 2 && IsWhitePieceFreeToCapture(b, s, e)) return true;
    }
    return false;
}

// The pawn lands diagonally below t by a push, a double push or a capture.
bool PawnReachesViewpoint(const TChessboard& b, int s, int t) {
    const int sf = s & 7, sr = s >> 3, tf = t & 7, tr = t >> 3;
    if (tr < 3 || std::abs(sf - tf) > 2) return false;
    auto go = [&](int e) { return IsWhitePieceFreeToCapture(b, s, e); };
    const int files = std::abs(sf - tf);
    if (files == 1 && sr == tr - 2 && b.m_aBoard[s + 8] == NO_PIECE) return go(s + 8);
    if (files == 1 && sr == 1 && tr == 4 && b.m_aBoard[s + 8] == NO_PIECE && b.m_aBoard[s + 16] == NO_PIECE)
        return go(s + 16);
    if (files == 0 && sr == tr - 2) {
        for (const int side : {-1, 1})
            if (OnBoard(sf + side, sr + 1) && IsBlack(b.m_aBoard[SquareOf(sf + side, sr + 1)]) &&
                go(SquareOf(sf + side, sr + 1)))
                return true;
    }
    if (files == 2 && sr == tr - 2) {
        const int e = SquareOf((sf + tf) / 2, sr + 1);
        if (IsBlack(b.m_aBoard[e]) && go(e)) return true;
    }
    return false;
}

// A pawn on the seventh rank promotes onto a square that reaches t (the
// pawn's own square counted as empty).
bool PromotionReachesTarget(TChessboard& b, int s, int t) {
    if ((s >> 3) != 6) return false;
    const int sf = s & 7;
    for (const int side : {0, -1, 1}) {
        if (!OnBoard(sf + side, 7)) continue;
        const int p = SquareOf(sf + side, 7);
        const bool possible = side == 0 ? b.m_aBoard[p] == NO_PIECE : IsBlack(b.m_aBoard[p]);
        if (!possible || p == t || !IsWhitePieceFreeToCapture(b, s, p)) continue;
        if (IsPathClearWithSquareLifted(b, uint8_t(s), uint8_t(p), uint8_t(t))) return true;
    }
    return false;
}

// A bishop (diagonal steps) or a rook (straight steps) steps aside onto a
// neighbour square without a white man, free to go there.
bool StepsAside(const TChessboard& b, int s, bool diagonalSteps) {
    const int sf = s & 7, sr = s >> 3;
    for (const auto& d : kDirections) {
        if ((d[0] != 0 && d[1] != 0) != diagonalSteps || !OnBoard(sf + d[0], sr + d[1])) continue;
        const int e = SquareOf(sf + d[0], sr + d[1]);
        if (!IsWhite(b.m_aBoard[e]) && IsWhitePieceFreeToCapture(b, s, e)) return true;
    }
    return false;
}

// The piece on s stands between t and a white line piece of the line's kind:
// one of its moves leaves the line (or leaves the stretch between s and t).
bool UncoversAttack(TChessboard& b, int s, int t) {
    const uint8_t code = b.m_aBoard[s];
    if (code == WHITE_QUEEN) return false;
    const int sf = s & 7, sr = s >> 3, tf = t & 7, tr = t >> 3;
    const int df = sf - tf, dr = sr - tr;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = std::abs(df) == std::abs(dr);
    if ((!straight && !diagonal) || !IsPathClear(b, s, t)) return false;
    const int sdf = SignOf(df), sdr = SignOf(dr);
    const uint8_t* pc = b.m_aPieceCounts;
    // A rook on a file or rank of t, and a bishop on a diagonal, are their
    // kind rules' business.
    const uint8_t ownKind = straight ? WHITE_ROOK : WHITE_BISHOP;
    const bool behind = straight ? pc[PC_WR] + pc[PC_WQ] > 0 && b.IsWhiteRookOrQueenOnRay(sf, sr, sdf, sdr)
                                 : pc[PC_WB] + pc[PC_WQ] > 0 && b.IsWhiteBishopOrQueenOnRay(sf, sr, sdf, sdr);
    if (code == ownKind || !behind) return false;
    if (code == (straight ? WHITE_BISHOP : WHITE_ROOK)) return StepsAside(b, s, straight);
    TMove moves[32];
    const uint8_t n = b.GenerateWhitePieceMoves(uint8_t(s), moves);
    for (uint8_t i = 0; i < n; ++i) {
        const int e = moves[i].m_byTo;
        const bool leaves = straight ? (df == 0 ? (e & 7) != sf : (e >> 3) != sr)
                                     : !IsSquareBetween(uint8_t(e), uint8_t(s), uint8_t(t));
        if (leaves && IsWhitePieceFreeToCapture(b, s, e)) return true;
    }
    return false;
}

// A pinned pawn that can still move along its pin is not frozen.
bool IsFrozen(const TChessboard& b, int s) {
    const int sf = s & 7, sr = s >> 3;
    if (b.m_aBoard[s] == WHITE_PAWN) {
        const int kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
        if (sf == kf && sr < 7 && b.m_aBoard[s + 8] == NO_PIECE) return false;
        if (sr == kr + 1 && sf == kf - 1 && (kf == 1 || (sf > 0 && sr < 7 && IsBlack(b.m_aBoard[s + 7]))))
            return false;
        if (sr == kr + 1 && sf == kf + 1 && (kf == 6 || (sf < 7 && sr < 7 && IsBlack(b.m_aBoard[s + 9]))))
            return false;
    }
    return b.IsWhitePieceFrozenByPin(uint8_t(sf), uint8_t(sr));
}

}  // namespace

bool HasWhiteMoveAttackingSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const int t = SquareOf(file, rank);
    const bool inCheck = board.m_chWhiteChecker >= 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!IsWhite(code) || code == WHITE_KING || s == t) continue;
        if (IsFrozen(board, s)) continue;
        if (inCheck) {
            TMove moves[32];
            const uint8_t n = board.FilterLegalWhiteMoves(moves, board.GenerateWhitePieceMoves(uint8_t(s), moves));
            for (uint8_t i = 0; i < n; ++i)
                if (DoesMoveAttackSquare(board, moves[i], uint8_t(t))) return true;
            continue;
        }
        bool found = false;
        switch (code) {
        case WHITE_KNIGHT: found = KnightReachesViewpoint(board, s, t); break;
        case WHITE_BISHOP: found = LinePieceReachesViewpoint(board, s, t, false, true); break;
        case WHITE_QUEEN: found = LinePieceReachesViewpoint(board, s, t, true, true); break;
        case WHITE_ROOK: found = RookReachesViewpoint(board, s, t); break;
        case WHITE_PAWN: found = PawnReachesViewpoint(board, s, t) || PromotionReachesTarget(board, s, t); break;
        default: break;
        }
        if (found || UncoversAttack(board, s, t)) return true;
    }
    return false;
}
