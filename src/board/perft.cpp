/*
 * Counts the leaf positions of the legal-move tree and, when asked, checks the positions it visits
 * against a slower second opinion. The walk is recursive: list the moves, copy the board into a
 * child on the call stack, make the move there and descend. The check rebuilds the incremental
 * fields on a copy, compares the listed moves with pseudo-legal ones that pass a brute-force
 * attack test, and finally plays the pseudo-legal moves to see that making them agrees. A mismatch
 * throws PerftMismatch, so no count comes back. Squares run from 0 to 63 as rank times 8 plus
 * file.
 */
#include "board/perft.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "board/fen_text.h"
#include "board/legal_moves.h"
#include "board/make_move.h"

namespace {

// ---------------------------------------------------------------- oracle
// Deliberately simple and independent of the rules code it checks.

bool OracleAttacked(const uint8_t* sq, int target, uint8_t byColour) {
    // File and rank are compared separately, so a step over the board edge cannot look like a
    // neighbouring square.
    const int tf = target & 7, tr = target >> 3;
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = sq[s];
        if (!(c & byColour)) continue;
        const int df = tf - (s & 7), dr = tr - (s >> 3);
        const int adf = std::abs(df), adr = std::abs(dr);
        switch (c & KIND_MASK) {
        case KIND_KING:
            // The last term keeps a king from attacking the square it stands on.
            if (adf <= 1 && adr <= 1 && (adf | adr)) return true;
            break;
        case KIND_PAWN:
            // White pawns attack towards higher ranks: from 28 the targets are 35 and 37, one rank
            // up and one file aside.
            if (adf == 1 && dr == ((byColour == COLOUR_WHITE) ? 1 : -1)) return true;
            break;
        case KIND_KNIGHT:
            // A product of 2 arises just from the steps 1 by 2 and 2 by 1.
            if (adf * adr == 2) return true;
            break;
        default: {
            const bool straight = (df == 0) != (dr == 0);
            const bool diagonal = adf == adr && adf != 0;
            const unsigned kind = c & KIND_MASK;
            // The kind is tested by its bits and not for equality, so this one branch serves rook,
            // bishop and queen.
            if (!((straight && (kind & KIND_ROOK)) || (diagonal && (kind & KIND_BISHOP)))) break;
            const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
            bool clear = true;
            // From 0 to 27 the step is 9 and the loop looks at 9 and 18. The line test above has
            // to come first: for unaligned squares the stepping would miss the target and leave
            // the array.
            for (int x = s + step; x != target; x += step)
                if (sq[x]) {
                    clear = false;
                    break;
                }
            if (clear) return true;
        }
        }
    }
    return false;
}

// Plays the move on a copy of the squares and asks whether the mover's king
// is attacked afterwards (castling: also its start and passing squares).
bool OracleLegal(const TChessboard& b, const TMove& m, bool white) {
    uint8_t sq[64];
    std::memcpy(sq, b.m_aBoard, 64);
    const uint8_t own = white ? COLOUR_WHITE : COLOUR_BLACK, enemy = white ? COLOUR_BLACK : COLOUR_WHITE;
    const int f = m.m_byFrom, t = m.m_byTo;
    const uint8_t piece = sq[f];
    if (!(piece & own) || (sq[t] & own)) return false;
    if ((sq[t] & KIND_MASK) == KIND_KING) return false;
    if ((piece & KIND_MASK) == KIND_KING && std::abs((t & 7) - (f & 7)) == 2) {
        // Castling is judged on the unmoved board; 60 to 58 gives the passing square 59. Rights,
        // the rook and the empty squares between are not looked at here, so the move must come
        // from a generator that has dealt with them.
        const int mid = (f + t) / 2;
        if (OracleAttacked(sq, f, enemy) || OracleAttacked(sq, mid, enemy) || OracleAttacked(sq, t, enemy))
            return false;
        return true;
    }
    // A pawn that changes file onto an empty square captures en passant, and its victim stands on
    // the start rank and target file. From 36 to 43 that is 32 | 3 = 35. This must run before the
    // target square is filled.
    if ((piece & KIND_MASK) == KIND_PAWN && (f & 7) != (t & 7) && sq[t] == 0) sq[(f & 0x38) | (t & 7)] = 0;
    sq[t] = (m.m_byPromotion & KIND_MASK) ? uint8_t((m.m_byPromotion & KIND_MASK) | own) : piece;
    sq[f] = 0;
    int king = -1;
    for (int s = 0; s < 64; ++s)
        if (sq[s] == (own | KIND_KING)) king = s;
    // The king is looked up after the move, so king moves need no case of their own. A side
    // without a king has no legal moves.
    return king >= 0 && !OracleAttacked(sq, king, enemy);
}

