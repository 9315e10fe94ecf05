// The white pieces a mate rests on: the sole guards of the black king's
// flights, and the pinners that keep a black piece from taking the mating
// piece. The sea-snake tests keep these pieces in place.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/mate_support.h"

using namespace core::detail;

namespace {

// White's guards of s (the king included) with the black king lifted, so
// that a line through the king's square counts.
uint8_t ListGuards(TChessboard& b, uint8_t s, uint8_t* out) {
    uint8_t pairs[2 * 32];
    uint64_t count = 0;
    WithSquareEmptied(b, b.BlackKingSquare(),
                      [&] { return b.ListWhiteAttackersOfSquare(FileOf(s), RankOf(s), pairs, &count); });
    uint8_t n = 0;
    if (KingDistance(b.WhiteKingSquare(), s) == 1) out[n++] = b.WhiteKingSquare();
    for (uint64_t i = 0; i < count && n < 32; ++i) out[n++] = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
    return n;
}

}  // namespace

uint8_t CollectMateSupportingWhitePieces(TChessboard& board, TSmallSquareList& keys, const TMove& mate) {
    const uint8_t bk = board.BlackKingSquare();
    uint8_t flights[8], nFlights = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
            if ((df || dr) && OnBoard(f, r) && !(board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK))
                flights[nFlights++] = SquareOf(f, r);
        }
    // First the squares held by one piece only, then those whose guards
    // include exactly one piece not listed yet.
    uint8_t guards[32];
    for (uint8_t i = 0; i < nFlights; ++i)
        if (ListGuards(board, flights[i], guards) == 1) keys.AddUnique(guards[0]);
    uint8_t result = 1;
    for (uint8_t i = 0; i < nFlights; ++i) {
        const uint8_t n = ListGuards(board, flights[i], guards);
        if (n < 2) continue;
        uint8_t fresh = 0, last = NO_SQUARE;
        for (uint8_t j = 0; j < n; ++j)
            if (!keys.Contains(guards[j])) ++fresh, last = guards[j];
        if (fresh == 1) keys.AddUnique(last);
        else result = 0;
    }
    // The pinners of black pieces that could otherwise take the mating piece.
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::White>(board, mate, made);
    if (after == nullptr || after->m_chBlackChecker == 64) return result;
    const uint8_t t = mate.m_byTo;
    uint8_t pairs[2 * 32];
    uint64_t count = 0;
    after->ListBlackAttackersOfSquare(FileOf(t), RankOf(t), pairs, &count);
    for (uint64_t i = 0; i < count; ++i) {
        const int f = pairs[2 * i], r = pairs[2 * i + 1];
        if (!after->IsPinnedToBlackKing(uint8_t(f), uint8_t(r))) continue;
        const int sf = SignOf(f - FileOf(bk)), sr = SignOf(r - RankOf(bk));
        const int behind = FirstOccupied(*after, f, r, sf, sr);
        if (behind >= 0) keys.AddUnique(uint8_t(behind));
    }
    return result;
}
