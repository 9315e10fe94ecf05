// The sea-snake finder's analysis of the pieces: Black's men sorted into
// tied-down pieces, stopped pawns and the one pendulum piece that swings
// between two squares; White's men other than the king checked for a job of
// their own (targets, a fixed pawn, or the bishop routed past a black rook).
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_figure_moves.h"
#include "engine/predicates/black_pawn_held.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/sea_snake/detail/sea_snake_services.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/guard_lists.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/mating_every_reply.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/piece_route.h"
#include "engine/ordering/reply_strength.h"
#include "engine/sea_snake/sea_snake_analysis.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawns.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// Each pair is {file step, rank step}. Squares are numbered rank * 8 + file, so adding 8 goes one
// rank up, the way white pawns move; black pawns go down by 8.
constexpr int kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kKnightJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Rests on the order of the piece codes: a black code above BLACK_PAWN counts as a figure, and an
// empty square or a white piece fails the colour bit first.
bool IsBlackFigureCode(uint8_t code) { return (code & COLOUR_BLACK) && code > BLACK_PAWN; }

// TChessboard::CollectWhitePieceTargets: the squares the white piece can go
// to without Black winning it there, White to move (a piece with none has
// no job of its own while the king marches).
bool CollectWhitePieceTargets(TChessboard& b, uint8_t square, TSmallSquareList& targets) {
    // Cleared before the side test, so a caller that gets false with Black to move finds an empty
    // list rather than an old one.
    targets.Clear();
    if (!b.IsWhiteToMove()) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = b.GenerateWhitePieceMoves(square, moves);
    // Stops at 23 targets. Moves that share a destination count once, so the limit is on squares
    // and not on moves.
    for (uint8_t i = 0; i < n && targets.m_byCount < 23; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], result);
        if (after && !IsLastMovedWhitePieceEnPrise(*after)) targets.AddUnique(moves[i].m_byTo);
    }
    return targets.m_byCount > 0;
}

// White mates at once: mate in one with one half-move left, else mate in
// two on a copy capped at three half-moves.
bool IsImmediateWhiteMate(TChessboard& b) {
    // With one half-move left there is no room for a second white move, so only mate in one is
    // asked.
    if (b.m_shPliesLeft <= 1) return IsMateInOne(b);
    return IsShortMateAhead(b);
}

// The pendulum piece's current square: its recorded square, the other one,
// or a square next to them it stepped to.
uint8_t PendulumSquareNow(const TChessboard& b, const TSeaSnakeRecord& r) {
    // The bounds test comes first because a cancelled pendulum leaves NO_SQUARE here, which must
    // not be used as an index into the board.
    if (r.m_bySquare1 < 64 && b.m_aBoard[r.m_bySquare1] == r.m_byPiece) return r.m_bySquare1;
    if (r.m_bySquare2 < 64 && b.m_aBoard[r.m_bySquare2] == r.m_byPiece) return r.m_bySquare2;
    return FindAdjacentPieceOfCode(b, r);
}

// First piece from s in direction (df, dr), NO_SQUARE when none.
uint8_t FindFirstPieceOnLine(const TChessboard& b, int s, int df, int dr) {
    // File and rank are stepped separately so that the walk stops at the edge. Going right from
    // square 7, plain addition would give 8, the first square of the next rank, while OnBoard
    // rejects file 8. The square s itself is not looked at.
    for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)]) return SquareOf(f, r);
    return NO_SQUARE;
}

// A square is not aligned with itself. From 0 to 27 both differences are 3, a diagonal; from 0 to
// 17 they are 1 and 2, so no line joins them.
bool IsLineAligned(int a, int c) {
    const int fd = (c & 7) - (a & 7), rd = (c >> 3) - (a >> 3);
    return a != c && (fd == 0 || rd == 0 || std::abs(fd) == std::abs(rd));
}

// Black's king and White's king each attacked by the other side.
bool IsEitherSideInCheck(const TChessboard& b) {
    // One attacked king is enough for true; the two need not be in check together.
    const uint8_t bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    return b.IsSquareAttackedByWhite(FileOf(bk), RankOf(bk)) || b.IsSquareAttackedByBlack(FileOf(wk), RankOf(wk));
}

// A black piece moved for a try may check the white king: White's check
// state follows it so that the mate tests answer the check instead of
// playing through it; the old state comes back with the scope.
struct TWhiteCheckAfterTry {
    // Create this after the trial move, since the attackers are read from the board as it stands.
    // Declared later than the move, it is also destroyed earlier, so the check state is put back
    // before the piece goes home.
    explicit TWhiteCheckAfterTry(TChessboard& b) : m_Board(b), m_chSaved(b.m_chWhiteChecker) {
        b.m_chWhiteChecker =
            int8_t(b.ListBlackAttackersOfSquare(b.m_byWhiteKingFile, b.m_byWhiteKingRank, nullptr, nullptr));
    }
    ~TWhiteCheckAfterTry() { m_Board.m_chWhiteChecker = m_chSaved; }
    // A copy would write the saved state back a second time, possibly after the board has moved
    // on.
    TWhiteCheckAfterTry(const TWhiteCheckAfterTry&) = delete;
    TWhiteCheckAfterTry& operator=(const TWhiteCheckAfterTry&) = delete;
    TChessboard& m_Board;
    const int8_t m_chSaved;
};

// The move test of the black-piece analysis.
bool AnswersMoves(TChessboard& b, uint8_t square, TSmallSquareList& busy, TSmallSquareList& figureTests,
                  int8_t& count) {
    // The pawn list is needed by the call but dropped here. A negative count enters as level 0,
    // and the count is written back only on success, so a failed test leaves the caller's value as
    // it was.
    TSmallSquareList pawns{};
    uint8_t level = count > 0 ? uint8_t(count) : 0;
    const bool answered = TestBlackFigureMoves(b, square, 9, busy, figureTests, pawns, level);
    if (answered) count = int8_t(level);
    return answered;
}

