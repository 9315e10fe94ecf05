/*
 * Picks a move by making each one on a child board, scoring the result and keeping the highest
 * score. EvaluateMove takes the mover's material balance and deducts what the opponent, now to
 * move, can win by captures. That deduction comes from CaptureGain, which calls itself with the
 * colours swapped after a capture; AreAllPiecesSafe ends it early when no enemy piece can be won.
 * Scores are in hundredths of a material unit, which lets the positional term separate moves of
 * equal material.
 */
#include "gui/engine_move.h"

#include "engine/run/search_context.h"
#include "problems/mate_kinds.h"
#include "engine/bookkeeping/make_move.h"

namespace {

int ValueOf(uint8_t piece) { return PieceValueByKind[piece & KIND_MASK]; }

uint8_t WhiteAttackers(const TChessboard& b, uint8_t square, uint8_t* out) {
    return b.ListWhiteAttackersOfSquareFlagged(FileOf(square), RankOf(square), out);
}
uint8_t BlackAttackers(const TChessboard& b, uint8_t square, uint8_t* out) {
    return b.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(square), RankOf(square), out);
}

int SideMaterial(const TChessboard& b, uint8_t colour) {
    int sum = 0;
    for (uint8_t piece : b.m_aBoard)
        if (piece & colour) sum += ValueOf(piece);
    return sum;
}

// A Black move is made also when the make-move adds that White can no
// longer mate (255): for a game that is a move like any other, and taking
// White's last piece must not look impossible.
bool MakeMoveForEngine(TChessboard& after, TMove& move, bool white) {
    return white ? MakeWhiteMove(after, move) != MOVE_REFUSED : MakeBlackMove(after, move, false) != MOVE_REFUSED;
}

// Each level takes a piece off the board, so the recursion ends. The result starts at 0 because a
// side may decline to capture: taking a 3 and then losing a 5 gives 3 - 5 = -2, which does not
// replace 0.
template <bool White>
int32_t CaptureGain(TChessboard& board) {
    const uint8_t enemy = White ? COLOUR_BLACK : COLOUR_WHITE;
    if (AreAllPiecesSafe(board, enemy)) return 0;
    TMove moves[256];
    const uint8_t n = White ? ListWhiteMovesForAnalysis(board, moves) : ListBlackMovesForAnalysis(board, moves);
    int32_t best = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = moves[i].m_byTo;
        if (moves[i].m_byFrom == to) continue;
        const int e = ValueOf(board.m_aBoard[to]);
        if (e <= 0 || !(board.m_aBoard[to] & enemy)) continue;
        // A dearer piece takes a cheaper one on a defended square only with a second attacker
        // behind it: a 5 taking a 3 is skipped when it is the sole effective attacker.
        if (e < ValueOf(board.m_aBoard[moves[i].m_byFrom])) {
            uint8_t defenders[64], attackers[64];
            const uint8_t d = White ? BlackAttackers(board, to, defenders) : WhiteAttackers(board, to, defenders);
            if (EffectiveAttackerCount(defenders, d) > 0) {
                const uint8_t a = White ? WhiteAttackers(board, to, attackers) : BlackAttackers(board, to, attackers);
                if (EffectiveAttackerCount(attackers, a) < 2) continue;
            }
        }
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) break;
        TMove m = moves[i];
        if (!MakeMoveForEngine(*after, m, White)) continue;
        const int32_t gain = e - (White ? CaptureGain<false>(*after) : CaptureGain<true>(*after));
        if (gain > best) best = gain;
    }
    return best;
}

}  // namespace

// A piece fails if the first listed attacker is worth less than it, or if it has fewer effective
// defenders than attackers: two against one fails, two against two passes. The first test reads
// attackers[0] alone, so it depends on the order of the list.
bool AreAllPiecesSafe(const TChessboard& board, uint8_t colour) {
    const bool white = colour == COLOUR_WHITE;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & colour)) continue;
        uint8_t attackers[64], defenders[64];
        const uint8_t a = white ? BlackAttackers(board, sq, attackers) : WhiteAttackers(board, sq, attackers);
        const int effective = EffectiveAttackerCount(attackers, a);
        if (effective == 0) continue;
        if (ValueOf(board.m_aBoard[attackers[0] & 0x3F]) < ValueOf(board.m_aBoard[sq])) return false;
        const uint8_t d = white ? WhiteAttackers(board, sq, defenders) : BlackAttackers(board, sq, defenders);
        if (EffectiveAttackerCount(defenders, d) < effective) return false;
    }
    return true;
}

int32_t WhiteCaptureGain(TChessboard& board) { return CaptureGain<true>(board); }
int32_t BlackCaptureGain(TChessboard& board) { return CaptureGain<false>(board); }

int32_t EvaluateMove(TChessboard& after, const TMove& move) {
    const uint8_t piece = after.m_aBoard[move.m_byTo];
    const bool white = (piece & COLOUR_WHITE) != 0;
    const uint8_t colour = white ? COLOUR_WHITE : COLOUR_BLACK;
    int32_t c = 0;
    if (after.m_shPliesLeft >= 236) {
        static constexpr uint8_t kWide[4] = {SquareOf(2, 3), SquareOf(2, 4), SquareOf(5, 3), SquareOf(5, 4)};
        static constexpr uint8_t kCentre[4] = {SquareOf(3, 3), SquareOf(3, 4), SquareOf(4, 3), SquareOf(4, 4)};
        auto count = [&](uint8_t sq) {
            uint8_t list[64];
            const uint8_t n = white ? WhiteAttackers(after, sq, list) : BlackAttackers(after, sq, list);
            return EffectiveAttackerCount(list, n);
        };
        // Attacks on the inner squares count twice: two on the outer squares and one inside give
        // 4, times 5 is 20 points, a fifth of a material unit.
        int centre = 0;
        for (uint8_t sq : kWide) centre += count(sq);
        for (uint8_t sq : kCentre) centre += 2 * count(sq);
        const int t = RankOf(move.m_byTo);
        // A piece worth 5 or more pays for advancing: White loses 10 on rank 0 and 80 on rank 7,
        // Black the reverse. This assigns c, so the centre term has to be added after it.
        if (ValueOf(piece) >= 5) c = white ? -10 * t - 10 : 10 * t - 80;
        c += centre * 5;
    }
    const int32_t material = SideMaterial(after, colour) - SideMaterial(after, white ? COLOUR_BLACK : COLOUR_WHITE) -
                             (white ? BlackCaptureGain(after) : WhiteCaptureGain(after));
    return material * 100 + c;
}

void ChooseEngineMove(TChessboard& board, TMoveList& list) {
    board.m_byPass = 2;
    TMove moves[256];
    const bool white = board.IsWhiteToMove();
    const uint8_t n = white ? ListWhiteMovesForAnalysis(board, moves) : ListBlackMovesForAnalysis(board, moves);
    int32_t best = -100000;
    TMove chosen{};
    bool any = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) break;
        // The make-move takes its argument by non-const reference, so it gets a copy and the
        // listed move is the one scored and pushed.
        TMove m = moves[i];
        if (!MakeMoveForEngine(*after, m, white)) continue;
        const int32_t score = EvaluateMove(*after, moves[i]);
        // Strictly greater: among equal scores the first listed move stays.
        if (score > best) {
            best = score;
            chosen = moves[i];
            any = true;
        }
    }
    if (any) list.Push(chosen);
}
