#pragma once
// The sea-snake finder's analysis of the pieces: Black's men sorted into
// tied-down pieces, stopped pawns and the one pendulum piece that swings
// between two squares; White's men other than the king checked for a job of
// their own (targets, a fixed pawn, or the bishop routed past a black rook).

#include <cstdint>
#include <map>
#include <vector>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h
struct TSeaSnakeRoute;            // engine/run/search_context.h

// --- sea-snake finder and its forcing lines ---
// Black's men sorted: tied down, stopped, or the one pendulum piece.
TSeaSnakeRecord AnalyseSeaSnakeBlackPieces(TChessboard& board, TSeaSnakeRecord& out, uint8_t depth, TSmallSquareList& busy,
                                           TSquareList& figures, TSmallSquareList& second,
                                           TSmallSquareList& pawnTests, TSmallSquareList& moved,
                                           TSmallSquareList& figureTests, int8_t& count, bool secondPass);
bool HasBlackFigureStep(const TChessboard& board, uint8_t square);
uint8_t FindPromotingWhitePawnNearBishop(const TChessboard& board, uint8_t square);
bool AnalyseSeaSnakeBishop(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& squares, TSmallSquareList& busy,
                           TSmallSquareList& second, TSquareList& figures);
bool IsBlackSquareGuardContested(TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& busy,
                                 TSmallSquareList& guards, const TSquareList& figures);
bool IsPinnedToBlackKingBy(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t lineFile, uint8_t lineRank);
bool IsWhiteLinePieceFlanked(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t targetFile, uint8_t targetRank);
// White's pieces besides the king while it marches: own targets, fixed
// pawns, or the one bishop routed past a black rook.
bool AnalyseSeaSnakeWhitePieces(TChessboard& board, TSeaSnakeRecord& record, const TSmallSquareList& busy,
                                const TSmallSquareList& second, TSmallSquareList& fixedPawns,
                                std::map<uint8_t, TSmallSquareList>& targets, std::vector<TSeaSnakeRoute>& routes);
uint8_t FindSeaSnakeBlackRook(TChessboard& board, const TSeaSnakeRecord& record);
bool DoesBlackRookShutOutWhiteKing(TChessboard& board, uint8_t rook, uint8_t pendulum, uint8_t other);
bool FindSeaSnakeBishopRoute(TChessboard& board, uint8_t bishop, uint8_t rook, const TSeaSnakeRecord& record,
                             std::vector<TSeaSnakeRoute>& routes);
bool CanWhitePawnProgress(TChessboard& board, uint8_t square, uint8_t& flag);
bool IsBlackStalematedWithoutPiece(TChessboard& board, uint8_t square);
