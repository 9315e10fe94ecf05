// The capturer lists against the rules core: with the side to move not in
// check, the unpinned capturers of an enemy man are exactly the from-squares
// of the legal captures onto it, the pinned ones the pseudo-legal rest, and
// the x-ray entries the capturers that appear once the ones in front are
// lifted.
#include <gtest/gtest.h>

#include <set>

#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/capture_tests.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"

namespace {

using Set = std::set<int>;

// From-squares of the moves of side `white` onto t by pieces other than the
// king: legal ones (the rules core) or pattern ones (the generators).
Set CapturersByMoves(TChessboard& b, bool white, int t, bool legalOnly) {
    Set out;
    if (legalOnly) {
        for (const TMove& m : LegalMoves(b))
            if (m.m_byTo == t && (b.m_aBoard[m.m_byFrom] & KIND_MASK) != KIND_KING) out.insert(m.m_byFrom);
        return out;
    }
    const uint8_t colour = white ? COLOUR_WHITE : COLOUR_BLACK;
    for (int s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & colour) || (b.m_aBoard[s] & KIND_MASK) == KIND_KING) continue;
        TMove moves[64];
        const uint8_t n = white ? b.GenerateWhitePieceMoves(uint8_t(s), moves) : b.GenerateBlackPieceMoves(uint8_t(s), moves);
        for (int i = 0; i < n; ++i)
            if (moves[i].m_byTo == t) out.insert(s);
    }
    return out;
}

Set Entries(const uint8_t* e, int n, uint8_t flagMask, uint8_t flagValue) {
    Set out;
    for (int i = 0; i < n; ++i)
        if ((e[i] & flagMask) == flagValue) out.insert(e[i] & 0x3F);
    return out;
}

// X-ray oracle: lift every pawn and slider the list gives as a direct
// capturer (not the king: nothing stands behind it on a capture line), then
// the sliders that newly attack t along a line through a lifted square.
Set XRayByPeeling(TChessboard& b, bool white, int t) {
    Set xray;
    Set front = CapturersByMoves(b, white, t, false);
    TChessboard copy = b;
    for (int round = 0; round < 8 && !front.empty(); ++round) {
        Set lifted;
        for (const int s : front)
            if ((copy.m_aBoard[s] & KIND_MASK) != KIND_KNIGHT) {
                lifted.insert(s);
                LiftPiece(copy, uint8_t(s));
            }
        Set next;
        for (const int s : CapturersByMoves(copy, white, t, false)) {
            if (front.count(s)) continue;
            // Only sliders standing behind a lifted piece on its line count.
            bool behind = false;
            for (const int l : lifted) behind = behind || IsSquareBetween(uint8_t(l), uint8_t(s), uint8_t(t));
            if (behind) next.insert(s);
        }
        xray.insert(next.begin(), next.end());
        front = next;
    }
    return xray;
}

