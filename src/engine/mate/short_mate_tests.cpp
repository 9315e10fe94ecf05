// Small exhaustive searches of one or two moves used as cheap certainties:
// every black reply mated in one, a mate in two starting with a capture on a
// square, and the probe whether White can keep the black king on the edge.
// Children go into the ply-stack slots below the position.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// The highest index a list may reach sets this room: the generation loop over squares below stops
// once fewer than 33 entries are free.
constexpr int MOVE_ROOM = 256;

// Relies on the edge-distance bits of the board flags, so it holds only for a position whose flags
// match its king square.
bool IsBlackKingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }

int KingsDistance(const TChessboard& b) { return KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()); }

// Plays each black reply on the child slot and needs a mate in one after every legal one, so a
// single reply without it decides. With no reply the answer is the check itself: checkmate counts,
// stalemate does not.
bool AllBlackRepliesMatedInOne(TChessboard& b) {
    TMove moves[MOVE_ROOM];
    const uint8_t n = GenerateBlackMoveList(b, moves);
    const bool inCheck = b.m_chBlackChecker >= 0;
    if (n == 0) return inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) return false;  // no slot: nothing proven
        const uint8_t r = MakeBlackMove(*child, moves[i], false);
        if (r == MOVE_REFUSED) continue;
        // The unsigned result is read as signed, so values from 128 up (255 becomes -1) end the
        // test as not proven.
        if (static_cast<int8_t>(r) < 0) return false;
        if (!IsMateInOne(*child)) return false;
        made = true;
    }
    // If every generated move was refused, Black has no legal move, and again only a check makes
    // that a mate.
    return made || inCheck;
}


// Uses the tracked square when it is valid, else scans upward from square 0, so the lowest queen
// is found when there are several; -1 means none.
int FirstWhiteQueenSquare(const TChessboard& b) {
    if (b.m_bPieceSquaresTracked && b.m_aPieceCounts[PC_WQ]) return b.m_byWhiteQueenSquare;
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN) return s;
    return -1;
}

}  // namespace

bool AreAllBlackRepliesMatedInOne(TChessboard& board) { return AllBlackRepliesMatedInOne(board); }
bool AreAllBlackRepliesMatedInOneCopy(TChessboard& board) { return AllBlackRepliesMatedInOne(board); }

// Tries each legal capture on the square and needs a mate in one after every legal black reply.
// One capture that passes is enough, and a reply that escapes only drops the capture being tried.
bool HasWhiteMateInTwoByCaptureOnSquare(TChessboard& board, uint8_t square) {
    TMove captures[64];
    const uint8_t nc = board.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(board, captures, square)
                                              : GenerateWhiteCapturesOnSquare(board, captures, square);
    for (int i = 0; i < nc; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return false;
        if (MakeWhiteMove(*child, captures[i]) == MOVE_REFUSED) continue;
        TMove replies[MOVE_ROOM];
        const uint8_t nr = GenerateBlackMoveList(*child, replies);
        const bool inCheck = child->m_chBlackChecker >= 0;
        if (nr == 0) {
            if (inCheck) return true;
            continue;  // stalemate
        }
        bool made = false, fails = false;
        for (int j = 0; j < nr && !fails; ++j) {
            TChessboard* grandchild = PrepareChild(*child);
            if (!grandchild) return false;
            const uint8_t r = MakeBlackMove(*grandchild, replies[j], false);
            if (r == MOVE_REFUSED) continue;
            if (static_cast<int8_t>(r) < 0) {
                fails = true;
                break;
            }
            made = true;
            if (!IsMateInOne(*grandchild)) fails = true;
        }
        // Without a legal reply the capture counts only if it gave check, as it does for an empty
        // list.
        if (!fails && (made || inCheck)) return true;
    }
    return false;
}

