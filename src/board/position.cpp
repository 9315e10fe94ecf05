// The position record: construction, piece placement, derived fields,
// validation, the colour mirror and the plain attacker lists.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "board/chess_exception.h"
#include "board/position.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"

using namespace core::detail;

// Keeps a chess position's 64 squares together with the fields derived from them: king
// coordinates, piece counts, tracked white squares, checkers and the black king's edge distance.
// Squares are filled one at a time or as a whole, and some of these paths write only the squares,
// so a rebuild pass must follow before the derived fields can be relied on. That pass counts
// pieces first and then asks the attacker lists about both kings, because those lists read the
// king fields and counts. The bishop and lone-minor queries at the end also depend on current
// counts.
TChessboard::TChessboard() {
    std::memset(m_aBoard, 0, sizeof m_aBoard);
    m_byWhiteKingFile = m_byWhiteKingRank = m_byBlackKingFile = m_byBlackKingRank = 0xFF;
    m_pParent = nullptr;
    m_pSearchContext = nullptr;
    m_shSearchFlags = 0;
    m_shBoardFlags = BF_CONSTRUCTED;
    m_shPliesTotal = 0;
    m_byPass = 1;
    m_nHeuristics = 0;
    m_nHeurParams = 0;
    m_byOneColorPlay = 0;  // bits 0-1 cleared; the capture counters start at 0 too
    m_pProblem = nullptr;
    std::memset(m_aDLFUBoardSquares, 0xFF, sizeof m_aDLFUBoardSquares);
    // Left unset by the record's rules; zeroed so that a copy of a fresh
    // record is fully defined.
    m_LastMove = TMove{0, 0, 0, 0};
    m_shPliesLeft = 0;
    m_chWhiteChecker = m_chBlackChecker = -1;
    std::memset(m_aPieceCounts, 0, sizeof m_aPieceCounts);
    std::memset(m_aWhiteRookSquares, 0xFF, sizeof m_aWhiteRookSquares);
    std::memset(m_aWhiteBishopSquares, 0xFF, sizeof m_aWhiteBishopSquares);
    std::memset(m_aWhiteKnightSquares, 0xFF, sizeof m_aWhiteKnightSquares);
    m_byWhiteQueenSquare = 0xFF;
    m_bPieceSquaresTracked = true;
}

// ---------------------------------------------------------------- placement

void TChessboard::SetPiece(uint8_t square, uint8_t code) {
    // The old content is not looked at and counts only go up, so placing onto an occupied square
    // would leave the earlier piece counted.
    m_aBoard[square] = code;
    switch (code) {
    case WHITE_KING:
        m_byWhiteKingFile = FileOf(square);
        m_byWhiteKingRank = RankOf(square);
        break;
    case BLACK_KING: {
        m_byBlackKingFile = FileOf(square);
        m_byBlackKingRank = RankOf(square);
        // The smaller of the file and rank distances is the distance to the nearest edge. It is at
        // most 3 and so fits bits 3-4: a distance of 2 is stored as 0x10.
        const uint8_t e = std::min(EdgeDistanceTable[FileOf(square)], EdgeDistanceTable[RankOf(square)]);
        m_shBoardFlags = static_cast<uint16_t>((m_shBoardFlags & ~BF_EDGE_DISTANCE) | (e << 3));
        break;
    }
    case WHITE_QUEEN:
        // Only the first queen gets the tracked square; later ones are just counted. The tracking
        // flag is not changed here, it is settled by the rebuild.
        if (m_aPieceCounts[PC_WQ] == 0 && m_bPieceSquaresTracked) m_byWhiteQueenSquare = square;
        ++m_aPieceCounts[PC_WQ];
        break;
    case WHITE_ROOK:
    case WHITE_BISHOP:
    case WHITE_KNIGHT: {
        uint8_t* pair = TrackedWhitePair(*this, uint8_t(code & KIND_MASK));
        uint8_t& count = m_aPieceCounts[PieceCountIndexOfKind(code & KIND_MASK)];
        // The count before the increment is the slot to fill: the first rook goes to slot 0, the
        // second to slot 1. The bound keeps a third piece from writing past the two-byte array.
        if (count < 2 && m_bPieceSquaresTracked) pair[count] = square;
        ++count;
        break;
    }
    case WHITE_PAWN: ++m_aPieceCounts[PC_WP]; break;
    case BLACK_PAWN: ++m_aPieceCounts[PC_BP]; break;
    case BLACK_QUEEN: ++m_aPieceCounts[PC_BQ]; break;
    case BLACK_ROOK: ++m_aPieceCounts[PC_BR]; break;
    case BLACK_BISHOP: ++m_aPieceCounts[PC_BB]; break;
    case BLACK_KNIGHT: ++m_aPieceCounts[PC_BN]; break;
    default: break;
    }
}

