/*
 * Tests whether the white move that led to a position fits stored sort indications, kept in an
 * ordered map by move number with key 0 serving every number. DoesIndicationMatch checks one
 * indication against the position and its parent, and reads earlier play by climbing the parent
 * links, so the positions must still be chained. It and MatchStoredIndication call each other, and
 * the recursion ends because each step goes to a strictly smaller move number. The TChessProblem
 * members at the end query the problem's own set of indicated moves and compare an engine move
 * order with the expected one.
 */
#include "problems/sort_indication_matching.h"

#include <algorithm>
#include <cctype>

#include "board/geometry.h"
#include "problems/chess_problem.h"
#include "engine/analysis/white_move_analysis.h"

namespace {

// The square is empty or holds a black pawn (a digit of the pattern).
bool IsOpenSquare(uint8_t code) { return code == NO_PIECE || code == BLACK_PAWN; }

// The moved piece stands safely on its target in X.
bool IsSafeOnTarget(const TChessboard& x, const TChessboard& p, const TMove& mv) {
    TChessboard& b = const_cast<TChessboard&>(x);  // the tests lift and restore squares
    const uint8_t t = mv.m_byTo, bk = x.BlackKingSquare();
    const bool nextToKing = KingDistance(t, bk) == 1;
    // The check comes from another square, or from several, so only the king's own capture on the
    // target is considered. The king's square is lifted for that test, so that a white line piece
    // guarding the target through it still counts.
    if (x.m_chBlackChecker >= 0 && x.m_chBlackChecker != int8_t(t))
        return !nextToKing || b.IsAttackedByWhiteWithSquareLifted(FileOf(t), RankOf(t), bk);
    if (nextToKing && !x.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) return false;
    uint8_t capturer = NO_SQUARE;
    if (x.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &capturer)) return false;
    // A pawn that has just made its double step may be taken en passant.
    if (p.m_aBoard[mv.m_byFrom] == WHITE_PAWN && RankOf(t) == 3 && mv.m_byFrom + 16 == t) {
        for (const int df : {-1, 1}) {
            const int f = FileOf(t) + df;
            if (f < 0 || f > 7 || x.m_aBoard[SquareOf(f, 3)] != BLACK_PAWN) continue;
            const TMove ep{SquareOf(f, 3), uint8_t(t - 8), 0, 0};
            if (!x.DoesBlackMoveExposeKing(ep)) return false;
        }
    }
    return true;
}

// The half-moves before White's move into X are the first 2J - 2 of the line.
bool LineLeadsTo(const std::vector<TMove>& line, int j, const TChessboard& x) {
    // For j = 3 the four half-moves line[3] down to line[0] are compared while climbing from X's
    // parent. Reaching the root too early fails, since the root's last move is not part of the
    // line.
    const int n = 2 * j - 2;
    if (int(line.size()) < n) return false;
    const TChessboard* pos = x.m_pParent;
    for (int i = n - 1; i >= 0; --i, pos = pos->m_pParent) {
        if (pos == nullptr || pos->m_pParent == nullptr || !TMove::IsSameMove(pos->m_LastMove, line[size_t(i)]))
            return false;
    }
    return true;
}

// Null when the chain of parents is shorter than asked.
const TChessboard* WalkUp(const TChessboard* pos, int plies) {
    for (int i = 0; i < plies && pos != nullptr; ++i) pos = pos->m_pParent;
    return pos;
}

bool HasLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// The first indication of the list that matches X, or null.
const TSortIndication* FirstMatch(const TMoveIndications& map, int16_t key, const std::vector<TSortIndication>* list,
                                  const TChessboard& x) {
    if (list == nullptr) return nullptr;
    for (const TSortIndication& s : *list)
        if (DoesIndicationMatch(map, key, s, x)) return &s;
    return nullptr;
}

}  // namespace

