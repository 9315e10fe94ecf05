// The material test: small endings decided before a search or a register
// lookup, from the piece counts where they suffice, else by exhaustive mate
// searches of one or two moves.
#include "engine/predicates/chessboard.h"
#include "board/legal_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

namespace {

bool IsEdgeSquare(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

}  // namespace

bool IsMateInOneForMaterialTest(TChessboard& board) {
    // Every White move, made with the light make-move: a mate is a check
    // that Black cannot escape.
    TMove moves[MAX_MOVES];
    const uint8_t count = GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return false;  // no half-move left: no mate within it
        TMove move = moves[i];
        if (!MakeWhiteMoveLight(*child, move) || child->m_chBlackChecker < 0) continue;
        if (child->CanBlackEscapeCheck()) continue;
        board.m_pSearchContext->m_MateInOneMove = moves[i];
        return true;
    }
    return false;
}

bool IsMateInTwoForMaterialTest(TChessboard& board) {
    TMove moves[MAX_MOVES];
    const uint8_t count = GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return false;
        TMove move = moves[i];
        if (!MakeWhiteMove(*child, move)) continue;
        TMove replies[MAX_MOVES];
        const uint8_t replyCount = GenerateBlackMoveList(*child, replies);
        bool legal = false, refuted = false;
        for (uint8_t j = 0; j < replyCount && !refuted; ++j) {
            TChessboard* next = PrepareChild(*child);
            if (next == nullptr) {
                refuted = true;  // no slot for the reply: the move proves nothing
                break;
            }
            TMove reply = replies[j];
            const uint8_t made = MakeBlackMove(*next, reply, false);
            if (made == MOVE_REFUSED) continue;
            legal = true;
            // 255 is an escape ruled by the material verdicts.
            if (made != MOVE_MADE || !IsMateInOneForMaterialTest(*next)) refuted = true;
        }
        if (refuted) continue;
        if (legal || child->m_chBlackChecker >= 0) return true;  // every reply mated, or mate now
    }
    return false;
}

uint8_t IsMatePossibleWithMaterial(TChessboard& board) {
    const uint8_t* n = board.m_aPieceCounts;
    const int wq = n[PC_WQ], wr = n[PC_WR], wb = n[PC_WB], wn = n[PC_WN], wp = n[PC_WP];
    const int bq = n[PC_BQ], br = n[PC_BR], bb = n[PC_BB], bnt = n[PC_BN], bp = n[PC_BP];
    const int W = 1 + wq + wr + wb + wn + wp, B = bq + br + bb + bnt + bp, T = W + B;
    const bool whiteMinor = W == 2 && (wb == 1 || wn == 1);
    const bool twoKnights = W == 3 && wn == 2;
    // With no half-move left nothing can be played: the material then
    // decides nothing, so no caller skips the position.
    auto mateInOne = [&]() -> uint8_t {
        if (board.m_shPliesLeft == 0) return 255;
        return IsMateInOneForMaterialTest(board) ? 1 : 0;
    };
    auto shortMate = [&]() -> uint8_t {
        const uint16_t m = board.m_shPliesLeft;
        if (m == 0) return 255;
        if (m == 1) return mateInOne();
        // Two half-moves hold a mate in one but not the mate in two asked
        // for (the make-moves refuse a move with none left): without a mate
        // in one the material decides nothing, rather than "no mate".
        if (m == 2) return IsMateInOneForMaterialTest(board) ? 1 : 255;
        if (m == 3) return IsMateInTwoForMaterialTest(board) ? 1 : 0;
        if (m >= PLY_STACK_SLOTS || board.m_pSearchContext == nullptr) return 255;
        // The next ply's slot holds a copy with three half-moves left.
        TChessboard& copy = board.m_pSearchContext->m_pPlyStack[m];
        copy = board;
        copy.m_shPliesLeft = 3;
        return IsMateInTwoForMaterialTest(copy) ? 1 : 0;
    };
    if (W == 1) return 0;
    if (T == 2) return whiteMinor ? 0 : 255;
    if (T == 3) {
        if (B == 0) return twoKnights ? mateInOne() : 255;
        if (!whiteMinor) return 255;
        if (wn == 1 && bp == 1) return 255;
        if (bq == 1) return 0;
        return mateInOne();
    }
    if (T == 4) {
        if (W == 2) {
            if (!whiteMinor) return 255;
            if (bp == 0) return IsEdgeSquare(board.m_byBlackKingFile, board.m_byBlackKingRank) ? mateInOne() : 0;
            if (wn == 1 || (bq == 0 && br == 0)) return 255;
            return shortMate();
        }
        if (!twoKnights) return 255;
        if (bq == 1) return mateInOne();
        if (br == 1) return shortMate();
        return 255;
    }
    if (twoKnights && bp == 0 && bb == 0 && bnt == 0) return mateInOne();
    return 255;
}
