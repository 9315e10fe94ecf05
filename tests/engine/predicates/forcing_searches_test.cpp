// Move-list filters and short forcing searches: edge cases, and
// differential tests against brute force on the rules core.
#include <gtest/gtest.h>

#include <utility>

#include <set>

#include "board/legal_moves.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/king_zone_bearing.h"

namespace {

bool IsMateAfter(TChessboard& b) { return b.m_chBlackChecker >= 0 && LegalMoves(b).empty(); }

bool BruteMateInOne(TChessboard& b) {
    for (const TMove& m : LegalMoves(b)) {
        TChessboard* child = PrepareChild(b);
        TMove made = m;
        if (MakeWhiteMove(*child, made) != MOVE_REFUSED && IsMateAfter(*child)) return true;
    }
    return false;
}

// White to move: mate in one, or a move after which every black reply
// allows a mate in one.
bool BruteMateInTwo(TChessboard& b) {
    if (BruteMateInOne(b)) return true;
    for (const TMove& m : LegalMoves(b)) {
        TChessboard* child = PrepareChild(b);
        TMove made = m;
        if (MakeWhiteMove(*child, made) == MOVE_REFUSED) continue;
        const std::vector<TMove> replies = LegalMoves(*child);
        if (replies.empty()) continue;  // stalemate (mate was caught above)
        bool all = true;
        for (const TMove& r : replies) {
            TChessboard* after = PrepareChild(*child);
            TMove reply = r;
            if (MakeBlackMove(*after, reply, true) == MOVE_REFUSED) continue;
            if (!BruteMateInOne(*after)) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

// Every black move met by a mate within two (one with one half-move left).
bool BruteAllBlackMovesMatedSoon(TChessboard& b) {
    const std::vector<TMove> moves = LegalMoves(b);
    if (moves.empty()) return b.m_chBlackChecker >= 0;
    for (const TMove& m : moves) {
        TChessboard* child = PrepareChild(b);
        TMove made = m;
        if (MakeBlackMove(*child, made, true) == MOVE_REFUSED) continue;
        const bool mate = child->m_shPliesLeft == 1 ? BruteMateInOne(*child) : BruteMateInTwo(*child);
        if (!mate) return false;
    }
    return true;
}

TEST(ForcingSearches, AllBlackMovesAllowShortMate) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"mated", "k7/1Q6/1K6/8/8/8/8/8 b", true},
        {"stalemated", "k7/8/1QK5/8/8/8/8/8 b", false},
        {"every reply mated in one", "k7/8/1K6/8/8/8/8/7R b", true},
        // Black's king steps are met by mates in three only.
        {"mate in three is too deep", "8/8/8/8/8/2k5/8/K6R b", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 8);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoAllBlackMovesAllowShortMate(t.board); }), c.expected) << c.name;
    }
}

TEST(ForcingSearchesOracle, AllBlackMovesAllowShortMateMatchesABruteForce) {
    int agreed = 0, positive = 0;
    for (const std::string& fen : RandomLegalFens(kOracleRandomCount * 2, 9123u, 3)) {
        // Seven half-moves after the black move: the test must stay at mate
        // in two, so the slots a deeper search would fill stay as they were.
        TestBoard t(fen, 8);
        if (t.board.IsWhiteToMove()) continue;
        TChessboard* stack = t.board.m_pSearchContext->m_pPlyStack;
        for (int slot = 4; slot <= 6; ++slot) stack[slot].m_aBoard[0] = 0xEE;
        SCOPED_TRACE(fen);
        const bool got = Unchanged(t.board, [&] { return DoAllBlackMovesAllowShortMate(t.board); });
        for (int slot = 4; slot <= 6; ++slot) ASSERT_EQ(stack[slot].m_aBoard[0], 0xEE) << "slot " << slot;
        ASSERT_EQ(got, BruteAllBlackMovesMatedSoon(t.board));
        ++agreed;
        positive += got;
    }
    EXPECT_GT(agreed, 50);
    EXPECT_GT(positive, 0);
}

