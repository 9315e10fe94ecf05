// White's answers in the king-safety test: one body per routine, the copies
// told apart by the copy they call next.
#include "engine/forced_mate/king_safety_answers.h"

#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/predicates/white_king_route_maps.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;
using namespace forced_mate;

namespace {

// Selects the variant of the answer search at compile time. Second asks IsSquareSafeForWhiteKingA
// about checking pawns where the other copies ask the D routine, MateInFour adds a deeper mate
// search after captures, and WithoutCaptures skips the capture step and looks less far ahead in
// DefenceT.
enum class AnswerCopy : uint8_t { First, Second, MateInFour, WithoutCaptures };

// Pawns and kings do not count as figures; the callers use this to ask whether a capture won a
// real piece.
bool IsFigure(uint8_t code) {
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT;
}

// The quick mate test of an answer search, by the half-moves left.
bool QuickMateTest(TChessboard& b) {
    // The test grows with the half-moves left: 1 asks for mate in one, 2 to 3 for mate in two, 4
    // to 5 and 6 to 9 for the two other searches. With 12 left the search runs on a copy capped at
    // 9, and a null copy counts as no mate found. Zero must be ruled out before the call, as
    // AnswerT does, since it would fall into the second case.
    const uint16_t p = b.m_shPliesLeft;
    if (p == 1) return IsMateInOne(b);
    if (p <= 3) return IsMateInTwo(b);
    if (p <= 5) return IsMateInTwoFast(b);
    if (p <= 9) return FindMateInTwoQuick(b);
    TChessboard* copy = PrepareCappedCopy(b, 9);
    return copy != nullptr && FindMateInTwoQuick(*copy);
}

// The marked piece as the board's sea-snake record.
TSeaSnakeRecord AsSnakeRecord(const TMarkedPiece* marked) {
    TSeaSnakeRecord record{};
    if (marked) {
        record.m_bySquare1 = marked->m_bySquare;
        record.m_bySquare2 = marked->m_bySecondSquare;
        record.m_byPiece = marked->m_byPiece;
    }
    return record;
}

// The argument passed on is a record pointer, so the call goes to the overload taking a record and
// not back to this one. Without a marked piece null is passed, not the empty record.
bool AreOtherBlackRepliesMated(TChessboard& h, const TMarkedPiece* marked) {
    const TSeaSnakeRecord record = AsSnakeRecord(marked);
    return AreOtherBlackRepliesMated(h, marked ? &record : nullptr);
}

// The king-safety copy an answer search asks about a checking pawn.
template <AnswerCopy C>
bool AskKingSafety(TChessboard& g, uint8_t square, const TMarkedPiece* marked, TSmallSquareList* squares) {
    // The A routine takes the record and the square list by reference, so a missing marked piece
    // becomes a value-initialised record and a missing list a scratch one whose contents are
    // dropped.
    if constexpr (C == AnswerCopy::Second) {
        TSeaSnakeRecord record = AsSnakeRecord(marked);
        TSmallSquareList scratch{};
        return IsSquareSafeForWhiteKingA(g, FileOf(square), RankOf(square), record, squares ? *squares : scratch,
                                           nullptr) != 0;
    } else {
        // This closes a recursion: the D routine plays Black's replies and calls the answer search
        // again for each one that is not mated at once. It ends where no half-moves are left.
        return IsSquareSafeForWhiteKingD(g, FileOf(square), RankOf(square), marked, squares, nullptr);
    }
}

// A reply that checks with a pawn Black does not protect is settled when the
// white king can take it: the pawn is lifted and the king-safety test asked.
template <AnswerCopy C>
bool IsPawnCheckSettledByKing(TChessboard& g, const TMove& reply, const TMarkedPiece* marked,
                              TSmallSquareList* squares) {
    const uint8_t t = reply.m_byTo;
    // The checker must be the piece that just moved and still be a pawn, which leaves out
    // promotions and discovered checks. A checking pawn stands next to the king, so no distance
    // test is needed.
    if (g.m_chWhiteChecker != int8_t(t) || g.m_aBoard[t] != BLACK_PAWN) return false;
    if (g.IsSquareAttackedByBlack(FileOf(t), RankOf(t))) return false;
    LiftPiece(g, t);
    const bool safe = AskKingSafety<C>(g, t, marked, squares);
    // The pawn must be back before returning, because on a false result the caller goes on testing
    // the same position g.
    g.SetPiece(t, BLACK_PAWN);
    return safe;
}

// Step 2: a capture that keeps its gain, every reply to it settled or
// answered.
template <AnswerCopy C>
bool AnswerByWinningCapture(TChessboard& b, TSmallSquareList* squares, const TMarkedPiece* marked) {
    // Tries each capture of each white piece and accepts the first that passes. A null child ends
    // the whole step with false, while a move that cannot be made only skips to the next capture.
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(b.m_aBoard[sq] & COLOUR_WHITE)) continue;
        TMove captures[64];
        const uint8_t n = GenerateWhitePieceCaptures(b, sq, captures);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t to = captures[i].m_byTo, taken = b.m_aBoard[to];
            TChessboard* h = PrepareChild(b);
            if (h == nullptr) return false;
            TMove capture = captures[i];
            if (!MakeWhiteMove(*h, capture)) continue;
            // A capture without check has to pass three filters: it must take more than a pawn
            // from the target square (an empty one, as in en passant, fails), it must be covered
            // when the black king stands next to it, and no other black piece may recapture. A
            // checking capture skips them and is judged by Black's replies alone.
            if (h->m_chBlackChecker == -1) {
                uint8_t capturer = NO_SQUARE;
                if (taken == NO_PIECE || (taken & KIND_MASK) == KIND_PAWN) continue;
                if (KingDistance(to, h->BlackKingSquare()) <= 1 && !h->IsSquareAttackedByWhite(FileOf(to), RankOf(to)))
                    continue;
                if (h->FindBlackNonKingPieceCapturingOnSquare(FileOf(to), RankOf(to), &capturer)) continue;
            }
            // Records whether a reply got past the pawn-check shortcut and was really tested.
            bool tested = false;
            const bool failed = !PlayEachBlackReply(*h, [&](const TMove& reply, TChessboard& g, uint8_t made) {
                if (made != MOVE_MADE) return false;
                if (IsPawnCheckSettledByKing<C>(g, reply, marked, squares)) return true;
                tested = true;
                if (MateTestByLadder(g)) return true;
                const uint8_t replyTaken = h->m_aBoard[reply.m_byTo];
                // White has won a figure and this reply takes back a value of at most 1, so it is
                // enough that Black's other replies are mated. The reply's victim is read from h,
                // the board before the reply, because in g the moved piece stands there.
                if (PieceValueByKind[replyTaken & KIND_MASK] <= 1 && IsFigure(taken) && AreOtherBlackRepliesMated(*h, marked))
                    return true;
                if constexpr (C == AnswerCopy::MateInFour) {
                    if (taken != NO_PIECE && FindMateIn4WithTempRegister(g)) return true;
                }
                return false;
            });
            if (failed) continue;
            // When Black has no reply at all, tested stays false, and only the check tells mate
            // from stalemate. A capture without check whose replies were all settled by the king
            // is passed over as well.
            if (tested || h->m_chBlackChecker >= 0) return true;
        }
    }
    return false;
}