// Keeps from `list` only `keep` and the squares on a diagonal with it.
void KeepDiagonalOf(TSmallSquareList& list, uint8_t keep) {
    // `keep` goes in first even when the list did not hold it. With keep 62 and a list of 53 and
    // 46, square 53 stays (one file and one rank away) and 46 goes (same file, two ranks away),
    // which gives 62, 53.
    TSmallSquareList kept{};
    kept.AddUnique(keep);
    for (uint8_t i = 0; i < list.m_byCount; ++i) {
        const int q = list.m_aSquares[i];
        const int fd = (q & 7) - (keep & 7), rd = (q >> 3) - (keep >> 3);
        if (q != keep && std::abs(fd) == std::abs(rd)) kept.AddUnique(uint8_t(q));
    }
    list = kept;
}

}  // namespace

// White, to move after the bishop's try, has a quiet threat no black reply
// meets: a move after which every reply is mated within two moves. Cut to
// five half-moves, since shorter mates are the short tests' business and a
// deeper look per tried square would cost more than the pattern is worth.
// The threatening move is left in the context's m_nMateMove.
bool core::detail::TestSeaSnakeBishopThreat(TChessboard& b) {
    // With fewer than five half-moves left the answer is false without a search. At exactly five
    // the board itself is searched; above that a capped copy is used, and a copy that cannot be
    // had also means false.
    if (!b.IsWhiteToMove() || b.m_shPliesLeft < 5) return false;
    TChessboard* probe = b.m_shPliesLeft > 5 ? PrepareCappedCopy(b, 5) : &b;
    TMove threat{};
    if (!probe || !FindWhiteMoveMatingEveryReply(*probe, threat)) return false;
    // Written to the context of the board passed in, even when the search ran on the copy, because
    // the bishop walk reads the move from there straight after a true answer.
    if (b.m_pSearchContext) b.m_pSearchContext->m_nMateMove = threat;
    return true;
}

// The black queen on `queen` steps to its free neighbour `n`; true while the
// step keeps her tied to her squares: a white guard free to take her holds
// `n` (it joins `second`), the step lets White check or mate at once, or she
// can stand on `n` (it joins her list) but has no further contested square
// beyond it. False when she can move on again from `n`: she is free.
bool core::detail::CanListedBlackQueenMoveAgain(TChessboard& b, uint8_t queen, uint8_t n, TSmallSquareList& list,
                                                TSmallSquareList& busy, TSmallSquareList& second,
                                                TSquareList& figures) {
    // The king's square is no step for her, so it does not count as a way out, and the test below
    // is not asked about it.
    if (b.m_aBoard[n] == WHITE_KING) return true;
    // A false answer here means that a white guard was found and has already been added to
    // `second`.
    if (!IsBlackSquareGuardContested(b, FileOf(n), RankOf(n), busy, second, figures)) return true;
    // The queen goes back when this object leaves scope, so each return below, early or late,
    // hands back the board unchanged.
    TTemporaryPieceMove step(b, queen, n, 0);
    const TWhiteCheckAfterTry check(b);
    const uint8_t bk = b.BlackKingSquare();
    // A black king attacked after the step means that she uncovered a line to it or left a check
    // standing. Either way the step does not free her, and `n` stays out of her list.
    if (b.IsSquareAttackedByWhite(FileOf(bk), RankOf(bk)) || IsImmediateWhiteMate(b)) return true;
    list.AddUnique(n);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(n) + df, r = RankOf(n) + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            const uint8_t m = SquareOf(f, r);
            // Squares already listed are passed over, so going back to where she came from is not
            // a further move when the caller has listed that square, as the queen branch does.
            if (list.Contains(m) || (b.m_aBoard[m] & COLOUR_BLACK) || b.m_aBoard[m] == WHITE_KING) continue;
            TSmallSquareList guards = second;  // a look ahead only: no guard is kept
            if (IsBlackSquareGuardContested(b, uint8_t(f), uint8_t(r), busy, guards, figures)) return false;
        }
    return true;
}

// One step in each direction is enough: a line piece stopped on the adjacent square cannot go
// further that way. A capture counts as a step, pins are not considered, and a pawn or king gets
// false.
bool HasBlackFigureStep(const TChessboard& board, uint8_t square) {
    const uint8_t code = board.m_aBoard[square];
    const int f = FileOf(square), r = RankOf(square);
    auto free = [&](int nf, int nr) { return OnBoard(nf, nr) && !(board.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK); };
    if (code == BLACK_KNIGHT) {
        for (const auto& j : kKnightJumps)
            if (free(f + j[0], r + j[1])) return true;
        return false;
    }
    // The queen takes part in both this test and the next one, so she needs only one open
    // neighbour of either kind.
    if (code == BLACK_BISHOP || code == BLACK_QUEEN)
        for (const auto& d : kDiagonal)
            if (free(f + d[0], r + d[1])) return true;
    if (code == BLACK_ROOK || code == BLACK_QUEEN)
        for (const auto& d : kOrthogonal)
            if (free(f + d[0], r + d[1])) return true;
    return false;
}

