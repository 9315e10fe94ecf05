// The deep path's score chain on small positions: each row sets the
// evaluation's record and the features a rule reads and checks the score
// (or key, or restart) the chain gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_deep.h"
#include "engine/support/search_test_support.h"

using namespace white_move_analysis;

namespace {

// Rows run through one loop: position, frame and features are built, the move is played, the row's
// changes are applied, and only then is the candidate scored. This struct hands a row the three
// records it may change. They are references, so a change reaches the objects that
// ScoreDeepPathCandidate receives; a copied member would leave the score untouched. The board has
// no member of its own, as rows reach it, and through it the search context, by way of the frame.
struct Tuning {
    TAnalysisFrame& frame;
    TDeepPathFeatures& features;
    TCandidateMoveInfo& info;
};

// One row of the table. The facts about the move are stated rather than derived: no replies are
// generated here, so the reply counts in R and in the record must be written by the row and fit
// together, as in R 6 with six king replies.
struct ScoreCase {
    const char* name;
    const char* fen;
    const char* move;  // as MoveText writes it
    // Open replies, passed on as given. The scorer also gets a flag that is true for R of 0 or 1,
    // so moving a row across that border changes two arguments.
    int R;
    // Runs after the features are computed, so what it writes wins. A nullptr makes an empty
    // function, which the loop skips.
    std::function<void(Tuning&)> tune;
    TDeepScoreEnd end;
    // Not compared for TDeepScoreEnd::Restart; such a row just fills the place with 0.
    int expected;  // the score, or the key for TDeepScoreEnd::Key
};

// Squares run from a1 = 0 to h8 = 63, so "b1b2" becomes 1 to 9. The text needs four characters and
// is not checked. A promotion letter after them is not read; the piece comes from the second
// argument.
TMove MoveOf(const char* text, uint8_t promotion = 0) {
    const auto sq = [](const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); };
    return TMove{sq(text), sq(text + 2), promotion, 0};
}

// Features that leave the king-box rule to the reply counts.
void OpenBox(Tuning& s) {
    // Call this first in a row that wants another value: the closed-box row sets 9 after it and
    // expects 32, where the open box with the same six king replies gives 26.
    s.features.byKingBoxScore = 5;
    s.features.byBlackKingFlights = 2;
}

// Deep in a forced-mate search with two rooks, below the root: the single
// open reply is looked at for a mate in two after it.
void SingleReplyInForcedMate(Tuning& s, const char* reply) {
    s.frame.board.m_nHeuristics |= SH_FINDFORCEDMATE;
    // The half-moves left stay as they are, so a larger total places the node below the root,
    // where the two are equal.
    s.frame.board.m_shPliesTotal = uint16_t(s.frame.board.m_shPliesTotal + 2);
    // No reply search runs before the scoring, so the reply to be followed has to be supplied. It
    // must be legal after the row's move, as h8g8 is after b1b2.
    s.info.m_LastOpenReply = MoveOf(reply);
    // Matches the two rooks on the board, so that no figure seems lost to the move. The row about
    // a lost unpinned figure leaves this count alone and expects 15 from two replies.
    s.info.m_byUnpinnedWhiteFigures = 2;
}

// A key-search target (the feature needs a black rook; the rows set it).
void KeySearch(Tuning& s, const char* target) {
    // Same numbering as MoveOf: "b8" gives 57 and "c4" gives 26.
    const uint8_t t = uint8_t((target[1] - '1') * 8 + (target[0] - 'a'));
    s.frame.board.m_pSearchContext->m_chKeySearchTarget = int8_t(t);
    s.features.bKeySearch = true;
}

// Kings near with one-colour play: the route length before the move is set.
void KingsNear(Tuning& s, uint8_t before) {
    // Adds both bits and keeps the others. With the black king on e4, the same queen move scores
    // 8, 2 and 24 for a route of 4, 6 and 2 before it; 255 stands for no route and gives 2.
    s.frame.board.m_nHeuristics |= SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE;
    s.features.byKingRouteLength = before;
}

