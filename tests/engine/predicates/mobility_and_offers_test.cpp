// Single-piece mobility, the material-offer assessment and the short mate
// searches around a reply.
#include <gtest/gtest.h>

#include <set>

#include "engine/predicates/black_checks.h"
#include "engine/mate/candidate_evaluation.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/material_offer.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_searches.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The cases come mostly in pairs that differ by little. The pinned rook on e2 may go to e3 until a
// pawn stands there, and the bishop on c2 gains a capture when the black man comes from e5 to d3.
// With d2, e2 and f2 filled the king has only d1 and f1, and the rook on a1 covers f1 too once the
// king has left e1.
TEST(PieceMobility, WhitePieces) {
    const SquareCase cases[] = {
        {"rook pinned on its file moves along it", "4r1k1/8/8/8/8/3P1P2/3PRP2/4K3 w", "e2", true},
        {"the same rook walled in on the file", "4r1k1/8/8/8/8/3PPP2/3PRP2/4K3 w", "e2", false},
        {"bishop among its men, a black man further off", "4k3/8/8/4n3/8/1P1P4/2B5/1N1NK3 w", "c2", false},
        {"bishop next to a black man", "4k3/8/8/8/8/1P1n4/2B5/1N1NK3 w", "c2", true},
        {"pinned knight", "4k3/8/8/8/1b6/8/3N4/4K3 w", "d2", false},
        {"the king: the square behind it on the rook's line", "4k3/8/8/8/8/8/8/r3K3 w", "e1", true},
        {"the king boxed by the rook's line", "4k3/8/8/8/8/8/3PPP2/r3K3 w", "e1", false},
        {"pawn: only one-step pushes and captures count", "4k3/8/8/8/8/4p3/4P3/4K3 w", "e2", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsWhitePieceMobile(b, Sq(c.square)); });
}

// Puts two questions to the same pawn: whether it has a legal move, and whether it can take. En
// passant counts for the first and not for the second, as the first row shows with true and false.
TEST(PieceMobility, BlackPawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool move, capture;
    };
    const Case cases[] = {
        {"en passant with the square below blocked", "4k3/8/8/8/3pP3/3N4/8/4K3 b - e3", "d4", true, false},
        {"en passant that uncovers a check on the rank", "8/8/8/8/k2pP2R/3N4/8/4K3 b - e3", "d4", false, false},
        {"the white king diagonally below is no capture", "8/8/4k3/8/3p4/4K3/8/8 b", "d4", true, false},
        {"a capture", "4k3/8/8/8/3p4/3PN3/8/4K3 b", "d4", true, true},
        {"pinned on the rank, capture barred", "8/8/8/8/k2p3R/3PN3/8/4K3 b", "d4", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanBlackPawnMoveLegally(t.board, Sq(c.square)), c.move) << c.name;
        EXPECT_EQ(CanBlackPawnCaptureFromSquare(t.board, Sq(c.square)), c.capture) << c.name;
    }
    // With no black pawn on the board both board-wide tests answer false.
    TestBoard none("4k3/8/8/8/8/8/8/4K3 b");
    EXPECT_FALSE(HasMobileBlackPawn(none.board));
    EXPECT_FALSE(CanBlackPawnCaptureWhitePiece(none.board));
    TestBoard blocked("4k3/8/8/8/3p4/3P4/8/4K3 b");
    EXPECT_FALSE(HasMobileBlackPawn(blocked.board));
    // The pawn on d4 is blocked by d3 and could only take on e3, which the rook on h4 forbids.
    // HasMobileBlackPawn still says true, unlike CanBlackPawnMoveLegally on this same position in
    // the table above, so the two cannot stand in for each other.
    TestBoard pinned("8/8/8/8/k2p3R/3PN3/8/4K3 b");
    EXPECT_TRUE(HasMobileBlackPawn(pinned.board)) << "no pin test";
    EXPECT_FALSE(CanBlackPawnCaptureWhitePiece(pinned.board)) << "with the pin test";
    TestBoard takes("4k3/8/8/8/3p4/4N3/8/4K3 b");
    EXPECT_TRUE(CanBlackPawnCaptureWhitePiece(takes.board)) << "d4xe3";
    TestBoard steps("4k3/8/8/8/8/2P1p3/3B4/4K3 w");
    // From d2 the empty c1 and the black pawn on e3 count, which makes 2.
    EXPECT_EQ(CountDiagonalStepSquares(steps.board, Sq("d2")), 2) << "c3 and e1 hold White's own men";
    // Nothing stands on d4, and here the white pawn on c3 counts as well as c5, e5 and e3, which
    // makes 4.
    EXPECT_EQ(CountDiagonalStepSquares(steps.board, Sq("d4")), 4) << "an empty square";
}