std::string MoveText(const TMove& m) {
    // Passing a pawn code suppresses the figure letter and the castling signs, so the text is
    // plain coordinates such as e1-g1.
    std::string s = m.ToText(WHITE_PAWN, false);
    return s;
}

// The added text holds the placement, the side to move and m_LastMove. A caller complaining about
// a particular move has to name it in what.
[[noreturn]] void Fail(const TChessboard& b, const std::string& what) {
    throw PerftMismatch(what + " in " + FenBoardOf(b) + (b.IsWhiteToMove() ? " w" : " b") +
                        " after " + MoveText(b.m_LastMove));
}

void VerifyDerivedFields(const TChessboard& b) {
    // The rebuild works on a copy, which leaves the incrementally kept values in b untouched for
    // the comparison.
    TChessboard copy = b;
    if (!copy.RebuildDerivedFields(false)) Fail(b, "position fails rebuild");
    if (std::memcmp(copy.m_aPieceCounts, b.m_aPieceCounts, sizeof b.m_aPieceCounts) != 0)
        Fail(b, "piece counts differ");
    if (copy.m_byWhiteKingFile != b.m_byWhiteKingFile || copy.m_byWhiteKingRank != b.m_byWhiteKingRank ||
        copy.m_byBlackKingFile != b.m_byBlackKingFile || copy.m_byBlackKingRank != b.m_byBlackKingRank)
        Fail(b, "king fields differ");
    if ((copy.m_shBoardFlags & BF_EDGE_DISTANCE) != (b.m_shBoardFlags & BF_EDGE_DISTANCE))
        Fail(b, "edge bits differ");
    if (copy.m_chWhiteChecker != b.m_chWhiteChecker) Fail(b, "white check state differs");
    if (copy.m_chBlackChecker != b.m_chBlackChecker) Fail(b, "black check state differs");
    if (copy.m_bPieceSquaresTracked != b.m_bPieceSquaresTracked) Fail(b, "tracking flag differs");
    if (b.m_bPieceSquaresTracked) {
        // Two pieces of a kind may be stored in either order, so {0, 7} equals {7, 0}. Slots
        // beyond the count are ignored for counts 0 and 1.
        auto samePair = [](const uint8_t* x, const uint8_t* y, unsigned count) {
            if (count == 0) return true;
            if (count == 1) return x[0] == y[0];
            return (x[0] == y[0] && x[1] == y[1]) || (x[0] == y[1] && x[1] == y[0]);
        };
        // With no white queen on the board the stored square is not compared.
        if (b.m_aPieceCounts[PC_WQ] && copy.m_byWhiteQueenSquare != b.m_byWhiteQueenSquare)
            Fail(b, "tracked queen differs");
        if (!samePair(copy.m_aWhiteRookSquares, b.m_aWhiteRookSquares, b.m_aPieceCounts[PC_WR]))
            Fail(b, "tracked rooks differ");
        if (!samePair(copy.m_aWhiteBishopSquares, b.m_aWhiteBishopSquares, b.m_aPieceCounts[PC_WB]))
            Fail(b, "tracked bishops differ");
        if (!samePair(copy.m_aWhiteKnightSquares, b.m_aWhiteKnightSquares, b.m_aPieceCounts[PC_WN]))
            Fail(b, "tracked knights differ");
    }
}

// All moves the per-piece generators offer, with the pawn lists taken as if
// not in check (White's pawn generator narrows itself in check), castling
// left out in check.
std::vector<TMove> PseudoLegalMoves(TChessboard& b, bool white) {
    std::vector<TMove> all;
    TChessboard plain = b;
    const bool inCheck = white ? b.m_chWhiteChecker >= 0 : b.m_chBlackChecker >= 0;
    if (white) plain.m_chWhiteChecker = -1;
    const uint8_t own = white ? COLOUR_WHITE : COLOUR_BLACK;
    for (int sq = 0; sq < 64; ++sq) {
        if (!(b.m_aBoard[sq] & own)) continue;
        // One piece has at most 27 moves (a queen on an open board), so 32 entries are enough.
        TMove buf[32];
        const bool pawn = (b.m_aBoard[sq] & KIND_MASK) == KIND_PAWN;
        const TChessboard& src = pawn ? plain : b;
        const uint8_t n = white ? src.GenerateWhitePieceMoves(uint8_t(sq), buf) : src.GenerateBlackPieceMoves(uint8_t(sq), buf);
        for (uint8_t i = 0; i < n; ++i) {
            const bool castling = (b.m_aBoard[sq] & KIND_MASK) == KIND_KING &&
                                  std::abs((buf[i].m_byTo & 7) - (buf[i].m_byFrom & 7)) > 1;
            if (castling && inCheck) continue;
            all.push_back(buf[i]);
        }
    }
    return all;
}

