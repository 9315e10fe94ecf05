// Position tests of the candidate analysis.
#include "engine/analysis/candidate_analysis_predicates.h"

#include "engine/predicates/black_guards.h"
#include "engine/predicates/black_mobility.h"
#include "engine/predicates/detail/check_lists.h"
#include "engine/predicates/detail/free_to_capture.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "engine/predicates/white_legal_steps.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }
// The loops keep the generators' counts in a byte, so 256 entries cover the largest count they can
// hold (255).
constexpr int kTrialMoveRoom = 256;
// No bounds test here: callers step with a range check or call OnBoard first, because a file of 8
// would silently read the next rank.
uint8_t At(const TChessboard& b, int f, int r) { return b.m_aBoard[r * 8 + f]; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
// Rook or queen of either colour.
bool IsStraightSlider(uint8_t code) { return code != NO_PIECE && (code & KIND_ROOK) != 0 && (code & KIND_KNIGHT) == 0; }
// A square holding no black piece (on the board).
bool IsFreeForBlack(const TChessboard& b, int f, int r) { return OnBoard(f, r) && !IsBlack(At(b, f, r)); }

bool IsSameLine(uint8_t a, uint8_t b) { return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b); }

// The rook or queen on `s` stands next to the black king or reaches a square
// next to it along its file (when within one file of the king) or else its
// rank (when within one rank).
bool ReachesBlackKingZone(const TChessboard& b, uint8_t s) {
    const uint8_t k = b.BlackKingSquare();
    // A slider already beside the king needs no line. This also means that further down at most
    // one of the two distances (file, rank) is within one, so trying the file first never hides a
    // rank walk.
    if (KingDistance(s, k) <= 1) return true;
    const int kf = FileOf(k), kr = RankOf(k), f = FileOf(s), r = RankOf(s);
    auto walk = [&](bool alongFile) {
        const int start = alongFile ? r : f, target = alongFile ? kr : kf, step = SignOf(target - start);
        if (step == 0) return false;
        for (int v = start + step; v >= 0 && v < 8; v += step) {
            // Tested before the occupancy test, so a square beside the king counts even when a man
            // stands on it. With the king on e8 and a rook on d1, d2 to d6 must be empty, but d7
            // may be occupied.
            if (Abs(v - target) <= 1) return true;
            if ((alongFile ? At(b, f, v) : At(b, v, r)) != NO_PIECE) return false;
        }
        return false;
    };
    if (Abs(f - kf) <= 1) return walk(true);
    if (Abs(r - kr) <= 1) return walk(false);
    return false;
}

// A rook or queen of White at (f, r) on the board, else -1.
int WhiteStraightSliderAt(const TChessboard& b, int f, int r) {
    const uint8_t code = At(b, f, r);
    return IsWhite(code) && IsStraightSlider(code) ? r * 8 + f : -1;
}

}  // namespace

namespace {

// The checker on `to` is not simply lost: no black man but the king attacks
// it, and next to the black king White guards it.
bool IsCheckerSafe(const TChessboard& after, uint8_t to) {
    // The king is left out here because he can take only an adjacent checker, and then only an
    // unguarded one; the next line covers that case.
    if (after.IsSquareAttackedByBlackExceptKing(FileOf(to), RankOf(to))) return false;
    return KingDistance(to, after.BlackKingSquare()) != 1 || after.IsSquareAttackedByWhite(FileOf(to), RankOf(to));
}

// The checking moves of the white piece on `square` (direct checks of its
// kind, castling for the king, discovered checks except along the piece's
// own kind of line), each made on the next ply slot: true at the first that
// `accept` takes. With Black to move Black passes first.
template <class Accept>
bool AnyCheckingMoveOfPiece(TChessboard& b, uint8_t square, Accept&& accept) {
    // A pass is possible only when Black is not in check, since passing would leave the king en
    // prise. The passed position has White to move, so the recursion goes one level deep and the
    // trial moves land one slot further down.
    if (!b.IsWhiteToMove()) {
        if (b.m_chBlackChecker >= 0) return false;
        TChessboard* pass = PlayBlackPass(b);
        return pass != nullptr && AnyCheckingMoveOfPiece(*pass, square, accept);
    }
    const uint8_t code = b.m_aBoard[square];
    if (!IsWhite(code)) return false;
    const uint8_t kind = code & KIND_MASK;
    const uint8_t king = b.BlackKingSquare();
    // The lines on which the piece's own move cannot uncover a check: its
    // own kind of line (and every line for the queen).
    const bool ownLine = kind == KIND_QUEEN || (kind == KIND_BISHOP && AreSquaresAligned(square, king) && !IsSameLine(square, king)) ||
                         (kind == KIND_ROOK && IsSameLine(square, king));
    TMove moves[kTrialMoveRoom];
    // Every generated move is played and kept only if Black is then in check. The child slot is
    // reused by the next move, so `accept` must finish with the position before it returns.
    const uint8_t n = b.GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], made);
        if (!after || after->m_chBlackChecker < 0) continue;
        const bool direct = DoesPieceAttackSquare(*after, king, moves[i].m_byTo);
        // An indirect check counts for the king (castling) and for a piece off its own kind of
        // line. With rooks on e1 and e4 and the black king on e8, Ra4 uncovers the e1 rook but is
        // not counted: e4 shares the king's file, so ownLine is set, and a4 does not attack e8.
        if ((direct || kind == KIND_KING || !ownLine) && accept(*after, moves[i])) return true;
    }
    return false;
}

}  // namespace

