/*
 * Supplies test positions and slow reference answers to hold engine results against. Positions
 * come from walks of the legal-move tree and from two seeded generators, which scatter letters
 * over 64 squares, write them as a FEN through PlacementText and drop what the set-up refuses. The
 * same seed gives the same list, so a failing position can be produced again. ForEachOracleNode
 * joins fixed and random roots, while the remaining functions answer or describe a single node.
 */
#include "position_oracle.h"

#include <cstdlib>
#include <random>

#include "board/fen_setup.h"
#include "board/fen_text.h"
#include "board/legal_moves.h"
#include "board/perft.h"
#include "engine/run/search_context.h"
#include "test_boards.h"
#include "engine/bookkeeping/make_move.h"

// Visits a node before its children. The moves are collected after fn has run on the node, so fn
// must leave the position as it found it; depth counts half-moves and must not start below 0.
void ForEachTreeNode(TChessboard& root, int depth, const std::function<void(TChessboard&)>& fn) {
    fn(root);
    if (depth == 0) return;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(root, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(root);
        // Without a child board the node's other moves are skipped too.
        if (!child) return;
        TMove m = moves[i];
        const uint8_t r = root.IsWhiteToMove() ? MakeWhiteMoveForGui(*child, m) : MakeBlackMoveForGui(*child, m, true);
        if (r != MOVE_REFUSED) ForEachTreeNode(*child, depth - 1, fn);
    }
}

namespace {
// The piece placement field of a FEN from 64 letters (0 empty), a1 first.
std::string PlacementText(const char* board) {
    // A FEN starts with rank 8, so r runs down while the index r * 8 + f counts up from a1. Empty
    // squares are held back until a man or the rank's end: a lone king on e1 gives "4K3".
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = board[r * 8 + f];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    return fen;
}
}  // namespace

std::vector<std::string> RandomLegalFens(int count, unsigned seed, int maxMen) {
    static const char kLetters[] = "PNBRQpnbrq";
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    while (int(out.size()) < count) {
        char board[64] = {};
        auto place = [&](char piece) {
            // Draws again until a square fits, so maxMen must leave room on the board.
            for (;;) {
                const int s = int(rng() % 64);
                if (board[s]) continue;
                if ((piece == 'P' || piece == 'p') && (s < 8 || s >= 56)) continue;
                board[s] = piece;
                return;
            }
        };
        place('K');
        place('k');
        // With maxMen 5 this gives 0 to 5 men besides the two kings.
        const int men = int(rng() % unsigned(maxMen + 1));
        for (int i = 0; i < men; ++i) place(kLetters[rng() % 10]);
        std::string fen = PlacementText(board);
        fen += (rng() & 1) ? " w" : " b";
        try {
            TChessboard b;  // no context: only the validation is wanted
            const TFenSetup setup = SetUpFromFenBoard(b, fen);
            // A checker field of 0 or more means a check. The side that has just moved cannot have
            // left its king attacked, so such a draw is thrown away and does not count.
            const bool sideNotToMoveInCheck = setup.m_bWhiteToMove ? b.m_chBlackChecker >= 0 : b.m_chWhiteChecker >= 0;
            if (sideNotToMoveInCheck) continue;
        } catch (...) {
            continue;
        }
        out.push_back(fen);
    }
    return out;
}

