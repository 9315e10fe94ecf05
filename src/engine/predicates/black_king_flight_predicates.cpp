// How much room a white move leaves the black king, for the surrounded-king
// heuristic of the white-to-move node, and whether a black figure is a
// promoted one. The counts lift the king (and at times black men next to
// it) and put everything back on every path.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/line_masks.h"
#include "board/square_masks.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/run_queries.h"
#include "engine/predicates/winning_captures.h"

using namespace core::detail;

namespace {

bool IsEdge(int s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }
bool IsCorner(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }
bool IsCornerNeighbour(int s) {
    return s == 1 || s == 6 || s == 8 || s == 15 || s == 48 || s == 55 || s == 57 || s == 62;
}
bool IsStraightWhiteSlider(uint8_t code) { return (code & 0x48) == 0x48; }

// Neighbours of (f, r) on the board, files outer, ranks inner.
template <class Visit>
void ForEachNeighbour(int f, int r, Visit&& visit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(f + df, r + dr)) visit(SquareOf(f + df, r + dr));
}

// Lifts the black king for the lifetime of the guard.
struct TKingLift {
    TChessboard& b;
    uint8_t square;
    explicit TKingLift(TChessboard& board) : b(board), square(board.BlackKingSquare()) { b.m_aBoard[square] = NO_PIECE; }
    ~TKingLift() { b.m_aBoard[square] = BLACK_KING; }
};

// White's rooks, then (when asked) its queens: the tracked squares when they
// are valid, else the board from a1 upward.
uint8_t ListWhiteHeavyPieces(const TChessboard& b, bool rooks, bool queens, uint8_t* out) {
    uint8_t n = 0;
    const uint8_t* pc = b.m_aPieceCounts;
    if (b.m_bPieceSquaresTracked) {
        if (rooks)
            for (int i = 0; i < pc[PC_WR] && i < 2; ++i) out[n++] = b.m_aWhiteRookSquares[i];
        if (queens && pc[PC_WQ] > 0) out[n++] = b.m_byWhiteQueenSquare;
        return n;
    }
    if (rooks)
        for (uint8_t s = 0; s < 64 && n < 16; ++s)
            if (b.m_aBoard[s] == WHITE_ROOK) out[n++] = s;
    if (queens)
        for (uint8_t s = 0; s < 64 && n < 32; ++s)
            if (b.m_aBoard[s] == WHITE_QUEEN) out[n++] = s;
    return n;
}

// The squares strictly between a and b, stepping by (df, dr), are empty.
bool IsRunEmpty(const TChessboard& b, int a, int target, int df, int dr) {
    int f = FileOf(a) + df, r = RankOf(a) + dr;
    for (; OnBoard(f, r) && SquareOf(f, r) != target; f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    return true;
}

// Moving the white piece from `from` to `to` uncovers a black line piece on
// the white king.
bool ExposesWhiteKing(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t k = b.WhiteKingSquare();
    if (!AreSquaresAligned(from, k) || !b.IsPinnedToWhiteKing(FileOf(from), RankOf(from))) return false;
    const int df = FileOf(from) - FileOf(k), dr = RankOf(from) - RankOf(k);
    const int tf = FileOf(to) - FileOf(k), tr = RankOf(to) - RankOf(k);
    return df * tr != dr * tf || SignOf(df) != SignOf(tf) || SignOf(dr) != SignOf(tr);
}

// A white rook or queen on `piece` takes control, in one move, of the line
// (a file when `fileLine`, else a rank) up to its square on the black king's
// cross line: from on the line, by taking or having behind it the single
// man in the way; from elsewhere, by a straight move onto the line that
// neither exposes its king nor lands where a black man other than the king
// takes it.
bool CanWhitePieceReachLineBesideKing(const TChessboard& b, bool fileLine, int line, int cross, uint8_t piece) {
    auto square = [&](int onLine, int along) { return uint8_t(fileLine ? SquareOf(onLine, along) : SquareOf(along, onLine)); };
    auto lineOf = [&](uint8_t s) { return fileLine ? FileOf(s) : RankOf(s); };
    auto alongOf = [&](uint8_t s) { return fileLine ? RankOf(s) : FileOf(s); };
    const uint8_t t0 = square(line, cross);
    uint8_t scratch = 0;
    if (lineOf(piece) == line) {
        const int from = alongOf(piece), step = SignOf(cross - from);
        if (step == 0) return false;
        int men = 0;
        uint8_t man = NO_SQUARE;
        for (int i = from + step; i != cross; i += step)
            if (b.m_aBoard[square(line, i)] != NO_PIECE) ++men, man = square(line, i);
        if (men != 1) return false;
        const uint8_t code = b.m_aBoard[man];
        if (code & COLOUR_WHITE) return true;
        return code != BLACK_KING && !ExposesWhiteKing(b, piece, man) &&
               !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(man), RankOf(man), &scratch);
    }
    const uint8_t q = square(line, alongOf(piece));
    if ((b.m_aBoard[q] & COLOUR_WHITE) || b.m_aBoard[q] == BLACK_KING) return false;
    if (!IsRunEmpty(b, piece, q, SignOf(FileOf(q) - FileOf(piece)), SignOf(RankOf(q) - RankOf(piece)))) return false;
    if (q != t0 && !IsRunEmpty(b, q, t0, SignOf(FileOf(t0) - FileOf(q)), SignOf(RankOf(t0) - RankOf(q)))) return false;
    return !ExposesWhiteKing(b, piece, q) && !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &scratch);
}