// Refills the tracked squares from the board, taking the counts as given: they must be current and
// fit the slots, one queen and two of each other kind. A kind with count 0 keeps its old squares,
// so readers have to check the count first.
void TChessboard::RecomputeTrackedPieceSquares() {
    auto findFrom = [this](uint8_t code, int start) -> uint8_t {
        for (int s = start; s < 64; ++s)
            if (m_aBoard[s] == code) return static_cast<uint8_t>(s);
        return NO_SQUARE;
    };
    if (m_aPieceCounts[PC_WQ]) m_byWhiteQueenSquare = findFrom(WHITE_QUEEN, 0);
    const struct {
        uint8_t code;
        uint8_t index;
        uint8_t* pair;
    } kinds[3] = {{WHITE_ROOK, PC_WR, m_aWhiteRookSquares},
                  {WHITE_BISHOP, PC_WB, m_aWhiteBishopSquares},
                  {WHITE_KNIGHT, PC_WN, m_aWhiteKnightSquares}};
    for (const auto& k : kinds) {
        if (m_aPieceCounts[k.index] == 0) continue;
        k.pair[0] = findFrom(k.code, 0);
        // The second search starts one past the first hit, so the same piece is not found twice.
        // It is skipped when the first search found nothing.
        if (m_aPieceCounts[k.index] > 1) k.pair[1] = k.pair[0] == NO_SQUARE ? NO_SQUARE : findFrom(k.code, k.pair[0] + 1);
    }
    m_bPieceSquaresTracked = true;
}

// ---------------------------------------------------------------- rebuild

namespace {

// Keeps the reason for a refusal, so that one caller can reduce it to a bool and the other can
// choose an exception text.
enum class RebuildFailure { None, PawnOnEdgeRank, KingCount, BothKingsAttacked };

// A failure leaves the record partly updated. A pawn on an edge rank stops the scan at once, so
// the counts cover only the squares before it; a wrong number of kings returns before the checkers
// are refreshed.
RebuildFailure Rebuild(TChessboard& b, bool clearSearchState) {
    std::memset(b.m_aPieceCounts, 0, sizeof b.m_aPieceCounts);
    // Starts true and can only drop during the scan. Once it is false no further tracked square is
    // written, while counting goes on.
    b.m_bPieceSquaresTracked = true;
    int whiteKings = 0, blackKings = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        const uint8_t sq = static_cast<uint8_t>(s);
        switch (code) {
        case WHITE_KING:
            b.m_byWhiteKingFile = FileOf(sq);
            b.m_byWhiteKingRank = RankOf(sq);
            ++whiteKings;
            break;
        case BLACK_KING:
            b.m_byBlackKingFile = FileOf(sq);
            b.m_byBlackKingRank = RankOf(sq);
            ++blackKings;
            break;
        case WHITE_PAWN:
        case BLACK_PAWN:
            if (RankOf(sq) == 0 || RankOf(sq) == 7) return RebuildFailure::PawnOnEdgeRank;
            ++b.m_aPieceCounts[code == WHITE_PAWN ? PC_WP : PC_BP];
            break;
        case WHITE_QUEEN:
            if (b.m_bPieceSquaresTracked) {
                if (b.m_aPieceCounts[PC_WQ] > 0) b.m_bPieceSquaresTracked = false;
                else b.m_byWhiteQueenSquare = sq;
            }
            ++b.m_aPieceCounts[PC_WQ];
            break;
        case WHITE_ROOK:
        case WHITE_KNIGHT:
        case WHITE_BISHOP: {
            uint8_t* pair = TrackedWhitePair(b, uint8_t(code & KIND_MASK));
            uint8_t& count = b.m_aPieceCounts[PieceCountIndexOfKind(code & KIND_MASK)];
            if (b.m_bPieceSquaresTracked) {
                // Tracking holds at most two pieces of a kind, and two bishops only if their
                // square colours differ. Bishops on c1 and f1 stay tracked; bishops on c1 and e3
                // share a colour and switch tracking off for the whole record, with the count
                // still reaching 2.
                if (count >= 2) b.m_bPieceSquaresTracked = false;
                else if (code == WHITE_BISHOP && count == 1 && SquareColour(sq) == SquareColour(pair[0]))
                    b.m_bPieceSquaresTracked = false;
                else pair[count] = sq;
            }
            ++count;
            break;
        }
        case BLACK_QUEEN: ++b.m_aPieceCounts[PC_BQ]; break;
        case BLACK_ROOK: ++b.m_aPieceCounts[PC_BR]; break;
        case BLACK_BISHOP: ++b.m_aPieceCounts[PC_BB]; break;
        case BLACK_KNIGHT: ++b.m_aPieceCounts[PC_BN]; break;
        default:
            // Loaders write only the twelve piece codes (no 0xA2 pawn and
            // no other stray byte), so this is never reached with one.
            assert(code == 0 && "unknown piece code");
            break;
        }
    }
    // Has to come before the attacker calls: without exactly one king a side's king fields would
    // be stale, unset or ambiguous.
    if (whiteKings != 1 || blackKings != 1) return RebuildFailure::KingCount;
    // Null pointers ask for the result alone. The cast turns it into the field's coding: -1 for no
    // checker, the square for one, 64 for several.
    b.m_chWhiteChecker = static_cast<int8_t>(
        b.ListBlackAttackersOfSquare(b.m_byWhiteKingFile, b.m_byWhiteKingRank, nullptr, nullptr));
    b.m_chBlackChecker = static_cast<int8_t>(
        b.ListWhiteAttackersOfSquare(b.m_byBlackKingFile, b.m_byBlackKingRank, nullptr, nullptr));
    const uint8_t e = std::min(EdgeDistanceTable[b.m_byBlackKingFile], EdgeDistanceTable[b.m_byBlackKingRank]);
    b.m_shBoardFlags = static_cast<uint16_t>((b.m_shBoardFlags & ~BF_EDGE_DISTANCE) | (e << 3));
    // Clears bits 2-5 and keeps bits 0-1 and 6-7, so 0x3D becomes 0x01.
    b.m_byOneColorPlay &= 0xC3;
    // Only check on both sides at once is refused; whose turn it is plays no part. Adjacent kings
    // also end here, since each counts as an attacker of the other.
    if (b.m_chWhiteChecker >= 0 && b.m_chBlackChecker >= 0) return RebuildFailure::BothKingsAttacked;
    // Reached only by a valid position, so a refused one keeps its search flags and heuristic word
    // even when clearing was asked for.
    if (clearSearchState) {
        b.m_shSearchFlags = 0;
        b.m_nHeuristics = 0;
    }
    return RebuildFailure::None;
}

}  // namespace

