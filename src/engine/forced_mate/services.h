#pragma once
// Routines of neighbouring subsystems that the forced-mate pass calls, under
// the names the pass knows them by. Each entry forwards to the routine of
// the board or of the search, or (a few short tests) answers itself; a
// routine the search already names so is brought in by a using-declaration.
//
// Move-list services take (position, count, list) and return the new count,
// appending behind the entries listed and passing over moves already there.
#include <cstdint>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/chessboard.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/forced_mate/forcing_appenders.h"
#include "engine/mate/mate_probes.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/predicates/candidate_appenders.h"
#include "engine/predicates/candidate_filter_tests.h"
#include "engine/predicates/knight_tour_repetition.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/usable_black_moves.h"
#include "engine/predicates/white_checks.h"

namespace ffm {

// ------------------------------------------------------------ candidate steps
// White's checking moves written from the start of the list (pseudo-legal).
using ::GenerateWhiteChecks;
using ::AppendWhitePawnMovesFromSixthRank;
using ::AppendWhitePawnMovesFromSeventhRank;
using ::AppendWhiteEvasionsWithCheckOrPromotionThreat;
using ::AppendWhiteDiscoveredCheckMoves;
uint8_t AppendSafeCapturesWithMateInOneThreat(TChessboard& board, uint8_t count, TMove* list);
uint8_t AppendPawnMovesWithMateInOneThreat(TChessboard& board, uint8_t count, TMove* list);
uint8_t AppendSafeBishopMovesWithMateInOneThreat(TChessboard& board, uint8_t count, TMove* list);
using ::AppendForcingWhiteMoves;
using ::AppendForcingWhiteMovesNoVerify;
using ::AppendCapturesOfLoneBlackQueen;
using ::AppendMateThreatsAndConfiningMoves;
using ::AppendQuietCapturesOfQueenOrChecker;
using ::AppendCapturesNearBlackKing;
// The follow-up after White took a queen, type 3 to 9 (one entry per type).
uint8_t AppendWhitePawnAdvancesWithThreat(int type, TChessboard& board, uint8_t count, TMove* list);

// ------------------------------------------------------------ position tests
using ::AreAllWhiteMovesToSquareStalemating;
using ::HasBlackExactlyOneLegalMove;
bool IsLineToBlackKingClear(const TChessboard& board, uint8_t square);
using ::TestBlackPromotionsAgainstWhitePiece;
using ::FindWhitePieceEnPrise;  // 255 none
using ::HasLegalBlackMove;
using ::CanPieceMakeMove;
using ::IsCheckingKnightTourRepetition;
using ::IsPieceFromPromotedBlackPawn;
bool IsRepetitionExceptCapturedBlackPawn(const TChessboard& board);
uint8_t CountInnerBlackFiguresOutsideDlfuList(const TChessboard& board);
bool DidCaptureLeaveBlackFiguresImmobile(TChessboard& afterWhiteMove);
bool HasBlackFigureThatCanMove(TChessboard& board);
// 1 when the white piece that just moved stands en prise (attacked, not guarded).
uint8_t IsLastMovedWhitePieceSafe(TChessboard& board);

// ------------------------------------------------------------ searches
using ::FindMateIn2Or3WithTempRegisterAllMoves;
using ::FindMateIn3WithTempRegister;

// ------------------------------------------------------------ moves log
void LogMoveToMovesLogger(TChessboard& board, const TMove& move, bool made);
void LogResultToMovesLogger(TChessboard& board, uint8_t result);

}  // namespace ffm