namespace {

// The white line piece on `square` aims at the black king through exactly
// one white man that can step out of the line and so give a discovered
// check: a pawn on the king's file only by a capture (its push stays on the
// file), the king only onto a free square off the line.
bool CanNeighbourUnmaskCheck(TChessboard& b, uint8_t square) {
    const uint8_t code = b.m_aBoard[square];
    const uint8_t king = b.BlackKingSquare();
    if (!IsWhite(code) || !AreSquaresAligned(square, king)) return false;
    const bool straight = IsSameLine(square, king);
    // The piece must move along this kind of line: the rook bit for a file or rank, the bishop bit
    // for a diagonal. The queen passes both tests, and codes with the knight bit are excluded.
    if (!(code & (straight ? KIND_ROOK : KIND_BISHOP)) || (code & KIND_KNIGHT)) return false;
    const int df = SignOf(int(FileOf(square)) - int(FileOf(king))), dr = SignOf(int(RankOf(square)) - int(RankOf(king)));
    int between = -1;
    // The walk runs from the king outwards to the line piece. It surely arrives there, because the
    // two squares were found to be aligned above.
    for (int f = FileOf(king) + df, r = RankOf(king) + dr; r * 8 + f != square; f += df, r += dr) {
        if (At(b, f, r) == NO_PIECE) continue;
        if (between >= 0) return false;  // two men: no single step uncovers the line
        between = r * 8 + f;
    }
    // With no man between there is nothing to unmask, and a black blocker cannot be moved by
    // White. A pinned white blocker without a legal move fails here too.
    if (between < 0 || !IsWhite(b.m_aBoard[between]) || !CanWhitePieceOnSquareMoveLegally(b, uint8_t(between)))
        return false;
    const int pf = between & 7, pr = between >> 3;
    // On the king's file the line is the file itself. With a rook on e1, a pawn on e4 and the king
    // on e8, e5 leaves the file closed while a capture on d5 or f5 opens it, so only captures onto
    // black men are tried, each checked against pins.
    if (b.m_aBoard[between] == WHITE_PAWN && pf == FileOf(king)) {
        for (int cf : {pf - 1, pf + 1}) {
            if (!OnBoard(cf, pr + 1) || !IsBlack(At(b, cf, pr + 1))) continue;
            if (IsMovePinLegal<Side::White>(b, between, (pr + 1) * 8 + cf)) return true;
        }
        return false;
    }
    if (b.m_aBoard[between] == WHITE_KING) {
        // The king is lifted while his target squares are tested; otherwise he would shield the
        // squares behind him from a black line piece that attacks through his present square.
        return WithSquareEmptied(b, uint8_t(between), [&] {
            for (int nf = -1; nf <= 1; ++nf)
                for (int nr = -1; nr <= 1; ++nr) {
                    // Both directions along the line are skipped. With a rook on e1, the white
                    // king on e4 and the black king on e8, e3 and e5 would keep the file closed.
                    if ((!nf && !nr) || (nf == df && nr == dr) || (nf == -df && nr == -dr)) continue;
                    const int f = pf + nf, r = pr + nr;
                    if (OnBoard(f, r) && !IsWhite(At(b, f, r)) && !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                        return true;
                }
            return false;
        });
    }
    return true;
}

}  // namespace

// Adds to the piece's own checking moves the case where the piece stays put and a white man in
// front of it steps aside. The pass is made here so that both tests see the same position with
// White to move.
bool CanWhitePieceGiveCheck(TChessboard& b, uint8_t square) {
    if (!b.IsWhiteToMove()) {
        if (b.m_chBlackChecker >= 0) return false;
        TChessboard* pass = PlayBlackPass(b);
        return pass != nullptr && CanWhitePieceGiveCheck(*pass, square);
    }
    return AnyCheckingMoveOfPiece(b, square, [](TChessboard&, const TMove&) { return true; }) ||
           CanNeighbourUnmaskCheck(b, square);
}

// True when the piece has a checking move after which it cannot simply be taken. The square
// examined is the one the piece moved to, also when the check comes from another piece uncovered
// by the move.
bool EvaluateMovesOnCopies(TChessboard& b, uint8_t square) {
    return AnyCheckingMoveOfPiece(b, square, [](TChessboard& after, const TMove& m) { return IsCheckerSafe(after, m.m_byTo); });
}

bool CanWhitePieceGiveSafeCheck(TChessboard& b, uint8_t square) {
    // With Black to move only the check itself is asked, after a pass.
    const bool afterPass = !b.IsWhiteToMove();
    TChessboard* w = &b;
    // The pass is made inside the condition: the checker test comes first, so no pass is tried
    // while Black is in check, and a failed pass ends the test before `w` is read.
    if (afterPass && (b.m_chBlackChecker >= 0 || (w = PlayBlackPass(b)) == nullptr)) return false;
    if (!IsWhite(w->m_aBoard[square])) return false;
    TMove checks[WHITE_CHECKS_ROOM];
    const unsigned n = AppendWhiteChecksOfPiece(*w, square, checks, 0, WHITE_CHECKS_ROOM);
    for (unsigned i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(*w, checks[i], made);
        if (!after || after->m_chBlackChecker < 0) continue;
        // Black's possible capture of the checker matters only when White was really to move;
        // after a pass any confirmed check is enough.
        if (afterPass || !IsWhiteCheckerTaken(*after, checks[i].m_byTo)) return true;
    }
    return false;
}

// The black move is made on the child slot, and the white piece must still stand on its square,
// since the move may have taken it. White is then to move, so the safe-check test runs without a
// pass.
bool KeepsWhitePieceThreatAfterBlackMove(TChessboard& b, uint8_t square, TMove move) {
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::Black>(b, move, made);
    return after != nullptr && IsWhite(after->m_aBoard[square]) && EvaluateMovesOnCopies(*after, square);
}

bool HasUsefulMoveForBlackPiece(TChessboard& b, uint8_t square) {
    // The question needs Black to move. If White is not in check he passes. If he is, a pass would
    // be illegal, so his evasions are tried instead, and one that leaves the piece a useful move
    // is enough.
    if (b.IsWhiteToMove()) {
        if (b.m_chWhiteChecker < 0) {
            TChessboard* pass = PlayWhitePass(b);
            return pass != nullptr && HasUsefulMoveForBlackPiece(*pass, square);
        }
        TMove evasions[kTrialMoveRoom];
        const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t made;
            TChessboard* after = PlayOnChild<Side::White>(b, evasions[i], made);
            // The evasion may have captured the very piece that is asked about, so its square must
            // still hold a black man.
            if (after && IsBlack(after->m_aBoard[square]) && HasUsefulMoveForBlackPiece(*after, square)) return true;
        }
        return false;
    }
    return HasUsefulBlackPieceMove(b, square, false);
}