// The sealing piece of a line of three flights: the first white rook or
// queen that can close it (the queen first when the piece squares are
// tracked, else the rooks and then the queens from a1 upward); NO_SQUARE
// when none can.
uint8_t FindSealingPiece(const TChessboard& b, bool fileLine, int line, int cross) {
    uint8_t pieces[32];
    uint8_t n = 0;
    if (b.m_bPieceSquaresTracked) {
        if (b.m_aPieceCounts[PC_WQ] > 0) pieces[n++] = b.m_byWhiteQueenSquare;
        for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i) pieces[n++] = b.m_aWhiteRookSquares[i];
    } else {
        n = ListWhiteHeavyPieces(b, true, true, pieces);
    }
    for (uint8_t i = 0; i < n; ++i)
        if (CanWhitePieceReachLineBesideKing(b, fileLine, line, cross, pieces[i])) return pieces[i];
    return NO_SQUARE;
}

constexpr uint64_t Bit(int s) { return uint64_t(1) << s; }

// The squares a king or a knight on s reaches.
template <int N>
constexpr std::array<uint64_t, 64> StepMasks(const int (&steps)[N][2]) {
    std::array<uint64_t, 64> masks{};
    for (int s = 0; s < 64; ++s)
        for (const auto& d : steps) {
            const int f = (s & 7) + d[0], r = (s >> 3) + d[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) masks[s] |= Bit(r * 8 + f);
        }
    return masks;
}
constexpr int kKingSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int kKnightJumps[8][2] = {{-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}};
constexpr std::array<uint64_t, 64> kKingStepMasks = StepMasks(kKingSteps);
constexpr std::array<uint64_t, 64> kKnightJumpMasks = StepMasks(kKnightJumps);
static_assert(kKingStepMasks[0] == 0x302 && kKnightJumpMasks[0] == 0x20400 && kKnightJumpMasks[27] == 0x0000142200221400ull);

constexpr uint64_t kFileA = 0x0101010101010101ull, kFileH = kFileA << 7, kRank1 = 0xFF;
constexpr uint64_t kEdgeSquares = kFileA | kFileH | kRank1 | (kRank1 << 56);

uint8_t FillFlights(const TChessboard& b, int kf, int kr, uint8_t* flights, uint8_t& edge) {
    return ListXRayFlightsAround(b, kf, kr, flights, edge);
}

int WhiteFigures(const uint8_t* pc) { return pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN]; }
int BlackFigures(const uint8_t* pc) { return pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN]; }
int EdgeDistance(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3; }

// Stepping from q one file and one rank at a time toward the king on k, a
// square next to the king comes before an occupied one.
bool IsWayToKingOpen(const TChessboard& b, int q, int k) {
    const int sf = SignOf(FileOf(k) - FileOf(q)), sr = SignOf(RankOf(k) - RankOf(q));
    for (int f = FileOf(q) + sf, r = RankOf(q) + sr; OnBoard(f, r); f += sf, r += sr) {
        if (KingDistance(uint8_t(SquareOf(f, r)), uint8_t(k)) < 2) return true;
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    }
    return false;
}

