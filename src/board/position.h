#pragma once
// The position record TChessboard. The move record, the piece and square
// coding and the square lists are in board/move.h, board/squares.h and
// board/square_lists.h; engine/predicates/chessboard.h adds the engine's free helpers.
// The record holds the chess rules and the node's state. The engine's
// predicates and make-moves on it are free functions declared in the header
// of their family, named after its .cpp (engine/predicates/pawn_structure.h
// for engine/predicates/pawn_structure.cpp); every member of the class is a
// rule of the board (src/board).
// Some fields are the engine's (heuristic words, search flags, the blocked
// squares, the pass): the record is the search node's state, copied every
// ply, and the board's rule steps carry them along unread.
//
// Main entry points for other code
// --------------------------------
// Setting up a position piece by piece:
//   TChessboard board(true);            // empty board; true = own a TSearchContext
//   board.SetPiece(sq, code);           // once per piece (squares must be empty)
//   board.m_shPliesLeft = n;            // half-moves left; odd = White to move
//                                       // (or SetSideToMove, board/fen_setup.h)
//   board.m_shPliesTotal = n;           //   (a mate in k starts at 2k-1)
//   board.ValidatePosition(true);       // counts, tracked squares, king fields,
//                                       // check states; throws ChessException
// Castling rights are not stored: they follow from the line root
// (m_pSearchContext->m_pLineRootBoard, normally the root board itself) and the
// moves of the line. En passant follows from m_LastMove of a position that has
// a parent: see board/fen_setup.h (SetUpFromFenBoard, SetUpEnPassantParent).
//
// Generating the legal moves of the side to move:
//   CollectLegalMoves(board, moves)     // board/legal_moves.h; or by hand:
//   board.GenerateWhitePieceMoves(sq, out) per white square a1..h8, or
//   board.GenerateWhiteCheckEvasions(out) in check, then
//   board.FilterLegalWhiteMoves(list, n) (Black twins alike).
//
// Playing a move into a child slot (engine/run/search_context.h):
//   TChessboard* child = PrepareChild(board);   // nullptr: no slot left
//   if (child && MakeWhiteMove(*child, move)) ... // 0 = refused, drop the child
//   Black: MakeBlackMove(*child, move, legalityKnown) -> 1 made, 0 refused,
//   255 made but Black escapes (engine/bookkeeping/make_move.h). The rules
//   alone, without the engine's bookkeeping: board/make_move.h.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "board/move.h"
#include "board/square_lists.h"
#include "board/squares.h"

class TChessProblem;   // the problem record (src/problems)
class TSearchContext;  // engine/run/search_context.h
struct TSeaSnakeRecord;           // engine/run/search_context.h
struct TWhiteKingRouteMap;        // engine/predicates/king_region.h
struct TRouteStepMap;         // engine/predicates/route_step_map.h

// Records in a context's ply stack, one per half-move left.
constexpr int PLY_STACK_SLOTS = 600;
// Longest stipulation in half-moves that the ply stack can hold.
constexpr uint16_t MAX_PLIES = PLY_STACK_SLOTS - 1;

// m_shBoardFlags bits written by set-up and the make-moves.
enum : uint16_t {
    BF_PROMOTED_BLACK_COUNT = 0x0003,
    BF_CONSTRUCTED = 0x0004,
    BF_EDGE_DISTANCE = 0x0018,  // bits 3-4: Black king's distance to the edge
    BF_SAVE_QUEEN_BREACH = 0x0020,
    BF_SAVE_ROOK_BREACH = 0x0040,
    BF_WHITE_QUEEN_PROMOTED = 0x0080,
    BF_EDGE_BREACH = 0x0100,
    BF_MINOR_CLASSIFIED = 0x0400,
    BF_WRONG_BISHOP = 0x0800,
    BF_SINGLE_QUEEN_MINOR = 0x1000,
    BF_KING_MARCH = 0x4000,
};
// m_shSearchFlags bits the make-moves own.
enum : uint16_t {
    SF_FEW_BLACK_KING_NEIGHBOURS = 0x0008,
    SF_BLACK_BARE_KING = 0x0400,
    SF_GLOBAL_REGISTER_AT_HAND = 0x0800,
};

