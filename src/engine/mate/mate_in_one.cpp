// The mate-in-one test at the leaves of every search.
//
// White's full move list is never built (except in check): the moves that
// can give check are found piece by piece from the geometry, each tested by
// the cheapest move test, and a flight-square pre-filter rejects hopeless
// positions with little white material before any move is tried.
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_in_one.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/detail/check_scan.h"
#include "engine/forced_mate/pruning_position_tests.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using namespace check_scan;

// How a candidate is tested: the fast member tests quiet queen, rook, bishop
// and knight checks in place and the rest on the copy with the light make-move;
// the thorough member makes every candidate in full (ThoroughTester).
struct FastTester {
    static bool Copy(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
        return TestPromotionOnCopy(b, from, to, kind);
    }
    static bool Force(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) { return Copy(b, from, to, kind); }
    static bool Rook(TChessboard& b, int ff, int fr, int tf, int tr) { return TestRookCheckingMove(b, ff, fr, tf, tr); }
    static bool Bishop(TChessboard& b, int ff, int fr, int tf, int tr) {
        return TestBishopCheckingMove(b, ff, fr, tf, tr);
    }
    static bool Knight(TChessboard& b, int ff, int fr, int tf, int tr) { return TestCaptureOnCopy(b, ff, fr, tf, tr); }
    static bool Castle(TChessboard& b, uint8_t target) { return TestWhiteKingMoveOnCopy(b, 0, 0, target); }
    static bool QuietQueen(TChessboard& b, uint8_t from, uint8_t to) { return TestQueenMoveMate(b, from, to); }
};

}  // namespace

uint8_t ClassifyBlackKingFlights(const TChessboard& b, bool* pbTwoOnDiagonal, bool* pbThreeOnRank) {
    const int Kf = b.m_byBlackKingFile, Kr = b.m_byBlackKingRank;
    uint8_t box[9];
    auto index = [&](int f, int r) { return (f - Kf + 1) * 3 + (r - Kr + 1); };
    auto inBox = [&](int f, int r) { return Abs(f - Kf) <= 1 && Abs(r - Kr) <= 1; };
    auto mark = [&](int f, int r) {
        if (inBox(f, r)) box[index(f, r)] = 0;
    };
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            box[(df + 1) * 3 + dr + 1] = 1;
            if ((df || dr) && IsBlackMan(b.m_aBoard[SquareOf(Kf + df, Kr + dr)])) box[(df + 1) * 3 + dr + 1] = 0;
        }

    const uint8_t* pc = b.m_aPieceCounts;
    for (int i = 0; i < pc[PC_WR] && i < 2; ++i) {
        const int f = b.m_aWhiteRookSquares[i] & 7, r = b.m_aWhiteRookSquares[i] >> 3;
        if (r == Kr && Abs(f - Kf) == 1) {
            // A rook right beside the king: its own rule (an approximation
            // that never marks the square above the rook).
            const bool belowEmpty = r > 0 && b.m_aBoard[SquareOf(f, r - 1)] == NO_PIECE;
            if (r > 0) mark(f, r - 1);
            if (belowEmpty || f == Kf - 1) mark(f, r);
            continue;
        }
        static constexpr int kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : kDirs) {
            for (int x = f + d[0], y = r + d[1]; OnBoard(x, y); x += d[0], y += d[1]) {
                mark(x, y);
                if (b.m_aBoard[SquareOf(x, y)] != NO_PIECE) break;
            }
        }
    }

    const int wkf = b.m_byWhiteKingFile, wkr = b.m_byWhiteKingRank;
    if (Abs(wkf - Kf) <= 2 && Abs(wkr - Kr) <= 2) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) mark(wkf + df, wkr + dr);
    }

    for (int i = 0; i < pc[PC_WN] && i < 2; ++i) {
        const int f = b.m_aWhiteKnightSquares[i] & 7, r = b.m_aWhiteKnightSquares[i] >> 3;
        static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : kJumps) mark(f + j[0], r + j[1]);
    }

    for (int i = 0; i < pc[PC_WB] && i < 2; ++i) {
        const int f = b.m_aWhiteBishopSquares[i] & 7, r = b.m_aWhiteBishopSquares[i] >> 3;
        if (Abs(Abs(f - Kf) - Abs(r - Kr)) >= 3) continue;
        static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : kDirs) {
            for (int x = f + d[0], y = r + d[1]; OnBoard(x, y); x += d[0], y += d[1]) {
                mark(x, y);
                if (b.m_aBoard[SquareOf(x, y)] != NO_PIECE) break;
            }
        }
    }

    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int x = Kf + df, y = Kr + dr;
            if (y < 1) continue;
            if ((x > 0 && b.m_aBoard[SquareOf(x - 1, y - 1)] == WHITE_PAWN) ||
                (x < 7 && b.m_aBoard[SquareOf(x + 1, y - 1)] == WHITE_PAWN))
                box[(df + 1) * 3 + dr + 1] = 0;
        }

    uint8_t count = 0;
    int free[8][2];
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && box[(df + 1) * 3 + dr + 1]) {
                free[count][0] = df;
                free[count][1] = dr;
                ++count;
            }
    if (count == 2 && pbTwoOnDiagonal) {
        const int dx = Abs(free[0][0] - free[1][0]), dy = Abs(free[0][1] - free[1][1]);
        // Touching diagonally, or opposite corners of the box.
        *pbTwoOnDiagonal = dx == dy && dx != 0;
    }
    if (count == 3 && pbThreeOnRank) {
        *pbThreeOnRank = free[0][1] == free[1][1] && free[1][1] == free[2][1] && free[0][1] != 0;
    }
    return count;
}