// Must be asked before the move is made: it reads the pawn on its from square and needs the target
// still empty.
bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo) &&
           b.m_aBoard[m.m_byTo] == 0;
}

// Holds the mobility answers against the full list of legal moves on the oracle positions. Only
// men of the side to move are checked, because the list covers no others.
TEST(PieceMobilityOracle, MobilityMatchesTheLegalMoves) {
    ForEachOracleNode([](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        if ((white ? b.m_chWhiteChecker : b.m_chBlackChecker) >= 0) return;  // the tests do not look at checks
        const std::vector<TMove> legal = LegalMoves(b);
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = b.m_aBoard[s];
            // Two flags are kept because the routines treat en passant differently: a white pawn's
            // mobility leaves it out, a black pawn's includes it. Double steps need no flag of
            // their own, since out of check a legal double step means the single step is legal
            // too.
            bool any = false, anyButEnPassant = false;
            for (const TMove& m : legal)
                if (m.m_byFrom == s) {
                    any = true;
                    anyButEnPassant |= !IsEnPassant(b, m);
                }
            if (white && (code & COLOUR_WHITE)) {
                ASSERT_EQ(Unchanged(b, [&] { return IsWhitePieceMobile(b, uint8_t(s)); }),
                          code == WHITE_PAWN ? anyButEnPassant : any)
                    << NodeText(b) << " square " << s;
            }
            if (!white && code == BLACK_PAWN) {
                ASSERT_EQ(CanBlackPawnMoveLegally(b, uint8_t(s)), any) << NodeText(b) << " square " << s;
            }
        }
    });
}

// Checks the fresh record first, then two moves after which the assessment leaves some or all of
// its flags alone.
TEST(MaterialOffer, EvaluationRecordAndAssessment) {
    TCandidateEvaluation e(ParsedMove("e2-e4"));
    EXPECT_TRUE(TMove::IsSameMove(e.m_Move, ParsedMove("e2-e4")));
    EXPECT_FALSE(e.m_bSkipOfferTests || e.m_bMaterialOffered || e.m_bOfferJustified);
    EXPECT_EQ(e.m_pAfterMove, nullptr);
    // The lowest scores start at 32767, the top of the signed 16-bit range, as fits a running
    // minimum.
    EXPECT_EQ(e.m_shLowestZoneScore, 32767);
    EXPECT_EQ(e.m_shLowestZoneScoreOnTarget, 32767);

    // Class codes 0 and 1 near the king: only the offer flag is written.
    TestBoard t("4k3/8/8/8/8/8/3N4/4K3 w");
    TChessboard* y = Play(t.board, "Nd2-e4");
    ASSERT_NE(y, nullptr);
    TCandidateEvaluation near(ParsedMove("Nd2-e4"));
    // Both flags are raised beforehand so that a write can be told from no write: the offer flag
    // must come back false and the other must stay true.
    near.m_bMaterialOffered = near.m_bOfferJustified = true;
    near.m_pAfterMove = y;
    AssessMaterialOffer(t.board, near, ParsedMove("Nd2-e4"), *y);
    EXPECT_FALSE(near.m_bMaterialOffered);
    EXPECT_TRUE(near.m_bOfferJustified);

    // A far capture no black piece can take: the flags as the class set them.
    TestBoard far("7k/8/8/8/8/8/p7/R3K3 w");
    // Play returns the position after the move, while far.board stays the position before it. The
    // assessment is given both.
    y = Play(far.board, "Ra1:a2");
    ASSERT_NE(y, nullptr);
    TCandidateEvaluation capture(ParsedMove("Ra1:a2"));
    capture.m_pAfterMove = y;
    AssessMaterialOffer(far.board, capture, ParsedMove("Ra1:a2"), *y);
    EXPECT_FALSE(capture.m_bMaterialOffered);
    EXPECT_FALSE(capture.m_bOfferJustified);
}

