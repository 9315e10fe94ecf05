#pragma once
// Positions as text: FEN reading and writing, square names, and the check
// that a position can start a task.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/predicates/chessboard.h"

// FigureLetterToCode is declared with the piece coding (engine/predicates/chessboard.h).

// "a1".."h8" in either case -> 0..63; anything else throws the std::string
// "Error in String2Square() " + text.
uint8_t String2Square(const std::string& text);

// Castling-right bits of a FEN.
enum : uint8_t {
    CASTLE_WHITE_SHORT = 1,  // K
    CASTLE_WHITE_LONG = 2,   // Q
    CASTLE_BLACK_SHORT = 4,  // k
    CASTLE_BLACK_LONG = 8,   // q
};

// The six fields of a FEN as read, before they meet a position record.
struct TFenRecord {
    uint8_t m_aBoard[64] = {};
    bool m_bWhiteToMove = true;
    uint8_t m_byCastling = 0;         // CASTLE_* bits the text grants
    bool m_bCastlingGiven = false;    // false: the field was missing
    uint8_t m_byEnPassant = NO_SQUARE;
    uint16_t m_shHalfmoveClock = 0;
    uint16_t m_shMoveNumber = 0;      // 0: not given
};

// Room for the longest text WriteFEN produces (72 bytes of board part and
// the other fields) and its terminator.
constexpr size_t FEN_BUFFER_SIZE = 100;

// Reads the fields of a FEN (1 to 6 fields; missing ones default to White to
// move, positional castling, no en passant). Checks the syntax and the
// fields against each other (castling letters need the king and rook on
// their squares, an en-passant square needs the double-stepped pawn), but
// not the position's legality. False with `error` set when malformed.
bool ParseFenText(std::string_view text, TFenRecord& out, std::string* error = nullptr);

// Castling rights that the squares alone allow (king and rook at home).
uint8_t PositionalCastlingRights(const uint8_t* squares);

// Sets the squares and the side of `board` from a FEN, validates the
// position, or throws ChessException naming the fault; the board is
// untouched on failure. Side: m_shPliesLeft = m_shPliesTotal = 1 for White,
// 2 for Black. Castling and en passant are left to the caller (`record`).
void ReadFENOrThrow(TChessboard* board, std::string_view text, TFenRecord& record);

// As ReadFENOrThrow, false instead of an exception. castlingNote: the FEN
// denies a castling right that the position alone would give; epNote: the
// FEN gives an en-passant square. Neither can be expressed by the position
// record alone (see TChessProblem::SetStartPosition).
bool ReadFEN(TChessboard* board, const std::string& text, bool& castlingNote, bool& epNote);
bool IsValidFEN(const std::string& text);

// Writes the FEN of `board` into buffer (FEN_BUFFER_SIZE bytes) and returns
// it. boardOnly: the piece placement alone. Otherwise the side ("w"/"b" from
// the parity of the half-moves left), the castling letters that the line of
// play still allows, the en-passant square after a double step (file letter
// in upper case), the halfmove clock "0" and the move number (moveNumber,
// or when 0 the half-moves played / 2 + 1).
char* WriteFEN(const TChessboard* board, char* buffer, bool boardOnly, int moveNumber = 0);
void GetFEN(const TChessboard* board, std::string& out, bool boardOnly, int moveNumber = 0);

// Puts the stipulation's half-moves into `board` (left and total),
// validates it (ValidatePosition with clearSearchState) and refuses a
// position whose side not to move is in check, with ChessException
// "Black king cannot be checked in the mate task starting postition."
// (or the White twin). With a problem attached, writes its start material.
// lineRoot is accepted for the callers' shape and not used.
void SetTaskDepthAndValidate(TChessboard* board, uint16_t plies, bool clearSearchState,
                             const TChessboard* lineRoot = nullptr);

// " model mate" (2), " ideal mate" (3), else empty.
// The position type of a set-up position that holds one pawn on its
// promotion rank (a white pawn on the eighth rank or a black one on the
// first), for the precalculation of its global-register data. 0 when the
// position is not legal, with the reason in *error: "Black pawn cannot be
// located on 8th line", "White pawn cannot be located on first line",
// "Improper number of kings", "Improper number of pawns on promotion square".
uint64_t CheckSetupPositionLegality(const TChessboard& board, std::string* error = nullptr);

const char* GetModelIdealMateText(int kind);
// The same in a given language (0 Polish, 2 Ukrainian, else English).
const char* GetModelIdealMateText(int kind, int language);
