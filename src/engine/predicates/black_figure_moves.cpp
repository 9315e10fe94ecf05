// Whether every move of one black piece is punished by mate: at once within
// the half-moves left, or after a white capture against every reply. The
// squares of the white men the mates start from are collected, so that the
// caller can keep them in place. And the rook companion test: whether a
// black rook can get out past its neighbours.
#include <set>

#include "engine/predicates/black_figure_moves.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/line_screens.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/mate_support.h"
#include "engine/predicates/rook_confinement.h"
#include "engine/run/search_context.h"
#include "engine/predicates/white_captures.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/usable_black_moves.h"

using namespace core::detail;

namespace {

constexpr int kCaptureRoom = 64;

// The first white move that mates at once, after IsMateInOne said there is one.
bool FindMateInOneMove(TChessboard& b, TMove& found) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], result);
        if (after && after->m_chBlackChecker >= 0 && !HasLegalBlackMove(*after)) {
            found = moves[i];
            return true;
        }
    }
    return false;
}

// A mate by the half-moves left, its first move into `first`: one, mate in
// one; two or three, the exhaustive mate in two; more, `deeper` on a copy
// capped at `cap` half-moves when the position has more.
template <class Deeper>
bool MateByPlies(TChessboard& b, Deeper&& deeper, int cap, TMove& first) {
    const int p = b.m_shPliesLeft;
    TSearchContext* ctx = b.m_pSearchContext;
    if (p <= 0 || !ctx) return false;
    if (p == 1) return IsMateInOne(b) && FindMateInOneMove(b, first);
    bool mate;
    if (p <= 3) {
        mate = IsMateInTwoExhaustive(b);
    } else if (p <= cap) {
        mate = deeper(b);
    } else {
        TChessboard* copy = PrepareChild(b);
        if (!copy) return false;
        copy->m_pParent = b.m_pParent;
        copy->m_shPliesLeft = int16_t(cap);
        mate = deeper(*copy);
    }
    if (mate) first = ctx->m_nFoundFirstMove;
    return mate;
}

// A white capture on P after which every black reply is mated (Black not
// in check: only of a figure that cannot simply be taken back).
bool FindMatingCapture(TChessboard& p, TMove& found) {
    for (int s = 0; s < 64; ++s) {
        if (!(p.m_aBoard[s] & COLOUR_WHITE)) continue;
        TMove captures[kCaptureRoom];
        const uint8_t n = GenerateWhitePieceCaptures(p, uint8_t(s), captures);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t t = captures[i].m_byTo;
            const uint8_t taken = p.m_aBoard[t];
            uint8_t result;
            TChessboard* after = PlayOnChild<Side::White>(p, captures[i], result);
            if (!after) continue;
            if (after->m_chBlackChecker < 0) {
                if (taken == NO_PIECE || taken == BLACK_PAWN) continue;
                if (KingDistance(t, after->BlackKingSquare()) == 1 && !after->IsSquareAttackedByWhite(FileOf(t), RankOf(t)))
                    continue;
                uint8_t taker;
                if (after->FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker)) continue;
            }
            const TReplies r = ForEachBlackReply(*after, [](TChessboard& reply) {
                TMove first;
                return MateByPlies(reply, [](TChessboard& x) {
                    return x.m_shPliesLeft <= 5 ? FindMateInThreeByChecksAndCaptures(x) : FindMateInFourByChecksAndCaptures(x);
                }, 9, first);
            });
            if (r == TReplies::AllPass || (r == TReplies::NoneMade && after->m_chBlackChecker >= 0)) {
                found = captures[i];
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool TestBlackFigureMoves(TChessboard& board, uint8_t square, uint8_t depth, TSmallSquareList& keys,
                          TSmallSquareList& captures, TSmallSquareList& pawns, uint8_t& result) {
    if (board.IsWhiteToMove()) {
        // White passes; in check it cannot, and the test has nothing to ask.
        if (board.m_chWhiteChecker >= 0) return false;
        TChessboard* pass = PlayWhitePass(board);
        return pass && TestBlackFigureMoves(*pass, square, depth, keys, captures, pawns, result);
    }
    TSearchContext* ctx = board.m_pSearchContext;
    if (!ctx) return false;
    const TSmallSquareList saved = keys;
    TMove moves[kMoveRoom];
    const uint8_t n = board.GenerateBlackPieceMoves(square, moves);
    std::set<int8_t> froms;
    uint8_t level = 0;
    // A refuted move does not end the loop: the later moves still add their
    // sweeping-rook mates to the capture and pawn lists the caller gathers
    // over all its pieces.
    bool refuted = false;
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        TChessboard* p = PrepareChild(board);
        if (!p) break;
        TMove made = m;
        if (MakeBlackMove(*p, made, false) != MOVE_MADE) continue;
        if (IsMateInOneSweepingRook(*p)) {
            const TMove mate = ctx->m_LastMateMove;
            CollectMateSupportingWhitePieces(*p, keys, mate);
            const uint8_t t = mate.m_byTo;
            if (t == m.m_byTo) captures.AddUnique(t);
            if (t >= 16 && (board.m_aBoard[t - 8] == WHITE_PAWN || board.m_aBoard[t - 16] == WHITE_PAWN)) pawns.AddUnique(t);
            continue;
        }
        TMove first{};
        uint8_t moveLevel = 0;
        if (MateByPlies(*p, [](TChessboard& x) { return FindMateInThreeByChecks(x); }, 5, first)) {
            moveLevel = 1;
        } else if (FindMatingCapture(*p, first)) {
            ctx->m_nMateMove = first;
            moveLevel = 2;
        } else {
            refuted = true;
            continue;
        }
        // A mate that starts with the white king taking the piece that just
        // moved does not count: the piece was not lost to the mate.
        const uint8_t q = first.m_byFrom;
        if (board.m_aBoard[q] == WHITE_KING && first.m_byTo == m.m_byTo) {
            refuted = true;
            continue;
        }
        froms.insert(int8_t(q));
        if (moveLevel > level) level = moveLevel;
    }
    if (refuted) {
        keys = saved;
        return false;
    }
    if (!froms.empty()) {
        for (const int8_t q : froms) keys.AddUnique(uint8_t(q));
    } else {
        const int pinner = WhiteSliderBehind(board, board.BlackKingSquare(), square);
        if (pinner >= 0) keys.AddUnique(uint8_t(pinner));
    }
    if (level > result) result = level;
    return true;
}

uint8_t TestBlackRookExits(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& list,
                           TSmallSquareList& reserved, TSmallSquareList& guards, TSquareList& further) {
    list.AddUnique(SquareOf(file, rank));
    uint8_t answer = 1;
    static constexpr int kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kNeighbours) {
        const int f = file + d[0], r = rank + d[1];
        if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
        // Both tests always ask about the rook's own square.
        if (IsBlackRookShutIn(board, file, rank, list, reserved, guards, further)) continue;
        if (!IsBlackRookConfined(board, file, rank, list, reserved)) return 0;
        answer = 2;
    }
    return answer;
}