// Step 4: a white move after which Black has no defence.
template <bool Short>
bool AnswerByMove(TChessboard& b, TMove blackMove, TSmallSquareList* squares, const TMarkedPiece* marked);

// Runs the steps from cheap to costly: quick mate, winning captures, then all white moves. In this
// function only the last step collects White's own king moves in squares, so a true result from an
// earlier step can leave the list without them.
template <AnswerCopy C>
bool AnswerT(TChessboard& b, TMove blackMove, TSmallSquareList* squares, const TMarkedPiece* marked) {
    if (b.m_shPliesLeft == 0) return false;
    if (QuickMateTest(b)) return true;
    if constexpr (C != AnswerCopy::WithoutCaptures) {
        if (AnswerByWinningCapture<C>(b, squares, marked)) return true;
    }
    const TChessboard* before = b.m_pParent;
    // The parent is the position before Black's move. If that move captured something, a mere move
    // without a Black defence is not enough, and only the quick mate or a winning capture could
    // have answered it.
    if (before != nullptr && !blackMove.IsPass() && before->m_aBoard[blackMove.m_byTo] != NO_PIECE) return false;
    return AnswerByMove<C == AnswerCopy::WithoutCaptures>(b, blackMove, squares, marked);
}

// Tells whether Black, to move in h, has a reply that escapes the mate searches. The first such
// reply ends the loop with true; an empty list gives false, so stalemate counts as no defence just
// like mate.
template <bool Short>
bool DefenceT(TChessboard& h, TMove previous) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t n = GenerateBlackReplies(h, replies);
    // With no half-move left nothing can be played: the legality filter
    // tells whether Black has a reply at all (none: mate or stalemate).
    if (h.m_shPliesLeft == 0) n = h.FilterLegalBlackMoves(replies, n);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove r = replies[i];
        if (r.m_byFrom == previous.m_byTo && r.m_byTo == previous.m_byFrom) continue;  // the move taken back
        TChessboard* g = PrepareChild(h);
        if (g == nullptr) return true;  // no half-move left to mate with
        const uint8_t made = MakeBlackMove(*g, replies[i], false);
        // A refused reply is no reply and is skipped, but any other outcome than a made move
        // counts as a defence.
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return true;
        if (IsMateInOne(*g)) continue;
        const uint16_t p = g->m_shPliesLeft;
        bool mate = false;
        // With 0 or 1 half-moves left, the mate in one above was the only chance. With 7 left, the
        // short form searches a copy capped at 3 and the long form one capped at 5. A null copy
        // leaves mate false, so the doubt goes in Black's favour.
        if (p >= 2 && p <= 3) {
            mate = IsMateInTwo(*g);
        } else if (p > 3) {
            if constexpr (Short) {
                TChessboard* copy = PrepareCappedCopy(*g, 3);
                mate = copy != nullptr && IsMateInTwo(*copy);
            } else if (p <= 5) {
                mate = FindMateIn2Or3WithTempRegisterAllMoves(*g);
            } else {
                TChessboard* copy = PrepareCappedCopy(*g, 5);
                mate = copy != nullptr && FindMateIn2Or3WithTempRegisterAllMoves(*copy);
            }
        }
        if (mate) continue;
        // The exact reversal was skipped above, so only another route to the vacated square gets
        // past this line. If Black's last move was d8-d5, a different piece going to d8 is
        // examined further.
        if (r.m_byTo != previous.m_byFrom) return true;
        // Back where Black's previous move came from: a defence only when a
        // black piece still has a move that avoids the mate.
        if (p <= 1) return true;
        // At least 2 half-moves are left here; exactly 3 uses the mate-in-one count, and 2 or more
        // than 3 the mate-in-two count.
        const uint8_t count = p == 3 ? CountBlackPiecesWithMoveAvoidingMateInOne(*g)
                                     : CountBlackPiecesWithMoveAvoidingMateInTwo(*g);
        if (count != 0) return true;
    }
    return false;
}