// Mutually recursive with AreAllBlackRepliesHeldOnEdge, which alone lowers depth. With White to
// move one good move suffices; with Black to move every king step off the edge must still be
// answered. With distanceFlag, an immediate success also needs the kings two apart.
bool CanWhiteHoldBlackKingOnEdge(TChessboard& board, uint8_t depth, bool distanceFlag) {
    if (board.IsWhiteToMove()) {
        if (IsBlackKingOnEdge(board) && (!distanceFlag || KingsDistance(board) == 2)) return true;
        TMove moves[MOVE_ROOM];
        unsigned n = 0;
        if (board.m_chWhiteChecker >= 0) {
            n = board.GenerateWhiteCheckEvasions(moves);
        } else {
            // A queen has at most 27 moves, so a piece started at 223 entries ends at 250 at most
            // and stays inside the list.
            for (int s = 0; s < 64 && n < MOVE_ROOM - 32; ++s)
                if (board.m_aBoard[s] & COLOUR_WHITE) n += board.GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves + n);
        }
        const bool hasQueen = board.m_aPieceCounts[PC_WQ] > 0;
        for (unsigned i = 0; i < n; ++i) {
            // Read from the parent, because on the child the capturing piece already stands there.
            const uint8_t captured = board.m_aBoard[moves[i].m_byTo];
            TChessboard* child = PrepareChild(board);
            if (!child) return false;
            if (MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED) continue;
            // Winning a bishop or better is enough if a queen survives: no other black piece may
            // take it, and if the black king is adjacent, White must guard it. With the king on 60
            // and the queen on 52 the distance is 1, so a guard is needed.
            if ((captured & KIND_MASK) >= KIND_BISHOP && hasQueen) {
                const int q = FirstWhiteQueenSquare(*child);
                uint8_t out;
                if (q >= 0 && !child->FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &out) &&
                    (KingDistance(child->BlackKingSquare(), uint8_t(q)) > 1 ||
                     child->FindWhitePieceAttackingSquare(FileOf(q), RankOf(q), &out)))
                    return true;
            }
            // Other moves are followed up only when they give check; quiet ones prove nothing
            // here.
            if (child->m_chBlackChecker >= 0 && AreAllBlackRepliesHeldOnEdge(*child, depth, distanceFlag)) return true;
        }
        return false;
    }
    if (HasBlackCheckNotRefutedByCapture(board)) return false;
    TMove moves[16];
    const uint8_t k = board.BlackKingSquare();
    const uint8_t n = board.GenerateBlackPieceMoves(k, moves);
    for (int i = 0; i < n; ++i) {
        const int to = moves[i].m_byTo;
        // Steps that stay on the edge need no answer. The range drops the first rank and square 8,
        // and the last rank and square 55; the file test drops the rest, such as 16, where 16 & 7
        // is 0.
        if (to < 9 || to > 54 || (to & 7) == 0 || (to & 7) == 7) continue;
        TChessboard* child = PrepareChild(board);
        if (!child) return false;
        const uint8_t r = MakeBlackMove(*child, moves[i], false);
        if (r == MOVE_REFUSED) continue;
        if (static_cast<int8_t>(r) < 0) return false;
        if (!CanWhiteHoldBlackKingOnEdge(*child, depth, distanceFlag)) return false;
    }
    // Also reached when the king has no legal step to an inner square.
    return true;
}

// A reply is held if the king stays on the edge, if White can still hold it at depth - 1, or, at
// the last depth, if the static tests below accept it. A single reply that fails decides.
bool AreAllBlackRepliesHeldOnEdge(TChessboard& board, uint8_t depth, bool distanceFlag) {
    TMove replies[MOVE_ROOM];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    const bool inCheck = board.m_chBlackChecker >= 0;
    if (n == 0) return inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return false;
        const uint8_t r = MakeBlackMove(*child, replies[i], false);
        if (r == MOVE_REFUSED) continue;
        if (static_cast<int8_t>(r) < 0) return false;
        made = true;
        if (IsBlackKingOnEdge(*child) && (!distanceFlag || KingsDistance(*child) <= 2)) continue;
        // Depth 2 passes on 1, whose replies then end in the static tests; depth 0 goes there too,
        // so the subtraction cannot wrap.
        if (depth >= 2) {
            if (!CanWhiteHoldBlackKingOnEdge(*child, static_cast<uint8_t>(depth - 1), distanceFlag)) return false;
            continue;
        }
        if (IsMateInOne(*child) || HasWhitePawnThreateningPromotion(*child)) continue;
        if (!child->m_aPieceCounts[PC_WQ]) return false;
        // Only the first black piece of bishop kind or higher that can move legally, counting from
        // square 0, is judged: White must be able to occupy its square safely. If there is none,
        // the reply counts as held.
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = child->m_aBoard[s];
            if (!(code & COLOUR_BLACK) || (code & KIND_MASK) < KIND_BISHOP) continue;
            if (!CanBlackPieceOnSquareMoveLegally(*child, FileOf(s), RankOf(s))) continue;
            uint8_t out;
            if (!FindWhitePieceToOccupySquareSafely(*child, FileOf(s), RankOf(s), &out)) return false;
            break;
        }
    }
    return made || inCheck;
}
