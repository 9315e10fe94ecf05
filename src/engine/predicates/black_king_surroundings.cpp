// How crowded and how free the black king stands, two quick mating
// resources of White next to it (a pawn about to promote, a king step that
// uncovers a diagonal check), a quiet threat of mate in one, and the race of
// a lone black knight against a white passed pawn.
#include <cstdlib>

#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/mate/threat_tests.h"

using namespace core::detail;

namespace {

// Calls visit(square) for each square of the box around `centre` with file
// and rank within `radius`, clipped to the board, files outer.
template <class Visit>
void ForEachInBox(uint8_t centre, int radius, Visit&& visit) {
    const int cf = FileOf(centre), cr = RankOf(centre);
    for (int f = cf - radius; f <= cf + radius; ++f)
        for (int r = cr - radius; r <= cr + radius; ++r)
            if (OnBoard(f, r)) visit(uint8_t(SquareOf(f, r)));
}

// A square the black king could step to: no black man on it, White not
// covering it (the king stays on its square for the test).
bool IsOpenForBlackKing(const TChessboard& b, uint8_t s) {
    return !(b.m_aBoard[s] & COLOUR_BLACK) && !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s));
}

// Where a knight on file w files off the pawn's file and on rank a stands
// in the pawn's way for the target rank t.
bool KnightSquareStopsPawn(int w, int a, int t) {
    switch (w) {
    case 0: return a >= t;
    case 1:
        if (t == 4) return a == 3 || a == 4 || a == 7;
        if (t == 5) return a == 4 || a == 5;
        if (t == 6) return a == 5;
        return a >= t - 1 && a != t + 1;
    case 2: return t == 6 ? a == 6 : a >= t;
    default: return false;
    }
}

}  // namespace

uint8_t CountBlackPiecesAroundBlackKing(const TChessboard& board) {
    int n = 0;
    ForEachInBox(board.BlackKingSquare(), 1, [&](uint8_t s) { n += (board.m_aBoard[s] & COLOUR_BLACK) != 0; });
    return uint8_t(n - 1);
}

uint8_t CountBlackKingFlightsUpToTwo(const TChessboard& board) {
    const uint8_t k = board.BlackKingSquare();
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(k) + df, r = RankOf(k) + dr;
            if ((df || dr) && OnBoard(f, r) && IsOpenForBlackKing(board, uint8_t(SquareOf(f, r))) && ++n == 2) return 2;
        }
    return n;
}

uint8_t CountBlackKingSecondRingFreeSquares(const TChessboard& board) {
    const uint8_t k = board.BlackKingSquare();
    uint8_t n = 0;
    ForEachInBox(k, 2, [&](uint8_t s) { n += KingDistance(s, k) == 2 && IsOpenForBlackKing(board, s); });
    return n;
}

uint8_t CountWhiteNonPawnsWithinFourOfBlackKing(const TChessboard& board) {
    uint8_t n = 0;
    ForEachInBox(board.BlackKingSquare(), 4, [&](uint8_t s) {
        n += (board.m_aBoard[s] & COLOUR_WHITE) && board.m_aBoard[s] != WHITE_PAWN;
    });
    return n;
}

bool HasWhitePawnReadyToPromoteNearBlackKing(const TChessboard& board) {
    for (int f = board.m_byBlackKingFile - 1; f <= board.m_byBlackKingFile + 1; ++f)
        if (OnBoard(f, 6) && board.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN && !board.m_aBoard[SquareOf(f, 7)]) return true;
    return false;
}

uint8_t ListWhiteKingDiscoveredCheckSteps(TChessboard& board, uint8_t* squares) {
    const uint8_t wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    const int df = FileOf(bk) - FileOf(wk), dr = RankOf(bk) - RankOf(wk);
    if (std::abs(df) != std::abs(dr) || !IsPathClear(board, wk, bk)) return 0;
    const int sf = SignOf(df), sr = SignOf(dr);
    const int behind = FirstOccupied(board, FileOf(wk), RankOf(wk), -sf, -sr);
    if (behind < 0 || (board.m_aBoard[behind] & 0x44) != 0x44) return 0;
    // The king leaves the diagonal, so it must be off the board while the
    // squares it steps to are tested.
    const uint8_t king = board.m_aBoard[wk];
    board.m_aBoard[wk] = NO_PIECE;
    uint8_t n = 0;
    for (int ef = -1; ef <= 1; ++ef)
        for (int er = -1; er <= 1; ++er) {
            const int f = FileOf(wk) + ef, r = RankOf(wk) + er;
            if ((!ef && !er) || (ef == sf && er == sr) || (ef == -sf && er == -sr) || !OnBoard(f, r)) continue;
            if (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) continue;
            if (!board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) squares[n++] = uint8_t(SquareOf(f, r));
        }
    board.m_aBoard[wk] = king;
    return n;
}

bool HasWhiteMoveThreateningMateInOne(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, moves[i], result);
        if (child && HasWhiteMateInOneThreat(*child)) return true;
    }
    return false;
}

bool CanBlackKnightStopWhitePawn(TChessboard& board, uint8_t knight, uint8_t file, uint8_t rank) {
    if (knight == SquareOf(file, rank)) return false;
    return CanBlackKnightStopWhitePawnFrom(board, knight, file, rank, 255);
}

bool CanBlackKnightStopWhitePawnFrom(TChessboard& board, uint8_t knight, uint8_t file, uint8_t rank, uint8_t previous) {
    const uint8_t target = uint8_t(SquareOf(file, rank));
    const uint8_t cls = KnightJumpRowIndex[knight];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const uint8_t s = uint8_t(knight + KnightJumpRows[cls][i]);
        if ((board.m_aBoard[s] & COLOUR_BLACK) || s == previous) continue;
        if (KingDistance(s, target) > KingDistance(knight, target)) continue;
        if (board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) {
            const uint8_t held = board.m_aBoard[knight];
            board.m_aBoard[knight] = NO_PIECE;
            const bool defended = board.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
            board.m_aBoard[knight] = held;
            if (!defended) continue;
        }
        if (KnightSquareStopsPawn(std::abs(int(FileOf(s)) - int(file)), RankOf(s), rank)) return true;
        if (rank < 7 && CanBlackKnightStopWhitePawnFrom(board, s, file, uint8_t(rank + 1), knight)) return true;
    }
    return false;
}