// The non-throwing form: false gives no reason, and the fields may then be half rebuilt.
bool TChessboard::RebuildDerivedFields(bool clearSearchState) {
    return Rebuild(*this, clearSearchState) == RebuildFailure::None;
}

// Does not report failure by returning false: a bad position leaves through the exception, with
// whatever the rebuild had already written still in place.
bool TChessboard::ValidatePosition(bool clearSearchState) {
    switch (Rebuild(*this, clearSearchState)) {
    case RebuildFailure::None: return true;
    case RebuildFailure::PawnOnEdgeRank:
        throw ChessException("Pawns cannot occupy 1st nor 8th line of the chessboard.");
    case RebuildFailure::KingCount: throw ChessException("Illegal number of kings.");
    case RebuildFailure::BothKingsAttacked: throw ChessException("Both kings attacked.");
    }
    return true;
}

// Cheaper than a rebuild because the board is not recounted; king fields and counts must already
// be right. On false both checkers are written but the edge-distance bits keep their old value.
bool TChessboard::UpdateCheckStates() {
    const uint8_t white = ListBlackAttackersOfSquare(m_byWhiteKingFile, m_byWhiteKingRank, nullptr, nullptr);
    const uint8_t black = ListWhiteAttackersOfSquare(m_byBlackKingFile, m_byBlackKingRank, nullptr, nullptr);
    m_chWhiteChecker = static_cast<int8_t>(white);
    m_chBlackChecker = static_cast<int8_t>(black);
    if (m_chWhiteChecker >= 0 && m_chBlackChecker >= 0) return false;
    const uint8_t e = std::min(EdgeDistanceTable[m_byBlackKingFile], EdgeDistanceTable[m_byBlackKingRank]);
    m_shBoardFlags = static_cast<uint16_t>((m_shBoardFlags & ~BF_EDGE_DISTANCE) | (e << 3));
    return true;
}

