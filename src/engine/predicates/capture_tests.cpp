// Capture rules of a square (can the side take there now, after a trial
// move, with a piece lifted) and the capture tests of squares and of the last
// moved piece built on them.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/lifted_piece.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Entries of an x-ray list that stand directly on the square (below 64, no
// x-ray mark): their number, and the last of them in `last` (left as it is
// when there is none).
int CountDirectEntries(const uint8_t* entries, uint8_t count, int& last) {
    int direct = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i] < 64) {
            // Entries of 64 and more carry a mark and are passed over, so a man standing behind
            // another does not count as a direct one.
            ++direct;
            last = entries[i];
        }
    return direct;
}

// Side S's king on the square of `king` emptied for the enemy attack test:
// a king does not shield the squares behind it from the slider it steps from.
template <Side S>
bool IsAttackedWithKingSquareEmptied(TChessboard& b, int f, int r) {
    return WithSquareEmptied(b, KingSquare<S>(b), [&] {
        if constexpr (S == Side::Black)
            return b.IsSquareAttackedByWhiteScan(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
        else
            return b.IsSquareAttackedByBlack(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
    });
}

// Can side S take on (f, r) now? The rule of each colour, with the two
// asymmetries the rules state: Black's king is NOT lifted for its first test
// (a slider checking through it still "stops" at it), White's is; White's en
// passant needs a parent record, Black's does not.
template <Side S>
bool CanCaptureOnSquareRule(TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    // Squares run rank by rank, so file 4 on rank 3 is 3 * 8 + 4 = 28.
    const int s = r * 8 + f;
    const int checker = b.*T::kChecker;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int distance = std::max(std::abs(kf - f), std::abs(kr - r));
    // In check from elsewhere only the king may take, and only if he is not attacked on arrival. A
    // double check is stored as 64, which equals no square, so it takes this branch too.
    if (checker >= 0 && checker != s)
        return distance == 1 && !IsAttackedWithKingSquareEmptied<S>(b, f, r);

    if (distance <= 1) {
        bool attacked;
        if constexpr (S == Side::Black)
            attacked = b.IsSquareAttackedByWhite(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
        else
            attacked = IsAttackedWithKingSquareEmptied<S>(b, f, r);
        // A guarded square rules out the king alone; the other men are still asked below.
        if (!attacked) return true;
    }
    uint8_t capturer;
    if constexpr (S == Side::Black) {
        if (b.FindBlackNonKingPieceCapturingOnSquare(static_cast<uint8_t>(f), static_cast<uint8_t>(r), &capturer))
            return true;
    } else {
        if (b.FindWhiteNonKingPieceCapturingOnSquare(static_cast<uint8_t>(f), static_cast<uint8_t>(r), &capturer))
            return true;
    }
    // En passant: the enemy pawn on s has just double-stepped past it.
    using E = SideTraits<T::kEnemy>;
    const TMove& last = b.m_LastMove;
    const bool sideToMove = b.IsWhiteToMove() == (S == Side::White);
    // En passant needs the last move to have brought this very pawn here and the capturing side to
    // be on move; otherwise the right does not exist.
    if (b.m_aBoard[s] != E::kPawn || r != T::kEnPassantRank || last.m_byTo != s || !sideToMove) return false;
    // A double step covers two pawn steps, signed by colour: a white pawn from 12 to 28 gives +16,
    // a black one from 52 to 36 gives -16.
    if (int(last.m_byTo) - int(last.m_byFrom) != 2 * E::kPawnStep) return false;
    if constexpr (S == Side::White) {
        if (!b.m_pParent) return false;
    }
    for (const int df : {-1, 1}) {
        // The board check must come before the array read, because s + 1 from the last file would
        // land on the next rank.
        if (!OnBoard(f + df, r) || b.m_aBoard[s + df] != T::kPawn) continue;
        // The capturer lands behind the pawn it takes: with a black pawn on 36, a white pawn on 35
        // or 37 goes to 44.
        const TMove ep{static_cast<uint8_t>(s + df), static_cast<uint8_t>(s + T::kPawnStep), 0, 0};
        const bool exposes = S == Side::Black ? b.DoesBlackMoveExposeKing(ep) : b.DoesWhiteMoveExposeKing(ep);
        // One capture that keeps the king covered is enough; an exposing one leaves the pawn on
        // the other side to be tried.
        if (!exposes) return true;
    }
    return false;
}

// The pin rule of a single move of side S's piece from `from` to `to`.
template <Side S>
bool IsAllowedByPinRule(const TChessboard& b, int from, int to) {
    return IsMovePinLegal<S>(b, from, to);
}

}  // namespace

// The code is read before the square is cleared because the count bookkeeping needs it. Callers
// that may face an empty target test it for zero first.
void LiftPiece(TChessboard& board, uint8_t square) {
    const uint8_t code = board.m_aBoard[square];
    board.m_aBoard[square] = 0;
    RemovePieceFromCounts(board, code, square);
}

bool CanBlackCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    return CanCaptureOnSquareRule<Side::Black>(board, file, rank);
}
bool CanWhiteCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    return CanCaptureOnSquareRule<Side::White>(board, file, rank);
}

