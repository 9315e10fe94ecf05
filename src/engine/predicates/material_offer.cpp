// Judging a white move that leaves material to be taken: is it an offer,
// and is there a reason why taking it does not help Black (a hidden mate
// behind a screened line, a check whose checker cannot be taken after every
// capture, a recapture after which no black figure can move)?
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_one_steps.h"
#include "engine/mate/candidate_evaluation.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/predicates/material_offer.h"
#include "engine/run/search_context.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/trapped_pieces.h"

using namespace core::detail;

namespace {

constexpr int kListRoom = 40;

// Adds the file and rank differences, so a diagonal step counts 2 here but 1 in KingDistance: from
// square 0 to 63 gives 7 + 7 = 14.
int Manhattan(int a, int b) { return std::abs((a & 7) - (b & 7)) + std::abs((a >> 3) - (b >> 3)); }

// Stops at the atLeast-th man found with a legal move. Asking for 2 therefore tolerates one mobile
// man, while asking for 1 tolerates none.
bool AnyBlackFigureCanMove(TChessboard& b, int atLeast) {
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] > BLACK_PAWN && CanBlackPieceOnSquareMoveLegally(b, FileOf(s), RankOf(s)) && ++n >= atLeast)
            return true;
    return false;
}

// Withdraws the offer as well as marking it justified. Some paths of AssessMaterialOffer set
// m_bOfferJustified alone and leave the offer flag standing, so the two flags must be read
// separately.
void Justify(TCandidateEvaluation& e) {
    e.m_bMaterialOffered = false;
    e.m_bOfferJustified = true;
}

}  // namespace

// Both lowest scores start at the largest signed 16-bit value, so a first real score can replace
// them. While m_pAfterMove stays null, the tests close to the black king that play out captures
// are skipped.
TCandidateEvaluation::TCandidateEvaluation(const TMove& move)
    : m_Move(move),
      m_bSkipOfferTests(false),
      m_pAfterMove(nullptr),
      m_bMaterialOffered(false),
      m_bOfferJustified(false),
      m_shLowestZoneScore(32767),
      m_shLowestZoneScoreOnTarget(32767) {}

