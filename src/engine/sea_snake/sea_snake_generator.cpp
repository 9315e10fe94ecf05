// The sea-snake candidate generator: its entry steps and shortcuts and its
// closing fallback. The pawn phase and the king phase, which lie between
// them, are in sea_snake_pawn_phase.cpp and sea_snake_king_phase.cpp.
#include "engine/sea_snake/sea_snake_generator.h"

#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/sea_snake/sea_snake_candidate_filters.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawns.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/node_context.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/analysis/white_move_analysis.h"

using node_support::Context;

namespace sea_snake {

uint8_t GenerateAllWhiteMovesOf(const TChessboard& board, TMove* out) {
    return node_support::GenerateAllWhiteMoves(board, out);
}

uint8_t GenerateWhiteCapturesOn(const TChessboard& board, uint8_t square, TMove* out) {
    return board.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(board, out, square)
                                        : GenerateWhiteCapturesOnSquare(board, out, square);
}

uint8_t FindPendulumSquare(const TChessboard& board) {
    // Each recorded square is checked to be below 64 before it indexes the board, as a record may
    // hold 255. Only when the piece's code stands on neither square is a neighbouring one looked
    // for, and any result off the board becomes NO_SQUARE.
    const TSeaSnakeRecord& rec = Context(board).m_SeaSnake;
    if (rec.m_bySquare1 < 64 && board.m_aBoard[rec.m_bySquare1] == rec.m_byPiece) return rec.m_bySquare1;
    if (rec.m_bySquare2 < 64 && board.m_aBoard[rec.m_bySquare2] == rec.m_byPiece) return rec.m_bySquare2;
    const uint8_t s = FindAdjacentPieceOfCode(board, rec);
    return s < 64 ? s : NO_SQUARE;
}

void ClearSeaSnake(TChessboard& board) {
    // With the bit already off nothing is recomputed, so repeated calls on one path do no harm.
    // Otherwise the mask has to change before ComputeHeurParams, or the parameter word would still
    // describe the old one.
    if (!(board.m_nHeuristics & SH_SEASNAKE)) return;
    board.m_nHeuristics &= ~uint32_t(SH_SEASNAKE);
    board.m_nHeurParams = ComputeHeurParams(board);
}

namespace {

// Free when off the king's lines, or moving along the line to the king.
template <bool White>
bool PassesPinTestOf(const TChessboard& board, uint8_t from, uint8_t to) {
    const uint8_t king = White ? board.WhiteKingSquare() : board.BlackKingSquare();
    if (from == king || !AreSquaresAligned(from, king)) return true;
    const int df = int(FileOf(to)) - int(FileOf(from)), dr = int(RankOf(to)) - int(RankOf(from));
    const int kf = int(FileOf(king)) - int(FileOf(from)), kr = int(RankOf(king)) - int(RankOf(from));
    // The cross product is zero when the move runs along the king's line, towards the king or away
    // from it. For a piece on e2 with its king on e1, e4 gives 0 = 0 and passes; d3 gives 1
    // against 0, so the pin test decides.
    if (df * kr == dr * kf) return true;
    return White ? !board.IsPinnedToWhiteKing(FileOf(from), RankOf(from))
                 : !board.IsPinnedToBlackKing(FileOf(from), RankOf(from));
}

}  // namespace

bool PassesWhitePinTest(const TChessboard& board, uint8_t from, uint8_t to) {
    return PassesPinTestOf<true>(board, from, to);
}
bool PassesBlackPinTest(const TChessboard& board, uint8_t from, uint8_t to) {
    return PassesPinTestOf<false>(board, from, to);
}

const TChessboard* Ancestor(const TChessboard& board, int plies) {
    // Zero plies gives the board itself, and a line shorter than asked for ends in null, which
    // callers have to test.
    const TChessboard* p = &board;
    for (int i = 0; i < plies && p != nullptr; ++i) p = p->m_pParent;
    return p;
}

bool IsStopRequested(const TChessboard& board) {
    return node_support::IsSkipOrStopForThread(RunOf(board), Context(board).m_shWorkerId);
}

uint8_t CountBlackPawnFreeSteps(const TChessboard& board) {
    uint8_t squares[64];
    std::copy(board.m_aBoard, board.m_aBoard + 64, squares);
    uint8_t steps = 0;
    // Going up from a2, the pawn nearer its goal runs first and makes room for the one behind it.
    // With pawns on e4 and e5 above an empty file, e4 runs to e1 in 3 steps and e5 then to e2 in
    // 3, giving 6. The runs are made on a copy, so the board is unchanged, and a moved pawn lies
    // below s and is not counted twice.
    for (int s = 8; s <= 55; ++s) {
        if (squares[s] != BLACK_PAWN) continue;
        int at = s;
        while (at >= 8 && squares[at - 8] == NO_PIECE) {
            squares[at - 8] = BLACK_PAWN;
            squares[at] = NO_PIECE;
            at -= 8;
            ++steps;
        }
    }
    return steps;
}

TSeaSnakeResult RunClosingFallback(TChessboard& board, TMove* moves) {
    // The bit goes off before anything is generated or probed, so both ways out work without the
    // pattern.
    ClearSeaSnake(board);
    // Below 14 half-moves every white move is returned and no mate is claimed. From 14 on only the
    // probe answers: the count is 0 either way and the mate byte alone carries the result.
    if (board.m_shPliesLeft < 14) return {GenerateAllWhiteMovesOf(board, moves), 0};
    const int depth = ChooseFallbackQuickerMateDepth(board);
    bool (*probe)(TChessboard&) = depth == 13   ? LookForQuickerMate13
                                  : depth == 15 ? LookForQuickerMate15
                                  : depth == 17 ? LookForQuickerMate17
                                                : LookForQuickerMate19;
    return {0, uint8_t(probe(board) ? 1 : 0)};
}

int ChooseFallbackQuickerMateDepth(TChessboard& board) {
    const uint8_t steps = CountBlackPawnFreeSteps(board);
    // The step count is tested first, which saves the costlier look at Black's replies when there
    // are fewer than 6 steps. Past this line there are at least 6 steps and no black piece avoids
    // a mate in one, so 6 steps give 15, 7 give 17 and 8 or more give 19.
    if (steps < 6 || CountBlackPiecesWithMoveAvoidingMateInOne(board) != 0) return 13;
    return steps == 6 ? 15 : steps == 7 ? 17 : 19;
}

namespace {

TSeaSnakeResult Ended(uint8_t count, uint8_t mate) { return {count, mate}; }

// Step 4: the pendulum piece left both of its squares.
bool HasPendulumJustLeft(const TChessboard& board) {
    const TSeaSnakeRecord& rec = Context(board).m_SeaSnake;
    const TMove& last = board.m_LastMove;
    if (board.m_pParent == nullptr || last.m_byTo > 63 || board.m_aBoard[last.m_byTo] != rec.m_byPiece) return false;
    const uint8_t a = rec.m_bySquare1, b = rec.m_bySquare2;
    if (last.m_byFrom == a || last.m_byFrom == b) return true;
    // A longer move counts as leaving too if it passed over a recorded square. With b on b8, a
    // move from a8 (56) to c8 (58) has its middle at 57, which is b8, and both ends touch b8.
    // Without a second square only a departure from a recorded square counts.
    if (b > 63) return false;
    const uint8_t mid = uint8_t((last.m_byFrom + last.m_byTo) / 2);
    return KingDistance(last.m_byFrom, b) == 1 && KingDistance(last.m_byTo, b) == 1 && (mid == a || mid == b);
}

bool LookForQuickerMateProbe(TChessboard& b) { return LookForQuickerMate(b); }

TPhaseEnd PendulumGone(TChessboard& board, TMove* moves) {
    TSearchContext& ctx = Context(board);
    // Not ended here means that the pendulum did not leave with Black's last move, or that no
    // black piece avoids a mate in two; the later steps then go on without a pendulum square.
    if (!HasPendulumJustLeft(board) || CountBlackPiecesWithMoveAvoidingMateInTwo(board) < 1) return {};
    if (IsMateInOneThoroughSweepingRook(board)) {
        // The probe has just stored its move in the context, so it is read before another search
        // can replace it.
        moves[0] = ctx.m_nMateMove;
        return {true, Ended(1, 1)};
    }
    if (ctx.m_SeaSnake.m_bQuickProbe &&
        ProbeWithMask(board, SH_SEASNAKE | SH_KEEPKINGONTHEEDGE, SH_ASSERTBLACKKINGSURROUNDED, LookForQuickerMateProbe))
        return {true, Ended(1, 1)};
    // ListWhiteMovesTestingBlackReturns: the white moves after which the
    // pendulum's way back repeats nothing and every other reply meets a
    // short mate.
    const uint8_t n = ListWhiteMovesWithAllRepliesMated(board, moves);
    // This list still belongs to the pattern, so SH_SEASNAKE stays on. Only when it is empty is
    // the bit cleared and White left with captures of the piece on its new square.
    if (n > 0) return {true, Ended(n, 0)};
    ClearSeaSnake(board);
    return {true, Ended(GenerateWhiteCapturesOn(board, board.m_LastMove.m_byTo, moves), 0)};
}

// Step 5: queen promotions onto an empty pendulum square.
TPhaseEnd PromotionSquares(TChessboard& board, uint8_t pendulum, TMove* moves) {
    const TSeaSnakeRecord& rec = Context(board).m_SeaSnake;
    const uint8_t a = rec.m_bySquare1, b = rec.m_bySquare2;
    auto onLastRank = [](uint8_t s) { return s < 64 && RankOf(s) == 7; };
    if (!(onLastRank(a) || onLastRank(b)) || board.m_chWhiteChecker >= 0) return {};
    if ((a < 64 && board.m_aBoard[a] == rec.m_byPiece) || (b < 64 && board.m_aBoard[b] == rec.m_byPiece)) return {};
    uint8_t n = 0;
    for (const uint8_t s : {a, b}) {
        // The pawn must stand right below the empty square, and Black must not attack that square.
        // For c8 (58) the pawn is on c7 (50), and the move written is 50 to 58.
        if (!onLastRank(s) || board.m_aBoard[s] != NO_PIECE || board.m_aBoard[s - 8] != WHITE_PAWN ||
            board.IsSquareAttackedByBlack(FileOf(s), RankOf(s)))
            continue;
        moves[n++] = TMove{uint8_t(s - 8), s, KIND_QUEEN, 0};
        ClearSeaSnake(board);
    }
    if (n == 0) return {};
    // A position Black has just promoted in is left to step 7.1, which reads the same last move.
    // The moves written so far are dropped with n, but SH_SEASNAKE is already off for the steps
    // that follow.
    if (board.m_pParent != nullptr && board.m_LastMove.PromotionKind() != 0) return {};
    // Moves onto the pendulum piece are added behind the promotions, so n counts both.
    if (pendulum < 64) n = uint8_t(n + GenerateLegalWhiteMovesToSquare(board, pendulum, moves + n));
    ClearSeaSnake(board);
    // A proven mate is returned with a count of 0: the moves already written are then not part of
    // the answer.
    if (LookForQuickerMate13(board)) return {true, Ended(0, 1)};
    return {true, Ended(n, 0)};
}

// Step 6: the black king moved while two white pawns run through.
TPhaseEnd UnstoppablePawnPair(TChessboard& board, TMove* moves) {
    const TChessboard* parent = board.m_pParent;
    // The pawn pair is judged on the parent, the position before the king moved, because that move
    // may have changed which pawns can be caught.
    if (parent == nullptr || board.m_aBoard[board.m_LastMove.m_byTo] != BLACK_KING ||
        !Context(board).m_SeaSnake.m_bUnstoppablePawnPair || !HasUnstoppableWhitePawnPair(*parent))
        return {};
    ClearSeaSnake(board);
    const uint8_t n = GenerateAllWhiteMovesOf(board, moves);
    bool mateFound = false;
    // The analysis works on the list in place, and its return value, not n, is the number of moves
    // to use.
    const uint8_t kept = AnalyseWhiteMoves(board, n, moves, &mateFound, nullptr, false, nullptr);
    return {true, Ended(kept, mateFound ? 1 : 0)};
}

// Step 7.1: Black has just promoted.
TPhaseEnd AfterBlackPromotion(TChessboard& board, TMove* moves) {
    TSearchContext& ctx = Context(board);
    const uint8_t s = board.m_LastMove.m_byTo;
    // The thorough mate-in-one test is the check for White's mate at once
    // after the promotion; it stores the mating move.
    if (IsMateInOneThoroughSweepingRook(board)) {
        moves[0] = ctx.m_nMateMove;
        return {true, Ended(1, 1)};
    }
    // When the king can take the new piece on an unattacked square, that capture is the only move
    // offered, ahead of captures by other pieces.
    if (KingDistance(board.WhiteKingSquare(), s) == 1 && !board.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) {
        moves[0] = TMove{board.WhiteKingSquare(), s, 0, 0};
        return {true, Ended(1, 0)};
    }
    if (ctx.m_SeaSnake.m_byMoveCount == 0) return {true, Ended(0, 0)};
    return {true, Ended(GenerateWhiteCapturesOn(board, s, moves), 0)};
}

// Sub-steps 1 and 2 of step 7.2 for a pawn capture on s: true passes to
// sub-step 3.
bool IsFileAboveHeldForPawnCapture(const TChessboard& board, uint8_t s) {
    const TSearchContext& ctx = Context(board);
    const uint8_t f = FileOf(s);
    for (int r = RankOf(s) + 1; r <= 7; ++r) {
        const uint8_t q = SquareOf(f, r);
        // One black piece on the file above s is enough to fail, frozen or not. Only capturers get
        // the exemption for frozen pieces and for the piece on s, which the capture removes.
        if (IsBlackPiece(board.m_aBoard[q])) return false;
        uint8_t capturers[64];
        // The black king cannot take on a square White attacks, so there it is left out of the
        // capturers.
        const uint8_t n = board.IsSquareAttackedByWhite(f, uint8_t(r))
                              ? board.ListBlackNonKingPiecesCapturingOnSquare(f, uint8_t(r), capturers)
                              : board.ListBlackPiecesCapturingOnSquare(f, uint8_t(r), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t c = uint8_t(capturers[i] & 63);
            if (!ctx.m_FrozenBlackPieces.Contains(c) && c != s) return false;
        }
    }
    return true;
}

bool IsSideOfPawnCaptureHeld(TChessboard& board, uint8_t s) {
    const TSearchContext& ctx = Context(board);
    const int f = FileOf(s), r = RankOf(s);
    // The squares looked at lie one rank higher, so a pawn on the last rank has none.
    if (r >= 7) return false;
    int sides[2], n = 0;
    if (f > 0) sides[n++] = f - 1;
    if (f < 7) sides[n++] = f + 1;
    // These are the two squares the pawn would attack from s: for d5, c6 and e6. A black piece on
    // a target square there settles it, before the second loop looks for a knight or rook that has
    // no legal move or step.
    for (int i = 0; i < n; ++i) {
        const uint8_t q = SquareOf(sides[i], r + 1);
        if (ctx.m_TargetSquares.Contains(q) && IsBlackPiece(board.m_aBoard[q])) return true;
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t q = SquareOf(sides[i], r + 1);
        const uint8_t piece = board.m_aBoard[q];
        if (piece == (COLOUR_BLACK | KIND_KNIGHT) && !CanBlackKnightMoveLegally(board, FileOf(q), RankOf(q))) return true;
        if (piece == BLACK_ROOK && !CanBlackRookStepLegally(board, FileOf(q), RankOf(q))) return true;
    }
    return false;
}

// Sub-step 3: every black capturer on s is frozen or a blocked pawn.
bool AreCapturersOfSquareHeld(const TChessboard& board, uint8_t s) {
    const TSearchContext& ctx = Context(board);
    uint8_t capturers[64];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquare(FileOf(s), RankOf(s), capturers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(capturers[i] & 63);
        if (ctx.m_FrozenBlackPieces.Contains(c)) continue;
        // A capturer that is not frozen passes only as a pawn held by a white pawn in front of it.
        // Requiring c to be at least 16 also keeps c - 8 and c - 16 on the board.
        if (board.m_aBoard[c] != BLACK_PAWN || c < 16) return false;
        uint8_t white = NO_SQUARE;
        if (board.m_aBoard[c - 8] == WHITE_PAWN)
            white = uint8_t(c - 8);
        else if (RankOf(c) >= 3 && board.m_aBoard[c - 8] == NO_PIECE && board.m_aBoard[c - 16] == WHITE_PAWN)
            white = uint8_t(c - 16);
        if (white == NO_SQUARE || IsFileAboveOpenForBlack(board, FileOf(c), RankOf(white), s)) return false;
    }
    return true;
}

bool DoesCaptureQualify(TChessboard& board, const TMove& capture) {
    const uint8_t mover = board.m_aBoard[capture.m_byFrom];
    // Promotions pass without further tests, king captures never do, and other pieces pass as they
    // are. Only an ordinary pawn capture needs the file or the side held, and in addition the
    // capturers on s.
    if (capture.PromotionKind() != 0) return true;
    if (mover == WHITE_KING) return false;
    if (mover != WHITE_PAWN) return true;
    const uint8_t s = capture.m_byTo;
    if (!IsFileAboveHeldForPawnCapture(board, s) && !IsSideOfPawnCaptureHeld(board, s)) return false;
    return AreCapturersOfSquareHeld(board, s);
}

// Step 7.2: Black's last move started on a target square.
TPhaseEnd FromTargetSquare(TChessboard& board, TMove* moves) {
    TSearchContext& ctx = Context(board);
    const uint8_t s = board.m_LastMove.m_byTo;
    const uint8_t n = GenerateWhiteCapturesOn(board, s, moves);
    // Without a capture the pattern is given up, and the node gets the full move list.
    if (n == 0) {
        ClearSeaSnake(board);
        return {true, Ended(GenerateAllWhiteMovesOf(board, moves), 0)};
    }
    // One qualifying capture is enough to note s, hence the break. The test does not filter the
    // list: all n captures are returned whatever it says.
    for (uint8_t i = 0; i < n; ++i) {
        if (!DoesCaptureQualify(board, moves[i])) continue;
        // Bit 0x1000 marks the released-pawn list as in use. The first entry made while it is off
        // empties the list of what an earlier line left there; later ones are added to it.
        if (!(board.m_shSearchFlags & 0x1000)) ctx.m_ReleasedWhitePawns.Clear();
        board.m_shSearchFlags = int16_t(board.m_shSearchFlags | 0x1000);
        ctx.m_ReleasedWhitePawns.AddUnique(s);
        break;
    }
    return {true, Ended(n, 0)};
}

// Step 2: a released white pawn when Black's pawn took beside it.
void KeepPhaseBookkeeping(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    const TMove& last = board.m_LastMove;
    // A change of file shows that the black pawn captured. If it went from e5 (36) to d4, the
    // white pawn it had blocked on e4 (36 - 8 = 28) is free to advance and joins the list. A pawn
    // that promoted by capturing is no longer a pawn on the board and does not match.
    if ((board.m_shSearchFlags & 0x1000) && board.m_pParent != nullptr && last.m_byTo < 64 &&
        board.m_aBoard[last.m_byTo] == BLACK_PAWN && FileOf(last.m_byFrom) != FileOf(last.m_byTo) &&
        last.m_byFrom >= 8 && board.m_aBoard[last.m_byFrom - 8] == WHITE_PAWN)
        ctx.m_ReleasedWhitePawns.AddUnique(uint8_t(last.m_byFrom - 8));
    // Bit 0x2000 is dropped at each node that gets this far, whether or not a pawn was noted.
    board.m_shSearchFlags = int16_t(board.m_shSearchFlags & ~0x2000);
}

}  // namespace

uint8_t IsFileAboveOpenForBlack(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t s) {
    const TSearchContext& ctx = Context(board);
    // The first square above may hold a black piece without opening the file, as that is where a
    // blocked pawn stands: with a white pawn on d5 and a black one on d6, the scan starts at d6. A
    // capturer on that square still counts unless it is frozen or stands on s.
    for (int r = rank + 1; r <= 7; ++r) {
        const uint8_t q = SquareOf(file, r);
        // A black piece beyond the first square above opens the file.
        if (r > rank + 1 && IsBlackPiece(board.m_aBoard[q]) && q != s) return 1;
        uint8_t capturers[64];
        const uint8_t n = board.ListBlackPiecesCapturingOnSquare(file, uint8_t(r), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t c = uint8_t(capturers[i] & 63);
            if (c != s && !ctx.m_FrozenBlackPieces.Contains(c)) return 1;
        }
    }
    return 0;
}

}  // namespace sea_snake