bool HasBlackPawnNextToKingWithUsefulMove(TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r) || At(b, f, r) != BLACK_PAWN) continue;
            if (HasUsefulMoveForBlackPiece(b, uint8_t(r * 8 + f))) return true;
        }
    return false;
}

namespace {

// The first of the listed SH_DONTLETFIGUREUNBLOCK figures whose board square
// `match` takes and whose context square is in the context's aux list, -1
// none.
template <class Match>
int FindAuxDLFUSlot(const TChessboard& b, Match&& match) {
    const TSearchContext* ctx = b.m_pSearchContext;
    if (!ctx) return -1;
    // Slot i links two parallel lists: the board's list says where the figure stands in this
    // position, the context's list holds the square looked up in the aux list. A slot with board
    // square 0xFF is skipped, and at most eight slots are read.
    for (uint8_t i = 0; i < ctx->m_byDLFUCount && i < 8; ++i) {
        const uint8_t own = b.m_aDLFUBoardSquares[i];
        if (own != 0xFF && match(own) && ctx->m_lstAuxSquares.Contains(ctx->m_aDLFUSquares[i])) return i;
    }
    return -1;
}

}  // namespace

bool IsAuxDLFUSquareNearUnattacked(const TChessboard& b, uint8_t square) {
    return FindAuxDLFUSlot(b, [&](uint8_t own) {
               return KingDistance(own, square) <= 1 && !b.IsSquareAttackedByBlack(FileOf(own), RankOf(own));
           }) >= 0;
}