class TChessboard {
public:
    // Empty board, king fields 0xFF, board flags 0x0004, pass 1, no context.
    // Other fields are left unset until the position is set up and validated.
    explicit TChessboard();
    // The same; with ownContext a new TSearchContext (600-slot ply stack) is
    // created whose owner and line root are this record; release it with
    // FreeSearchContext. The context is the engine's: both are defined there.
    explicit TChessboard(bool ownContext);
    TChessboard(const TChessboard&) = default;
    TChessboard& operator=(const TChessboard&) = default;
    ~TChessboard() = default;

    // --- the record (this field order; about 144 bytes, copied every ply) ---
    uint8_t m_aBoard[64];
    TChessProblem* m_pProblem;
    uint8_t m_aDLFUBoardSquares[8];
    TChessboard* m_pParent;
    TSearchContext* m_pSearchContext;
    TMove m_LastMove;
    uint16_t m_shPliesLeft;   // odd = White to move
    uint16_t m_shPliesTotal;
    uint32_t m_nHeuristics;
    uint32_t m_nHeurParams;
    int16_t m_shSearchFlags;
    uint16_t m_shBoardFlags;
    uint8_t m_byOneColorPlay;
    uint8_t m_byPass;
    uint8_t m_byWhiteKingFile;
    uint8_t m_byWhiteKingRank;
    uint8_t m_byBlackKingFile;
    uint8_t m_byBlackKingRank;
    int8_t m_chWhiteChecker;  // -1 none, 0..63 checker, 64 double check
    int8_t m_chBlackChecker;
    uint8_t m_aPieceCounts[10];  // WQ BQ WR BR WB BB WN BN WP BP
    uint8_t m_aWhiteRookSquares[2];
    uint8_t m_aWhiteBishopSquares[2];
    uint8_t m_aWhiteKnightSquares[2];
    uint8_t m_byWhiteQueenSquare;
    bool m_bPieceSquaresTracked;

    // --- small accessors ---
    bool IsWhiteToMove() const { return (m_shPliesLeft & 1) != 0; }
    uint8_t WhiteKingSquare() const { return SquareOf(m_byWhiteKingFile, m_byWhiteKingRank); }
    uint8_t BlackKingSquare() const { return SquareOf(m_byBlackKingFile, m_byBlackKingRank); }
    // Empties all squares (the record's other fields are left alone).
    void ClearSquares() { std::memset(m_aBoard, 0, sizeof m_aBoard); }

    // --- piece placement and derived fields ---
    void SetPiece(uint8_t square, uint8_t code);
    void RecomputeTrackedPieceSquares();
    bool RebuildDerivedFields(bool clearSearchState);
    bool ValidatePosition(bool clearSearchState);  // throws ChessException
    bool UpdateCheckStates();
    void SetStandardStartPosition();
    void MirrorWithColoursSwapped();

