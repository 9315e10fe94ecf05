/*
 * Gives the search tests a fake run, positions from FEN or at random, and a brute-force mate
 * oracle to hold the search against. The fake run routes the hooks and problem calls to functions
 * and values set by the test. In the oracle, WhiteMates and BlackLoses call each other on a copy
 * of the board with enough half-moves left, trying each generated move on a child board and
 * skipping those the make-move refuses. OracleKeys and SearchKeys share one loop over White's
 * moves and differ in the judge of the resulting position, so their lists compare directly.
 */
#include "engine/support/search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "board/chess_exception.h"
#include "board/fen_setup.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

// ---------------------------------------------------------------- the fake problem record

namespace {
// The runs of the search tests are all fake problems.
void AfterReorderRead(const TSolveRun& run) {
    // The hook hands over a const run, but a test's callback may change the record, hence the
    // const_cast. The downcast holds as long as the run is a FakeProblem.
    FakeProblem& f = const_cast<FakeProblem&>(static_cast<const FakeProblem&>(run));
    if (f.m_OnReorderRead) f.m_OnReorderRead(f);
}
void PositionCounted(const TChessboard& board) {
    if (TSolveRun* run = RunOf(board)) {
        FakeProblem& f = static_cast<FakeProblem&>(*run);
        if (f.m_OnPositionCounted) f.m_OnPositionCounted(f);
    }
}
}  // namespace

// One object plays both the run and its problem fields, so the pointers lead back to itself. The
// registration under m_pOwner has to be undone in the destructor, or the entry would outlive the
// object.
FakeProblem::FakeProblem() {
    m_pfnAfterReorderRead = &AfterReorderRead;
    m_pProblemFields = this;
    m_pOwner = AsProblem();
    m_pRun = this;
    RegisterProblemFields(m_pOwner, this);
    m_shSearchPlies = 599;
    m_shLookForQuickerMateDepth = 0;
    // Records no progress and no keys (the tests that run the solve run use
    // the real problem record).
    m_Calls.m_pfnApplyHeuristicClauses = [](TRunProblemFields& f, TChessboard& board) {
        // The callbacks capture nothing, so each finds the test's data by casting its argument
        // back to FakeProblem.
        FakeProblem& fake = static_cast<FakeProblem&>(f);
        if (fake.m_ApplyClauses) fake.m_ApplyClauses(board);
    };
    m_Calls.m_pfnRelaxationStepTicks = [](TRunProblemFields& f) {
        return static_cast<FakeProblem&>(f).m_aRelaxationStepTicks.data();
    };
    m_Calls.m_pfnPrevThreadCount = [](const TRunProblemFields& f) {
        return static_cast<const FakeProblem&>(f).m_nPrevThreadCount;
    };
    m_Calls.m_pfnUsePredefinedIndications = [](const TRunProblemFields& f) {
        return static_cast<const FakeProblem&>(f).m_bUsePredefinedIndications;
    };
}
FakeProblem::~FakeProblem() {
    RegisterProblemFields(m_pOwner, nullptr);
    // The exchange clears the hook if it still holds this file's function; a different hook
    // installed in the meantime stays in place.
    TPositionCountedHook ours = &PositionCounted;
    g_pfnPositionCountedHook.compare_exchange_strong(ours, nullptr);
}
void FakeProblem::WatchPositionCounts() { g_pfnPositionCountedHook = &PositionCounted; }

TAggregatedTemporaryChessboardRegister* FakeProblem::RegisterOf(TRunProblemFields& fields) {
    return static_cast<FakeProblem&>(fields).m_pRegister.get();
}

// Polls about once a millisecond and returns false when the deadline passes. The condition is
// asked before the time, so one that already holds succeeds at once. It runs on the calling
// thread, so state that other threads change must be synchronised by the caller.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kTestDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---------------------------------------------------------------- positions

TestPosition::TestPosition() = default;

// The en-passant parent is a member because the board refers to it: both must live equally long.
// It is set up last, from the finished board.
TestPosition::TestPosition(std::string_view fen, uint16_t plies) {
    const TFenSetup setup = SetUpFromFenBoard(m_Board, fen);
    SetSideToMove(m_Board, setup.m_bWhiteToMove, plies);
    if (setup.m_byEnPassantSquare != NO_SQUARE) SetUpEnPassantParent(m_Board, m_EnPassantParent, setup.m_byEnPassantSquare);
}

TestPosition::~TestPosition() { FreeSearchContext(m_Board); }