// Returns the pawn's square, or 0 for none; 0 cannot be mistaken for a result because the scan
// starts at 48. With a pawn on 54 and the bishop on 62, the colours differ, the distance is 1 and
// the square ahead is the bishop's own, so 54 comes back.
uint8_t FindPromotingWhitePawnNearBishop(const TChessboard& board, uint8_t square) {
    uint8_t first = 48;
    while (first < 64 && board.m_aBoard[first] != WHITE_PAWN) ++first;
    if (first == 64) return 0;
    for (uint8_t p = first; p < 64; ++p) {
        // The pawn must stand on the other colour from the bishop, which puts the square in front
        // of it on the bishop's colour. Together with distance 1 this leaves only pawns beside,
        // below or above the bishop.
        if (board.m_aBoard[p] != WHITE_PAWN || SquareColour(p) == SquareColour(square)) continue;
        if (KingDistance(p, square) != 1) continue;
        const int ahead = p + 8;
        // A man other than the bishop in front of the pawn stops it, so that pawn is passed over.
        if (ahead < 64 && board.m_aBoard[ahead] && ahead != square) continue;
        bool blocked = false;
        // A pawn that could promote by taking a black man is passed over, since the square
        // straight ahead is then not its only way.
        for (int df : {-1, 1}) {
            const int f = FileOf(p) + df, r = RankOf(p) + 1;
            if (r == 7 && OnBoard(f, r) && (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) blocked = true;
        }
        if (blocked) continue;
        // The first pawn to get this far decides. If the bishop stands below rank index 6 the
        // answer is 0, and later pawns are not tried.
        return RankOf(square) >= 6 ? p : 0;
    }
    return 0;
}

// The piece on (file, rank) is taken to be black; nothing here checks it. The pinner stands on
// (lineFile, lineRank), and the line is followed from it through the piece to the black king.
bool IsPinnedToBlackKingBy(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t lineFile, uint8_t lineRank) {
    const int s = SquareOf(file, rank), w = SquareOf(lineFile, lineRank);
    if (!IsLineAligned(w, s)) return false;
    const int df = SignOf(int(file) - lineFile), dr = SignOf(int(rank) - lineRank);
    const bool diagonal = df != 0 && dr != 0;
    const uint8_t piece = board.m_aBoard[w];
    // Both bits of the mask must be set in the piece code, and diagonal and straight lines use
    // different masks, so a piece that does not move along this line is rejected.
    if (diagonal ? (piece & 0x44) != 0x44 : (piece & 0x48) != 0x48) return false;
    if (!IsPathClear(board, w, s)) return false;
    // The first man beyond the piece must be the king. Another man in between would shield him,
    // and the piece could leave the line freely.
    if (FindFirstPieceOnLine(board, s, df, dr) != board.BlackKingSquare()) return false;
    if (board.m_aBoard[s] != BLACK_PAWN) return true;
    // A black pawn is pinned only where the pin stops a move it could make.
    auto hasCapture = [&] {
        // Only squares holding a white man count, so en passant is not seen. On rank 0 the target
        // rank is -1, which OnBoard turns away.
        for (int cf : {-1, 1}) {
            const int f = file + cf, r = rank - 1;
            if (OnBoard(f, r) && (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) return true;
        }
        return false;
    };
    // The rank test must come first: on rank 0, s - 8 would index before the start of the board.
    const bool belowOccupied = rank == 0 || board.m_aBoard[s - 8] != NO_PIECE;
    if (diagonal) {
        if (lineFile + 1 == file && lineRank + 1 == rank) return false;  // the pawn takes the pinner
        return !(belowOccupied && !hasCapture());
    }
    // Along a rank, a push leaves the line just as a capture does, so the pin matters if the pawn
    // can do either. Along a file a push stays on the line, so in the return below only a capture
    // counts.
    if (dr == 0) return !(belowOccupied && !hasCapture());
    return hasCapture();
}

// Looks at the two squares beside the piece, across its line to the target. True when neither
// offers an opening: each is off the board, holds a white man, or holds a black man that Black
// defends and that this piece does not pin. Pieces other than rook and bishop get false.
bool IsWhiteLinePieceFlanked(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t targetFile, uint8_t targetRank) {
    const uint8_t piece = board.m_aBoard[SquareOf(file, rank)];
    int sides[2][2];
    if (piece == WHITE_ROOK) {
        if (rank == targetRank) {
            sides[0][0] = file, sides[0][1] = rank - 1, sides[1][0] = file, sides[1][1] = rank + 1;
        } else if (file == targetFile) {
            sides[0][0] = file - 1, sides[0][1] = rank, sides[1][0] = file + 1, sides[1][1] = rank;
        } else {
            return false;
        }
    } else if (piece == WHITE_BISHOP) {
        const int df = SignOf(int(targetFile) - file), dr = SignOf(int(targetRank) - rank);
        if (df == 0 || dr == 0) return false;
        // The two neighbours on the bishop's other diagonal. For a bishop on (2,0) aiming at (4,2)
        // both signs are 1, which gives (3,-1), off the board, and (1,1).
        sides[0][0] = file + df, sides[0][1] = rank - dr, sides[1][0] = file - df, sides[1][1] = rank + dr;
    } else {
        return false;
    }
    for (const auto& q : sides) {
        if (!OnBoard(q[0], q[1])) continue;
        const uint8_t code = board.m_aBoard[SquareOf(q[0], q[1])];
        if (code & COLOUR_WHITE) continue;
        // An empty square at the side settles it at once: the piece is not hemmed in.
        if (!(code & COLOUR_BLACK)) return false;
        if (!board.IsSquareAttackedByBlack(uint8_t(q[0]), uint8_t(q[1])) ||
            IsPinnedToBlackKingBy(board, uint8_t(q[0]), uint8_t(q[1]), file, rank))
            return false;
    }
    return true;
}

// True means that Black may use the square: two or more of his outside pieces bear on it, or White
// has no guard to spare for it. False is returned only after a guard has been entered in `guards`,
// and callers rely on that.
bool IsBlackSquareGuardContested(TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& busy,
                                 TSmallSquareList& guards, const TSquareList& figures) {
    uint8_t black[40];
    // The list packs flags above the square number, so & 63 recovers the square. The flags are
    // dropped, which means that pinned black pieces are counted too.
    const uint8_t nb = board.ListBlackPiecesCapturingOnSquareMarkPinned(file, rank, black);
    uint8_t outside = 0;
    for (uint8_t i = 0; i < nb; ++i) {
        const uint8_t s = black[i] & 63;
        if (!busy.Contains(s) && !figures.Contains(s)) ++outside;
    }
    // Callers ask about squares their own piece can step to, so one outside capturer is usually
    // that piece; a second one is real support. This comes before the search for white guards, so
    // no guard is entered in that case.
    if (outside > 1) return true;
    uint8_t white[40];
    const uint8_t nw = board.ListWhiteAttackersOfSquareFlagged(file, rank, white);
    for (uint8_t i = 0; i < nw; ++i) {
        const uint8_t s = white[i] & 63;
        if (board.m_aBoard[s] == WHITE_KING) continue;
        // A busy guard still counts when it is flanked along its line to the square. The king is
        // skipped above, and the search ends at the first guard that fits, so at most one is added
        // per call.
        if (!busy.Contains(s) || IsWhiteLinePieceFlanked(board, FileOf(s), RankOf(s), file, rank)) {
            guards.AddUnique(s);
            return false;
        }
    }
    return true;
}

// Collects the squares on which the bishop can stand without letting White succeed. False, with
// the list untouched, means that White already mates in the present position; the caller treats
// that like a list that is too long.
bool AnalyseSeaSnakeBishop(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& squares,
                           TSmallSquareList& busy, TSmallSquareList& second, TSquareList& figures) {
    if (IsImmediateWhiteMate(board)) return false;
    const uint8_t s = SquareOf(file, rank);
    // The bishop's own square goes in first, so a two-square list has the other end of the swing
    // at index 1, where the swing rule reads it.
    squares.AddUnique(s);
    const TChessboard saved = board;
    // One try: the bishop on q; true when White then has a mate or a threat.
    auto whiteSucceeds = [&](uint8_t q) {
        TTemporaryPieceMove move(board, s, q, 0);
        const uint8_t bk = board.BlackKingSquare();
        // A try that leaves the black king attacked is no real move for Black, so it counts as a
        // white success and ends the diagonal.
        if (board.IsSquareAttackedByWhite(FileOf(bk), RankOf(bk))) return true;
        const TWhiteCheckAfterTry check(board);
        if (IsImmediateWhiteMate(board)) return true;
        // A threat counts only where the try opened it: the threatening move
        // takes the bishop on q or goes to the square it left.
        if (!board.m_pSearchContext || !TestSeaSnakeBishopThreat(board)) return false;
        // The stored move is fresh only because the threat test has just returned true; read
        // before that, it could belong to another search.
        const uint8_t to = board.m_pSearchContext->m_nMateMove.m_byTo;
        return to == q || to == s;
    };
    for (const auto& d : kDiagonal) {
        for (int f = file + d[0], r = rank + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t q = SquareOf(f, r);
            if (board.m_aBoard[q] & COLOUR_BLACK) break;
            const bool occupied = board.m_aBoard[q] != NO_PIECE;
            // A square that is not contested is left out but does not stop the walk. From 2, if 11
            // is not contested and 20 is, the list becomes 2, 20: a two-square swing that passes
            // over 11.
            if (!second.Contains(q) && IsBlackSquareGuardContested(board, uint8_t(f), uint8_t(r), busy, second, figures)) {
                if (board.m_aBoard[q] == WHITE_KING) break;
                // A white success ends the whole diagonal, so squares further out are not tried.
                if (whiteSucceeds(q)) break;
                squares.AddUnique(q);
            }
            // The bishop may capture on an occupied square but cannot go past it. `occupied` is
            // read before the tries, while the square still holds its own man.
            if (occupied) break;
        }
    }
    board = saved;
    return true;
}

TSeaSnakeRecord AnalyseSeaSnakeBlackPieces(TChessboard& board, TSeaSnakeRecord& out, uint8_t depth, TSmallSquareList& busy,
                                           TSquareList& figures, TSmallSquareList& second,
                                           TSmallSquareList& pawnTests, TSmallSquareList& moved,
                                           TSmallSquareList& figureTests, int8_t& count,
                                           bool secondPass) {
    // The record is reset before the early exits, so a caller who gets out through one of them
    // sees a default record.
    out = TSeaSnakeRecord{};
    if (!board.IsWhiteToMove()) {
        if (board.m_chBlackChecker >= 0) return out;
        // The analysis is written for White to move. After the pass the nested call finds White on
        // move and does not come back here, so the recursion is one level deep.
        TChessboard* pass = PlayBlackPass(board);
        if (!pass) return out;
        return AnalyseSeaSnakeBlackPieces(*pass, out, depth, busy, figures, second, pawnTests, moved, figureTests,
                                                count, true);
    }
    (void)secondPass;
    TSearchContext* ctx = board.m_pSearchContext;
    // In re-analysis the record stored in the context is taken over, and a piece that would
    // otherwise end the analysis is put into `moved` instead. Without a context this is simply
    // off.
    const bool reanalyse = ctx && ctx->m_bSeaSnakeReanalyse;
    TSeaSnakeRecord record{};
    const uint8_t bk = board.BlackKingSquare(), wk = board.WhiteKingSquare();
    if (reanalyse) {
        record = ctx->m_SeaSnake;
    } else if (HasBlackKingFlightFromSquare(board, FileOf(bk), RankOf(bk)) && !HasUnstoppableWhitePawnPair(board)) {
        return out;
    }
    TSeaSnakeRecord empty{};
    // Only the record is reset. Whatever has already been added to the caller's lists stays there.
    auto fail = [&]() -> TSeaSnakeRecord {
        out = empty;
        return out;
    };

    // Runs ahead of the piece loop because the contest test leaves these figures out when it
    // counts black supporters; a list still being filled would make the result depend on square
    // order.
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackFigureCode(board.m_aBoard[s]) && AnswersMoves(board, s, busy, figureTests, count)) figures.AddUnique(s);

    uint8_t pendulums = 0;
    // A piece the move test leaves open: moved in re-analysis, else the end.
    auto unanswered = [&](uint8_t s) {
        // True tells the caller to carry on, false to give up the pattern.
        if (reanalyse) {
            moved.AddUnique(s);
            return true;
        }
        return false;
    };
    // The swing rule for a bishop, rook or queen with its list of squares.
    auto takeSwing = [&](uint8_t s, const TSmallSquareList& list, bool swinging) {
        if (list.m_byCount < 2) return true;
        // Two squares make a pendulum, and so does a rook flagged as swinging, even with a longer
        // list. Fewer than two means that the piece is tied down and needs no entry.
        if (list.m_byCount == 2 || swinging) {
            if (reanalyse) {
                // During re-analysis only the piece on the recorded square may swing; another one
                // that can is noted as moved.
                if (s != record.m_bySquare1) moved.AddUnique(s);
                return true;
            }
            // The pattern allows one pendulum, so a second swinging piece ends the analysis.
            if (++pendulums > 1) return false;
            record.m_bySquare1 = s;
            record.m_bySquare2 = list.m_aSquares[1];
            return true;
        }
        if (reanalyse) {
            moved.AddUnique(s);
            return true;
        }
        return false;
    };
    // The end of the bishop, rook and queen branches: a wide list asks the
    // move test; one left square with the king away runs the region test.
    auto settleLine = [&](uint8_t s, TSmallSquareList& list, bool tooMany, auto&& rerun) {
        bool answered = false;
        if (tooMany) {
            answered = AnswersMoves(board, s, busy, figureTests, count);
            if (!answered && !unanswered(s)) {
                if (board.m_aBoard[s] != BLACK_BISHOP) return false;
                // A bishop with too many squares gets one more chance: if it has to deal with a
                // pawn about to promote, its list is cut to the pawn's promotion square and the
                // diagonals through it.
                const uint8_t pawn = FindPromotingWhitePawnNearBishop(board, s);
                if (!pawn) return false;
                KeepDiagonalOf(list, uint8_t(pawn + 8));
            }
            // Once the move test has answered the piece, its squares no longer matter. The minimum
            // keeps an empty list empty, as after a bishop walk that returned false.
            if (answered) list.m_byCount = std::min<uint8_t>(list.m_byCount, 1);
        }
        if (list.m_byCount == 1 && KingDistance(wk, s) > 1) {
            // Remembers whether the king's square was already in the list, so that the clean-up
            // takes out only what was added here.
            const bool added = !busy.Contains(wk);
            busy.AddUnique(wk);
            rerun();
            if (added) {
                for (uint8_t i = 0; i < busy.m_byCount; ++i)
                    if (busy.m_aSquares[i] == wk) {
                        // Closes the gap by moving later entries down one place; std::copy permits
                        // the overlap because the destination starts before the source.
                        std::copy(busy.m_aSquares + i + 1, busy.m_aSquares + busy.m_byCount, busy.m_aSquares + i);
                        --busy.m_byCount;
                        break;
                    }
            }
        }
        // A two-square list is not yet a pendulum. If the move test answers the piece it is cut to
        // one square, and the swing rule then leaves it alone.
        if (list.m_byCount == 2 && AnswersMoves(board, s, busy, figureTests, count)) list.m_byCount = 1;
        if (list.m_byCount == 1 && HasBlackFigureStep(board, s)) moved.AddUnique(s);
        return true;
    };

    // Pass 0 takes the pieces other than bishops, pass 1 the bishops, so the bishop walk sees the
    // guards that rooks and queens have already claimed in `second`. A rook in pass 1 gives false
    // != true and is skipped.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = board.m_aBoard[s];
            if (!(code & COLOUR_BLACK) || code == BLACK_KING) continue;
            if ((code == BLACK_BISHOP) != (pass == 1)) continue;
            if (figures.Contains(s)) continue;
            const uint8_t f = FileOf(s), r = RankOf(s);
            if (code == BLACK_PAWN) {
                uint8_t guard = NO_SQUARE;
                if (IsBlackPawnHeld(board, f, r, busy, pawnTests, guard, -1, false)) continue;
                if (reanalyse) {
                    moved.AddUnique(s);
                    continue;
                }
                // A pawn level with or above the white king, at most one file away, is let through
                // when no black piece other than the king defends it, or when its defenders are
                // all busy.
                if (r >= RankOf(wk) && std::abs(int(f) - FileOf(wk)) <= 1) {
                    uint8_t capturers[40];
                    const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(f, r, capturers);
                    bool allBusy = true;
                    for (uint8_t i = 0; i < n; ++i) allBusy = allBusy && busy.Contains(capturers[i] & 63);
                    if (n == 0 || allBusy) continue;
                }
                // `f` doubles as a square number here: file f on rank 0 is the pawn's promotion
                // square. For a pawn on 27, f is 3; square 3 is tested on this line and the loop
                // covers 19 and 11. Black pawns on the way do not stop the runner.
                bool runner = board.m_aBoard[f] == NO_PIECE;
                for (int q = s - 8; runner && q > int(f); q -= 8) runner = !board.m_aBoard[q] || board.m_aBoard[q] == BLACK_PAWN;
                // The pawn may run only if White attacks the promotion square and Black does not.
                // It then goes on the list that is tested again once the pendulum is known.
                runner = runner && board.IsSquareAttackedByWhite(f, 0) && !board.IsSquareAttackedByBlack(f, 0);
                if (!runner) return fail();
                pawnTests.AddUnique(s);
                continue;
            }
            if (code == BLACK_KNIGHT) {
                for (const auto& j : kKnightJumps) {
                    const int nf = f + j[0], nr = r + j[1];
                    if (!OnBoard(nf, nr) || (board.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK)) continue;
                    if (IsSquareCapturableByWhitePawn(board, int8_t(nf), int8_t(nr))) continue;
                    // The move test judges the knight as a whole, so it is asked once, at the
                    // first open square that no white pawn can capture on, and the loop ends
                    // there.
                    if (!AnswersMoves(board, s, busy, figureTests, count) && !unanswered(s)) return fail();
                    break;
                }
                if (!AreKnightSquaresAllBlack(board, f, r, true)) moved.AddUnique(s);
                continue;
            }
            TSmallSquareList list{};
            bool swinging = false, ok = true;
            if (code == BLACK_BISHOP) {
                const bool walked = AnalyseSeaSnakeBishop(board, f, r, list, busy, second, figures);
                // A walk that returned false leaves an empty list, so it has to be reported as too
                // many explicitly; the count alone would pass for a tied bishop.
                ok = settleLine(s, list, !walked || list.m_byCount > 2, [&] {
                    list.Clear();
                    AnalyseSeaSnakeBishop(board, f, r, list, busy, second, figures);
                });
            } else if (code == BLACK_ROOK) {
                const uint8_t exits = TestBlackRookExits(board, f, r, list, busy, second, figures);
                // Exit code 2 marks a swinging rook, which is allowed three squares instead of
                // two. Code 0 counts as too many whatever the list holds.
                swinging = exits == 2;
                const bool tooMany = exits == 0 || list.m_byCount > (swinging ? 3 : 2);
                ok = settleLine(s, list, tooMany, [&] {
                    list.Clear();
                    TestBlackRookExits(board, f, r, list, busy, second, figures);
                });
            } else {  // queen
                list.AddUnique(s);
                // Despite its name, `free` stays true while the neighbours tried keep her tied,
                // and turns false at the first one from which she can move on.
                bool free = true;
                for (int df = -1; df <= 1 && free; ++df)
                    for (int dr = -1; dr <= 1 && free; ++dr) {
                        const int nf = f + df, nr = r + dr;
                        if ((df == 0 && dr == 0) || !OnBoard(nf, nr) || (board.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK))
                            continue;
                        // The failing step may have claimed guards, so the list is put back.
                        // Guards claimed by earlier steps that held are kept.
                        const TSmallSquareList savedSecond = second;
                        if (!CanListedBlackQueenMoveAgain(board, s, SquareOf(nf, nr), list, busy, second, figures)) {
                            second = savedSecond;
                            free = false;
                        }
                    }
                // The queen's list is built above and not by a walk that could be repeated, so her
                // rerun does nothing.
                ok = settleLine(s, list, !free || list.m_byCount > 2, [] {});
            }
            if (!ok || !takeSwing(s, list, swinging)) return fail();
        }
    }

    // A black figure that could take on the pendulum square and is freed
    // when the pendulum swings cancels the pendulum.
    if (record.m_bySquare1 < 64 && record.m_bySquare2 < 64 && !board.m_aBoard[record.m_bySquare2]) {
        uint8_t capturers[40];
        const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(FileOf(record.m_bySquare1),
                                                                  RankOf(record.m_bySquare1), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t c = capturers[i] & 63;
            if (board.m_aBoard[c] <= BLACK_PAWN + 1) continue;
            bool cancels;
            {
                // The inner block brings the piece back before the record is touched. The freed
                // piece cancels the pendulum only if the swing leaves both kings out of check and
                // the move test then no longer answers it; the count from this try is thrown away.
                TTemporaryPieceMove swing(board, record.m_bySquare1, record.m_bySquare2, 0);
                int8_t ignored = 0;
                cancels = !IsEitherSideInCheck(board) && !AnswersMoves(board, c, busy, figureTests, ignored);
            }
            if (cancels) {
                // This exit comes before the moved list is handed to the context, so the context
                // keeps its earlier one.
                record.m_bySquare1 = record.m_bySquare2 = NO_SQUARE;
                out = record;
                return out;
            }
        }
    }
    if (pawnTests.m_byCount > 0 && record.m_bySquare1 < 64) {
        uint8_t guard = NO_SQUARE;
        for (uint8_t i = 0; i < pawnTests.m_byCount; ++i) {
            const uint8_t p = pawnTests.m_aSquares[i];
            TSmallSquareList blocks{};
            // The pawns let through as runners are tested again, now with the pendulum's square
            // passed in. One that is not held drops the pendulum.
            if (!IsBlackPawnHeld(board, FileOf(p), RankOf(p), busy, blocks, guard, int8_t(record.m_bySquare1), false)) {
                record.m_bySquare1 = NO_SQUARE;
                out = record;
                return out;
            }
        }
        record.m_byMoveCount = 1;  // m_bBlackPawnGuardChecked
        // `guard` is shared by the whole loop, so the record gets what it holds after the last
        // pawn. With no guard square the piece is recorded as 0.
        record.m_byReturnSquare = guard;
        record.m_byReturnPiece = guard < 64 ? board.m_aBoard[guard] : 0;
    }
    if (ctx) ctx->m_SeaSnakeMovedBlackPieces = moved;
    out = record;
    return out;
}