namespace {

template <class T>
bool MateInOneT(TChessboard& b) {
    if (b.m_chWhiteChecker >= 0) {
        TMove evasions[NODE_MOVE_LIST_SIZE];
        const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
        for (uint8_t i = 0; i < n; ++i) {
            if (T::Copy(b, evasions[i].m_byFrom, evasions[i].m_byTo, evasions[i].PromotionKind()))
                return true;
        }
        return false;
    }

    return ScanWhiteChecks<T>(b, ChooseScanScope(b));
}

// The move tests of a tester that tries every candidate as one whole move,
// Tester::Move (bound at compile time).
template <class Tester>
struct WholeMoveTests {
    static bool Copy(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
        return Tester::Move(b, TMove{from, to, kind, 0});
    }
    static bool Force(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) { return Copy(b, from, to, kind); }
    static bool Rook(TChessboard& b, int ff, int fr, int tf, int tr) {
        return Tester::Move(b, TMove{SquareOf(ff, fr), SquareOf(tf, tr), 0, 0});
    }
    static bool Bishop(TChessboard& b, int ff, int fr, int tf, int tr) { return Rook(b, ff, fr, tf, tr); }
    static bool Knight(TChessboard& b, int ff, int fr, int tf, int tr) { return Rook(b, ff, fr, tf, tr); }
    static bool Castle(TChessboard& b, uint8_t target) { return Tester::Move(b, TMove{SquareOf(4, 0), target, 0, 0}); }
};

struct ThoroughTester : WholeMoveTests<ThoroughTester> {
    static bool Move(TChessboard& b, TMove move) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || !MakeWhiteMove(*child, move) || child->m_chBlackChecker < 0) return false;
        if (!child->CanBlackEscapeCheck()) return true;
        if (b.m_shPliesLeft < 2) return false;
        const int checker = child->m_chBlackChecker;
        if (checker != SEVERAL_SQUARES && IsSquareGuardedByBlack(*child, FileOf(checker), RankOf(checker)))
            return false;
        return node_support::AllRepliesLose(*child, [](TChessboard& next) { return IsMateInOne(next); });
    }
};

// The thorough test that also hands the succeeding move to its caller.
struct ThoroughStoringTester : WholeMoveTests<ThoroughStoringTester> {
    static bool Move(TChessboard& b, TMove move) {
        if (!ThoroughTester::Move(b, move)) return false;
        TMove& found = b.m_pSearchContext->m_nMateMove;  // alias m_FoundMateMove
        const uint8_t piece = b.m_aBoard[move.m_byFrom];
        const bool castling = piece == WHITE_KING && (move.m_byFrom & 7) == 4 &&
                              ((move.m_byTo & 7) == 6 || (move.m_byTo & 7) == 2);
        const bool enPassant = piece == WHITE_PAWN && (move.m_byFrom & 7) != (move.m_byTo & 7) &&
                               b.m_aBoard[move.m_byTo] == NO_PIECE;
        // En passant, promotions and castling write three bytes; other
        // moves are copied whole.
        if (castling || enPassant || move.PromotionKind() != 0) {
            found.m_byFrom = move.m_byFrom;
            found.m_byTo = move.m_byTo;
            found.m_byPromotion = move.m_byPromotion;
        } else {
            found = move;
        }
        return true;
    }
};