template <bool Short>
bool AnswerByMove(TChessboard& b, TMove blackMove, TSmallSquareList* squares, const TMarkedPiece* marked) {
    bool answered = false;
    PlayEachWhiteMove(b, [&](const TMove& move, TChessboard& h, uint8_t) {
        // Winning a figure while Black's other replies are mated settles the search and stops it
        // at once, even when the caller wants the king's squares collected.
        if (IsFigure(b.m_aBoard[move.m_byTo]) && AreOtherBlackRepliesMated(h, marked)) {
            answered = true;
            return false;
        }
        if (DefenceT<Short>(h, blackMove)) return true;
        answered = true;
        // Without a list one answer is enough. With a list all moves are played through, so that
        // each king move that answers is recorded.
        if (squares == nullptr) return false;
        if (b.m_aBoard[move.m_byFrom] == WHITE_KING) squares->AddUnique(move.m_byTo);
        return true;
    });
    return answered;
}

// Where the marked piece stands: its square, else its second square, else
// the first square holding its code; 255 off the board.
uint8_t LocateMarkedPiece(const TChessboard& b, const TMarkedPiece* marked) {
    if (marked == nullptr || marked->m_byPiece == NO_PIECE) return NO_SQUARE;
    // The range test comes before the array access, so 255 for an unknown square is never used as
    // an index.
    if (marked->m_bySquare <= 63 && b.m_aBoard[marked->m_bySquare] == marked->m_byPiece) return marked->m_bySquare;
    if (marked->m_bySecondSquare <= 63 && b.m_aBoard[marked->m_bySecondSquare] == marked->m_byPiece)
        return marked->m_bySecondSquare;
    // If several pieces share the code, the lowest square wins.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == marked->m_byPiece) return s;
    return NO_SQUARE;
}

}  // namespace

bool CanWhiteAnswerBlackMove(TChessboard& b, TMove m, TSmallSquareList* squares, const TMarkedPiece* marked) {
    return AnswerT<AnswerCopy::First>(b, m, squares, marked);
}
bool CanWhiteAnswerBlackMoveSecondCopy(TChessboard& b, TMove m, TSmallSquareList* squares,
                                       const TMarkedPiece* marked) {
    return AnswerT<AnswerCopy::Second>(b, m, squares, marked);
}
bool CanWhiteAnswerBlackMoveWithMateInFour(TChessboard& b, TMove m, TSmallSquareList* squares,
                                           const TMarkedPiece* marked) {
    return AnswerT<AnswerCopy::MateInFour>(b, m, squares, marked);
}
bool CanWhiteAnswerBlackMoveWithoutCaptures(TChessboard& b, TMove m, TSmallSquareList* squares,
                                            const TMarkedPiece* marked) {
    return AnswerT<AnswerCopy::WithoutCaptures>(b, m, squares, marked);
}

