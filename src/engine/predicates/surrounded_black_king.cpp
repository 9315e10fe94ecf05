// Whether White has a double check after which the black king keeps at
// most two flight squares, and at most two again wherever it steps. A double
// check needs a discovered one, so only the white men that mask a white line
// piece aimed at the king are moved.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/surrounded_black_king.h"

using namespace core::detail;

namespace {

constexpr int kPieceMoveRoom = 64;
constexpr int kDirections[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};

// A white man that masks a line piece, with the kind of line it masks.
struct TMasker {
    uint8_t square;
    bool straight;
};

// The pawn on p can take onto a square diagonally next to the king standing
// two ranks above it: a black man there, or an en-passant capture.
bool HasPawnCaptureBesideKing(TChessboard& b, int p) {
    const int pf = p & 7, pr = p >> 3, kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if (kr != pr + 2 || pr + 1 > 7) return false;
    for (int tf : {pf - 1, pf + 1}) {
        if (tf < 0 || tf > 7 || std::abs(tf - kf) != 1) continue;
        const int t = SquareOf(tf, pr + 1);
        if ((b.m_aBoard[t] & COLOUR_BLACK) && IsMovePinLegal<Side::White>(b, p, t)) return true;
        const TMove& last = b.m_LastMove;
        const int victim = SquareOf(tf, pr);
        if (pr == 4 && b.m_pParent && b.m_aBoard[victim] == BLACK_PAWN && last.m_byTo == victim &&
            last.m_byFrom == SquareOf(tf, 6) && b.m_aBoard[t] == NO_PIECE &&
            !b.IsPinnedToWhiteKingWithSquareLifted(uint8_t(pf), uint8_t(pr), uint8_t(tf), uint8_t(pr + 1),
                                                   uint8_t(victim)))
            return true;
    }
    return false;
}

// The white man first met from the black king in direction d masks a
// white line piece behind it, and is of a kind whose move can uncover it.
bool FindMasker(TChessboard& b, const int (&d)[2], TMasker& out) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int first = FirstOccupied(b, kf, kr, d[0], d[1]);
    if (first < 0 || !(b.m_aBoard[first] & COLOUR_WHITE)) return false;
    const int behind = FirstOccupied(b, first & 7, first >> 3, d[0], d[1]);
    const bool straight = d[0] == 0 || d[1] == 0;
    const uint8_t mask = straight ? WHITE_ROOK : WHITE_BISHOP;
    if (behind < 0 || (b.m_aBoard[behind] & mask) != mask) return false;
    const uint8_t code = b.m_aBoard[first];
    bool qualifies = false;
    switch (code) {
    case WHITE_KNIGHT:
    case WHITE_ROOK:
    case WHITE_QUEEN: qualifies = true; break;
    case WHITE_BISHOP: qualifies = !straight || SquareColour(first) == SquareColour(b.BlackKingSquare()); break;
    case WHITE_PAWN:
        qualifies = (first >> 3) == 6 || (!(d[1] == 0) && HasPawnCaptureBesideKing(b, first));
        break;
    default: break;  // the white king never masks
    }
    if (!qualifies) return false;
    out = TMasker{uint8_t(first), straight};
    return true;
}

// The piece of `code` on `to` attacks the black king along its own kind of
// line, `from` (the square it leaves) counting as empty.
bool ChecksByItself(const TChessboard& b, uint8_t code, int from, int to) {
    const int k = b.BlackKingSquare();
    const int fd = (k & 7) - (to & 7), rd = (k >> 3) - (to >> 3);
    if (to == k) return false;
    const bool straight = fd == 0 || rd == 0, diagonal = std::abs(fd) == std::abs(rd);
    if (!((straight && (code & KIND_ROOK)) || (diagonal && (code & KIND_BISHOP)))) return false;
    const int step = SignOf(rd) * 8 + SignOf(fd);
    for (int s = to + step; s != k; s += step)
        if (b.m_aBoard[s] && s != from) return false;
    return true;
}

uint8_t FlightsWithKingLifted(TChessboard& b) {
    return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); });
}

}  // namespace

bool IsBlackKingSurroundedAfterDoubleCheck(TChessboard& board) {
    if (board.m_chWhiteChecker == 64) return false;
    if (!board.m_aPieceCounts[PC_WQ] && !board.m_aPieceCounts[PC_WR] && !board.m_aPieceCounts[PC_WB]) return false;

    TMasker maskers[8];
    int count = 0;
    for (const auto& d : kDirections) {
        TMasker m{};
        if (!FindMasker(board, d, m)) continue;
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i) listed = maskers[i].square == m.square;
        if (!listed) maskers[count++] = m;
    }

    TMoveList candidates;
    candidates.m_bUnique = true;
    for (int i = 0; i < count; ++i) {
        const uint8_t s = maskers[i].square, code = board.m_aBoard[s];
        // A man moving along the kind of line it masks cannot uncover it;
        // only its own checks give the double check then.
        const bool ownLineOnly = code == WHITE_QUEEN || (code == WHITE_BISHOP && !maskers[i].straight) ||
                                 (code == WHITE_ROOK && maskers[i].straight);
        TMove moves[kPieceMoveRoom];
        const uint8_t n = board.GenerateWhitePieceMoves(s, moves);
        for (uint8_t j = 0; j < n; ++j)
            if (!ownLineOnly || ChecksByItself(board, code, s, moves[j].m_byTo)) candidates.Push(moves[j]);
    }

    const uint8_t king = board.BlackKingSquare();
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (const TMove& move : candidates.m_vMoves) {
        uint8_t result;
        TChessboard* check = PlayOnChild<Side::White>(board, move, result);
        if (!check || check->m_chBlackChecker != 64) continue;
        if (FlightsWithKingLifted(*check) >= 3) continue;
        bool spoiled = false;
        for (int df = -1; df <= 1 && !spoiled; ++df)
            for (int dr = -1; dr <= 1 && !spoiled; ++dr) {
                const int f = kf + df, r = kr + dr;
                if ((!df && !dr) || !OnBoard(f, r) || board.m_aBoard[SquareOf(f, r)] != NO_PIECE) continue;
                if (board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
                TChessboard* step = PlayOnChild<Side::Black>(*check, TMove{king, SquareOf(f, r), 0, 0}, result);
                if (step && FlightsWithKingLifted(*step) >= 3) spoiled = true;
            }
        if (!spoiled) return true;
    }
    return false;
}
