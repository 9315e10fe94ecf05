// The sea-snake generator's white pawn phase: captures of the listed white
// pawns rated by the pawn structure, captures of the pendulum piece, pawn
// advances the pendulum cannot punish, the return of a checking piece,
// captures of a black figure that has just moved; then the black-rook route
// and the follow-ups of a black promotion. Trial moves go to the next ply
// slots; the node's own position is left as it was.
#include <algorithm>

#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/predicates/white_captures.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/forced_mate/safe_queen_promotion.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/node_context.h"
#include "engine/mate/quicker_mate.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/predicates/white_king_route_maps.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/mate/short_mate_escapes.h"

using node_support::Context;

namespace sea_snake {

namespace {

// Named so that CanPendulumPieceCheckWhiteKing can turn the knight away explicitly; its mask test
// for rook-like movers does not do that by itself.
constexpr uint8_t kBlackKnight = COLOUR_BLACK | KIND_KNIGHT;

// Takes signed ints so that a neighbour such as f - 1 = -1 is caught before it is turned into an
// unsigned square number.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
// Off-board coordinates read as an empty square, which lets callers look at both neighbour files
// of an edge pawn without a bounds check of their own.
uint8_t At(const TChessboard& b, int f, int r) { return OnBoard(f, r) ? b.m_aBoard[SquareOf(f, r)] : uint8_t(NO_PIECE); }
// Depends on the numeric order of the piece codes: black codes below BLACK_BISHOP do not count as
// figures here.
bool IsBlackFigure(uint8_t code) { return code >= BLACK_BISHOP && IsBlackPiece(code); }
// The same idea for White, as a half-open range: it starts at the white bishop's code and stops
// before the first black code.
bool IsWhiteFigure(uint8_t code) { return code >= (COLOUR_WHITE | KIND_BISHOP) && code < COLOUR_BLACK; }

// A black pawn on (tf -+ 1, tr + 1) free to take on the target.
bool HasRecapturer(const TChessboard& b, int tf, int tr) {
    // Black pawns capture downwards, so a recapturing pawn stands one rank above the target, and
    // nothing stands above rank index 7.
    if (tr >= 7) return false;
    // For a target on e5 (4, 4) the squares looked at are d6 (3, 5) and f6 (5, 5). A pawn that
    // fails the pin test does not count as a recapturer.
    for (const int f : {tf - 1, tf + 1})
        if (At(b, f, tr + 1) == BLACK_PAWN && PassesBlackPinTest(b, SquareOf(f, tr + 1), SquareOf(tf, tr)))
            return true;
    return false;
}

// Squares strictly between two aligned squares are empty.
bool IsLineClear(const TChessboard& b, uint8_t from, uint8_t to) {
    // The walk goes one step at a time in a fixed direction and stops only on `to` or on a piece,
    // so the squares must share a rank, file or diagonal. Callers check that first; on unaligned
    // squares the walk would miss `to` and leave the board. Adjacent squares count as clear.
    const int df = SignOf(int(FileOf(to)) - int(FileOf(from))), dr = SignOf(int(RankOf(to)) - int(RankOf(from)));
    int f = FileOf(from) + df, r = RankOf(from) + dr;
    while (SquareOf(f, r) != to) {
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
        f += df;
        r += dr;
    }
    return true;
}

// The one piece strictly between two aligned squares, 255 none or several.
uint8_t SolePieceBetween(const TChessboard& b, uint8_t from, uint8_t to) {
    // Needs aligned squares for the same reason as IsLineClear: the loop has no other end than
    // reaching `to`.
    const int df = SignOf(int(FileOf(to)) - int(FileOf(from))), dr = SignOf(int(RankOf(to)) - int(RankOf(from)));
    int f = FileOf(from) + df, r = RankOf(from) + dr;
    uint8_t found = NO_SQUARE;
    int count = 0;
    while (SquareOf(f, r) != to) {
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) {
            found = SquareOf(f, r);
            ++count;
        }
        f += df;
        r += dr;
    }
    // An open line and a line with two or more blockers give the same answer, which suits both
    // uses here: a pin and a capture that opens a check each need exactly one piece in between.
    return count == 1 ? found : NO_SQUARE;
}

// A pawn changes file only when it captures, so comparing files also recognises en passant, where
// the target square is empty. The board must be the one before the move, with the pawn still on
// its starting square.
bool IsPawnCapture(const TChessboard& b, const TMove& m) {
    return b.m_aBoard[m.m_byFrom] == WHITE_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo);
}

}  // namespace

bool CanWhiteLinePieceMoveTo(const TChessboard& b, uint8_t from, uint8_t to) {
    // Rejects bad squares before the board is read with them. A black piece on the target is
    // allowed, since the move may be a capture.
    if (from > 63 || to > 63 || from == to || IsWhitePiece(b.m_aBoard[to])) return false;
    const uint8_t code = b.m_aBoard[from];
    const uint8_t kind = code & KIND_MASK;
    if (!IsWhitePiece(code) || (kind != KIND_ROOK && kind != KIND_BISHOP && kind != KIND_QUEEN)) return false;
    const int df = std::abs(int(FileOf(to)) - int(FileOf(from))), dr = std::abs(int(RankOf(to)) - int(RankOf(from)));
    const bool straight = df == 0 || dr == 0, diagonal = df == dr;
    // The kinds are tested as bits, so one expression serves rook, bishop and queen. It also
    // establishes the alignment that IsLineClear requires, which is why it must stay ahead of that
    // call.
    if (!(straight && (kind & KIND_ROOK)) && !(diagonal && (kind & KIND_BISHOP))) return false;
    return IsLineClear(b, from, to) && PassesWhitePinTest(b, from, to);
}

uint8_t MayWhitePieceCapturePendulum(const TChessboard& b, uint8_t p, uint8_t a) {
    const TSearchContext& ctx = Context(b);
    const uint8_t bk = b.BlackKingSquare();
    // A pendulum piece next to the black king is refused to all attackers, the white king
    // included, before anything else is looked at.
    if (KingDistance(p, bk) == 1) return 0;
    // An unbound king needs a target free of black attacks, and an unbound piece needs to pass the
    // pin test. An unbound piece that fails the pin test is not refused yet: it falls through to
    // the rook exception below, as bound pieces do.
    if (!ctx.m_BoundWhitePieces.Contains(a)) {
        if (a == b.WhiteKingSquare()) return b.IsSquareAttackedByBlack(FileOf(p), RankOf(p)) ? 0 : 1;
        if (PassesWhitePinTest(b, a, p)) return 1;
    }
    // A bound piece or a pinned one: only a rook that pins a black piece to
    // its king may still take, on the pin line.
    if (b.m_aBoard[a] != (COLOUR_WHITE | KIND_ROOK)) return 0;
    const bool onFile = FileOf(a) == FileOf(bk), onRank = RankOf(a) == RankOf(bk);
    if (!onFile && !onRank) return 0;
    // Exactly one piece may stand between the rook and the black king; with none or several there
    // is no pin to speak of.
    const uint8_t between = SolePieceBetween(b, a, bk);
    if (between == NO_SQUARE) return 0;
    const uint8_t code = b.m_aBoard[between];
    // The pinned piece must be black and must not carry the rook bit.
    if (!IsBlackPiece(code) || (code & KIND_ROOK)) return 0;
    // With a white rook on e1, a black king on e8 and a lone black bishop on e5, a capture on the
    // e-file passes, while one on a1 is refused because it leaves the pin line.
    if (onFile) return FileOf(p) == FileOf(bk) ? 1 : 0;
    return RankOf(p) == RankOf(bk) ? 1 : 0;
}

