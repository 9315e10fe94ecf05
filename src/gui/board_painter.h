#pragma once
// Drawing of the board: squares, pieces and the drag and highlight marks, at
// 50 pixels a square with a1 at the bottom left (h8 there when rotated).
// Used by the window's paint and by tests that render into an image.
// Pieces are the chess glyphs U+2654..U+265F of DejaVu Sans (Debian's
// fonts-dejavu-core), outlined white pieces over filled shapes.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include "engine/predicates/chessboard.h"

struct TBoardLook {
    bool m_bRotated = false;      // seen from Black's side
    bool m_bSetupMode = false;    // marks in the set-up colour
    int m_nDragSource = -1;       // square framed as a drag's source
    int m_nHovered = -1;          // square under a dragged piece
    bool m_bIllegalTarget = false;
    // The hovered square is a legal promotion: it shows the four pieces the
    // pawn can become, each in the quarter that picks it.
    bool m_bPromotionTarget = false;
    int m_nHighlighted = -1;      // square framed while a move is shown
    QPoint m_origin{0, 0};        // top-left corner of a8 (h1 rotated)
    // 64 squares shown instead of the board's (a hovered progress line).
    const uint8_t* m_pSquares = nullptr;
};

inline const QColor kLightSquare{240, 217, 181};
inline const QColor kDarkSquare{181, 136, 99};
inline const QColor kLegalTarget{34, 204, 34};
inline const QColor kIllegalTarget{255, 0, 0};
inline const QColor kSetupTarget{128, 128, 255};
constexpr int kSquarePixels = 50;

void PaintBoard(QPainter& painter, const TChessboard& board, const TBoardLook& look);
// Draws one piece code centred in `rect` (nothing for an invalid code).
void PaintPiece(QPainter& painter, const QRect& rect, uint8_t code);
// The rectangle of a square in the look's view.
QRect SquareRect(unsigned square, const TBoardLook& look);
// The square under a point, -1 outside the board.
int SquareAt(QPoint point, const TBoardLook& look);
// The board alone in a 400x400 image.
QImage RenderBoardImage(const TChessboard& board, const TBoardLook& look);
// Registers the piece font with Qt (once); false when it is not installed.
bool LoadPieceFont();
