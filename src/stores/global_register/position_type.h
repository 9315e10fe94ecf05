#pragma once
// Position types of the global register: the men of a position besides the
// two kings. A type has a name (one letter per man: "QRBNP" then "qrbnp",
// each repeated per man), a 64-bit code (the cache's key) and a file form.
//
// Codes: 0 is no type. Material codes (at most five men besides the kings)
// pack one nibble per letter, Q = 1 ... p = 10, X = 11, x = 12, first letter
// most significant, shifted left by one: always even. Custom codes, for one
// white queen against men that cannot move, are odd.
//
// The TChessboard members of these routines (GetMaterialCode,
// InitForGenerator, CanBlackCaptureFromSquares) are free functions here,
// since the board record lives in the core below this library.
#include <cstdint>
#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/mate/global_register_finders.h"

// The 12 letters of the code alphabet; letter v - 1 has code value v.
inline constexpr char kPositionTypeLetters[] = "QRBNPqrbnpXx";

// The ten piece counters added up: the men besides the two kings.
unsigned MenBesidesKings(const TChessboard& board);

// GetMaterialCode is the position record's (board/material_code.h).
// The name of a material code (at most seven letters; codes 0 and 1 give "").
std::string PositionTypeNameOfCode(uint64_t code);
// The code of a name written in the alphabet above (0 for an empty name).
uint64_t PositionTypeCodeOfName(const std::string& name);

// The lookup code of a board: the material code for at most five men besides
// the kings, else a custom code or 0. S and C are filled when a custom code is
// tried (static squares, critical black pawns). The board is read only.
uint64_t GetPosTypeCode(TChessboard& board, TSquareList& S, TSquareList& C);
// The same without the root and half-move conditions of its own tests (the
// window's lookup for the shown position).
uint64_t GetPosTypeCodeAtAnyPly(TChessboard& board, TSquareList& S, TSquareList& C);

uint64_t GetCustomPosTypeCode(const TChessboard& board, const TSquareList& S, const TSquareList& C);

// The chess tests behind a custom type are the engine's, which lies above
// the store: it installs them together with the store's finders
// (InstallStoreAsCoreFinders). Until they are installed no position has a
// custom type, only material codes.
struct TCustomTypeTests {
    // With the white queen lifted off a copy of the board: every black
    // figure is blocked (by the plain or the strict test) and the white
    // pieces are blocked by black pawns.
    bool (*m_pfnBlockedWithQueenLifted)(const TChessboard& board) = nullptr;
    // The men that stand still while the queen mates, and the listed black
    // pawns that no black figure can replace (TChessboard::ListStaticPieceSquares).
    void (*m_pfnListStaticPieceSquares)(const TChessboard& board, TSquareList& statics, TSquareList& fixedPawns) =
        nullptr;
};
// Null uninstalls them. The tests must outlive their use.
void SetCustomTypeTests(const TCustomTypeTests* tests);

void AppendPieceToCustomCode(const TChessboard& board, uint8_t piece, uint64_t& code, const TSquareList& S,
                             const TSquareList& C);
// Zone top (rank 0..6) of the free black pawn on `square`; the zone's top
// square joins `claimed` unless it is there already.
uint8_t GetFreeBlackPawnTopRank(uint8_t square, const TChessboard& board, const TSquareList& S, TSquareList& claimed);

std::string GetPosTypeFromPieceCounts(const TChessboard& board);
std::string GetCustomPosTypeString(const TChessboard& board, const TSquareList& S, bool bOmitZones);
void AppendStaticPieceSquares(std::string& name, const TChessboard& board, uint8_t piece, char letter,
                              const TSquareList& S);
// The custom name when GetPosTypeCode lists static squares, else the
// material name.
std::string GetPosTypeOfBoard(TChessboard& board);

// File form: "_" after a lower-case letter outside parentheses before any
// "+", and after a lower-case letter right behind a "+" (QRq -> QRq_).
std::string GetPositionTypeFileForm(const std::string& name);

// Throws std::runtime_error when the letter is missing.
std::string RemoveFromPosType(const std::string& name, char letter);
// Position in `longer` whose removal gives `shorter`, -1 when none; throws
// std::runtime_error unless the lengths differ by exactly one.
int64_t GetIndexToRemoveToObtainOtherPosType(const std::string& longer, const std::string& shorter);

// TChessboard::InitForGenerator: the ten counters from a name (squares not
// touched); the tracked-squares flag is cleared when White's men outgrow the
// tracked slots. Throws the std::string "Error in InitForGenerator".
void InitForGenerator(TChessboard& board, const std::string& name);

// The distinct squares named in a text ("a1, h8"); throws the std::string
// "Error in ParseSetOfSquares: " + text.
TSquareList ParseSetOfSquares(const std::string& text);

// TChessboard::CanBlackCaptureFromSquares: one of the black men that can take
// on `square` (neither pinned nor behind another) stands on a listed square.
bool CanBlackCaptureFromSquares(const TChessboard& board, uint8_t square, const TSquareList& squares);
