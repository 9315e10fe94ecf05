/*
 * Answers questions about a single position for the window: what its squares leave out, what the
 * temporary register knows about it, and which pawn moves or promotions matter.
 * FindKeyMovesInTemporaryRegister builds on IsStoredMateInTemporaryRegister, and both rely on
 * FitsSolvedProblemsDatabase, which in turn uses IsEnPassantPending. The routines that try moves
 * play them on child boards from PrepareChild, but some also edit the given board for a moment and
 * must put it back.
 */
#include "gui/position_routines.h"

#include "engine/mate/node_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/register_lookup.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/mate/repetition.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

bool IsEnPassantPending(const TChessboard& board) {
    if (board.m_pParent == nullptr) return false;
    const TMove& m = board.m_LastMove;
    const bool white = board.IsWhiteToMove();
    // The side that just moved made a pawn double step.
    const uint8_t pawn = white ? BLACK_PAWN : WHITE_PAWN;
    // Ranks count from 0, so Black's double step runs from 6 to 4 and White's from 1 to 3. After
    // e7-e5, a white pawn on d5 or f5 makes the capture pending.
    const int fromRank = white ? 6 : 1, toRank = white ? 4 : 3;
    if (m.m_byTo > 63 || board.m_aBoard[m.m_byTo] != pawn || RankOf(m.m_byFrom) != fromRank ||
        RankOf(m.m_byTo) != toRank || FileOf(m.m_byFrom) != FileOf(m.m_byTo))
        return false;
    const int8_t checker = white ? board.m_chWhiteChecker : board.m_chBlackChecker;
    if (checker >= 0 && checker != int8_t(m.m_byTo)) return false;
    const uint8_t own = white ? WHITE_PAWN : BLACK_PAWN;
    const uint8_t t = m.m_byTo;
    // The file tests keep the neighbour on the same rank: from a5 (square 32), t - 1 would be h4
    // (square 31).
    return (FileOf(t) > 0 && board.m_aBoard[t - 1] == own) || (FileOf(t) < 7 && board.m_aBoard[t + 1] == own);
}

bool FitsSolvedProblemsDatabase(const TChessboard& board) {
    return !IsEnPassantPending(board) && node_support::CastlingTold(board, true) &&
           node_support::CastlingTold(board, false);
}

bool IsStoredMateInTemporaryRegister(TChessboard& board) {
    // A board without a parent skips the test here; FindKeyMovesInTemporaryRegister makes it for
    // such boards too before it calls this.
    if (board.m_pParent != nullptr && !FitsSolvedProblemsDatabase(board)) return false;
    TChessProblem* p = board.m_pProblem;
    TAggregatedTemporaryChessboardRegister* reg = p ? p->m_TemporaryRegister.get() : nullptr;
    if (reg == nullptr) return false;
    TOneColourBishopMarker marker(board);
    if (marker.Blocked()) return false;
    return reg->Find(board.m_shPliesLeft, board, board.m_nHeuristics, board.m_nHeurParams) == 1;
}

uint8_t FindKeyMovesInTemporaryRegister(TChessboard& board, TMove* out) {
    if (!FitsSolvedProblemsDatabase(board) || !IsStoredMateInTemporaryRegister(board)) return 0;
    // The limit of 255 is the largest count the uint8_t result can carry.
    return ListKnownMatingMoves(board, 0, out, 255);
}

uint8_t ListBlackPawnsWithSafeMoves(TChessboard& board, TSmallSquareList& list) {
    board.m_nHeuristics = 0;
    const uint8_t king = board.BlackKingSquare();
    // The king is lifted while its flights are counted, so that it does not shield the squares
    // behind it from a white line piece. It must be back before any move is generated.
    board.m_aBoard[king] = NO_PIECE;
    const uint8_t flights = CountBlackKingFlightSquares(board);
    board.m_aBoard[king] = BLACK_KING;
    const unsigned whiteFigures = board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] +
                                  board.m_aPieceCounts[PC_WB] + board.m_aPieceCounts[PC_WN];
    if (flights < 2 && whiteFigures > 1) board.m_nHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
    board.m_nHeurParams = ComputeHeurParams(board);
    list.Clear();
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (board.m_aBoard[sq] != BLACK_PAWN) continue;
        // A pawn has at most 12 moves, three target squares with four promotion pieces each, so 32
        // entries are enough.
        TMove moves[32];
        const uint8_t n = board.GenerateBlackPieceMoves(sq, moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* after = PrepareChild(board);
            if (after == nullptr) return list.m_byCount;
            const int8_t made = int8_t(MakeBlackMove(*after, moves[i], false));
            if (made == 0) continue;
            // A negative result counts as a safe move without a search. One safe move is enough to
            // list the pawn, hence the break.
            if (made < 0 || !LookForQuickerMate11(*after)) {
                list.AddUnique(sq);
                break;
            }
        }
    }
    return list.m_byCount;
}