// `board` is the position before the move and `y` the one after it. The distance d from the target
// square to the black king picks one of three separate sets of tests: 5 or more, 3 to 4, and 2 or
// less.
void AssessMaterialOffer(TChessboard& board, TCandidateEvaluation& e, const TMove& move, TChessboard& y) {
    const uint8_t k = ClassifyLastWhiteMove(y, false);
    e.m_bMaterialOffered = k > 1;
    uint8_t c = move.m_byTo;
    // The black captures examined near the king may aim at another square than the move's target:
    // a man left en prise elsewhere takes precedence when the context names one.
    if (k > 1 && board.m_pSearchContext && board.m_pSearchContext->m_byEnPriseSquare != NO_SQUARE)
        c = board.m_pSearchContext->m_byEnPriseSquare;
    const int t = move.m_byTo, bk = board.BlackKingSquare();
    const int d = KingDistance(uint8_t(t), uint8_t(bk));
    // Far from the king the tests go on even without an offer, so m_bOfferJustified can end up
    // true while m_bMaterialOffered is false.
    if (d <= 4 && k <= 1) return;
    const uint8_t tf = FileOf(t), tr = RankOf(t);

    if (d >= 5) {
        uint8_t list[kListRoom];
        const uint8_t n = y.ListBlackPiecesCapturingOnSquareMarkPinned(tf, tr, list);
        if (n == 0) return;
        if (n == 1) {
            // An entry can carry a mark above the six bits of the square, and the mask strips it:
            // 76 & 63 gives 12. Entries below 64 are unmarked.
            const int g = list[0] & 63;
            const uint8_t gf = FileOf(g), gr = RankOf(g);
            // The move itself must have brought the attack on the taker; one that White already
            // attacked before does not count.
            const bool newlyAttacked = !board.IsSquareAttackedByWhite(gf, gr) && y.IsSquareAttackedByWhite(gf, gr);
            if (KingDistance(uint8_t(g), uint8_t(bk)) <= 3 && newlyAttacked && Material(board, 0) >= 20 &&
                Material(board, 1) >= 20 && Figures(board, 1) >= 1) {
                // Counts black figures within three files and three ranks of the king, in the
                // position before the move. Exactly one justifies the offer but leaves it standing
                // as an offer.
                int near = 0;
                for (int s = 0; s < 64; ++s)
                    if (IsBlackFigure(board.m_aBoard[s]) && std::abs((s & 7) - (bk & 7)) <= 3 && std::abs((s >> 3) - (bk >> 3)) <= 3)
                        ++near;
                if (near == 1) {
                    e.m_bOfferJustified = true;
                    return;
                }
            }
            if (!e.m_bOfferJustified && newlyAttacked) {
                // Answer 2 withdraws the offer, 1 justifies it, and 0 leaves both flags as they
                // were.
                const uint8_t r = TestBlackCaptureAgainstHiddenMate(y, uint8_t(t), uint8_t(g));
                if (r == 2) e.m_bMaterialOffered = false;
                if (r == 1) e.m_bOfferJustified = true;
            }
            return;
        }
        // With two or more takers only a promotion to a queen is looked at further.
        if (move.PromotionKind() != KIND_QUEEN) return;
        int direct = 0, g = -1;
        for (int i = 0; i < n; ++i)
            if (list[i] < 64) {
                ++direct;
                g = list[i];
            }
        // The only unmarked taker must be drawn from nearer the black king than the promotion
        // square. With the king on 6, a taker on 20 is 4 steps away and the target 56 is 13, so
        // the offer is justified. Testing direct first keeps g = -1 from being used as an index.
        if (direct == 1 && board.m_aBoard[g] != BLACK_KING && Manhattan(g, bk) < Manhattan(t, bk)) e.m_bOfferJustified = true;
        return;
    }

    if (d >= 3) {
        const uint8_t* cnt = board.m_aPieceCounts;
        // This case needs the black king on its back rank and a target below the seventh, which
        // also keeps the pawn squares at tr + 1 on the board.
        if ((bk >> 3) != 7 || tr >= 6 || !cnt[PC_WR] || Figures(board, 0) < 3 || !y.m_aPieceCounts[PC_BP]) return;
        bool pawnTakes = false;
        for (const int side : {-1, 1}) {
            const int pf = tf + side;
            if (pawnTakes || pf < 0 || pf > 7) continue;
            const int p = SquareOf(pf, tr + 1);
            pawnTakes = y.m_aBoard[p] == BLACK_PAWN && IsMovePinLegal<Side::Black>(y, p, t);
        }
        if (!pawnTakes) return;
        const int p = (tf > 0 && y.m_aBoard[t + 7] == BLACK_PAWN) ? t + 7 : t + 9;
        if (p > 63) return;
        // Looks down the file from the pawn for a white rook or queen, whose file opens when the
        // pawn captures. A piece on the king's own file is not accepted.
        const int piece = FirstOccupied(board, p & 7, p >> 3, 0, -1);
        if (piece < 0 || (board.m_aBoard[piece] & 0x48) != 0x48 || !(board.m_aBoard[piece] & COLOUR_WHITE) || (piece & 7) == (bk & 7))
            return;
        // The seventh rank must be empty strictly between the two files. With the piece on 1 and
        // the king on 62, files 2 to 5 are checked, that is squares 50 to 53.
        const int lo = std::min(piece & 7, bk & 7), hi = std::max(piece & 7, bk & 7);
        for (int f = lo + 1; f < hi; ++f)
            if (board.m_aBoard[SquareOf(f, 6)]) return;
        // The square where the piece's file meets the seventh rank must not be covered by Black
        // once the move is made.
        if (y.IsSquareAttackedByBlack(FileOf(piece), 6)) return;
        uint8_t out;
        if (y.FindBlackPieceCapturingOnSquare(tf, tr, &out)) Justify(e);
        return;
    }

    // Within two steps of the king only a move that itself captures is considered.
    if (!(board.m_aBoard[t] & COLOUR_BLACK)) return;
    TChessboard* after = e.m_pAfterMove;
    // The moving queen is left out, so a second queen must remain for the tests below.
    const int queens = board.m_aPieceCounts[PC_WQ] - (board.m_aBoard[move.m_byFrom] == WHITE_QUEEN ? 1 : 0);
    if (queens > 0 && Figures(board, 0) >= 4) {
        // Asks whether White already attacked a square beside the black king before the move,
        // ignoring squares held by black men. The answer decides which conditions apply next.
        bool attacked = false;
        for (int df = -1; df <= 1 && !attacked; ++df)
            for (int dr = -1; dr <= 1 && !attacked; ++dr) {
                const int f = (bk & 7) + df, r = (bk >> 3) + dr;
                if ((!df && !dr) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
                attacked = board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r));
            }
        if (attacked) {
            if (!e.m_bSkipOfferTests && after && IsNextToBlackKing(board, t) && !move.IsPass() &&
                ListWhitePiecesReachingBlackKingZone(*after, nullptr) >= 5 && DoAllBlackCapturesAllowSafeCheck(*after, c))
                Justify(e);
        } else {
            bool pawnRuns = false;
            // When no black pawn could run on from the target square, a black pawn on the third
            // rank beside its file is tried. The right neighbour is looked at only if there is
            // none on the left.
            if (tr == 1 && !CanBlackPawnRunFromSquare(board, tf, 1)) {
                int pf = -1;
                if (tf > 0 && board.m_aBoard[SquareOf(tf - 1, 2)] == BLACK_PAWN) pf = tf - 1;
                else if (tf < 7 && board.m_aBoard[SquareOf(tf + 1, 2)] == BLACK_PAWN) pf = tf + 1;
                pawnRuns = pf >= 0 && CanBlackPawnRunFromSquare(board, uint8_t(pf), 2);
            }
            if (pawnRuns) Justify(e);
            else if (!e.m_bSkipOfferTests && after && DoAllBlackCapturesAllowSafeCheck(*after, c)) Justify(e);
        }
    }
    // This runs even when the queen and figure counts above failed or m_bSkipOfferTests is set,
    // but not after Justify, which has cleared the offer flag.
    if (e.m_bMaterialOffered && after && DoesRecaptureFreezeBlackFigures(*after, c)) Justify(e);
}

