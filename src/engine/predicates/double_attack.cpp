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
#include "engine/predicates/double_attack.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/king_fork_answers.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"

using namespace core::detail;

bool IsSquareAttackedByBlackAfterMoveWithKing(TChessboard& board, uint8_t file, uint8_t rank, const TMove& move) {
    const TChessboard saved = board;
    core::detail::PlayMoveOnSquares(board, move);
    const bool attacked = board.IsSquareAttackedByBlack(file, rank);
    board = saved;
    return attacked;
}

uint8_t ListBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out, uint8_t excluded) {
    const int target = SquareOf(file, rank);
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || s == excluded || s == target) continue;
        // Pawns are spared the frozen-piece test: each of their moves is
        // tested against the pin (a pinner diagonally in front may be taken).
        if (code != BLACK_KING && code != BLACK_PAWN && board.IsBlackPieceFrozenByPin(FileOf(uint8_t(s)), RankOf(uint8_t(s))))
            continue;
        if (DoesPieceAttackSquare(board, uint8_t(target), uint8_t(s))) continue;
        n = uint8_t(n + GenerateBlackPieceMovesToGuardSquare(board, uint8_t(s), uint8_t(target), out + n));
    }
    return n;
}

uint8_t CollectSafeBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out, uint8_t excluded) {
    const uint8_t n = ListBlackMovesToGuardSquare(board, file, rank, out, excluded);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteTakeBlackMoverOn(board, out[i].m_byFrom, out[i].m_byTo)) out[kept++] = out[i];
    return kept;
}

uint8_t ListBlackMovesGuardingBothSquares(TChessboard& board, uint8_t a, uint8_t b, TMove* out) {
    uint8_t n = 0;
    TMove moves[256];
    for (const auto& [first, second] : {std::pair<uint8_t, uint8_t>{a, b}, std::pair<uint8_t, uint8_t>{b, a}}) {
        const uint8_t count = CollectSafeBlackMovesToGuardSquare(board, FileOf(first), RankOf(first), moves, second);
        for (uint8_t i = 0; i < count; ++i)
            if (DoesBlackMoveGuardSquare(board, second, moves[i])) out[n++] = moves[i];
    }
    return n;
}

bool DoesWhiteKingStepMakeDoubleAttack(TChessboard& board, uint8_t file, uint8_t rank) {
    const uint8_t wk = board.WhiteKingSquare();
    uint8_t targets[8];
    uint8_t n = 0;
    {
        TLiftedPiece king(board, wk);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = file + df, r = rank + dr;
                if ((!df && !dr) || !OnBoard(f, r)) continue;
                const int q = SquareOf(f, r);
                const uint8_t code = board.m_aBoard[q];
                if (IsBlackFigure(code)) {
                    if (KingDistance(uint8_t(q), wk) >= 2 && !board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                        targets[n++] = uint8_t(q);
                } else if (r == 7 && !code && board.m_aBoard[q - 8] == WHITE_PAWN) {
                    uint8_t takers[24];
                    if (board.ListBlackPiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r), takers) == 1)
                        targets[n++] = uint8_t(q);
                }
            }
    }
    if (n < 2) return false;
    if (n >= 4 || (n == 3 && board.m_aPieceCounts[PC_BQ] == 0)) return true;
    return !TestSquarePairAfterWhiteMove(board, n, targets, TMove{wk, SquareOf(file, rank), 0, 0});
}