bool IsDLFUSquareInAuxList(const TChessboard& b, uint8_t square) {
    // Only the first slot on the square counts.
    const TSearchContext* ctx = b.m_pSearchContext;
    if (!ctx) return false;
    // Unlike FindAuxDLFUSlot, the search stops at the first slot on the square even when the aux
    // list lacks it; a later duplicate is not consulted.
    for (uint8_t i = 0; i < ctx->m_byDLFUCount && i < 8; ++i)
        if (b.m_aDLFUBoardSquares[i] == square) return ctx->m_lstAuxSquares.Contains(ctx->m_aDLFUSquares[i]);
    return false;
}

// The white move must leave `target` attacked and its own piece not simply lost, and both the
// piece and the attack must survive every legal evasion. If Black has no evasion, the loop finds
// no objection and the result is true.
bool KeepsSquareAttackedAfterCheck(TChessboard& b, uint8_t target, const TMove& move) {
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::White>(b, move, made);
    if (!after) return false;
    const uint8_t to = move.m_byTo;
    if (!after->IsSquareAttackedByWhite(FileOf(target), RankOf(target))) return false;
    if (!IsCheckerSafe(*after, to)) return false;
    TMove evasions[kTrialMoveRoom];
    const uint8_t n = after->GenerateBlackCheckEvasions(evasions);
    // Read after the move, so that a promoted pawn is compared as the piece it became. A capture
    // on `to` puts another code there and fails the comparison below.
    const uint8_t piece = after->m_aBoard[to];
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* reply = PlayOnChild<Side::Black>(*after, evasions[i], made);
        if (!reply) continue;
        if (reply->m_aBoard[to] != piece || !reply->IsSquareAttackedByWhite(FileOf(target), RankOf(target))) return false;
    }
    return true;
}

bool HasSafeCheckingCapture(TChessboard& b, int8_t target) {
    TMove checks[WHITE_CHECKS_ROOM];
    uint8_t n = GenerateWhiteChecks(b, checks);
    n = b.FilterLegalWhiteMoves(checks, n);
    const uint8_t king = b.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = checks[i];
        const uint8_t from = m.m_byFrom, to = m.m_byTo;
        // The destination itself must hold a black man, so quiet checks are skipped.
        if (!IsBlack(b.m_aBoard[to])) continue;
        bool safe;
        if (b.m_aBoard[from] == WHITE_KING) {
            // The king is lifted so that his own body does not hide a line attack on the square he
            // captures on.
            safe = !WithSquareEmptied(b, from, [&] { return b.IsSquareAttackedByBlack(FileOf(to), RankOf(to)); });
        } else {
            uint8_t attackers[32];
            // With the capturer lifted, lines through its old square count for Black as well.
            // Beside the black king at least two white attackers must be listed, because the
            // capturer is one of them: a lone rook taking on f7 next to a king on g8 gives 1 and
            // could be taken.
            safe = IsWhitePieceFreeToCapture(b, from, to) &&
                   !WithSquareEmptied(b, from, [&] { return b.IsSquareAttackedByBlackExceptKing(FileOf(to), RankOf(to)); }) &&
                   (KingDistance(to, king) != 1 || b.ListWhiteAttackersOfSquareFlagged(FileOf(to), RankOf(to), attackers) >= 2);
        }
        if (!safe) continue;
        // A target of -1 accepts any such capture. Otherwise the capture must land on the target,
        // or the target must stay attacked through all of Black's evasions.
        if (target == -1 || to == uint8_t(target) || KeepsSquareAttackedAfterCheck(b, uint8_t(target), m)) return true;
    }
    return false;
}