// Runs the same capture twice, with only m_bSkipOfferTests changed, so the different flags can
// come from nothing else.
TEST(MaterialOffer, NearCaptureJustifiedBySafeCheckUnlessSkipped) {
    // Nxf7+ offers the knight; after Rxf7 the queen checks from d8 and
    // nothing takes her. With the offer tests skipped only the pawn-run and
    // recapture tests may justify it, and neither does here.
    for (const bool skip : {false, true}) {
        TestBoard t("5r1k/5bpp/8/4N3/8/8/R7/1B1QK3 w");
        TChessboard* y = Play(t.board, "Ne5:f7");
        ASSERT_NE(y, nullptr);
        TCandidateEvaluation e(ParsedMove("Ne5:f7"));
        e.m_pAfterMove = y;
        e.m_bSkipOfferTests = skip;
        AssessMaterialOffer(t.board, e, ParsedMove("Ne5:f7"), *y);
        // The two flags end up opposite. Once the offer is justified m_bMaterialOffered is false,
        // so it does not simply say that a man can be taken.
        EXPECT_EQ(e.m_bMaterialOffered, skip) << "skip " << skip;
        EXPECT_EQ(e.m_bOfferJustified, !skip) << "skip " << skip;
    }
}

// The result is a number, not a yes or no: 2 for a capture that is refused or runs into a mate, 0
// for one that does neither. In the second row Rxa2 leaves the back rank and Rb8 mates behind the
// pawns. In the third those pawns are gone and the king can step up.
TEST(MaterialOffer, BlackCaptureAgainstHiddenMate) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int expected;
    };
    const Case cases[] = {
        {"a capture the make-move refuses", "4k3/4n3/8/3P4/8/8/8/4RK2 b", "e7-d5", 2},
        {"the capture leaves White a mate in one", "r5k1/5ppp/8/8/8/8/P7/1R4K1 b", "a8-a2", 2},
        {"no mate and no check", "r5k1/8/8/8/8/8/P7/1R4K1 b", "a8-a2", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // The target square goes first and the origin second: in "a8-a2" the text from offset 3 is
        // a2.
        EXPECT_EQ(Unchanged(t.board, [&] { return int(TestBlackCaptureAgainstHiddenMate(t.board, Sq(c.move + 3), Sq(c.move))); }),
                  c.expected)
            << c.name;
    }
    TestBoard none("4k3/8/8/8/8/8/8/3NK3 b");
    // A statement about all captures holds when there are none, so a caller that needs a capture
    // to exist must test that separately.
    EXPECT_TRUE(DoAllBlackCapturesAllowSafeCheck(none.board, Sq("d1"))) << "no capture at all";
    TestBoard few("4k3/8/8/8/8/8/3r4/3NK3 b");
    EXPECT_FALSE(DoesRecaptureFreezeBlackFigures(few.board, Sq("d1"))) << "too few white figures";
}

TEST(MaterialOffer, WhitePiecesNearTheBlackKing) {
    TestBoard t("4k3/8/4P3/8/8/8/B7/R3K1N1 w");
    TSmallSquareList out{};
    // a2 bishop reaches f7? a2-b3-c4-d5-e6: the pawn blocks; a1 rook reaches
    // nothing; e6 pawn covers d7 and f7; the king is far.
    EXPECT_EQ(ListWhitePiecesReachingBlackKingZone(t.board, &out), 1);
    EXPECT_TRUE(out.Contains(Sq("e6")));
    EXPECT_EQ(CountWhiteFiguresReachingBlackKingZone(t.board), 0) << "pawns do not count";
    TestBoard rook("4k3/8/8/8/8/8/8/3RKR2 w");
    EXPECT_EQ(CountWhiteFiguresReachingBlackKingZone(rook.board), 2);
    // The list is optional: with a null pointer only the count comes back.
    EXPECT_EQ(ListWhitePiecesReachingBlackKingZone(rook.board, nullptr), 2);
    TestBoard king("4k3/8/4K3/8/8/8/8/8 w");
    // The king on e6 is two ranks from e8 and is counted, although the figure count above and this
    // one differ on pawns.
    EXPECT_EQ(ListWhitePiecesReachingBlackKingZone(king.board, nullptr), 1) << "the king within two";
}

