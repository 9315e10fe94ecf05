// Colour-mirror property: on positions of the perft trees, every white
// routine on P answers as its black twin on MirrorWithColoursSwapped(P),
// squares mapped by a vertical flip. The one stated asymmetry that shows in
// these routines, White's pawn generator narrowing itself in check, is
// compared after the legality filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/fen_text.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "board/perft.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The low three bits of a square are the file and the next three the rank, so xor with 56 turns
// the rank over and keeps the file: e2 is 12 and becomes 52, e7. Applied twice it gives the square
// back.
constexpr uint8_t Flip(uint8_t s) { return static_cast<uint8_t>(s ^ 56); }
// A checker state is a square only from 0 to 63. Negative values and 64 pass through unchanged,
// since the xor would turn them into other numbers and equal states would then compare as
// different.
int8_t FlipState(int8_t c) { return (c < 0 || c == 64) ? c : static_cast<int8_t>(c ^ 56); }
TMove FlipMove(TMove m) {
    m.m_byFrom = Flip(m.m_byFrom);
    m.m_byTo = Flip(m.m_byTo);
    return m;
}

// Packs from, to and promotion kind into one number per move and sorts them, so that the order of
// generation does not matter while a move listed twice still shows. With flip, White's e2-e4 (12
// to 28) gets the key of e7-e5 (52 to 36).
std::vector<uint32_t> Keys(const TMove* moves, unsigned n, bool flip) {
    std::vector<uint32_t> v;
    for (unsigned i = 0; i < n; ++i) {
        const TMove m = flip ? FlipMove(moves[i]) : moves[i];
        // The mask drops the colour of the promoted piece, which differs between the twins.
        v.push_back((uint32_t(m.m_byFrom) << 16) | (uint32_t(m.m_byTo) << 8) | (m.m_byPromotion & KIND_MASK));
    }
    std::sort(v.begin(), v.end());
    return v;
}

