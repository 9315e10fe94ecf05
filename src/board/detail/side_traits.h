#pragma once
// Colour traits behind the white/black twins: every twin routine is written
// once as a template over the side; the named members are thin entry points.
// Orders (rays, jumps, neighbours) stay those of the white routines unless a
// twin states otherwise; only colours, pawn direction and ranks change here.
#include <cstdint>

#include "board/position.h"

namespace core::detail {

enum class Side { White, Black };

template <Side S>
struct SideTraits;

template <>
struct SideTraits<Side::White> {
    static constexpr Side kSide = Side::White;
    static constexpr Side kEnemy = Side::Black;
    static constexpr uint8_t kColour = COLOUR_WHITE;
    static constexpr uint8_t kEnemyColour = COLOUR_BLACK;
    static constexpr uint8_t kKing = WHITE_KING, kPawn = WHITE_PAWN, kBishop = WHITE_BISHOP,
                             kRook = WHITE_ROOK, kQueen = WHITE_QUEEN, kKnight = WHITE_KNIGHT;
    static constexpr uint8_t kDiagMask = 0x44, kStraightMask = 0x48;
    static constexpr int kForward = 1;          // rank step of a pawn
    static constexpr int kPawnStep = 8;         // square step of a pawn
    static constexpr int kHomeRank = 0;         // rank of king and rooks
    static constexpr int kPawnStartRank = 1;    // double step from here
    static constexpr int kPromotionFromRank = 6;
    static constexpr int kLastRank = 7;
    static constexpr int kEnPassantRank = 4;    // rank of a pawn that may take e.p.
    static constexpr uint8_t kCountOffset = 0;  // + PC_WQ etc.
    static constexpr uint8_t TChessboard::*kKingFile = &TChessboard::m_byWhiteKingFile;
    static constexpr uint8_t TChessboard::*kKingRank = &TChessboard::m_byWhiteKingRank;
    static constexpr int8_t TChessboard::*kChecker = &TChessboard::m_chWhiteChecker;
    static constexpr int8_t TChessboard::*kEnemyChecker = &TChessboard::m_chBlackChecker;
};

template <>
struct SideTraits<Side::Black> {
    static constexpr Side kSide = Side::Black;
    static constexpr Side kEnemy = Side::White;
    static constexpr uint8_t kColour = COLOUR_BLACK;
    static constexpr uint8_t kEnemyColour = COLOUR_WHITE;
    static constexpr uint8_t kKing = BLACK_KING, kPawn = BLACK_PAWN, kBishop = BLACK_BISHOP,
                             kRook = BLACK_ROOK, kQueen = BLACK_QUEEN, kKnight = BLACK_KNIGHT;
    static constexpr uint8_t kDiagMask = 0x84, kStraightMask = 0x88;
    static constexpr int kForward = -1;
    static constexpr int kPawnStep = -8;
    static constexpr int kHomeRank = 7;
    static constexpr int kPawnStartRank = 6;
    static constexpr int kPromotionFromRank = 1;
    static constexpr int kLastRank = 0;
    static constexpr int kEnPassantRank = 3;
    static constexpr uint8_t kCountOffset = 1;
    static constexpr uint8_t TChessboard::*kKingFile = &TChessboard::m_byBlackKingFile;
    static constexpr uint8_t TChessboard::*kKingRank = &TChessboard::m_byBlackKingRank;
    static constexpr int8_t TChessboard::*kChecker = &TChessboard::m_chBlackChecker;
    static constexpr int8_t TChessboard::*kEnemyChecker = &TChessboard::m_chWhiteChecker;
};

template <Side S>
inline uint8_t Count(const TChessboard& b, uint8_t whiteIndex) {
    return b.m_aPieceCounts[whiteIndex + SideTraits<S>::kCountOffset];
}
template <Side S>
inline bool HasDiagonalSliders(const TChessboard& b) {
    return Count<S>(b, PC_WQ) || Count<S>(b, PC_WB);
}
template <Side S>
inline bool HasStraightSliders(const TChessboard& b) {
    return Count<S>(b, PC_WQ) || Count<S>(b, PC_WR);
}
// The tracked square pair of White's rooks, bishops or knights; `kind` is
// one of KIND_ROOK, KIND_BISHOP, KIND_KNIGHT (anything else gives the
// knights).
inline uint8_t* TrackedWhitePair(TChessboard& b, uint8_t kind) {
    return kind == KIND_ROOK     ? b.m_aWhiteRookSquares
           : kind == KIND_BISHOP ? b.m_aWhiteBishopSquares
                                 : b.m_aWhiteKnightSquares;
}
template <Side S>
inline uint8_t KingSquare(const TChessboard& b) {
    using T = SideTraits<S>;
    return SquareOf(b.*T::kKingFile, b.*T::kKingRank);
}
inline bool OnBoard(int f, int r) { return unsigned(f) < 8 && unsigned(r) < 8; }
inline bool IsColour(uint8_t code, uint8_t colour) { return (code & colour) != 0; }

}  // namespace core::detail