// Draws a position with White to move. False means the draw was unusable and the board holds a
// rejected position, so the caller has to draw again. The count of men is an upper limit on tries:
// a man that hits an occupied square is dropped, while kings, castling rooks and the en-passant
// pair come on top.
bool TestPosition::Randomize(std::mt19937& rng, int men, uint16_t plies) {
    TChessboard& b = m_Board;
    b.ClearSquares();
    // A parent and last move left from an earlier draw would otherwise carry an old en-passant
    // right into this position.
    b.m_pParent = nullptr;
    b.m_LastMove = TMove{0, 0, 0, 0};
    std::uniform_int_distribution<int> square(0, 63), coin(0, 99);
    // The first man on a square keeps it. The kings are placed before the random men, so these
    // cannot overwrite them.
    auto placeOn = [&](uint8_t s, uint8_t code) {
        if (b.m_aBoard[s] != NO_PIECE) return false;
        b.m_aBoard[s] = code;
        return true;
    };
    // Castling material now and then: king on e1, rooks in the corners.
    if (coin(rng) < 15) {
        placeOn(4, WHITE_KING);
        if (coin(rng) < 70) placeOn(7, WHITE_ROOK);
        if (coin(rng) < 50) placeOn(0, WHITE_ROOK);
    } else {
        placeOn(static_cast<uint8_t>(square(rng)), WHITE_KING);
    }
    // The black king on the edge half of the time: mates are frequent there.
    if (coin(rng) < 50) {
        std::uniform_int_distribution<int> edge(0, 27);
        for (;;) {
            const int e = edge(rng);
            // Numbers the 28 edge squares once each, so the corners are not favoured: 0-7 are
            // a1-h1, 8-15 are a8-h8, 16-21 are a2-a7 and 22-27 are h2-h7. For example, 22 gives
            // (22 - 21) * 8 + 7 = 15, which is h2.
            const uint8_t s = e < 8 ? uint8_t(e) : e < 16 ? uint8_t(56 + e - 8) : e < 22 ? uint8_t((e - 15) * 8)
                                                                                       : uint8_t((e - 21) * 8 + 7);
            if (placeOn(s, BLACK_KING)) break;
        }
    } else {
        while (!placeOn(static_cast<uint8_t>(square(rng)), BLACK_KING)) {
        }
    }
    // An en-passant chance: a black pawn on the fifth rank beside a white one.
    if (coin(rng) < 20) {
        const int f = std::uniform_int_distribution<int>(0, 7)(rng);
        const int side = f == 0 ? 1 : f == 7 ? -1 : (coin(rng) < 50 ? -1 : 1);
        placeOn(static_cast<uint8_t>(32 + f), BLACK_PAWN);
        placeOn(static_cast<uint8_t>(32 + f + side), WHITE_PAWN);
    }
    // The repeated pawn entries are weights: three of seven draws give a pawn.
    static constexpr uint8_t kWhite[] = {WHITE_PAWN, WHITE_PAWN, WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP,
                                         WHITE_ROOK, WHITE_QUEEN};
    static constexpr uint8_t kBlack[] = {BLACK_PAWN, BLACK_PAWN, BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP,
                                         BLACK_ROOK, BLACK_QUEEN};
    // Light material now and then (pawns and at most one white figure): the
    // flight pre-filter of the mate-in-one test works there.
    const bool light = coin(rng) < 30;
    int whiteFigures = 0;
    std::uniform_int_distribution<int> kind(0, 6);
    const int count = std::uniform_int_distribution<int>(0, men)(rng);
    for (int i = 0; i < count; ++i) {
        const bool white = coin(rng) < 60;
        uint8_t code = white ? kWhite[kind(rng)] : kBlack[kind(rng)];
        if (light && white && code != WHITE_PAWN) {
            // A queen turns into a pawn without being counted, and the first other figure stays:
            // rook, knight, queen becomes rook, pawn, pawn. Castling rooks placed above are not
            // counted.
            if (code == WHITE_QUEEN || whiteFigures++ > 0) code = WHITE_PAWN;
        }
        uint8_t s = static_cast<uint8_t>(square(rng));
        // Pawns close to promotion make the interesting cases more frequent.
        if (code == WHITE_PAWN && coin(rng) < 30) s = static_cast<uint8_t>(48 + (s & 7));
        // Tested after the shift to the seventh rank, so a pawn drawn on the first or last rank
        // survives if it was shifted.
        if ((code & KIND_MASK) == KIND_PAWN && (s < 8 || s >= 56)) continue;
        placeOn(s, code);
    }
    try {
        b.ValidatePosition(true);
    } catch (const ChessException&) {
        return false;
    }
    // With White to move, Black may not stand in check and the kings may not touch. White being in
    // check passes this test.
    if (b.m_chBlackChecker >= 0 || KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 1) return false;
    SetSideToMove(b, true, plies);
    b.m_byPass = 2;

    // En passant now and then: a black pawn on the fifth rank beside a white
    // pawn may just have made its double step.
    for (uint8_t s = 32; s < 40; ++s) {
        // A double step from d7 to d5 needs d6 and d7 empty now, since the pawn has just left one
        // and crossed the other.
        if (b.m_aBoard[s] != BLACK_PAWN || b.m_aBoard[s + 8] != NO_PIECE || b.m_aBoard[s + 16] != NO_PIECE) continue;
        // The file tests stop the neighbour from wrapping round the board: the square before a5
        // (32) is h4 (31).
        const bool beside = ((s & 7) > 0 && b.m_aBoard[s - 1] == WHITE_PAWN) || ((s & 7) < 7 && b.m_aBoard[s + 1] == WHITE_PAWN);
        if (!beside || coin(rng) < 20) continue;
        m_EnPassantParent = b;
        // Takes the double step back: the pawn returns two ranks and the parent has one half-move
        // more left than the board.
        m_EnPassantParent.m_aBoard[s] = NO_PIECE;
        m_EnPassantParent.m_aBoard[s + 16] = BLACK_PAWN;
        m_EnPassantParent.m_shPliesLeft = static_cast<uint16_t>(b.m_shPliesLeft + 1);
        m_EnPassantParent.m_shPliesTotal = m_EnPassantParent.m_shPliesLeft;
        // Before the step neither king may stand in check.
        if (!m_EnPassantParent.RebuildDerivedFields(false) || m_EnPassantParent.m_chBlackChecker >= 0 ||
            m_EnPassantParent.m_chWhiteChecker >= 0)
            break;
        b.m_pParent = &m_EnPassantParent;
        b.m_LastMove = TMove{uint8_t(s + 16), s, 0, 0};
        b.m_shPliesTotal = m_EnPassantParent.m_shPliesTotal;
        break;
    }
    return true;
}

