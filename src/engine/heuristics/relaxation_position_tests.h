#pragma once
// The position tests of the relaxation steps around the black king's
// confinement: whether the strict edge may become almost strict, what takes
// the edge heuristic's place when it goes, whether the extended edge gets
// "incl.corner". Each reads the root of the pass (White to move); the
// replacement writes the mask (with its parameter word) and qualifiers.
#include <cstdint>

#include "engine/predicates/chessboard.h"

struct TSearchContextData;

// CountLiftedBlackKingFlights: search/heuristics_patterns.h.
// Row K2: one of the six positions where the strict edge becomes almost strict.
bool HoldsAlmostStrictException(TChessboard& board);
// Row K3: the black king's way out is shut (fewer than three flights, the
// king lifted), unless a key rook on the edge or a lone black rook next to
// the king makes the edge heuristic the better hold.
bool IsBlackKingEscapeBlocked(TChessboard& board);
// Row R: some white pawn promotes whatever Black does.
bool CanSomeWhitePawnPromote(TChessboard& board);
// Row V: a black pawn that a black figure can recapture on can move.
bool HasMobileBlackPawnGuardedByFigure(const TChessboard& board);
// Row U: SH_KEEPKINGONTHEEDGE has just gone; sets what replaces it and
// returns the step's result.
uint8_t ReplaceEdgeHeuristic(TChessboard& board, TSearchContextData& context);
bool ShouldReplaceEdgeByExtEdge(TChessboard& board);
// Sets the "incl.corner" qualifier when the three squares in front of the
// king's corner are shut by black pawns or covered by white ones.
bool TrySetExtEdgeInclCorner(TChessboard& board, TSearchContextData& context);
// A white pass (on the next ply's record when White is to move) leaves
// Black a legal move.
bool HasBlackLegalMoveAfterPass(TChessboard& board);
// Moves of the white piece on `square` (0xFF none: 0) after which Black
// has no legal capture on its new square.
uint8_t CountSafeMovesOfWhitePiece(TChessboard& board, uint8_t square);