TEST(ForcingSearches, ListFilters) {
    {
        TestBoard t("8/8/8/8/4k3/8/8/4K3 w");
        TMove moves[16] = {ParsedMove("Ke1-d2")};
        const uint8_t n = Unchanged(t.board, [&] { return AppendWhiteKingMovesAtDistanceTwo(t.board, moves, 1); });
        EXPECT_EQ(MoveOrder(moves, n), "e1-d2 e1-e2 e1-f2") << "d2 was listed already";
    }
    for (const auto& [fen, kept] : {std::pair{"8/8/3k4/8/8/p1n5/8/RN2K3 w", "b1-c3"},  // quiet moves and pawn captures go
                                    std::pair{"4k3/8/8/8/8/p1n5/8/RN2K3 w", ""}}) {     // a knight far from its king goes too
        TestBoard capture(fen);
        TMove caps[8] = {ParsedMove("Nb1-a3"), ParsedMove("Nb1-c3"), ParsedMove("Nb1-d2")};
        const uint8_t n = KeepCapturesOfKingZoneFigures(capture.board, caps, 3);
        EXPECT_EQ(MoveOrder(caps, n), kept) << fen;
    }
    {
        TestBoard t("4k3/4r3/8/8/8/8/4R3/4K3 w");
        TMove moves[8] = {ParsedMove("Re2-d2"), ParsedMove("Re2-e5"), ParsedMove("Ke1-d1"), ParsedMove("Ke1-f2")};
        EXPECT_EQ(MoveOrder(moves, FilterPinnedWhiteMoves(t.board, moves, 4)), "e2-e5 e1-d1 e1-f2")
            << "king moves stay";
        TestBoard q("4k3/4r3/8/8/8/8/4R3/4K2r w");
        TMove into[4] = {ParsedMove("Ke1-f1"), ParsedMove("Ke1-d2")};
        EXPECT_EQ(MoveOrder(into, FilterPinnedWhiteMoves(q.board, into, 2)), "e1-f1 e1-d2") << "even into check";
        q.board.m_nHeuristics |= SH_SINGLEQUEENMATE;
        EXPECT_EQ(MoveOrder(into, FilterPinnedWhiteMoves(q.board, into, 2)), "e1-d2") << "the legality filter then";
    }
}

TEST(ForcingSearches, PiecesBearingOnBlackKingZone) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"a knight jump next to the king", "8/8/8/8/4k3/2n5/8/4K3 w", "c3", true},
        {"a knight far from the king", "4k3/8/8/8/8/2n5/8/4K3 w", "c3", false},
        {"a bishop two squares away", "4k3/8/2b5/8/8/8/8/4K3 w", "c6", true},
        {"a bishop's free diagonal to the king's side", "4k3/8/8/8/b7/8/8/4K3 w", "a4", true},
        {"a bishop's diagonals miss the king", "4k3/8/8/8/8/8/8/2b1K3 w", "c1", false},
        {"a rook's free file to the king's side", "4k3/8/8/8/8/8/8/3rK3 w", "d1", true},
        {"a rook's file blocked on the way", "4k3/8/8/8/3P4/8/8/3rK3 w", "d1", false},
        {"a rook two squares away off its lines", "4k3/8/2r5/8/8/8/8/4K3 w", "c6", false},
        {"a pawn never bears", "4k3/3p4/8/8/8/8/8/4K3 w", "d7", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(DoesFigureBearOnBlackKingZone(t.board, Sq(c.square)), c.expected) << c.name;
    }
}