namespace {

// The captures on the pendulum square by the collected attackers (and, when
// `kingSafety`, a king capture only onto a square safe for it).
uint8_t AdmittedPendulumCaptures(TChessboard& b, uint8_t p, TMove* moves, bool kingSafety) {
    uint8_t attackers[64];
    // Entries of 64 and above are passed over in the loop below, so an attacker whose entry
    // carries a flag on top of its square is not admitted.
    const uint8_t na = b.ListWhiteAttackersOfSquareFlagged(FileOf(p), RankOf(p), attackers);
    TSmallSquareList admitted{};
    admitted.Clear();
    for (uint8_t i = 0; i < na; ++i)
        if (attackers[i] < 64 && MayWhitePieceCapturePendulum(b, p, attackers[i])) admitted.AddUnique(attackers[i]);
    if (admitted.m_byCount == 0) return 0;
    // The moves come from the generator and the admission list only filters them by starting
    // square, so several moves from one square share one verdict.
    const uint8_t n = GenerateWhiteCapturesOn(b, p, moves);
    // The king-safety test gets a copy, so the record kept in the search context cannot be changed
    // through it.
    TSeaSnakeRecord record = Context(b).m_SeaSnake;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        if (!admitted.Contains(moves[i].m_byFrom)) continue;
        TSmallSquareList continuations{};
        continuations.Clear();
        if (kingSafety && moves[i].m_byFrom == b.WhiteKingSquare() &&
            !IsSquareSafeForWhiteKingD(b, FileOf(p), RankOf(p), record, continuations, nullptr))
            continue;
        // Packs the surviving moves in place. `kept` never runs ahead of `i`, so no move is
        // overwritten before it has been examined.
        moves[kept++] = moves[i];
    }
    return kept;
}

}  // namespace

// Step 8.4 uses this without the king-safety search, because the caller then filters king captures
// through the region map; step 8.6 calls the helper directly with that search switched on.
uint8_t GeneratePendulumCaptures(TChessboard& b, TMove* moves) {
    uint8_t p = FindPendulumSquare(b);
    if (p > 63) {
        // When no pendulum square is found now, the piece may just have moved: if the parent had
        // it on the square the last move left, it is followed to that move's target. Otherwise
        // there is nothing to capture.
        if (b.m_pParent == nullptr || FindPendulumSquare(*b.m_pParent) != b.m_LastMove.m_byFrom) return 0;
        p = b.m_LastMove.m_byTo;
    }
    if (p > 63) return 0;
    // A negative checker means White is not in check. When some other piece gives the check,
    // taking the pendulum piece would not answer it.
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(p)) return 0;
    return AdmittedPendulumCaptures(b, p, moves, false);
}

// Serves captures and plain advances alike. It plays the pawn move on the next slot, collects the
// squares from which the pendulum piece can then give check, and returns 1 if one of them was
// guarded by the pawn before it left. A lesser finding, a check from elsewhere, is reported
// through outFlag alone.
uint8_t DoesPawnCaptureAllowPendulumCheck(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr, uint8_t p,
                                          uint8_t* outFlag, const TWhiteKingRegionEntry* region, uint8_t x) {
    *outFlag = 0;
    const uint8_t to = SquareOf(tf, tr);
    // Without a pendulum piece, or when the pawn takes that very piece, no pendulum check can
    // follow.
    if (p > 63 || to == p) return 0;
    TChessboard* child = PrepareChild(b);
    if (child == nullptr) return 0;
    // A move to the last rank is tried as a queen promotion only, and the verdict then stands for
    // the other promotion pieces too.
    TMove move{SquareOf(ff, fr), to, uint8_t(tr == 7 ? KIND_QUEEN : 0), 0};
    // A refused move also yields 0, the same as harmless, so callers test the pin themselves and
    // do not take 0 as proof that the move is legal.
    if (MakeWhiteMove(*child, move) == MOVE_REFUSED) return 0;
    const uint8_t wk = child->WhiteKingSquare();
    // A bishop attacks squares of its own colour only. From c1 (2 + 0, even) it cannot hit a king
    // on d1 (3 + 0, odd), so the replies need not be generated.
    if (Context(b).m_SeaSnake.m_byPiece == BLACK_BISHOP && ((FileOf(p) + RankOf(p)) & 1) != ((FileOf(wk) + RankOf(wk)) & 1))
        return 0;
    TMove replies[64];
    const uint8_t n = child->GenerateBlackPieceMoves(p, replies);
    TSmallSquareList checks{};
    checks.Clear();
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(*child);
        if (after == nullptr) break;
        // A negative result ends the collection with the checks found so far, zero passes over the
        // reply, and a positive one counts if White is then in check.
        const int8_t made = int8_t(MakeBlackMove(*after, replies[i], false));
        if (made < 0) break;
        if (made > 0 && after->m_chWhiteChecker >= 0) checks.AddUnique(replies[i].m_byTo);
    }
    for (uint8_t i = 0; i < checks.m_byCount; ++i) {
        const uint8_t c = checks.m_aSquares[i];
        // The square handed in as `x` is exempt: a check from there is neither flagged nor a
        // reason to refuse the move.
        if (c == x) continue;
        // A check from a square beside the king is disregarded when the region map allows the king
        // onto that square. Without a map no such allowance is made.
        if (region != nullptr && region->m_aAllowed[c] != 0 && KingDistance(wk, c) == 1) continue;
        *outFlag = 1;
        // This mark stays in the search context after the call, even if the pawn move is rejected
        // or the result is 0.
        Context(b).m_bPendulumCheckSeen = true;
        // For a pawn leaving e4 (file 4, rank 3) the squares meant are d5 and f5, the two it was
        // guarding. A check on one of them has become possible through its departure.
        if (std::abs(int(FileOf(c)) - int(ff)) == 1 && RankOf(c) == fr + 1) return 1;
    }
    // The flag may still be 1 here. Callers admit such a move but use the flag to judge the
    // captures as a group and to order the advances.
    return 0;
}

// Decides whether a white pawn next to Black's last pawn move joins the capturing list. It is kept
// out when bound, when a black pawn faces it on its own file, or when leaving would let a black
// pawn through on the file at its other side.
void AddCapturingWhitePawn(const TChessboard& b, TSmallSquareList& list, uint8_t f, uint8_t r) {
    const TSearchContext& ctx = Context(b);
    const uint8_t c = SquareOf(f, r);
    if (ctx.m_BoundWhitePieces.Contains(c)) return;
    // The first piece above the pawn, over empty squares and the white king.
    auto firstAbove = [&](int file, int from, int* rank) {
        // The white king is looked through as if its square were empty, since it can move away.
        // The search ends at rank index 6, the highest on which a pawn can stand, and `rank` is
        // written only when a piece is found.
        for (int i = from; i <= 6; ++i) {
            const uint8_t code = b.m_aBoard[SquareOf(file, i)];
            if (code == NO_PIECE || code == WHITE_KING) continue;
            *rank = i;
            return code;
        }
        return uint8_t(NO_PIECE);
    };
    int d = 0;
    if (firstAbove(f, r + 1, &d) == BLACK_PAWN) return;
    // Mirrors the file of the last move across the pawn: for a pawn on d (3) and a black pawn just
    // arrived on e (4) this gives 2 * 3 - 4 = 2, the c-file.
    const int j = 2 * int(f) - int(FileOf(b.m_LastMove.m_byTo));
    if (j >= 0 && j < 8 && r < 5 && firstAbove(j, r + 2, &d) == BLACK_PAWN) {
        bool clearBelow = true;
        // `d` is now the rank of the black pawn on the mirrored file. Its way down counts as clear
        // if the squares below hold nothing but, possibly, the white king.
        for (int i = 0; i < d && clearBelow; ++i) {
            const uint8_t s = SquareOf(j, i);
            clearBelow = s == c || b.m_aBoard[s] == NO_PIECE || b.m_aBoard[s] == WHITE_KING;
        }
        // A white pawn on a neighbouring file helps only from d - 2 or lower, where it can still
        // guard a square in front of the black pawn. With the black pawn on rank index 5, a white
        // pawn on index 3 guards index 4 and counts; one on index 4 does not.
        bool supported = false;
        for (const int nf : {j - 1, j + 1})
            for (int i = 1; i <= d - 2 && OnBoard(nf, i); ++i)
                if (SquareOf(nf, i) != c && b.m_aBoard[SquareOf(nf, i)] == WHITE_PAWN) supported = true;
        // Both conditions must hold to leave the pawn out: a free path for the black pawn and no
        // other white pawn to contest it.
        if (clearBelow && !supported) return;
    }
    list.AddUnique(c);
}