// Plays the white move on the record itself, works out afresh who checks the black king, asks the
// capture question and copies the whole record back. The full copy is needed because castling,
// promotion and en passant change more than two squares.
bool CanBlackCaptureOnSquareAfterWhiteMove(TChessboard& board, uint8_t square, const TMove& move) {
    const TChessboard saved = board;
    // Mover and victim are read before either is lifted, since lifting clears their squares.
    uint8_t mover = board.m_aBoard[move.m_byFrom];
    const uint8_t captured = board.m_aBoard[move.m_byTo];
    LiftPiece(board, move.m_byFrom);
    if (captured) LiftPiece(board, move.m_byTo);
    // A promoting pawn arrives as its new piece, so the check test below sees the lines of that
    // piece and not of a pawn.
    if (move.PromotionKind()) {
        // Only castling moves a king two squares. Arrival on file 6 brings the rook from 7 to 5,
        // the other side brings it from 0 to 3.
        mover = static_cast<uint8_t>(move.PromotionKind() | COLOUR_WHITE);
    } else if (mover == WHITE_KING && KingDistance(move.m_byFrom, move.m_byTo) == 2) {
        // Castling: the rook comes along.
        if (FileOf(move.m_byTo) == 6) {
            LiftPiece(board, 7);
            board.SetPiece(5, WHITE_ROOK);
        } else {
            LiftPiece(board, 0);
            board.SetPiece(3, WHITE_ROOK);
        }
    } else if (mover == WHITE_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo) && !captured) {
        const uint8_t taken = SquareOf(FileOf(move.m_byTo), RankOf(move.m_byFrom));
        board.m_aBoard[taken] = 0;
        // The test for zero keeps the unsigned count from wrapping round.
        if (board.m_aPieceCounts[PC_BP]) --board.m_aPieceCounts[PC_BP];
    }
    board.SetPiece(move.m_byTo, mover);

    uint8_t entries[32];
    const uint8_t n = board.ListWhitePiecesCapturingOnSquareMarkPinned(board.m_byBlackKingFile, board.m_byBlackKingRank, entries);
    // The checker field holds -1 for no check, the square for one checker and 64 for several. The
    // mask strips a mark from the entry: 92 becomes 28.
    board.m_chBlackChecker = n == 0 ? int8_t(-1) : n == 1 ? int8_t(entries[0] & 0x3F) : int8_t(64);

    const int f = FileOf(square), r = RankOf(square);
    bool result;
    if (board.m_chBlackChecker >= 0 && board.m_chBlackChecker != square)
        result = KingDistance(board.BlackKingSquare(), square) == 1 &&
                 !IsAttackedWithKingSquareEmptied<Side::Black>(board, f, r);
    else
        result = CanCaptureOnSquareRule<Side::Black>(board, f, r);
    // Every path reaches this restore; an early return added above it would leave the trial move
    // on the caller's board.
    board = saved;
    return result;
}