bool HasMateInOneOrSafeQueenPromotion(TChessboard& board) {
    if (IsMateInOne(board)) return true;
    TMove moves[256];
    const uint8_t n = ListWhiteMovesForAnalysis(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        if (moves[i].PromotionKind() != KIND_QUEEN) continue;
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) return false;
        TMove m = moves[i];
        if (MakeWhiteMove(*after, m) == MOVE_REFUSED) continue;
        const uint8_t q = moves[i].m_byTo;
        const uint8_t k = after->BlackKingSquare();
        const bool nextToKing = std::max(std::abs(FileOf(q) - FileOf(k)), std::abs(RankOf(q) - RankOf(k))) <= 1;
        // Without a check, or with the new queen giving it, Black may answer by taking her: the
        // king must not be able to, and no other black piece may reach her. When the check comes
        // from elsewhere, only the king's capture is considered.
        if (after->m_chBlackChecker == -1 || after->m_chBlackChecker == int8_t(q)) {
            uint8_t capturer = 0;
            const bool covered = !nextToKing || after->IsSquareAttackedByWhite(FileOf(q), RankOf(q));
            if (covered && !after->FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &capturer)) return true;
        } else {
            if (!nextToKing) return true;
            // With the king off its square, a white line piece behind it also counts as covering
            // the queen.
            after->m_aBoard[k] = NO_PIECE;
            const bool covered = after->IsSquareAttackedByWhiteScan(FileOf(q), RankOf(q));
            after->m_aBoard[k] = BLACK_KING;
            if (covered) return true;
        }
    }
    return false;
}

unsigned CountDisplayedLinePositions(const TChessboard* displayed) {
    unsigned n = 0;
    for (const TChessboard* b = displayed; b != nullptr; b = b->m_pParent) ++n;
    return n;
}

uint32_t GetReportedHeuristicsMask(const TChessboard& board) {
    auto insideQuickerMate = [](const TChessboard* b) {
        return b->m_pSearchContext != nullptr && b->m_pSearchContext->m_byQuickerMateNesting != 0;
    };
    if (!insideQuickerMate(&board)) return board.m_nHeuristics;
    const TChessboard* b = &board;
    // Steps back two half-moves at a time, so the side to move stays the same. If the line ends
    // before a position outside the quicker-mate search is met, the last position reached gives
    // the mask.
    while (b->m_pParent != nullptr && b->m_pParent->m_pParent != nullptr) {
        b = b->m_pParent->m_pParent;
        if (!insideQuickerMate(b)) return b->m_nHeuristics;
    }
    return b->m_nHeuristics;
}

bool HasPlausibleDerivedFields(const TChessboard& board) {
    // The byte itself: a damaged record may hold any value there.
    uint8_t tracked = 0;
    // Copied as a raw byte because reading a bool that holds anything but 0 or 1 is undefined
    // behaviour.
    std::memcpy(&tracked, &board.m_bPieceSquaresTracked, 1);
    for (int i = PC_WQ; i <= PC_BN; ++i)
        if (board.m_aPieceCounts[i] > 64) return false;
    return board.m_byWhiteKingFile < 8 && board.m_byWhiteKingRank < 8 && board.m_byBlackKingFile < 8 &&
           board.m_byBlackKingRank < 8 && board.m_chWhiteChecker >= -1 && board.m_chWhiteChecker <= 64 &&
           board.m_chBlackChecker >= -1 && board.m_chBlackChecker <= 64 &&
           tracked <= 1;
}

uint8_t FindPawnOnPromotionRank(const TChessboard& board) {
    uint8_t found = NO_SQUARE;
    // Both calls share found, so a black pawn on a1 together with a white one on a8 also counts as
    // several.
    auto look = [&](uint8_t first, uint8_t pawn) {
        for (uint8_t sq = first; sq < first + 8; ++sq) {
            if (board.m_aBoard[sq] != pawn) continue;
            if (found != NO_SQUARE) return false;
            found = sq;
        }
        return true;
    };
    if (!look(0, BLACK_PAWN) || !look(56, WHITE_PAWN)) return SEVERAL_SQUARES;
    return found;
}