std::string TestPosition::Fen() const {
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const uint8_t code = m_Board.m_aBoard[r * 8 + f];
            if (code == NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            // Indexed by the kind bits of a piece code, so the gaps matter: king at 1, pawn 2,
            // bishop 4, rook 8, queen 12, knight 16. A change of the kind codes must be followed
            // here.
            const char* letters = " kp b   r   q   n";
            char c = letters[code & KIND_MASK];
            if (code & COLOUR_WHITE) c = static_cast<char>(c - 'a' + 'A');
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    fen += m_Board.IsWhiteToMove() ? " w" : " b";
    // This suffix is not standard FEN; it shows the double step in failure messages.
    if (m_Board.m_pParent) fen += " ep:" + MoveText(m_Board.m_LastMove);
    return fen;
}

// ---------------------------------------------------------------- brute force

namespace {

// Generates moves that may still be illegal; the callers leave the final word to the make-move. A
// side in check gets its evasions instead of the piece-by-piece moves. The count is returned in a
// byte, so it must stay below 256.
uint8_t PseudoMoves(const TChessboard& b, TMove* out) {
    const bool white = b.IsWhiteToMove();
    if (white && b.m_chWhiteChecker >= 0) return b.GenerateWhiteCheckEvasions(out);
    if (!white && b.m_chBlackChecker >= 0) return b.GenerateBlackCheckEvasions(out);
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (white && (b.m_aBoard[s] & COLOUR_WHITE)) n += b.GenerateWhitePieceMoves(s, out + n);
        if (!white && (b.m_aBoard[s] & COLOUR_BLACK)) n += b.GenerateBlackPieceMoves(s, out + n);
    }
    return static_cast<uint8_t>(n);
}

// The oracle runs on a copy whose half-moves left leave room below the
// depth asked (the leaf must still try Black's replies).
bool WhiteMates(TChessboard& b, int depth);

// Depth counts half-moves, and at 0 a single legal reply is enough to refute the mate. Otherwise
// each legal reply must run into WhiteMates.
bool BlackLoses(TChessboard& b, int depth) {
    TMove moves[256];
    const uint8_t n = PseudoMoves(b, moves);
    bool any = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        // Running out of slots throws, so that a line cut short is not mistaken for a result.
        if (child == nullptr) throw std::logic_error("oracle ran out of ply slots");
        if (MakeBlackMove(*child, moves[i], false) == MOVE_REFUSED) continue;
        any = true;
        if (depth == 0 || !WhiteMates(*child, depth - 1)) return false;
    }
    // With no legal reply the position is lost if Black is in check; stalemate gives false.
    return any || b.m_chBlackChecker >= 0;
}

// The depth must be odd, because BlackLoses ends the recursion at exactly 0: 3 goes to
// BlackLoses(2), WhiteMates(1) and BlackLoses(0), a mate in two. A quicker mate counts as well,
// since a reply that does not exist cannot refute it.
bool WhiteMates(TChessboard& b, int depth) {
    TMove moves[256];
    const uint8_t n = PseudoMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) throw std::logic_error("oracle ran out of ply slots");
        if (MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED) continue;
        if (BlackLoses(*child, depth - 1)) return true;
    }
    return false;
}

