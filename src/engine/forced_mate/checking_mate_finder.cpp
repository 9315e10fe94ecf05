#include "engine/forced_mate/checking_mate_finder.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "engine/mate/detail/check_scan.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/mate/mate_search.h"
#include "engine/forced_mate/services.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The move made on the scratch slot, or null when refused (or no slot).
TChessboard* MadeOnScratch(TChessboard& b, TMove move) {
    TChessboard* child = PrepareChild(b);
    return child != nullptr && MakeWhiteMove(*child, move) ? child : nullptr;
}

bool Mates(TChessboard& b, TMove move) {
    TChessboard* child = MadeOnScratch(b, move);
    return child != nullptr && child->m_chBlackChecker >= 0 && !child->CanBlackEscapeCheck();
}

bool MatesOrForcesMate(TChessboard& b, TMove move) {
    TChessboard* child = MadeOnScratch(b, move);
    if (child == nullptr || child->m_chBlackChecker < 0) return false;
    if (!child->CanBlackEscapeCheck()) return true;
    return b.m_shPliesLeft > 1 && AreAllBlackRepliesMatedInOne(*child);
}

// Direct checks must mate at once; promotions, discovered checks, castling
// and the en passant of the two-ranks rule may also force mate.
struct PatternTester {
    static bool Copy(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) { return Mates(b, TMove{from, to, kind, 0}); }
    static bool Force(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
        return DoesPromotionMateOrForceMate(b, from, to, kind);
    }
    static bool Rook(TChessboard& b, int ff, int fr, int tf, int tr) {
        return DoesMoveMate(b, uint8_t(ff), uint8_t(fr), uint8_t(tf), uint8_t(tr));
    }
    static bool Bishop(TChessboard& b, int ff, int fr, int tf, int tr) { return Rook(b, ff, fr, tf, tr); }
    static bool Knight(TChessboard& b, int ff, int fr, int tf, int tr) { return Rook(b, ff, fr, tf, tr); }
    static bool Castle(TChessboard& b, uint8_t target) { return DoesCastlingMateOrForceMate(b, target); }
};

bool IsLineSlider(uint8_t code) {
    return (code & (KIND_BISHOP | KIND_ROOK)) != 0 && (code & KIND_MASK) != KIND_KNIGHT;
}

// A capture (made on `child`) that opens, or all but opens, a line to the
// black king: the capturing piece sees the king, or a slider with one man
// between.
bool OpensLineToKing(const TChessboard& child, uint8_t to) {
    return ffm::IsLineToBlackKingClear(child, to) ||
           (IsLineSlider(child.m_aBoard[to]) && HasSingleBlockerToBlackKing(child, to));
}

// White in check: a checking evasion that mates, or a capture near the king
// or opening a line after which every reply is mated in one.
bool FindMateAmongEvasions(TChessboard& b) {
    TMove evasions[256];
    const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
    const uint8_t k = b.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TMove e = evasions[i];
        TChessboard* child = MadeOnScratch(b, e);
        if (child == nullptr) continue;
        if (child->m_chBlackChecker >= 0) {
            if (!child->CanBlackEscapeCheck()) return true;
            continue;
        }
        const bool capture = b.m_aBoard[e.m_byTo] != NO_PIECE && e.m_byFrom != e.m_byTo;
        if (!capture || b.m_shPliesLeft <= 1) continue;
        if ((KingDistance(e.m_byTo, k) <= 1 || OpensLineToKing(*child, e.m_byTo)) &&
            AreAllBlackRepliesMatedInOne(*child))
            return true;
    }
    return false;
}

// The last stage: captures that open a line to the king, every reply then
// mated in one.
bool FindLineOpeningCaptureMate(TChessboard& b) {
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(b.m_aBoard[sq] & COLOUR_WHITE)) continue;
        TMove captures[64];
        const uint8_t n = GenerateWhitePieceCaptures(b, sq, captures);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = MadeOnScratch(b, captures[i]);
            if (child != nullptr && OpensLineToKing(*child, captures[i].m_byTo) &&
                AreAllBlackRepliesMatedInOne(*child))
                return true;
        }
    }
    return false;
}

}  // namespace

bool DoesMoveMate(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return Mates(b, TMove{SquareOf(ff, fr), SquareOf(tf, tr), 0, 0});
}

bool DoesMoveMateOrForceMate(TChessboard& b, uint8_t from, uint8_t to) {
    return MatesOrForcesMate(b, TMove{from, to, 0, 0});
}

bool DoesPromotionMateOrForceMate(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
    return MatesOrForcesMate(b, TMove{from, to, kind, 0});
}

bool DoesCastlingMateOrForceMate(TChessboard& b, uint8_t target) {
    return MatesOrForcesMate(b, TMove{SquareOf(4, 0), target, 0, 0});
}

bool FindMateByCheckPatterns(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    if (b.m_chWhiteChecker >= 0) return FindMateAmongEvasions(b);
    const check_scan::ScanScope scope = check_scan::ChooseScanScope(b);
    if (scope == check_scan::ScanScope::Nothing) return false;
    if (check_scan::ScanWhiteChecks<PatternTester>(b, scope)) return true;
    return b.m_shPliesLeft > 1 && FindLineOpeningCaptureMate(b);
}