// The result has three values: 0 drops the capture, 1 admits it, and 255 admits it with a
// reservation. The caller counts the 255s, and if nothing but such captures is at hand it stores
// them and looks at advances instead.
uint8_t RateWhitePawnCapture(const TChessboard& b, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr) {
    const TSearchContext& ctx = Context(b);
    const bool blackPawns = b.m_aPieceCounts[PC_BP] > 0;
    const bool recapturer = HasRecapturer(b, tf, tr);
    // A black pawn directly in front of the capturing pawn is set free by the capture. The loop
    // below looks for another white pawn that can still stop it on its way down.
    if (At(b, pf, tr) == BLACK_PAWN) {
        // `e` is the target's file if a black pawn can recapture there, otherwise -1, which no
        // file equals.
        const int e = blackPawns && tr < 6 && recapturer ? int(tf) : -1;
        bool passed = false;
        for (int j = int(tr) - 1; j >= 1; --j) {
            int eventFile = -1;
            uint8_t capturer = NO_SQUARE;
            // Rank tr - 1 is where the capturing pawn itself stands, so it must not count as a
            // blocker of the file it is leaving.
            if (j != int(tr) - 1 && At(b, pf, j) == WHITE_PAWN)
                eventFile = pf;
            else if ((capturer = FindWhitePawnCapturingOnSquare(b, int8_t(pf), int8_t(j))) != NO_SQUARE) {
                // Several capturing pawns are enough at once; there is no single file to compare
                // with `e`.
                if (capturer == SEVERAL_SQUARES) return 255;
                eventFile = FileOf(capturer);
            }
            if (eventFile < 0) continue;
            // If Black can recapture, the first helper from the target's file is discounted, and a
            // second helper is needed. `passed` makes sure this happens once.
            if (!passed && e >= 0 && eventFile == e) {
                passed = true;
                continue;
            }
            return 255;
        }
        // No white pawn can stop the freed one. With pawns on d4 and d5 and a capture on e5, the
        // loop tries d4, d3 and d2; a white pawn on c2 able to take on d3 would have given 255.
        return 0;
    }
    // Without a recapture by a black pawn, and with no pawn set free in front, the capture carries
    // no reservation.
    if (!blackPawns || tr >= 6 || !recapturer) return 1;
    // A single possible recapturer on a forbidden square is enough to drop the capture.
    for (const int f : {int(tf) - 1, int(tf) + 1})
        if (At(b, f, tr + 1) == BLACK_PAWN && ctx.m_ForbiddenCaptureSquares.Contains(SquareOf(f, tr + 1))) return 0;
    // Another white pawn behind on the same file still holds that file after the capturing pawn
    // has left it or been taken.
    for (int j = int(pr) - 1; j >= 1; --j)
        if (At(b, pf, j) == WHITE_PAWN) return 255;
    for (const int f : {int(tf) - 1, int(tf) + 1}) {
        if (At(b, f, tr + 1) != BLACK_PAWN) continue;
        // Looks for a second black pawn on the recapturer's file, which would remain there after
        // the recapture; rank tr + 1 is skipped because that is the recapturer itself.
        for (int j = 1; j <= 6; ++j)
            if (j != int(tr) + 1 && At(b, f, j) == BLACK_PAWN) return 0;
    }
    return 255;
}

// Writes at most the passing single steps, double steps and promotions to `out` and returns their
// number. `out` may point behind moves already collected: the reordering further down touches this
// function's own entries only.
uint8_t AppendWhitePawnAdvanceCandidates(TChessboard& b, const TSmallSquareList& list, uint8_t p, TMove* out,
                                         const TWhiteKingRegionEntry* region, uint8_t x) {
    const TSearchContext& ctx = Context(b);
    uint8_t k = 0;
    for (uint8_t li = 0; li < list.m_byCount; ++li) {
        const uint8_t from = list.m_aSquares[li];
        const int f = FileOf(from), r = RankOf(from);
        if (b.m_aBoard[from] != WHITE_PAWN || r >= 7) continue;
        // A square beside the black king that the pawn would give up.
        bool skip = false;
        for (const int nf : {f - 1, f + 1}) {
            // The squares diagonally ahead are the ones the pawn guards now. If one of them
            // touches the black king, a second white piece must cover it as well, because the pawn
            // gives up that guard by advancing.
            if (!OnBoard(nf, r + 1) || KingDistance(SquareOf(nf, r + 1), b.BlackKingSquare()) != 1) continue;
            uint8_t capturers[64];
            if (b.ListWhitePiecesCapturingOnSquareMarkPinned(uint8_t(nf), uint8_t(r + 1), capturers) < 2) skip = true;
        }
        if (skip) continue;
        const uint8_t ahead = SquareOf(f, r + 1);
        if (b.m_aBoard[ahead] == NO_PIECE) {
            bool single = true;
            // From rank index 6 the pawn promotes, and no black pawn can stand two ranks further
            // up, so the pawn test is not needed.
            if (r != 6)
                for (const int nf : {f - 1, f + 1}) {
                    // A black pawn here attacks the square ahead: for e4-e5 (r = 3) these are
                    // pawns on d6 and f6, rank index 5. Once one side has failed, the other is not
                    // examined.
                    if (!single || At(b, nf, r + 2) != BLACK_PAWN) continue;
                    bool supported = false;
                    for (int i = 0; i <= r + 1; ++i)
                        if (At(b, nf, i) == WHITE_PAWN) supported = true;
                    uint8_t capturers[64];
                    // The mask with 63 below strips any flag from an entry, leaving the plain
                    // square for the lookup among the frozen pieces.
                    const uint8_t nc = b.ListBlackNonKingPiecesCapturingOnSquare(uint8_t(f), uint8_t(r + 1), capturers);
                    bool frozen = true;
                    for (uint8_t i = 0; i < nc; ++i)
                        if (!ctx.m_FrozenBlackPieces.Contains(capturers[i] & 63)) frozen = false;
                    // All three must hold for the step to survive: a white pawn can recapture on
                    // the square, a white pawn stands at or below it on the attacker's file, and
                    // none of the black pieces able to take there, king aside, is free.
                    single = IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r + 1)) && supported && frozen;
                }
            uint8_t flag = 0;
            // The trial move comes last because the pin and blocked-square tests are cheaper. If
            // it is not reached, `flag` stays 0, but then the step is not added either.
            if (single)
                single = PassesWhitePinTest(b, from, ahead) && !ctx.m_BlockedAdvanceSquares.Contains(ahead) &&
                         DoesPawnCaptureAllowPendulumCheck(b, uint8_t(f), uint8_t(r), uint8_t(f), uint8_t(r + 1), p,
                                                           &flag, region, x) == 0;
            if (single && ctx.m_ListedWhitePawns.Contains(from)) {
                // A listed pawn advances only into a square a free black
                // figure covers.
                TChessboard lifted = b;
                // Lifting the pawn from a copy lets a line piece behind it see through to the
                // square ahead; the real board stays as it is.
                lifted.m_aBoard[from] = NO_PIECE;
                uint8_t capturers[64];
                const uint8_t nc = lifted.ListBlackPiecesCapturingOnSquare(uint8_t(f), uint8_t(r + 1), capturers);
                bool freeFigure = false;
                for (uint8_t i = 0; i < nc; ++i) {
                    const uint8_t c = capturers[i] & 63;
                    if (b.m_aBoard[c] > 0x83 && !ctx.m_FrozenBlackPieces.Contains(c)) freeFigure = true;
                }
                single = freeFigure;
            }
            if (single) {
                const uint8_t first = k;
                if (r == 6) {
                    // The queen promotion is written first, so it is the one the swap below can
                    // bring to the front.
                    for (const uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT})
                        out[k++] = TMove{from, ahead, kind, 0};
                } else {
                    out[k++] = TMove{from, ahead, 0, 0};
                }
                // A step that leaves the pendulum no counted check goes to the head of the new
                // entries, and the former head takes its place. A later step of this sort
                // displaces an earlier one.
                if (first > 0 && flag == 0) std::swap(out[first], out[0]);
            }
        }
        // The double step is judged on its own and may be added even when the single step was
        // turned down, provided both squares are empty.
        if (r == 1 && b.m_aBoard[SquareOf(f, 2)] == NO_PIECE && b.m_aBoard[SquareOf(f, 3)] == NO_PIECE) {
            const uint8_t target = SquareOf(f, 3);
            bool ok = !ctx.m_BlockedAdvanceSquares.Contains(target);
            // For e2-e4, a black pawn on d4 or f4 could take en passant and one on d5 or f5 could
            // take on e4. Either rules the double step out.
            for (const int nf : {f - 1, f + 1})
                if (At(b, nf, 3) == BLACK_PAWN || At(b, nf, 4) == BLACK_PAWN) ok = false;
            uint8_t flag = 0;
            if (ok && PassesWhitePinTest(b, from, target) &&
                DoesPawnCaptureAllowPendulumCheck(b, uint8_t(f), 1, uint8_t(f), 3, p, &flag, region, x) == 0)
                out[k++] = TMove{from, target, 0, 0};
        }
    }
    return k;
}