bool HasBlackDefenceAfterAnswer(TChessboard& board, TMove previous) { return DefenceT<false>(board, previous); }
bool HasBlackDefenceAfterAnswerShort(TChessboard& board, TMove previous) { return DefenceT<true>(board, previous); }

// Checks that the king could stand on the square, then leaves the test of Black's replies to
// TestWhiteKingOnSquareD. The king may stay where it is, enter an empty square, or take a black
// pawn or the marked piece on its second square; anything else gives false.
bool IsSquareSafeForWhiteKingD(TChessboard& b, uint8_t file, uint8_t rank, const TMarkedPiece* marked,
                               TSmallSquareList* squares, uint8_t* result) {
    if (result) *result = 0;
    TChessboard* pos = &b;
    if (b.IsWhiteToMove()) {
        // Black moves first against the king on its new square.
        pos = PrepareChild(b);
        if (pos == nullptr || !MakeNullMove(*pos)) return false;
    }
    const uint8_t sq = SquareOf(file, rank), code = pos->m_aBoard[sq];
    const bool markedOnSecond = marked != nullptr && code == marked->m_byPiece && sq == marked->m_bySecondSquare;
    if (code != NO_PIECE && code != WHITE_KING && code != BLACK_PAWN && !markedOnSecond) return false;
    const uint8_t wk = pos->WhiteKingSquare();
    // The king is lifted so that it does not shield the square behind it. With a black rook on e8
    // and the king on e4, e3 would otherwise look unattacked. It must go back at once, since pos
    // can be the caller's own board.
    pos->m_aBoard[wk] = NO_PIECE;
    const bool attacked = pos->IsSquareAttackedByBlack(file, rank);
    pos->m_aBoard[wk] = WHITE_KING;
    // The retry with the attacking black pawns lifted serves callers that
    // pass a result byte; none of the answer searches does.
    if (attacked) return false;
    return TestWhiteKingOnSquareD(*pos, file, rank, marked, squares, false, result);
}

bool TestWhiteKingOnSquareD(TChessboard& pos, uint8_t file, uint8_t rank, const TMarkedPiece* marked,
                            TSmallSquareList* squares, bool report, uint8_t* result) {
    if (pos.m_shPliesLeft == 0) return false;
    // The position is changed in place and put back from this copy once the replies are played.
    const TChessboard saved = pos;
    const uint8_t sq = SquareOf(file, rank), wk = pos.WhiteKingSquare();
    if (sq != wk) {
        LiftPiece(pos, wk);
        if (pos.m_aBoard[sq] != NO_PIECE) LiftPiece(pos, sq);
        pos.SetPiece(sq, WHITE_KING);
    }
    // The stored checker belongs to the king's old square; the D routine has already found the new
    // one unattacked.
    pos.m_chWhiteChecker = -1;
    // Located only after the king is placed, so a marked piece it has just taken is not found on
    // that square.
    const uint8_t markedAt = LocateMarkedPiece(pos, marked);
    // Every reply but the marked piece's moves must be met: a mate in one, or
    // the answer search of this copy.
    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    for (uint8_t i = 0, total = GenerateBlackReplies(pos, replies); i < total; ++i)
        if (markedAt == NO_SQUARE || replies[i].m_byFrom != markedAt) replies[n++] = replies[i];
    // Safe means that each reply kept in the list is met. If the marked piece was found, its moves
    // are left out and the plain answer search is used; otherwise the copy with the mate-in-four
    // search takes over.
    const bool safe = PlayEachBlackMoveOf(pos, replies, n, [&](const TMove& reply, TChessboard& g, uint8_t made) {
        if (made != MOVE_MADE) return false;
        if (IsMateInOne(g)) return true;
        return markedAt == NO_SQUARE ? CanWhiteAnswerBlackMoveWithMateInFour(g, reply, squares, marked)
                                     : CanWhiteAnswerBlackMove(g, reply, squares, marked);
    });
    pos = saved;
    // In report mode the return value is false either way and only *result carries success.
    // Failure writes nothing, so the caller must clear the byte first.
    if (report) {
        if (safe && result) *result = 1;
        return false;
    }
    return safe;
}