// A white queen on q gets next to the black king on k quickly: close by, or
// an open run along its file, rank or the diagonal steps toward the king.
bool QueenReachesKing(const TChessboard& b, int q, int k) {
    const int qf = FileOf(q), qr = RankOf(q), kf = FileOf(k), kr = RankOf(k);
    const int a = std::abs(qf - kf), d = std::abs(qr - kr);
    if (std::max(a, d) < 3) return true;
    if (a < 2 && IsRunEmpty(b, q, SquareOf(qf, kr + SignOf(qr - kr)), 0, SignOf(kr - qr))) return true;
    if (d < 2 && IsRunEmpty(b, q, SquareOf(kf + SignOf(qf - kf), qr), SignOf(kf - qf), 0)) return true;
    return std::abs(a - d) < 3 && IsWayToKingOpen(b, q, k);
}

// A white rook reaches, along an empty line, a square on the king's file or
// rank Black does not attack, with the line from there to the king open.
bool HasSafeRookCheck(const TChessboard& b, int k) {
    uint8_t rooks[16];
    const uint8_t n = ListWhiteHeavyPieces(b, true, false, rooks);
    const int kf = FileOf(k), kr = RankOf(k);
    for (uint8_t i = 0; i < n; ++i) {
        const int rook = rooks[i];
        for (const int s : {SquareOf(FileOf(rook), kr), SquareOf(kf, RankOf(rook))}) {
            if (s == k || (b.m_aBoard[s] & COLOUR_WHITE)) continue;
            if (!IsRunEmpty(b, s, k, SignOf(kf - FileOf(s)), SignOf(kr - RankOf(s)))) continue;
            if (!IsRunEmpty(b, rook, s, SignOf(FileOf(s) - FileOf(rook)), SignOf(RankOf(s) - RankOf(rook)))) continue;
            if (!b.IsSquareAttackedByBlack(uint8_t(FileOf(s)), uint8_t(RankOf(s)))) return true;
        }
    }
    return false;
}

// A white rook or queen on the file (rank) two lines in front of a king one
// step off the edge.
bool HasHeavyPieceOnLine(const TChessboard& b, bool file, int line) {
    uint8_t pieces[32];
    const uint8_t n = ListWhiteHeavyPieces(b, true, true, pieces);
    for (uint8_t i = 0; i < n; ++i)
        if ((file ? FileOf(pieces[i]) : RankOf(pieces[i])) == line && IsStraightWhiteSlider(b.m_aBoard[pieces[i]]))
            return true;
    return false;
}

bool HasHeavyPieceTwoLinesInFront(const TChessboard& b, int k) {
    const int kf = FileOf(k), kr = RankOf(k);
    return (kf == 1 && HasHeavyPieceOnLine(b, true, 3)) || (kf == 6 && HasHeavyPieceOnLine(b, true, 4)) ||
           (kr == 1 && HasHeavyPieceOnLine(b, false, 3)) || (kr == 6 && HasHeavyPieceOnLine(b, false, 4));
}

// Flight count with the king lifted; edge flights weigh half for the near-edge form.
template <bool NearEdge>
uint8_t WeighFlights(uint8_t found, uint8_t edge) {
    return NearEdge ? uint8_t(found - edge / 2) : found;
}