// Writes the two outer ranks on each side, the kings' coordinates and the checkers. The middle
// four ranks are not cleared, so the board should be empty beforehand, and counts, tracked squares
// and edge distance still need a rebuild.
void TChessboard::SetStandardStartPosition() {
    static constexpr uint8_t back[8] = {WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP, WHITE_QUEEN,
                                        WHITE_KING, WHITE_BISHOP, WHITE_KNIGHT, WHITE_ROOK};
    for (int f = 0; f < 8; ++f) {
        m_aBoard[f] = back[f];
        m_aBoard[8 + f] = WHITE_PAWN;
        m_aBoard[48 + f] = BLACK_PAWN;
        // The low six bits carry the kind, so replacing the colour bits turns each white back-rank
        // code into its black twin on the same file.
        m_aBoard[56 + f] = static_cast<uint8_t>((back[f] & 0x3F) | COLOUR_BLACK);
    }
    m_byWhiteKingFile = 4;
    m_byWhiteKingRank = 0;
    m_byBlackKingFile = 4;
    m_byBlackKingRank = 7;
    m_chWhiteChecker = m_chBlackChecker = -1;
}

// Reverses the ranks, keeps the files and swaps colours: a white pawn on e2 (square 12) becomes a
// black pawn on e7 (square 52). Only the squares change, so king fields, counts and checkers
// describe the old position until they are rebuilt.
void TChessboard::MirrorWithColoursSwapped() {
    // The copy is needed because ranks written early in the loop are the sources for later ones.
    uint8_t old[64];
    std::memcpy(old, m_aBoard, sizeof old);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const uint8_t c = old[(7 - r) * 8 + f];
            uint8_t n = 0;
            // Empty squares must skip the swap; a zero code would otherwise pick up the white
            // colour bit and look like a piece.
            if (c) n = static_cast<uint8_t>((c & 0x3F) | ((c & COLOUR_WHITE) ? COLOUR_BLACK : COLOUR_WHITE));
            m_aBoard[r * 8 + f] = n;
        }
}

// ---------------------------------------------------------------- attacker lists

namespace {

// Attackers of (f, r) by side S: the king counts for the result only; pawns,
// knights (when any), diagonals up-right, down-right, up-left, down-left,
// then down, up, left, right. The pairs (file, rank) go to `pairs`.
template <Side S>
uint8_t ListAttackers(const TChessboard& b, int f, int r, uint8_t* pairs, uint64_t* count) {
    using T = SideTraits<S>;
    // Moves from no attacker to a single square and then to the several marker, where it stays, so
    // the result alone tells single from double check.
    uint8_t result = NO_ATTACKER;
    auto add = [&](int af, int ar, bool list) {
        const uint8_t sq = SquareOf(af, ar);
        result = result == NO_ATTACKER ? sq : SEVERAL_SQUARES;
        // Listing needs both pointers. Entries are appended at the caller's *count, which is not
        // reset here, so it must be set before the call; each entry takes two bytes.
        if (list && pairs && count) {
            pairs[2 * *count] = static_cast<uint8_t>(af);
            pairs[2 * *count + 1] = static_cast<uint8_t>(ar);
            ++*count;
        }
    };
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    // True for a king at most one step away in both directions, the target square itself included.
    // Unset king fields of 0xFF are too far off to match.
    if (kf - f <= 1 && f - kf <= 1 && kr - r <= 1 && r - kr <= 1) add(kf, kr, false);
    // With a forward step of +1, a target on rank index 3 is attacked from index 2, one file to
    // either side.
    const int pr = r - T::kForward;  // rank a pawn attacks from
    if (OnBoard(f - 1, pr) && b.m_aBoard[SquareOf(f - 1, pr)] == T::kPawn) add(f - 1, pr, true);
    if (OnBoard(f + 1, pr) && b.m_aBoard[SquareOf(f + 1, pr)] == T::kPawn) add(f + 1, pr, true);
    // A zero count skips the knight jumps whatever the board holds, which is why counts must be
    // complete before attackers are asked for.
    if (Count<S>(b, PC_WN)) {
        static constexpr int jumps[8][2] = {{-2, -1}, {2, -1}, {-1, -2}, {1, -2}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        for (const auto& j : jumps) {
            const int nf = f + j[0], nr = r + j[1];
            if (OnBoard(nf, nr) && b.m_aBoard[SquareOf(nf, nr)] == T::kKnight) add(nf, nr, true);
        }
    }
    ForEachSliderRay<S>(b, [&](int df, int dr, uint8_t mask) {
        for (int nf = f + df, nr = r + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const uint8_t c = b.m_aBoard[SquareOf(nf, nr)];
            if (!c) continue;
            // Both the colour bit and the line-kind bit have to be set, so a queen matches on
            // lines and diagonals alike. The first piece met ends this ray whether it attacks or
            // blocks; the return leaves the lambda, and the other rays still run.
            if ((c & mask) == mask) add(nf, nr, true);
            return;
        }
    });
    return result;
}

}  // namespace

// Pins are not considered: a pinned piece is still reported as an attacker.
uint8_t TChessboard::ListWhiteAttackersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs, uint64_t* count) const {
    return ListAttackers<Side::White>(*this, file, rank, pairs, count);
}
uint8_t TChessboard::ListBlackAttackersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs, uint64_t* count) const {
    return ListAttackers<Side::Black>(*this, file, rank, pairs, count);
}