// Scores and sorts the moves in ascending order without removing any, so the caller's count stays
// valid.
void SortWhitePawnCandidates(TChessboard& b, TMove* moves, uint8_t n) {
    for (uint8_t i = 0; i < n; ++i) {
        TMove& m = moves[i];
        TChessboard* child = PrepareChild(b);
        // The trial is made with a copy, so playing it cannot alter the entry in the list.
        TMove played = m;
        if (child == nullptr || MakeWhiteMove(*child, played) == MOVE_REFUSED) {
            // A refused move keeps its place in the list but sinks to the end, as 127 is the
            // highest score given here.
            m.m_chScore = 127;
            continue;
        }
        if (!IsPawnCapture(b, m)) {
            m.m_chScore = 0;
            continue;
        }
        const int tf = FileOf(m.m_byTo), tr = RankOf(m.m_byTo), ff = FileOf(m.m_byFrom);
        const bool recapture = tr < 6 && b.m_aPieceCounts[PC_BP] > 0 && HasRecapturer(b, tf, tr);
        auto hasBlackPawn = [&](int file) {
            if (file < 0 || file > 7) return false;
            for (int j = 1; j <= 6; ++j)
                if (At(b, file, j) == BLACK_PAWN) return true;
            return false;
        };
        // For a capture from d to e the files examined are d and, mirrored, c. `open` means that
        // neither has a black pawn which the capture could let through.
        const bool open = !hasBlackPawn(ff) && !(2 * ff - tf >= 0 && 2 * ff - tf <= 7 && hasBlackPawn(2 * ff - tf));
        // The resulting order is -15 (no recapture, open), -10 (no recapture, not open), -5
        // (recapture, open) and 0 (recapture, not open), the last level with moves that are not
        // captures.
        m.m_chScore = int8_t(recapture ? (open ? -5 : 0) : (open ? -15 : -10));
    }
    // A stable sort keeps the generation order among equal scores, so the outcome does not depend
    // on the library's sorting method.
    std::stable_sort(moves, moves + n, [](const TMove& a, const TMove& c) { return a.m_chScore < c.m_chScore; });
}

// Asks whether the piece on `p` could give check with its next move. It works from the geometry
// alone and plays no trial move.
uint8_t CanPendulumPieceCheckWhiteKing(const TChessboard& b, uint8_t p) {
    if (p > 63) return 0;
    const uint8_t code = b.m_aBoard[p];
    const uint8_t k = b.WhiteKingSquare();
    const int pf = FileOf(p), pr = RankOf(p), kf = FileOf(k), kr = RankOf(k);
    // A checking line from P, or from a square P reaches along a clear line.
    auto viaSquare = [&](int f, int r) {
        // Computed corner squares may fall outside the board, so they are checked before a square
        // number is formed.
        if (!OnBoard(f, r)) return false;
        const uint8_t m = SquareOf(f, r);
        // A white piece on the meeting square is no obstacle, since it can be captured; a black
        // one is.
        if (m == p || m == k || IsBlackPiece(b.m_aBoard[m])) return false;
        return IsLineClear(b, p, m) && IsLineClear(b, m, k) && PassesBlackPinTest(b, p, m);
    };
    auto discovered = [&]() {
        // Here the piece already shares a line with the king, and the check arises by taking the
        // one white piece that stands in between.
        const uint8_t between = SolePieceBetween(b, p, k);
        return between != NO_SQUARE && IsWhitePiece(b.m_aBoard[between]) && PassesBlackPinTest(b, p, k);
    };
    // Only ranks and files are considered in this branch. Off the king's lines there are two
    // corner squares: for a rook on a8 and a king on e1 they are a1 and e8.
    if (IsBlackPiece(code) && (code & KIND_ROOK) && code != kBlackKnight) {
        if (pf == kf || pr == kr) return discovered() ? 1 : 0;
        return viaSquare(pf, kr) || viaSquare(kf, pr) ? 1 : 0;
    }
    if (code == BLACK_BISHOP) {
        // A bishop on the other colour can never attack the king's square, so no meeting square
        // has to be sought.
        if (((pf + pr) & 1) != ((kf + kr) & 1)) return 0;
        if (std::abs(pf - kf) == std::abs(pr - kr)) return discovered() ? 1 : 0;
        // Meeting squares of a diagonal through P and one through the king.
        const int s1 = pf + pr, d1 = pf - pr, s2 = kf + kr, d2 = kf - kr;
        for (const auto& [s, d] : {std::pair{s1, d2}, std::pair{s2, d1}}) {
            if ((s + d) % 2 != 0) continue;
            if (viaSquare((s + d) / 2, (s - d) / 2)) return 1;
        }
    }
    return 0;
}