// ------------------------------------------------------------ white pieces

bool CanWhitePawnProgress(TChessboard& board, uint8_t square, uint8_t& flag) {
    // A false answer has two meanings: with the flag at 1 the pawn borders on the black king's
    // area, with 0 a black pawn stands ahead of it. The caller lists only the second kind as
    // fixed.
    flag = 0;
    const int f = FileOf(square), r = RankOf(square);
    for (int df : {-1, 1})
        if (OnBoard(f + df, r + 1) && (board.m_aBoard[SquareOf(f + df, r + 1)] & COLOUR_BLACK)) return true;
    const uint8_t bk = board.BlackKingSquare();
    for (int df : {-1, 1}) {
        if (!OnBoard(f + df, r + 1)) continue;
        const uint8_t q = SquareOf(f + df, r + 1);
        uint8_t capturer;
        // The square the pawn covers is next to the black king, and this search finds no white
        // piece to capture there, so the pawn is not treated as free to go.
        if (KingDistance(bk, q) == 1 && !board.FindWhiteNonKingPieceCapturingOnSquareAlt(FileOf(q), RankOf(q), &capturer)) {
            flag = 1;
            return false;
        }
    }
    // Looks along the whole file, not just one square: from 26 it reads 34, 42, 50 and 58. Only
    // black pawns stop the pawn here; other men in front are ignored.
    for (int q = square + 8; q < 64; q += 8)
        if (board.m_aBoard[q] == BLACK_PAWN) return false;
    return true;
}

