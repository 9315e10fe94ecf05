// Black's only defence: every black reply is tried on the next ply slot and
// asked whether White still mates quickly after it. One reply loop serves
// the five only-defence tests; they differ only in what counts as an escape.
// The all-replies-mated test asks the opposite question.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/mating_every_reply.h"
#include "engine/predicates/only_defence.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// The trial position copied into the slot its own half-moves index, with the
// position under test as parent and `cap` half-moves left: a deep position
// searched no deeper than the cap.
TChessboard* CappedCopy(TChessboard& trial, uint16_t cap) { return PrepareCappedCopy(trial, cap); }

// White mates after the reply within the depth the half-moves left allow,
// never deeper than three moves (the mate in one has already failed).
bool IsMateByDepth(TChessboard& trial) {
    const uint16_t d = trial.m_shPliesLeft;
    if (d <= 1) return false;
    if (d <= 3) return IsMateInTwo(trial);
    if (d <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(trial);
    TChessboard* copy = CappedCopy(trial, 5);
    return copy && FindMateIn2Or3WithTempRegisterAllMoves(*copy);
}

bool IsMatedInOne(TChessboard& trial) { return trial.m_shPliesLeft > 0 && IsMateInOne(trial); }

enum class Defence { MateInOne, Plain, AgainstCheckLines, Thorough, Deep };

template <Defence D>
bool IsEscapeAfterReply(TChessboard& trial) {
    if (IsMatedInOne(trial)) return false;
    if constexpr (D == Defence::MateInOne) return true;
    else {
        if (IsMateByDepth(trial)) return false;
        if constexpr (D == Defence::Thorough || D == Defence::Deep)
            if (FindMatePlainDeep(trial)) return false;
        if constexpr (D != Defence::Plain)
            if (HasWhiteMoveForcingOnlyReply(trial, 7)) return false;
        // A quiet threat that no black reply meets answers the reply too.
        if constexpr (D == Defence::Deep) {
            TMove threat{};
            if (FindWhiteMoveMatingEveryReply(trial, threat)) return false;
        }
        return true;
    }
}

// The reply loop: 1 exactly one reply escapes (in `out`), 0 several, or a
// heuristic escape, or a stalemate; 2 none escapes (mate, or every reply
// answered). `skip`: a target square whose replies are left out.
template <class Escape>
uint8_t FindOnlyReply(TChessboard& b, TMove& out, uint8_t skip, Escape&& escape) {
    TMove replies[256];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    int escapes = 0;
    bool made = false;
    for (uint8_t i = 0; i < n; ++i) {
        if (replies[i].m_byTo == skip) continue;
        uint8_t result;
        TChessboard* trial = PlayOnChild<Side::Black>(b, replies[i], result);
        if (!trial) continue;
        if (IsEscape(result)) return 0;
        made = true;
        if (!escape(*trial, replies[i])) continue;
        out = replies[i];
        if (++escapes == 2) return 0;
    }
    if (escapes == 1) return 1;
    return b.m_chBlackChecker >= 0 || made ? 2 : 0;
}

template <Defence D>
uint8_t FindOnlyDefenceT(TChessboard& b, TMove& out) {
    return FindOnlyReply(b, out, NO_SQUARE, [](TChessboard& trial, const TMove&) { return IsEscapeAfterReply<D>(trial); });
}

}  // namespace

uint8_t FindOnlyBlackReplyToMateInOne(TChessboard& board, TMove& out) { return FindOnlyDefenceT<Defence::MateInOne>(board, out); }
uint8_t FindOnlyBlackDefence(TChessboard& board, TMove& out) { return FindOnlyDefenceT<Defence::Plain>(board, out); }
uint8_t FindOnlyBlackDefenceAgainstCheckLines(TChessboard& b, TMove& out) {
    return FindOnlyDefenceT<Defence::AgainstCheckLines>(b, out);
}
uint8_t FindOnlyBlackDefenceThorough(TChessboard& board, TMove& out) { return FindOnlyDefenceT<Defence::Thorough>(board, out); }
uint8_t FindOnlyBlackDefenceDeep(TChessboard& board, TMove& out) { return FindOnlyDefenceT<Defence::Deep>(board, out); }

uint8_t FindOnlyBlackReplyWithKingConfined(TChessboard& board, TMove& out, uint8_t excluded) {
    const uint8_t king = board.BlackKingSquare();
    board.m_aBoard[king] = NO_PIECE;
    const uint8_t flights = CountBlackKingFlightSquares(board);
    board.m_aBoard[king] = BLACK_KING;
    if (flights > (excluded == NO_SQUARE ? 1 : 2)) return 0;
    const int checker = board.m_chBlackChecker;
    return FindOnlyReply(board, out, excluded, [&](TChessboard& trial, const TMove& reply) {
        return checker < 0 || reply.m_byTo == checker || trial.m_aBoard[reply.m_byTo] == BLACK_KING ||
               !IsMatedInOne(trial);
    });
}

bool AreAllBlackRepliesMated(TChessboard& board) {
    TMove replies[256];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    bool made = false;
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* trial = PlayOnChild<Side::Black>(board, replies[i], result);
        if (!trial) continue;
        if (IsEscape(result)) return false;
        made = true;
        const uint16_t d = trial->m_shPliesLeft;
        bool mated;
        if (d <= 1) mated = IsMatedInOne(*trial);
        else if (d <= 3) mated = IsMateInTwo(*trial);
        else {
            TChessboard* copy = CappedCopy(*trial, 3);
            mated = copy && IsMateInTwo(*copy);
        }
        if (!mated) return false;
    }
    return made || board.m_chBlackChecker >= 0;
}