namespace {

// White to move mates within `plies` half-moves (and those left): the plain
// search up to five, else only a mate in one.
bool MatesWithin(TChessboard& b, int plies) {
    // Stops the search at the depth limit before any further slot is needed.
    if (b.m_shPliesLeft == 0 || plies < 1) return false;
    return plies >= 5 ? FindMatePlain(b) : IsMateInOne(b);
}

// White's `first` move, played on the next slot, is answered by a mate
// within `plies` half-moves in all (the move itself included) against every
// black reply.
bool ForcesMateAfter(TChessboard& b, TMove first, int plies) {
    // Three half-moves are the least that can hold White's move, Black's reply and the mating
    // move.
    if (b.m_shPliesLeft < 3 || plies < 3) return false;
    TChessboard* child = PrepareChild(b);
    if (child == nullptr || MakeWhiteMove(*child, first) == MOVE_REFUSED) return false;
    // The move and the reply use up two half-moves. A budget of 7 thus leaves 5 and the plain mate
    // search, while a budget of 3 leaves 1 and a mate in one.
    return node_support::AllRepliesLose(*child, [plies](TChessboard& next) { return MatesWithin(next, plies - 2); });
}

}  // namespace

// The standard CollectFigureCaptures applies to White's position after a black reply: a forced
// mate or a safe queen promotion will do.
bool HasWhiteStrongAnswer(TChessboard& b) { return FindMateOrSafeQueenPromotionLevel4(b); }

bool CanWhiteKingStepUpForMate(TChessboard& b) {
    const uint8_t wk = b.WhiteKingSquare();
    // Applies only to a king on the first rank, which makes every step to rank index 1 a step up.
    if (wk > 63 || RankOf(wk) != 0) return false;
    return ProbeWithMask(b, SH_SEASNAKE, 0, [wk](TChessboard& at) {
        TMove steps[16];
        // The moves are generated on the position the probe passes in, with the king square taken
        // from the node beforehand.
        const uint8_t n = at.GenerateWhiteKingMoves(FileOf(wk), RankOf(wk), steps);
        for (uint8_t i = 0; i < n; ++i)
            if (RankOf(steps[i].m_byTo) == 1 && ForcesMateAfter(at, steps[i], 7)) return true;
        return false;
    });
}

bool ProbeMateAfterPromotion(TChessboard& b, uint8_t depth, uint8_t square, uint8_t origin) {
    // Both the slots still available and the caller's depth can end the probe before any work is
    // done.
    if (b.m_shPliesLeft == 0 || depth == 0) return false;
    // The cheap test goes first, so that a mate on the board does not cost a full move list.
    if (IsMateInOne(b)) return true;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMovesOf(b, moves);
    // Taking the figure, or standing where it came from, is tried first.
    std::stable_partition(moves, moves + n, [&](const TMove& m) {
        // A square of 255 means that it is not known, and then no move is preferred. Partitioning
        // changes the order only; the remaining moves are still tried.
        return (square < 64 && m.m_byTo == square) || (origin < 64 && m.m_byTo == origin);
    });
    for (uint8_t i = 0; i < n; ++i) {
        // A stop request gives false as well, so false can mean that the search was cut short, not
        // that there is no mate.
        if (IsStopRequested(b)) return false;
        if (ForcesMateAfter(b, moves[i], depth)) return true;
    }
    return false;
}

// Replays the last `moves` half-moves and returns the one black figure that ended up away from
// where it started. The present square is in the low byte and the starting square in the high
// byte; 0xFFFF stands for none or more than one.
uint16_t FindSingleMovedBlackFigure(const TChessboard& b, int moves) {
    // Per square, where the black figure standing there started (255 none).
    uint8_t origin[64];
    std::fill(origin, origin + 64, uint8_t(NO_SQUARE));
    // Runs from the oldest move to the newest, as a figure's origin is carried along from square
    // to square.
    for (int k = moves - 1; k >= 0; --k) {
        const TChessboard* pos = Ancestor(b, k);
        if (pos == nullptr || pos->m_pParent == nullptr) continue;
        const uint8_t s = pos->m_LastMove.m_byFrom, d = pos->m_LastMove.m_byTo;
        if (s > 63 || d > 63 || s == d) continue;
        // The mover is read from the position before the move, where it still stands on its
        // starting square.
        const uint8_t mover = pos->m_pParent->m_aBoard[s];
        if (IsBlackFigure(mover)) {
            // A figure that goes a8-a5-e5 keeps a8 as its origin: a5 inherits it first, then e5.
            // The square just left is cleared so that it is not counted as a second figure.
            origin[d] = origin[s] != NO_SQUARE ? origin[s] : s;
            origin[s] = NO_SQUARE;
        } else if (IsWhitePiece(mover)) {
            // A white piece arriving here may have captured a tracked figure, so the entry must
            // go.
            origin[d] = NO_SQUARE;
        }
    }
    uint16_t found = 0xFFFF;
    for (uint8_t s = 0; s < 64; ++s) {
        // A figure that has come back to its starting square counts as not moved.
        if (origin[s] == NO_SQUARE || origin[s] == s) continue;
        if (found != 0xFFFF) return 0xFFFF;
        found = uint16_t(s | (origin[s] << 8));
    }
    return found;
}

