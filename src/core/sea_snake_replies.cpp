// Short forcing tests that judge a sea-snake line: which black replies
// escape the short mate tests, whether a white check leaves Black one named
// reply, and whether Black can contest a file above a square.
#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/detail/rules.h"
#include "core/mate_search_calls.h"
#include "core/search_context.h"

using namespace core::detail;

namespace {

// Room for the lists of men that reach one square.
constexpr int kListRoom = 40;

// White mates after a black reply: mate in one with one half-move left,
// else mate in two (no deeper than three half-moves), else the plain search.
bool IsMatedAfterReply(TChessboard& child) {
    const uint16_t plies = child.m_shPliesLeft;
    if (plies == 0) return false;
    if (plies == 1) return IsMateInOne(child);
    TChessboard* shortCopy = plies > 3 ? PrepareCappedCopy(child, 3) : &child;
    if (shortCopy && IsMateInTwo(*shortCopy)) return true;
    return FindMatePlain(child);
}

// Level `L` of four of the forcing search for mate or a safe queen: mate in
// one, a promotion whose queen Black cannot win, or (below the last level)
// a white move after which every black reply leads to the next level.
template <int L>
bool ForcesMateOrQueen(TChessboard& b) {
    if (IsMateInOne(b)) return true;
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateWhiteMoveList(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool queening = (m.m_byPromotion & KIND_MASK) == KIND_QUEEN;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, m, result);
        if (!child) continue;
        if (queening && b.IsSafeQueenPromotion(m.m_byFrom, m.m_byTo)) return true;
        if constexpr (L < 4) {
            if (child->m_shPliesLeft < 2) continue;
            TMove replies[kMoveRoom];
            const uint8_t count = child->GenerateBlackMoveList(replies);
            const TReplies r =
                PlayEach<Side::Black>(*child, replies, count, [](TChessboard& x) { return ForcesMateOrQueen<L + 1>(x); });
            if (r == TReplies::AllPass) return true;
            if (r == TReplies::NoneMade && child->m_chBlackChecker >= 0) return true;
        }
    }
    return false;
}

}  // namespace

bool TChessboard::CanWhiteForceMateOrQueen() { return ForcesMateOrQueen<1>(*this); }

uint8_t TChessboard::KeepBlackRepliesEscapingMate(TMove* moves, uint8_t count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(*this, moves[i], result);
        if (!child || IsEscape(result) || IsMatedAfterReply(*child)) continue;
        moves[kept++] = moves[i];
    }
    return kept;
}

bool TChessboard::HasWhiteCheckForcingReply(uint8_t from, uint8_t to) {
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = GenerateWhiteChecks(checks);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(*this, checks[i], result);
        if (!child) continue;
        TMove replies[kMoveRoom];
        uint8_t count = child->FilterLegalBlackMoves(replies, child->GenerateBlackMoveList(replies));
        if (count == 0) {
            if (child->m_chBlackChecker >= 0) return true;  // mate
            continue;
        }
        count = child->KeepBlackRepliesEscapingMate(replies, count);
        if (count == 1 && replies[0].m_byFrom == from && replies[0].m_byTo == to) return true;
    }
    return false;
}

bool TChessboard::IsFileAboveContestedByBlack(uint8_t file, uint8_t rank, uint8_t except) const {
    const TSquareList* ignored = m_pSearchContext ? &m_pSearchContext->m_SnakeIgnoredSquares : nullptr;
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t s = SquareOf(file, uint8_t(r));
        if (r > rank + 1 && (m_aBoard[s] & COLOUR_BLACK)) return true;
        uint8_t capturers[kListRoom];
        const uint8_t n = IsSquareAttackedByWhite(file, uint8_t(r))
                              ? ListBlackNonKingPiecesCapturingOnSquare(file, uint8_t(r), capturers)
                              : ListBlackPiecesCapturingOnSquare(file, uint8_t(r), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t c = capturers[i] & 63;
            if (c != except && !(ignored && ignored->Contains(c))) return true;
        }
    }
    return false;
}