template <bool NearEdge>
uint8_t CountEffectiveFlights(TChessboard& b, uint8_t n, int8_t mode) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int k = b.BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    const int heavy = pc[PC_WQ] + pc[PC_WR];
    uint8_t flights[8], edge = 0;
    uint8_t c;
    {
        TKingLift lift(b);
        uint8_t found = FillFlights(b, kf, kr, flights, edge);
        c = WeighFlights<NearEdge>(found, edge);
        if (c > n) {
            // Four flights against a limit of three: on a corner, or three
            // in a line that a heavy piece can close.
            if (c == 4 && n == 3 && heavy > 0) {
                if (pc[PC_WQ] > 0 && IsCornerFlightCluster(flights, NearEdge ? found : c)) return 3;
                int perFile[8] = {}, perRank[8] = {};
                for (int i = 0; i < 4; ++i) ++perFile[FileOf(flights[i])], ++perRank[RankOf(flights[i])];
                int df = 0, dr = 0, line = -1;
                bool isFile = false;
                for (int f = 0; f < 8 && line < 0; ++f)
                    if (perFile[f] >= 3) line = f, isFile = true, df = SignOf(f - kf);
                for (int r = 0; r < 8 && line < 0; ++r)
                    if (perRank[r] >= 3) line = r, dr = SignOf(r - kr);
                if (line >= 0) {
                    bool allEdge = true;
                    for (int i = 0; i < 4; ++i) allEdge = allEdge && IsEdge(flights[i]);
                    if (IsEdge(SquareOf(kf + df, kr + dr)) && allEdge) return 3;
                    const bool covered = isFile ? IsFileCoveredByWhiteRookOrQueen(b, uint8_t(kf + 2 * df))
                                                : IsRankCoveredByWhiteRookOrQueen(b, uint8_t(kr + 2 * dr));
                    if (covered) return 3;
                    const uint8_t seal = isFile ? FindSealingPiece(b, true, kf + df, kr) : FindSealingPiece(b, false, kr + dr, kf);
                    if (seal != NO_SQUARE && !CanBlackCaptureOtherWhiteHeavyPiece(b, seal)) return 3;
                    if (pc[PC_WQ] > 0 && heavy >= 2 && !CanBlackFigureReachKingNeighbour(b)) return 3;
                }
            }
            // Recount with the black men next to the king that White wins
            // for free taken off (the king's own guard not counted).
            struct Emptied {
                uint8_t square, code;
            } emptied[8];
            int ne = 0;
            b.m_byBlackKingFile = 15;
            ForEachNeighbour(kf, kr, [&](int s) {
                const uint8_t code = b.m_aBoard[s];
                if (!(code & COLOUR_BLACK) || b.IsSquareAttackedByBlack(uint8_t(FileOf(s)), uint8_t(RankOf(s))))
                    return;
                uint8_t attackers[32];
                if (b.ListWhiteAttackersOfSquareFlagged(uint8_t(FileOf(s)), uint8_t(RankOf(s)), attackers) < 2) return;
                emptied[ne++] = {uint8_t(s), code};
                b.m_aBoard[s] = NO_PIECE;
            });
            b.m_byBlackKingFile = uint8_t(kf);
            found = FillFlights(b, kf, kr, flights, edge);
            c = WeighFlights<NearEdge>(found, edge);
            while (ne > 0) --ne, b.m_aBoard[emptied[ne].square] = emptied[ne].code;
        }
    }
    if (c <= n || mode == 0) return c;
    bool perFlight = mode == 1;
    if (mode == -1) {
        const int figures = WhiteFigures(pc);
        perFlight = (heavy >= 2 && HasWhiteHeavyPieceTwoLinesFromBlackKing(b)) ||
                    (pc[PC_WQ] > 0 && (EdgeDistance(b) <= 1 || KingDistance(b.WhiteKingSquare(), uint8_t(k)) == 2) &&
                     figures >= 2) ||
                    HasSafeRookCheck(b, k) ||
                    (EdgeDistance(b) == 1 && heavy > 0 && figures >= 2 && HasHeavyPieceTwoLinesInFront(b, k));
        if (!perFlight) return c;
    } else if (mode != 1) {
        const int e = c - n;
        const bool weak = WhiteFigures(pc) < 3 && heavy < 2;
        if (e >= 3 || weak) return c;
        if (e == 2) {
            TSmallSquareList defenders;
            defenders.Clear();
            if (ListBlackFigureDefendersOfBlackKingZone(b, defenders) > 0) return c;
            uint8_t queens[32];
            const uint8_t nq = ListWhiteHeavyPieces(b, false, true, queens);
            bool reaches = false;
            for (uint8_t i = 0; i < nq && !reaches; ++i) reaches = QueenReachesKing(b, queens[i], k);
            if (!reaches) return c;
        }
    }
    // Each flight must itself be a trap for the king.
    for (uint8_t i = 0; i < c && i < 8; ++i) {
        const uint8_t s = flights[i];
        const uint8_t room = NearEdge ? CountFreeSquaresAroundEdgeHalf(b, FileOf(s), RankOf(s))
                                      : CountBlackKingFlightSquaresAround(b, FileOf(s), RankOf(s));
        if (room <= n) continue;
        if (room == n + 1) {
            if (pc[PC_WQ] > 0 && IsWhiteQueenAmongAttackersNextTo(b, FileOf(s), RankOf(s))) continue;
            if (IsEdge(s) && heavy > 0 && WhiteFigures(pc) >= 3 && BlackFigures(pc) == 0) continue;
            if (heavy >= 2 && DoesWhiteRookOrQueenFenceBlackKing(b) && CountBlackKingSecondRingFreeSquares(b) <= 5)
                continue;
        }
        if (heavy < 3 || pc[PC_WB] + pc[PC_WN] < 3 || CountBlackKingSecondRingFreeSquaresUpTo3(b) == 3) return c;
    }
    return 0;
}

}  // namespace