// The man is off the board only while the rule runs, so lines through its square are open for
// captures and for guards alike.
bool CanBlackCaptureOnSquareWithSquareLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t liftedSquare) {
    return WithPieceLifted(board, liftedSquare, [&] { return CanCaptureOnSquareRule<Side::Black>(board, file, rank); });
}

// Unlike the black version this changes just the two squares of the move and keeps the mover's
// code, so saving the bookkeeping and writing two squares back is enough.
bool CanWhiteCaptureOnSquareAfterMove(TChessboard& board, uint8_t square, const TMove& move) {
    const uint8_t captured = board.m_aBoard[move.m_byTo];
    const uint8_t mover = board.m_aBoard[move.m_byFrom];
    // Must be taken before the first lift, or it would store counts that are already reduced.
    const TPieceBookkeeping saved(board);
    if (captured) LiftPiece(board, move.m_byTo);
    LiftPiece(board, move.m_byFrom);
    board.SetPiece(move.m_byTo, mover);
    const bool result = CanCaptureOnSquareRule<Side::White>(board, FileOf(square), RankOf(square));
    board.m_aBoard[move.m_byTo] = captured;
    board.m_aBoard[move.m_byFrom] = mover;
    if ((mover & KIND_MASK) == KIND_KING) board.SetPiece(move.m_byFrom, mover);  // the king fields
    // Comes last so that it overrides what the lifts and SetPiece calls did to the bookkeeping.
    saved.Restore(board);
    return result;
}

// ---------------------------------------------------------------- squares

bool IsSquareCapturableByWhitePawn(const TChessboard& board, int8_t file, int8_t rank) {
    return FindWhitePawnCapturingOnSquare(board, file, rank) != NO_SQUARE;
}

uint8_t FindWhitePawnCapturingOnSquare(const TChessboard& board, int8_t file, int8_t rank) {
    // White pawns stand on rank index 1 or higher, so they capture on index 2 or higher. This also
    // keeps t - 9 from going below zero, and the signed arguments let callers pass a file or rank
    // just off the board.
    if (rank < 2 || rank > 7 || file < 0 || file > 7 || !board.m_aPieceCounts[PC_WP]) return NO_SQUARE;
    const int t = rank * 8 + file;
    // The two pawns that can take on t stand one rank lower on the neighbouring files: for t = 28
    // they are 19 and 21. The file tests stop a wrap to the other edge.
    const bool left = file > 0 && board.m_aBoard[t - 9] == WHITE_PAWN && IsAllowedByPinRule<Side::White>(board, t - 9, t);
    const bool right = file < 7 && board.m_aBoard[t - 7] == WHITE_PAWN && IsAllowedByPinRule<Side::White>(board, t - 7, t);
    // Two pawns cannot be named in one square, so a separate value reports them; callers must not
    // use it as a board index.
    if (left && right) return SEVERAL_SQUARES;
    if (left) return static_cast<uint8_t>(t - 9);
    if (right) return static_cast<uint8_t>(t - 7);
    return NO_SQUARE;
}

// Looks outward from the target along the four diagonals. The first man met on each decides, as
// whatever stands behind it is blocked; queens are not counted.
bool CanWhiteBishopReachSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (!board.m_aPieceCounts[PC_WB]) return false;
    const int t = rank * 8 + file;
    static constexpr int rays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : rays) {
        const int s = FirstOccupied(board, file, rank, d[0], d[1]);
        if (s >= 0 && board.m_aBoard[s] == WHITE_BISHOP && IsAllowedByPinRule<Side::White>(board, s, t)) return true;
    }
    return false;
}

bool CanWhiteFigureCaptureOnSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int t = rank * 8 + file;
    // An empty square cannot be captured on, so here the question becomes whether a figure can
    // move there.
    if (board.m_aBoard[t] == 0) {
        uint8_t f, r;
        return board.FindWhiteFigureMovingToSquare(file, rank, &f, &r);
    }
    if (!(board.m_aBoard[t] & COLOUR_BLACK)) return false;
    // A check from another square refuses at once, as does a double check, whose 64 matches no
    // square.
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) return false;
    uint8_t entries[32];
    const uint8_t n = board.ListWhitePiecesCapturingOnSquare(file, rank, entries);
    // The mask leaves the plain square of an entry; the list as such is not enough, because men
    // with lower codes do not count here.
    for (int i = 0; i < n; ++i)
        if (board.m_aBoard[entries[i] & 0x3F] > 0x43) return true;
    return false;
}

bool IsEdgeSquareGuardedOnlyByBlackKnight(const TChessboard& board, uint8_t square) {
    const int file = FileOf(square);
    // Within files 1 to 6, squares 9 to 54 are the inner board. Square 4 has an inner file but
    // lies below 9, so it passes as an edge square.
    if (file >= 1 && file <= 6 && square >= 9 && square <= 54) return false;
    uint8_t entries[32];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquare(file, RankOf(square), entries);
    if (n == 0) return false;
    bool knight = false;
    // One guard other than a knight or the king spoils the answer, and a king without a knight is
    // not enough either.
    for (int i = 0; i < n; ++i) {
        const uint8_t code = board.m_aBoard[entries[i] & 0x3F];
        if (code != BLACK_KNIGHT && code != BLACK_KING) return false;
        knight = knight || code == BLACK_KNIGHT;
    }
    if (!knight) return false;
    // A king farther off is no guard. Next to the square he is one, unless White attacks it and so
    // keeps him from taking.
    if (KingDistance(board.BlackKingSquare(), square) > 1) return true;
    return board.IsSquareAttackedByWhite(static_cast<uint8_t>(file), RankOf(square));
}

// Looks at the only queen, or at the only rook when there is no queen, and returns 9 or 5 if it
// hangs and 0 if not. A hit also leaves its square in the search context.
uint8_t IsLoneWhiteHeavyPieceEnPrise(TChessboard& board) {
    auto firstSquareOf = [&](uint8_t code) -> int {
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == code) return s;
        return -1;
    };
    int p;
    uint8_t value;
    if (board.m_aPieceCounts[PC_WQ] == 1) {
        // The stored squares hold good only while tracking is on; otherwise the board has to be
        // scanned.
        p = board.m_bPieceSquaresTracked ? board.m_byWhiteQueenSquare : firstSquareOf(WHITE_QUEEN);
        value = 9;
    } else if (board.m_aPieceCounts[PC_WQ] == 0 && board.m_aPieceCounts[PC_WR] == 1) {
        p = board.m_bPieceSquaresTracked ? board.m_aWhiteRookSquares[0] : firstSquareOf(WHITE_ROOK);
        value = 5;
    } else {
        return 0;
    }
    // Turns away the -1 of a fruitless scan, and a stored value off the board, before p serves as
    // a square.
    if (p < 0 || p > 63) return 0;
    if (p == board.m_LastMove.m_byTo) return 0;
    // Black must first answer a check given by another piece, so the heavy piece is not counted as
    // hanging.
    if (board.m_chBlackChecker >= 0 && board.m_chBlackChecker != p) return 0;
    const int f = p & 7, r = p >> 3;
    bool hangs = false;
    // A pawn attack counts even if the piece is guarded, since a pawn is worth less than either.
    // The attacker stands one rank higher, and no black pawn stands on the last rank, hence r < 6.
    if (board.m_aPieceCounts[PC_BP] && r < 6) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r + 1)) continue;
            const int s = SquareOf(f + df, r + 1);
            if (board.m_aBoard[s] == BLACK_PAWN && IsAllowedByPinRule<Side::Black>(board, s, p)) {
                hangs = true;
                break;
            }
        }
    }
    if (!hangs) {
        uint8_t capturer;
        // For the other capturers a white guard is enough to save the piece.
        hangs = board.FindBlackPieceCapturingOnSquare(f, r, &capturer) && !board.IsSquareAttackedByWhite(f, r);
    }
    if (!hangs) return 0;
    // Written on a hit only, so after a result of 0 the field keeps its earlier value and must not
    // be read as an answer.
    if (board.m_pSearchContext) board.m_pSearchContext->m_byEnPriseSquare = static_cast<uint8_t>(p);
    return value;
}

