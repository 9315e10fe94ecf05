// The black king's flight squares: counted and listed on the position, after
// a trial move or every black reply, around another square, two steps out,
// and whether one white move confines the king to the edge.
//
// "King lifted": the black king's square is emptied for the count, so a white
// slider checking along a line also covers the square behind the king.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

constexpr int MOVE_ROOM = 256;

bool IsFlight(const TChessboard& b, int f, int r) {
    return OnBoard(f, r) && static_cast<int8_t>(b.m_aBoard[SquareOf(f, r)]) >= 0 &&
           !b.IsSquareAttackedByWhite(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
}

// Counts with the black king's square emptied and put back.
uint8_t CountFlightsKingLifted(TChessboard& b) {
    return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); });
}

// Side S's candidate moves: its check evasions when in check, otherwise the
// moves of every piece of S (no legality filter) while the room lasts.
template <Side S>
uint8_t CandidateMoves(TChessboard& b, TMove* moves) {
    using T = SideTraits<S>;
    if (b.*T::kChecker >= 0) {
        if constexpr (S == Side::White) return b.GenerateWhiteCheckEvasions(moves);
        else return b.GenerateBlackCheckEvasions(moves);
    }
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & T::kColour) || count >= MOVE_ROOM - 32) continue;
        const uint8_t sq = static_cast<uint8_t>(s);
        const uint8_t n = S == Side::White ? b.GenerateWhitePieceMoves(sq, moves + count)
                                           : b.GenerateBlackPieceMoves(sq, moves + count);
        count = static_cast<uint8_t>(count + n);
    }
    return count;
}

}  // namespace

uint8_t CountBlackKingFlightSquares(const TChessboard& board) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsFlight(board, board.m_byBlackKingFile + df, board.m_byBlackKingRank + dr)) ++n;
    return n;
}

uint8_t ListBlackKingFlightSquares(TChessboard& board) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = board.m_byBlackKingFile + df, r = board.m_byBlackKingRank + dr;
            if ((df || dr) && IsFlight(board, f, r)) {
                if (board.m_pSearchContext) board.m_pSearchContext->m_aBlackKingFlightSquares[n] = SquareOf(f, r);
                ++n;
            }
        }
    return n;
}

uint8_t CountBlackKingFlightsAfterMove(TChessboard& board, const TMove& move) {
    TChessboard* child = PrepareChild(board);
    // No ply slot left: the most room the king can have, so nothing is cut.
    if (!child) return 8;
    TMove m = move;
    const uint8_t result = board.IsWhiteToMove() ? MakeWhiteMove(*child, m) : MakeBlackMove(*child, m, false);
    if (static_cast<int8_t>(result) < 0) return 8;
    return CountFlightsKingLifted(*child);
}

uint8_t MaxBlackKingFlightsAfterBlackReply(TChessboard& board) {
    TMove moves[MOVE_ROOM];
    uint8_t count = CandidateMoves<Side::Black>(board, moves);
    if (board.m_chBlackChecker < 0 && (board.m_byOneColorPlay & 3) && count < MOVE_ROOM - 1) {
        const uint8_t k = board.BlackKingSquare();
        moves[count++] = TMove{k, k, 0, 0};
    }
    count = board.FilterLegalBlackMoves(moves, count);
    uint8_t best = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return 9;  // no slot: answer as an escape, the conservative side
        const uint8_t result = MakeBlackMove(*child, moves[i], false);
        if (result == MOVE_REFUSED) continue;
        if (static_cast<int8_t>(result) < 0) return 9;
        best = std::max(best, CountFlightsKingLifted(*child));
    }
    return best;
}

uint8_t CountBlackKingFlightSquaresAround(TChessboard& board, uint8_t file, uint8_t rank) {
    return WithSquareEmptied(board, board.BlackKingSquare(), [&] {
        uint8_t n = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && IsFlight(board, file + df, rank + dr)) ++n;
        return n;
    });
}

uint8_t CountFreeSquaresAroundWithPieceRemoved(TChessboard& board, uint8_t file, uint8_t rank, uint8_t square) {
    return WithPieceLifted(board, square, [&] { return CountBlackKingFlightSquaresAround(board, file, rank); });
}

bool CanBlackKingEscapeTwoSteps(TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const uint8_t k = board.BlackKingSquare();
    board.m_aBoard[k] = 0;
    bool escape = false;
    for (int df = -1; df <= 1 && !escape; ++df)
        for (int dr = -1; dr <= 1 && !escape; ++dr) {
            const int nf = kf + df, nr = kr + dr;
            if ((!df && !dr) || !IsFlight(board, nf, nr)) continue;
            for (int sf = nf - 1; sf <= nf + 1 && !escape; ++sf)
                for (int sr = nr - 1; sr <= nr + 1 && !escape; ++sr) {
                    if ((sf == nf && sr == nr) || !OnBoard(sf, sr)) continue;
                    if (std::max(std::abs(sf - kf), std::abs(sr - kr)) <= 1) continue;
                    escape = IsFlight(board, sf, sr);
                }
        }
    board.m_aBoard[k] = BLACK_KING;
    return escape;
}

bool HasWhiteMoveConfiningBlackKingToEdge(TChessboard& board) {
    TMove moves[MOVE_ROOM];
    const uint8_t count = CandidateMoves<Side::White>(board, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return false;
        TMove m = moves[i];
        if (MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        bool innerFlight = false;
        for (int df = -1; df <= 1 && !innerFlight; ++df)
            for (int dr = -1; dr <= 1 && !innerFlight; ++dr) {
                const int f = child->m_byBlackKingFile + df, r = child->m_byBlackKingRank + dr;
                if ((df || dr) && f >= 1 && f <= 6 && r >= 1 && r <= 6) innerFlight = IsFlight(*child, f, r);
            }
        if (!innerFlight) return true;
    }
    return false;
}

namespace {
// The white king's neighbours in the order (-1,-1), (-1,0), (-1,+1), (0,+1),
// (+1,+1), (+1,0), (+1,-1), (0,-1); visit returns true to stop.
template <class Visit>
void ForEachWhiteKingFlight(const TChessboard& b, Visit&& visit) {
    static constexpr int kOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    for (const auto& o : kOrder) {
        const int f = b.m_byWhiteKingFile + o[0], r = b.m_byWhiteKingRank + o[1];
        if (!OnBoard(f, r) || (b.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) continue;
        if (!b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)) && visit()) return;
    }
}
}  // namespace

uint8_t CountWhiteKingFlightSquares(const TChessboard& board) {
    uint8_t n = 0;
    ForEachWhiteKingFlight(board, [&] {
        ++n;
        return false;
    });
    return n;
}

bool HasWhiteKingUnattackedNeighbour(const TChessboard& board) {
    bool found = false;
    ForEachWhiteKingFlight(board, [&] { return found = true; });
    return found;
}