namespace {

// The first field marks the phase as finished. A default TPhaseEnd, returned as {} elsewhere,
// tells RunPawnPhase to go on with the next step.
TPhaseEnd End(uint8_t count, uint8_t mate) { return {true, {count, mate}}; }

TPhaseEnd MateInOneOr(TChessboard& b, TMove* moves, uint8_t slot, uint8_t count) {
    if (IsMateInOneThoroughSweepingRook(b)) {
        // The mating move is picked up from the search context right after the successful test,
        // before another search can replace it. It alone is then reported.
        moves[slot] = Context(b).m_nMateMove;
        return End(1, 1);
    }
    return End(count, 0);
}

// These wrappers give the searches one common function type, which the conditional expression in
// BlackRookRoute needs to choose between two of them.
bool LookForQuickerMate9Probe(TChessboard& b) { return LookForQuickerMate9(b); }
bool LookForQuickerMate11Probe(TChessboard& b) { return LookForQuickerMate11(b); }
bool LookForQuickerMate13Probe(TChessboard& b) { return LookForQuickerMate13(b); }
bool LookForQuickerMateProbe(TChessboard& b) { return LookForQuickerMate(b); }

// 8.1: the capturing pawns W.
void CollectCapturingPawns(const TChessboard& b, TSmallSquareList& w) {
    const TSearchContext& ctx = Context(b);
    for (uint8_t i = 0; i < ctx.m_ListedWhitePawns.m_byCount; ++i) {
        uint8_t s = ctx.m_ListedWhitePawns.m_aSquares[i];
        // The list holds squares from an earlier point in the line. If the pawn is no longer
        // there, its square is traced through the moves played since, and what is found must again
        // be a white pawn.
        if (b.m_aBoard[s] != WHITE_PAWN) s = TraceSquareThroughMoveChain(b, s);
        if (s < 64 && b.m_aBoard[s] == WHITE_PAWN) w.AddUnique(s);
    }
    const uint8_t to = b.m_LastMove.m_byTo;
    // Black's last move matters only if it was made by a pawn that is still on its target square,
    // and high enough for a white pawn to stand diagonally below it.
    if (b.m_pParent == nullptr || to > 63 || b.m_aBoard[to] != BLACK_PAWN || to < 16) return;
    for (const int f : {int(FileOf(to)) - 1, int(FileOf(to)) + 1})
        if (OnBoard(f, RankOf(to) - 1) && At(b, f, RankOf(to) - 1) == WHITE_PAWN &&
            !w.Contains(SquareOf(f, RankOf(to) - 1)))
            AddCapturingWhitePawn(b, w, uint8_t(f), uint8_t(RankOf(to) - 1));
}

// 8.2, one capture toward (tf, r + 1) of the pawn on (f, r).
void TryPawnCapture(TChessboard& b, uint8_t p, const TWhiteKingRegionEntry* r0, int f, int r, int tf, TMove* moves,
                    uint8_t& n, bool& q, uint8_t& c, TPhaseEnd& end) {
    // `n` counts the moves written and `c` those rated 255. `q` stays true as long as each
    // admitted pawn capture still leaves the pendulum a counted check, and one capture without it
    // makes `q` false for good.
    const TSearchContext& ctx = Context(b);
    const uint8_t from = SquareOf(f, r), to = SquareOf(tf, r + 1);
    const uint8_t target = b.m_aBoard[to];
    const TMove& last = b.m_LastMove;
    const uint8_t promotion = r + 1 == 7 ? KIND_QUEEN : 0;
    // En passant needs the pawn on rank index 4, an empty target and Black's last move to be a
    // pawn's double step on the target file, from index 6 to 4.
    const bool enPassant = r == 4 && target == NO_PIECE && b.m_pParent != nullptr && last.m_byTo == SquareOf(tf, 4) &&
                           last.m_byFrom == SquareOf(tf, 6) && b.m_aBoard[last.m_byTo] == BLACK_PAWN;
    if (target == BLACK_PAWN || enPassant) {
        uint8_t flag = 0;
        const uint8_t rating = RateWhitePawnCapture(b, uint8_t(f), uint8_t(r), uint8_t(tf), uint8_t(r + 1));
        if (PassesWhitePinTest(b, from, to) && rating != 0 &&
            DoesPawnCaptureAllowPendulumCheck(b, uint8_t(f), uint8_t(r), uint8_t(tf), uint8_t(r + 1), p, &flag, r0,
                                              ctx.m_SeaSnake.m_bySquare2) == 0) {
            moves[n++] = TMove{from, to, promotion, 0};
            if (flag == 0) q = false;
            if (rating == 255) ++c;
        }
        return;
    }
    if (IsBlackFigure(target) && to == last.m_byTo && b.m_pParent != nullptr && PassesWhitePinTest(b, from, to) &&
        RankOf(b.BlackKingSquare()) == r + 2 && std::abs(int(FileOf(b.BlackKingSquare())) - tf) == 1) {
        // The black king stands diagonally above the target and could retake. With the pawn
        // lifted, the capture is worth trying if no other black piece attacks the square and
        // another white piece covers it, which denies it to the king.
        TChessboard lifted = b;
        lifted.m_aBoard[from] = NO_PIECE;
        if (!lifted.IsSquareAttackedByBlackExceptKing(uint8_t(tf), uint8_t(r + 1)) &&
            lifted.IsSquareAttackedByWhite(uint8_t(tf), uint8_t(r + 1))) {
            if (ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate9Probe)) {
                moves[n++] = TMove{from, to, promotion, 0};
                end = End(1, 1);
                return;
            }
            moves[n++] = TMove{from, to, promotion, 0};
            return;
        }
    }
    // With no pendulum piece on the board, a figure that has just moved and gives check may be
    // taken by a pawn without the pawn-structure rating.
    if (p > 63 && IsBlackFigure(target) && b.m_chWhiteChecker == int8_t(to) && to == last.m_byTo &&
        PassesWhitePinTest(b, from, to)) {
        for (uint8_t i = 0; i < n; ++i)
            if (moves[i].m_byFrom == from && moves[i].m_byTo == to) return;
        moves[n++] = TMove{from, to, promotion, 0};
    }
}