// Plays the capture on a child position. 2 means it cannot be played or White mates in one after
// it; 1 means only Black's check stops that mate and a black line piece stands behind a white man;
// 0 is everything else.
uint8_t TestBlackCaptureAgainstHiddenMate(TChessboard& board, uint8_t to, uint8_t from) {
    const uint8_t promotion = (board.m_aBoard[from] == BLACK_PAWN && to < 8) ? KIND_QUEEN : 0;
    uint8_t result;
    TChessboard* child = PrepareChild(board);
    if (!child) return 2;
    TMove m{from, to, promotion, 0};
    result = MakeBlackMove(*child, m, false);
    if (result == MOVE_REFUSED) return 2;
    if (IsEscape(result)) return 0;
    if (IsMateInOne(*child)) return 2;
    if (child->m_chWhiteChecker < 0) return 0;
    // Clearing the checker asks whether White would mate if the capture gave no check. The child
    // is a scratch position, so the field is not put back.
    child->m_chWhiteChecker = -1;
    if (!IsMateInOne(*child)) return 0;
    const int wf = child->m_byWhiteKingFile, wr = child->m_byWhiteKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const uint8_t bit = (df && dr) ? KIND_BISHOP : KIND_ROOK;
            bool screened = false;
            // Walks each line from the white king to the edge. The first white man sets screened,
            // and a black man beyond it counts if its code has the bit for that direction.
            for (int f = wf + df, r = wr + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t x = child->m_aBoard[SquareOf(f, r)];
                if (!screened) {
                    screened = (x & COLOUR_WHITE) != 0;
                    continue;
                }
                if ((x & COLOUR_BLACK) && (x & bit)) return 1;
            }
        }
    return 0;
}

// A square no black move can legally reach also gives true, since only a failing capture makes the
// result SomeFail.
bool DoAllBlackCapturesAllowSafeCheck(TChessboard& board, uint8_t square) {
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateLegalBlackMovesToSquare(board, square, moves);
    return PlayEach<Side::Black>(board, moves, n, [](TChessboard& after) {
               return HasWhiteCheckWithUncapturableChecker(after) != 0;
           }) != TReplies::SomeFail;
}

bool DoesRecaptureFreezeBlackFigures(TChessboard& board, uint8_t square) {
    const uint8_t p = board.m_aBoard[square];
    const int lastRank = RankOf(square) == 7 ? 1 : 0;
    // The man on the square is deducted because Black takes it, and a recapture on the eighth rank
    // may add a promoted piece. Four figures including that man leave 4 - 1 = 3 and fail, but on
    // the eighth rank 4 - 1 + 1 = 4 passes.
    if (Figures(board, 0) - (p >= 0x44 ? 1 : 0) + lastRank < 4) return false;
    if (board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] - (p >= 0x48 ? 1 : 0) + lastRank == 0) return false;
    if (AnyBlackFigureCanMove(board, 2)) return false;
    // After White's recapture: a queen or rook, four figures, the square
    // safe, three figures near the black king and no black figure free.
    auto freezes = [&](TChessboard& w) {
        return w.m_aPieceCounts[PC_WQ] + w.m_aPieceCounts[PC_WR] >= 1 && Figures(w, 0) >= 4 &&
               !CanBlackCaptureOnSquare(w, FileOf(square), RankOf(square)) &&
               CountWhiteFiguresReachingBlackKingZone(w) >= 3 && !AnyBlackFigureCanMove(w, 1);
    };
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateLegalBlackMovesToSquare(board, square, moves);
    // For each black capture one freezing recapture is enough, but a single capture without one
    // makes the whole test fail.
    return PlayEach<Side::Black>(board, moves, n, [&](TChessboard& afterBlack) {
               TMove answers[kMoveRoom];
               const uint8_t nw = GenerateLegalWhiteMovesToSquare(afterBlack, square, answers);
               for (int j = 0; j < nw; ++j) {
                   uint8_t result;
                   TChessboard* w = PlayOnChild<Side::White>(afterBlack, answers[j], result);
                   if (w && freezes(*w)) return true;
               }
               return false;
           }) != TReplies::SomeFail;
}

