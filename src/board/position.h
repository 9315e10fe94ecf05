#pragma once
// The position record TChessboard. The move record, the piece and square
// coding and the square lists are in board/move.h, board/squares.h and
// board/square_lists.h; core/chessboard.h adds the engine's free helpers.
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
// Playing a move into a child slot (core/search_context.h):
//   TChessboard* child = PrepareChild(board);   // nullptr: no slot left
//   if (child && child->MakeWhiteMove(move)) ... // 0 = refused, drop the child
//   Black: child->MakeBlackMove(move, legalityKnown) -> 1 made, 0 refused,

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
class TSearchContext;  // core/search_context.h
struct TCandidateEvaluation;  // core/candidate_evaluation.h
struct TZugzwangTrianglePattern;  // core/search_context.h
struct TWhiteKingRegionEntry;     // core/king_region.h
struct TSeaSnakeRecord;           // core/search_context.h
struct TSeaSnakeRoute;            // core/search_context.h
struct TWhiteKingRouteMap;        // core/king_region.h
struct TRouteStepMap;         // core/route_step_map.h
class TGlobalRegister;        // the global register's store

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

    void FreeSearchContext();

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
    bool MirrorHorizontally();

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

    // --- making moves (on a copy placed by PrepareChild) ---
    // The search's pair: rules, refusals, material verdicts, special-
    // heuristics bookkeeping and the global-register flag.
    uint8_t MakeWhiteMove(TMove& move);
    uint8_t MakeBlackMove(TMove& move, bool bLegalityKnown);
    // Reduced members of the same family (each leaves steps out, adds none):
    // the mate-in-one tests' light move (ends after the decrement) ...
    uint8_t MakeWhiteMoveLight(TMove& move);
    // ... the window's moves, which refuse no legal move for material or
    // heuristic reasons (perft and the user's moves go through these) ...
    uint8_t MakeWhiteMoveForGui(TMove& move);
    uint8_t MakeBlackMoveForGui(TMove& move, bool bLegalityKnown);  // never 255
    uint8_t MakeWhiteMoveLightForGui(TMove& move);
    // ... the register generator's pair (rules, knight endings, its own
    // minor-piece classification) ...
    uint8_t MakeWhiteMoveForGenerator(TMove& move);
    uint8_t MakeBlackMoveForGenerator(TMove& move);
    // ... and the replay of a stored variant (no verdicts, never 255).
    uint8_t MakeBlackMoveForVariant(TMove& move);
    bool MakeNullMove();
    // Search-flag bit 0x800: a global register is at hand for the material
    // (run by the make-moves on the position after the move).
    void UpdateGlobalRegisterFlag();

    // --- material test (core/material_test.cpp) ---
    // 0 no mate can be forced with this material, 255 the material decides
    // nothing, else the answer of a short mate test (non-zero: a mate).
    uint8_t IsMatePossibleWithMaterial();
    // White to move: exhaustive mate in one (the mating move goes to the
    // context's m_MateInOneMove) and mate within two moves.
    bool IsMateInOneForMaterialTest();
    bool IsMateInTwoForMaterialTest();

    // --- services of the material verdicts and the heuristic bookkeeping ---
    // The black piece on the square began the line as a black pawn (this
    // position is the one before White's move).
    bool IsPieceFromPromotedBlackPawn(uint8_t square) const;
    // The same trace bounded to the last move and six earlier ones of its side.
    bool IsPieceFromRecentBlackPawn(uint8_t square) const;
    // Two black pawns that can still make the rook pawn on p a win.
    bool HasBlackPawnPairInReach(uint8_t p) const;
    // Black pawns in the 5 x 5 box around the black king.
    uint8_t CountBlackPawnsNearBlackKing() const;
    // Sets SH_SINGLEQUEENMATE when the single-queen pattern holds (variant
    // in m_chSingleQueenMode, mating squares in m_nSingleQueenMateSquares).
    bool TrySetSingleQueenMateHeuristic();
    // The same for the position the window shows: its strict test does not
    // ask for 8 half-moves left.
    bool TrySetSingleQueenMateHeuristicForWindow();
    // The strict pattern test (also after an immediate promotion) without
    // the search's 8 half-moves.
    bool TestSingleQueenMateVariantOne();
    // Black's figures walled in, White's men behind defended black pawns,
    // one white queen free (strict: black pawns by the path rule).
    bool IsSingleQueenMatePattern(bool strict) const;
    // The same, also for a White without a queen that promotes one at once.
    bool IsSingleQueenMatePatternAfterPromotion(bool strict);
    // A black pawn arriving on the square is stopped on its file before the
    // first rank, also after taking any white man on its way.
    bool IsArrivingBlackPawnStopped(uint8_t file, uint8_t rank) const;
    // The white pawn's promotion from `from` to a queen on `to` is pin-legal
    // and Black cannot win the queen at once (or a second pawn takes back).
    bool IsSafeQueenPromotion(uint8_t from, uint8_t to);

    // --- sea-snake finder and its forcing lines ---
    // Black to move has a reply that mates or escapes (heuristics off).
    bool CanBlackMateInOne();
    // Fills the context's m_SeaSnakeBishopPawns.
    void ListPawnsBesideEntombedBishops();
    // The sea snake of this position (empty record, pendulum 255, when
    // none): a black piece swinging between two squares while the rest of
    // Black is tied down. Found: the context's lists, the problem's target
    // map and the region cache are updated. `routes` gets the king's route
    // past a shutting black rook.
    TSeaSnakeRecord FindSeaSnake(TSeaSnakeRecord& out, std::vector<TSeaSnakeRoute>& routes);
    // The sea snake after one of White's `count` moves (or after Black's
    // only defence to it); the chosen one goes to the context and problem.
    bool FindSeaSnakeAlongForcedLine(uint8_t count, const TMove* moves);
    // The same after a white move that leaves Black one pattern-keeping reply.
    bool FindSeaSnakeFallback();
    uint8_t ListWhiteMovesWithSingleBlackReply(TMove* out);
    // At the root under SH_SEASNAKE: the region cache entry of the context's
    // pattern (the white king's safe squares), with, when the dialog's
    // option is on, the pattern analysed again for the context's square
    // list and the problem's target map.
    void PrepareSeaSnakeRegionData();
    // Keeps, in order, the black replies that are made normally and are not
    // mated by the short tests; returns their count.
    uint8_t KeepBlackRepliesEscapingMate(TMove* moves, uint8_t count);
    // A white check mates, or leaves Black one escaping reply, from -> to.
    bool HasWhiteCheckForcingReply(uint8_t from, uint8_t to);
    // Black can contest the file above (file, rank); the man on `except`
    // and the context's m_SnakeIgnoredSquares do not count.
    bool IsFileAboveContestedByBlack(uint8_t file, uint8_t rank, uint8_t except) const;
    // White forces mate or a queen Black cannot win within four moves.
    bool CanWhiteForceMateOrQueen();
    // Black to move against the context's sea-snake plan: some reply is not
    // answered by a quick mate or by the plan's forcing lines.
    bool HasBlackReplyEscapingSeaSnake();
    // White to move after the black move `blackMove` (from << 8 | to): 1
    // when White mates shortly, wins with a capture every reply to which is
    // mated, or has a move after which no reply but blackMove's repetition
    // escapes a short mate (with a list, every such move is tried and the
    // king steps among them are added). 0 otherwise.
    uint8_t HasWhiteForcingWinAfterCaptures(uint16_t blackMove, TSmallSquareList* kingSquares,
                                            const TSeaSnakeRecord* state);
    // --- forcing services of the sea-snake lines (search/forced_mate/sea_snake_forcing.cpp) ---
    // White to move: within `budget` half-moves White mates, or forces the
    // black piece followed from `tracked` onto `goal`.
    bool ForceMateOrPieceToSquare(uint8_t budget, uint8_t tracked, uint8_t goal);
    // Black to move: a reply other than `blackMove` (from << 8 | to) escapes
    // the short mate tests.
    bool HasBlackReplyEscapingShortMateExcept(uint16_t blackMove);
    // The white king may stand on (file, rank) against the sea-snake record:
    // the square safety test whose reply rung is the short forced mate.
    bool IsSeaSnakeKingSquareUsable(uint8_t file, uint8_t rank, TSeaSnakeRecord& state,
                                    TSmallSquareList& kingSquares, uint8_t* pawnFlag);
    void ListStaticPieceSquares(TSquareList& first, TSquareList& second) const;
    uint8_t ListWhiteMovesWithoutRepetitionReply(TMove* moves);
    void AddWhitePromotedPiece(const TMove& move);
    void AddBlackPromotedPiece(const TMove& move);

    // White has no queen or rook, one minor piece at most and a pawn, and
    // fewer than two black men stand next to the black king (none in a corner).
    bool HasBlackKingFewOwnNeighbours() const;

    // --- bishop colours, lone minor ---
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

    // --- incremental white generation, black move lists (core/incremental_generation.cpp) ---
    // White's moves one piece at a time from square `cursor` on: true with
    // `count` moves written (cursor past that piece); in check all evasions
    // at once, ADDED to count, and false; false when no piece is left.
    bool GenerateNextWhitePieceMoves(TMove* moves, uint8_t& count, uint8_t& cursor) const;
    // Black's moves a1..h8 and the pass of one-colour play, or the check
    // evasions, without the legality filter.
    uint8_t GenerateBlackMoveList(TMove* moves) const;
    // White's moves a1..h8, or the check evasions, without the filter.
    uint8_t GenerateWhiteMoveList(TMove* moves) const;
    // The same black list through FilterLegalBlackMoves.
    uint8_t GenerateLegalBlackMoves(TMove* moves);
    // White's pseudo-legal captures of the man on `square` (no pin test; the
    // king also next to a defended man): pawns from the a-file side first
    // (on the last rank queen, knight, rook, bishop), the en-passant
    // capture of a pawn that just double-stepped onto the square, knights,
    // the first man of each diagonal (up-right, down-right, down-left,
    // up-left) and line (right, left, up, down), the king last. The Tracked
    // form reads the pieces from the tracked squares (valid only while they
    // are): knights, queen, rooks, bishops. Only from, to and promotion are
    // written.
    uint8_t GenerateWhiteCapturesOnSquare(TMove* moves, uint8_t square) const;
    uint8_t GenerateWhiteCapturesOnSquareTracked(TMove* moves, uint8_t square) const;

    // --- short mate tests (core/short_mate_tests.cpp, over the mate search of
    // search/mate_search.h) ---
    bool AreAllBlackRepliesMatedInOne();
    bool AreAllBlackRepliesMatedInOneCopy();
    bool HasWhiteMateInTwoByCaptureOnSquare(uint8_t square);
    bool CanWhiteHoldBlackKingOnEdge(uint8_t depth, bool distanceFlag);
    bool AreAllBlackRepliesHeldOnEdge(uint8_t depth, bool distanceFlag);

    // --- move-ordering keys (core/move_ordering_keys.cpp, over the mate
    // search of search/mate_search.h) ---
    // Each move is played on the next ply slot; its signed key goes to
    // m_chScore (127 refused), then the list is sorted ascending. Both
    // return the number of legal moves.
    uint8_t AssignMoveSortKeys(uint8_t count, TMove* moves);
    uint8_t AssignCheckingMoveSortKeys(TMove* moves, uint8_t count);
    // Within one black rook's replies: contact checks next to the white king
    // forward, the more the nearer the king stands to an edge (alias
    // PenaliseMovesNextToWhiteKing). Scores saturate at -128.
    void FavourMovesNextToWhiteKing(TMove* moves, int32_t count);
    bool AreAllListedMovesByOnePiece(const TMove* moves, uint8_t count) const;
    // Black to move, not in check: after a black pass White mates in one.
    bool ThreatensMateInOne();
    // The best gain of a black promotion on the next move: the piece taken
    // plus 8 when White cannot take back, 8 for a push White cannot take back.
    uint8_t EvaluateBlackPromotionThreat();

    // --- pawn races and king-and-pawn patterns (core/pawn_patterns.cpp) ---
    bool CanNoWhitePawnPromoteInTime() const;
    bool IsKingAndPawnEndingDrawn() const;
    bool IsWrongBishopRookPawnDrawn() const;
    bool HasListedPawnFreeRunNearFile(uint8_t square) const;
    bool IsWhitePawnNextToBlackKing() const;
    bool HasProtectedWhitePawnNextToBlackKing() const;
    bool HasBlackPieceNearBlackKing(uint8_t radius) const;
    // Follows a square of the line's first position through the moves of
    // the line: its piece's square now, or 255 when it was taken there.
    uint8_t TraceSquareThroughMoveChain(uint8_t square) const;

    // --- pawn structure (core/pawn_structure.cpp) ---
    bool HasBlackPawnOnFile(uint8_t file) const;
    uint8_t CountBlackPawnsAheadOnFileAndNeighbours(uint8_t file, uint8_t rank) const;
    bool IsWhitePawnBlockedOrOpposed(uint8_t file, uint8_t rank) const;
    bool IsBlackKingNearOwnAdvancedPawn() const;
    bool DoesWhiteKingStepReleaseBlackPawn(uint8_t square);

    // --- line and proximity tests (core/line_tests.cpp) ---
    bool DoesMoveUncoverWhiteLineToSquare(const TMove& move, uint8_t square) const;
    // The white piece giving a discovered check after the white en-passant
    // capture `move`; 255 none.
    uint8_t FindDiscoveredCheckerForWhiteEnPassant(const TMove& move);
    bool IsWhiteQueenAmongAttackersNextTo(uint8_t file, uint8_t rank) const;
    bool IsWhiteHeavyPieceBehindSquare(uint8_t file, uint8_t rank) const;
    bool IsBlackPieceNearWhiteKing(uint8_t file, uint8_t rank) const;
    // SH_KEEPKINGONTHEEDGE or SH_KEEPKINGWITHINEXTEDGE, or with the flag
    // SH_ASSERTBLACKKINGSURROUNDED.
    bool HasKingConfinementHeuristic(bool includeSurround) const;

    // --- node numbering of the split search (core/node_numbering.cpp) ---
    // The first worker id of the tree layout for a split at this position:
    // B + (W - P) x F (see node_numbering.cpp). The splits take their ids
    // from the problem's allocator instead.
    int32_t ComputeAnalysisNodeNumber() const;
    // The worker `threadIndex` searches below this node: a split worker that
    // this node's thread handed out here or deeper, directly or through its
    // own workers (the problem's record of its worker ids). Key-move
    // threads, -1 and this thread's own id are never in the subtree.
    bool IsStopMarkerInSubtree(int16_t threadIndex) const;

    // ================================================================
    // Safety, blocking and candidate-support predicates. Unless a comment
    // says otherwise they leave the record as they found it (squares emptied
    // or pieces lifted for a test are put back exactly) and trial moves go
    // to the ply-stack slots below the position. Nothing here allocates.

    // --- piece geometry and pawn-move counting (core/piece_geometry.cpp) ---
    // Movement pattern of the piece on `from` onto `target` (colours and
    // pins not looked at); for target == from a king or line piece says yes.
    bool DoesPieceAttackSquare(uint8_t target, uint8_t from) const;
    bool DoesPieceAttackSquareWithSquareLifted(uint8_t target, uint8_t from, uint8_t emptied);
    // The move fits the movement rules of its piece (castling by the squares
    // only, en passant by the last move; checks and pins not looked at).
    bool CanPieceMakeMove(const TMove& move) const;
    bool CanWhitePieceMoveToSquare(uint8_t from, uint8_t to) const;
    bool IsBlackPieceFrozenByPin(uint8_t file, uint8_t rank) const;
    // Pin-legal pushes (4 per promotion) and captures, en passant left out.
    uint8_t CountLegalBlackPawnMovesFrom(uint8_t file, uint8_t rank) const;
    uint8_t CountLegalBlackPawnMoves();
    // First black piece on the long diagonal through `square`, 255 none.
    static uint8_t FindFirstBlackPieceOnLongDiagonal(const uint8_t* board, uint8_t square);
    // The piece on `square` may not leave it in direction (df, dr): pinned
    // to its own king off that line.
    bool IsBlackStepBlockedByPin(uint8_t square, int8_t df, int8_t dr) const;
    bool IsWhiteStepBlockedByPin(uint8_t square, int8_t df, int8_t dr) const;

    // --- safe moves and safe check answers of a white piece (core/safe_moves.cpp) ---
    bool HasWhitePieceSafeMove(uint8_t square);
    bool HasWhitePieceSafeCheckAnswer(uint8_t square);
    // The white piece moved from (ff, fr) to (tf, tr) would be lost there.
    bool IsWhiteRookBlockUnsafe(uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
    bool IsWhiteMinorBlockUnsafe(uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
    bool IsWhitePawnBlockUnsafe(uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
    // A white en-passant capture uncovers a white slider on the black king.
    bool DoesWhiteMoveDiscoverCheck(const TMove& move);

    // --- bearing and guard lists (core/guard_lists.cpp) ---
    // White pieces the piece on `square` bears on (+64 when a pin holds it).
    uint8_t ListWhitePiecesInReachOfSquare(uint8_t square, uint8_t* out) const;
    uint8_t CollectSoleGuardsOfBlackKingSquares(TSmallSquareList& guards, const TMove& move);
    bool HasSelfBlockedWhiteAttacker(uint8_t file, uint8_t rank);
    uint8_t FindUnlistedWhitePawnGuard(uint8_t file, uint8_t rank, const TSmallSquareList& list) const;
    // Every target of the white figure is held by a white man other than the
    // king (edge squares the black king would take it on excused); walled
    // in: the white king counts as a blocking man as well.
    bool IsWhitePieceSelfBlocked(uint8_t square);
    bool IsWhitePieceWalledIn(uint8_t square);

    // --- static exchange and capture tests (core/static_exchange.cpp, TCaptureExchange) ---
    bool HasListedPieceCheaperThan(uint8_t count, const uint8_t* list, uint8_t limit) const;
    uint8_t FindLoneUndefendedBlackPawnCapturer(uint8_t square) const;  // 0 none
    bool CanWhiteCaptureCheckingPiece();
    uint8_t CheckLastCaptureOnParent() const;                    // 255 none
    uint8_t FindWhitePieceLosingLastDefender(uint8_t square) const;  // 255 none
    void ListFrozenWhiteRooksBishopsKnights(TSmallSquareList& list) const;
    bool IsLastMoveTargetSafeFromWhite() const;

    // --- small position tests (core/small_position_tests.cpp) ---
    // Every black man but the king is walled in by its own men (strict, alias
    // AreAllBlackFiguresBlockedStrict: a pawn may walk and take as long as it
    // is stopped before the first rank).
    bool AreAllBlackFiguresBlocked(bool strict) const;

    // --- white candidate appenders (core/candidate_appenders.cpp) ---
    // Each appends to moves[0..count) and returns the new count (score
    // bytes not set); the caller leaves room for the appended moves.
    uint8_t AppendWhitePawnMovesFromSeventhRank(uint8_t count, TMove* moves) const;
    uint8_t AppendWhiteBatteryRearPieceEscapes(uint8_t count, TMove* moves);
    uint8_t AppendWhiteEvasionsWithCheckOrPromotionThreat(uint8_t count, TMove* moves);
    uint8_t AppendWhitePawnMovesFromSixthRank(uint8_t count, TMove* moves);
    bool HasBlackQueenAtMostTwoMoves(uint8_t square) const;
    bool CanWhitePawnPromoteWithSafeCheck(uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr);

    // --- tests behind the white candidate filters (core/candidate_filter_tests.cpp) ---
    bool CanBlackTakeLastMovedWhitePiece();
    bool HasBlackExactlyOneLegalMove();
    bool TestBlackPromotionsAgainstWhitePiece(uint8_t square);

    // --- best capture value, pawn paths (core/best_capture.cpp, core/pawn_paths.cpp) ---
    uint8_t GetBestCaptureValue();  // 9, 5, 3, 1 or 0
    uint8_t CountMobileWhitePawns() const;
    bool CanWhitePawnGiveCheck() const;
    bool IsBlackPawnPathBlocked(uint8_t square, bool pawnFlag) const;
    bool IsBlackPawnPathFreeAndUnguarded(uint8_t square) const;
    uint8_t FindRunningBlackPawn() const;  // 255 none
    bool HasFigureDefendedBlackPawnMove() const;
    void ListUndefendedBlackPawnBlockers(TSmallSquareList& out);
    bool WouldWhitePawnRunFreeWithoutBlocker(uint8_t whitePawn, uint8_t blackPawn);

    // --- lines and patterns around the black king (core/black_king_zone.cpp) ---
    bool IsSquareScreeningBlackKing(uint8_t square) const;
    bool CanQueenReachGuardedSquareNextToBlackKing(uint8_t square);
    bool IsQueenPawnMateNetInCorner() const;
    bool IsBlackQueenGivingPerpetualCheck() const;
    uint8_t GetBlackKingEdgeSide() const;  // 0 first rank, 1 a-file, 2 eighth rank, 3 h-file, 255
    int16_t ScoreBlackKingZone();
    uint8_t TryBlackKingMoveTo(uint8_t file, uint8_t rank);
    uint8_t GetHangingValueAfterKingStep() const;

    // --- promotion tests (core/promotion_tests.cpp) ---
    // Pin-legal captures on the square by pieces other than the king (in
    // check only of the checker); a pawn reaching the last rank takes as a knight.
    uint8_t GenerateWhiteRecapturesOnSquare(uint8_t square, TMove* out) const;
    uint8_t GenerateBlackRecapturesOnSquare(uint8_t square, TMove* out) const;

    // --- a white move that offers material (core/material_offer.cpp) ---
    void AssessMaterialOffer(TCandidateEvaluation& evaluation, const TMove& move, TChessboard& after);
    uint8_t TestBlackCaptureAgainstHiddenMate(uint8_t to, uint8_t from);  // 0, 1, 2
    bool DoAllBlackCapturesAllowSafeCheck(uint8_t square);
    bool DoesRecaptureFreezeBlackFigures(uint8_t square);

    // --- single-piece mobility (core/piece_mobility.cpp) ---
    bool IsWhitePieceMobile(uint8_t square);
    bool HasMobileBlackPawn() const;
    bool CanBlackPawnMoveLegally(uint8_t square) const;
    bool CanBlackPawnCaptureFromSquare(uint8_t square) const;
    bool CanBlackPawnCaptureWhitePiece() const;
    // Diagonal neighbours on the board holding no man of the colour on `square`.
    uint8_t CountDiagonalStepSquares(uint8_t square) const;

    // --- counts and tests of the listed black figures (core/listed_figure_counts.cpp) ---
    uint8_t CountHeldListedBlackQueens();
    uint8_t CountHeldListedBlackRooks();
    uint8_t CountHeldListedBlackBishops();
    uint8_t CountHeldListedBlackKnights();
    uint8_t CountListedBlackHeavyPieces() const;
    bool DidLastBlackMoveUnblockFigure();
    bool CanBlackPawnMoveFreeListedFigure() const;
    bool IsLastMovedBlackPiecePromoted() const;

    // --- short mate searches around a reply (core/short_mate_searches.cpp) ---
    // 0, or the first non-zero answer of the compact search over budgets
    // first, first + 2, ... last.
    uint8_t FindShortMateIterative(uint16_t first, uint16_t last, bool skipMateInOne);
    uint8_t TryShortMateExtension();
    bool HasWhiteMoveAvoidingBlackShortMate();
    bool HasWhiteMoveWithoutDangerousBlackCheck();

    // ================================================================
    // Attack, capture and mobility predicates around a threat: Black's
    // checks, threats and reply strength, guard moves, answers to a double
    // attack or a promotion, piece routes. Unless a comment says otherwise
    // they leave the record as they found it, play trial moves on the ply
    // slots below it, and allocate nothing. Move lists are caller buffers
    // whose score bytes are left alone unless stated.

    // --- pawn-move checks (core/pawn_move_checks.cpp) ---
    // The white pawn move checks by the promoted piece (the pawn lifted) or
    // by a line it uncovers; the pawn's own attack is the caller's.
    bool DoesWhitePawnMoveCheckByPromotionOrDiscovery(const TMove& move);

    // --- counts around the black king (core/king_zone_counts.cpp) ---
    // Boxes are clipped to the board; "free" is without a black man and not
    // attacked by White, the black king lifted.
    uint8_t CountFreeSquaresTwoFromBlackKing();
    // Black figures within two steps; one on `square` (255 none) counts only
    // when White does not attack it.
    uint8_t CountBlackFiguresNearBlackKing(uint8_t square) const;
    uint8_t CountBlackPiecesNearBlackKing() const;  // the king not counted
    uint8_t CountWhitePawnsInWideBlackKingZone() const;
    bool DoesWhitePieceBearOnBlackKingZone(uint8_t file, uint8_t rank) const;
    // The bishop, rook, queen or knight on the square (either colour) stands
    // by the black king's zone or reaches a square next to the king along a
    // clear line (core/king_zone_bearing.cpp; alias DoesPieceBearOnBlackKingZone).
    bool DoesFigureBearOnBlackKingZone(uint8_t square) const;
    uint8_t CountAdvancedBlackPawns(uint8_t n) const;  // black pawns on ranks 2..n+1

    // --- White's safe captures (core/safe_captures.cpp) ---
    // The white pieces that take the black piece on (file, rank) safely,
    // written to the front of out (room for every white piece + 2).
    uint8_t ListWhitePiecesCapturingOnSquareSafely(uint8_t file, uint8_t rank, uint8_t* out);

    // --- Black's checking moves (core/black_checks.cpp) ---
    // Pseudo-legal, grouped by piece a1..h8, direct checks before discovered
    // ones; a move may appear twice (direct and discovered).
    uint8_t GenerateBlackChecks(TMove* out) const;
    // --- one-colour play conditions (core/one_colour_play.cpp) ---
    // Each white knight guards, alone, some open square next to the black
    // king (alias AreWhiteKnightRoutesBlocked); false without tracking.
    bool AreWhiteKnightsSoleGuardsOfOpenKingSquares() const;
    // Each white knight (stored squares) is the only white piece on some
    // square one jump from it toward the black king.
    bool AreWhiteKnightsSoleGuardsNearBlackKing() const;
    // colour 0 dark, 1 light: White's colour. No pawn can disturb play on it
    // (alias AreBlackPawnsOffSquareColour).
    bool ArePawnsFitForOneColourPlay(uint8_t colour) const;
    // The black bishop on `square` may leave the board for one-colour play.
    bool IsSquareFitForOneColourPlay(uint8_t square) const;

    // --- queen checks, undefended minors, open lines (core/open_lines.cpp) ---
    bool TestEachWhiteQueen();
    bool HasUndefendedWhiteMinorOnRankOrFile(uint8_t square) const;
    bool IsPieceOnOpenLinesToKingAndSquare(uint8_t p, uint8_t t) const;

    // --- enclosed black bishop (core/enclosed_bishop.cpp) ---
    // The region of a black bishop walled in by blocked black pawns: true
    // when closed. path: one byte per depth (64); the lists are appended to.
    static bool CollectEnclosedBishopRegion(const uint8_t* squares, int file, int rank, uint8_t* path,
                                            int32_t depth, TSmallSquareList& blockers, TSquareList& region);

    // --- material balance (core/material_balance.cpp) ---
    // Odd halfMoves: Black to move, the successful replies go to out (null:
    // stop at the first); even: White to move, 1 when Black succeeds against
    // every move. Uses the ply slots below the position.
    uint8_t SearchMaterialBalance(uint8_t halfMoves, int16_t threshold, int16_t balance, TMove* out);
    // m_pfnPositionTest (alias m_pfnMaterialLineTest) of the pruning test.
    static bool IsBlackKingZoneOverwhelmed(TChessboard* position);
    // Alias CanWhiteWinMaterialNearBlackKing.
    bool HasWhiteGainWithBlackKingZoneOverwhelmed();

    // --- lines and attacked pieces of the reply ordering (core/reply_ordering_lines.cpp) ---
    uint8_t FindPinnedBlackPieceOnRankTowardKing(uint8_t square) const;  // 0 none
    bool DoesBlackPieceAttackWhitePieceNearBlackKing(uint8_t square) const;
    bool HasBlackPieceUsableTarget(uint8_t square) const;
    int8_t RateListedPieceStakes(uint8_t n, const uint8_t* squares, const uint8_t* flags, uint8_t extra);
    uint8_t ListWhiteLinesThroughVacatedSquares(uint8_t* list1, uint8_t* list2);
    uint8_t FindBlackFigureUncoveredByLastMove();  // 255 none
    bool IsWhiteFirstRankPieceBeyondKingReach(uint8_t square);
    bool CanBlackKnightReachSquareNearWhiteKing(uint8_t square) const;

    // --- king zone and material of the reply ordering (core/reply_ordering_king_zone.cpp) ---
    uint8_t BlackKingApproachScore(int8_t file, int8_t rank) const;
    bool CanBlackKingWalk(uint8_t steps, int8_t file, int8_t rank);
    uint8_t CountListedSquaresNearBlackKing(const TSmallSquareList& list) const;
    bool HasSquareNextToWhiteKingUncoveredByWhite() const;
    bool HasWhiteKingFlightSquareFiltered();
    bool DidLastMoveTakeWhiteHeavyPiece() const;
    bool CanBlackCaptureLoneWhiteHeavyPiece();
    bool CanWhiteCaptureFigureBesideBlackKing();
    bool IsLoneMobileBlackHeavyPieceWithKingBoxed();

    // --- stopping a black pawn on the second rank (core/pawn_stop.cpp) ---
    uint8_t ListWhiteKingUnmaskingMoves(int8_t file, int8_t rank, TMove* out);
    bool DoesWhiteMovePinPieceOnSquare(const TMove& move, uint8_t a, uint8_t b);
    bool IsWhiteStopMoveRefuted(const TMove& move, uint8_t a, uint8_t b);
    // White's moves that keep the black pawn off its promotion target, the
    // key in m_chScore (0 a stop, 1 a stop whose piece Black takes for
    // nothing while its material counts, 2 a check), sorted by key. In check
    // only the king's answers.
    uint8_t ListWhiteMovesStoppingPawn(uint8_t pawnFile, uint8_t pawnRank, uint8_t targetFile, uint8_t targetRank,
                                       TMove* out);
    // 0, 1, 2 or 255.
    uint8_t EvaluateBlackPawnPromotionOnFile(int8_t file, int8_t flag);
    // The move (not made) uncovers a white slider on the black king; every
    // piece kind, the queen included.
    bool DoesWhiteMoveUncoverCheck(const TMove& move) const;

    // --- answers to a double attack by the white king (core/king_fork_answers.cpp) ---
    bool DoesMoveOpenBlackLineToSquare(const TMove& move, uint8_t a) const;
    bool DoesBlackMoveGuardSquare(uint8_t a, const TMove& move) const;
    bool CanBlackGuardSquarePair(uint8_t n, const uint8_t* squares);
    // Alias CanBlackParryDoubleAttackAfterWhiteMove: can Black meet the
    // double attack on the listed squares after the white move?
    bool TestSquarePairAfterWhiteMove(uint8_t n, const uint8_t* squares, const TMove& move);

    // --- preferred and indicated moves (core/preferred_moves.cpp) ---
    uint8_t GetZugzwangTriangleMoves(TMove* out);
    void MoveZugzwangTriangleMovesToFront(uint8_t count, TMove* moves);
    bool IsLastMoveInIndicationList() const;
    uint8_t CollectIndicatedMoves(uint32_t* out);
    bool IsFirstMoveSelected(const TMove& move) const;
    const TChessboard* GetLineRoot() const;

    // --- zugzwang triangle (core/zugzwang_triangle.cpp) ---
    TZugzwangTrianglePattern& FindRectangleCornersFromBlackKing(TZugzwangTrianglePattern& out, uint8_t a);
    bool HasBlackKingFlightWithQueenOn(uint8_t t);
    bool DoesTriangleMoveKeepPattern(uint32_t move);

    // --- reaching an indicated position (core/indicated_position.cpp) ---
    // `indicated`: the 64 squares of the indicated position; `pawns`: the
    // black pawn squares on which it may differ.
    uint8_t ListDisplacedWhitePieces(const uint8_t* indicated, const TSmallSquareList& pawns,
                                     TSmallSquareList& out) const;
    uint8_t ListDisplacedBlackPieces(const uint8_t* indicated, TSmallSquareList pawns, TSmallSquareList& out) const;
    bool MatchesIndicatedPosition(const uint8_t* indicated, const TSmallSquareList& pawns) const;
    void OrderMovesTowardPosition(TMove* moves, uint8_t count, const uint8_t* indicated, const TSmallSquareList& pawns);
    bool CanReachIndicatedPosition(uint16_t budget, const uint8_t* indicated, const TSmallSquareList& pawns,
                                   bool checksOnly, bool quickerMate);

    // --- endgame cut tests of the pruning test (core/endgame_cuts.cpp) ---
    bool HasWhiteStalematingMove();
    // Changes the record (lifts black pawns): the caller saves and restores it
    // (alias DoesGlobalRegisterDenyMateAfterReduction).
    bool IsNoMateInReducedPosition();
    bool IsBlackRookSafeFromMinorPieces() const;  // alias IsBlackRookFreeAndSafe

    // --- target squares of the white king (core/white_king_targets.cpp); 255 none ---
    uint8_t FindSafeSquareForBlackLinePiece(uint8_t s, const TSmallSquareList* ignored,
                                            const TSmallSquareList& excluded);
    uint8_t FindWhiteKingSquareBesideBlackKing();
    uint8_t FindWhiteKingSquareForCapture(uint8_t a, uint8_t b);
    void ListWhiteKingSquaresForMatingMove(TSquareList& out, const TMove& move);

    // --- white-king route steps (core/king_routes.cpp) ---
    uint8_t FindKingRouteStep(int16_t depth, uint8_t s, const TWhiteKingRegionEntry& region, const TSquareList& path,
                              uint8_t avoid, uint8_t* outStep) const;
    uint8_t ChooseSeaSnakeKingStep(const TWhiteKingRegionEntry* region, int8_t a, uint8_t* pawnFlag, uint8_t* outStep);
    void CollectTracedSeaSnakeSquares(TSmallSquareList& out) const;

    // --- the sea-snake pendulum (core/white_king_region_cache.cpp) ---
    // Where the pendulum piece stands after it left both of its squares
    // (the record's list, or a square next to A or B it can have stepped
    // to); 255 not found.
    uint8_t FindAdjacentPieceOfCode(const TSeaSnakeRecord& record) const;

    // --- white-king square safety and route maps (core/white_king_route_maps.cpp) ---
    // The instances differ only in the mate test behind each black reply (A
    // to C ever shallower; D the capture-or-quiet-win test of the sea-snake
    // lines). 1: the white king may stand on the square; the
    // pawn flag (when given) gets the verdict the square would have once its
    // attacking black pawns are taken.
    uint8_t IsSquareSafeForWhiteKingA(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                      TSmallSquareList& continuations, uint8_t* pawnFlag);
    uint8_t IsSquareSafeForWhiteKingB(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                      TSmallSquareList& continuations, uint8_t* pawnFlag);
    uint8_t IsSquareSafeForWhiteKingC(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                      TSmallSquareList& continuations, uint8_t* pawnFlag);
    uint8_t IsSquareSafeForWhiteKingD(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                      TSmallSquareList& continuations, uint8_t* pawnFlag);
    bool AreBlackRepliesAnsweredAfterKingStepA(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations);
    bool AreBlackRepliesAnsweredAfterKingStepB(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations);
    bool AreBlackRepliesAnsweredAfterKingStepC(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations);
    bool AreBlackRepliesAnsweredAfterKingStepD(uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations);
    // The king's square map for the pattern, stored in the problem's region
    // cache with the route-step map filled here; the record's route step
    // (m_byKingTarget2) gets the king's next route square, 255 none.
    TWhiteKingRouteMap& BuildWhiteKingRouteMapA(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                const std::shared_ptr<TRouteStepMap>& steps);
    TWhiteKingRouteMap& BuildWhiteKingRouteMapB(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                const std::shared_ptr<TRouteStepMap>& steps);
    TWhiteKingRouteMap& BuildWhiteKingRouteMapC(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                const std::shared_ptr<TRouteStepMap>& steps);
    // The same with the squares of the problem's sea-snake set opened, and
    // the cache entry replaced.
    TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresA(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                                   const std::shared_ptr<TRouteStepMap>& steps);
    TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresB(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                                   const std::shared_ptr<TRouteStepMap>& steps);
    TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresC(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                                   const std::shared_ptr<TRouteStepMap>& steps);
    // White to move after the black reply `reply`: White forces a mate,
    // first by the mate tests of the half-moves left, then by a move after
    // which every black reply is met (see HasWhiteShortForcedMate; the
    // list, when given, gets the king steps that force it). Deep and Mid
    // (the rungs of the deeper safety tests) test up to five half-moves
    // with the three-move solver, WithinFive with the fast two-move solver
    // and, above five, the four-move solver capped at nine half-moves.
    // Deep also takes a capture of any black man (whatever the reply took)
    // after which every black reply, none excused, is mated within two.
    bool HasWhiteForcedMateAfterKingStepDeep(TMove reply, TSmallSquareList* kingSquares,
                                             const TSeaSnakeRecord* state);
    bool HasWhiteForcedMateAfterKingStepMid(TMove reply, TSmallSquareList* kingSquares,
                                            const TSeaSnakeRecord* state);
    bool HasWhiteForcedMateWithinFive(TMove reply, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state);
    // White has only pawns besides the king, and two of them on the sixth
    // rank beside the black king on the eighth run through unhindered.
    bool HasUnstoppableWhitePawnPair() const;
    // Black pawns of a sea-snake position (core/sea_snake_pawns.cpp): the
    // pawn that just moved attacks a white figure or threatens to; the pawns
    // but the one on `except` that have a move; the second-rank pawns that
    // can promote next move (on the 64 squares given).
    bool DoesBlackPawnMoveThreatenWhiteFigure();
    // A black bishop, rook or queen pins a white piece to the white king.
    bool HasBlackPinOnWhitePiece() const;
    // A white piece other than the king diagonally below `square` can take
    // there without uncovering a white slider on the black king.
    bool HasWhitePieceDiagonallyBelowFreeToCapture(uint8_t square);
    // After `move` (for the side to move; White's pawn answer to a pawn
    // check played) Black pins a white piece; true too for a move a
    // heuristic rules an escape.
    bool DoesMoveAllowBlackPin(const TMove& move);

    // --- escapes from short mates (core/short_mate_escapes.cpp) ---
    // White to move: a mate in one with one half-move left, else a mate in
    // two (on a copy cut to three half-moves when more are left).
    bool IsShortMateAhead();
    // Where the pendulum piece of the record stands: A, B, else the square
    // it stepped to; 255 without a pattern or when it is gone.
    uint8_t FindSeaSnakePieceSquare(const TSeaSnakeRecord& record) const;
    // Black to move (White passes first when to move): some black piece but
    // a pawn has a move that avoids a mate in one. 1 or 0.
    uint8_t CountBlackPiecesWithMoveAvoidingMateInOne();
    // Black to move: every reply but the quiet moves of the pendulum piece
    // (the context's pattern under SH_SEASNAKE, else the state's) is met by
    // a short mate or is a harmless pawn push.
    bool AreOtherBlackRepliesMated(const TSeaSnakeRecord* state);
    // Black to move after White answered blackMove: Black has a reply that
    // avoids a short mate (taking blackMove back is not one).
    bool HasBlackReplyAvoidingShortMate(TMove blackMove);
    // White to move after blackMove: White forces a short mate. With a list
    // every move is tried and the king steps that force it are added.
    bool HasWhiteShortForcedMate(TMove blackMove, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state);

    // --- sea-snake candidate filters (core/sea_snake_candidate_filters.cpp) ---
    // White to move: the white moves after which every black reply is met
    // (a short mate; the Deep twin: the quicker-mate search), a reply going
    // back onto its square with no black piece left to avoid the mate
    // passing unmated, and one taking Black's last move back passing unless
    // it repeats the line.
    uint8_t ListWhiteMovesWithAllRepliesMated(TMove* out);
    uint8_t ListWhiteMovesWithAllRepliesMatedDeep(TMove* out);
    // The quiet, safe moves of the white piece on `square` that threaten a
    // short mate, appended behind the first `count` moves (no duplicates);
    // returns the new count.
    uint8_t AppendSafeMateThreatsOfWhitePiece(uint8_t square, uint8_t count, TMove* list);
    // A white king step (off the first rank) after which every black reply
    // is mated, judged without SH_SEASNAKE.
    bool HasWhiteKingStepForcingMate();

    // --- the white king's plan against the sea snake (core/sea_snake_king_plan.cpp) ---
    // Completes the record: B when unset (a safe square on A's lines, the
    // exclusion lists aside), the king's target, the route map for it and
    // the route from the route step to the target; A = 255 when no plan is
    // found. `squares` is copied into the result.
    TWhiteKingRouteMap& PlanSeaSnakeKingRoute(TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                              const TSmallSquareList* excluded1, const TSmallSquareList& excluded2,
                                              const TSmallSquareList& squares,
                                              const std::shared_ptr<TRouteStepMap>& steps);
    // A square beside A or B the white king can walk to and hold, nearest
    // to the king; 255 none.
    uint8_t ChooseWhiteKingTargetNearSeaSnake(uint8_t a, uint8_t b, const TSeaSnakeRecord& record);
    uint8_t CountMobileBlackPawnsExcept(uint8_t except) const;
    static uint8_t CountBlackPawnsAbleToPromote(const uint8_t* squares);
    // A black pawn that runs through to promotion, and whether Black has one
    // (pawns taken from a1 upward).
    bool IsBlackPawnUnstoppable(uint8_t square);
    bool HasUnstoppableBlackPawn();  // alias HasRunningBlackPawn

    // --- single-queen mating squares (core/single_queen_mating_squares.cpp) ---
    // The lone white queen can mate the black king on (file, rank) from a
    // square no black figure can take on.
    bool IsSingleQueenMatingSquare(uint8_t file, uint8_t rank) const;
    // Up to four such squares, packed (PackSingleQueenSquareList); 255 none.
    uint32_t PackSingleQueenMatingSquares() const;

    // --- forced-mate limit choice (core/forced_mate_limit.cpp) ---
    void ChooseForcedMateCustomLimit();
    bool IsFindForcedMateLevelAbove3() const;

    // --- mate classification (core/mate_classification.cpp) ---
    // The black piece the white piece on s pins against the black king, 0 none.
    uint8_t FindBlackPiecePinnedByWhitePiece(uint8_t s) const;

    // --- single-queen mate search (core/single_queen_search.cpp) ---
    // Alias OrderSingleQueenMoves.
    bool OrderSingleQueenWhiteMoves(uint8_t count, TMove* moves, uint8_t target);
    int32_t OrderSingleQueenBlackReplies(uint8_t count, TMove* moves, uint8_t target);
    // The black-to-move node (alias FindMateForSingleQueenBlackToMove).
    int8_t SearchSingleQueenBlackReplies(uint8_t flag);
    bool AreBlackPawnsLocked() const;  // alias AreBlackPawnsBlocked
    bool FindSingleQueenMateMoves(TMoveList& moves);  // alias FindSingleQueenMates

    // ================================================================
    // Scoring tests of the black-reply ordering, asked on the position
    // before a black reply (the node) or after it (White to move). Pieces
    // lifted for a test are put back; trial moves go to the slots below.

    // --- the black king's way to the centre (core/black_king_routes.cpp) ---
    // King steps to files c-f, ranks 3-6 over squares White does not attack,
    // capped at 6 (6 also: no route). The first may take an unguarded white
    // piece on its second step; RouteLength enters empty squares only.
    int8_t BlackKingStepsToCentre();
    int8_t BlackKingRouteLength();
    // The two route searches under them, the black king lifted by the
    // caller: king steps from `square` (reached after `depth` steps) to the
    // centre, 64 for none. `attacks` caches IsSquareAttackedByWhite (0xFF
    // not asked), `steps` holds found lengths (-1 unknown, -2 on the path);
    // the caller fills both with 0xFF first. From may take a white piece
    // with the king's second step; OverEmpty enters empty squares only.
    int8_t CountBlackKingStepsToCentreFrom(uint8_t square, uint8_t* attacks, int8_t* steps, uint8_t depth) const;
    int8_t CountBlackKingStepsToCentreOverEmpty(uint8_t square, uint8_t* attacks, int8_t* steps, uint8_t depth) const;
    // A black pawn within three files and ranks of the black king is
    // unguarded here and was guarded on the parent position.
    bool HasBlackPawnNearKingLostGuard() const;

    // --- White's answers to a check, captures on a square (core/check_answers.cpp) ---
    // White king's flights with the king lifted (0..8).
    uint8_t CountWhiteKingFlights();
    // White takes the black piece on the square with the king, or with a
    // check Black cannot simply answer by taking back.
    bool CanWhiteTakeOnSquareWithCheck(uint8_t file, uint8_t rank);
    // The same test under the name the king-step scoring uses.
    bool CanWhiteKingStepTo(uint8_t file, uint8_t rank) { return CanWhiteTakeOnSquareWithCheck(file, rank); }
    // White, in check, has an answer (alias CanWhiteParryCheckWithoutKing):
    // exact, a "no" is confirmed by White's legal evasions.
    bool CanWhiteEscapeCheck();
    bool CanWhiteInterposeOnCheckLine();
    // The white figure behind the king on a slider's check line that the
    // check wins; 255 none.
    uint8_t FindSkeweredWhitePiece() const;
    // First white piece that takes on the square without exposing its king;
    // *out = its square, + 128 for a line piece behind a pinned white man.
    bool FindUnpinnedWhitePieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const;

    // --- one more white attacker of a square (core/white_move_attacks.cpp) ---
    bool HasWhiteMoveAttackingSquare(uint8_t file, uint8_t rank);

    // --- white checks and threats after a reply (core/winning_checks.cpp) ---
    bool HasWhiteCheckingCaptureOnSquare(uint8_t square);
    bool CanWhiteWinPieceWithCheck(uint8_t square);
    // The side to move wins the piece that made the last move (either side).
    bool IsLastMovedPieceEnPrise();
    // White's cheapest attacker (rooks only under SH_SWEEPINGWHITEROOK) wins
    // the black piece on the square: it is worth more, or nothing else of
    // Black's guards it (a lone attacker not next to the black king).
    bool IsBlackPieceEnPriseOnSquare(uint8_t square);
    bool HasWhiteMoveThreateningMate();

    // --- SH_DONTLETFIGUREUNBLOCK figures (core/listed_figure_tests.cpp) ---
    uint8_t FindListedDontLetFigureUnblockIndex(uint8_t square) const;  // 255 none
    bool IsDontLetFigureUnblockSquare(uint8_t square) const;
    // 0, 1 or 2: the reply opens a line for a walled-in candidate figure.
    uint8_t TestDontLetFigureUnblockSquares(uint8_t from, uint8_t to) const;
    // A walled-in listed figure gets out through the square.
    bool HasListedFigureLineThroughSquare(uint8_t to) const;
    // 1: the reply took one of the last ways out of a walled-in listed figure
    // (alias TrackAndTestDontLetFigureUnblockSquares); follows the moved
    // figure in the position's list first.
    uint8_t DoesMoveBlockListedFigure(uint8_t from, uint8_t to);

    // --- lines of the last move (core/last_move_lines.cpp) ---
    // 0 no pin, 1 the pinned white man is held, 2 it cannot be held; B
    // ignores pinned pawns, A asks whether the pin takes a move from them.
    uint8_t TestLastMoveLineToWhiteKingA();
    uint8_t TestLastMoveLineToWhiteKingB();
    // A white man other than the king attacks the square.
    bool IsSquareCoveredForBlackKing(uint8_t file, uint8_t rank) const;
    // The held line piece of the mover's colour first behind the square the
    // last move left, seen from (file, rank); 255 none.
    uint8_t TestLineFromLastMoveSource(uint8_t file, uint8_t rank);
    // --- square and line geometry on a position (core/square_lines.cpp) ---
    // Beyond k, seen from m's target along their shared line (empty between),
    // the first piece is a black slider of that line's kind.
    bool IsBlackLinePieceBehindSquare(TMove m, uint8_t k) const;
    // Some square of the route reaches next to t, directly or through a
    // free common neighbour Black does not attack.
    bool CanRouteStepNextToSquare(const uint8_t* route, int8_t n, uint8_t t) const;

    // --- White's last move (core/last_white_move_class.cpp); Black to move ---
    // What Black can win at once: 0 nothing .. 9 the queen or a heavy piece
    // (the context's m_byEnPriseSquare, alias m_chLostPieceSquare, names a
    // lone heavy piece en prise).
    uint8_t ClassifyLastWhiteMove(bool bExchangeTieRule);
    uint8_t GenerateBlackKingMovesOffWhiteKingLine(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateBlackPawnMovesOffWhiteKingLine(uint8_t file, uint8_t rank, TMove* out) const;
    uint8_t GenerateBlackKnightChecksFromSquare(uint8_t file, uint8_t rank, TMove* out) const;

    // --- the line of play (core/move_chain.cpp) ---
    // Where the piece now on `square` stood on the line's first board.
    uint8_t TraceSquareBackToRoot(uint8_t square) const;
    // White has a queen promoted two, four or six half-moves back.
    bool WasQueenPromotedRecently() const;
    // On a copy already in its slot: White passes (false when the parent
    // had White in check; then nothing changes).
    bool MakeWhiteNullMove();
    // The square followed from the line's second move on; 255 when taken.
    uint8_t TraceSquareForwardFromSecondMove(uint8_t square) const;

    // --- mate threats and short forcing tests (core/mate_threats.cpp) ---
    bool HasWhiteMateInTwoOrThreat();  // White to move
    // White to move, n White moves: the black rooks fall and a queen stays.
    bool CanWhiteWinBlackRooksKeepingQueen(uint8_t n);
    // The same; a success of this level's move loop notes the move in the
    // context's m_nFoundFirstMove.
    bool CanWhiteWinBlackRooksKeepingQueenNotingMove(uint8_t n);
    // Black to move: every reply leads to the rooks' loss within n - 1.
    bool DoAllBlackRepliesLoseRooksToQueen(uint8_t n);
    bool AreAllBlackMovesLooseHeavyPieceMoves();
    bool DoesEveryBlackMoveLoseHeavyPieceOrMate();
    // The best gain (taken piece + 8, or 8 for a push) of a black promotion
    // White cannot answer by taking; also named EvaluateBlackPromotionThreat
    // and GetBestBlackPromotionGain.
    uint8_t BestBlackPromotionGain();
    // out[0] 1 when the black pawn's move to the first rank is not answered
    // by a capture, out[1] the gain (8 or 0).
    void CanBlackPawnPromoteUnanswered(uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);

    // --- strength of black replies (core/reply_strength.cpp) ---
    bool IsStrongBlackReply();  // of the reply that led here (White to move)
    // 255 at the first reply that escapes or is strong (later scores left
    // unwritten); else the accepted count, the list scored and sorted.
    uint8_t SortBlackRepliesUnlessStrong(uint8_t count, TMove* moves);
    bool IsLastMovedWhitePieceEnPrise();  // Black to move
    bool HasBlackPieceGuardingSquare(uint8_t file, uint8_t rank);
    // Black pieces with a legal move (after a white pass when White is to
    // move); their squares go into `set` when given.
    uint8_t ListMobileBlackPieces(TSmallSquareList* set);

    // --- captures a move makes possible (core/discovered_captures.cpp) ---
    // Black pieces (not pawns) a white line piece wins through the empty
    // square s: targets[i] taken by attackers[i].
    uint8_t ListWhiteCapturesThroughVacatedSquare(uint8_t s, uint8_t* targets, uint8_t* attackers);
    uint8_t FindBlackPieceWonByTrackedWhiteQueen();  // 255 none
    uint8_t FindBlackPieceWonByWhiteQueen();         // 255 none
    bool CanWhiteDiscoverAttackOnSquare(uint8_t square);
    bool HasWhitePieceSafeSquareOnRays(uint8_t square);
    // The black pawn on (file, rank): 0 White stops or wins it, 1 nothing
    // stops it, 255 White stops it only with difficulty.
    uint8_t EvaluateWhiteCaptureOnSquare(uint8_t file, uint8_t rank);
    uint8_t EvaluateWhiteCaptureOnSquareNested(uint8_t file, uint8_t rank);
    uint16_t SumActiveBlackFigureMaterial();

    // --- moves off a line (core/moves_off_line.cpp) ---
    // (dx, dy) and (-dx, -dy) are the line; every other step leaves it.
    bool CanBlackPieceMoveOffLine(uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
    uint8_t CollectBlackPieceMovesOffLine(uint8_t file, uint8_t rank, int8_t dx, int8_t dy, TMove* out);
    bool CanWhiteKnightMoveLegally(uint8_t file, uint8_t rank) const;

    // --- active material, winning captures (core/active_material.cpp) ---
    // Black pawns 1 each, black figures by value while neither pinned stiff
    // nor blocked.
    uint16_t SumActiveBlackMaterial();
    bool CanWhitePieceCaptureBlackFigure(uint8_t square);
    bool HasPawnOrWhiteKingAheadOnNearbyFiles(uint8_t file, uint8_t rank) const;

    // --- replies against short mates (core/quicker_mate_escapes.cpp) ---
    bool CanBlackReplyEscapeQuickerMate();  // Black to move
    uint8_t CountBlackPiecesWithMoveAvoidingMateInTwo();  // 0 or 1
    // CountBlackPiecesWithMoveAvoidingMateInOne: core/short_mate_escapes.cpp.

    // --- moves to guard a square (core/guard_moves.cpp) ---
    // White's moves after which White covers the square (White to move; the
    // buffer holds every white move), and the moves of the black piece on
    // `piece` after which Black covers `target`. Duplicates are kept.
    uint8_t GenerateWhiteMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* out);
    uint8_t GenerateBlackPieceMovesToGuardSquare(uint8_t piece, uint8_t target, TMove* out);

    // --- double attacks (core/double_attack.cpp) ---
    // The move played in place; Black (king included) attacks the square?
    bool IsSquareAttackedByBlackAfterMoveWithKing(uint8_t file, uint8_t rank, const TMove& move);
    // Black's guard moves for the square that White cannot take on arrival
    // (the piece on `excluded` left out).
    uint8_t CollectSafeBlackMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* out, uint8_t excluded);
    // The same guard moves before the safety filter: moves of the black
    // pieces that do not attack the square yet (frozen pieces left out).
    uint8_t ListBlackMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* out, uint8_t excluded = NO_SQUARE);
    uint8_t ListBlackMovesGuardingBothSquares(uint8_t a, uint8_t b, TMove* out);
    bool DoesWhiteKingStepMakeDoubleAttack(uint8_t file, uint8_t rank);

    // --- answers to a black promotion (core/promotion_answers.cpp) ---
    // Scores: 0 plain, 1 Black may refute, 2 check; sorted ascending. The
    // buffer holds every white move of the position.
    uint8_t ListWhiteAnswersToBlackPromotion(uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out);
    uint8_t ListWhiteAnswersToBlackPromotionInCheck(uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out);
    int8_t ClassifyWhiteMoveLegality(const TMove& move);  // 1 legal, 0 illegal, -1 to be played
    bool CanBlackTakeMovedWhitePiece(const TMove& move);
    // The caller lifts the black pawn around the call.
    bool DoesWhiteMoveCoverPromotionSquare(const TMove& move, uint8_t square);
    // After a white move pinning the pawn on p (promoting on g), can the black
    // king step beside g and renew the threat? (core/promotion_pin_renewal.cpp)
    bool CanBlackKingRenewPromotionAfterPin(const TMove& move, uint8_t p, uint8_t g);

    // --- short mates of the pawn and sea-snake tests ---
    // White to move: a white move after which every black reply (but the
    // take-back of Black's previous move) is mated at once, in two, or by the
    // plain deep search; the move goes to `out`. (core/mating_every_reply.cpp)
    bool FindWhiteMoveMatingEveryReply(TMove& out);
    // Adds to `keys` the white pieces the mate `mate` rests on: the sole
    // guards of the black king's flights and the pinners of black pieces
    // that could take the mating piece. 0 when some flight has no single new
    // guard. (core/mate_support.cpp)
    uint8_t CollectMateSupportingWhitePieces(TSmallSquareList& keys, const TMove& mate);

    // --- piece routes (core/piece_route.cpp) ---
    // King steps over squareMap (0 closed, 255 open once the black pawns
    // guarding it are taken, else open) within the moves left: the length
    // (squares, start and target included) and the route in path from
    // index depth; `best` unchanged when nothing shorter is found below,
    // -1 none or given up (a stop polled from the problem's run state).
    int8_t FindPieceRoute(uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                          const uint8_t* squareMap, uint8_t* path, int8_t depth, const TRouteStepMap* steps,
                          int8_t best);
    // The same from the top without the moves-left bound (depth and best
    // are not used), then a first step after which Black has no check;
    // 255 none or given up.
    uint8_t FindKingPathTowards(uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                                const uint8_t* squareMap, uint8_t* path, int8_t depth, int8_t best,
                                const TRouteStepMap* steps);

    // --- king paths and distance maps (core/king_march_paths.cpp) ---
    // Some square within one step of path[0..n-1], or two steps from one of
    // path[0..n-2] with a common neighbour White does not hold and Black
    // does not attack: the walk could have cut the corner.
    bool DoesSquareShortcutKingPath(const uint8_t* path, uint8_t n, uint8_t s) const;
    // Depth-first white-king walk from `a` (path[0..depth-1] so far) over
    // squares Black does not attack (cache by square, 255 unknown) to next
    // to `b`; on success the path ends with b. deadEnds: 0 for a square
    // whose search failed, never entered again.
    bool FindWhiteKingPathToSquare(uint8_t depth, uint8_t* path, uint8_t a, uint8_t b, uint8_t* attackCache,
                                   uint8_t* deadEnds);
    // First step of the white king's shortest march to the black king over
    // squares Black cannot defend (nor come to defend); 255 none.
    uint8_t FindWhiteKingFirstStepTowardsBlackKing();
    // Black moves that bring a piece not yet attacking the square to cover
    // it (pinned pieces left out); the number written.
    uint8_t ListBlackMovesToCoverSquare(uint8_t file, uint8_t rank, TMove* out);
    // Bishop moves from the frontier's squares (set to 0 in the map by the
    // caller; others negative) to each square over squares White does not
    // cover; `a` is never covered. The frontier is consumed.
    void BuildBlackBishopDistanceMap(int8_t* distance, TSquareList& frontier, uint8_t a);

    // --- black rook confinement (core/rook_confinement.cpp) ---
    // D and T hold squares the caller reserves; L collects the squares the
    // rook reaches, G the white guards the exit tests record.
    // The rook on (f, r) gets out neither along its lines nor through one
    // neighbouring square.
    bool IsBlackRookShutIn(uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D, TSmallSquareList& G,
                           const TSquareList& T);
    // Every square the rook can use along files and ranks lies within one
    // file and one rank.
    bool IsBlackRookConfined(uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D);
    // Some square on the rank or file through (x, y) where the rook on
    // (rf, rr) could stand; on true G is as it came in.
    bool HasBlackRookExitOnLines(uint8_t x, uint8_t y, uint8_t rf, uint8_t rr, TSmallSquareList& G);
    // The rook on (rf, rr) may stand on (tf, tr): White's cheapest capturer
    // there (those on D left out) is answered and no short mate follows.
    bool CanBlackRookUseSquare(uint8_t tf, uint8_t tr, uint8_t rf, uint8_t rr, const TSmallSquareList& D);
    // Black wins the white piece on (f, r): two free capturers, or no white
    // guard of it that holds (the guard found goes to G).
    bool CanBlackWinWhitePieceOnSquare(uint8_t f, uint8_t r, const TSmallSquareList& S, TSmallSquareList& G,
                                       const TSquareList& T);

    // --- replies answered by stored knowledge (search/register_answered_replies.cpp) ---
    // Black to move after a white first move: 1 every reply is answered by
    // the temporary register, a short mate or the global register within
    // `bound` half-moves (0: m_shPliesLeft - 1); 255 some reply undecided;
    // 0 some reply escapes or is refuted by stored knowledge (stalemate 0,
    // mate 1).
    uint8_t ClassifyBlackRepliesByRegisters(uint16_t bound);

    // --- pins and king steps against a promotion (core/promotion_pins.cpp) ---
    // 1 when the white move (played in place for the test) pins the black
    // piece on `a` to its king on a line that `b` does not lie on.
    uint8_t DoesWhiteMovePinBlackPieceOnSquare(const TMove& move, uint8_t a, uint8_t b);
    // The white king between the square and a white line piece behind it:
    // its steps off that line to squares Black does not attack; the count.
    uint8_t ListWhiteKingStepsUncoveringLine(uint8_t file, uint8_t rank, TMove* out);

    // ================================================================
    // Reach, safety and mobility predicates: moves onto a square, pawn
    // paths, the SH_DONTLETFIGUREUNBLOCK list's additions and unblock test,
    // safe checks, guards, blocked pieces and the mobility counts of both
    // sides. They leave the record as they found it (a piece lifted for a
    // test is put back) and play trial moves and passes on the ply slots
    // below it; with White to move a black-side count lets White pass first,
    // and the other way round. Nothing here allocates.

    // --- moves onto a square (core/moves_to_square.cpp) ---
    // Black's moves ending on the square, pins and the king's safety not
    // looked at (in check: only interpositions, captures of the checker or
    // the king's step). White's legal moves ending on an empty square or a
    // black piece, castling never.
    uint8_t GenerateBlackMovesToSquare(uint8_t square, TMove* out) const;
    uint8_t GenerateWhiteMovesToSquare(uint8_t square, TMove* out);
    // Pin-legal captures on the square (in check only of the checker); a
    // pawn reaching the last rank takes as a knight. The recapture lists.
    uint8_t ListBlackCapturesOfSquare(uint8_t square, TMove* out) const {
        return GenerateBlackRecapturesOnSquare(square, out);
    }
    uint8_t ListWhiteCapturesOfSquare(uint8_t square, TMove* out) const {
        return GenerateWhiteRecapturesOnSquare(square, out);
    }

    // --- reach lists (core/reach_lists.cpp, core/material_offer.cpp) ---
    // A black pawn on `pawn` could walk down to (file, rank): pushes through
    // empty squares and black pawns, captures of white pieces, at least one
    // step. The static form reads any 64 squares (an indicated position).
    bool CanBlackPawnReachSquare(uint8_t file, uint8_t rank, uint8_t pawn) const;
    static bool CanBlackPawnReachSquareOn(const uint8_t* squares, uint8_t file, uint8_t rank, uint8_t pawn);
    // The first black figure after the square (255: from a1 on); 255 none.
    uint8_t FindNextBlackFigureSquare(uint8_t after) const;

    // --- safe white checks (core/safe_white_checks.cpp) ---
    // A white check Black cannot answer by taking the checker and that
    // repeats no position of the line; of all pieces or of one. With Black
    // to move, after a black pass and without the repetition test; Black in
    // check cannot pass: false.
    bool HasSafeNonRepeatingWhiteCheck();
    bool HasSafeNonRepeatingCheckOfWhitePiece(uint8_t square);
    // A white move (of every piece with NO_SQUARE, else of the piece on the
    // square) that repeats no position of the line and after which Black
    // cannot take the moved piece. With Black to move: for the whole set the
    // uncapturable-check test after a black pass, for one piece the same
    // question after a pass without the repetition test. The flag is unused.
    bool HasSafeNonRepeatingWhiteMove(uint8_t square, uint8_t flag);
    bool HasSafeNonRepeatingMoveOfWhitePiece(uint8_t square, uint8_t flag = 0);
    // The same without the repetition test (Black to move: after a pass).
    bool HasWhiteMoveWithUncapturablePiece();
    // The safe checks of the position (written to moves) and of one piece
    // (counted); with Black to move after a black pass, 0 in check.
    uint8_t ListSafeWhiteChecks(TMove* moves);
    uint8_t CountSafeChecksOfWhitePiece(uint8_t square);
    // Legal checks whose checker Black cannot take, counted without playing
    // them (a king step only when it uncovers the check).
    uint8_t CountWhiteChecksWithUncapturableChecker();
    bool HasUncapturableCheckOfWhitePiece(uint8_t square);
    uint8_t ListWhiteFiguresWithUncapturableCheck(TSmallSquareList& list);

    // --- black guards of a square (core/black_guards.cpp) ---
    // The black piece on `from` can make one move after which `target` is
    // covered by Black: by the moved piece, or through a line it opens.
    bool CanBlackPieceMoveToGuardSquare(uint8_t from, uint8_t target);
    // Some black piece other than the one on the square can do so; the
    // moves of all of them (the piece on `excluded` left out too).
    bool HasOtherBlackPieceToGuardSquare(uint8_t file, uint8_t rank);
    uint8_t CollectOtherBlackMovesToGuardSquare(uint8_t file, uint8_t rank, TMove* moves, uint8_t excluded);

    // --- blocked black pieces (core/blocked_black_pieces.cpp) ---
    // Read from the squares alone: every step square of the black piece
    // holds a black man (a rook or queen beside it looked through once; the
    // king always counts as blocked); the same without looking through;
    // a knight whose jump squares hold black men other than the king.
    bool IsBlackPieceOnSquareBlocked(int8_t file, int8_t rank) const;
    bool IsBlackPieceOnSquareBlockedByNeighbours(int8_t file, int8_t rank) const;
    bool IsBlackKnightOnSquareWalledIn(int8_t file, int8_t rank) const;
    // The marked black pawns on or next to the listed squares whose file runs
    // down (through black pawns) to an empty square or the white king,
    // appended; true when the list is not empty afterwards.
    bool CollectMarkedBlackPawnColumns(uint8_t count, const uint8_t* squares, const uint8_t* mask,
                                       TSmallSquareList& list) const;

    // --- mobile white pieces (core/white_mobility.cpp) ---
    // Asked as White would face the position after a black pass (0 when
    // Black is in check). White figures (the king included) with a waiting
    // move: one that gives a stalemated black king no flight and leaves the
    // piece safe; their squares appended to the list (may be null). White
    // pieces with a legal move, those the SH_DONTLETFIGUREUNBLOCK list holds
    // still left out. The piece that checked before the pass counts. White
    // in check: counted after the first king step made (0 with none legal;
    // the list then names the king's old square); the NoEvasion members skip
    // that step.
    uint8_t ListWhiteFiguresWithTempoMove(TSquareList* list);
    uint8_t ListWhiteFiguresWithTempoMoveNoEvasion(TSquareList* list);
    uint8_t CountMobileWhitePieces();
    uint8_t CountMobileWhitePiecesNoEvasion();

    // --- mobile black pieces (core/black_mobility.cpp) ---
    uint8_t HasMobileBlackFigure();

    // --- useful moves and free figures (core/black_mobility.cpp, core/black_mobility_after_pass.cpp, core/useful_moves.cpp) ---
    // White pieces with a useful move (after a black pass when Black is to
    // move; 0 with Black in check): not a pawn step under a secure black
    // pawn with nothing to take, not giving the black king its first flight,
    // not losing the moved piece; pieces the SH_DONTLETFIGUREUNBLOCK list
    // keeps in place left out. Squares appended to the list (may be null).
    uint8_t CountWhitePiecesWithUsefulMove(TSquareList* list);
    // The list is cleared first. Free black figures: the queens not stuck;
    // else the rooks not stuck; else the bishops not stuck and the knights
    // not walled in. Untrapped white figures likewise: queens, else rooks,
    // else bishops and knights that black pawns do not trap.
    void ListFreeBlackFigures(TSquareList& list);
    void ListUntrappedWhiteFigures(TSquareList& list);

    // --- threat moves and the rook capture of a black pawn (core/threat_moves.cpp) ---
    // White's moves (evasions in check) after which White threatens mate
    // (the threat test chosen by what the move took and whether the moved
    // piece can be taken), or, ahead in material with time left, squeezes
    // Black; written to `out`, their number returned.
    uint8_t ListWhiteThreatMoves(TMove* out);
    // One of them leaves the moved piece (the checker in single check) where
    // Black cannot take it.
    bool HasSafeWhiteThreatMove();
    // The first man above `square` on its file (up to the 7th rank) is a
    // black pawn Black does not defend, and White's rook taking it wins: at
    // once when Black's pawns are far from promoting, else by a mating check
    // or a forcing threat from its square. The pawn's square, or 0. The
    // capture is imagined on the record and undone before returning.
    uint8_t FindWinningRookCaptureOfBlackPawnAbove(uint8_t square);
    // After a black pass (none in check) White mates in one by the sweeping
    // rook's test, which leaves its mating move in the context.
    bool IsMateInOneSweepingRookAfterBlackPass();
    // Black to move: a reply not landing on `excluded` is ruled an escape,
    // or lets a black man but the king take on `square`, or lets the moved
    // piece go on to guard it after a white pass.
    bool CanBlackReplyCoverSquare(uint8_t square, uint8_t excluded);

    // --- white pawn paths and promotions (core/white_promotion_paths.cpp) ---
    // With the piece on `lifted` off the board: no pawn on the pawn's file
    // up to the 7th rank and no black pawn beside those squares.
    bool IsWhitePawnPathFreeWithPieceLifted(uint8_t pawn, uint8_t lifted);
    // The pawn's move to the last rank is allowed (check, pin) and Black
    // cannot take the new piece, judged with the pawn lifted; the LineCheck
    // member also wants it on a clear line to the black king.
    bool IsWhitePromotionSafe(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
    bool IsWhitePromotionLineCheckSafe(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
    uint8_t CountWhitePawnsOnSeventhRank() const;
    // Some white pawn runs through unstoppably and has the half-moves left
    // for it (pawns from a1 up, the first one decides).
    bool HasWhitePawnPromotingInTime();
    // Some white pawn promotes. With a flag: 1 while every promoting pawn
    // stands near the black king, set to 0 (and true at once) by the first
    // one away from it; the flag is untouched without white pawns.
    bool HasPromotingWhitePawn(uint8_t* awayFlag = nullptr);

    // --- the black king's surroundings (core/black_king_surroundings.cpp) ---
    // Black men in the king's 3x3 box (the king not counted); its flights,
    // stopping at 2; the free squares two steps off that White does not
    // cover (the king stays on its square for these tests); White's pieces
    // other than pawns within four files and ranks of it.
    uint8_t CountBlackPiecesAroundBlackKing() const;
    uint8_t CountBlackKingFlightsUpToTwo() const;
    uint8_t CountBlackKingSecondRingFreeSquares() const;
    uint8_t CountWhiteNonPawnsWithinFourOfBlackKing() const;
    // A white pawn on the 7th rank, on the black king's file or next to it,
    // with the square ahead empty.
    bool HasWhitePawnReadyToPromoteNearBlackKing() const;
    // Kings on one open diagonal with a white bishop or queen behind the
    // white king: its steps off that diagonal to squares Black does not
    // cover (at most 6, into `squares`); 0 otherwise.
    uint8_t ListWhiteKingDiscoveredCheckSteps(uint8_t* squares);
    // White has a move after which, were Black to pass, White mates in one.
    bool HasWhiteMoveThreateningMateInOne();
    // A lone black knight on `knight` gets in front of the white pawn whose
    // next square is (file, rank), one jump per pawn step; the knight is
    // only imagined on its new squares.
    bool CanBlackKnightStopWhitePawn(uint8_t knight, uint8_t file, uint8_t rank);
    bool CanBlackKnightStopWhitePawnFrom(uint8_t knight, uint8_t file, uint8_t rank, uint8_t previous);

    // --- white rooks and queens at the black king (core/white_lines_at_black_king.cpp) ---
    // The squares between the two ends (on one line) are empty, or the one
    // man between them can get out of the way with one White move.
    bool CanLineBeCleared(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) const;
    // White rooks holding the black king's file or rank or a neighbouring
    // one (the line walked with one minor piece of each side lifted), safe
    // from Black's men and, next to the king, defended.
    uint8_t CountWhiteRooksCuttingOffBlackKing();
    // A white rook or queen within one file (rank) of the black king that is
    // close to it or has the way along that line free; or a queen two steps
    // off or a free diagonal walk from beside the king.
    bool CanWhiteMajorPieceApproachBlackKing() const;
    // A white rook or queen next to the black king on its file or rank, or
    // on a neighbouring file (rank) with a free walk to one step past the
    // king's level, and safe there from Black's men (next to the king it
    // must be defended; in check from elsewhere only that counts).
    bool HasSafeWhiteRookOrQueenCuttingOffBlackKing();
    // White moves that pin the black man on (file, rank) to its king along
    // the line they share (diagonal: queens and bishops; file or rank:
    // queens and rooks; a pawn on the king's file only when blocked): a
    // white man in the way unmasking a line piece, promotions, line pieces
    // moving onto the line; into `moves`, their number returned. Not tested
    // for legality. The Tracked twin finds White's pieces through the
    // tracked squares.
    uint8_t GenerateWhiteMovesPinningBlackPiece(TMove* moves, uint8_t file, uint8_t rank) const;
    uint8_t GenerateWhiteMovesPinningBlackPieceTracked(TMove* moves, uint8_t file, uint8_t rank) const;

    // ================================================================
    // Checks, king-zone counts, guards and material probes. Read-only unless
    // a comment says otherwise (squares emptied for a test are put back);
    // trial moves and passes go to the ply-stack slots below the position.
    // Nothing here allocates.

    // --- White's checking moves (core/white_checks.cpp) ---
    // Pseudo-legal, per white piece a1..h8 its direct checks then the moves
    // that uncover a white line piece behind it; each move once; score bytes
    // left as they were; at most WHITE_CHECKS_ROOM moves.
    uint8_t GenerateWhiteChecks(TMove* out) const;
    // King steps off the white king's line to the black king (targets not
    // tested), then castling when the rook lands checking along the first rank.
    uint8_t GenerateWhiteKingStepsFiltered(uint8_t file, uint8_t rank, TMove* out) const;

    // --- does a side have a checking move (core/checking_move_tests.cpp) ---
    // Exact yes/no by scanning from the enemy king; the Evasion members run
    // when the side asked about is in check (the Move members dispatch to
    // them). The figure test: Black's queens, rooks, bishops and knights
    // alone, direct checks only, the check state not looked at.
    bool HasBlackCheckingMove();
    bool HasBlackCheckingEvasion();
    bool HasWhiteCheckingMove();
    bool HasWhiteCheckingEvasion();
    bool HasBlackFigureCheckingMove();
    // The queen on `square` has a pin-legal move from which it checks (the
    // white member is CanWhiteQueenCheckFromSquare, board/check_tests.cpp).
    bool HasBlackQueenCheckingMove(uint8_t square) const;
    bool HasWhiteQueenCheckingMove(uint8_t square) const { return CanWhiteQueenCheckFromSquare(square); }
    // The en-passant capture by the pawn on (file, rank) of the pawn that
    // made the last move opens a line of the capturer's rook, bishop or
    // queen onto the enemy king, judged with both pawns moved
    // (core/checking_move_tests.cpp).
    bool DoesWhiteEnPassantDiscoverCheck(uint8_t file, uint8_t rank);
    bool DoesBlackEnPassantDiscoverCheck(uint8_t file, uint8_t rank);

    // --- checks the checker survives (core/uncapturable_checks.cpp) ---
    // White's: with Black to move the test runs after a black pass (0 when
    // Black is in check). Black's: with White to move 1 when White is in
    // check, else the test runs after a white pass. Results 0 or 1, or a count.
    uint8_t HasWhiteCheckWithUncapturableChecker();
    uint8_t TestWhiteChecksOfPiece(uint8_t square);
    uint8_t HasWhiteCheckWithUncapturableCheckerQuick();  // plays nothing
    uint8_t HasBlackCheckNotRefutedByCapture();
    uint8_t CountBlackChecksNotRefutedByCapture();

    // --- attack scans and captures onto a square (core/attacks.cpp) ---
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

    // --- a white man to take a square safely (core/safe_occupation.cpp) ---
    // 1 with the man's square in *out when White can put a piece on the
    // square (en passant included) that Black cannot take back, else 0.
    uint8_t FindWhitePieceToOccupySquareSafely(uint8_t file, uint8_t rank, uint8_t* out);
    // Every such man in the same order, their squares in out (room for 64);
    // the count.
    uint8_t FindWhitePieceToOccupySquareSafelyB(uint8_t file, uint8_t rank, uint8_t* out);
    uint8_t ListWhitePiecesOccupyingSquareSafely(uint8_t file, uint8_t rank, uint8_t* out, uint8_t limit);

    // --- white pawn promotion threats (core/promotion_threats.cpp) ---
    // White to move: a pawn promotes now, or on its next move, where Black
    // cannot take the new piece. Black to move: every black move leaves such
    // a promotion (0 when none can be made).
    uint8_t HasWhitePawnThreateningPromotion();
    // The same without asking, after a 6th-rank advance, whether Black has
    // a checking move.
    uint8_t HasWhitePawnThreateningPromotionWithoutCheckTest();

    // --- defences of a square (core/black_defence.cpp) ---
    // Some black move lands where White cannot simply take the moved piece:
    // a legal move of the piece on the square (not a pawn), or a move that
    // brings another black piece (not frozen by a pin) to guard the square.
    // "Cannot take": no white man but the king takes there, and beside the
    // white king Black still covers the square once the piece has left.
    bool HasSafeBlackMoveForSquare(uint8_t file, uint8_t rank);
    bool CanBlackDefendPieceOnSquare(uint8_t file, uint8_t rank) { return HasSafeBlackMoveForSquare(file, rank); }
    // The same question for `asked` with the piece on `from` shifted to `to`
    // for the call (legality ignored, whatever stood on `to` put back).
    bool CanBlackDefendSquareAfterShift(uint8_t asked, uint8_t from, uint8_t to);
    bool TestWithPieceRemoved(uint8_t asked, uint8_t from, uint8_t to) {
        return CanBlackDefendSquareAfterShift(asked, from, to);
    }
    // Some white piece other than the one on the square has a legal move
    // onto it (a white man standing there counts as absent).
    bool HasWhiteMoveToSquare(uint8_t file, uint8_t rank);
    // White to move: what a white pawn on the seventh rank wins by promoting
    // at once: 9 when the queen stays, else what it takes (3, 5, 9), 1 when
    // White guards the square it is taken on, 0 when no pawn can promote.
    int16_t AnalyzeSeventhRankWhitePawns();
    // A white pawn's move onto the last rank: flag 1 with the gain when it
    // pays (8 for a queen kept, else the exchange on the square less the
    // pawn), flag 0 and gain 0 otherwise or when the move is not legal.
    void EvaluateWhitePromotionMove(uint8_t* flag, uint8_t* gain, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                                    uint8_t toRank);
    // White to move: the value of the most valuable black piece White wins
    // with one capture (taken legally, and not taken back or taken by a
    // cheaper piece); in check only the king's captures and those of the
    // checker count. 0 when none.
    uint8_t GetWhiteImmediateCaptureValue();
    // White to move wins the black piece on the square with one capture
    // (the same test for that piece alone).
    bool CanWinBlackMinorPiece(uint8_t square);
    // Through the empty square: per line, a white bishop, rook or queen on
    // one side (free to take along it) and a black figure on the other that
    // it would win (a cheaper attacker, or no black defender but the king);
    // the figures' squares into `pieces`, the attackers' into `attackers`.
    uint8_t ListWhiteLinePiecesThroughSquare(uint8_t square, uint8_t* pieces, uint8_t* attackers);
    // The black knight on `knight` gets onto the path of a white pawn whose
    // next square is `square` before the pawn passes: jump by jump over safe
    // squares that keep it as near, while the pawn steps on.
    bool CanBlackPieceReachSquareInTime(uint8_t knight, uint8_t square);

    // --- a white move bringing a guard (core/guard_moves.cpp) ---
    // 1 when some white man other than the one on the square can make a move
    // after which a white man attacks the square or stands on it. Asked
    // about squares White does not attack yet (for others it promises
    // nothing); squares emptied for a walk are put back.
    uint8_t CanWhiteMoveToGuardSquare(uint8_t file, uint8_t rank);

    // --- forcing-line filters (core/forcing_line_filters.cpp) ---
    // White's moves (evasions in check) after which Black stays bound: in
    // check, one legal move, a mate threat, or locked in; kept whole into
    // `out`. Black's single defence: 1 with it in `out` when exactly one
    // reply leaves White no mate within the half-moves left (at most a mate
    // in three), or no mate in one (against a check: a king move, a capture
    // of the checker).
    uint8_t FilterWhiteMovesKeepingBlackBound(TMove* out);
    uint8_t FindSingleBlackReplyWithoutMate(TMove& out);
    uint8_t FindSingleBlackReplyAgainstMateInOne(TMove& out);

    // --- black pieces with a safe move (core/safe_black_moves.cpp) ---
    // A move after which White has no mate in one and cannot win the moved
    // man (or that a special heuristic rules an escape). Pieces but pawns,
    // up to 2; figures, all, those the SH_DONTLETFIGUREUNBLOCK list holds
    // left out unless the root analysis added their slot. With White to
    // move, after a white pass.
    uint8_t CountBlackPiecesWithSafeMove();
    uint8_t CountBlackFiguresWithSafeMove();

    // --- king-zone and box counts (core/king_zone_counts.cpp) ---
    // White pawns on files kf-2..kf+2, ranks 2-7 from kr-2 to kr+1.
    uint8_t CountWhitePawnsNearBlackKing() const;

    // --- single-piece counts and the mobile black figure (core/king_zone_counts.cpp) ---
    uint8_t CountOpenDiagonalNeighbours(uint8_t square) const { return CountDiagonalStepSquares(square); }

    // --- move-chain walks (core/move_chain.cpp; the square trace is in core/pawn_patterns.cpp) ---
    // White to move: the last n (or more) move pairs were white checks, a
    // knight among the checkers, at least one white capture and no black
    // one, and the position n pairs back matches this one but for black men
    // taken since.
    bool IsCheckingKnightTourRepetition(int16_t n) const;

    // --- blockade and trap tests (core/blockade_tests.cpp) ---
    // Values of the listed SH_DONTLETFIGUREUNBLOCK figures next to the square
    // that attack it (0 with the heuristic off).
    uint8_t SumDlfuFigureValuesGuardingSquare(uint8_t square) const;
    // White bishops, rooks and knights whose every neighbour (diagonal,
    // orthogonal) or jump square holds a white pawn that cannot move.
    uint8_t CountBlockedWhiteFigures() const;
    bool IsWhiteBishopWalledIn(uint8_t square) const;
    bool IsWhiteRookWalledIn(uint8_t square) const;
    // A black pawn on the 2nd rank under a white figure, protected by a pawn.
    bool HasBlackPawnBlockedByWhiteFigureOnSecondRank() const;
    // The white queen is lost (1; *out = 1 when only the checker that attacks
    // it can take it and White covers the checker at most once), else 0.
    uint8_t IsWhiteQueenTrapped(uint8_t* out);
    // The owner's name of HasBlackPawnPairInReach (core/material_verdicts.cpp).
    bool HasBlackPawnPairAheadOfSquare(uint8_t square) const { return HasBlackPawnPairInReach(square); }

    // --- square control near the black king (core/square_control.cpp) ---
    // Neighbours of the square (the piece on it lifted) that the white queen
    // (the rook: orthogonal neighbours, with rooks and knights) holds.
    uint8_t CountQueenGuardedSquaresAroundSquare(uint8_t square);
    uint8_t CountRookHeldSquaresAroundSquare(uint8_t square);
    // The lines from a neighbour of that square that stay open for the
    // piece's cover, the direction (df, dr) back to the centre left out (for
    // the queen also its opposite): rook 0 to 3, queen 0 to 6. The Neighbours
    // names are the same counts.
    uint8_t CountRookFreeLinesFromSquare(uint8_t square, int8_t df, int8_t dr);
    uint8_t CountQueenFreeLinesFromSquare(uint8_t square, int8_t df, int8_t dr);
    uint8_t CountQueenHeldNeighbours(uint8_t square, int8_t df, int8_t dr);
    uint8_t CountRookHeldNeighbours(uint8_t square, int8_t df, int8_t dr);
    // A white rook next to the black king on its line (not one Black takes),
    // or sweeping the rank or file just beyond it from the next line.
    uint8_t HasWhiteRookControllingBlackKingLines();
    // Black pawns guard d5, e5, e4, d4 (or three of them and two of c4, c5,
    // f4, f5).
    uint8_t DoBlackPawnsGuardCentre() const;

    // --- material probes (core/material_probes.cpp) ---
    // Value of the most valuable man of the other side that this side can
    // take at once (in check: the checker or a man next to the king; else
    // figures only), 0 none.
    uint8_t GetBestWhiteCaptureValue();
    uint8_t GetBestBlackCaptureValue();
    // White forces, within `depth` half-moves (odd: White to move), a gain of
    // two points net of Black's best answer that the context's position test
    // accepts. Exhaustive, no ordering, no register: keep depth small.
    uint8_t SearchWhiteMaterialGainWithTest(uint8_t depth, int16_t balance);

    // --- line mobility, material and pressure (core/line_mobility.cpp) ---
    // Squares a line piece on `square` reaches: every empty one and the first
    // occupied one of each ray when it holds a man of the other colour.
    uint8_t CountDiagonalMobilityForWhite(uint8_t square) const;

    // --- predicates of the heuristic choice (core/heuristic_choice_tests.cpp) ---
    // `pattern`: 4 queen squares, 3 rook squares, a spare byte, 64 squares.
    bool MatchesQueenRookPattern(const uint8_t* pattern) const;
    bool HasAttackedBlackFigure(bool mode);
    void UpdateWrongBishopFlag();  // sets or clears BF_WRONG_BISHOP
    bool IsBlackPieceFrozen(uint8_t square) const;
    bool IsBlackKingWalledInByFrozenPieces() const;
    // Black figures (pawns) a1..h8 into the list; the number accepted.
    uint8_t AddBlackFiguresToDontLetFigureUnblockList();
    uint8_t AddBlackPawnsToDontLetFigureUnblockList();
    // The black figure the move just brought to its target got free.
    bool TestMovedBlackFigureEscape(const TMove& move) const;
    bool HasBlockedBlackPawnBackedByHeavyPiece() const;
    bool IsLowWhiteMaterialCase() const;

    // --- passes and the white king's flights (core/make_move.cpp, core/king_flight.cpp) ---
    // Black's pass on a copy in the next ply slot (Black to move there);
    // refused (nothing changed) when the parent has Black in check.
    bool MakeBlackNullMove();

    // --- unstoppable white pawns (core/unstoppable_pawn.cpp) ---
    // The pawn on `square` promotes whatever Black does: a race in White's
    // moves left against no free black figure (the twin: at most one), then
    // the rules for a lone black knight and for opposed pawns.
    bool CanWhitePawnPromote(uint8_t square);
    bool CanWhitePawnPromoteAgainstOneFigure(uint8_t square);
    // Two white bishops on squares of different colours.
    bool HasWhiteBishopPair() const;
    // Black pawns ahead of a white pawn on its file (from rank + 1) and the
    // neighbouring files (from rank + 2), up to the 7th rank.
    uint8_t CountBlackPawnsAheadOfWhitePawn(uint8_t file, uint8_t rank) const {
        return CountBlackPawnsAheadOnFileAndNeighbours(file, rank);
    }

    // --- white figures trapped by black pawns (core/trapped_pieces.cpp) ---
    // Closed square: a blocked white pawn, or no black figure below the 7th
    // rank with a black pawn guard that may take there. A line piece may
    // pass a closed square but not stop on it.
    bool IsSquareClosedByBlackPawns(uint8_t file, uint8_t rank) const;
    // Guarded by a black pawn (or a black bishop diagonally below) that no
    // white pawn, bishop or knight can drive off by taking on the square.
    bool IsSquareSafelyGuardedByBlackPawn(uint8_t file, uint8_t rank);
    // Trap tests of a white knight, rook and queen on `square`.
    bool AreKnightSquaresGuardedByBlackPawns(uint8_t square);
    bool IsWhiteLinePieceTrappedByBlackPawns(uint8_t square);
    bool IsWhiteQueenTrappedByBlackPawns(uint8_t square);
    // The trap test of the figure's kind (the bishop's is
    // IsWhiteBishopTrappedAfterCaptures); false for other men.
    bool IsWhiteFigureTrappedByBlackPawns(uint8_t square);
    // Walls of the blocked-figure count: blocked white pawns, pawn-guarded
    // squares and the edges (the bishop may bounce along an edge).
    bool IsWhiteBishopBlocked(uint8_t square);
    bool IsWhiteRookBlocked(uint8_t square);
    // No white king, pawn or trapped figure bearing on the file in the box
    // below (file, rank), and no pinned black man on the file.
    bool AreWhiteFiguresBelowSquareUntrappedStrict(uint8_t file, uint8_t rank);
    // The same without the pinned-black-man rule.
    bool AreWhiteFiguresBelowSquareUntrapped(uint8_t file, uint8_t rank);
    // A black pawn thought on the square could run down its file: the
    // strict test, whose box below is the pawn's way and its guards.
    bool CanBlackPawnRunFromSquare(uint8_t file, uint8_t rank) { return AreWhiteFiguresBelowSquareUntrappedStrict(file, rank); }

    // --- safe moves of a black piece (core/black_piece_safe_moves.cpp) ---
    // Some move of the black piece on `square` leaves White no mate in one
    // (a move the make-move rules an escape counts). White to move: after a
    // white pass, or, in check, after every evasion (one that takes the
    // piece answers false; none at all answers true). Uses the ply slots.
    bool CanBlackPieceMoveSafely(uint8_t square);
    // Black to move; `capturesOnly` leaves out moves to empty squares but
    // en-passant captures.
    bool HasBlackPieceMoveAvoidingMateInOne(uint8_t square, bool capturesOnly);

    // --- Black's only defence (core/only_defence.cpp) ---
    // Black to move; every reply is tried on the next ply slot. 1: exactly
    // one reply escapes (written to `out`); 0: several do, a reply is ruled
    // an escape by the make-move, or Black cannot move and is not in check;
    // 2: none escapes. A reply escapes when, after it, White has no mate in
    // one (...ToMateInOne); nor a mate by the depth left, capped at three
    // moves (...Defence); nor a forcing line of depth 7 (...AgainstCheckLines,
    // alias FindOnlyBlackDefenceStrict); nor the 7-ply plain mate (...Thorough);
    // nor a white move that every black reply fails to meet (...Deep, for 16
    // or more half-moves left).
    uint8_t FindOnlyBlackReplyToMateInOne(TMove& out);
    uint8_t FindOnlyBlackDefence(TMove& out);
    uint8_t FindOnlyBlackDefenceAgainstCheckLines(TMove& out);
    uint8_t FindOnlyBlackDefenceStrict(TMove& out) { return FindOnlyBlackDefenceAgainstCheckLines(out); }
    uint8_t FindOnlyBlackDefenceThorough(TMove& out);
    uint8_t FindOnlyBlackDefenceDeep(TMove& out);
    // 0 at once when the black king has more than one flight (two with a
    // square excluded); replies onto `excluded` are left out. Without check
    // every reply escapes; in check only interpositions are asked for a mate
    // in one.
    uint8_t FindOnlyBlackReplyWithKingConfined(TMove& out, uint8_t excluded);
    // Every reply is mated within two moves (mate in one with one half-move
    // left); true for a mate, false for a stalemate.
    bool AreAllBlackRepliesMated();

    // --- winning the moved piece (core/hanging_piece.cpp) ---
    // White to move after a black move: White wins the black piece that just
    // moved (a cheaper capturer, or more capturers than defenders with the
    // dearest capturer worth no more than the cheapest defender).
    bool IsLastMovedPieceHanging() const;
    // The code of the cheapest white man that can take on the square, 0 none.
    uint8_t FindCheapestWhiteCapturerPiece(uint8_t file, uint8_t rank) const;
    // A white pawn stepping from (ff, fr) to the eighth rank: out[0] 1 when
    // the step is worth making, out[1] the material White gains (8: a queen
    // for a pawn). The pawn's square is emptied for the test and refilled.
    void EvaluateWhitePromotionGain(uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);

    // --- pins on the black king, line attacks, pawn answers (core/pin_lines.cpp) ---
    // The black man a white slider on `square` pins to its king so that it
    // cannot move at all (not a pawn, not a piece sliding along the line);
    // 0 none.
    uint8_t FindBlackPiecePinnedBy(uint8_t square) const;
    // A black man on the square would be pinned to its king.
    bool IsSquareOnBlackKingPinLine(uint8_t square) const;
    // After the white move the moved piece (a promotion's new piece, the
    // castled rook) attacks `target`, or the move uncovers a white slider
    // onto it (not for a queen). The moved piece's square counts as empty.
    bool DoesMoveAttackSquare(const TMove& move, uint8_t target) const;
    // Moves of the white pawn that answer a single check (capture of the
    // checker, interposition, en passant of a checking pawn); 0 in double check.
    uint8_t GenerateWhitePawnCheckEvasions(uint8_t file, uint8_t rank, TMove* out) const;
    // Legal queen promotions (at most 3) of the white pawn on the seventh
    // rank (alias GenerateQueenPromotionsOfPawn).
    uint8_t GenerateWhitePawnQueenPromotions(TMove* out, uint8_t square) const;
    uint8_t GenerateQueenPromotionsOfPawn(TMove* out, uint8_t square) const {
        return GenerateWhitePawnQueenPromotions(out, square);
    }

    // --- single-piece reach and checks (core/single_piece_reach.cpp) ---
    // The first white man but the king that can take on the square (pawns,
    // knights, diagonals, lines), +64 when pinned off that capture; the
    // capture scan's first-marked answer.
    bool FindWhiteNonKingPieceReachingSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
        return FindWhiteNonKingPieceCapturingOnSquareAlt(file, rank, out);
    }
    // The black queen on the square has a pin-legal move onto a square that
    // sees the white king along a clear line (and, for the safe twin, where
    // White cannot take it, the queen lifted).
    bool CanBlackQueenGiveCheck(uint8_t square);
    bool CanBlackQueenGiveSafeCheck(uint8_t square);

    // --- White moves that attack a first-rank square (core/first_rank_attacks.cpp) ---
    // White's moves after which a white piece attacks the first-rank square
    // of file tf (the moved piece or a slider it uncovers; rank must be 0);
    // at most 248, the count returned.
    uint8_t ListWhiteMovesAttackingSquare(uint8_t tf, uint8_t rank, TMove* out);
    // One of those moves (or of GenerateWhiteMovesToGuardSquare) lands where
    // Black cannot take the moved piece.
    bool HasSafeWhiteMoveAttackingSquare(uint8_t file);
    bool HasSafeWhiteMoveToGuardSquare(uint8_t file);

    // --- safe black moves after a pass (core/safe_black_moves_after_pass.cpp) ---
    // Black has a safe move (one the make-move rules an escape, or after
    // which White neither wins the moved piece, nor takes a lone queen on
    // the vacated diagonal, nor mates in one); White to move: after a pass.
    bool HasSafeBlackMove();
    // Black to move: one of the moves of the black piece on the square is safe.
    bool HasSafeBlackMoveOfPiece(uint8_t square);
    // Black to move: how many of the piece's moves are safe.
    uint8_t CountSafeMovesOfBlackPiece(uint8_t square);
    // 1 when a black figure (not king, not pawn) has a legal move, its square
    // noted in the context's m_byMobileBlackFigureSquare; White to move:
    // after a pass.
    uint8_t FindLegallyMobileBlackFigure();
    // Every white king move (with Black to move: after a black pass) still
    // leaves Black a check White cannot answer by a capture.
    bool AreWhiteKingMovesAnsweredByCheck();

    // --- king-zone counts of the heuristic choice (core/king_zone_patterns.cpp) ---
    // (core/king_zone_threats.cpp) The first white piece that alone attacks
    // a neighbour of the black king and that Black can take (the king only
    // where White does not cover it, else with a second taker); a queen
    // with a safe non-repeating check is passed over. The list is cleared
    // and holds one square or none.
    TSmallSquareList& FindCapturableLoneAttackerNearBlackKing(TSmallSquareList& list);
    // The black king shut in by a white pawn wedge with the white king below,
    // or by a guarded white bishop beside it backed by a pawn or the edge.
    bool IsBlackKingWedgedIn();
    // A quiet white move after which the black king has no flight, the moved
    // piece stands where Black does not attack it, and White would mate in
    // one if Black passed.
    bool HasWhiteQuietMateThreat();

    // --- move trials and line tests (core/move_trials.cpp) ---
    // The move (either colour, castling rook and en-passant victim included)
    // played on the squares for the test; a black man but the king attacks
    // the square? The squares are put back.
    bool IsSquareAttackedByBlackAfterMove(uint8_t file, uint8_t rank, const TMove& move);
    // `to` is a knight's jump from `from`, or on one of its lines with every
    // square between empty, the lifted square counted as empty.
    bool IsPathClearWithSquareLifted(uint8_t liftedFile, uint8_t liftedRank, uint8_t fromFile, uint8_t fromRank,
                                     uint8_t toFile, uint8_t toRank) const;
    bool IsPathClearWithSquareLifted(uint8_t lifted, uint8_t from, uint8_t to) const {
        return IsPathClearWithSquareLifted(lifted & 7, lifted >> 3, from & 7, from >> 3, to & 7, to >> 3);
    }
    // The promotions from -> to whose new piece bears on the target from
    // `to` (from emptied): a knight; else queen then rook (rank or file) or
    // queen then bishop (diagonal). Score bytes untouched; the count written.
    uint8_t MakeMovesAttackingSquare(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                                     uint8_t targetFile, uint8_t targetRank, TMove out[2]) const;

    // --- forcing check lines (core/forcing_check_lines.cpp) ---
    // White to move: a chain of checks, each leaving Black one reply that
    // does not lose at once, ends in a mate within min(half-moves left,
    // depth) half-moves (callers pass 7; 1 tries nothing). Checks whose
    // checking or discovering piece Black can simply take are skipped.
    // ...WithoutParry asks FindOnlyBlackReplyToMateInOne of each check,
    // ...ForcingOnlyReply FindOnlyBlackReplyWithKingConfined (none excluded).
    // The Continue members first try a mate in one.
    bool HasWhiteCheckWithoutParry(uint8_t depth);
    bool ContinueWhiteCheckWithoutParry(uint8_t depth);
    bool HasWhiteMoveForcingOnlyReply(uint8_t depth);
    bool ContinueWhiteMoveForcingOnlyReply(uint8_t depth);

    // --- mate by a given white move (the thorough mate-in-one's move test,
    // defined with it in search/mate_in_one.cpp) ---
    // White to move: the move, played on the next ply slot, checks and
    // mates; or, with more than one half-move left, it is a double check or
    // a check by a piece Black cannot take (IsSquareGuardedByBlack), and
    // every reply is mated in one. The storing member writes from, to and
    // promotion 0 to m_nMateMove on success only.
    bool DoesWhiteMoveMateFromTo(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
    bool DoesWhiteMoveMateNoPromotion(uint8_t from, uint8_t to);
    bool DoesWhiteMoveMate(uint8_t from, uint8_t to, uint8_t promotion);
    bool DoesWhiteCastlingMate(uint8_t kingTarget);  // 6 short, 2 long
    bool DoesWhiteMoveMateStoringMove(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);

    // --- quicker-mate candidates (core/quicker_mate_candidates.cpp,
    // core/threat_moves.cpp) ---
    // After the white move every black reply is mated by the quicker-mate
    // search capped at 13 half-moves (no reply: true exactly for a mate).
    bool IsWhiteMoveForcingMateInAllReplies(const TMove& move);
    // The square between kings two apart on one file or rank; 0 otherwise.
    uint8_t FindSquareBetweenOpposedKings() const;
    // Kings at most three apart: a white king step into opposition after
    // which every reply is mated (as above).
    bool HasWhiteKingOppositionMoveForcingMate();
    // White's checks, mate-threatening moves and squeezes (the threat moves
    // of ListWhiteThreatMoves, every check added); written from out[0].
    uint8_t ListWhiteForcingMovesForQuickerMate(TMove* out);
    // White's captures on the square (a pawn reaching the eighth rank as a
    // queen) not yet among list[0..count), whose figure Black cannot simply
    // take back and which keep a short mate threat, appended; the new count.
    uint8_t AppendWhiteCapturesWithMateThreat(uint8_t square, uint8_t count, TMove* list);

    // --- FindForcedMate candidates by level (defined with the generators,
    // search/ffm_generators.cpp) ---
    // The type generator of the context's m_chFFMLevel (0 to 9; above: none),
    // its verifying member when m_chVerifyHeuristics is 1 or m_bFFMCustom is
    // set; the count written.
    uint8_t GenerateFFMCandidatesForLevel(TMove* list, uint8_t flag);
    // --- a white move toward an indicated position (core/move_toward_indication.cpp) ---
    // Adds to `moves` a white move after which the indicated position is
    // reached or can be forced within two (else four) half-moves; only when
    // at most one piece of each side stands off its indicated square and the
    // indication has no figure the position lacks. True when a move was
    // chosen (also when it was already in the set).
    bool FindWhiteMoveTowardIndicatedPosition(const uint8_t* indicated, const TSmallSquareList& pawns,
                                              TIndicatedMoveSet& moves);

    // --- a white piece's legal step (core/white_legal_steps.cpp) ---
    // The white piece on `square` has a legal move (its own king's safety
    // judged for the king; pins for the others; a check on White ignored).
    bool CanWhitePieceOnSquareMoveLegally(uint8_t square);

    // --- surrounded black king after a double check (core/surrounded_black_king.cpp) ---
    // White to move: a double check leaves the black king at most two
    // flights, and at most two again after each step it can make.
    bool IsBlackKingSurroundedAfterDoubleCheck();

    // --- mating captures, short-mate escapes, white king steps (core/mating_captures.cpp) ---
    // White to move: a capture that cannot simply be taken back after which
    // every black reply is mated (or Black is mated at once); written to
    // the context's m_nMateMove.
    bool FindWhiteCaptureForcingMate();
    // Move the white king (on this record: board, king square, check state)
    // to a neighbour at least two (one) king steps from (file, rank) where
    // Black has no check White cannot answer by a capture, else to the first
    // free unattacked neighbour; false, unchanged, when there is none. True
    // at once when the king already stands that far away.
    bool StepWhiteKingAwayFromSquare(uint8_t file, uint8_t rank);
    bool StepWhiteKingOffSquare(uint8_t file, uint8_t rank);
    // White to move: 1 when a move of a white figure (the SH_KEYWHITEFIGURE
    // figure left out) leaves no black reply that escapes a short mate.
    uint8_t HasWhiteFigureMoveForcingShortMate();
    // Black to move: 1 when a reply escapes (the make-move rules it so, the
    // pruning test cuts it, or White has no mate in two after it); with
    // SH_FINDFORCEDMATE switched off for the scan.
    uint8_t HasBlackReplyEscapingShortMate();
    uint8_t ScanBlackRepliesForShortMateEscape();

    // --- black figure moves answered by mate (core/black_figure_moves.cpp) ---
    // Every move of the black piece on `square` is answered by mate, at once
    // within the half-moves left or after a white capture against every
    // reply (White to move: after a white pass). True appends the squares
    // the mates start from to `keys` (or, for a piece without such moves,
    // the white line piece pinning it) and raises `result` to the highest
    // level met (1 mated at once, 2 after a capture); false leaves `keys` as
    // it came. Sweeping-rook mates are noted in `captures` (the rook takes
    // the moved piece) and `pawns` (a white pawn below could reach the
    // square). `depth` is passed on unused.
    bool TestBlackFigureMoves(uint8_t square, uint8_t depth, TSmallSquareList& keys, TSmallSquareList& captures,
                              TSmallSquareList& pawns, uint8_t& result);
    // The black rook's square joins `list`; 1 when no free neighbour asks the
    // rook line tests, 0 when one finds the rook neither shut in nor
    // confined, 2 when one found it confined.
    uint8_t TestBlackRookExits(uint8_t file, uint8_t rank, TSmallSquareList& list, TSmallSquareList& reserved,
                               TSmallSquareList& guards, TSquareList& further);

    // --- squares a piece controls (core/controlled_squares.cpp) ---
    // The squares the piece on `square` (either colour) attacks or defends:
    // line pieces up to and including the first occupied square, a pinned
    // piece only along its pin line. `list` is cleared first.
    void ListSquaresControlledByPiece(uint8_t square, TSquareList& list) const;
    // For each listed piece h, the squares both it and the piece on `square`
    // control that a single man of the latter's side attacks, appended to
    // map[h]. 1 when something was appended; 1 with the map cleared when h
    // controls `square` itself; 0 for an empty list.
    uint8_t MapSinglyGuardedSharedSquares(uint8_t square, const TSmallSquareList& list,
                                          std::map<int8_t, TSmallSquareList>& map) const;

    // --- a black pawn held on its way down (core/black_pawn_held.cpp) ---
    // White holds the black pawn on (file, rank) (the square may be empty:
    // an imagined pawn): something stops it, a white pawn it could take is
    // guarded or useless to take, a white pawn is ready to take it, or (with
    // rookTestSquare 0 or more) a white rook settles on its promotion square,
    // its square written to rookSquare (0xFF otherwise). The squares of the
    // holding white pawns are appended to `blocks`; `keys` are squares the
    // caller has committed. firstStep ignores white pawns on the capture
    // squares of the first step.
    bool IsBlackPawnHeld(uint8_t file, uint8_t rank, const TSmallSquareList& keys, TSmallSquareList& blocks,
                         uint8_t& rookSquare, int8_t rookTestSquare, bool firstStep);
    // The white rook move from -> to leaves every black reply (pawn moves and
    // the piece on `excluded` left out) quiet and answered by a white move
    // that mates against every reply.
    bool CanWhiteRookBlockPromotionSquare(uint8_t from, uint8_t to, int8_t excluded);

    // --- tests of the sea-snake finder (core/sea_snake_finder_tests.cpp) ---
    // The start position may hold a sea snake: long enough, not only heavy
    // pieces, a white king that can move, a black king with little room,
    // one or two mobile black figures and a white king march not stopped
    // by checks.
    bool IsSeaSnakeCandidatePosition();
    // The safe moves of the black figure on `square` (White to move: after
    // a pass; in check: 0 when some evasion leaves it none or takes it,
    // else 1).
    uint8_t CountSafeMovesOfNotedBlackFigure(uint8_t square);
    // With the piece on `square` lifted and no special heuristics, White
    // mates in one or two: 1 or 0; 255 when Black is in check or the piece
    // screens a white slider from the black king (0 when it screens a black
    // slider from the white king).
    uint8_t DoesRemovingPieceAllowShortMate(uint8_t square);
    // A square 4 or more king steps from the black king where the white king
    // can triangulate on squares Black does not attack; 255 none or when the
    // kings stand more than 3 apart.
    uint8_t FindTriangulationSquare();

    // --- usable black moves (core/usable_black_moves.cpp) ---
    // Black has a move the make-move accepts that a special heuristic rules
    // an escape, or after which White has no immediate success: no mate in
    // one, no win of the moved man (CanSideToMoveWinLastMovedPiece), no
    // queen on the vacated diagonal. After a white pass made while White
    // was in check any legal move counts. With White to move, asked after a
    // white pass (false when no pass can be made). The record is unchanged.
    bool HasLegalBlackMove();

    // --- black pawns against the white king (core/black_pawn_escape.cpp) ---
    // With the white king imagined on the square: a black pawn on the second
    // or third rank has its square ahead empty and not attacked by White.
    // The record is put back.
    bool DoesBlackPawnEscapeKingOnSquare(uint8_t square);

    // --- Black's answers to a threat on a square (core/black_guard_answers.cpp) ---
    // A move bringing another black piece to guard the square is ruled an
    // escape or leaves White no mate in one. With White to move, asked
    // after a white pass; White in check or no slot: true (nothing won).
    bool CanBlackGuardSquareWithoutMateInOne(uint8_t square);
    // The lowest black pawn (the next one when the lowest is on `file`)
    // stands below the fourth rank, and some first-rank square next to a
    // black pawn on the second rank can be taken on by a black man but the
    // king.
    bool HasBlackCaptureOntoFirstRank(uint8_t file) const;

    // --- immobile white figures (core/immobile_white_figures.cpp) ---
    // Every target held by its own men; for a knight, no target where it can
    // go or whose man can make way.
    bool IsWhiteFigureImmobile(uint8_t square);
    uint8_t CountImmobileWhiteFigures();  // queens, rooks, bishops, knights
    // Exactly a queen and a knight for White; fewer than three black men
    // next to the black king.
    bool IsQueenKnightAgainstOpenKing() const;
};
static_assert(std::is_trivially_copyable_v<TChessboard>);
static_assert(sizeof(TChessboard) <= 160, "the record is copied every ply: keep it small");

// True when a black rook or queen ((code & 0x88) == 0x88) stands
// on one of the listed squares.
bool IsBlackRookOrQueenOnListedSquare(const uint8_t* board, uint8_t count, const uint8_t* squares);