// Aims white line pieces at the black king with a man of either kind of move in between, so that
// many positions hold a discovered check; White is to move in all of them.
std::vector<std::string> RandomBatteryFens(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    static const char kFront[] = "PNBRQK";
    while (int(out.size()) < count) {
        char board[64] = {};
        const int k = int(rng() % 64);
        board[k] = 'k';
        bool whiteKing = false;
        auto placeAt = [&](int s, char c) {
            // Unlike the draw in RandomLegalFens, a square that does not fit is given up, not
            // drawn again.
            if (s < 0 || s > 63 || board[s]) return false;
            if ((c == 'P' || c == 'p') && (s < 8 || s > 55)) return false;
            if (c == 'K') whiteKing = true;
            board[s] = c;
            return true;
        };
        for (int battery = int(rng() % 3) + 1; battery > 0; --battery) {
            const int df = int(rng() % 3) - 1, dr = int(rng() % 3) - 1;
            if (!df && !dr) continue;
            const int d1 = 1 + int(rng() % 4), d2 = d1 + 1 + int(rng() % 3);
            const int f1 = (k & 7) + df * d1, r1 = (k >> 3) + dr * d1, f2 = (k & 7) + df * d2, r2 = (k >> 3) + dr * d2;
            // The front man stands between the king and the rear piece, so testing the rear square
            // covers both. With the king on e8, direction down the file, d1 = 2 and d2 = 4, they
            // stand on e6 and e4.
            if (f2 < 0 || f2 > 7 || r2 < 0 || r2 > 7) continue;
            // Once the white king is placed, the draw stops before the K at the end of kFront.
            char front = kFront[rng() % (whiteKing ? 5 : 6)];
            placeAt(r1 * 8 + f1, front);
            placeAt(r2 * 8 + f2, (df && dr) ? ((rng() & 1) ? 'B' : 'Q') : ((rng() & 1) ? 'R' : 'Q'));
        }
        if (!whiteKing)
            while (!placeAt(int(rng() % 64), 'K')) {
            }
        static const char kMen[] = "PNBRQpnbrqpp";
        for (int men = int(rng() % 7); men > 0; --men) placeAt(int(rng() % 64), kMen[rng() % 12]);
        // An en-passant chance: a black pawn on the fifth rank beside a white one.
        std::string ep = "-";
        // Squares 32 to 39 are the fifth rank. A black pawn d5 (35) with d6 (43) and d7 (51) empty
        // and a white pawn on e5 may have just made its double step, giving "d6"; the file tests
        // keep a neighbour from wrapping to another rank.
        for (int s = 32; s < 40 && ep == "-"; ++s)
            if (board[s] == 'p' && !board[s + 8] && !board[s + 16] && (rng() & 1) &&
                (((s & 7) > 0 && board[s - 1] == 'P') || ((s & 7) < 7 && board[s + 1] == 'P')))
                ep = std::string(1, char('a' + (s & 7))) + "6";
        std::string fen = PlacementText(board);
        fen += " w - " + ep;
        try {
            TChessboard b;
            SetUpFromFenBoard(b, fen);
            // Also drops batteries whose front man found no place, when the rear piece checks the
            // king directly.
            if (b.m_chBlackChecker >= 0) continue;
        } catch (...) {
            continue;
        }
        out.push_back(fen);
    }
    return out;
}

void ForEachOracleNode(const std::function<void(TChessboard&)>& fn, int treeDepth, int randomCount) {
    // A treeDepth of 0 leaves out the fixed roots; the random ones are still walked one move deep.
    for (int i = 0; i < 6 && treeDepth > 0; ++i) {
        TestBoard t(PERFT_CASES[i].fen);
        ForEachTreeNode(t.board, treeDepth, fn);
    }
    for (const std::string& fen : RandomLegalFens(randomCount, 20261217u)) {
        TestBoard t(fen);
        ForEachTreeNode(t.board, 1, fn);
    }
}

// Asks of each man of the colour whether its own way of moving reaches the square; pins and
// whatever stands on the square play no part.
bool BruteIsAttacked(const TChessboard& b, bool byWhite, int square) {
    const uint8_t colour = byWhite ? COLOUR_WHITE : COLOUR_BLACK;
    const int tf = square & 7, tr = square >> 3;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        // A king "attacks" its own square too, as the attack tests count it.
        if (!(code & colour) || (s == square && (code & KIND_MASK) != KIND_KING)) continue;
        const int df = tf - (s & 7), dr = tr - (s >> 3);
        const int adf = std::abs(df), adr = std::abs(dr);
        // Looks at the squares strictly between the two. It may be called only for a shared line,
        // since otherwise the walk would miss the target and leave the board; the test below sees
        // to that first.
        auto lineClear = [&]() {
            const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            for (int f = (s & 7) + sf, r = (s >> 3) + sr; f != tf || r != tr; f += sf, r += sr)
                if (b.m_aBoard[r * 8 + f]) return false;
            return true;
        };
        switch (code & KIND_MASK) {
        case KIND_KING:
            if (adf <= 1 && adr <= 1) return true;
            break;
        case KIND_PAWN:
            if (adf == 1 && dr == (byWhite ? 1 : -1)) return true;
            break;
        case KIND_KNIGHT:
            // Only steps of 1 and 2 multiply to 2.
            if (adf * adr == 2) return true;
            break;
        default: {
            // Rook and bishop are tested as bits, so a kind with both slides both ways.
            const bool straight = (code & KIND_ROOK) && (df == 0 || dr == 0);
            const bool diagonal = (code & KIND_BISHOP) && adf == adr;
            if ((straight || diagonal) && lineClear()) return true;
        }
        }
    }
    return false;
}

std::vector<TMove> LegalMoves(TChessboard& b) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    return std::vector<TMove>(moves, moves + n);
}

std::string NodeText(const TChessboard& b) {
    std::string s = FenBoardOf(b) + (b.IsWhiteToMove() ? " w" : " b");
    // The move has been made already, so its man is read from the target square.
    if (b.m_pParent) s += " last " + b.m_LastMove.ToText(b.m_aBoard[b.m_LastMove.m_byTo], false);
    return s;
}