bool CanBlackPieceStepNextToKing(const TChessboard& b, uint8_t f, uint8_t r) {
    const uint8_t code = At(b, f, r);
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const uint8_t king = b.BlackKingSquare();
    if (code == BLACK_KNIGHT) {
        const int fd = Abs(f - kf), rd = Abs(r - kr);
        // A quick way out: a jump covers at most two lines, so from distance 4 the knight stays at
        // least 2 away. From 3 files and 3 ranks away one of the two shrinks by only 1, to 2,
        // which is still too far.
        if (KingDistance(SquareOf(f, r), king) >= 4 || (fd >= 3 && rd >= 3)) return false;
        static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : kJumps) {
            const int x = f + j[0], y = r + j[1];
            if (IsFreeForBlack(b, x, y) && KingDistance(SquareOf(unsigned(x), unsigned(y)), king) <= 1) return true;
        }
        return false;
    }
    if (!IsBlack(code)) return false;
    const uint8_t kind = code & KIND_MASK;
    // The walk along a line towards the king's line: the first free square
    // within one line of it counts; an occupied square ends the walk.
    auto walk = [&](bool alongFile) {
        const int start = alongFile ? r : f, target = alongFile ? kr : kf, step = SignOf(target - start);
        if (step == 0) return false;
        for (int v = start + step; v >= 0 && v < 8; v += step) {
            const int x = alongFile ? f : v, y = alongFile ? v : r;
            // A white man on the square does not spoil it, since Black may capture there; that is
            // why this comes before the occupancy test.
            if (Abs(v - target) <= 1 && IsFreeForBlack(b, x, y)) return true;
            if (At(b, x, y) != NO_PIECE) return false;
        }
        return false;
    };
    if (kind == KIND_ROOK || kind == KIND_QUEEN) {
        if (Abs(f - kf) <= 1) {
            // The piece already stands beside the king. On his file or rank this counts at once;
            // diagonally one of the two shared neighbours must be free. For a king on g8 and a
            // rook on f7 these are f8 and g7.
            if (Abs(r - kr) <= 1 && (r == kr || f == kf || IsFreeForBlack(b, f, kr) || IsFreeForBlack(b, kf, r))) return true;
            if (walk(true)) return true;
        }
        if (Abs(r - kr) <= 1 && walk(false)) return true;
        if (kind == KIND_ROOK) return false;
    }
    if (kind != KIND_BISHOP && kind != KIND_QUEEN) return false;
    // On the king's file a bishop gets beside him only from one or two ranks away, with a single
    // diagonal step towards his side: from e6 with the king on e8 the squares are d7 and f7, from
    // e7 they are d8 and f8.
    if (f == kf) {
        if (Abs(r - kr) > 2) return false;
        const int h = SignOf(kr - r);
        return IsFreeForBlack(b, f - 1, r + h) || IsFreeForBlack(b, f + 1, r + h);
    }
    if (r == kr) {
        if (Abs(f - kf) > 2) return false;
        const int g = SignOf(kf - f);
        return IsFreeForBlack(b, f + g, r - 1) || IsFreeForBlack(b, f + g, r + 1);
    }
    // Off the king's lines only the diagonal pointing towards him is walked. From c5 with the king
    // on g8 it runs d6, e7, f8; f8 is the first square beside him, so d6 and e7 must be empty.
    const int df = SignOf(kf - f), dr = SignOf(kr - r);
    for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
        if (KingDistance(SquareOf(unsigned(x), unsigned(y)), king) <= 1 && IsFreeForBlack(b, x, y)) return true;
        if (At(b, x, y) != NO_PIECE) return false;
    }
    return false;
}

