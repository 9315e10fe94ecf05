// Material, pawn and promotion tests of the automatic choice of special
// heuristics, and its setter of safe mode for a lone white man.
#include "board/geometry.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"

namespace {

// Tests material and pawn placement from the piece counts and from scans for one piece code. Two
// helpers take a white queen off the board and put her back; they work as a pair and leave the
// other derived fields as they were. One test goes further: it removes a pawn, rebuilds, runs a
// plain mate search and restores the position before it returns.
uint8_t FirstSquareHolding(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return NO_SQUARE;
}

}  // namespace

uint8_t LiftWhiteQueen(TChessboard& b, uint8_t) {
    // The stored queen square is used only when the count is exactly one; with several queens the
    // scan picks the lowest-numbered square.
    const uint8_t s = b.m_aPieceCounts[PC_WQ] == 1 ? b.m_byWhiteQueenSquare : FirstSquareHolding(b, WHITE_QUEEN);
    if (s == NO_SQUARE || (s & 0x80) || s >= 64 || b.m_aBoard[s] != WHITE_QUEEN) return NO_SQUARE;
    --b.m_aPieceCounts[PC_WQ];
    b.m_aBoard[s] = NO_PIECE;
    return s;
}

void PutBackWhiteQueen(TChessboard& b, uint8_t square) {
    // An off-board square is ignored, so the result of a lift that found no queen can be passed in
    // unchecked.
    if (square >= 64) return;
    ++b.m_aPieceCounts[PC_WQ];
    b.m_aBoard[square] = WHITE_QUEEN;
    b.m_byWhiteQueenSquare = square;
}

uint8_t IsQueenVersusRookAndPawnsOnEdge(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_BP] == 0 || n[PC_WP] != 0 || n[PC_WQ] != 1 || n[PC_WR] + n[PC_WB] + n[PC_WN] != 0 || n[PC_BR] == 0)
        return 0;
    if ((b.m_shBoardFlags & BF_EDGE_DISTANCE) != 0) return 0;
    return (n[PC_BB] > 0 || (n[PC_BN] >= 2 && b.m_shPliesLeft >= 51)) ? 1 : 0;
}

bool DoesWhiteMateWithoutPromotingPawn(TChessboard& b) {
    if (b.m_shPliesLeft <= 13) return false;
    const uint8_t p = FirstSquareHolding(b, BLACK_PAWN);
    if (p == NO_SQUARE || RankOf(p) != 1 || KingDistance(p, b.BlackKingSquare()) <= 2) return false;
    for (uint8_t f = 0; f < 8; ++f)
        if (SquareOf(f, 1) != p && b.m_aBoard[SquareOf(f, 1)] == BLACK_PAWN) return false;
    // Without the pawn, can White mate anyway? The rebuild recomputes the
    // mask's derived state, so the mask is put back afterwards.
    const uint32_t mask = b.m_nHeuristics;
    b.m_aBoard[p] = NO_PIECE;
    --b.m_aPieceCounts[PC_BP];
    bool mates = false;
    if (b.RebuildDerivedFields(false) && b.m_chBlackChecker < 0) mates = FindMatePlain(b);
    b.m_aBoard[p] = BLACK_PAWN;
    ++b.m_aPieceCounts[PC_BP];
    // The pawn and its count are already back, so this rebuild makes the derived fields fit the
    // original position again; it must run before the mask is restored.
    b.RebuildDerivedFields(false);
    b.m_nHeuristics = mask;
    return mates;
}

bool SetSafeModeForSingleWhitePiece(TChessboard& b) {
    if (b.m_nHeuristics & (SH_REDUCTIONTOGLOBREGPOS | SH_SINGLEQUEENMATE | SH_DONTLETFIGUREUNBLOCK)) return false;
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] + n[PC_WP] != 1) return false;
    if (bool* safe = RelaxationFieldsOf(b).m_pSafeMode) *safe = true;
    return true;
}

bool CanFirstBlackPawnPromoteInTime(const TChessboard& b) {
    const uint8_t p = FirstSquareHolding(b, BLACK_PAWN);
    if (p == NO_SQUARE) return false;
    const int r = RankOf(p);
    const int steps = r == 6 ? 5 : r;  // the double step from the 7th rank
    // Black gets half of the plies left, and one move more than the pawn's own steps is demanded:
    // from the 7th rank 5 + 1 = 6 moves, so 12 plies pass and 11 fail.
    return b.m_shPliesLeft / 2 >= steps + 1;
}

bool IsMatingSquareFarFromWhiteKing(const TChessboard& b, uint32_t packed) {
    if (packed == 255) return false;
    for (int i = 0; i < 4; ++i) {
        // One square per byte, lowest byte first, with 0xFF as the end mark: 0xFFFF0A3F holds 63,
        // then 10.
        const uint8_t s = uint8_t(packed >> (8 * i));
        if (s == 0xFF) break;
        if (s < 64 && KingDistance(s, b.WhiteKingSquare()) > 2) return true;
    }
    return false;
}