TEST(CaptureListsOracle, ListsMatchTheMovesOfTheRulesCore) {
    long checked = 0;
    ForEachOracleNode([&](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        if ((white ? b.m_chWhiteChecker : b.m_chBlackChecker) >= 0) return;
        const uint8_t enemy = white ? COLOUR_BLACK : COLOUR_WHITE;
        for (int t = 0; t < 64; ++t) {
            const uint8_t code = b.m_aBoard[t];
            if (!(code & enemy) || (code & KIND_MASK) == KIND_KING) continue;
            const uint8_t f = FileOf(t), r = RankOf(t);
            const Set legal = CapturersByMoves(b, white, t, true);
            const Set pattern = CapturersByMoves(b, white, t, false);
            Set pinned;
            for (const int s : pattern)
                if (!legal.count(s)) pinned.insert(s);
            const Set xray = XRayByPeeling(b, white, t);
            uint8_t plain[40], marked[40], withXRay[40], first = 0xEE;
            uint8_t np, nm, nx;
            bool found;
            if (white) {
                np = b.ListWhitePiecesCapturingOnSquare(f, r, plain);
                nm = b.ListWhiteNonKingCapturersMarkPinned(f, r, marked);
                nx = b.ListWhitePiecesCapturingOnSquareWithXRay(f, r, withXRay);
                found = b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &first);
            } else {
                np = b.ListBlackNonKingPiecesCapturingOnSquare(f, r, plain);
                nm = b.ListBlackNonKingCapturersMarkPinned(f, r, marked);
                nx = b.ListBlackPiecesCapturingOnSquareWithXRay(f, r, withXRay);
                found = b.FindBlackNonKingPieceCapturingOnSquare(f, r, &first);
            }
            SCOPED_TRACE(NodeText(b) + " target " + std::to_string(t));
            ASSERT_EQ(Entries(plain, np, 0xC0, 0), legal);
            ASSERT_EQ(Entries(marked, nm, 0xC0, 0), legal);
            ASSERT_EQ(Entries(marked, nm, 0xC0, 0x40), pinned);
            ASSERT_EQ(Entries(marked, nm, 0x80, 0x80), xray);
            // The x-ray list: the king (when next to t), unpinned direct and
            // unpinned x-ray capturers.
            Set expected = legal;
            const uint8_t king = white ? b.WhiteKingSquare() : b.BlackKingSquare();
            if (KingDistance(king, uint8_t(t)) <= 1) expected.insert(king);
            ASSERT_EQ(Entries(withXRay, nx, 0x80, 0), expected);
            ASSERT_EQ(Entries(withXRay, nx, 0xC0, 0x40), Set{});
            for (const int s : Entries(withXRay, nx, 0x80, 0x80)) ASSERT_TRUE(xray.count(s)) << s;
            // A first member answers the first entry of its list.
            ASSERT_EQ(found, np > 0);
            if (found) {
                ASSERT_EQ(first, plain[0]);
            }
            ++checked;
        }
    });
    EXPECT_GT(checked, 10000);
}

// First members against their lists, on every square of every node: the
// marked first member is the first entry of the marked list and so on.
TEST(CaptureListsOracle, FirstMembersAnswerTheirListsFirstEntry) {
    ForEachOracleNode(
        [&](TChessboard& b) {
            for (int t = 0; t < 64; ++t) {
                const uint8_t f = FileOf(t), r = RankOf(t);
                uint8_t list[40], first = 0xEE;
                SCOPED_TRACE(NodeText(b) + " target " + std::to_string(t));
                uint8_t n = b.ListBlackPiecesReachingSquare(f, r, list);
                ASSERT_EQ(b.FindBlackPieceReachingSquare(f, r, &first), n > 0);
                if (n) {
                    ASSERT_EQ(first, list[0]);
                }
                n = b.ListBlackPiecesCapturingOnSquare(f, r, list);
                ASSERT_EQ(b.FindBlackPieceCapturingOnSquare(f, r, &first), n > 0);
                if (n) {
                    ASSERT_EQ(first, list[0]);
                }
                // The white marked list has no king: the attacking-square
                // finder answers the king first when it stands next to t.
                n = b.ListWhitePiecesCapturingOnSquareMarkPinned(f, r, list);
                const bool kingNext = KingDistance(b.WhiteKingSquare(), uint8_t(t)) <= 1;
                ASSERT_EQ(b.FindWhitePieceAttackingSquare(f, r, &first), n > 0 || kingNext);
                if (kingNext) {
                    ASSERT_EQ(first, b.WhiteKingSquare());
                } else if (n) {
                    ASSERT_EQ(first, list[0]);
                }
                // The marked list without the king and x-ray starts as the
                // marked first member answers.
                n = b.ListWhiteNonKingCapturersMarkPinned(f, r, list);
                ASSERT_EQ(b.FindWhiteNonKingPieceCapturingOnSquareAlt(f, r, &first), n > 0);
                if (n) {
                    ASSERT_EQ(first, list[0]);
                }
                n = b.ListBlackNonKingCapturersMarkPinned(f, r, list);
                ASSERT_EQ(b.FindBlackNonKingPieceCapturingOnSquareAlt(f, r, &first), n > 0);
                if (n) {
                    ASSERT_EQ(first, list[0]);
                }
            }
        },
        2, 100);
}

}  // namespace
