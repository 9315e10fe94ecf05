// Pieces of the double-attack tests: a move tried in place and the question
// whether Black then attacks a square, the safe black moves that bring a
// guard to an attacked square (and those that guard two at once), and a
// white king step that attacks two black targets Black cannot both save.
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/move_trial.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"

using namespace core::detail;

bool TChessboard::IsSquareAttackedByBlackAfterMoveWithKing(uint8_t file, uint8_t rank, const TMove& move) {
    const TChessboard saved = *this;
    core::detail::PlayMoveOnSquares(*this, move);
    const bool attacked = IsSquareAttackedByBlack(file, rank);
    *this = saved;
    return attacked;
}

uint8_t TChessboard::ListBlackMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* out, uint8_t excluded) {
    const int target = SquareOf(file, rank);
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aBoard[s];
        if (!(code & COLOUR_BLACK) || s == excluded || s == target) continue;
        // Pawns are spared the frozen-piece test: each of their moves is
        // tested against the pin (a pinner diagonally in front may be taken).
        if (code != BLACK_KING && code != BLACK_PAWN && IsBlackPieceFrozenByPin(FileOf(uint8_t(s)), RankOf(uint8_t(s))))
            continue;
        if (DoesPieceAttackSquare(uint8_t(target), uint8_t(s))) continue;
        n = uint8_t(n + GenerateBlackPieceMovesToGuardSquare(uint8_t(s), uint8_t(target), out + n));
    }
    return n;
}

uint8_t TChessboard::CollectSafeBlackMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* out, uint8_t excluded) {
    const uint8_t n = ListBlackMovesToGuardSquare(file, rank, out, excluded);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteTakeBlackMoverOn(*this, out[i].m_byFrom, out[i].m_byTo)) out[kept++] = out[i];
    return kept;
}

uint8_t TChessboard::ListBlackMovesGuardingBothSquares(uint8_t a, uint8_t b, TMove* out) {
    uint8_t n = 0;
    TMove moves[256];
    for (const auto& [first, second] : {std::pair<uint8_t, uint8_t>{a, b}, std::pair<uint8_t, uint8_t>{b, a}}) {
        const uint8_t count = CollectSafeBlackMovesToGuardSquare(FileOf(first), RankOf(first), moves, second);
        for (uint8_t i = 0; i < count; ++i)
            if (DoesBlackMoveGuardSquare(second, moves[i])) out[n++] = moves[i];
    }
    return n;
}

bool TChessboard::DoesWhiteKingStepMakeDoubleAttack(uint8_t file, uint8_t rank) {
    const uint8_t wk = WhiteKingSquare();
    uint8_t targets[8];
    uint8_t n = 0;
    {
        TLiftedPiece king(*this, wk);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = file + df, r = rank + dr;
                if ((!df && !dr) || !OnBoard(f, r)) continue;
                const int q = SquareOf(f, r);
                const uint8_t code = m_aBoard[q];
                if (IsBlackFigure(code)) {
                    if (KingDistance(uint8_t(q), wk) >= 2 && !IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                        targets[n++] = uint8_t(q);
                } else if (r == 7 && !code && m_aBoard[q - 8] == WHITE_PAWN) {
                    uint8_t takers[24];
                    if (ListBlackPiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r), takers) == 1)
                        targets[n++] = uint8_t(q);
                }
            }
    }
    if (n < 2) return false;
    if (n >= 4 || (n == 3 && m_aPieceCounts[PC_BQ] == 0)) return true;
    return !TestSquarePairAfterWhiteMove(n, targets, TMove{wk, SquareOf(file, rank), 0, 0});
}