bool IsBlackStalematedWithoutPiece(TChessboard& board, uint8_t square) {
    // Lifted before the pass is made, so the position after the pass lacks the piece as well. It
    // comes back at the end of the scope.
    TLiftedPiece lifted(board, square);
    if (!board.IsWhiteToMove()) return IsBlackStalemated(board);
    // White cannot pass while in check, so no stalemate is claimed then.
    if (board.m_chWhiteChecker >= 0) return false;
    TChessboard* pass = PlayWhitePass(board);
    return pass && IsBlackStalemated(*pass);
}

// Looks for a pinned black rook whose presence keeps the white king from walking to the pendulum;
// 0 means none, which is how the caller reads it.
uint8_t FindSeaSnakeBlackRook(TChessboard& board, const TSeaSnakeRecord& record) {
    if (record.m_bySquare1 >= 64 || record.m_bySquare2 >= 64 || board.m_aPieceCounts[PC_BR] == 0) return 0;
    const uint8_t bk = board.BlackKingSquare();
    // The king's own square is emptied for the count, since he would otherwise shield squares
    // behind him from white line pieces. One flight is enough to rule the pattern out.
    if (WithSquareEmptied(board, bk, [&] { return CountBlackKingFlightSquares(board); }) > 0) return 0;
    const uint8_t p = PendulumSquareNow(board, record);
    if (p >= 64) return 0;
    const uint8_t o = p == record.m_bySquare1 ? record.m_bySquare2 : record.m_bySquare1;
    for (uint8_t k = 0; k < 64; ++k) {
        if (board.m_aBoard[k] != BLACK_ROOK || !board.IsBlackPieceFrozenByPin(FileOf(k), RankOf(k))) continue;
        // The direction runs from the king to the rook; followed beyond the rook, the first man
        // met is taken as the pinner.
        const int df = SignOf(int(FileOf(k)) - FileOf(bk)), dr = SignOf(int(RankOf(k)) - RankOf(bk));
        const uint8_t pinner = FindFirstPieceOnLine(board, k, df, dr);
        if (pinner >= 64) continue;
        const bool far = KingDistance(pinner, bk) > 1;
        // Black is in check from another piece, so the tests for taking the pinner are left out.
        // What remains is that the king cannot take it, by distance or because it is defended, and
        // that the rook shuts the white king out.
        if (board.m_chBlackChecker >= 0 && uint8_t(board.m_chBlackChecker) != pinner) {
            const bool defended = WithSquareEmptied(board, bk, [&] {
                return board.IsSquareAttackedByWhiteScan(FileOf(pinner), RankOf(pinner));
            });
            if ((far || defended) && DoesBlackRookShutOutWhiteKing(board, k, p, o)) return k;
            continue;
        }
        uint8_t taker;
        if (!(far || board.IsSquareAttackedByWhite(FileOf(pinner), RankOf(pinner)))) continue;
        // A pin that Black can end by taking the pinner is no lasting one, so this rook is
        // skipped.
        if (board.FindBlackNonKingPieceCapturingOnSquare(FileOf(pinner), RankOf(pinner), &taker)) continue;
        // A pawn that just made its double step and can be taken en passant.
        if (board.m_aBoard[pinner] == WHITE_PAWN && RankOf(pinner) == 3 && !board.IsWhiteToMove() &&
            board.m_LastMove.m_byTo == pinner && board.m_LastMove.m_byFrom == pinner - 16) {
            bool enPassant = false;
            for (int d : {-1, 1}) {
                const int f = FileOf(pinner) + d;
                if (!OnBoard(f, 3) || board.m_aBoard[SquareOf(f, 3)] != BLACK_PAWN) continue;
                // The capture counts only if it does not expose the black king. After a double
                // step from 12 to 28, a black pawn on 27 or 29 would capture onto 20.
                if (!board.DoesBlackMoveExposeKing(TMove{SquareOf(f, 3), uint8_t(pinner - 8), 0, 0})) enPassant = true;
            }
            if (enPassant) continue;
        }
        if (DoesBlackRookShutOutWhiteKing(board, k, p, o)) return k;
    }
    return 0;
}

