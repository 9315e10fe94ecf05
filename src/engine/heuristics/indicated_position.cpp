// Positions the user indicated for SH_ZUGZWANG: which pieces stand away from
// their indicated squares, whether a position matches an indication (black
// pawns of its list may differ), how to order White's moves toward it, and
// whether White can force it, or a mate, within a few half-moves.
#include <algorithm>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/heuristics/indicated_position.h"
#include "engine/predicates/only_defence.h"
#include "engine/predicates/reach_lists.h"
#include "engine/mate/quicker_mate.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// Move counts are held in a uint8_t, which ends at 255, so a list of counted moves fits in this
// room.
constexpr int kMoveRoom = 256;

int CountOn(const uint8_t* squares, uint8_t code) { return int(std::count(squares, squares + 64, code)); }

// Figures of one colour that the indicated position has more of.
int MissingFigures(const uint8_t* current, const uint8_t* indicated, uint8_t colour) {
    // Each kind is compared separately, so a surplus of one does not make up for a lack of
    // another: two rooks against an indicated queen and rook leave one figure missing. Kings and
    // pawns are not counted.
    int missing = 0;
    for (const uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT}) {
        const uint8_t code = uint8_t(colour | kind);
        missing += std::max(0, CountOn(indicated, code) - CountOn(current, code));
    }
    return missing;
}

// Squares a1, a2, ..., a8, b1, ..., h8.
template <class Visit>
void ForEachSquareFileByFile(Visit&& visit) {
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) visit(SquareOf(f, r));
}

}  // namespace

// A non-zero result is the number of missing white figures, and `out` is then untouched, so
// callers must test the result before reading the list. With 0, the displaced pieces have been
// added to whatever `out` already held.
uint8_t ListDisplacedWhitePieces(const TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns,
                                 TSmallSquareList& out) {
    const int missing = MissingFigures(board.m_aBoard, indicated, COLOUR_WHITE);
    if (missing > 0) return uint8_t(missing);
    ForEachSquareFileByFile([&](uint8_t q) {
        if (board.m_aBoard[q] == indicated[q] || !(board.m_aBoard[q] & COLOUR_WHITE)) return;
        if (board.m_aBoard[q] == WHITE_PAWN) {
            // Excused when a black pawn could have come down to take it.
            bool excused = false;
            // With a list, its squares are the possible starting points of the capturing pawn;
            // without one, the black pawns now on the board take that role.
            if (pawns.m_byCount) {
                for (int i = 0; i < pawns.m_byCount && !excused; ++i)
                    excused = CanBlackPawnReachSquareOn(indicated, FileOf(q), RankOf(q), pawns.m_aSquares[i]);
            } else {
                for (int e = 0; e < 64 && !excused; ++e)
                    excused = board.m_aBoard[e] == BLACK_PAWN &&
                              CanBlackPawnReachSquareOn(indicated, FileOf(q), RankOf(q), uint8_t(e));
            }
            if (excused) return;
        }
        out.AddUnique(q);
    });
    return 0;
}

// The result works as for White. `pawns` is taken by value because entries are used up along the
// way, and the caller's list must stay whole.
uint8_t ListDisplacedBlackPieces(const TChessboard& board, const uint8_t* indicated, TSmallSquareList pawns,
                                 TSmallSquareList& out) {
    const int missing = MissingFigures(board.m_aBoard, indicated, COLOUR_BLACK);
    if (missing > 0) return uint8_t(missing);
    ForEachSquareFileByFile([&](uint8_t q) {
        if (board.m_aBoard[q] == indicated[q] || !(board.m_aBoard[q] & COLOUR_BLACK)) return;
        if (board.m_aBoard[q] == BLACK_PAWN) {
            // An entry of the list that is no black pawn here may excuse one
            // square, and is used up by it. Without a list nothing excuses.
            for (int i = 0; i < pawns.m_byCount; ++i) {
                const uint8_t e = pawns.m_aSquares[i];
                // An entry whose square still holds a black pawn cannot be where the displaced
                // pawn came from, so it is passed over and stays available.
                if (board.m_aBoard[e] == BLACK_PAWN || !CanBlackPawnReachSquareOn(indicated, FileOf(q), RankOf(q), e))
                    continue;
                // Closing the gap keeps the order of the rest: using the second of three entries
                // leaves the first and third. One entry thus cannot excuse two pawns.
                std::copy(pawns.m_aSquares + i + 1, pawns.m_aSquares + pawns.m_byCount, pawns.m_aSquares + i);
                --pawns.m_byCount;
                return;
            }
        }
        out.AddUnique(q);
    });
    return 0;
}