// ---------------------------------------------------------------- bishop colours, lone minor

bool TChessboard::AreWhiteBishopsOnSameColour() const {
    // With fewer than two bishops both this test and the both-colours test answer false, so
    // neither is simply the opposite of the other.
    if (m_aPieceCounts[PC_WB] < 2) return false;
    int first = -1;
    for (int s = 0; s < 64; ++s) {
        if (m_aBoard[s] != WHITE_BISHOP) continue;
        // The answer comes from the first two bishops met from a1 upward.
        if (first < 0) first = s;
        else return SquareColour(first) == SquareColour(s);
    }
    return false;
}

bool TChessboard::HasWhiteBishopsOnBothColours() const {
    if (m_aPieceCounts[PC_WB] < 2) return false;
    // While tracking is on, the two slots give the answer without a scan. The scan below compares
    // later bishops with the first one only, which is enough: if both colours occur, some bishop
    // differs from the first.
    if (m_bPieceSquaresTracked) return SquareColour(m_aWhiteBishopSquares[0]) != SquareColour(m_aWhiteBishopSquares[1]);
    int first = -1;
    for (int s = 0; s < 64; ++s) {
        if (m_aBoard[s] != WHITE_BISHOP) continue;
        if (first < 0) first = s;
        else if (SquareColour(first) != SquareColour(s)) return true;
    }
    return false;
}

// Takes White's only knight or bishop off the board unless that would uncover a check on the black
// king. Returns the piece code, or 0 with the board and *outSquare untouched.
uint8_t TChessboard::LiftSingleWhiteMinorPiece(uint8_t* outSquare) {
    if (m_aPieceCounts[PC_WN] + m_aPieceCounts[PC_WB] != 1) return 0;
    int sq = -1;
    for (int s = 0; s < 64; ++s)
        if (m_aBoard[s] == WHITE_BISHOP || m_aBoard[s] == WHITE_KNIGHT) {
            sq = s;
            break;
        }
    if (sq < 0) return 0;
    const uint8_t code = m_aBoard[sq];
    const int pf = sq & 7, pr = sq >> 3, kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    const int df = kf - pf, dr = kr - pr;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = !straight && (df == dr || df == -dr);
    // Only lines the piece does not itself attack along matter. A bishop with a clear diagonal to
    // the king already gives check, so just ranks and files are tested for it; a knight can mask
    // either kind of line.
    bool line = code == WHITE_BISHOP ? straight : (straight || diagonal);
    if (line) {
        const int sf = SignOf(df), sr = SignOf(dr);
        // Walks from the piece to the king. Anything in between still blocks the line after the
        // lift, so no check can be uncovered there.
        for (int f = pf + sf, r = pr + sr; f != kf || r != kr; f += sf, r += sr)
            if (m_aBoard[SquareOf(f, r)]) {
                line = false;
                break;
            }
    }
    if (line) {
        // Now walks the opposite way for a white slider behind the piece. With a knight on e4, the
        // black king on e8 and a rook on e1, e5 to e7 are empty, then e3 and e2 are passed and the
        // rook matches 0x48, so the lift is refused.
        const int sf = -SignOf(df), sr = -SignOf(dr);
        const uint8_t mask = straight ? 0x48 : 0x44;
        for (int f = pf + sf, r = pr + sr; OnBoard(f, r); f += sf, r += sr) {
            const uint8_t c = m_aBoard[SquareOf(f, r)];
            if (!c) continue;
            if ((c & mask) == mask) return 0;
            break;
        }
    }
    m_aBoard[sq] = 0;
    // The count follows the board, but the tracked square keeps its old value. Putting the piece
    // back means restoring both the square and the count.
    --m_aPieceCounts[code == WHITE_BISHOP ? PC_WB : PC_WN];
    *outSquare = static_cast<uint8_t>(sq);
    return code;
}

// Entries index the board directly, so each must be 0 to 63 and a 255 filler may not be within the
// count. An empty list gives false.
bool IsBlackRookOrQueenOnListedSquare(const uint8_t* board, uint8_t count, const uint8_t* squares) {
    for (unsigned i = 0; i < count; ++i)
        if ((board[squares[i]] & 0x88) == 0x88) return true;
    return false;
}