// Asks for a route twice: first with the rook's control in force, then with the squares opened by
// lifting it. True only when the first search fails and the second succeeds, so that the rook
// alone makes the difference.
bool DoesBlackRookShutOutWhiteKing(TChessboard& board, uint8_t rook, uint8_t pendulum, uint8_t other) {
    uint8_t map[64] = {};
    const uint8_t piece = board.m_aBoard[pendulum];
    auto fill = [&] {
        TLiftedPiece lifted(board, pendulum);
        for (uint8_t q = 0; q < 64; ++q) {
            // Marks are only added, so the second fill builds on the first and looks just at
            // squares still closed.
            if (map[q]) continue;
            uint8_t reacher;
            if ((board.m_aBoard[q] & COLOUR_WHITE) || board.FindBlackPieceReachingSquare(FileOf(q), RankOf(q), &reacher)) continue;
            // The pendulum piece's attacks are tested with it back in place.
            board.m_aBoard[pendulum] = piece;
            bool ok = q == pendulum || q == other || !DoesPieceAttackSquare(board, q, pendulum);
            // A square attacked from where the pendulum stands may still be open when it stands on
            // the other square. Only a square attacked from both stays closed.
            if (!ok && !board.m_aBoard[other]) {
                board.m_aBoard[other] = piece;
                board.m_aBoard[pendulum] = NO_PIECE;
                ok = !DoesPieceAttackSquare(board, q, other);
                board.m_aBoard[other] = NO_PIECE;
            }
            // Lifted again before the next square, because the reach test at the top of the loop
            // expects the pendulum to be off the board.
            board.m_aBoard[pendulum] = NO_PIECE;
            if (ok) map[q] = 1;
        }
    };
    auto hasRoute = [&] {
        uint8_t path[64];
        const uint8_t wk = board.WhiteKingSquare();
        // The king's square holds a white man, so the fill leaves it unmarked; without this the
        // route would have no starting square.
        map[wk] = 1;
        // The route search keeps to half the half-moves left itself.
        return FindPieceRoute(board, FileOf(wk), RankOf(wk), FileOf(pendulum), RankOf(pendulum), map, path, 0, nullptr,
                              -1) > 0;
    };
    fill();
    if (hasRoute()) return false;
    {
        TLiftedPiece rookLifted(board, rook);
        fill();
    }
    return hasRoute();
}

