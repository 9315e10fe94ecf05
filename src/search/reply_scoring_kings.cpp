// The scoring of a black king reply: towards or away from the edge (by the
// king-edge value and the confinement heuristics), flights won or lost,
// the chase of a lone white pawn, and the second pass's flight count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/special_heuristic.h"
#include "search/reply_scoring.h"
#include "search/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

constexpr int kEdgeTable[8] = {0, 1, 2, 3, 3, 2, 1, 0};

int EdgeSum(uint8_t square) { return kEdgeTable[FileOf(square)] + kEdgeTable[RankOf(square)]; }
int EdgeMin(uint8_t square) { return std::min(kEdgeTable[FileOf(square)], kEdgeTable[RankOf(square)]); }
bool OnBoardEdge(uint8_t square) { return FileOf(square) == 0 || FileOf(square) == 7 || RankOf(square) == 0 || RankOf(square) == 7; }

// Rule 18: Black's bare king against king and one pawn. True when it applied.
bool ScoreLonePawnChase(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    const uint8_t* pc = node.m_aPieceCounts;
    if (!(node.m_shSearchFlags & 0x400) || pc[PC_WP] != 1 || pc[PC_WR] + pc[PC_WQ] != 0) return false;
    const int p = FirstSquareHolding(node, WHITE_PAWN);
    if (p < 0) return false;
    if (To(s) == p) {
        s.m_shMajor -= pc[PC_WB] + pc[PC_WN] <= 1 ? 3 : 1;
        return true;
    }
    auto distance = [&](uint8_t sq) {
        const int df = std::abs(FileOf(sq) - (p & 7)), dr = std::abs(RankOf(sq) - ((p >> 3) + 1));
        return 2 * std::max(df, dr) + std::min(df, dr);
    };
    s.m_shMinor += int8_t(distance(To(s)) - distance(From(s)));
    return true;
}

// Rule 19: the change of the king-edge value, weighed by the search flags.
void ScoreEdgeChange(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const int d = KingEdgeValueOf(r, node.m_shSearchFlags) - a.m_chKingEdge;
    int f = d;
    bool weigh = !(node.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS);
    if (weigh && a.m_bPawnCapture) {
        if (a.m_bQuick) {
            f = 0;
            weigh = false;
        } else {
            const int x = KingDistance(r.WhiteKingSquare(), r.BlackKingSquare()) > 3 || WhiteFigureCount(r) <= 1 ? 1 : 2;
            if (s.m_byReplyFlights > x) {
                f = 0;
                weigh = false;
            }
        }
    }
    if (weigh && (node.m_shSearchFlags & 0x2)) {
        if (f == 0) {
            if ((r.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 && node.m_aPieceCounts[PC_WR] + node.m_aPieceCounts[PC_WQ] < 2)
                s.m_shMajor -= 2;
        } else if (std::abs(f) >= 4) {
            f += f > 0 ? 8 : -8;
        }
        if (f > 0 && Captures(s) && ReducedValue(s.m_byCapturedKind, node, a, false) >= 2) f = 0;
    }
    if (!(node.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) || f < 0 || OnBoardEdge(To(s))) s.m_shMinor += int16_t(f);
}

}  // namespace

void ScoreKingReply(const TReplyAnalysis& a, TReplyScore& s) {
    if (s.m_byMoved != BLACK_KING || s.m_bCentreDistance) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint32_t mask = node.m_nHeuristics;
    // The last white pawn.
    if ((node.m_shBoardFlags & BF_WRONG_BISHOP) && a.m_byLastWhitePawn < 64) {
        const uint8_t p = a.m_byLastWhitePawn;
        s.m_shMajor += int16_t(int8_t(r.BlackKingApproachScore(int8_t(FileOf(p)), int8_t(RankOf(p)))) -
                               int8_t(a.m_byLastWhitePawnApproach));
    }
    // The confinement heuristics.
    const uint8_t from = node.BlackKingSquare(), to = r.BlackKingSquare();
    if (mask & SH_KEEPKINGONTHEEDGE) {
        if ((r.m_shBoardFlags & BF_EDGE_DISTANCE) != 0) s.m_shMinor -= int16_t(4 + EdgeSum(from));
    } else if ((mask & SH_KEEPKINGWITHINEXTEDGE) && EdgeMin(from) < EdgeMin(to)) {
        s.m_shMinor -= int16_t(2 + EdgeSum(from));
    }
    // Flights under SH_ASSERTBLACKKINGSURROUNDED.
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && !a.m_bQuick) {
        const int d = a.m_byNodeFlights - s.m_byReplyFlights;
        const bool quiet = node.m_aBoard[To(s)] == NO_PIECE || To(s) == From(s);
        if (d <= 0 || (quiet && r.m_chWhiteChecker < 0)) s.m_shMinor += int16_t(2 * d);
    }
    if (!ScoreLonePawnChase(s)) ScoreEdgeChange(a, s);
    // TODO(FilterSafeChecksInHandedOverList, CountSafeWhiteChecks,
    // BestCaptureInHandedOverList, CountBlackKingFlightsAfterMove): the scan
    // of the squares around the king, the pawn distance sums and White's
    // safe checks under the forced-mate search wait for these predicates;
    // until then a king reply is scored without them (ordering only).
    if (a.m_bShort) return;
    if ((mask & SH_SAVEQUEENROOK) && r.HasWhiteCheckWithUncapturableChecker() == 0) {
        if (r.m_aPieceCounts[PC_BQ] == 0) s.m_shMinor -= 3;
        else s.m_shMajor -= 2;
    }
    if (a.m_byNodeFlights >= 3 && s.m_byReplyFlights >= 3 && !a.m_bBesideKingCapture &&
        r.CanWhiteCaptureFigureBesideBlackKing())
        s.m_shMinor -= 1;
    if (node.m_byPass == 2) s.m_shMinor -= int16_t((s.m_byReplyFlights - a.m_byNodeFlights) / 2);
}