bool ExceedsBlackKingFreeSquareLimit(TChessboard& board, uint8_t limit) {
    TKingLift lift(board);
    int count = 0;
    bool edgeCounted = false;
    bool exceeded = false;
    ForEachNeighbour(board.m_byBlackKingFile, board.m_byBlackKingRank, [&](int s) {
        if (exceeded || (board.m_aBoard[s] & COLOUR_BLACK) || board.IsSquareAttackedByWhite(uint8_t(FileOf(s)), uint8_t(RankOf(s))))
            return;
        if (IsEdge(s)) {
            // The edge squares together give the king one line of room.
            if (edgeCounted) return;
            edgeCounted = true;
        }
        exceeded = ++count > limit;
    });
    return exceeded;
}

uint8_t ListXRayFlightsAround(const TChessboard& b, int kf, int kr, uint8_t* flights, uint8_t& edge) {
    uint8_t n = 0;
    edge = 0;
    const int k = SquareOf(kf, kr);
    const uint64_t open = kKingStepMasks[k] & ~WhiteXRayGuardsAround(b, kf, kr);
    if (open == 0) return 0;
    // The neighbours in the order of ForEachNeighbour: files outer, ranks inner.
    for (const int step : {-9, -1, 7, -8, 8, -7, 1, 9}) {
        const int s = k + step;
        if (s < 0 || s > 63 || !(open >> s & 1) || (b.m_aBoard[s] & COLOUR_BLACK)) continue;
        flights[n++] = uint8_t(s);
        edge += uint8_t(kEdgeSquares >> s & 1);
    }
    return n;
}

uint64_t WhiteXRayGuardsAround(const TChessboard& board, int file, int rank) {
    const uint64_t zone = kKingStepMasks[SquareOf(file, rank)];
    const uint8_t wk = board.WhiteKingSquare();
    uint64_t guarded = zone & (kKingStepMasks[wk] | Bit(wk));
    // A pawn on the first rank attacks nothing here, as in the square test.
    const uint64_t pawns = board_masks::SquaresWith(board, WHITE_PAWN);
    const uint64_t attackingPawns = pawns & ~kRank1;
    guarded |= zone & (((attackingPawns & ~kFileH) << 9) | ((attackingPawns & ~kFileA) << 7));
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WN]) {
        const uint64_t knights = board_masks::SquaresWith(board, WHITE_KNIGHT);
        for (uint64_t z = zone & ~guarded; z != 0; z &= z - 1)
            if (kKnightJumpMasks[std::countr_zero(z)] & knights) guarded |= z & (~z + 1);
    }
    uint64_t open = zone & ~guarded;
    if (open == 0) return guarded;
    const uint64_t occupied = board_masks::Occupied(board);
    // The sliders' targets: the open squares on their lines.
    auto straightLines = [](int s) { return ((kFileA << (s & 7)) | (kRank1 << (s & 56))) & ~Bit(s); };
    auto diagonalLines = [&](int s) { return board_masks::QueenLines(uint8_t(s)) & ~straightLines(s); };
    if (board.m_bPieceSquaresTracked) {
        // One white man other than a pawn may stand in the slider's way (a
        // battery); the tracked squares name the sliders.
        auto slide = [&](uint8_t from, uint64_t lines) {
            if (from > 63) return;
            for (uint64_t z = open & lines; z != 0; z &= z - 1) {
                const int t = std::countr_zero(z);
                const uint64_t between = board_masks::Between(from, uint8_t(t)) & occupied;
                if (between != 0) {
                    const uint8_t code = board.m_aBoard[std::countr_zero(between)];
                    if ((between & (between - 1)) != 0 || !(code & COLOUR_WHITE) || code == WHITE_PAWN) continue;
                }
                guarded |= Bit(t);
                open &= ~Bit(t);
            }
        };
        if (pc[PC_WQ]) {
            const uint8_t q = board.m_byWhiteQueenSquare;
            slide(q, q < 64 ? board_masks::QueenLines(q) : 0);
        }
        for (int i = 0; i < pc[PC_WR] && i < 2 && open != 0; ++i) {
            const uint8_t r = board.m_aWhiteRookSquares[i];
            slide(r, r < 64 ? straightLines(r) : 0);
        }
        for (int i = 0; i < pc[PC_WB] && i < 2 && open != 0; ++i) {
            const uint8_t bs = board.m_aWhiteBishopSquares[i];
            slide(bs, bs < 64 ? diagonalLines(bs) : 0);
        }
        return guarded;
    }
    // Untracked: every white man but a pawn lets the ray through; black men
    // and white pawns stop it.
    const uint64_t stops = board_masks::MenOfColour(board, COLOUR_BLACK) | pawns;
    auto slideAll = [&](uint64_t sliders, bool straight) {
        for (; sliders != 0 && open != 0; sliders &= sliders - 1) {
            const int from = std::countr_zero(sliders);
            for (uint64_t z = open & (straight ? straightLines(from) : diagonalLines(from)); z != 0; z &= z - 1) {
                const int t = std::countr_zero(z);
                if ((board_masks::Between(uint8_t(from), uint8_t(t)) & stops) != 0) continue;
                guarded |= Bit(t);
                open &= ~Bit(t);
            }
        }
    };
    if (pc[PC_WQ] || pc[PC_WB]) slideAll(board_masks::MenWithBits(board, WHITE_BISHOP), false);
    if (pc[PC_WQ] || pc[PC_WR]) slideAll(board_masks::MenWithBits(board, WHITE_ROOK), true);
    return guarded;
}

