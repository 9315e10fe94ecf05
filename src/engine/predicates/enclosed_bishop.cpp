// The region of a black bishop shut in behind black pawns that white pawns
// block: such a bishop never takes part, so one-colour play may drop it.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/enclosed_bishop.h"

using namespace core::detail;

namespace {

bool EmptyOrOff(const uint8_t* b, int f, int r) { return !OnBoard(f, r) || b[SquareOf(f, r)] == NO_PIECE; }
bool NoPieceOfColour(const uint8_t* b, int f, int r, uint8_t colour) {
    return !OnBoard(f, r) || (b[SquareOf(f, r)] & colour) == 0;
}

// A black pawn closes the wall when a white pawn blocks it, it cannot take
// anything and no black piece beside it could take its place.
bool IsBlockedWallPawn(const uint8_t* b, int f, int r) {
    return r > 0 && b[SquareOf(f, r - 1)] == WHITE_PAWN && NoPieceOfColour(b, f - 1, r - 1, COLOUR_WHITE) &&
           NoPieceOfColour(b, f + 1, r - 1, COLOUR_WHITE) && NoPieceOfColour(b, f - 1, r, COLOUR_BLACK) &&
           NoPieceOfColour(b, f + 1, r, COLOUR_BLACK);
}

}  // namespace

bool CollectEnclosedBishopRegion(const uint8_t* squares, int file, int rank, uint8_t* path,
                                 int32_t depth, TSmallSquareList& blockers, TSquareList& region) {
    path[depth] = SquareOf(file, rank);
    region.AddUnique(SquareOf(file, rank));
    static constexpr int kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : kSteps) {
        const int f = file + step[0], r = rank + step[1];
        if (!OnBoard(f, r)) continue;
        const uint8_t s = SquareOf(f, r);
        if (std::find(path, path + depth + 1, s) != path + depth + 1) continue;
        // A square of the region is on the path or fully walked already
        // (walked squares end every branch the same way), so it is not
        // entered again: the answer and both lists are those of walking
        // every path, without the exponential cost.
        if (region.Contains(s)) continue;
        const uint8_t c = squares[s];
        if (c == NO_PIECE) {
            if (!EmptyOrOff(squares, f - 1, r) || !EmptyOrOff(squares, f + 1, r) || !EmptyOrOff(squares, f, r - 1) ||
                !EmptyOrOff(squares, f, r + 1))
                return false;
            if (depth + 1 >= 64) return false;
            if (!CollectEnclosedBishopRegion(squares, f, r, path, depth + 1, blockers, region)) return false;
        } else if (c == BLACK_PAWN) {
            if (!IsBlockedWallPawn(squares, f, r)) return false;
            blockers.AddUnique(s);
        } else {
            return false;
        }
    }
    return true;
}