// 8.7: White's checking piece goes back where it came from.
TPhaseEnd ReturnOfCheckingPiece(TChessboard& b, TMove* moves) {
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = Ancestor(b, 2);
    if (p1 == nullptr || p2 == nullptr) return {};
    // Black has just replied, so the parent's last move is White's: from `f` to `t`.
    const uint8_t t = p1->m_LastMove.m_byTo, f = p1->m_LastMove.m_byFrom;
    if (t > 63 || f > 63 || t == f) return {};
    const uint8_t piece = b.m_aBoard[t];
    if (!IsWhitePiece(piece) || piece == WHITE_KING || piece == WHITE_PAWN) return {};
    // White's move must have given check and have been a capture, since `t` was occupied before
    // it, and the sea-snake heuristic must have been active at that earlier node.
    if (p1->m_chBlackChecker < 0 || p2->m_aBoard[t] == NO_PIECE || !(p2->m_nHeuristics & SH_SEASNAKE)) return {};
    // Black must have answered with the king and without taking the checking piece; otherwise
    // there is nothing to bring back.
    if (b.m_LastMove.m_byTo == t || b.m_aBoard[b.m_LastMove.m_byTo] != BLACK_KING) return {};
    moves[0] = TMove{t, f, 0, 1};
    b.m_shSearchFlags = int16_t(b.m_shSearchFlags | 0x2000);
    if ((b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && Context(b).m_bKeepKingOnEdgeStrict) {
        b.m_shBoardFlags |= 0x8000;
        // Done after the board flag has been set, since the parameters are computed from the node
        // as it then stands.
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    return End(1, 0);
}

// 8.8: captures of a black figure that has just moved.
void CollectFigureCaptures(TChessboard& b, TSavedLists& saved) {
    const uint8_t to = b.m_LastMove.m_byTo;
    if (to > 63 || !IsBlackFigure(b.m_aBoard[to])) return;
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    TMove captures[64];
    const uint8_t n = GenerateLegalWhiteMovesToSquare(b, to, captures);
    // Collection stops at 32 entries, whatever number of captures was generated.
    for (uint8_t i = 0; i < n && saved.m_byFigureCaptures < 32; ++i) {
        TChessboard* child = PrepareChild(b);
        TMove m = captures[i];
        if (child == nullptr || MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        // The stricter test decides in favour at once. The reply-by-reply check further down is a
        // second chance, open only when the record has its unstoppable pawn pair.
        if (AreOtherBlackRepliesMated(*child, &rec)) {
            saved.m_aFigureCaptures[saved.m_byFigureCaptures++] = captures[i];
            continue;
        }
        if (!rec.m_bUnstoppablePawnPair) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t nr = node_support::GenerateBlackReplies(*child, replies);
        bool hadReply = false, dropped = false;
        for (uint8_t j = 0; j < nr && !dropped; ++j) {
            TChessboard* after = PrepareChild(*child);
            if (after == nullptr) break;
            const int8_t made = int8_t(MakeBlackMove(*after, replies[j], false));
            if (made != 0) hadReply = true;
            // One played reply without a strong answer for White is enough to drop the capture,
            // and so is a trial move that fails with a negative result.
            if (made < 0 || (made > 0 && !HasWhiteStrongAnswer(*after))) dropped = true;
        }
        // If Black has no playable reply, the capture is kept only when Black is in check, which
        // separates mate from stalemate.
        if (!dropped && (hadReply || child->m_chBlackChecker >= 0))
            saved.m_aFigureCaptures[saved.m_byFigureCaptures++] = captures[i];
    }
}

// 9: the white bishop's move along the black rook's route.
TPhaseEnd BlackRookRoute(TChessboard& b, TMove* moves, TSavedLists& saved) {
    const TSearchContext& ctx = Context(b);
    const uint8_t rook = ctx.m_SeaSnake.m_byRookSquare;
    // The route holds only while the black rook still stands on its recorded square and White has
    // no check to answer.
    if (rook > 63 || b.m_aBoard[rook] != BLACK_ROOK || b.m_chWhiteChecker >= 0) return {};
    const auto& route = ctx.m_vSeaSnakeRoute;
    const uint8_t wk = b.WhiteKingSquare();
    for (size_t k = 0; k < route.size(); ++k) {
        // The white king's present square picks the route entry. Only the first match is used,
        // because the loop ends after handling it.
        if (route[k].m_byKingSquare != wk) continue;
        if (k + 1 < route.size() && route[k + 1].m_byFlag == 1) {
            const uint8_t g = route[k + 1].m_byTargetSquare;
            if (g < 64 && !IsWhitePiece(b.m_aBoard[g])) {
                TMove to[64];
                const uint8_t n = GenerateLegalWhiteMovesToSquare(b, g, to);
                for (uint8_t i = 0; i < n; ++i)
                    if (b.m_aBoard[to[i].m_byFrom] == (COLOUR_WHITE | KIND_BISHOP) &&
                        PassesWhitePinTest(b, to[i].m_byFrom, g)) {
                        // The move is stored in the saved lists first, so it remains available to
                        // the caller even when the mate search below ends the phase.
                        saved.m_RookMove = to[i];
                        saved.m_bRookMove = true;
                        break;
                    }
            }
        }
        // The search is kept for the last three entries of the route and never runs on the first
        // one. With six entries it is tried at k = 3, 4 and 5.
        if (k >= 1 && k + 3 >= route.size() &&
            ProbeWithMask(b, SH_SEASNAKE, 0,
                          b.m_shPliesLeft >= 13 ? LookForQuickerMate13Probe : LookForQuickerMateProbe))
            return End(0, 1);
        if (saved.m_bRookMove) {
            moves[0] = saved.m_RookMove;
            return End(1, 0);
        }
        break;
    }
    return {};
}

// White took a promoted piece with the move `white` plies back (its target),
// Black having promoted on that square one ply before it.
bool TookPromotedPiece(const TChessboard& b, int whitePly) {
    // For whitePly = 1 this compares the parent's last move, White's capture, with the last move
    // of the position before it, Black's promotion. Equal target squares mean that the new piece
    // was taken.
    const TChessboard* afterWhite = Ancestor(b, whitePly);
    const TChessboard* afterBlack = Ancestor(b, whitePly + 1);
    if (afterWhite == nullptr || afterBlack == nullptr || afterBlack->m_pParent == nullptr) return false;
    return afterBlack->m_LastMove.PromotionKind() != 0 && afterBlack->m_LastMove.m_byTo == afterWhite->m_LastMove.m_byTo;
}

// The white king on the first rank, a black pawn ready to promote, and a
// king step off the rank that forces mate.
bool IsSpecialWin(TChessboard& b) {
    const uint8_t wk = b.WhiteKingSquare();
    // The two cheap conditions come first, so the costly king-step search runs only when they
    // hold.
    return wk < 64 && RankOf(wk) == 0 && CountBlackPawnsAbleToPromote(b.m_aBoard) > 0 &&
           CanWhiteKingStepUpForMate(b);
}

// 10: the follow-ups after White took a promoted black piece.
TPhaseEnd PromotionFollowUps(TChessboard& b, TMove* moves) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    const TChessboard* p1 = b.m_pParent;
    if (rec.m_byMoveCount == 0 || b.m_chWhiteChecker >= 0 || p1 == nullptr) return {};
    const uint8_t t = p1->m_LastMove.m_byTo, f = p1->m_LastMove.m_byFrom;
    if (t > 63 || f > 63) return {};
    const uint8_t rs = rec.m_byReturnSquare;
    const bool tookNow = TookPromotedPiece(b, 1);
    // The recorded piece, having just taken a promoted one or done so three plies back, may go
    // home to the return square if it has a clear and legal line there.
    if (rs < 64 && t != rs && (tookNow || TookPromotedPiece(b, 3)) && b.m_aBoard[t] == rec.m_byReturnPiece &&
        CanWhiteLinePieceMoveTo(b, t, rs)) {
        // A quicker mate takes precedence over the return move; it is reported with a count of 0,
        // so `moves` holds nothing for the caller to use.
        if (ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate11Probe) || IsSpecialWin(b)) return End(0, 1);
        moves[0] = TMove{t, rs, 0, 0};
        return End(1, 0);
    }
    if (tookNow) {
        if (!IsWhiteFigure(b.m_aBoard[t])) return {};
        if (ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate11Probe) || IsSpecialWin(b)) return End(0, 1);
        // Alignment is tested first, because IsLineClear must not be called on unaligned squares.
        // This also leaves out a knight, which could not go back along a line.
        if (!AreSquaresAligned(t, f) || !IsLineClear(b, t, f)) return {};
        uint8_t target = f;
        const TChessboard* p3 = Ancestor(b, 3);
        if (TookPromotedPiece(b, 3) && p3->m_LastMove.m_byTo == f) {
            const uint8_t g = p3->m_LastMove.m_byFrom;
            // If the piece had already captured a promoted piece on `f`, coming from `g`, it goes
            // straight back to `g` when that line is open, and otherwise just to `f`.
            if (g < 64 && g != t && AreSquaresAligned(g, t) && IsLineClear(b, t, g)) target = g;
        }
        moves[0] = TMove{t, target, 0, 0};
        return End(1, 0);
    }
    // An earlier taken promotion (three or five plies back); N is the
    // position after Black's reply to that capture.
    for (const int ply : {3, 5}) {
        // The nearer capture is looked at first, and the first one found settles the matter, since
        // all paths below return.
        if (!TookPromotedPiece(b, ply)) continue;
        const TChessboard* capture = Ancestor(b, ply);
        const TChessboard* n = Ancestor(b, ply - 1);
        const uint8_t w = capture->m_LastMove.m_byFrom, u = capture->m_LastMove.m_byTo;
        // Black answered the capture with a check, so the capturing piece is simply sent back from
        // `u` to `w`, if it is still there and the way is free.
        if (n->m_chWhiteChecker >= 0) {
            if (IsWhiteFigure(b.m_aBoard[u]) && w < 64 && AreSquaresAligned(w, u) && IsLineClear(b, u, w) &&
                !IsWhitePiece(b.m_aBoard[w])) {
                moves[0] = TMove{u, w, 0, 0};
                return End(1, 0);
            }
            return {};
        }
        const uint8_t wk = b.WhiteKingSquare();
        if (RankOf(wk) == 0) return IsSpecialWin(b) ? End(0, 1) : TPhaseEnd{};
        // The remaining case needs the white king on the second rank, one file away from the
        // return square, with the recorded piece on that square and a black pawn ready to promote.
        if (RankOf(wk) != 1 || rs > 63 || std::abs(int(FileOf(wk)) - int(FileOf(rs))) != 1 ||
            CountBlackPawnsAbleToPromote(b.m_aBoard) == 0 || b.m_aBoard[rs] != rec.m_byReturnPiece)
            return {};
        // The moves from Black's reply that led to N up to the node's own.
        const uint16_t moved = FindSingleMovedBlackFigure(b, ply);
        // When no single figure is found, 0xFFFF splits into 255 and 255, and the probe then runs
        // without preferring any move.
        const uint8_t square = uint8_t(moved & 0xFF), origin = uint8_t(moved >> 8);
        if (ProbeWithMask(b, SH_SEASNAKE, 0, [&](TChessboard& at) { return ProbeMateAfterPromotion(at, 7, square, origin); }))
            return End(0, 1);
        return {};
    }
    return {};
}

}  // namespace

