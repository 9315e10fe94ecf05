// Black's checks against the white king and Black's single pattern-keeping
// reply, both played on the next ply slots and leaving the board unchanged.
#include "engine/sea_snake/detail/sea_snake_exposure.h"

#include "engine/predicates/black_checks.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/predicates/winning_checks.h"
#include "engine/mate/mate_search.h"

namespace core::detail {

namespace {

// White, in check after Black's check, can take the checker (a double check
// cannot be answered that way).
bool CanWhiteTakeChecker(TChessboard& b) {
    const int8_t checker = b.m_chWhiteChecker;
    if (checker < 0 || checker > 63) return false;
    TMove evasions[kMoveRoom];
    const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        if (evasions[i].m_byTo != uint8_t(checker)) continue;
        uint8_t result;
        if (PlayOnChild<Side::White>(b, evasions[i], result)) return true;
    }
    return false;
}

// Black to move: some black check leaves White unable to take the checker.
bool HasBlackCheckNotTakenBack(TChessboard& b) {
    TMove checks[kMoveRoom];
    const uint8_t n = GenerateBlackChecks(b, checks);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(b, checks[i], result);
        if (!after || IsEscape(result) || after->m_chWhiteChecker < 0) continue;
        if (!CanWhiteTakeChecker(*after)) return true;
    }
    return false;
}

}  // namespace

bool IsWhiteKingExposedToChecks(TChessboard& b) {
    TChessboard* w = &b;
    if (!b.IsWhiteToMove()) {
        if (b.m_chBlackChecker >= 0) return false;
        w = PlayBlackPass(b);
        if (!w) return false;
    }
    if (w->m_chWhiteChecker < 0) {
        TChessboard* pass = PlayWhitePass(*w);
        if (!pass || !HasBlackCheckNotTakenBack(*pass)) return false;
    }
    TMove steps[16];
    const uint8_t n = w->GenerateWhiteKingMoves(w->m_byWhiteKingFile, w->m_byWhiteKingRank, steps);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(*w, steps[i], result);
        if (after && !HasBlackCheckNotTakenBack(*after)) return false;
    }
    return true;
}

bool FindSingleSeaSnakeReply(TChessboard& b, TMove& out) {
    if (b.IsWhiteToMove()) return false;
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    int found = 0;
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(b, replies[i], result);
        if (!after) continue;
        if (!IsEscape(result) && after->m_shPliesLeft > 0) {
            if (IsMateInOne(*after) || IsShortMateAhead(*after)) continue;
            // A piece left hanging is not a move that keeps the pattern.
            if (!replies[i].IsPass() && IsLastMovedPieceEnPrise(*after)) continue;
        }
        if (++found > 1) return false;
        out = replies[i];
    }
    return found == 1;
}

}  // namespace core::detail
