/*
 * Turns a run-time level or candidate type into a call of GenerateFFM specialised at compile time,
 * and holds a geometric test of a black piece's reach to its king's surroundings. Small member
 * functions adapt the template to two signatures, and constexpr tables hold their addresses by
 * level or type, one set with verification and one without. FirstMoveGenerator hands out the table
 * entry, while the two GenerateFFMCandidates functions check the type and call the entry at once.
 * CanBlackPieceReachKingZone uses no table and only reads the board.
 */
#include "engine/forced_mate/generators.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "engine/forced_mate/detail/generator_body.h"

namespace ffm {

namespace {

template <int L, bool V>
uint8_t FirstMovesMember(TChessboard& b, TMove* list, const TMove& assigned, bool knightTour) {
    return GenerateFFM<L, V, Purpose::FirstMoves>(b, list, &assigned, knightTour);
}

using TNodeGenerator = uint8_t (*)(TChessboard&, TMove*, uint8_t);

// A node has no assigned move, hence the null where FirstMovesMember passes an address.
template <int L, bool V>
uint8_t NodeMember(TChessboard& b, TMove* list, uint8_t flag) {
    return GenerateFFM<L, V, Purpose::Node>(b, list, nullptr, flag != 0);
}

// Level 0 has one member for every group: both rows hold the same body.
template <bool V, size_t... L>
constexpr std::array<TFirstMoveGenerator, 10> FirstMoveRow(std::index_sequence<L...>) {
    return {&FirstMovesMember<int(L), V && L != 0>...};
}
template <bool V, size_t... L>
constexpr std::array<TNodeGenerator, 13> NodeRow(std::index_sequence<L...>) {
    // Types 10 to 12 fall back to the type-9 generator.
    return {&NodeMember<int(L < 9 ? L : 9), V && L != 0>...};
}

constexpr auto kFirstMovesVerify = FirstMoveRow<true>(std::make_index_sequence<10>());
constexpr auto kFirstMovesNoVerify = FirstMoveRow<false>(std::make_index_sequence<10>());
constexpr auto kNodeVerify = NodeRow<true>(std::make_index_sequence<13>());
constexpr auto kNodeNoVerify = NodeRow<false>(std::make_index_sequence<13>());
static_assert(kFirstMovesVerify[0] == kFirstMovesNoVerify[0], "one level-0 member serves every group");
static_assert(kNodeVerify[9] == kNodeVerify[12] && kNodeNoVerify[10] == kNodeNoVerify[9]);

}  // namespace

// The level must be 0 to 9: the index is not checked, and a negative level would turn into a huge
// size_t.
TFirstMoveGenerator FirstMoveGenerator(int level, bool verify) {
    return (verify ? kFirstMovesVerify : kFirstMovesNoVerify)[static_cast<size_t>(level)];
}

uint8_t GenerateFFMCandidates(TChessboard& board, uint8_t type, TMove* list, uint8_t flag) {
    return type < kNodeVerify.size() ? kNodeVerify[type](board, list, flag) : 0;
}

uint8_t GenerateFFMCandidatesNoVerify(TChessboard& board, uint8_t type, TMove* list, uint8_t flag) {
    return type < kNodeNoVerify.size() ? kNodeNoVerify[type](board, list, flag) : 0;
}

bool CanBlackPieceReachKingZone(const TChessboard& board, int8_t file, int8_t rank) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const int df = file - kf, dr = rank - kr, adf = std::abs(df), adr = std::abs(dr);
    const uint8_t piece = board.m_aBoard[SquareOf(uint8_t(file), uint8_t(rank))];
    // The zone is the king's square and those around it. From 3 files and 2 ranks away a (2, 1)
    // jump lands at offset (1, 1); from (3, 3) the nearest landings are (1, 2) and (2, 1), both
    // outside.
    if (piece == BLACK_KNIGHT) return (adf > adr ? adf : adr) <= 3 && (adf <= 2 || adr <= 2);
    if ((piece & COLOUR_BLACK) == 0) return false;
    if (piece & KIND_ROOK) {
        // Slide along the file (beside the king's file) or the rank (beside
        // its rank) towards the king; the square that reaches the zone may
        // itself be occupied.
        auto walk = [&](int f, int r, int sf, int sr) {
            for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
                if (std::abs(kf - f) <= 1 && std::abs(kr - r) <= 1) return true;
                if (board.m_aBoard[SquareOf(uint8_t(f), uint8_t(r))] != NO_PIECE && (f != file || r != rank)) return false;
            }
            return false;
        };
        if (adf <= 1) {
            // A failed walk does not return false here, because a queen still has its diagonals to
            // try below.
            if (adr <= 1 || walk(file, rank, 0, kr > rank ? 1 : -1)) return true;
        } else if (adr <= 1) {
            if (walk(file, rank, kf > file ? 1 : -1, 0)) return true;
        }
    }
    if (piece & KIND_BISHOP) {
        // From 2 ranks away on the king's file, one diagonal step lands at offset (1, 1); from 3
        // away the offsets run (1, 2), (2, 1), (3, 0) and miss the zone.
        if (df == 0) return adr <= 2;
        if (dr == 0) return adf <= 2;
        const int sf = df < 0 ? 1 : -1, sr = dr < 0 ? 1 : -1;
        for (int f = file + sf, r = rank + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
            if (std::abs(kf - f) <= 1 && std::abs(kr - r) <= 1) return true;
            if (board.m_aBoard[SquareOf(uint8_t(f), uint8_t(r))] != NO_PIECE) return false;
        }
    }
    return false;
}

}  // namespace ffm