// The pointer refers into the map itself, so it holds only while that entry exists; null means no
// entry for the number.
const std::vector<TSortIndication>* FindMoveHintsForDepth(const TMoveIndications& indications, int16_t moveNumber) {
    const auto it = indications.find(moveNumber);
    return it == indications.end() ? nullptr : &it->second;
}

bool IsTreeEmpty(const TMoveIndications& indications) { return indications.empty(); }

bool DoesIndicationMatch(const TMoveIndications& map, int16_t key, const TSortIndication& s, const TChessboard& x) {
    const TChessboard* p = x.m_pParent;
    if (p == nullptr) return false;
    const TMove& mv = x.m_LastMove;
    const uint8_t f = mv.m_byFrom, t = mv.m_byTo;
    if (t != s.m_byToSquare || (s.m_byFromSquare != NO_SQUARE && s.m_byFromSquare != f)) return false;
    // -1 accepts both; 1 demands a capture and other values demand a quiet move. A pawn changing
    // file onto an empty square counts as a capture, since en passant leaves the target empty
    // beforehand.
    if (s.m_chCapture != -1) {
        const uint8_t mover = p->m_aBoard[f];
        const bool enPassant = (mover & KIND_MASK) == KIND_PAWN && FileOf(f) != FileOf(t) && p->m_aBoard[t] == NO_PIECE;
        const bool capture = p->m_aBoard[t] != NO_PIECE || enPassant;
        if (capture != (s.m_chCapture == 1)) return false;
    }
    if (s.m_byPiece != 0 && s.m_byPiece != p->m_aBoard[f]) return false;
    // 0 is no check, 1 a single checker, 2 several; the indication gives the minimum, so a double
    // check also satisfies level 1.
    const int check = x.m_chBlackChecker < 0 ? 0 : x.m_chBlackChecker == SEVERAL_SQUARES ? 2 : 1;
    if (check < s.m_byCheckLevel) return false;
    if (s.m_byPromotionKind != 0 && s.m_byPromotionKind != mv.PromotionKind()) return false;
    if (s.m_bNeedEarlier && !MatchStoredIndication(map, key, x)) return false;
    if (s.m_pLine != nullptr && key > 1 && !LineLeadsTo(*s.m_pLine, key, x)) return false;
    // The pattern describes the board before the move, hence the parent's squares.
    if (!s.m_sRowPattern.empty() && !DoesBoardRowMatchPattern(p->m_aBoard, s.m_sRowPattern)) return false;
    if (s.m_bSafe && !IsSafeOnTarget(x, *p, mv)) return false;
    return true;
}

// Every positive move number in the map below moveNumber must have a matching indication at its
// own position on the path; with no such number the result is true.
bool MatchStoredIndication(const TMoveIndications& map, int16_t moveNumber, const TChessboard& position) {
    const std::vector<TSortIndication>* anyNumber = FindMoveHintsForDepth(map, 0);
    const TChessboard* pos = &position;
    int16_t n = moveNumber;
    for (auto it = map.lower_bound(moveNumber); it != map.begin();) {
        --it;
        const int16_t d = it->first;
        if (d <= 0) break;
        // A move number is two half-moves: from 4 with entries at 3 and 1, the walk climbs 2
        // plies, then 4 more.
        pos = WalkUp(pos, 2 * (n - d));
        n = d;
        if (pos == nullptr) return false;
        const TSortIndication* match = FirstMatch(map, d, &it->second, *pos);
        if (match == nullptr) match = FirstMatch(map, d, anyNumber, *pos);
        if (match == nullptr) return false;
        // Only the first match counts here: if it is not loose and its pattern names no piece, the
        // whole test fails without trying later indications.
        if (!match->m_bLoose && !match->m_sRowPattern.empty() && !HasLetter(match->m_sRowPattern)) return false;
    }
    return true;
}

