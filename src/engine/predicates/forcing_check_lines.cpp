// Forcing check lines: White checks, Black has one sensible reply, and so on
// down to a mate in one, within a few half-moves. Only checks whose checking
// piece cannot simply be taken are followed, which keeps the search cheap.
// Both searches prove a mate: every reply other than the one followed is
// answered by a mate in one (the reply routines' code 1 and 2).
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/move_trials.h"
#include "engine/predicates/only_defence.h"
#include "engine/mate/mate_search.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

enum class Replies { ToMateInOne, KingConfined };

// The white line piece behind the moving piece that gives check once it
// leaves (255 none). The moving piece must stand on a line of the black king
// with nothing between; moving along that line uncovers nothing.
uint8_t FindDiscoveringSource(TChessboard& b, const TMove& m) {
    const int from = m.m_byFrom, to = m.m_byTo;
    const uint8_t mover = b.m_aBoard[from];
    if (mover == WHITE_PAWN && (from & 7) != (to & 7) && b.m_aBoard[to] == NO_PIECE)
        return FindDiscoveredCheckerForWhiteEnPassant(b, m);
    const int k = b.BlackKingSquare();
    const int kf = k & 7, kr = k >> 3, ff = from & 7, fr = from >> 3;
    const int df = ff - kf, dr = fr - kr;
    const bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
    if (from == k || !(straight || diagonal) || !IsPathClear(b, k, from)) return NO_SQUARE;
    const int sf = SignOf(df), sr = SignOf(dr);
    const int tf = (to & 7) - kf, tr = (to >> 3) - kr;
    if (tf * sr == tr * sf) return NO_SQUARE;  // T on the same line
    const int s = FirstOccupied(b, ff, fr, sf, sr);
    if (s < 0) return NO_SQUARE;
    const uint8_t code = b.m_aBoard[s];
    const bool source = straight ? code == WHITE_ROOK || code == WHITE_QUEEN : code == WHITE_BISHOP || code == WHITE_QUEEN;
    return source ? uint8_t(s) : NO_SQUARE;
}

// The check may be followed: neither the discovering piece nor (for a direct
// check) the checking piece can simply be taken.
bool IsCheckWorthFollowing(TChessboard& b, const TMove& m) {
    const uint8_t from = m.m_byFrom, to = m.m_byTo;
    const uint8_t tf = FileOf(to), tr = RankOf(to);
    const uint8_t source = FindDiscoveringSource(b, m);
    if (source != NO_SQUARE) return !IsSquareAttackedByBlackAfterMove(b, FileOf(source), RankOf(source), m);
    uint8_t square;
    if (WithSquareEmptied(b, from, [&] { return b.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &square); }))
        return false;
    const uint8_t k = b.BlackKingSquare();
    if (KingDistance(to, k) > 1) return true;
    // The king takes unless a white piece covers T through both squares.
    TLiftedPiece mover(b, from);
    TLiftedPiece king(b, k);
    return b.FindWhitePieceAttackingSquare(tf, tr, &square);
}

template <Replies R>
bool ContinueT(TChessboard& b, uint8_t depth);

// The checks of `b`, each followed through Black's single reply; true at the
// first line that ends in a mate.
template <Replies R>
bool TryChecksT(TChessboard& b, int d) {
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = GenerateWhiteChecks(b, checks);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = checks[i];
        if (!IsCheckWorthFollowing(b, m)) continue;
        uint8_t result;
        TChessboard* trial = PlayOnChild<Side::White>(b, m, result);
        if (!trial) continue;
        TMove reply{};
        const uint8_t code = R == Replies::ToMateInOne ? FindOnlyBlackReplyToMateInOne(*trial, reply)
                                                        : FindOnlyBlackReplyWithKingConfined(*trial, reply, NO_SQUARE);
        if (code == 0) continue;
        if (code == 2) return true;
        if (reply.m_byTo == m.m_byTo) continue;  // Black takes the checking piece
        TChessboard* next = PlayOnChild<Side::Black>(*trial, reply, result);
        if (!next || IsEscape(result)) continue;
        if (ContinueT<R>(*next, uint8_t(d - 2))) return true;
    }
    return false;
}

int DepthOf(const TChessboard& b, uint8_t depth) { return std::min<int>(b.m_shPliesLeft, depth); }

template <Replies R>
bool ContinueT(TChessboard& b, uint8_t depth) {
    if (IsMateInOne(b)) return true;
    const int d = DepthOf(b, depth);
    return d > 1 && TryChecksT<R>(b, d);
}

template <Replies R>
bool EntryT(TChessboard& b, uint8_t depth) {
    const int d = DepthOf(b, depth);
    return d > 1 && TryChecksT<R>(b, d);
}

}  // namespace

bool HasWhiteCheckWithoutParry(TChessboard& b, uint8_t depth) { return EntryT<Replies::ToMateInOne>(b, depth); }
bool ContinueWhiteCheckWithoutParry(TChessboard& board, uint8_t depth) { return ContinueT<Replies::ToMateInOne>(board, depth); }
bool HasWhiteMoveForcingOnlyReply(TChessboard& board, uint8_t depth) { return EntryT<Replies::KingConfined>(board, depth); }
bool ContinueWhiteMoveForcingOnlyReply(TChessboard& board, uint8_t depth) {
    return ContinueT<Replies::KingConfined>(board, depth);
}