// ---------------------------------------------------------------- last moved piece

bool CanSideToMoveWinLastMovedPiece(TChessboard& board) {
    const int a = board.m_LastMove.m_byTo;
    const uint8_t moved = board.m_aBoard[a];
    // A move that captured is refused for both sides, because taking back would be part of an
    // exchange and not a plain win.
    const bool capture = board.m_pParent && board.m_pParent->m_aBoard[a] != 0;
    if (!board.IsWhiteToMove()) {
        if (moved == WHITE_KING || capture) return false;
        // With Black to move the test is plain: the piece falls if Black attacks it and White does
        // not guard it.
        if (board.IsSquareAttackedByWhite(FileOf(a), RankOf(a))) return false;
        return board.IsSquareAttackedByBlack(FileOf(a), RankOf(a));
    }
    if (moved == BLACK_KING || capture) return false;
    uint8_t entries[40];
    // In a double check only the king can move, so he must take the piece himself, on a square
    // Black does not guard.
    if (board.m_chWhiteChecker == 64) {
        return KingDistance(board.WhiteKingSquare(), static_cast<uint8_t>(a)) == 1 &&
               !board.IsSquareAttackedByBlack(FileOf(a), RankOf(a));
    }
    // The check comes from another piece, so the question shifts to taking that checker. A single
    // capturer must be free from any recapture; with several, a black king's recapture is not
    // counted, as another white man covers the square.
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != a) {
        const uint8_t k = static_cast<uint8_t>(board.m_chWhiteChecker);
        const uint8_t n = board.ListWhitePiecesCapturingOnSquare(FileOf(k), RankOf(k), entries);
        if (n == 0) return false;
        uint8_t defender;
        if (n == 1) return !board.FindBlackPieceCapturingOnSquare(FileOf(k), RankOf(k), &defender);
        return !board.FindBlackNonKingPieceCapturingOnSquare(FileOf(k), RankOf(k), &defender);
    }
    const uint8_t w = board.ListWhitePiecesCapturingOnSquareWithXRay(FileOf(a), RankOf(a), entries);
    int lastDirect = -1;
    const int direct = CountDirectEntries(entries, w, lastDirect);
    if (direct == 0) return false;
    // The king cannot take a guarded piece, so one black man that reaches the square refuses it.
    if (direct == 1 && board.m_aBoard[lastDirect] == WHITE_KING) {
        uint8_t reacher;
        return !board.FindBlackPieceReachingSquare(FileOf(a), RankOf(a), &reacher);
    }
    // The buffer is used again for Black's men, so everything needed from the white list has to be
    // read before this call.
    const uint8_t nb = board.ListBlackPiecesReachingSquare(FileOf(a), RankOf(a), entries);
    int defender = -1;
    const int defenders = CountDirectEntries(entries, nb, defender);
    if (defenders == 0) return true;
    if (defenders >= 2) return false;
    // A single direct defender gives true only if it is the king.
    return board.m_aBoard[defender] == BLACK_KING;
}

