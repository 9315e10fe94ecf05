// Move tests of the mate-in-one tests: does one given white move mate?
//
// Captures, promotions, pawn and king moves are made on the next ply's copy;
// a quiet checking queen, rook, bishop or knight move is made on the board
// itself and taken back, which is much cheaper at the leaves.
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

namespace {

bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

bool TestMoveRecordOnCopy(TChessboard& board, TMove move) {
    TChessboard* child = PrepareChild(board);
    if (child == nullptr) return false;
    if (!MakeWhiteMoveLight(*child, move)) return false;
    if (child->m_chBlackChecker < 0) return false;
    return !child->CanBlackEscapeCheck();
}

// The piece kinds that the in-place test moves.
enum class InPlaceKind { Rook, Bishop, Knight, Queen };

// First piece met walking from (f, r) in direction (df, dr); 0 at the edge.
uint8_t FirstPieceFrom(const TChessboard& board, int f, int r, int df, int dr) {
    for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const uint8_t code = board.m_aBoard[SquareOf(f, r)];
        if (code != NO_PIECE) return code;
    }
    return NO_PIECE;
}

template <InPlaceKind K>
bool TestInPlace(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    const uint8_t from = SquareOf(ff, fr), to = SquareOf(tf, tr);
    if (board.m_aBoard[to] != NO_PIECE) return TestMoveRecordOnCopy(board, TMove{from, to, 0, 0});

    // Pin against the white king; only lines that can hold a pinner are asked.
    const int kf = board.m_byWhiteKingFile, kr = board.m_byWhiteKingRank;
    if (AreSquaresAligned(from, SquareOf(kf, kr))) {
        bool ask = true;
        const bool edgeFile = ff == 0 || ff == 7, edgeRank = fr == 0 || fr == 7;
        if (edgeFile || edgeRank) {
            // Beyond an edge square only the edge line itself can hold a pinner.
            ask = (edgeFile && ff == kf) || (edgeRank && fr == kr);
        }
        if (ask && (int(ff) - int(tf)) * (int(fr) - kr) == (int(fr) - int(tr)) * (int(ff) - kf)) ask = false;
        if (ask && board.IsPinnedToWhiteKing(ff, fr)) return false;
    }

    // The queen has one tracked square (read only while it is the only one).
    uint8_t* tracked = K == InPlaceKind::Rook     ? board.m_aWhiteRookSquares
                       : K == InPlaceKind::Bishop ? board.m_aWhiteBishopSquares
                       : K == InPlaceKind::Queen  ? &board.m_byWhiteQueenSquare
                                                  : board.m_aWhiteKnightSquares;
    const int slot = K == InPlaceKind::Queen || tracked[0] == from ? 0 : 1;
    const uint8_t savedSlot = tracked[slot];
    const uint8_t piece = board.m_aBoard[from];
    board.m_aBoard[from] = NO_PIECE;
    board.m_aBoard[to] = piece;
    tracked[slot] = to;

    // A second attacker uncovered through the from-square makes double check.
    int8_t checker = static_cast<int8_t>(to);
    const int bf = board.m_byBlackKingFile, br = board.m_byBlackKingRank;
    const int df = int(ff) - bf, dr = int(fr) - br;
    const bool onDiagonal = df != 0 && (df == dr || df == -dr);
    const bool onFile = df == 0 && dr != 0, onRank = dr == 0 && df != 0;
    if constexpr (K != InPlaceKind::Bishop) {
        if (onDiagonal) {
            const uint8_t code = FirstPieceFrom(board, bf, br, SignOf(df), SignOf(dr));
            if ((code & 0x44) == 0x44) checker = static_cast<int8_t>(SEVERAL_SQUARES);
        }
    }
    if constexpr (K != InPlaceKind::Rook) {
        if (!onDiagonal && (onFile || onRank)) {
            const uint8_t code = FirstPieceFrom(board, bf, br, SignOf(df), SignOf(dr));
            if ((code & 0x48) == 0x48) checker = static_cast<int8_t>(SEVERAL_SQUARES);
        }
    }
    const int8_t checkerBefore = board.m_chBlackChecker;
    board.m_chBlackChecker = checker;
    const bool escapes = board.CanBlackEscapeCheck();

    // The queen's test stands in for the test on the copy, which leaves the
    // record alone: its check field is put back as it was.
    board.m_chBlackChecker = K == InPlaceKind::Queen ? checkerBefore : int8_t(-1);
    board.m_aBoard[from] = piece;
    board.m_aBoard[to] = NO_PIECE;
    tracked[slot] = savedSlot;
    return !escapes;
}

}  // namespace

