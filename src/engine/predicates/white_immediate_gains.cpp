// What White gains with its next move: a pawn promoting on the last rank
// (the new queen kept, or the exchange on the promotion square), the most
// valuable black piece one capture wins, and the black figures a white line
// piece wins through a square just vacated.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/white_immediate_gains.h"

using namespace core::detail;

namespace {

constexpr uint8_t kNewQueenGain = 8;  // a queen for the pawn
// Black's count of a kind follows White's.
constexpr uint8_t kBlackCount = 1;
constexpr int kListRoom = 40;

int ValueOn(const TChessboard& b, uint8_t square) { return PieceValueByKind[b.m_aBoard[square & 63] & KIND_MASK]; }

int Cheapest(const TChessboard& b, const uint8_t* squares, uint8_t n) {
    int best = PieceValueByKind[KIND_KING];
    for (uint8_t i = 0; i < n; ++i) best = std::min(best, ValueOn(b, squares[i]));
    return best;
}

// The black piece on `s` is won by White's capture from `from`: Black cannot
// take back, or takes back a cheaper piece (the king only where Black cannot).
bool WinsBy(TChessboard& b, uint8_t from, uint8_t s) {
    const int taker = ValueOn(b, from), victim = ValueOn(b, s);
    if (from != b.WhiteKingSquare() && taker < victim) return true;
    TTemporaryPieceMove capture(b, from, s, b.m_aBoard[from] & KIND_MASK);
    return !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
}

// Some capture of the black piece on `s` wins it: a pin-legal capture by a
// man (in check only of the checker), or the king's.
bool WinsPieceOn(TChessboard& b, uint8_t s) {
    TMove captures[kListRoom];
    const uint8_t n = GenerateWhiteRecapturesOnSquare(b, s, captures);
    for (uint8_t i = 0; i < n; ++i)
        if (WinsBy(b, captures[i].m_byFrom, s)) return true;
    // The king's capture is legal in any check when Black cannot take back.
    return IsNextToWhiteKing(b, s) && WinsBy(b, b.WhiteKingSquare(), s);
}

}  // namespace

void EvaluateWhitePromotionMove(TChessboard& board, uint8_t* flag, uint8_t* gain, uint8_t fromFile, uint8_t fromRank,
                                uint8_t toFile, uint8_t toRank) {
    *flag = 0;
    *gain = 0;
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != int8_t(to)) return;
    if (!IsMovePinLegal<Side::White>(board, from, to)) return;
    if (IsSafeWhitePromotion(board, fromFile, fromRank, toFile, toRank)) {
        *flag = 1;
        *gain = kNewQueenGain;
        return;
    }
    // The queen can be taken: the exchange on the square decides.
    TLiftedPiece pawn(board, from);
    uint8_t takers[kListRoom], retakers[kListRoom];
    const uint8_t pieces = board.ListBlackNonKingPiecesCapturingOnSquare(toFile, toRank, takers);
    const uint8_t whites = board.ListWhitePiecesCapturingOnSquareWithKing(toFile, toRank, retakers);
    if (whites == 0 && !IsNextToWhiteKing(board, to)) return;
    const bool kingNext = IsNextToBlackKing(board, to);
    const bool kingTakes = kingNext && !board.IsSquareAttackedByWhite(toFile, toRank);
    if (pieces + (kingTakes ? 1 : 0) == 1) {
        *flag = 1;
        *gain = kingTakes ? kNewQueenGain : uint8_t(ValueOn(board, takers[0]) - 1);
        return;
    }
    if (pieces != 0 && kingNext) {
        const int black = Cheapest(board, takers, pieces), white = Cheapest(board, retakers, whites);
        if (white < black) {
            *flag = 1;
            *gain = uint8_t(black - white - 1);
        }
    }
}

uint8_t GetWhiteImmediateCaptureValue(TChessboard& board) {
    static constexpr uint8_t kVictims[] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT, KIND_PAWN};
    for (const uint8_t kind : kVictims) {
        const uint8_t code = uint8_t(kind | COLOUR_BLACK);
        if (board.m_aPieceCounts[PieceCountIndexOfKind(kind) + kBlackCount] == 0) continue;
        for (uint8_t s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == code && WinsPieceOn(board, s)) return PieceValueByKind[kind];
    }
    return 0;
}

bool CanWinBlackMinorPiece(TChessboard& board, uint8_t square) {
    return square < 64 && (board.m_aBoard[square] & COLOUR_BLACK) && board.m_aBoard[square] != BLACK_KING &&
           WinsPieceOn(board, square);
}

uint8_t ListWhiteLinePiecesThroughSquare(TChessboard& board, uint8_t square, uint8_t* pieces, uint8_t* attackers) {
    if (square > 63 || board.m_aBoard[square] != NO_PIECE) return 0;
    const uint8_t* c = board.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] == 0) return 0;
    const int sf = FileOf(square), sr = RankOf(square);
    uint8_t n = 0;
    // Each line once: the four directions and their opposites.
    static constexpr int kLines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& d : kLines) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        const uint8_t slider = diagonal ? KIND_BISHOP : KIND_ROOK;
        for (const int side : {1, -1}) {
            const int w = FirstOccupied(board, sf, sr, d[0] * side, d[1] * side);
            const int x = FirstOccupied(board, sf, sr, -d[0] * side, -d[1] * side);
            if (w < 0 || x < 0) continue;
            const uint8_t attacker = board.m_aBoard[w], figure = board.m_aBoard[x];
            if (!(attacker & COLOUR_WHITE) || !(attacker & slider) || attacker == WHITE_KING) continue;
            if (!(figure & COLOUR_BLACK) || figure == BLACK_PAWN || figure == BLACK_KING) continue;
            if (!IsMovePinLegal<Side::White>(board, w, x)) continue;
            uint8_t takers[kListRoom], defender;
            const uint8_t t = board.ListWhitePiecesCapturingOnSquareWithKing(FileOf(uint8_t(x)), RankOf(uint8_t(x)), takers);
            const bool cheaper = Cheapest(board, takers, t) < ValueOn(board, uint8_t(x));
            if (!cheaper && board.FindBlackNonKingPieceCapturingOnSquare(FileOf(uint8_t(x)), RankOf(uint8_t(x)), &defender))
                continue;
            pieces[n] = uint8_t(x);
            attackers[n] = uint8_t(w);
            ++n;
        }
    }
    return n;
}
