/*
 * Tries white rook and queen moves that newly reach a line beside or through the black king, and
 * reports whether one of them proves a mate. Control runs from cheap to costly: board geometry and
 * path costs first, then the made move with its safety and threat tests, and last a search after
 * each black reply. The candidate sits in the slot below the given position, and the pass or the
 * replies go in the slot below that. So the pass test must finish before the replies are played,
 * as both build on the candidate's board.
 */
#include "engine/forced_mate/contact_check_probe.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/shallow_mate.h"
#include "engine/mate/mate_search.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/quicker_mate.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;
using namespace forced_mate;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

// The cost of one man standing between the two squares.
uint8_t ObstacleCost(const TChessboard& b, uint8_t square) {
    const uint8_t code = b.m_aBoard[square];
    if (code == NO_PIECE) return 0;
    if (code & COLOUR_BLACK) return b.IsSquareAttackedByBlack(FileOf(square), RankOf(square)) ? 8 : 1;
    // The rank test keeps the square in front on the board. A white pawn on e4 facing a black man
    // on e5 costs 8, but with another black man on d5 it can capture out of the way and costs 1.
    if (code == WHITE_PAWN && RankOf(square) < 7) {
        const int f = FileOf(square), r = RankOf(square);
        auto black = [&](int ff) { return ff >= 0 && ff < 8 && (b.m_aBoard[SquareOf(ff, r + 1)] & COLOUR_BLACK); };
        if (black(f) && !black(f - 1) && !black(f + 1)) return 8;  // stuck for good
    }
    return 1;
}

// Every reply to the candidate on C is refused, or allows the 9-half-move
// quicker mate; Black stalemated does not count.
bool AreAllRepliesQuicklyMated(TChessboard& c) {
    bool played = false;
    const bool mated = PlayEachBlackReply(
        c, [](const TMove&, TChessboard& g, uint8_t made) { return made == MOVE_MADE && LookForQuickerMate9(g); },
        &played);
    return mated && (played || c.m_chBlackChecker >= 0);
}

}  // namespace

// Both end squares are left out, and equal squares cost 0. The squares must share a file, rank or
// diagonal: otherwise the walk misses its target and ends only at the board's edge.
uint8_t GetLineObstacleCost(const TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    const int df = SignOf(int(tf) - int(ff)), dr = SignOf(int(tr) - int(fr));
    uint8_t cost = 0;
    if (df == 0 && dr == 0) return 0;
    for (int f = ff + df, r = fr + dr; f != tf || r != tr; f += df, r += dr) {
        if (f < 0 || f > 7 || r < 0 || r > 7) break;
        cost = static_cast<uint8_t>(cost + ObstacleCost(b, SquareOf(f, r)));
    }
    return cost;
}

uint8_t GetPathCostToBlackKingZone(const TChessboard& b, uint8_t file, uint8_t rank) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int df = int(file) - kf, dr = int(rank) - kr;
    // Past this return, a file within one of the king's means at least three ranks apart, so the
    // start square two steps out lies between king and piece. With the king on g8 and a rook on
    // g1, the start is g6 and the men on g5 to g2 are counted.
    if (KingDistance(SquareOf(file, rank), b.BlackKingSquare()) <= 2) return 0;
    if (Abs(df) <= 1) return GetLineObstacleCost(b, file, uint8_t(kr + 2 * SignOf(dr)), file, rank);
    return GetLineObstacleCost(b, uint8_t(kf + 2 * SignOf(df)), rank, file, rank);
}

bool ControlsLineNextToBlackKing(const TChessboard& b, uint8_t file, uint8_t rank) {
    const int df = Abs(int(file) - int(b.m_byBlackKingFile)), dr = Abs(int(rank) - int(b.m_byBlackKingRank));
    if (df > 1 && dr > 1) return false;
    if (KingDistance(SquareOf(file, rank), b.BlackKingSquare()) <= 3) return true;
    return GetPathCostToBlackKingZone(b, file, rank) <= 2;
}

bool ThreatensMateAfterBlackPass(TChessboard& p) {
    TChessboard* pass = PrepareChild(p);
    if (pass == nullptr || !MakeBlackNullMove(*pass)) return false;
    return pass->m_shPliesLeft > 0 && FindMatePlainDeep(*pass);
}

bool IsContactCheckCandidate(const TChessboard& n, uint8_t from, uint8_t to) {
    // Onto a file or rank next to (or through) the king, from off that line.
    const int df = Abs(int(FileOf(to)) - int(n.m_byBlackKingFile));
    const int dr = Abs(int(RankOf(to)) - int(n.m_byBlackKingRank));
    if (!((df <= 1 && FileOf(to) != FileOf(from)) || (dr <= 1 && RankOf(to) != RankOf(from)))) return false;
    // The limit of 2 lets two ordinary men stand in the way, while a single man of cost 8 closes
    // the path.
    if (KingDistance(to, n.BlackKingSquare()) > 3 && GetPathCostToBlackKingZone(n, FileOf(to), RankOf(to)) > 2)
        return false;
    // A piece that already bore on the king's neighbourhood brings nothing new.
    return !ControlsLineNextToBlackKing(n, FileOf(from), RankOf(from));
}

bool ContactCandidateProvesMate(TChessboard& n, const TMove& candidate) {
    TChessboard* c = PrepareChild(n);
    if (c == nullptr) return false;
    TMove move = candidate;
    if (!MakeWhiteMove(*c, move)) return false;
    if (!ffm::IsWhitePieceSafe(*c, candidate.m_byTo)) return false;
    // A checking move skips the pass test, since Black may not pass while in check.
    if (c->m_chBlackChecker < 0 && !ThreatensMateAfterBlackPass(*c)) return false;
    return AreAllRepliesQuicklyMated(*c);
}

bool ProbeRookOrQueenContactCheck(TChessboard& n) {
    // The candidate and Black's reply use two half-moves, leaving the nine that the quicker mate
    // search needs.
    if (n.m_shPliesLeft < 11) return false;
    TMove candidates[NODE_MOVE_LIST_SIZE];
    unsigned count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        // Both bits of the mask must be set; a plain nonzero test would also let in men that have
        // just one of them.
        if ((n.m_aBoard[sq] & 0x48) != 0x48) continue;
        TMove moves[64];
        const uint8_t m = n.GenerateWhitePieceMoves(sq, moves);
        // Past the list's room the rest are not tried: a missed probe, never a false one.
        for (uint8_t i = 0; i < m && count < NODE_MOVE_LIST_SIZE; ++i) candidates[count++] = moves[i];
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!IsContactCheckCandidate(n, candidates[i].m_byFrom, candidates[i].m_byTo)) continue;
        if (ContactCandidateProvesMate(n, candidates[i])) return true;
    }
    return false;
}