// The attacker lists hold two bytes for a square, so n counts squares, not bytes. Sorting makes
// the comparison independent of the scan order.
std::vector<uint16_t> PairKeys(const uint8_t* pairs, unsigned n, bool flip) {
    std::vector<uint16_t> v;
    for (unsigned i = 0; i < n; ++i) {
        const uint8_t s = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        v.push_back(flip ? Flip(s) : s);
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::string FenOf(const TChessboard& b) {
    std::string fen = FenBoardOf(b) + (b.IsWhiteToMove() ? " w - " : " b - ");
    const TMove& last = b.m_LastMove;
    const uint8_t piece = b.m_aBoard[last.m_byTo];
    // The last move is trusted only on a board with a parent. A pawn that moved 16 squares made a
    // double step, and the square between is the mean: e2-e4 gives (12 + 28) / 2 = 20, e3. It is
    // written whether or not a pawn can take there.
    if (b.m_pParent && (piece & KIND_MASK) == KIND_PAWN && (last.m_byTo - last.m_byFrom == 16 || last.m_byFrom - last.m_byTo == 16)) {
        const uint8_t ep = static_cast<uint8_t>((last.m_byFrom + last.m_byTo) / 2);
        fen += char('a' + (ep & 7));
        fen += char('1' + (ep >> 3));
    } else {
        fen += "-";
    }
    return fen;
}

std::string MirroredFen(const std::string& fen) {
    TChessboard b;
    const TFenSetup s = SetUpFromFenBoard(b, fen);
    // The mirror swaps the men on the board only as far as the text needs. The side to move and
    // the en passant square come from the setup record read before it, and are turned by hand
    // below: e3 becomes e6.
    b.MirrorWithColoursSwapped();
    std::string out = FenBoardOf(b) + (s.m_bWhiteToMove ? " b - " : " w - ");
    if (s.m_byEnPassantSquare != NO_SQUARE) {
        const uint8_t ep = Flip(s.m_byEnPassantSquare);
        out += char('a' + (ep & 7));
        out += char('1' + (ep >> 3));
    } else {
        out += "-";
    }
    return out;
}

// Adds the position itself and then its whole subtree, so depth 2 gives the root, its children and
// its grandchildren. The same position reached by two move orders is added twice, and the caller
// removes the repeats.
void Collect(TChessboard& b, int depth, std::vector<std::string>& out) {
    out.push_back(FenOf(b));
    if (depth == 0) return;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        TMove m = moves[i];
        // A refused move adds neither its position nor anything below it.
        if ((b.IsWhiteToMove() ? MakeWhiteMove(*c, m) : MakeBlackMove(*c, m, true)) != MOVE_REFUSED) Collect(*c, depth - 1, out);
    }
}

// W has White to move; B is its colour mirror with Black to move.
void CompareTwins(TChessboard& W, TChessboard& B, const std::string& fen) {
    SCOPED_TRACE(fen);
    // White's checker in W answers to Black's in B, so every comparison crosses the colours as
    // well as the ranks.
    ASSERT_EQ(FlipState(W.m_chWhiteChecker), B.m_chBlackChecker);
    ASSERT_EQ(FlipState(W.m_chBlackChecker), B.m_chWhiteChecker);
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t f = FileOf(s), r = RankOf(s), m = Flip(s), mf = FileOf(m), mr = RankOf(m);
        ASSERT_EQ(W.IsSquareAttackedByWhite(f, r), B.IsSquareAttackedByBlack(mf, mr)) << int(s);
        ASSERT_EQ(W.IsSquareAttackedByBlack(f, r), B.IsSquareAttackedByWhite(mf, mr)) << int(s);
        uint8_t p1[64], p2[64];
        uint64_t n1 = 0, n2 = 0;
        const uint8_t r1 = W.ListWhiteAttackersOfSquare(f, r, p1, &n1);
        const uint8_t r2 = B.ListBlackAttackersOfSquare(mf, mr, p2, &n2);
        // The return value is a state like the checker fields and needs FlipState. The number of
        // attackers comes back through the last argument.
        ASSERT_EQ(FlipState(int8_t(r1)), int8_t(r2)) << int(s);
        ASSERT_EQ(PairKeys(p1, unsigned(n1), true), PairKeys(p2, unsigned(n2), false)) << int(s);
        const uint8_t code = W.m_aBoard[s];
        if (code == 0) {
            const uint8_t c1 = W.ListWhitePiecesMovingToSquare(f, r, p1);
            const uint8_t c2 = B.ListBlackPiecesMovingToSquare(mf, mr, p2);
            ASSERT_EQ(PairKeys(p1, c1, true), PairKeys(p2, c2, false)) << int(s);
        } else if (code & COLOUR_WHITE) {
            // The pin question is put only for a man other than the king that stands on a line
            // with it.
            if (code != WHITE_KING && AreSquaresAligned(s, W.WhiteKingSquare())) {
                ASSERT_EQ(W.IsPinnedToWhiteKing(f, r), B.IsPinnedToBlackKing(mf, mr)) << int(s);
            }
            TMove g1[64], g2[64];
            uint8_t k1 = W.GenerateWhitePieceMoves(s, g1);
            uint8_t k2 = B.GenerateBlackPieceMoves(m, g2);
            // In check the raw pawn lists of the two colours differ by design, so both go through
            // the legality filter. Other men, and pawns out of check, are compared unfiltered.
            if (code == WHITE_PAWN && W.m_chWhiteChecker >= 0) {
                // White's pawn lists only its check answers.
                k1 = W.FilterLegalWhiteMoves(g1, k1);
                k2 = B.FilterLegalBlackMoves(g2, k2);
            }
            ASSERT_EQ(Keys(g1, k1, true), Keys(g2, k2, false)) << int(s);
            if (code == WHITE_PAWN) {
                for (uint8_t i = 0; i < k1; ++i) {
                    // Skips pushes and captures of a man on the target square. What remains is a
                    // diagonal step to an empty square, which is en passant.
                    if (FileOf(g1[i].m_byFrom) == FileOf(g1[i].m_byTo) || W.m_aBoard[g1[i].m_byTo]) continue;
                    ASSERT_EQ(W.DoesWhiteEnPassantExposeKing(g1[i]), B.DoesBlackEnPassantExposeKing(FlipMove(g1[i])));
                }
            }
        }
    }
    TMove e1[MAX_MOVES], e2[MAX_MOVES];
    if (W.m_chWhiteChecker >= 0) {
        const uint8_t n1 = W.GenerateWhiteCheckEvasions(e1);
        const uint8_t n2 = B.GenerateBlackCheckEvasions(e2);
        ASSERT_EQ(Keys(e1, n1, true), Keys(e2, n2, false));
    }
    const uint8_t l1 = CollectLegalMoves(W, e1);
    const uint8_t l2 = CollectLegalMoves(B, e2);
    ASSERT_EQ(Keys(e1, l1, true), Keys(e2, l2, false));
    // The two legal lists were just found equal, so each flipped white move is known to be legal
    // in B and need not be looked up there.
    for (uint8_t i = 0; i < l1; ++i) {
        TMove a = e1[i], b = FlipMove(e1[i]);
        TChessboard* cw = PrepareChild(W);
        TChessboard* cb = PrepareChild(B);
        // The window's members: the rules, without the material verdicts
        // that only Black's search member gives.
        ASSERT_EQ(MakeWhiteMoveForGui(*cw, a), MOVE_MADE);
        ASSERT_EQ(MakeBlackMoveForGui(*cb, b, false), MOVE_MADE);
        ASSERT_EQ(a.m_chScore, b.m_chScore);
        // The mirror is applied to a copy, because cb itself is still needed for the checker and
        // the piece counts below.
        TChessboard flipped = *cb;
        flipped.MirrorWithColoursSwapped();
        ASSERT_EQ(std::memcmp(flipped.m_aBoard, cw->m_aBoard, 64), 0);
        ASSERT_EQ(FlipState(cw->m_chBlackChecker), cb->m_chWhiteChecker);
        // The counts lie in pairs, one entry per colour for a kind, so the twin has the two
        // entries of each pair exchanged.
        for (int k = 0; k < 10; k += 2) {
            ASSERT_EQ(cw->m_aPieceCounts[k], cb->m_aPieceCounts[k + 1]);
            ASSERT_EQ(cw->m_aPieceCounts[k + 1], cb->m_aPieceCounts[k]);
        }
    }
}

}  // namespace

