#pragma once
// White's answers in the king-safety test. The test (IsSquareSafeForWhiteKing
// A, B, C, D) puts the white king on a square, lets Black reply and needs an
// answer from White to every reply; its evaluation step accepts a reply when
// White then mates in one or when an answer search below succeeds. The
// answer searches may ask the king-safety test again (can the king take a
// checking pawn?), so tests, steps and searches form one recursion, built as
// copies that differ only in the copy they call next:
//
//   evaluation step  marked piece off the board          on the board
//   A                answer search, first copy            second copy
//   D                ...WithMateInFour                    first copy
//   answer search    king-safety copy asked for a checking pawn
//   first copy       D
//   second copy      A
//   ...WithMateInFour D
//
// Every level plays its moves on the ply stack below the position it is
// given, so each call works with fewer half-moves; a position with none left
// answers "no answer" / "a defence" without playing anything.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The sea-snake piece record of the search context: the piece whose quiet
// moves do not count as Black's defences (square, second square, code).
struct TMarkedPiece {
    uint8_t m_bySquare = NO_SQUARE;
    uint8_t m_bySecondSquare = NO_SQUARE;
    uint8_t m_byPiece = NO_PIECE;
};

// White to move, on the position after Black's move: White has an answer
// (a quick mate, a winning capture every reply to which is answered, or a
// move after which Black has no defence). With a square list every answer
// move is examined and the white king's answering targets are appended.
bool CanWhiteAnswerBlackMove(TChessboard& board, TMove blackMove, TSmallSquareList* squares,
                             const TMarkedPiece* marked);
bool CanWhiteAnswerBlackMoveSecondCopy(TChessboard& board, TMove blackMove, TSmallSquareList* squares,
                                       const TMarkedPiece* marked);
// The same with one more answer in the capture stage: a capture that took a
// piece is answered when FindMateIn4WithTempRegister holds after the reply.
bool CanWhiteAnswerBlackMoveWithMateInFour(TChessboard& board, TMove blackMove, TSmallSquareList* squares,
                                           const TMarkedPiece* marked);
// Without the capture stage, and with the short reply test.
bool CanWhiteAnswerBlackMoveWithoutCaptures(TChessboard& board, TMove blackMove, TSmallSquareList* squares,
                                            const TMarkedPiece* marked);

// Black to move after White's answer: Black has a reply that White does not
// meet by a mate (mate tests capped at 5, or at 3 for the short twin); going
// back to where Black's previous move came from is a defence only when Black
// still has a piece move avoiding mate. Taking the previous move back is
// never tried.
bool HasBlackDefenceAfterAnswer(TChessboard& board, TMove previousBlackMove);
bool HasBlackDefenceAfterAnswerShort(TChessboard& board, TMove previousBlackMove);

// The fourth copies of the king-safety test and its evaluation step.
bool IsSquareSafeForWhiteKingD(TChessboard& board, uint8_t file, uint8_t rank, const TMarkedPiece* marked,
                               TSmallSquareList* squares, uint8_t* result);
bool TestWhiteKingOnSquareD(TChessboard& board, uint8_t file, uint8_t rank, const TMarkedPiece* marked,
                            TSmallSquareList* squares, bool report, uint8_t* result);