uint8_t CountEffectiveBlackKingFlights(TChessboard& board, uint8_t limit, int8_t mode) {
    return CountEffectiveFlights<false>(board, limit, mode);
}

uint8_t CountEffectiveBlackKingFlightsNearEdge(TChessboard& board, uint8_t limit, int8_t mode) {
    return CountEffectiveFlights<true>(board, limit, mode);
}

bool CanBlackKingEnterInnerSquares(TChessboard& board) {
    bool enters = false;
    ForEachNeighbour(board.m_byBlackKingFile, board.m_byBlackKingRank, [&](int s) {
        if (enters || FileOf(s) < 2 || FileOf(s) > 5 || RankOf(s) < 2 || RankOf(s) > 5) return;
        TKingLift lift(board);
        enters = !board.IsSquareAttackedByWhiteScan(uint8_t(FileOf(s)), uint8_t(RankOf(s)));
    });
    return enters;
}

bool CanWhiteCaptureBlackKingNeighbour(TChessboard& board) {
    const uint8_t wk = board.WhiteKingSquare();
    bool can = false;
    ForEachNeighbour(board.m_byBlackKingFile, board.m_byBlackKingRank, [&](int s) {
        const uint8_t f = uint8_t(FileOf(s)), r = uint8_t(RankOf(s));
        if (can || board.m_aBoard[s] <= BLACK_KING || board.IsSquareAttackedByBlackExceptKing(f, r)) return;
        if (KingDistance(wk, uint8_t(s)) == 1) {
            uint8_t capturer;
            can = board.FindWhiteNonKingPieceCapturingOnSquare(f, r, &capturer);
            return;
        }
        uint8_t list[32];
        const uint8_t n = board.ListWhiteNonKingCapturersMarkPinned(f, r, list);
        if (n < 2) return;
        for (uint8_t i = 0; i < n && !can; ++i) can = list[i] < 64;
    });
    return can;
}

bool IsPromotedBlackFigure(const TChessboard& board, uint8_t square) {
    if (board.m_shPliesTotal == board.m_shPliesLeft && !(board.m_pParent != nullptr && IsSolvingFromCurrentPosition(board)))
        return false;
    int sought = square;
    const TChessboard* made = nullptr;  // the board the promoting move was made on
    if ((board.m_LastMove.m_byTo & 63) == sought) {
        if (board.m_pParent == nullptr) return false;
        const uint8_t from = board.m_LastMove.m_byFrom & 63;
        if (board.m_pParent->m_aBoard[from] == BLACK_PAWN)
            made = board.m_pParent;
        else
            sought = from;
    }
    // Back over Black's earlier moves, two plies at a time.
    for (const TChessboard* b1 = board.m_pParent; made == nullptr;) {
        if (b1 == nullptr) return false;
        const TChessboard* b2 = b1->m_pParent;
        if (b2 == nullptr || b2->m_pParent == nullptr) return false;
        const TChessboard* b3 = b2->m_pParent;
        if ((b2->m_LastMove.m_byTo & 63) == sought) {
            const uint8_t from = b2->m_LastMove.m_byFrom & 63;
            if (b3->m_aBoard[from] == BLACK_PAWN)
                made = b3;
            else
                sought = from;
        }
        b1 = b3;
    }
    // A promotion right after White took the old black queen replaces it
    // rather than adds one, when Black's move before gave nothing away.
    const TChessboard* before = made->m_pParent;
    if (before == nullptr) return true;
    const uint8_t taken = before->m_aBoard[made->m_LastMove.m_byTo & 63];
    if ((taken & 0x0C) != 0x0C) return true;
    const TChessboard* earlier = before->m_pParent;
    if (earlier == nullptr) return true;
    const TMove& quiet = before->m_LastMove;
    return !(earlier->m_aBoard[quiet.m_byTo & 63] == NO_PIECE || (quiet.m_byFrom & 63) == (quiet.m_byTo & 63));
}

