// Can a given white piece, with one move, bring a square next to the black
// king under attack? The choice asks it for White's queen when it weighs a
// surround against an edge hold.
#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/pin_lines.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/mate/mate_search.h"

namespace {

// Decides by geometry on the unmoved board whether one move of a white piece can attack a square
// beside the black king. The entry function walks the king's neighbours and, for each, runs the
// test for the piece's kind and then the test for a discovered attack. When White is in check it
// drops the geometry and tries the piece's legal moves instead, because the geometric tests do not
// ask whether a move answers the check. The tests share one small struct holding the board, the
// piece's square and the white king's square.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return code != NO_PIECE && !(code & COLOUR_BLACK); }

// Every square strictly between a and c (aligned) is empty; `lifted` counts
// as empty too.
bool IsClear(const TChessboard& b, uint8_t a, uint8_t c, uint8_t lifted = 0xFF) {
    // The two squares must share a rank, file or diagonal, otherwise the walk steps past c and
    // leaves the board. Neighbouring squares give true, as nothing lies between them.
    const int df = SignOf(FileOf(c) - FileOf(a)), dr = SignOf(RankOf(c) - RankOf(a));
    for (int f = FileOf(a) + df, r = RankOf(a) + dr; f != FileOf(c) || r != RankOf(c); f += df, r += dr) {
        const uint8_t s = SquareOf(f, r);
        if (s != lifted && b.m_aBoard[s] != NO_PIECE) return false;
    }
    return true;
}
bool SameLine(uint8_t a, uint8_t c) { return a != c && (FileOf(a) == FileOf(c) || RankOf(a) == RankOf(c)); }
bool SameDiagonal(uint8_t a, uint8_t c) {
    return a != c && std::abs(FileOf(a) - FileOf(c)) == std::abs(RankOf(a) - RankOf(c));
}
bool KnightJump(uint8_t a, uint8_t c) {
    const int df = std::abs(FileOf(a) - FileOf(c)), dr = std::abs(RankOf(a) - RankOf(c));
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

// Lives for one query and holds the board by reference. No test plays its move, so a line that
// runs through the vacated square has to name t as lifted.
struct TAttackTest {
    TChessboard& b;
    uint8_t t;
    uint8_t king;

    // A move from t to `to` leaves no pin open on the white king.
    bool Allowed(uint8_t to) const {
        // A man that is not aligned with its king cannot be pinned, which spares the costlier pin
        // query below.
        if (!AreSquaresAligned(king, t)) return true;
        // Staying on the king's line, on the same side of the king, keeps the shield up even for a
        // pinned man: king e1, rook e4, target e7 gives direction (0, 1) both times and is
        // allowed.
        if (AreSquaresAligned(king, to) && AreSquaresAligned(t, to) &&
            SignOf(FileOf(to) - FileOf(king)) == SignOf(FileOf(t) - FileOf(king)) &&
            SignOf(RankOf(to) - RankOf(king)) == SignOf(RankOf(t) - RankOf(king)))
            return true;
        return !b.IsPinnedToWhiteKing(FileOf(t), RankOf(t));
    }
    bool FreeTarget(uint8_t s) const { return !IsWhite(b.m_aBoard[s]); }

    bool Rook(uint8_t n) const {
        if (SameLine(t, n)) {
            // Exactly one man between, a black one, which the rook takes.
            const int df = SignOf(FileOf(n) - FileOf(t)), dr = SignOf(RankOf(n) - RankOf(t));
            int men = 0;
            uint8_t at = 0xFF;
            for (int f = FileOf(t) + df, r = RankOf(t) + dr; f != FileOf(n) || r != RankOf(n); f += df, r += dr)
                if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) {
                    ++men;
                    at = SquareOf(f, r);
                }
            // With a single man between, the capture leaves the rest of the way to n empty. Rook
            // a1, n a8 and a black pawn on a5 give men = 1 and at = a5.
            return men == 1 && IsBlack(b.m_aBoard[at]) && Allowed(at);
        }
        // Off the line, a rook reaches n through one of two corner squares: from a1 towards g7
        // these are g1 and a7. Both legs must be clear and the corner free of a white man.
        for (uint8_t c : {SquareOf(FileOf(n), RankOf(t)), SquareOf(FileOf(t), RankOf(n))})
            if (FreeTarget(c) && IsClear(b, t, c) && IsClear(b, c, n) && Allowed(c)) return true;
        return false;
    }
    bool Bishop(uint8_t n) const {
        static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : kDirs)
            for (int f = FileOf(t) + d[0], r = RankOf(t) + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
                const uint8_t s = SquareOf(f, r), code = b.m_aBoard[s];
                if (IsWhite(code)) break;
                // Tried before the ray is cut at a black man, so a capture square counts as a
                // landing square too.
                if (s != n && SameDiagonal(s, n) && IsClear(b, s, n) && Allowed(s)) return true;
                if (code != NO_PIECE) break;
            }
        return false;
    }
    bool Knight(uint8_t n) const {
        for (uint8_t s = 0; s < 64; ++s)
            if (KnightJump(t, s) && FreeTarget(s) && KnightJump(s, n) && Allowed(s)) return true;
        return false;
    }
    bool King(uint8_t n) const {
        // At distance 1 the king already touches n, and beyond 2 no single step gets there; only
        // distance 2 leaves a square adjacent to both.
        if (KingDistance(t, n) == 2)
            for (uint8_t s = 0; s < 64; ++s)
                if (KingDistance(s, t) == 1 && KingDistance(s, n) == 1 && FreeTarget(s) &&
                    !b.IsSquareAttackedByBlackIgnoringSquare(FileOf(s), RankOf(s), t))
                    return true;
        return Castling(n);
    }
    // Castling puts the rook on f1 or d1, from where it sees n along the
    // first rank or its file (the king's square counted as empty).
    bool Castling(uint8_t n) const {
        // Whether the king stands in check on e1 is not asked here; the caller takes this path
        // only when White is not in check.
        if (t != SquareOf(4, 0) || b.m_aBoard[t] != WHITE_KING) return false;
        const uint8_t rights = b.GetWhiteCastlingValue();
        struct Side {
            uint8_t right, rookTo, file;
            uint8_t between[3], count, passed[2];
        };
        // The king side has just two squares between king and rook, so its third entry is filler
        // that count keeps out of the loop.
        static constexpr Side kSides[2] = {
            {1, SquareOf(5, 0), 5, {SquareOf(5, 0), SquareOf(6, 0), 0}, 2, {SquareOf(5, 0), SquareOf(6, 0)}},
            {2, SquareOf(3, 0), 3, {SquareOf(3, 0), SquareOf(2, 0), SquareOf(1, 0)}, 3, {SquareOf(3, 0), SquareOf(2, 0)}},
        };
        for (const Side& side : kSides) {
            if (!(rights & side.right) || (RankOf(n) != 0 && FileOf(n) != side.file) || n == side.rookTo) continue;
            bool open = true;
            for (int i = 0; i < side.count && open; ++i) open = b.m_aBoard[side.between[i]] == NO_PIECE;
            for (uint8_t s : side.passed) open = open && !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
            // The king has left e1 by then, so that square counts as empty: after castling on the
            // king side the rook on f1 can see d1 through it.
            if (open && IsClear(b, side.rookTo, n, t)) return true;
        }
        return false;
    }
    bool Pawn(uint8_t n) const {
        const int f = FileOf(t), r = RankOf(t);
        if (r >= 7) return false;
        // Four entries suffice: a single step, a double step and two captures.
        uint8_t targets[4];
        int count = 0;
        if (b.m_aBoard[SquareOf(f, r + 1)] == NO_PIECE) {
            targets[count++] = SquareOf(f, r + 1);
            if (r == 1 && b.m_aBoard[SquareOf(f, 3)] == NO_PIECE) targets[count++] = SquareOf(f, 3);
        }
        for (int df : {-1, 1})
            if (OnBoard(f + df, r + 1) && IsBlack(b.m_aBoard[SquareOf(f + df, r + 1)]) &&
                b.m_aBoard[SquareOf(f + df, r + 1)] != BLACK_KING)
                targets[count++] = SquareOf(f + df, r + 1);
        for (int i = 0; i < count; ++i) {
            const uint8_t s = targets[i];
            if (!Allowed(s)) continue;
            // The new piece may be a knight or a queen, whichever reaches n. The queen's line
            // treats the pawn's old square as empty, since the pawn has left it.
            if (RankOf(s) == 7) {
                // A promoted piece: a knight jump or a clear queen line.
                if (KnightJump(s, n) || ((SameLine(s, n) || SameDiagonal(s, n)) && IsClear(b, s, n, t))) return true;
            } else if (RankOf(n) == RankOf(s) + 1 && std::abs(FileOf(n) - FileOf(s)) == 1) {
                return true;
            }
        }
        return false;
    }
    // The piece on t steps off the line to n and uncovers a white slider.
    bool Discovered(uint8_t n) const {
        const uint8_t code = b.m_aBoard[t];
        // A queen with a clear line to n attacks it already, so stepping aside uncovers nothing
        // new.
        if (code == WHITE_QUEEN) return false;
        const bool line = SameLine(t, n), diagonal = SameDiagonal(t, n);
        if ((!line && !diagonal) || !IsClear(b, t, n)) return false;
        // This direction points from n through t and onwards, so the walk below meets the first
        // man behind the piece.
        const int df = SignOf(FileOf(t) - FileOf(n)), dr = SignOf(RankOf(t) - RankOf(n));
        uint8_t behind = NO_PIECE;
        for (int f = FileOf(t) + df, r = RankOf(t) + dr; OnBoard(f, r); f += df, r += dr)
            if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) {
                behind = b.m_aBoard[SquareOf(f, r)];
                break;
            }
        // The man behind must move along this kind of line: a rook behind on a diagonal, or a
        // bishop behind on a file, uncovers nothing.
        const bool slider = line ? (behind == WHITE_ROOK || behind == WHITE_QUEEN)
                                 : (behind == WHITE_BISHOP || behind == WHITE_QUEEN);
        if (!slider) return false;
        TMove moves[NODE_MOVE_LIST_SIZE];
        const uint8_t count = b.GenerateWhitePieceMoves(t, moves);
        for (int i = 0; i < count; ++i) {
            const uint8_t to = moves[i].m_byTo;
            // The products are equal exactly when the target is on the line through n. With n on
            // e7 and t on e4 the direction is (0, -1): e5 gives 0 and 0 and is skipped, d5 gives 1
            // and 0 and leaves the line.
            if ((FileOf(to) - FileOf(n)) * dr == (RankOf(to) - RankOf(n)) * df) continue;  // stays on the line
            if (!FreeTarget(to)) continue;
            if (code == WHITE_KING) {
                // The generated moves have not passed the legality filter, so a king's target is
                // checked for attacks here and another piece's target for pins.
                if (!b.IsSquareAttackedByBlackIgnoringSquare(FileOf(to), RankOf(to), t)) return true;
            } else if (Allowed(to)) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

bool CanWhitePieceAttackBlackKingNeighbour(TChessboard& b, uint8_t t) {
    if (t >= 64 || !IsWhite(b.m_aBoard[t])) return false;
    const uint8_t code = b.m_aBoard[t];
    const uint8_t bk = b.BlackKingSquare();
    const bool inCheck = b.m_chWhiteChecker != -1;
    TMove legal[NODE_MOVE_LIST_SIZE];
    uint8_t legalCount = 0;
    if (inCheck) {
        // The legal moves do not depend on the neighbour square, so they are collected once, ahead
        // of the loops.
        legalCount = b.GenerateWhitePieceMoves(t, legal);
        legalCount = b.FilterLegalWhiteMoves(legal, legalCount);
    }
    const TAttackTest test{b, t, SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank)};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (inCheck) {
                for (int i = 0; i < legalCount; ++i)
                    if (DoesMoveAttackSquare(b, legal[i], n)) return true;
                continue;
            }
            bool hit = false;
            switch (code) {
                case WHITE_KING: hit = test.King(n); break;
                case WHITE_ROOK: hit = test.Rook(n); break;
                case WHITE_BISHOP: hit = test.Bishop(n); break;
                case WHITE_QUEEN: hit = test.Rook(n) || test.Bishop(n); break;
                case WHITE_KNIGHT: hit = test.Knight(n); break;
                case WHITE_PAWN: hit = test.Pawn(n); break;
                default: break;
            }
            // The discovered attack is tried only after the direct test fails, and it applies
            // whatever the piece's kind.
            if (hit || test.Discovered(n)) return true;
        }
    return false;
}