TSeaSnakeResult* GenerateSeaSnakeCandidates(TChessboard& board, TSeaSnakeResult* result, TMove* moves) {
    using namespace sea_snake;
    TSearchContext& ctx = Context(board);
    // Step 1 compares the half-moves left with this record. With m_byMoveCount 3 and
    // m_chSeaSnakeKind 1 the bound is 6 + 2 + 5 = 13, so at 13 or fewer White gets all moves, with
    // SH_SEASNAKE left on.
    const TSeaSnakeRecord& rec = ctx.m_SeaSnake;
    auto answer = [&](TSeaSnakeResult r) {
        *result = r;
        return result;
    };

    // 1. Few half-moves left: the pattern cannot play out any more.
    if (int(board.m_shPliesLeft) <= 2 * rec.m_byMoveCount + 2 * int(ctx.m_chSeaSnakeKind) + 5)
        return answer({GenerateAllWhiteMovesOf(board, moves), 0});

    // 2. Bookkeeping of the sea-snake phase.
    KeepPhaseBookkeeping(board);

    // 3. The pendulum piece.
    const uint8_t pendulum = FindPendulumSquare(board);

    // 4. Pendulum gone.
    if (pendulum > 63) {
        // If this does not end the node, pendulum stays 255 for the steps below, so they have to
        // test it before using it as a square.
        const TPhaseEnd end = PendulumGone(board, moves);
        if (end.m_bEnded) return answer(end.m_Result);
    }

    // 5. Promotion squares.
    if (const TPhaseEnd end = PromotionSquares(board, pendulum, moves); end.m_bEnded) return answer(end.m_Result);

    // 6. Black king move with an unstoppable white pawn pair.
    if (const TPhaseEnd end = UnstoppablePawnPair(board, moves); end.m_bEnded) return answer(end.m_Result);

    // 7. Shortcuts after Black's last move.
    if (board.m_pParent != nullptr) {
        // Promotion is asked before the target squares, so a pawn that promoted from a target
        // square is handled as a promotion. Both shortcuts end the routine in every case, which is
        // why only their results are read.
        if (board.m_LastMove.PromotionKind() != 0) return answer(AfterBlackPromotion(board, moves).m_Result);
        if (ctx.m_TargetSquares.Contains(board.m_LastMove.m_byFrom))
            return answer(FromTargetSquare(board, moves).m_Result);
    }

    // 8 - 10. White pawn phase, black-rook route, promotion follow-ups.
    TSavedLists saved;
    // The pawn phase fills the saved lists even when it does not end the node, and the king phase
    // reads them, so the two cannot change places.
    if (const TPhaseEnd end = RunPawnPhase(board, pendulum, moves, saved); end.m_bEnded) return answer(end.m_Result);

    // 11. King phase.
    if (const TPhaseEnd end = RunKingPhase(board, pendulum, moves, saved); end.m_bEnded) return answer(end.m_Result);

    // 12. Closing fallback.
    return answer(RunClosingFallback(board, moves));
}

void ClearKeyFigureAndFfmHeuristics(TChessboard& board) {
    for (const uint32_t bit : {uint32_t(SH_KEYWHITEFIGURE), uint32_t(SH_FINDFORCEDMATE)}) {
        // A bit that is off causes no recomputation, so a mask with neither bit keeps its
        // parameter word untouched.
        if (!(board.m_nHeuristics & bit)) continue;
        board.m_nHeuristics &= ~bit;
        board.m_nHeurParams = ComputeHeurParams(board);
    }
}