TChessboard RoomyCopy(const TChessboard& board, int depth) {
    TChessboard copy = board;
    // The two extra half-moves are for the leaf: from depth 1 the copy has 3 left, White's move
    // leaves 2, and Black's replies can still be made.
    copy.m_shPliesLeft = static_cast<uint16_t>(depth + 2);
    if (copy.m_shPliesTotal < copy.m_shPliesLeft) copy.m_shPliesTotal = copy.m_shPliesLeft;
    return copy;
}

}  // namespace

// The inline namespace gives this function a linked name different from the global LegalMoves with
// the same parameters declared in position_oracle.h, while calls here need no qualifier.
inline namespace search_support {
std::vector<TMove> LegalMoves(TChessboard& board) {
    // 1 for White and 2 for Black keep the oracle's pattern of odd depths with White to move and
    // even ones with Black.
    TChessboard copy = RoomyCopy(board, board.IsWhiteToMove() ? 1 : 2);
    TMove moves[256];
    const uint8_t n = PseudoMoves(copy, moves);
    std::vector<TMove> legal;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(copy);
        // The make-move gets its own copy, so the list receives the move as it was generated.
        TMove m = moves[i];
        const uint8_t made = copy.IsWhiteToMove() ? MakeWhiteMove(*child, m) : MakeBlackMove(*child, m, false);
        if (made != MOVE_REFUSED) legal.push_back(moves[i]);
    }
    return legal;
}
}  // namespace search_support

bool OracleWhiteMates(const TChessboard& board, int depth) {
    TChessboard copy = RoomyCopy(board, depth);
    return WhiteMates(copy, depth);
}

// Takes an even depth; 0 asks whether Black is mated already.
bool OracleBlackLoses(const TChessboard& board, int depth) {
    TChessboard copy = RoomyCopy(board, depth);
    return BlackLoses(copy, depth);
}

// Writes plain coordinates, such as e7e8q for squares 52 to 60 with a queen. PlayLine and the key
// lists compare moves by this text, so a promotion needs its letter.
std::string MoveText(const TMove& m) {
    std::string s;
    s += char('a' + (m.m_byFrom & 7));
    s += char('1' + (m.m_byFrom >> 3));
    s += char('a' + (m.m_byTo & 7));
    s += char('1' + (m.m_byTo >> 3));
    switch (m.PromotionKind()) {
    case KIND_QUEEN: s += 'q'; break;
    case KIND_ROOK: s += 'r'; break;
    case KIND_BISHOP: s += 'b'; break;
    case KIND_KNIGHT: s += 'n'; break;
    default: break;
    }
    return s;
}

// Each text must equal MoveText of a legal move. When none matches, the test is marked as failed
// and the last board reached is returned, not null, so the caller goes on from there.
TChessboard* PlayLine(TChessboard& from, const std::vector<const char*>& moves) {
    TChessboard* b = &from;
    for (const char* text : moves) {
        bool played = false;
        for (TMove m : LegalMoves(*b)) {
            if (MoveText(m) != text) continue;
            TChessboard* child = PrepareChild(*b);
            const uint8_t made = b->IsWhiteToMove() ? MakeWhiteMove(*child, m) : MakeBlackMove(*child, m, false);
            EXPECT_EQ(made, MOVE_MADE) << text;
            b = child;
            played = true;
            break;
        }
        EXPECT_TRUE(played) << "no legal move " << text;
        if (!played) break;
    }
    return b;
}

namespace {

// White's moves on `board` whose position `mates` (Black to move) answers
// true for, as sorted texts.
template <class Mates>
std::vector<std::string> KeysWhere(TChessboard& board, Mates&& mates) {
    std::vector<std::string> keys;
    TMove moves[256];
    const uint8_t n = PseudoMoves(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        TMove m = moves[i];
        if (MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        if (mates(*child)) keys.push_back(MoveText(moves[i]));
    }
    // Sorted, so that two lists can be compared whatever order the moves were generated in.
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

std::vector<std::string> OracleKeys(TChessboard& board, int depth) {
    TChessboard copy = RoomyCopy(board, depth);
    // The key itself uses up one half-move: at depth 3 the child is asked with 2.
    return KeysWhere(copy, [depth](TChessboard& child) { return BlackLoses(child, depth - 1); });
}

// Works on the board itself, not on a roomy copy, so the search runs with the half-moves the board
// has left. A result other than NODE_MATE leaves the move out of the list.
std::vector<std::string> SearchKeys(TChessboard& board) {
    return KeysWhere(board, [](TChessboard& child) { return FindMateBlackToMove(child) == NODE_MATE; });
}