// Follows the search through its marks in the context, since its result is 0 in each of these
// calls. m_pShortMateStartBoard tells whether a search was begun, and m_byShortMateNesting must be
// back at 0 afterwards.
TEST(ShortMateSearches, IterativeAndExtension) {
    TestBoard mate("k7/8/1K6/8/8/8/8/7R w");
    TSearchContext& c = *mate.board.m_pSearchContext;
    EXPECT_EQ(FindShortMateIterative(mate.board, 2, 2, true), 0) << "a mate in one is the caller's";
    EXPECT_EQ(c.m_pShortMateStartBoard, nullptr) << "no search was started";
    EXPECT_EQ(FindShortMateIterative(mate.board, 2, 8, false), 0);
    EXPECT_EQ(c.m_byShortMateNesting, 0) << "the nesting is lowered on every exit";
    EXPECT_EQ(c.m_pShortMateStartBoard, &mate.board);
    c.m_byQuickerMateNesting = 1;
    // Cleared because the call before has set it. Otherwise the old pointer would look like a
    // newly started search.
    c.m_pShortMateStartBoard = nullptr;
    EXPECT_EQ(FindShortMateIterative(mate.board, 2, 8, false), 0);
    EXPECT_EQ(c.m_pShortMateStartBoard, nullptr) << "inside a quicker-mate search: nothing";

    struct Case {
        const char* fen;
        uint16_t total, left;
        int depth;  // -1: the extension does not run
    };
    // The distance from the start is total minus left. At 31/29 it is 2 and the depth is 4 + 4 =
    // 8; at 31/25 it is 6 and the depth 4 + 2 = 6; at 31/23 it is 8 and only 4 remains. The
    // neighbouring rows pin the limits, so a changed threshold should show in one of them.
    const Case cases[] = {
        {"4k3/P7/8/8/8/8/p7/4K2R w", 31, 29, 6},   // k = 8, l = 4 + 4, cut to 6 by the pawns
        {"4k3/8/8/8/8/8/8/R3K2R w", 31, 29, 8},
        {"4k3/8/8/8/8/8/8/R3K2R w", 21, 19, 4},
        {"4k3/8/8/8/8/8/8/R3K2R w", 31, 11, 2},    // far from the start: c = 1
        {"4k3/8/8/8/8/8/8/R3K2R w", 11, 11, -1},   // too short a problem
        {"4k3/8/8/8/8/8/8/R3K2R w", 31, 9, -1},    // too few half-moves left
        {"k7/8/1K6/8/8/8/8/7R w", 31, 29, -1},      // a mate in one is the caller's
        {"4k3/P7/8/3p4/3P4/8/p7/R3K2R w", 31, 29, 8},  // eight men: no cut to 6
        {"4k3/8/8/8/8/8/8/R3K2R w", 31, 25, 6},    // six half-moves from the start: + 2
        {"4k3/8/8/8/8/8/8/R3K2R w", 31, 23, 4},
        {"4k3/8/8/8/8/8/8/R3K2R w", 15, 11, 4},    // c = 2 from 15 half-moves on
        {"4k3/8/8/8/8/8/8/R3K2R w", 13, 11, 2},
    };
    for (const Case& k : cases) {
        TestBoard t(k.fen);
        t.board.m_shPliesTotal = k.total;
        t.board.m_shPliesLeft = k.left;
        // The extension returns 0 in every row, whether it searched or not. The depth is therefore
        // preset to -1, and a value still at -1 means that it did not run.
        t.board.m_pSearchContext->m_shShortMateDepth = -1;
        EXPECT_EQ(Unchanged(t.board, [&] { return TryShortMateExtension(t.board); }), 0);
        EXPECT_EQ(t.board.m_pSearchContext->m_shShortMateDepth, k.depth) << k.fen << " " << k.total << "/" << k.left;
    }
    // In one-colour play on a colour the extension does not run.
    TestBoard oneColour("4k3/8/8/8/8/8/8/R3K2R w");
    // Uses the same men and the same 31/29 as the row that gives 8, so the colour setting alone
    // decides.
    oneColour.board.m_shPliesTotal = 31;
    oneColour.board.m_shPliesLeft = 29;
    oneColour.board.m_nHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
    oneColour.board.m_byOneColorPlay = 1;
    oneColour.board.m_pSearchContext->m_shShortMateDepth = -1;
    EXPECT_EQ(TryShortMateExtension(oneColour.board), 0);
    EXPECT_EQ(oneColour.board.m_pSearchContext->m_shShortMateDepth, -1);
    oneColour.board.m_byOneColorPlay = 3;  // the separated bishop: the extension runs
    TryShortMateExtension(oneColour.board);
    // The depth was still -1 just before, so 8 can only come from this last call.
    EXPECT_EQ(oneColour.board.m_pSearchContext->m_shShortMateDepth, 8);

    // With at most one figure on the board, a figure taken in the last
    // moves of the line adds two half-moves (19 of 31 left: 4, or 6).
    const struct {
        const char* name;
        const char* fen;
        const char* line;
        int depth;
    } recent[] = {
        {"a rook taken two half-moves ago", "4k3/8/8/8/8/8/8/Rr2K3 w", "Ra1:b1 Ke8-d8", 6},
        {"no capture in the line", "4k3/8/8/8/8/8/8/R3K3 w", "Ra1-b1 Ke8-d8", 4},
        {"a pawn taken is no figure", "4k3/8/8/8/8/8/p7/R3K3 w", "Ra1:a2 Ke8-d8", 4},
    };
    for (const auto& c : recent) {
        TestBoard t(c.fen);
        // The line has to be played out, not set up as a finished position, because the capture is
        // found in the moves that led here. The half-move counts are then set on the last board,
        // the one the extension is given.
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        p->m_shPliesTotal = 31;
        p->m_shPliesLeft = 19;
        p->m_pSearchContext->m_shShortMateDepth = -1;
        TryShortMateExtension(*p);
        EXPECT_EQ(p->m_pSearchContext->m_shShortMateDepth, c.depth) << c.name;
    }
}