TEST(ForcingSearches, UncapturableChecks) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"no check at all", "7k/8/8/8/8/8/8/6K1 w", true},
        {"a rook check nobody can take", "7k/8/8/8/8/8/8/R5K1 w", false},
        {"the same check the rook b8 takes", "1r5k/8/8/8/8/8/8/R5K1 w", true},
        {"the king takes the checking pawn", "7k/8/6P1/8/8/8/8/K7 w", true},
        {"stalemated Black", "k7/8/1QK5/8/8/8/8/8 b", true},
        {"mated Black", "k7/1Q6/1K6/8/8/8/8/8 b", false},
        // Bh6-g7 is a double check the king answers by taking; the other
        // bishop moves uncover the rook, which the black bishop takes.
        {"a double check beside the king, unguarded", "7k/8/2b4B/8/8/8/8/K6R w", true},
        {"the same square guarded by a pawn", "7k/8/2b2P1B/8/8/8/8/K6R w", false},
        {"uncovered checks whose rook Black takes", "7k/8/2b5/8/8/7N/8/4K2R w", true},
        {"the same checks with nothing to take the rook", "7k/8/8/8/8/7N/8/4K2R w", false},
        {"a pawn check answered en passant", "8/8/8/7k/5p2/8/6P1/6RK w", true},
        {"the same check with no pawn beside it", "8/8/8/7k/8/5p2/6P1/6RK w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackAvoidUncapturableCheck(t.board, 3); }), c.expected) << c.name;
    }
    TestBoard quiet("7k/8/8/8/8/8/8/R5K1 w");
    // The last step asks whether White has a safe move: the rook has.
    EXPECT_FALSE(CanBlackAvoidUncapturableCheck(quiet.board, 1)) << "the last step: White has a safe move";
    EXPECT_FALSE(CanBlackAvoidUncapturableCheck(quiet.board, 0)) << "a used-up budget does not wrap";
    uint8_t trapped[16];
    EXPECT_EQ(CountTrappedWhitePieces(quiet.board, trapped), 0);
    EXPECT_TRUE(HasSafeOrUncapturableWhiteMove(quiet.board));
}

TEST(ForcingSearches, SingleRefutationPositions) {
    // Mate in two with the rook: after Ra7 only Kg8 is left and it is mated;
    // the rook moves off the a-file give the king h7? no, g6 covers it: the
    // collected positions are the ones with exactly one unmated reply.
    TestBoard t("7k/8/6K1/8/8/8/8/R7 w", 3);
    std::vector<TPositionSquares> out(256);
    const uint8_t n = Unchanged(t.board, [&] { return CollectSingleRefutationPositions(t.board, out.data(), true); });
    // Brute force: white moves with exactly one reply not met by a mate in one.
    int expected = 0;
    for (const TMove& m : LegalMoves(t.board)) {
        TChessboard* child = PrepareChild(t.board);
        TMove made = m;
        if (MakeWhiteMove(*child, made) == MOVE_REFUSED) continue;
        int refutations = 0;
        for (const TMove& r : LegalMoves(*child)) {
            TChessboard* after = PrepareChild(*child);
            TMove reply = r;
            MakeBlackMove(*after, reply, true);
            refutations += !BruteMateInOne(*after);
        }
        expected += refutations == 1;
    }
    EXPECT_EQ(n, expected);
    EXPECT_GT(n, 0);
    TestBoard last("7k/8/6K1/8/8/8/8/R7 w", 1);
    EXPECT_EQ(CollectSingleRefutationPositions(last.board, out.data(), true), 0) << "one half-move left";
}

// Collected positions whose squares hold `code` on `square`.
int CollectedWith(TChessboard& b, std::initializer_list<std::pair<const char*, uint8_t>> pieces) {
    std::vector<TPositionSquares> out(256);
    const uint8_t n = Unchanged(b, [&] { return CollectSingleRefutationPositions(b, out.data(), true); });
    int matching = 0;
    for (int i = 0; i < n; ++i) {
        bool all = true;
        for (const auto& [square, code] : pieces) all = all && out[i].m_aSquares[Sq(square)] == code;
        matching += all;
    }
    return matching;
}

TEST(ForcingSearches, SingleRefutationPositionsKeepOnlyWhatTheSquaresTell) {
    // After several rook moves Black's only reply that is not mated at once
    // is d7-d5, and e5 may take it en passant.
    TestBoard ep("8/3p4/8/4P3/k1K5/8/1R6/5R2 w", 3);
    EXPECT_EQ(CollectedWith(ep.board, {{"d5", BLACK_PAWN}, {"e5", WHITE_PAWN}}), 0) << "an en-passant chance the squares hide";

    // After Rf7-b7 and the like the king on e1 and the rook on h1 keep
    // their right; after the king has been to f1 and back they do not.
    const char* fen = "k7/5R2/8/8/8/8/8/4K2R w";
    TestBoard fresh(fen, 3);
    EXPECT_GT(CollectedWith(fresh.board, {{"e1", WHITE_KING}, {"h1", WHITE_ROOK}}), 0) << "the right holds";
    TestBoard line(fen, 7);
    TChessboard* back = PlayLine(line.board, {"Ke1-f1", "Ka8-b8", "Kf1-e1", "Kb8-a8"});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CollectedWith(*back, {{"e1", WHITE_KING}, {"h1", WHITE_ROOK}}), 0) << "the king moved away and back";
}