bool CanFileMoveAttackFigureNextToBlackKing(const TChessboard& b, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    // The slide has to start at least two files from the king. He therefore cannot take on that
    // file himself, which is why only the other black pieces are asked about below.
    if (Abs(f - kf) <= 1) return false;
    const int step = SignOf(kr - r), g = SignOf(kf - f);
    if (step == 0) return false;
    for (int y = r + step; y >= 0 && y < 8; y += step) {
        uint8_t capturer = 0;
        if (Abs(y - kr) <= 1 && !IsWhite(At(b, f, y)) &&
            !b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(y), &capturer)) {
            // From the stopping square the rank is scanned towards the king, and the first man met
            // decides. With the king on g8 and a slide from a1 to a7, a black bishop on f7 counts
            // if b7 to e7 are empty.
            for (int x = f + g; x >= 0 && x < 8; x += g) {
                const uint8_t code = At(b, x, y);
                if (code == NO_PIECE) continue;
                if (Abs(x - kf) <= 1 && IsBlack(code) && code >= BLACK_BISHOP) return true;
                break;
            }
        }
        // The break follows the test, so capturing a black man on the file is still considered
        // before the slide ends.
        if (At(b, f, y) != NO_PIECE) break;
    }
    return false;
}

bool IsLineBetweenOnlyRooks(const TChessboard& b, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) {
    if (f1 != f2 && r1 != r2) return false;
    // The colour on the first square decides which rooks and queens between count as foreign: at
    // most one of those is allowed, while own ones are unlimited. If that square is empty, every
    // one of them counts as foreign.
    const uint8_t colour = At(b, f1, r1) & (COLOUR_WHITE | COLOUR_BLACK);
    const int df = SignOf(f2 - f1), dr = SignOf(r2 - r1);
    int others = 0;
    for (int x = f1 + df, y = r1 + dr; x != f2 || y != r2; x += df, y += dr) {
        const uint8_t code = At(b, x, y);
        if (code == NO_PIECE) continue;
        if (!IsStraightSlider(code)) return false;
        if ((code & (COLOUR_WHITE | COLOUR_BLACK)) != colour && ++others > 1) return false;
    }
    return true;
}

// The result is a bit set. The rank gives 1, plus 4 with a white rook or queen on it; the file
// gives 2, plus 8 likewise. For that piece, 16 (rank) and 32 (file) mean Black attacks it, 64 and
// 128 that it reaches the king's zone. A rank piece under attack and an unattacked file piece,
// neither near the king, give 5 + 16 + 10 = 31.
uint8_t ClassifyRookLinesThroughSquare(TChessboard& b, uint8_t f, uint8_t r) {
    const uint8_t S = SquareOf(f, r);
    const uint8_t king = b.BlackKingSquare();
    // The x-ray test: White bears on the square through S.
    auto xray = [&](int x, int y) {
        return WithSquareEmptied(b, S, [&] { return b.IsSquareAttackedByWhiteScan(uint8_t(x), uint8_t(y)); });
    };
    auto score = [&](int rook, uint8_t attacked, uint8_t near) {
        uint8_t bits = 0;
        if (!IsLineBetweenOnlyRooks(b, f, r, FileOf(unsigned(rook)), RankOf(unsigned(rook)))) return bits;
        if (b.IsSquareAttackedByBlack(FileOf(unsigned(rook)), RankOf(unsigned(rook)))) bits |= attacked;
        if (ReachesBlackKingZone(b, uint8_t(rook))) bits |= near;
        return bits;
    };
    uint8_t result = 0;

    // The rank.
    bool ended = false;
    int blacks = 0, rook = -1;
    // Only files 1 to 6 can end the rank; the edge squares are looked at later, and only for a
    // white rook or queen when none was found inside.
    for (int x = 1; x <= 6 && !ended; ++x) {
        if (x == f) continue;
        const uint8_t code = At(b, x, r);
        if (code == NO_PIECE) continue;
        if (IsWhite(code)) {
            if (IsStraightSlider(code)) rook = r * 8 + x;
            else ended = true;
            continue;
        }
        if (++blacks > 1) {
            ended = true;
        } else if (IsStraightSlider(code)) {
            // A black rook or queen is tolerated when Black is in check or it is pinned off this
            // line; otherwise White must bear on it through S. A second black man ends the rank in
            // any case.
            const bool counts = b.m_chBlackChecker >= 0 || IsPinnedOffLine<Side::Black>(b, x, r, f - x, 0);
            if (!counts && !xray(x, r)) ended = true;
        } else if (b.IsSquareAttackedByBlackExceptKing(uint8_t(x), r)) {
            ended = true;
        } else if (KingDistance(SquareOf(unsigned(x), r), king) == 1 && !xray(x, r)) {
            ended = true;
        }
    }
    if (!ended) {
        if (rook < 0 && f != 0) rook = WhiteStraightSliderAt(b, 0, r);
        if (rook < 0 && f != 7) rook = WhiteStraightSliderAt(b, 7, r);
        result = rook >= 0 ? 5 : 1;
        if (rook >= 0) result |= score(rook, 16, 64);
    }

    // The file.
    int counted = 0;
    bool defended = false;
    rook = -1;
    for (int y = 1; y <= 6; ++y) {
        if (y == r) continue;
        const uint8_t code = At(b, f, y);
        if (code == NO_PIECE) continue;
        if (IsWhite(code)) {
            if (IsStraightSlider(code)) rook = y * 8 + f;
            else return result;
            continue;
        }
        // From here each failure returns the rank's bits unchanged, so a blocked file never
        // cancels what the rank earned.
        if (IsStraightSlider(code) && b.m_chBlackChecker < 0 && !IsPinnedOffLine<Side::Black>(b, f, y, 0, r - y) &&
            !xray(f, y))
            return result;
        uint8_t list[32];
        const uint8_t n = b.ListBlackPiecesCapturingOnSquareWithXRay(f, uint8_t(y), list);
        // Black men on the file are judged by their guards, x-ray included: two guards end the
        // file, and so does a second guarded man. Unguarded ones are not counted.
        if (n > 1) return result;
        if (n == 1) {
            defended = true;
            if (++counted > 1) return result;
        }
    }
    if (rook < 0 && r != 0) rook = WhiteStraightSliderAt(b, f, 0);
    if (rook < 0 && r != 7) rook = WhiteStraightSliderAt(b, f, 7);
    // One guarded black man is acceptable only when a white rook or queen stands on the file.
    if (defended && rook < 0) return result;
    if (rook < 0) return uint8_t(result + 2);
    result = uint8_t(result + 10);
    return uint8_t(result | score(rook, 32, 128));
}