// Both probes ask for at least one good white move, so a position without legal moves answers
// false. In the last row Ka2 is the only move and Qa4 mates.
TEST(ShortMateSearches, ReplyProbes) {
    struct Case {
        const char* name;
        const char* fen;
        bool avoidsMate, withoutDangerousCheck;
    };
    const Case cases[] = {
        {"no legal white move", "K7/2q5/1k6/8/8/8/8/8 w", false, false},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w", true, true},
        {"every white move is met by a mate", "8/8/8/8/7q/8/2k5/K7 w", false, false},
    };
    // The same position as the last row, with fewer half-moves. It answers true here and false
    // there, so true can also mean that the search was too short to refute the move.
    TestBoard shallow("8/8/8/8/7q/8/2k5/K7 w", 3);
    EXPECT_TRUE(Unchanged(shallow.board, [&] { return HasWhiteMoveAvoidingBlackShortMate(shallow.board); }))
        << "too few half-moves for the mirrored probe: no refutation claimed";
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteMoveAvoidingBlackShortMate(t.board); }), c.avoidsMate) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteMoveWithoutDangerousBlackCheck(t.board); }),
                  c.withoutDangerousCheck)
            << c.name;
    }
}

// Compares the check generator with the legal moves in both directions: a legal move that gives
// check must be listed, and one that gives none must not be.
TEST(ShortMateSearchesOracle, BlackChecksMatchTheLegalChecks) {
    ForEachOracleNode([](TChessboard& b) {
        if (b.IsWhiteToMove()) return;
        TMove checks[256];
        const uint8_t n = Unchanged(b, [&] { return GenerateBlackChecks(b, checks); });
        std::set<uint32_t> listed;
        // Only the low 21 bits of a move are compared, and the same mask is used for the lookup
        // below. A set suffices, as the question is whether a move is listed and not how often.
        for (int i = 0; i < n; ++i) listed.insert(checks[i].AsUInt32() & 0x1FFFFF);
        for (const TMove& m : LegalMoves(b)) {
            TChessboard* child = PrepareChild(b);
            // The move is made from a copy, so m keeps the value that is looked up in the set.
            TMove made = m;
            ASSERT_NE(MakeBlackMove(*child, made, true), MOVE_REFUSED);
            ASSERT_EQ(listed.count(m.AsUInt32() & 0x1FFFFF) == 1, child->m_chWhiteChecker >= 0)
                << NodeText(b) << " " << m.ToText(b.m_aBoard[m.m_byFrom], false);
        }
    });
}

}  // namespace