TEST(ForcingSearches, LegalMovesOntoASquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* expected;  // MoveOrder
    };
    const Case black[] = {
        {"knight, bishop, rook, pawn in that order", "4k3/8/8/8/5b2/1n1p4/2r5/7K b", "d2", "b3-d2 f4-d2 c2-d2 d3-d2"},
        {"double check: the king only", "4k3/8/8/1B6/8/8/8/4R1K1 b", "d7", ""},
        {"double step", "4k3/4p3/8/8/8/8/8/4K3 b", "e5", "e7-e5"},
        {"promotions by capture", "4k3/8/8/8/8/8/1p6/2N1K3 b", "c1", "b2-c1Q b2-c1R b2-c1B b2-c1N"},
        {"en passant with the white pawn lifted for the pin", "8/8/8/8/k1pP3R/8/8/4K3 b - d3", "d3", ""},
        {"en passant", "4k3/8/8/8/2pP4/8/8/4K3 b - d3", "d3", "c4-d3"},
    };
    for (const Case& c : black) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return GenerateLegalBlackMovesToSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(MoveOrder(out, n), c.expected) << c.name;
    }
    const Case white[] = {
        {"pawn pushes to the last rank, four times", "4k3/1P6/8/8/8/8/8/4K3 w", "b8", "b7-b8Q b7-b8R b7-b8B b7-b8N"},
        {"in check, a square off the line: the king", "4k3/8/8/8/8/8/8/r3K2R w", "f2", "e1-f2"},
        {"in check, a block", "4k3/8/8/8/8/8/8/r3K1NR w", "c1", ""},
        {"in check, the checker's square: every capture", "4k2B/8/8/4r3/3P4/3N4/8/4K3 w", "e5", "d3-e5 h8-e5 d4-e5"},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d6", "e5-d6"},
        {"double step over an empty square", "4k3/8/8/8/8/8/4P3/4K3 w", "e4", "e2-e4"},
        {"no double step over a man", "4k3/8/8/8/8/4n3/4P3/4K3 w", "e4", ""},
    };
    for (const Case& c : white) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return GenerateLegalWhiteMovesToSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(MoveOrder(out, n), c.expected) << c.name;
    }
}

TEST(ForcingSearchesOracle, BlackMovesOntoASquareMatchTheLegalMoves) {
    ForEachOracleNode([](TChessboard& b) {
        if (b.IsWhiteToMove()) return;
        const bool inCheck = b.m_chBlackChecker >= 0;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if ((b.m_aBoard[t] & COLOUR_BLACK) || b.m_aBoard[t] == WHITE_KING) continue;
            std::set<int> expected;
            for (const TMove& m : legal) {
                if (m.m_byTo != t) continue;
                const bool castling = b.m_aBoard[m.m_byFrom] == BLACK_KING && std::abs((t & 7) - (m.m_byFrom & 7)) == 2;
                const bool enPassant = b.m_aBoard[m.m_byFrom] == BLACK_PAWN && (t & 7) != (m.m_byFrom & 7) && !b.m_aBoard[t];
                if (castling || (enPassant && inCheck)) continue;  // not moves onto a square the routine lists
                expected.insert(m.m_byFrom);
            }
            TMove out[64];
            const uint8_t n = GenerateLegalBlackMovesToSquare(b, uint8_t(t), out);
            std::set<int> got;
            for (int i = 0; i < n; ++i) got.insert(out[i].m_byFrom);
            ASSERT_EQ(got, expected) << NodeText(b) << " to " << t;
        }
    });
}

}  // namespace