TEST(DeepPathScoreRules, ChainOnRecordAndFeatures) {
    // Many rows share one position and move and differ in a single field, so the plain row with
    // two replies and score 2 is the base to compare with: a harassed queen makes it 4, a
    // single-reply test 8.
    const ScoreCase cases[] = {
        {"two open replies, none by the king", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2, nullptr, TDeepScoreEnd::Score, 2},
        {"many open replies count three at most", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 7, nullptr, TDeepScoreEnd::Score, 3},
        {"one open pawn reply: no reply left to pay for", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 1,
         [](Tuning& s) { s.info.m_byPawnReplies = 1; }, TDeepScoreEnd::Score, 1},
        {"one open king reply costs four and eight", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 1,
         [](Tuning& s) { OpenBox(s), s.info.m_byKingReplies = 1; }, TDeepScoreEnd::Score, 12},
        {"many king replies in an open box", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 6,
         [](Tuning& s) { OpenBox(s), s.info.m_byKingReplies = 6; }, TDeepScoreEnd::Score, 26},
        {"many king replies in a closed box", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 6,
         [](Tuning& s) { OpenBox(s), s.features.byKingBoxScore = 9, s.info.m_byKingReplies = 6; }, TDeepScoreEnd::Score, 32},
        {"a justified offer of the queen", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 3,
         [](Tuning& s) { s.info.m_bMaterialOffered = s.info.m_bOfferJustified = true; }, TDeepScoreEnd::Score, 12},
        {"the queen given away for nothing", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_bMaterialOffered = true; }, TDeepScoreEnd::Score, 38},
        {"a checking reply", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_bCheckingReply = true; }, TDeepScoreEnd::Score, 3},
        {"a promotion that stays", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 3,
         [](Tuning& s) { s.info.m_bPromotionKept = true; }, TDeepScoreEnd::Score, 1},
        {"the key figure moves unattacked", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.frame.aKeyFigure[0] = 1; }, TDeepScoreEnd::Score, 6},
        {"a capture in a queen ending ends the candidate", "7k/8/8/8/8/8/1p6/1Q5K w", "b1b2", 5,
         [](Tuning& s) {
             // This row ends with a key, so its 2 is compared with the key and the score is not
             // looked at.
             s.frame.chQueenEndingState = 1;
             s.frame.board.m_nHeuristics |= SH_SAVEQUEENROOK;
         },
         TDeepScoreEnd::Key, 2},
        {"every reply mated skips the reply rules", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 0,
         [](Tuning& s) { s.info.m_bCheckingReply = true; }, TDeepScoreEnd::Score, 1},
        {"sweeping rook checks: a king reply doubles", "7k/8/8/8/8/8/8/KR6 w", "b1b8", 3,
         [](Tuning& s) {
             OpenBox(s), s.frame.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
             // The record is constructed from the move alone, so the check on b8 must be stated
             // here.
             s.info.m_bGivesCheck = true, s.info.m_byKingReplies = 1, s.info.m_byUnpinnedWhiteFigures = 1;
         },
         TDeepScoreEnd::Score, 40},
        {"sweeping rook checks: no king reply, a pawn to lift to", "7k/8/8/8/8/8/8/KR6 w", "b1b8", 3,
         [](Tuning& s) {
             OpenBox(s), s.frame.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
             // The lift square is what separates this row from the next: with it the three replies
             // stay at 3, without it they become 80.
             s.info.m_bGivesCheck = true, s.info.m_byUnpinnedWhiteFigures = 1, s.features.byRookLiftSquare = 5;
         },
         TDeepScoreEnd::Score, 3},
        {"sweeping rook checks: no king reply, nothing to lift to", "7k/8/8/8/8/8/8/KR6 w", "b1b8", 3,
         [](Tuning& s) {
             OpenBox(s), s.frame.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
             s.info.m_bGivesCheck = true, s.info.m_byUnpinnedWhiteFigures = 1;
         },
         TDeepScoreEnd::Score, 80},
        {"an unpinned figure lost to the move", "7k/8/8/8/8/8/8/KR6 w", "b1b5", 2, nullptr, TDeepScoreEnd::Score, 15},
        {"a single reply after which White mates in two", "7k/8/8/8/8/8/8/KRR5 w", "b1b2", 1,
         [](Tuning& s) { SingleReplyInForcedMate(s, "h8g8"); }, TDeepScoreEnd::Score, 1},
        {"a single reply after which no mate in two follows", "8/8/8/3k4/8/8/8/KRR5 w", "b1b2", 1,
         [](Tuning& s) { SingleReplyInForcedMate(s, "d5e5"); }, TDeepScoreEnd::Score, 2},
        {"key search: a queen move onto the target's line", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KeySearch(s, "b8"); }, TDeepScoreEnd::Score, 1},
        {"key search: a queen move off the target's lines", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KeySearch(s, "c4"); }, TDeepScoreEnd::Score, 2},
        {"key search: a queen check on the target", "7k/8/8/8/8/8/8/KQ6 w", "b1b8", 2,
         [](Tuning& s) { KeySearch(s, "b8"), s.info.m_bGivesCheck = true; }, TDeepScoreEnd::Score, 3},
        {"key search: the first move of the forcing line", "7k/8/8/8/8/8/8/KR6 w", "b1b5", 2,
         [](Tuning& s) {
             KeySearch(s, "h1"), s.info.m_byUnpinnedWhiteFigures = 1;
             // The threat move equals the row's own move, b1b5, which makes the candidate the
             // first move of the line.
             s.features.shThreatDepth = 3, s.features.ThreatMove = MoveOf("b1b5");
         },
         TDeepScoreEnd::Score, 2},
        {"a lone open reply that takes a figure counts three", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 1,
         [](Tuning& s) { s.info.m_byFigureCaptureReplies = 1; }, TDeepScoreEnd::Score, 3},
        {"the same beside a king reply", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 1,
         [](Tuning& s) { s.info.m_byFigureCaptureReplies = 1, s.info.m_byKingReplies = 1; }, TDeepScoreEnd::Score, 14},
        {"a figure left to the rook lowers the score", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_byFiguresEnPriseToRook = 1; }, TDeepScoreEnd::Score, 1},
        {"a king move with the listed figures chosen here", "7k/8/8/8/8/8/8/KQ6 w", "a1a2", 2,
         [](Tuning& s) { s.frame.bDLFUChosen = true; }, TDeepScoreEnd::Score, 1},
        {"the same king move without that choice", "7k/8/8/8/8/8/8/KQ6 w", "a1a2", 2, nullptr, TDeepScoreEnd::Score, 2},
        {"a direct knight check from the rim", "8/8/8/8/8/k7/3N4/7K w", "d2b1", 2,
         [](Tuning& s) { s.info.m_bGivesCheck = true, s.info.m_byUnpinnedWhiteFigures = 1; }, TDeepScoreEnd::Score, 3},
        {"a discovered knight check from the rim", "8/8/8/8/8/k7/3N4/7K w", "d2b1", 2,
         [](Tuning& s) { s.info.m_bGivesCheck = s.info.m_bDiscoveredCheck = true, s.info.m_byUnpinnedWhiteFigures = 1; },
         TDeepScoreEnd::Score, 2},
        {"the last black figure unprotected, not taken", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.features.bLastBlackFigureUnprotected = true; }, TDeepScoreEnd::Score, 3},
        {"a single-reply test counts four times", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_bSingleReplyTest = true; }, TDeepScoreEnd::Score, 8},
        {"a harassed checking queen doubles", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_bCheckingQueenHarassed = true; }, TDeepScoreEnd::Score, 4},
        {"listed figures escaping multiply", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.info.m_byDLFUFigureEscapes = 2; }, TDeepScoreEnd::Score, 6},
        {"onto the diagonal square", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.features.byDiagonalSquare = 9, s.features.byDiagonalRoom = 4; }, TDeepScoreEnd::Score, 1},
        {"the diagonal's room kept", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.features.byDiagonalSquare = 27, s.features.byDiagonalRoom = 4; }, TDeepScoreEnd::Score, 11},
        {"the diagonal's room grown", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.features.byDiagonalSquare = 27, s.features.byDiagonalRoom = 3; }, TDeepScoreEnd::Score, 245},
        {"the diagonal's room shrunk", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { s.features.byDiagonalSquare = 27, s.features.byDiagonalRoom = 5; }, TDeepScoreEnd::Score, 4},
        {"kings near: the route as long as before", "8/8/8/8/4k3/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KingsNear(s, 4); }, TDeepScoreEnd::Score, 8},
        {"kings near: the route shorter than before", "8/8/8/8/4k3/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KingsNear(s, 6); }, TDeepScoreEnd::Score, 2},
        {"kings near: the route longer than before", "8/8/8/8/4k3/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KingsNear(s, 2); }, TDeepScoreEnd::Score, 24},
        {"kings near: the route lost (beyond the half-moves left)", "7k/8/8/8/8/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KingsNear(s, 4); }, TDeepScoreEnd::Score, 32},
        {"kings near: no route before", "8/8/8/8/4k3/8/8/KQ6 w", "b1b2", 2,
         [](Tuning& s) { KingsNear(s, 255); }, TDeepScoreEnd::Score, 2},
        {"a checking capture of a mobile figure under the listed-figures rule", "7k/8/8/8/8/8/1n5p/KQ6 w", "b1b2", 5,
         [](Tuning& s) { s.frame.board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK, s.info.m_bGivesCheck = true; },
         TDeepScoreEnd::Score, 1},
        {"the same once the list was given up", "7k/8/8/8/8/8/1n5p/KQ6 w", "b1b2", 5,
         [](Tuning& s) {
             s.frame.board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
             // Turns the previous row's 1 into 3, the score the same capture has without the
             // heuristic.
             s.frame.board.m_pSearchContext->m_bDLFUJustRelaxed = true, s.info.m_bGivesCheck = true;
         },
         TDeepScoreEnd::Score, 3},
        {"the same capture without the rule", "7k/8/8/8/8/8/1n5p/KQ6 w", "b1b2", 5,
         [](Tuning& s) { s.info.m_bGivesCheck = true; }, TDeepScoreEnd::Score, 3},
        {"the two-rooks ending reached after the move", "k7/2R5/8/8/8/8/5n1B/1R5K w", "h1g2", 2, nullptr,
         TDeepScoreEnd::Restart, 0},
        {"the minor piece loses one cut line", "k7/2R5/8/7n/8/8/7B/1R5K w", "h2g1", 2,
         [](Tuning& s) {
             // Two rooks and a bishop against a knight: 3 and 1, the same numbers the loop counts
             // from the board.
             s.frame.nWhiteFigures = 3, s.frame.nBlackFigures = 1;
             s.info.m_byUnpinnedWhiteFigures = 3, s.features.byRookCutCode = 2;
         },
         TDeepScoreEnd::Score, 3},
    };
    for (const ScoreCase& c : cases) {
        // A new position for each row, because the rows set heuristic bits and half-move totals on
        // the board that must not carry over to the next.
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        TMove m = MoveOf(c.move);
        TAnalysisFrame frame(b, 1, &m, nullptr, false);
        // Figures are queens, rooks, bishops and knights; kings and pawns stay out. The counts are
        // filled in by hand, before the feature computation that receives the frame.
        frame.nWhiteFigures = b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
        frame.nBlackFigures = b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
        TDeepPathFeatures features;
        // Describes the position before the move, and has to precede the row's changes, which
        // overwrite single features.
        ComputeDeepPathFeatures(frame, features, NO_SQUARE);
        TChessboard* after = PlayLine(b, {c.move});
        // Ends the whole test, not just the row, since the scoring below needs the position after
        // the move. The EXPECT checks let later rows run.
        ASSERT_NE(after, nullptr) << c.name;
        TCandidateMoveInfo info(m);
        info.m_pAfterMove = after;
        Tuning s{frame, features, info};
        if (c.tune) c.tune(s);
        // No row expects -999, nor a key of 0, so an output that was never written shows up as a
        // failure.
        int16_t score = -999;
        uint8_t key = 0;
        const TDeepScoreEnd end = ScoreDeepPathCandidate(frame, features, info, int16_t(c.R), c.R <= 1, score, key);
        EXPECT_EQ(int(end), int(c.end)) << c.name;
        // Only the output that belongs to the expected end is compared.
        if (c.end == TDeepScoreEnd::Score) {
            EXPECT_EQ(score, c.expected) << c.name;
        } else if (c.end == TDeepScoreEnd::Key) {
            EXPECT_EQ(key, c.expected) << c.name;
        }
        if (c.end == TDeepScoreEnd::Restart) {
            EXPECT_TRUE(features.bTwoRooksEnding) << c.name << ": the feature stays on, so the restart happens once";
            // The flag is looked for on the board before the move, not on the one after it.
            EXPECT_TRUE(b.m_shBoardFlags & 0x200) << c.name;
        }
    }
}

}  // namespace

namespace {

// White, in check, can take the checking knight (no ending after it) or
// step out of check into the two-rooks ending: the deep path starts its loop
// again once with the feature on. Every candidate stays, and the marks are
// counted once whatever candidates came before the restart.
TEST(DeepPathScoreRules, TwoRooksRestartKeepsEveryCandidateOnce) {
    TestPosition pos("k7/2R5/8/8/8/8/5n2/1R2B2K w", 9);
    TChessboard& b = pos.Board();
    const std::vector<TMove> legal = LegalMoves(b);
    ASSERT_GE(legal.size(), 2u);
    // The moves come by value, so each run works on its own copy and may reorder it while the
    // caller's list stays intact. The mark count goes back through the reference.
    auto analyse = [&](std::vector<TMove> moves, uint8_t& marked) {
        bool mate = false;
        const uint8_t kept = AnalyseWhiteMoves(b, uint8_t(moves.size()), moves.data(), &mate, &marked, false, nullptr);
        EXPECT_EQ(kept, moves.size());
        for (const TMove& m : legal) {
            int found = 0;
            // Zero means a candidate was dropped, two that the restart left it in the list twice.
            // The whole vector is searched, which fits because the kept count was just compared
            // with its size.
            for (const TMove& k : moves) found += TMove::IsSameMove(m, k);
            EXPECT_EQ(found, 1) << MoveText(m);
        }
    };
    // The capture first, then the king's steps first.
    auto isCapture = [&](const TMove& m) { return b.m_aBoard[m.m_byTo] != NO_PIECE; };
    std::vector<TMove> captureFirst = legal, kingFirst = legal;
    // The stable partition keeps the generated order within each group, so the two lists differ
    // only in which group leads.
    std::stable_partition(captureFirst.begin(), captureFirst.end(), isCapture);
    std::stable_partition(kingFirst.begin(), kingFirst.end(), [&](const TMove& m) { return !isCapture(m); });
    // These two checks make sure the orders really differ at the front. Testing for an occupied
    // target square is enough, as there are no pawns for an en passant capture.
    ASSERT_TRUE(isCapture(captureFirst[0]));
    ASSERT_FALSE(isCapture(kingFirst[0]));
    uint8_t markedCaptureFirst = 0, markedKingFirst = 0;
    analyse(captureFirst, markedCaptureFirst);
    // Checked between the runs: both use the same board, so after the second one the flag could
    // come from either.
    EXPECT_TRUE(b.m_shBoardFlags & 0x200) << "the ending is recorded on the node";
    analyse(kingFirst, markedKingFirst);
    // With the capture first, one candidate is handled before the king steps lead to the restart.
    // Marks counted again after it would make this total differ from the other order's.
    EXPECT_EQ(markedCaptureFirst, markedKingFirst);
}

}  // namespace