bool FindSeaSnakeBishopRoute(TChessboard& board, uint8_t bishop, uint8_t rook, const TSeaSnakeRecord& record,
                             std::vector<TSeaSnakeRoute>& routes) {
    routes.clear();
    if (board.m_aBoard[bishop] != WHITE_BISHOP) return false;
    if (!board.IsWhiteToMove()) {
        if (board.m_chBlackChecker >= 0) return false;
        TChessboard* pass = PlayBlackPass(board);
        return pass && FindSeaSnakeBishopRoute(*pass, bishop, rook, record, routes);
    }
    TMove moves[kMoveRoom];
    uint8_t n = board.GenerateWhitePieceMoves(bishop, moves);
    uint8_t placements[32];
    uint8_t count = 0;
    // The limit of 31 leaves the last of the 32 places for the bishop's present square. Captures
    // are left out: only empty destinations are taken.
    for (uint8_t i = 0; i < n && count < 31; ++i)
        if (!board.m_aBoard[moves[i].m_byTo]) placements[count++] = moves[i].m_byTo;
    placements[count++] = bishop;
    const uint8_t p = PendulumSquareNow(board, record);
    if (p >= 64) return false;
    const uint8_t o = p == record.m_bySquare1 ? record.m_bySquare2 : record.m_bySquare1;
    const uint8_t piece = board.m_aBoard[p];
    uint8_t map[64] = {};
    TSmallSquareList lists[64];
    for (auto& l : lists) l.Clear();
    const uint8_t wk = board.WhiteKingSquare();
    const uint8_t bk = board.BlackKingSquare();
    for (uint8_t i = 0; i < count; ++i) {
        TTemporaryPieceMove place(board, bishop, placements[i], 0);
        // A placement that leaves the white king attacked is not available to White, so it adds
        // nothing to the map.
        if (board.IsSquareAttackedByBlack(FileOf(wk), RankOf(wk))) continue;
        // With the king off the board, squares behind him on a line are seen as attacked, as they
        // would be once he steps along it.
        TLiftedPiece king(board, wk);
        for (uint8_t q = 0; q < 64; ++q) {
            if (board.m_aBoard[q] & COLOUR_WHITE) continue;
            const bool usable = [&] {
                // The pendulum is lifted to ask about the other black pieces alone; its own
                // attacks are weighed below, from both of its squares.
                TLiftedPiece pendulum(board, p);
                return !board.IsSquareAttackedByBlack(FileOf(q), RankOf(q));
            }();
            if (!usable) continue;
            if (q != p && q != o && o < 64 && !board.m_aBoard[o]) {
                const bool fromP = DoesPieceAttackSquare(board, q, p);
                bool fromO;
                {
                    TTemporaryPieceMove swing(board, p, o, 0);
                    fromO = DoesPieceAttackSquare(board, q, o);
                }
                // The king can wait for the pendulum to swing away, so a square is closed only
                // when it is attacked from both ends.
                if (fromP && fromO) continue;
            }
            const uint8_t held = board.m_aBoard[q];
            board.m_aBoard[q] = WHITE_KING;
            // With the king placed on q, the rook must still be frozen by its pin and the black
            // king must have no flight. The 1 for an unfrozen rook only avoids the count, since
            // the test below asks for both. What stood on q is put back first.
            const bool frozen = board.IsBlackPieceFrozenByPin(FileOf(rook), RankOf(rook));
            const uint8_t flights = frozen ? WithSquareEmptied(board, bk, [&] { return CountBlackKingFlightSquares(board); }) : 1;
            board.m_aBoard[q] = held;
            if (frozen && flights == 0) {
                // One workable bishop placement opens the square for the route; the list keeps
                // which placements those are.
                map[q] = 1;
                lists[q].AddUnique(placements[i]);
            }
        }
    }
    (void)piece;
    map[wk] = 1;
    uint8_t path[64];
    const int8_t length = FindPieceRoute(board, FileOf(wk), RankOf(wk), FileOf(record.m_bySquare1),
                                         RankOf(record.m_bySquare1), map, path, 0, nullptr, -1);
    if (length <= 0) return false;
    // One record per king step (the start square is not a step).
    for (int8_t i = 1; i < length; ++i) {
        TSeaSnakeRoute step;
        step.m_bySquare = path[i];
        step.m_BishopSquares = lists[path[i]];
        // A step that works with each collected placement puts no demand on the bishop, so its
        // list is emptied. With five placements and five entries the count goes to 0.
        if (step.m_BishopSquares.m_byCount == count) step.m_BishopSquares.m_byCount = 0;
        routes.push_back(step);
    }
    return true;
}