// Differences are judged square by square and the first one not allowed ends the test. Figures and
// kings must agree exactly; only pawns have any latitude, and how much depends on whether a list
// is given.
bool MatchesIndicatedPosition(const TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns) {
    const bool listed = pawns.m_byCount != 0;
    const uint8_t bk = board.BlackKingSquare();
    for (uint8_t q = 0; q < 64; ++q) {
        const uint8_t here = board.m_aBoard[q], there = indicated[q];
        if (here == there) continue;
        if (here != NO_PIECE) {
            // A piece here that differs is tolerated only if it is a pawn and the indication has a
            // pawn or nothing on that square.
            if ((here & KIND_MASK) != KIND_PAWN || (there != NO_PIECE && (there & KIND_MASK) != KIND_PAWN)) return false;
        } else if (there == WHITE_PAWN) {
            // An indicated white pawn may be absent, but not when the last move started from its
            // square.
            if (q == board.m_LastMove.m_byFrom) return false;
        } else if (there != BLACK_PAWN) {
            return false;
        }
        if (there == BLACK_PAWN && listed) {
            if (!pawns.Contains(q)) return false;
            continue;
        }
        // Other differences: any with a pawn list, far from the black king without.
        if (!listed && KingDistance(q, bk) < 3) return false;
    }
    return true;
}

// Each move is played on a child board and scored, low scores being the better ones: a covered or
// unattacked check gets -5, a quiet safe move 0, a check with the piece hanging 5, and a quiet
// hanging move 10.
void OrderMovesTowardPosition(TChessboard& board, TMove* moves, uint8_t count, const uint8_t* indicated,
                              const TSmallSquareList& pawns) {
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        TMove trial = moves[i];
        if (!child || !MakeWhiteMove(*child, trial)) {
            // 127 marks a move that could not be played; the search skips it by this value, so no
            // real score may reach it.
            moves[i].m_chScore = 127;
            continue;
        }
        const uint8_t t = moves[i].m_byTo;
        const bool safe = !child->IsSquareAttackedByBlack(FileOf(t), RankOf(t)) ||
                          child->IsSquareAttackedByWhite(FileOf(t), RankOf(t));
        int score = safe ? 0 : 10;
        if (child->m_chBlackChecker >= 0) score -= 5;
        // A move that reaches the indication goes first.
        if (MatchesIndicatedPosition(*child, indicated, pawns)) score = -128;
        moves[i].m_chScore = int8_t(score);
    }
    SortMovesBySignedScore(moves, count);
}

// The parity of `budget` tells who moves: odd is White, even is Black, and each level takes one
// off. A budget of 3 is White, Black, White. White needs one move that works, while Black's
// replies must each fail to get away.
bool CanReachIndicatedPosition(TChessboard& board, uint16_t budget, const uint8_t* indicated, const TSmallSquareList& pawns,
                               bool checksOnly, bool quickerMate) {
    // No half-move left: nothing more can be reached (and no ply slot is left).
    if (budget == 0) return false;
    TMove moves[kMoveRoom];
    if ((budget & 1) == 0) {
        const uint8_t n = GenerateBlackMoveList(board, moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PrepareChild(board);
            if (!child) return false;
            TMove reply = moves[i];
            const uint8_t result = MakeBlackMove(*child, reply, false);
            // Refused moves do not count as replies. If none is left after this, the loop ends and
            // the answer is true.
            if (result == MOVE_REFUSED) continue;
            if (static_cast<int8_t>(result) < 0) return false;
            // The capture is read from the parent board, since the child already has the move
            // made. A capture by Black cannot hold the plan, so only a quicker mate can answer it.
            const bool capture = !moves[i].IsPass() && board.m_aBoard[moves[i].m_byTo] != NO_PIECE;
            const bool holds =
                !capture && CanReachIndicatedPosition(*child, uint16_t(budget - 1), indicated, pawns, checksOnly, quickerMate);
            if (!holds && !(quickerMate && LookForQuickerMate(*child))) return false;
        }
        return true;
    }
    // checksOnly binds White's earlier moves but not the last one, so the final move may be quiet.
    const uint8_t n = budget > 1 && checksOnly ? GenerateWhiteChecks(board, moves) : ::GenerateWhiteMoveList(board, moves);
    OrderMovesTowardPosition(board, moves, n, indicated, pawns);
    for (uint8_t i = 0; i < n; ++i) {
        if (moves[i].m_chScore == 127) continue;
        TChessboard* child = PrepareChild(board);
        if (!child) return false;
        TMove move = moves[i];
        if (!MakeWhiteMove(*child, move)) continue;
        if (MatchesIndicatedPosition(*child, indicated, pawns)) return true;
        if (budget != 1) {
            if (CanReachIndicatedPosition(*child, uint16_t(budget - 1), indicated, pawns, checksOnly, quickerMate))
                return true;
            continue;
        }
        // On White's last move a check without escape counts as success even though the indicated
        // position was not reached.
        if (child->m_chBlackChecker >= 0 && !child->CanBlackEscapeCheck()) return true;
        // A quiet last move also succeeds if the black king has no flight square and the replies
        // are all mated, provided plies are left for that.
        if (child->m_shPliesLeft > 1 && !HasBlackKingFlightFromSquare(*child, child->m_byBlackKingFile, child->m_byBlackKingRank) &&
            AreAllBlackRepliesMated(*child))
            return true;
    }
    return false;
}