bool IsCornerFlightCluster(const uint8_t* flights, uint8_t count) {
    bool corner = false;
    int neighbours = 0, q = -1;
    for (uint8_t i = 0; i < count; ++i) {
        corner = corner || IsCorner(flights[i]);
        if (IsCornerNeighbour(flights[i])) ++neighbours, q = flights[i];
    }
    if (!corner) return false;
    if (neighbours >= 2) return true;
    if (neighbours == 0) return false;
    for (uint8_t i = 0; i < count; ++i)
        if (flights[i] != q && IsEdge(flights[i]) && !IsCorner(flights[i]) &&
            KingDistance(flights[i], uint8_t(q)) == 1)
            return true;
    return false;
}

namespace {

// From (f, r) outward by (df, dr): the first occupied square decides.
bool FirstOccupiedIsHeavy(const TChessboard& b, int f, int r, int df, int dr) {
    for (f += df, r += dr; OnBoard(f, r); f += df, r += dr) {
        const uint8_t code = b.m_aBoard[SquareOf(f, r)];
        if (code != NO_PIECE) return IsStraightWhiteSlider(code);
    }
    return false;
}

bool IsLineCovered(const TChessboard& b, int f, int r, int df, int dr) {
    if (IsStraightWhiteSlider(b.m_aBoard[SquareOf(f, r)])) return true;
    return FirstOccupiedIsHeavy(b, f, r, df, dr) || FirstOccupiedIsHeavy(b, f, r, -df, -dr);
}

}  // namespace

bool IsFileCoveredByWhiteRookOrQueen(const TChessboard& board, uint8_t file) {
    return file < 8 && IsLineCovered(board, file, board.m_byBlackKingRank, 0, 1);
}

bool IsRankCoveredByWhiteRookOrQueen(const TChessboard& board, uint8_t rank) {
    return rank < 8 && IsLineCovered(board, board.m_byBlackKingFile, rank, 1, 0);
}

bool CanBlackFigureReachKingNeighbour(const TChessboard& board) {
    bool reaches = false;
    ForEachNeighbour(board.m_byBlackKingFile, board.m_byBlackKingRank, [&](int s) {
        if (reaches || (board.m_aBoard[s] & COLOUR_BLACK)) return;
        uint8_t list[32];
        const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(uint8_t(FileOf(s)), uint8_t(RankOf(s)), list);
        for (uint8_t i = 0; i < n && !reaches; ++i) reaches = board.m_aBoard[list[i] & 63] != BLACK_PAWN;
    });
    return reaches;
}