// Expects White to move, because the target search returns false otherwise. Pieces that already
// have a job are passed over, and each of the rest must have a target, be a pawn that is stopped,
// or be the one bishop that can be routed.
bool AnalyseSeaSnakeWhitePieces(TChessboard& board, TSeaSnakeRecord& record, const TSmallSquareList& busy,
                                const TSmallSquareList& second, TSmallSquareList& fixedPawns,
                                std::map<uint8_t, TSmallSquareList>& targets,
                                std::vector<TSeaSnakeRoute>& routes) {
    const uint8_t k = FindSeaSnakeBlackRook(board, record);
    routes.clear();
    std::map<uint8_t, TSmallSquareList> local;
    const uint8_t bk = board.BlackKingSquare();
    uint8_t routed = 0, routedSquare = NO_SQUARE;
    bool ok = true;
    for (uint8_t s = 0; s < 64 && ok; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || code == WHITE_KING) continue;
        // A white man directly in front of a black pawn is blocking it, and that counts as its
        // job.
        if (s + 8 < 64 && board.m_aBoard[s + 8] == BLACK_PAWN) continue;
        if (busy.Contains(s) || second.Contains(s)) continue;
        if (code == WHITE_KNIGHT) {
            const int df = std::abs(int(FileOf(s)) - FileOf(bk)), dr = std::abs(int(RankOf(s)) - RankOf(bk));
            // A knight within three files and three ranks of the black king is left alone, except
            // at the far corner. With the king on (6,7), a knight on (5,4) is skipped, while one
            // on (3,4), three away both ways, has to show targets.
            if (std::max(df, dr) <= 3 && !(df == 3 && dr == 3)) continue;
        }
        if (IsWhitePieceSelfBlocked(board, s)) continue;
        TSmallSquareList set{};
        if (code == WHITE_PAWN) {
            uint8_t flag = 0;
            if (CanWhitePawnProgress(board, s, flag)) {
                if (!CollectWhitePieceTargets(board, s, set)) ok = false;
                else if (set.m_byCount) local[s] = set;
            } else if (!flag) {
                fixedPawns.AddUnique(s);
            }
            continue;
        }
        if (!CollectWhitePieceTargets(board, s, set)) {
            // The route search clears `routes` on each call and refuses any piece but a bishop, so
            // a knight, rook or queen without targets ends the analysis here.
            if (k == 0 || !FindSeaSnakeBishopRoute(board, s, k, record, routes)) {
                ok = false;
                break;
            }
            ++routed;
            routedSquare = s;
        }
        if (set.m_byCount) local[s] = set;
    }
    // Copied out even when the analysis fails, so the caller's old targets are replaced in either
    // case.
    targets = local;
    // The routes describe one bishop only, so a second routed piece makes the plan invalid.
    if (!ok || routed > 1) {
        routes.clear();
        return false;
    }
    if (routed == 1) {
        record.m_byRookSquare = k;
        record.m_byRoutedWhiteSquare = routedSquare;
    } else {
        routes.clear();
    }
    return true;
}