// Runs the steps in a fixed order and returns as soon as one has settled the node. `moves` is
// reused from one step to the next, so whatever must outlive a step is copied to `saved`. A result
// that is not ended tells the caller to carry on, using the saved lists.
TPhaseEnd RunPawnPhase(TChessboard& b, uint8_t p, TMove* moves, TSavedLists& saved) {
    TSearchContext& ctx = Context(b);
    // The pawn and capture steps look at the previous move, so a root position goes straight to
    // the rook route.
    if (b.m_pParent != nullptr) {
        TSmallSquareList w{};
        w.Clear();
        CollectCapturingPawns(b, w);
        const bool listed = ctx.m_ListedWhitePawns.m_byCount > 0;
        TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
        TWhiteKingRegionCache::TEntryPtr r0;
        // The map may be missing, and then the helpers receive a null pointer, which they accept.
        // `r0` stays in scope for as long as its raw pointer is in use.
        if (listed && cache) r0 = cache->Get(b, ctx.m_SeaSnake.m_bySquare1, ctx.m_SeaSnake.m_bySquare2);
        const uint8_t x = ctx.m_SeaSnake.m_bySquare2;
        bool goToAdvances = false;
        if (listed) {
            uint8_t n = 0, c = 0;
            bool q = true;
            TPhaseEnd end{};
            for (uint8_t i = 0; i < w.m_byCount && !end.m_bEnded; ++i) {
                const int f = FileOf(w.m_aSquares[i]), r = RankOf(w.m_aSquares[i]);
                // A pawn on the last rank would have no square to capture on.
                if (r >= 7) continue;
                if (f > 0) TryPawnCapture(b, p, r0.get(), f, r, f - 1, moves, n, q, c, end);
                if (f < 7 && !end.m_bEnded) TryPawnCapture(b, p, r0.get(), f, r, f + 1, moves, n, q, c, end);
            }
            if (end.m_bEnded) return end;
            if (n > 0) {
                // 8.3
                if (IsMateInOneThoroughSweepingRook(b)) {
                    moves[n] = ctx.m_nMateMove;
                    return End(1, 1);
                }
                if (n >= 2) SortWhitePawnCandidates(b, moves, n);
                // Advances and king moves join the captures when all of these still allow a
                // counted pendulum check, or when at least one of them was rated 255.
                if (q || c > 0) {
                    n = uint8_t(n + AppendWhitePawnAdvanceCandidates(b, w, p, moves + n, r0.get(), x));
                    n = uint8_t(n + b.GenerateWhiteKingMoves(b.m_byWhiteKingFile, b.m_byWhiteKingRank, moves + n));
                }
                // Holds only if each move is a capture rated 255 and nothing was appended. Two
                // such captures alone (c = 2, n = 2) are saved for later; one added king move
                // makes n = 3, and the whole list is returned.
                if (c >= n) {
                    const uint8_t keep = std::min<uint8_t>(n, 64);
                    std::copy(moves, moves + keep, saved.m_aCaptures);
                    saved.m_byCaptures = keep;
                    goToAdvances = true;
                } else {
                    // Here some capture shuts out the pendulum check and none carries a
                    // reservation, so king captures are enough as company.
                    if (!q && c == 0)
                        n = uint8_t(n + GenerateWhiteKingCaptures(b, b.m_byWhiteKingFile, b.m_byWhiteKingRank, moves + n));
                    return End(n, 0);
                }
            } else {
                // 8.4
                uint8_t np = GeneratePendulumCaptures(b, moves);
                if (np > 0) {
                    const TChessboard* parent = b.m_pParent;
                    // The piece that Black's last move captured, read from the board before that
                    // move. If it was a white figure, the region map is built when it is not there
                    // yet; otherwise only an existing one is used.
                    const uint8_t taken = parent->m_aBoard[b.m_LastMove.m_byTo];
                    TWhiteKingRegionCache::TEntryPtr region;
                    if (cache)
                        region = IsWhiteFigure(taken)
                                     ? cache->GetOrBuild(b, ctx.m_SeaSnake.m_bySquare1, ctx.m_SeaSnake.m_bySquare2)
                                     : cache->Get(b, ctx.m_SeaSnake.m_bySquare1, ctx.m_SeaSnake.m_bySquare2);
                    if (region) {
                        uint8_t kept = 0;
                        // The map restricts king captures alone; the other pieces' captures pass
                        // unchanged.
                        for (uint8_t i = 0; i < np; ++i)
                            if (moves[i].m_byFrom != b.WhiteKingSquare() || region->m_aAllowed[moves[i].m_byTo] > 0)
                                moves[kept++] = moves[i];
                        np = kept;
                    }
                    if (np > 0) return MateInOneOr(b, moves, 0, np);
                }
                goToAdvances = true;
            }
            if (goToAdvances) {
                // 8.5
                const uint8_t a = AppendWhitePawnAdvanceCandidates(b, w, p, moves, r0.get(), x);
                if (a > 0) {
                    if (IsMateInOneThoroughSweepingRook(b)) {
                        moves[0] = ctx.m_nMateMove;
                        return End(1, 1);
                    }
                    for (uint8_t i = 0; i < a && b.m_aPieceCounts[PC_BP] > 0; ++i) {
                        const TMove& m = moves[i];
                        // Moves from the seventh rank are promotions, with no black pawn above
                        // them that could capture.
                        if (m.m_byFrom >= 48) continue;
                        const int tf = FileOf(m.m_byTo), tr = RankOf(m.m_byTo);
                        bool attacked = false;
                        for (const int nf : {tf - 1, tf + 1})
                            if (At(b, nf, tr + 1) == BLACK_PAWN &&
                                PassesBlackPinTest(b, SquareOf(nf, tr + 1), m.m_byTo))
                                attacked = true;
                        // One advance that offers the pawn to an unpinned black pawn, without a
                        // white pawn to recapture and with the figures below untrapped, makes the
                        // phase return all the advances at once.
                        if (attacked && !IsSquareCapturableByWhitePawn(b, int8_t(tf), int8_t(tr)) &&
                            AreWhiteFiguresBelowSquareUntrapped(b, uint8_t(tf), uint8_t(tr)))
                            return End(a, 0);
                    }
                    // Otherwise the advances are only put aside, and the following steps may use
                    // `moves` again.
                    std::copy(moves, moves + std::min<uint8_t>(a, 64), saved.m_aAdvances);
                    saved.m_byAdvances = std::min<uint8_t>(a, 64);
                }
            }
        }
        // 8.6
        if (p < 64 && (b.m_chWhiteChecker < 0 || b.m_chWhiteChecker == int8_t(p))) {
            // King captures go through the full safety search here, since no region map is applied
            // to them in this step.
            const uint8_t n = AdmittedPendulumCaptures(b, p, moves, true);
            if (n > 0) return End(n, 0);
        }
        // 8.7
        if (const TPhaseEnd end = ReturnOfCheckingPiece(b, moves); end.m_bEnded) return end;
        // 8.8
        CollectFigureCaptures(b, saved);
    }
    // 9
    if (const TPhaseEnd end = BlackRookRoute(b, moves, saved); end.m_bEnded) return end;
    // 10
    return PromotionFollowUps(b, moves);
}

}  // namespace sea_snake