// Gathers positions from the perft roots and four extra ones, then compares each with its mirror.
TEST(ColourMirror, WhiteRoutinesAnswerAsTheirBlackTwins) {
    std::vector<std::string> fens;
    for (const PerftCase& c : PERFT_CASES) {
        TestBoard root(c.fen, 2);
        Collect(root.board, 2, fens);
    }
    // Positions with en passant, promotions and checks near the start.
    for (const char* extra : {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", "3k4/3p4/8/K1P4r/8/8/8/8 b",
                              "8/8/2k5/5q2/5n2/8/5K2/8 b", "2K2r2/4P3/8/8/8/8/8/3k4 w"}) {
        TestBoard root(extra, 3);
        Collect(root.board, 3, fens);
    }
    // unique removes only neighbouring repeats, hence the sort before it.
    std::sort(fens.begin(), fens.end());
    fens.erase(std::unique(fens.begin(), fens.end()), fens.end());
    // Guards against passing on a nearly empty collection.
    ASSERT_GT(fens.size(), 1000u);
    for (const std::string& fen : fens) {
        const std::string mirrored = MirroredFen(fen);
        const bool white = fen.find(" w ") != std::string::npos;
        // CompareTwins wants White to move in its first board. A position with Black to move
        // therefore goes second, and its mirror, where White moves, goes first.
        TestBoard a(white ? fen : mirrored);
        TestBoard b(white ? mirrored : fen);
        CompareTwins(a.board, b.board, fen);
        // A failed ASSERT leaves only CompareTwins, so the loop has to stop by itself.
        if (::testing::Test::HasFatalFailure()) return;
    }
}