bool SameMoveSet(std::vector<TMove> a, std::vector<TMove> b) {
    // Start, target and promotion kind form the identity of a move; the score and the other
    // promotion bits do not count. From 12 to 28 without promotion the key is 12 * 65536 + 28 *
    // 256 = 793600.
    auto key = [](const TMove& m) { return (m.m_byFrom << 16) | (m.m_byTo << 8) | (m.m_byPromotion & KIND_MASK); };
    auto less = [&](const TMove& x, const TMove& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    // Duplicates are not merged, so a move listed twice makes the sets differ.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (key(a[i]) != key(b[i])) return false;
    return true;
}

// Children live on the walk's own stack, so that the count needs nothing
// but the rules; as in a ply stack, a record with no half-move left (or more
// than the stack holds) has none.
bool HasChildSlot(const TChessboard& board) {
    return board.m_shPliesLeft != 0 && board.m_shPliesLeft < PLY_STACK_SLOTS;
}
TChessboard ChildOf(TChessboard& board) {
    TChessboard child = board;
    // The child points back at the caller's board, which must therefore outlive it.
    child.m_pParent = &board;
    return child;
}

uint64_t PerftNode(TChessboard& board, int depth, bool verify) {
    if (verify) VerifyPerftNode(board);
    // A position without legal moves above depth 0 adds nothing, because its loop below does not
    // run.
    if (depth == 0) return 1;
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalMoves(board, moves);
    const bool white = board.IsWhiteToMove();
    uint64_t nodes = 0;
    for (uint8_t i = 0; i < count; ++i) {
        // Tested inside the loop, so running out of slots is an error only where there is a move
        // to play.
        if (!HasChildSlot(board)) throw PerftMismatch("no ply slot left");
        TChessboard child = ChildOf(board);
        TMove move = moves[i];
        const uint8_t made = white ? MakeWhiteMoveByRules(child, move) : MakeBlackMoveByRules(child, move, false);
        if (made == MOVE_REFUSED) {
            if (verify) Fail(board, "make-move refuses the listed move " + MoveText(move));
            continue;
        }
        // The last ply is still made on the board, so that a refused move is not counted, but the
        // call for the leaf is saved.
        nodes += depth == 1 ? 1 : PerftNode(child, depth - 1, verify);
        // Deeper children are checked on entry to their own PerftNode call; at depth 1 there is no
        // such call, so the leaf is checked here.
        if (verify && depth == 1) VerifyPerftNode(child);
    }
    return nodes;
}

}  // namespace

void VerifyPerftNode(TChessboard& board) {
    // The fields come first, since the move generators read some of them, such as the check state.
    VerifyDerivedFields(board);
    const bool white = board.IsWhiteToMove();
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalMoves(board, moves);
    std::vector<TMove> listed(moves, moves + count);
    std::vector<TMove> oracle;
    for (const TMove& m : PseudoLegalMoves(board, white))
        if (OracleLegal(board, m, white)) oracle.push_back(m);
    if (!SameMoveSet(listed, oracle)) {
        const bool inCheck = white ? board.m_chWhiteChecker >= 0 : board.m_chBlackChecker >= 0;
        Fail(board, std::string(inCheck ? "evasion list" : "legal list") + " differs from the legal moves (" +
                        std::to_string(listed.size()) + " listed, " + std::to_string(oracle.size()) + " legal)");
    }
    // Every pseudo-legal move the filter drops must be refused by the
    // make-move as well (unless the generator's history rules dropped it).
    for (const TMove& m : PseudoLegalMoves(board, white)) {
        const bool legal = OracleLegal(board, m, white);
        // Without a slot the move cannot be tried; the list comparison above has already been done
        // by then.
        if (!HasChildSlot(board)) return;
        TChessboard child = ChildOf(board);
        TMove copy = m;
        const uint8_t made = white ? MakeWhiteMoveByRules(child, copy) : MakeBlackMoveByRules(child, copy, false);
        const bool castling = (board.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_KING &&
                              std::abs((m.m_byTo & 7) - (m.m_byFrom & 7)) > 1;
        // One disagreement is tolerated: the make-move may refuse a castling that the oracle,
        // which knows just attacked squares, calls legal. Accepting an illegal castling still
        // fails.
        if ((made != MOVE_REFUSED) != legal && !(castling && legal))
            Fail(board, "make-move " + std::string(legal ? "refuses" : "accepts") + " " + MoveText(m));
    }
}

uint64_t Perft(TChessboard& board, int depth, bool verify) {
    // Depth 0 is valid and counts the position itself as 1.
    if (depth < 0) return 0;
    return PerftNode(board, depth, verify);
}