bool CanWhitePawnPromoteBesideKing(TChessboard& b) {
    const uint8_t wk = b.WhiteKingSquare();
    if (RankOf(wk) < 6) return false;
    const int kf = FileOf(wk);
    for (const int side : {-1, 1}) {
        const int pf = kf + side;
        if (pf < 0 || pf > 7 || At(b, pf, 6) != WHITE_PAWN || IsWhite(At(b, pf, 7))) continue;
        // Black men on either side of the promotion square rule the pawn out. With the king on f7
        // and the pawn on g7, these squares are h8 here and f8 in the next test.
        if (OnBoard(kf + 2 * side, 7) && IsBlack(At(b, kf + 2 * side, 7))) continue;
        if (IsBlack(At(b, kf, 7))) continue;
        const uint8_t q = SquareOf(unsigned(pf), 7);
        // The king now stands beside the promotion square. If he already did in the parent
        // position, the pawn is passed over.
        if (b.m_pParent && KingDistance(b.m_pParent->WhiteKingSquare(), q) <= 1) continue;
        if (IsBlack(b.m_aBoard[q])) {
            if (b.IsSquareAttackedByBlack(FileOf(q), 7)) continue;
            if (!HasOtherBlackPieceToGuardSquare(b, FileOf(q), 7)) return true;
            continue;
        }
        uint8_t list[32];
        // An empty promotion square must have exactly one black capturer, x-ray included; none at
        // all also skips the pawn. The low six bits of the entry are that piece's square, handed
        // on so that the search concerns the other pieces.
        if (b.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(q), 7, list) != 1) continue;
        TMove guards[kTrialMoveRoom];
        if (CollectOtherBlackMovesToGuardSquare(b, FileOf(q), 7, guards, uint8_t(list[0] & 63)) == 0) return true;
    }
    return false;
}

bool HasWhiteCandidateMoveForExpansion(TChessboard& b, uint8_t square) {
    // The pattern takes three plies: White's move, Black's reply and the mating move.
    if (b.m_shPliesLeft < 3) return false;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalWhiteMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* c = PlayOnChild<Side::White>(b, moves[i], made);
        if (!c || made != MOVE_MADE) continue;
        // The attack on `square` is tested first, so the costly search through Black's replies
        // runs only for moves that keep it.
        if (c->IsSquareAttackedByWhite(FileOf(square), RankOf(square)) && AreAllBlackRepliesMatedInOne(*c)) return true;
    }
    return false;
}