bool TestFileRankMoveOnCopy(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestMoveRecordOnCopy(board, TMove{SquareOf(ff, fr), SquareOf(tf, tr), 0, 0});
}

bool TestMoveOnCopy(TChessboard& board, uint8_t from, uint8_t to) {
    return TestMoveRecordOnCopy(board, TMove{from, to, 0, 0});
}

bool TestPromotionOnCopy(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotionKind) {
    return TestMoveRecordOnCopy(board, TMove{from, to, promotionKind, 0});
}

bool TestWhiteKingMoveOnCopy(TChessboard& board, uint8_t, uint8_t, uint8_t targetSquare) {
    return TestMoveRecordOnCopy(board, TMove{SquareOf(4, 0), targetSquare, 0, 0});
}

bool TestRookMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestInPlace<InPlaceKind::Rook>(board, ff, fr, tf, tr);
}

bool TestBishopMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestInPlace<InPlaceKind::Bishop>(board, ff, fr, tf, tr);
}

bool TestKnightMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestInPlace<InPlaceKind::Knight>(board, ff, fr, tf, tr);
}

bool TestQueenMoveMate(TChessboard& board, uint8_t from, uint8_t to) {
    return TestInPlace<InPlaceKind::Queen>(board, from & 7, from >> 3, to & 7, to >> 3);
}

uint8_t GenerateWhitePawnMovesFrom(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    if (board.m_chWhiteChecker != -1) return board.GenerateWhitePawnCapturesOfChecker(file, rank, out);

    static constexpr uint8_t kPromotionOrder[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const uint8_t from = SquareOf(file, rank);
    const bool onLine = file == kf || rank == kr;
    uint8_t n = 0;
    auto add = [&](uint8_t to) {
        if (rank == 6) {
            for (uint8_t kind : kPromotionOrder) out[n++] = TMove{from, to, kind, 0};
        } else {
            out[n++] = TMove{from, to, 0, 0};
        }
    };

    // A push keeps the pawn on the king's file: no discovered check then.
    if (file != kf && rank < 7 && board.m_aBoard[from + 8] == NO_PIECE) {
        add(static_cast<uint8_t>(from + 8));
        if (rank == 1 && board.m_aBoard[from + 16] == NO_PIECE) out[n++] = TMove{from, uint8_t(from + 16), 0, 0};
    }
    if (rank < 7) {
        for (int tf : {int(file) - 1, int(file) + 1}) {
            if (tf < 0 || tf > 7) continue;
            const int trank = rank + 1;
            const int adf = tf > kf ? tf - kf : kf - tf, adr = trank > kr ? trank - kr : kr - trank;
            if (!onLine && adf == adr) continue;  // stays on the king's diagonal
            const uint8_t to = SquareOf(tf, trank);
            if (IsBlackMan(board.m_aBoard[to])) add(to);
            if (rank == 4 && board.m_aBoard[SquareOf(tf, 4)] == BLACK_PAWN && board.m_pParent != nullptr &&
                board.m_LastMove.m_byFrom == SquareOf(tf, 6) && board.m_LastMove.m_byTo == SquareOf(tf, 4)) {
                out[n++] = TMove{from, to, 0, 0};
            }
        }
    }
    return n;
}