// Reads ranks from the eighth down, files from a. In "4K3" files 0 to 3 must be open, file 4 must
// hold the letter's piece, and 5 to 7 must be open. Other characters demand one truly empty
// square, a run past the rank's end or a short pattern fails, and text after the last rank is
// ignored.
bool DoesBoardRowMatchPattern(const uint8_t* squares, const std::string& pattern) {
    size_t at = 0;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8;) {
            if (at >= pattern.size()) return false;
            const unsigned char c = static_cast<unsigned char>(pattern[at++]);
            if (c >= '1' && c <= '8') {
                const int n = c - '0';
                if (file + n > 8) return false;
                for (int i = 0; i < n; ++i, ++file)
                    if (!IsOpenSquare(squares[SquareOf(file, rank)])) return false;
            } else if (std::isalpha(c)) {
                const uint8_t code = PieceCodeByLetter[c];
                if (code == NO_PIECE || squares[SquareOf(file, rank)] != code) return false;
                ++file;
            } else {
                if (squares[SquareOf(file, rank)] != NO_PIECE) return false;
                ++file;
            }
        }
        if (rank > 0) ++at;  // the separator after the rank
    }
    return true;
}

// ------------------------------------------------------------ the problem's sets

bool TChessProblem::HasPassIndication() const {
    // A pass is stored as a move whose two squares are equal.
    return std::any_of(m_setSortIndicationMoves.begin(), m_setSortIndicationMoves.end(), [](uint32_t v) {
        const TMove m = TMove::FromUInt32(v);
        return m.m_byFrom == m.m_byTo;
    });
}

bool TChessProblem::HasSortIndicationMove(const TMove& move) const {
    // The fourth field is zeroed and the promotion reduced to its kind, so lookup depends on
    // squares and promotion kind alone.
    return m_setSortIndicationMoves.count(TMove{move.m_byFrom, move.m_byTo, move.PromotionKind(), 0}.AsUInt32()) != 0;
}

void TChessProblem::CheckExpectedSortWhiteMoves(const TMove* moves, uint8_t count, TChessboard* board) {
    if (!m_vExpectedSortWhiteMoves.empty() && board != nullptr) {
        // The engine's order of the given moves on that board.
        TMove ordered[256];
        std::copy(moves, moves + count, ordered);
        bool mateFound = false, retry = false;
        uint8_t marked = 0;
        const uint8_t n = AnalyseWhiteMoves(*board, count, ordered, &mateFound, &marked, false, &retry);
        // The null board makes the second call go straight to the comparison.
        CheckExpectedSortWhiteMoves(ordered, n, nullptr);
        return;
    }
    const bool mirrored = m_abMirrorFlags[0] || m_abMirrorFlags[1];
    // Expected moves are written for the unmirrored board; mirroring keeps the rank and flips the
    // file, so 12 becomes 11.
    auto mirror = [&](uint8_t s) { return mirrored ? uint8_t((s & 0xF8) + 7 - (s & 7)) : s; };
    for (size_t i = 0; i < m_vExpectedSortWhiteMoves.size(); ++i) {
        TMove& expected = m_vExpectedSortWhiteMoves[i];
        const TMove wanted{mirror(expected.m_byFrom), mirror(expected.m_byTo), expected.m_byPromotion, 0};
        // A list shorter than the expected one fails at its first missing move.
        if (i < count && TMove::IsSameMove(moves[i], wanted)) continue;
        // Marked for the record's report ("ExpectedSortWhiteMoves failed: move i + 1").
        expected.m_byFrom = static_cast<uint8_t>(expected.m_byFrom + 0x40);
        // Board squares are 0 to 63, so the added 0x40 puts both outside that range and marks the
        // entry; only the first mismatch is marked.
        expected.m_byTo = static_cast<uint8_t>(expected.m_byTo + 0x40);
        StopAllThreads();
        break;
    }
    // With this option bit the run stops after the comparison even when the order was as expected.
    if (m_nOptions & 0x400) StopAllThreads();
}