    // --- attacker lists (pairs file, rank; either pointer may be null) ---
    uint8_t ListWhiteAttackersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs, uint64_t* count) const;
    uint8_t ListBlackAttackersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs, uint64_t* count) const;

    // --- attack tests ---
    bool IsSquareAttackedByWhite(uint8_t file, uint8_t rank) const;
    bool IsSquareAttackedByBlack(uint8_t file, uint8_t rank) const;
    bool IsSquareAttackedByBlackExceptKing(uint8_t file, uint8_t rank) const;
    bool IsSquareAttackedByWhiteExceptKing(uint8_t file, uint8_t rank) const;
    // Full ray scan without the tracked squares (safe whatever the tracking).
    bool IsSquareAttackedByWhiteScan(uint8_t file, uint8_t rank) const;
    bool IsAttackedByWhiteWithSquareLifted(uint8_t file, uint8_t rank, uint8_t squareToEmpty);
    bool IsSquareAttackedByWhiteWithXRay(uint8_t file, uint8_t rank) const;
    bool CanWhiteKingStep();
    bool IsLineClearWithPiecePlaced(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                                    uint8_t code, uint8_t square);

    // --- flagged attacker lists, pins, interposers ---
    uint8_t ListWhiteAttackersOfSquareFlagged(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListWhiteAttackersOfSquarePinFlagged(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool IsPinnedToWhiteKing(uint8_t file, uint8_t rank) const;
    bool IsPinnedToBlackKing(uint8_t file, uint8_t rank) const;
    bool IsWhitePieceFrozenByPin(uint8_t file, uint8_t rank) const;
    bool IsPinnedToWhiteKingWithSquareLifted(uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr, uint8_t square);
    bool IsPinnedToBlackKingWithSquareLifted(uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr, uint8_t square);
    bool IsSquarePinnedToBlackKing(uint8_t square) const;
    bool FindBlackPieceMovingToSquare(uint8_t file, uint8_t rank, uint8_t* outFile, uint8_t* outRank) const;
    // First black piece other than the king that can capture on (file, rank)
    // (pawns from the left, then the right; knights; diagonals; lines), a
    // pinned piece only along its pin line. What stands there is not read.
    bool FindBlackNonKingPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* outSquare) const;
    // The same with `squareToEmpty` emptied for the call.
    bool FindBlackCapturerWithSquareLifted(uint8_t file, uint8_t rank, uint8_t* outSquare, uint8_t squareToEmpty);
    // Pieces other than the king that can step onto the empty square (file,
    // rank) without capturing, as (file, rank) pairs (at most 17): pawn push
    // or double push, knights, line pieces with a clear path. Only pin-legal
    // moves are listed. The Blockers names are the interposer lists of the
    // evasions: the same pin-filtered lists, so no pinned piece interposes.
    uint8_t ListWhitePiecesMovingToSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    uint8_t ListBlackPiecesMovingToSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    uint8_t ListWhiteBlockersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    uint8_t ListBlackBlockersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    // The same scan without the pin test (the caller tests pins and
    // promotions itself).
    uint8_t ListWhitePiecesAbleToBlockOnSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    uint8_t ListBlackPiecesAbleToBlockOnSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const;
    // The first white knight, then line piece, attacking the square (tracked:
    // queen, rooks, bishops; else diagonals before lines); pawns, king and
    // pins play no part. Writes (file, rank) into pair.
    bool FindWhiteFigureAttackingSquare(uint8_t file, uint8_t rank, uint8_t* pair) const;

    // --- en-passant exposure ---
    // Would the en-passant capture bare the own king (both pawns
    // leave the line between the king and an enemy slider)?
    bool DoesWhiteEnPassantExposeKing(const TMove& move) const;
    bool DoesBlackEnPassantExposeKing(const TMove& move) const;
    // First piece met from (file, rank) stepping by (df, dr), start excluded.
    bool IsBlackRookOrQueenFirstOnRay(int file, int rank, int df, int dr) const;
    bool IsBlackBishopOrQueenFirstOnRay(int file, int rank, int df, int dr) const;
    bool IsWhiteRookOrQueenOnRay(int file, int rank, int df, int dr) const;
    bool IsWhiteBishopOrQueenOnRay(int file, int rank, int df, int dr) const;

    // --- move generation (pseudo-legal, fixed order; score byte untouched) ---
    uint8_t GenerateWhitePieceMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateBlackPieceMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateWhiteKingMoves(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateBlackKingMoves(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateWhitePawnMoves(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateBlackPawnMoves(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateWhiteBishopMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateBlackBishopMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateWhiteRookMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateBlackRookMoves(uint8_t square, TMove* out) const;
    uint8_t GenerateWhiteKnightMoves(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateBlackKnightMoves(uint8_t file, uint8_t rank, TMove* out) const;
    // The white pawn's legal answers to a single check (nothing in double check).
    uint8_t GenerateWhitePawnCapturesOfChecker(uint8_t file, uint8_t rank, TMove* out) const;

    // --- evasions and legality filters ---
    uint8_t GenerateWhiteCheckEvasions(TMove* out) const;
    uint8_t GenerateBlackCheckEvasions(TMove* out) const;
    uint8_t FilterLegalWhiteMoves(TMove* list, uint8_t count);
    uint8_t FilterLegalBlackMoves(TMove* list, uint8_t count);
    bool CanBlackEscapeCheck();

    // --- piece counts and tracked squares of a promotion (board/make_move.cpp) ---
    void AddWhitePromotedPiece(const TMove& move);
    void AddBlackPromotedPiece(const TMove& move);

    // --- bishop colours, lone minor (board/position.cpp) ---
    bool AreWhiteBishopsOnSameColour() const;
    bool HasWhiteBishopsOnBothColours() const;
    uint8_t LiftSingleWhiteMinorPiece(uint8_t* outSquare);

    // --- capturer lists (board/capture_lists.cpp) ---
    // Entries: the square in bits 0-5, +64 a pinned piece, +128 an x-ray
    // piece (standing behind a capturer on its line). Geometry and pins only:
    // what stands on the target, checks and en passant are the caller's.
    // "First" members return 1 and write *out, else 0; lists return the count
    // (at most 17 entries). Scan: own king (members that take it), pawns
    // (left, right), knights, diagonals, lines; ray orders differ by colour.
    bool FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool FindWhiteNonKingPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool FindWhiteNonKingPieceCapturingOnSquareAlt(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool FindWhitePieceAttackingSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool FindBlackPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackNonKingPiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackPiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListWhitePiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListWhitePiecesCapturingOnSquareWithKing(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackPiecesCapturingOnSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListWhitePiecesCapturingOnSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const;
    // No king, no x-ray entries: its count is the number of pieces giving check.
    uint8_t ListWhitePiecesCapturingOnSquareMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackNonKingCapturersMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListWhiteNonKingCapturersMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const;
    // Black reach: attack pattern only, the king first and never marked;
    // pinned pieces +64 (find, list) or left out (x-ray list, kind tests).
    bool FindBlackPieceReachingSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackPiecesReachingSquare(uint8_t file, uint8_t rank, uint8_t* out) const;
    uint8_t ListBlackAttackersOfSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const;
    bool FindBlackPieceReachingSquareIgnoringSquare(uint8_t file, uint8_t rank, uint8_t* out, uint8_t ignored);
    bool CanBlackKnightReachSquare(uint8_t file, uint8_t rank) const;
    // A white knight a jump away that no pin holds (the square not read).
    bool CanWhiteKnightReachSquare(uint8_t file, uint8_t rank) const;
    bool CanBlackBishopReachSquare(uint8_t file, uint8_t rank) const;
    bool CanBlackRookReachSquare(uint8_t file, uint8_t rank) const;
    bool CanBlackQueenReachSquare(uint8_t file, uint8_t rank) const;
    // Some white knight, bishop, rook or queen can move (pin-legally) to the
    // square: its file and rank.
    bool FindWhiteFigureMovingToSquare(uint8_t file, uint8_t rank, uint8_t* outFile, uint8_t* outRank) const;
    // Square of the cheapest unmarked entry (earliest on ties), 255 none.
    uint8_t PickLeastValuablePieceSquare(uint8_t count, const uint8_t* entries) const;
    // En-passant captures only: the capturing pawn pinned off its line, or
    // both pawns leaving the line to the own king.
    bool DoesBlackMoveExposeKing(const TMove& move) const;
    bool DoesWhiteMoveExposeKing(const TMove& move) const;

    // --- castling and en-passant rights (board/castling_rights.cpp) ---
    // Castling rights follow from the line: the king and rook on their home
    // squares here and at the line root, and no move of the line ending there.
    // 2 * (long side) + (short side); 0 when the king has lost it.
    uint8_t GetWhiteCastlingValue() const;
    uint8_t GetBlackCastlingValue() const;
    // No castling right alive and no en-passant capture available (and no
    // one-colour play): the 64 squares tell the whole position.
    bool HasNoCastlingOrEnPassantRights() const;
    // Enemy pawns that could take en passant after the double step `move` of
    // the side to move (0 when the step uncovers a check): count, squares.
    uint8_t ListEnPassantCapturersAfterDoubleStep(const TMove& move, uint8_t* out) const;
    // Some white pawn has a capture (en passant included); pins not looked at.
    bool CanSomeWhitePawnCapture() const;

    // --- check tests for white moves, before the move (board/check_tests.cpp) ---
    // Direct check by the moved (or promoted) piece, or a line uncovered
    // behind it. A queen move is never tested for discovery: a queen that
    // uncovers another white slider without checking itself answers false.
    bool DoesWhiteMoveGiveCheck(const TMove& move) const;
    bool DoesWhiteEnPassantGiveCheck(const TMove& move) const;
    bool DoesWhitePromotionGiveCheck(const TMove& move) const;
    // The piece on `square` moving as a queen reaches a checking square with
    // a move its pin allows.
    bool CanWhiteQueenCheckFromSquare(uint8_t square) const;
    // The en-passant capture by the pawn on (file, rank) of the pawn that
    // just double-stepped (m_LastMove) uncovers a line onto the enemy king.
    bool DoesWhiteEnPassantUncoverCheck(uint8_t file, uint8_t rank);
    bool DoesBlackEnPassantUncoverCheck(uint8_t file, uint8_t rank);

    // --- attack scans with a square lifted, pins, captures onto a square (board/attacks.cpp) ---
    bool IsBlackPieceFrozenByPin(uint8_t file, uint8_t rank) const;
    // IsSquareAttackedByBlack / ...ExceptKing with `squareToEmpty` emptied.
    bool IsSquareAttackedByBlackIgnoringSquare(uint8_t file, uint8_t rank, uint8_t squareToEmpty);
    bool IsSquareAttackedByBlackNonKingIgnoringSquare(uint8_t file, uint8_t rank, uint8_t squareToEmpty);
    // First man from (file, rank) by (df, dr), start excluded: its square
    // when it is a white bishop or queen, else 255.
    uint8_t FindWhiteBishopOrQueenOnRay(int file, int rank, int df, int dr) const;
    // White's legal captures onto `target` (one per capturer, a pawn taking
    // on the last rank as a knight); in check from elsewhere only the king's.
    // `out` needs room for 16 moves.
    uint8_t GenerateLegalWhiteCapturesOnSquare(uint8_t target, TMove* out);

    // --- more check tests (board/check_tests.cpp) ---
    // The move (not made) uncovers a white slider on the black king; every
    // piece kind, the queen included.
    bool DoesWhiteMoveUncoverCheck(const TMove& move) const;
    // The queen on `square` has a pin-legal move from which it checks (the
    // white member is CanWhiteQueenCheckFromSquare).
    bool HasBlackQueenCheckingMove(uint8_t square) const;
};
static_assert(std::is_trivially_copyable_v<TChessboard>);
static_assert(sizeof(TChessboard) <= 160, "the record is copied every ply: keep it small");

// True when a black rook or queen ((code & 0x88) == 0x88) stands
// on one of the listed squares.
bool IsBlackRookOrQueenOnListedSquare(const uint8_t* board, uint8_t count, const uint8_t* squares);