bool DoesWhiteRookOrQueenFenceBlackKing(TChessboard& board) {
    uint8_t pieces[32];
    const uint8_t n = ListWhiteHeavyPieces(board, true, true, pieces);
    const int k = board.BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    for (uint8_t i = 0; i < n; ++i) {
        const int p = pieces[i], pf = FileOf(p), pr = RankOf(p);
        const uint8_t ufile = uint8_t(pf), urank = uint8_t(pr);
        if (KingDistance(uint8_t(p), uint8_t(k)) == 1) {
            if (board.m_shPliesLeft % 2 == 0) {
                bool takeable;
                if (board.m_chBlackChecker < 0 || board.m_chBlackChecker == p) {
                    uint8_t capturer;
                    takeable = !board.IsSquareAttackedByWhite(ufile, urank) ||
                               board.FindBlackNonKingPieceCapturingOnSquare(ufile, urank, &capturer);
                } else {
                    TKingLift lift(board);
                    takeable = !board.IsSquareAttackedByWhiteScan(ufile, urank);
                }
                if (takeable) continue;
            }
            if (pf == kf || pr == kr) return true;
        }
        // On the file (rank) next to the king with the line up to the king's
        // far side open.
        if (std::abs(pf - kf) == 1) {
            const int sr = pr < kr ? 1 : -1;
            const int o = OnBoard(pf, kr + sr) ? kr + sr : kr;
            bool open = true;
            for (int r = pr + sr; r != o && open && r >= 0 && r < 8; r += sr) open = board.m_aBoard[SquareOf(pf, r)] == NO_PIECE;
            if (open) return true;
        }
        if (std::abs(pr - kr) == 1) {
            const int sf = pf < kf ? 1 : -1;
            const int o = OnBoard(kf + sf, pr) ? kf + sf : kf;
            bool open = true;
            for (int f = pf + sf; f != o && open && f >= 0 && f < 8; f += sf) open = board.m_aBoard[SquareOf(f, pr)] == NO_PIECE;
            if (open) return true;
        }
    }
    return false;
}

uint8_t CountBlackKingSecondRingFreeSquaresUpTo3(const TChessboard& board) {
    const int k = board.BlackKingSquare();
    uint8_t n = 0;
    for (int f = FileOf(k) - 2; f <= FileOf(k) + 2; ++f)
        for (int r = RankOf(k) - 2; r <= RankOf(k) + 2; ++r) {
            if (!OnBoard(f, r) || KingDistance(uint8_t(SquareOf(f, r)), uint8_t(k)) != 2) continue;
            if ((board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) || board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
            if (++n == 3) return n;
        }
    return n;
}

uint8_t CountFreeSquaresAroundEdgeHalf(TChessboard& board, uint8_t file, uint8_t rank) {
    TKingLift lift(board);
    int m = 0, edge = 0;
    ForEachNeighbour(file, rank, [&](int s) {
        if ((board.m_aBoard[s] & COLOUR_BLACK) || board.IsSquareAttackedByWhite(uint8_t(FileOf(s)), uint8_t(RankOf(s)))) return;
        ++m;
        edge += IsEdge(s);
    });
    return uint8_t(m - edge / 2);
}

bool HasWhitePawnSafePromotionPush(TChessboard& board) {
    const uint8_t k = board.BlackKingSquare();
    for (uint8_t s = 48; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN || board.m_aBoard[s + 8] != NO_PIECE || KingDistance(k, uint8_t(s + 8)) <= 1) continue;
        const uint8_t ahead = uint8_t(s + 8);
        if (!WithSquareEmptied(board, s, [&] { return board.IsSquareAttackedByBlack(FileOf(ahead), RankOf(ahead)); }))
            return true;
    }
    return false;
}

bool IsWhiteHeavyPieceAimedAtBlackKing(const TChessboard& board) {
    uint8_t pieces[32];
    const uint8_t n = ListWhiteHeavyPieces(board, true, true, pieces);
    const int k = board.BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    for (uint8_t i = 0; i < n; ++i) {
        const int p = pieces[i], pf = FileOf(p), pr = RankOf(p);
        const int a = std::abs(pf - kf), d = std::abs(pr - kr);
        // Along a file next to (or on) the king's, then along a rank.
        if (a <= 1 && (d <= 2 || IsRunEmpty(board, p, SquareOf(pf, kr + SignOf(pr - kr)), 0, SignOf(kr - pr))))
            return true;
        if (d <= 1 && (a <= 2 || IsRunEmpty(board, p, SquareOf(kf + SignOf(pf - kf), pr), SignOf(kf - pf), 0)))
            return true;
        if (board.m_aBoard[p] == WHITE_QUEEN && (std::max(a, d) <= 2 || (std::abs(a - d) <= 2 && IsWayToKingOpen(board, p, k))))
            return true;
    }
    return false;
}

bool CanWhitePieceReachFileBesideKing(const TChessboard& board, uint8_t file, uint8_t kingRank, uint8_t square) {
    return CanWhitePieceReachLineBesideKing(board, true, file, kingRank, square);
}

bool CanWhitePieceReachRankBesideKing(const TChessboard& board, uint8_t kingFile, uint8_t rank, uint8_t square) {
    return CanWhitePieceReachLineBesideKing(board, false, rank, kingFile, square);
}
