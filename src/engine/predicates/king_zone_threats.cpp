// The king-zone tests of the heuristic choice that go beyond counting: a
// lone white attacker next to the black king that Black can take, the black
// king wedged in by pawns or by a guarded bishop, and a quiet white move
// that threatens mate while the black king has no flight.
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_zone_threats.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

constexpr int kZoneOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

uint8_t At(const TChessboard& b, int f, int r) { return OnBoard(f, r) ? b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] : 0xFF; }

uint8_t CountPlainBlackCapturers(const TChessboard& b, uint8_t s) {
    uint8_t capturers[40];
    const uint8_t n = b.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(s), RankOf(s), capturers);
    uint8_t plain = 0;
    for (uint8_t i = 0; i < n; ++i) plain += capturers[i] < 64;
    return plain;
}

// White pawns on (f, r-1), (f±1, r), the white king on (f, r-2), black pawns
// on (f±1, r+1) and none above the king on its file. On the b- and g-files
// the further file the pattern also reads lies off the board and holds no
// pawn, so the wedge holds there as on the files c to f.
bool IsPawnWedge(const TChessboard& b, int f, int r) {
    if (r < 2 || r > 5 || f < 1 || f > 6) return false;
    if (At(b, f, r - 1) != WHITE_PAWN || At(b, f - 1, r) != WHITE_PAWN || At(b, f + 1, r) != WHITE_PAWN) return false;
    if (b.m_byWhiteKingFile != f || b.m_byWhiteKingRank != r - 2) return false;
    if (At(b, f - 1, r + 1) != BLACK_PAWN || At(b, f + 1, r + 1) != BLACK_PAWN) return false;
    for (int q = r + 1; q <= 6; ++q)
        if (At(b, f, q) == BLACK_PAWN) return false;
    return true;
}

}  // namespace

TSmallSquareList& FindCapturableLoneAttackerNearBlackKing(TChessboard& board, TSmallSquareList& list) {
    list.Clear();
    const uint8_t k = board.BlackKingSquare();
    for (const auto& d : kZoneOrder) {
        const int f = board.m_byBlackKingFile + d[0], r = board.m_byBlackKingRank + d[1];
        if (!OnBoard(f, r)) continue;
        uint8_t attackers[40];
        if (board.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers) != 1) continue;
        const uint8_t s = attackers[0] & 0x3F;
        bool candidate;
        if (KingDistance(s, k) == 1)
            candidate = !board.IsSquareAttackedByWhite(FileOf(s), RankOf(s)) || CountPlainBlackCapturers(board, s) >= 2;
        else
            candidate = CountPlainBlackCapturers(board, s) >= 1;
        if (!candidate) continue;
        if (board.m_aBoard[s] == WHITE_QUEEN && HasSafeNonRepeatingCheckOfWhitePiece(board, s)) continue;
        list.AddUnique(s);
        break;
    }
    return list;
}

bool IsBlackKingWedgedIn(TChessboard& board) {
    const int f = board.m_byBlackKingFile, r = board.m_byBlackKingRank;
    if (IsPawnWedge(board, f, r)) return true;
    // A white bishop beside the king, backed by a black pawn or the edge
    // behind the king; the last match in the order left, right, below, above.
    constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int bishop = -1;
    for (const auto& d : kSides) {
        if (At(board, f + d[0], r + d[1]) != WHITE_BISHOP) continue;
        const uint8_t opposite = At(board, f - d[0], r - d[1]);
        if (opposite == BLACK_PAWN || opposite == 0xFF) bishop = SquareOf(unsigned(f + d[0]), unsigned(r + d[1]));
    }
    if (bishop < 0 || KingDistance(uint8_t(bishop), board.WhiteKingSquare()) != 1) return false;
    const uint8_t bf = FileOf(uint8_t(bishop)), br = RankOf(uint8_t(bishop));
    if (board.m_chBlackChecker < 0) {
        uint8_t capturer;
        return board.IsSquareAttackedByWhite(bf, br) && !board.FindBlackNonKingPieceCapturingOnSquare(bf, br, &capturer);
    }
    return WithSquareEmptied(board, board.BlackKingSquare(), [&] { return board.IsSquareAttackedByWhiteScan(bf, br); });
}

bool HasWhiteQuietMateThreat(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
        if (!c || c->m_chBlackChecker != -1) continue;
        if (HasBlackKingFlightFromSquare(*c, c->m_byBlackKingFile, c->m_byBlackKingRank)) continue;
        const uint8_t t = moves[i].m_byTo;
        if (c->IsSquareAttackedByBlack(FileOf(t), RankOf(t))) continue;
        TChessboard* pass = PlayBlackPass(*c);
        if (pass && IsMateInOne(*pass)) return true;
    }
    return false;
}