// The fast test that also reports the mating move in m_LastMateMove (the
// sweeping-rook flavour: its callers play the move they were shown).
struct FastReportingTester {
    static bool Report(TChessboard& b, bool mate, uint8_t from, uint8_t to, uint8_t kind) {
        if (mate && b.m_pSearchContext) b.m_pSearchContext->m_LastMateMove = TMove{from, to, kind, 0};
        return mate;
    }
    static bool Copy(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
        return Report(b, FastTester::Copy(b, from, to, kind), from, to, kind);
    }
    static bool Force(TChessboard& b, uint8_t from, uint8_t to, uint8_t kind) {
        return Report(b, FastTester::Force(b, from, to, kind), from, to, kind);
    }
    static bool Rook(TChessboard& b, int ff, int fr, int tf, int tr) {
        return Report(b, FastTester::Rook(b, ff, fr, tf, tr), SquareOf(ff, fr), SquareOf(tf, tr), 0);
    }
    static bool Bishop(TChessboard& b, int ff, int fr, int tf, int tr) {
        return Report(b, FastTester::Bishop(b, ff, fr, tf, tr), SquareOf(ff, fr), SquareOf(tf, tr), 0);
    }
    static bool Knight(TChessboard& b, int ff, int fr, int tf, int tr) {
        return Report(b, FastTester::Knight(b, ff, fr, tf, tr), SquareOf(ff, fr), SquareOf(tf, tr), 0);
    }
    static bool Castle(TChessboard& b, uint8_t target) {
        return Report(b, FastTester::Castle(b, target), SquareOf(4, 0), target, 0);
    }
    static bool QuietQueen(TChessboard& b, uint8_t from, uint8_t to) {
        return Report(b, FastTester::QuietQueen(b, from, to), from, to, 0);
    }
};

// One-colour play refuses White some moves (squares of the set-aside
// bishop's colour, its region): the fast tests play quiet checks in place
// and would let such a move mate. There every candidate is made in full.
struct OneColourTester : WholeMoveTests<OneColourTester> {
    static bool Move(TChessboard& b, TMove move) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || !MakeWhiteMove(*child, move) || child->m_chBlackChecker < 0) return false;
        return !child->CanBlackEscapeCheck();
    }
};
struct OneColourReportingTester : WholeMoveTests<OneColourReportingTester> {
    static bool Move(TChessboard& b, TMove move) {
        const bool mate = OneColourTester::Move(b, move);
        if (mate && b.m_pSearchContext) b.m_pSearchContext->m_LastMateMove = move;
        return mate;
    }
};

bool InOneColourPlay(const TChessboard& b) { return (b.m_byOneColorPlay & 3) != 0; }

}  // namespace

bool IsMateInOne(TChessboard& board) {
    return InOneColourPlay(board) ? MateInOneT<OneColourTester>(board) : MateInOneT<FastTester>(board);
}

bool IsMateInOneSweepingRook(TChessboard& board) {
    return InOneColourPlay(board) ? MateInOneT<OneColourReportingTester>(board) : MateInOneT<FastReportingTester>(board);
}

bool IsMateInOneThoroughSweepingRook(TChessboard& board) { return MateInOneT<ThoroughStoringTester>(board); }

bool IsMateInOneThorough(TChessboard& board) { return MateInOneT<ThoroughTester>(board); }

// The chessboard's entry points of the thorough test for one given move.
bool DoesWhiteMoveMate(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotion) {
    return ThoroughTester::Move(board, TMove{from, to, promotion, 0});
}
bool DoesWhiteMoveMateNoPromotion(TChessboard& board, uint8_t from, uint8_t to) { return DoesWhiteMoveMate(board, from, to, 0); }
bool DoesWhiteMoveMateFromTo(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    return DoesWhiteMoveMate(board, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), 0);
}
bool DoesWhiteCastlingMate(TChessboard& board, uint8_t kingTarget) { return DoesWhiteMoveMate(board, SquareOf(4, 0), kingTarget, 0); }
bool DoesWhiteMoveMateStoringMove(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!DoesWhiteMoveMate(board, from, to, 0)) return false;
    TMove& found = board.m_pSearchContext->m_nMateMove;
    found.m_byFrom = from, found.m_byTo = to, found.m_byPromotion = 0;
    return true;
}