bool CanWhiteWinLastMovedPiece(TChessboard& board) {
    const int a = board.m_LastMove.m_byTo;
    const uint8_t f = FileOf(a), r = RankOf(a);
    // A pawn that may take settles the matter without a look at the defenders.
    if (IsSquareCapturableByWhitePawn(board, static_cast<int8_t>(f), static_cast<int8_t>(r))) return true;
    uint8_t attackers[40];
    const uint8_t nl = board.ListWhiteAttackersOfSquareFlagged(f, r, attackers);
    if (nl == 0) return false;
    const uint8_t aSquare = board.PickLeastValuablePieceSquare(nl, attackers);
    if (aSquare == NO_SQUARE) return false;
    const uint8_t aValue = PieceValueByKind[board.m_aBoard[aSquare] & KIND_MASK];
    // Only a cheapest attacker worth nine or more makes the defenders matter.
    if (aValue < 9) return true;
    uint8_t defenders[40];
    const uint8_t nd = board.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, defenders);
    if (nd == 0) return true;
    const uint8_t bSquare = board.PickLeastValuablePieceSquare(nd, defenders);
    // When the king is the cheapest usable defender, White needs more attackers than there are
    // defenders: two against one is enough, one against one is not.
    if (bSquare != NO_SQUARE) return board.m_aBoard[bSquare] == BLACK_KING && nl > nd;
    // No defender is usable here. The attacker is worth at least nine at this point, so this
    // passes exactly nine and refuses anything dearer.
    return aValue < 10;
}

bool CanBlackWinLastMovedWhitePiece(TChessboard& board) {
    const int a = board.m_LastMove.m_byTo, from = board.m_LastMove.m_byFrom;
    const uint8_t f = FileOf(a), r = RankOf(a);
    // A capture is refused, except when the last move has equal squares and so took nothing.
    if (board.m_pParent && board.m_pParent->m_aBoard[a] != 0 && from != a) return false;
    // En passant comes first, since it lands on another square than a. A white double step to rank
    // index 3 adds 16, for example 12 to 28, and Black would land on 20.
    if (r == 3 && a - from == 16 && board.m_aBoard[a] == WHITE_PAWN && board.m_aPieceCounts[PC_BP]) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, 3) || board.m_aBoard[a + df] != BLACK_PAWN) continue;
            if (!IsAllowedByPinRule<Side::Black>(board, a + df, a - 8)) continue;
            // The first pawn that may take decides; otherwise the tests go on.
            if (!IsSquareCapturableByWhitePawn(board, static_cast<int8_t>(f), 2) &&
                (!board.IsSquareAttackedByWhite(f, 2) ||
                 (f > 0 && f < 7 && board.m_aBoard[a - 1] == BLACK_PAWN && board.m_aBoard[a + 1] == BLACK_PAWN)))
                return true;
            break;
        }
    }
    // Past this point Black has an attacker or his king stands next to the piece; the final true
    // relies on that.
    if (KingDistance(board.BlackKingSquare(), static_cast<uint8_t>(a)) > 1 && !board.IsSquareAttackedByBlackExceptKing(f, r))
        return false;
    uint8_t d;
    uint8_t entries[40];
    const bool kingNext = KingDistance(board.WhiteKingSquare(), static_cast<uint8_t>(a)) == 1;
    // White can recapture with d. If his king guards too, the piece is held; otherwise Black needs
    // a second man, and one in line behind the first counts.
    if (board.FindWhiteNonKingPieceCapturingOnSquare(f, r, &d)) {
        if (kingNext) return false;
        const uint8_t n = board.ListBlackPiecesCapturingOnSquareWithXRay(f, r, entries);
        if (n < 2) return false;
        const uint8_t cheapest = board.PickLeastValuablePieceSquare(n, entries);
        // Two or more entries, none direct: no capturer to compare, so the
        // piece is not won (the lists give no such list in legal positions).
        if (cheapest == NO_SQUARE) return false;
        // Black gives up the cheapest capturer and then takes the recapturer, so the latter must
        // be worth at least as much.
        return PieceValueByKind[board.m_aBoard[d] & KIND_MASK] >= PieceValueByKind[board.m_aBoard[cheapest] & KIND_MASK];
    }
    // With the king as sole guard two black men suffice, because he may not recapture on a square
    // the second one covers.
    if (kingNext) return board.ListBlackPiecesCapturingOnSquareWithXRay(f, r, entries) >= 2;
    return true;
}
