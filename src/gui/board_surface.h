#pragma once
// The window's one drawing surface at fixed pixel places: the title bar
// (problem number, stipulation, description), the board with its
// coordinates, the side panel (moves made, or the set-up palette and help),
// the buttons, and the progress panel under the board. It paints from the
// window's state and turns clicks and drags into the window's commands.
#include <QWidget>

#include "gui/board_painter.h"

class TMainWindow;

class TBoardSurface : public QWidget {
    Q_OBJECT
public:
    // Client size; the progress panel adds kEnlargedExtra when enlarged.
    static constexpr int kWidth = 640, kHeight = 508, kEnlargedExtra = 82;
    // Places of the layout (client pixels).
    static constexpr QRect kBoardRect{0, 30, 400, 400};
    static constexpr QRect kSetupToggle{400, 430, 34, 40};
    static constexpr QRect kStartStop{0, 463, 51, 31};
    static constexpr QRect kPrevious{0, 0, 29, 29};
    static constexpr QRect kNext{599, 0, 29, 29};
    static constexpr QRect kBack{430, 95, 29, 29};
    static constexpr QRect kRedo{463, 95, 31, 30};
    static constexpr QRect kPalette{430, 30, 194, 56};
    static constexpr QRect kDescription{100, 0, 440, 30};

    explicit TBoardSurface(TMainWindow& window);
    void UpdateSize();
    QRect ProgressRect() const;
    TBoardLook Look() const;
    // The piece picked on the palette (0 none).
    uint8_t PalettePiece() const { return m_byPalettePiece; }
    int DragSource() const { return m_nDragSource; }

    // The whole surface rendered into an image (tests and screenshots).
    QImage Render();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintAll(QPainter& p);
    void PaintStartupScreen(QPainter& p);
    void PaintTitleBar(QPainter& p);
    void PaintSidePanel(QPainter& p);
    void PaintButtons(QPainter& p);
    void PaintProgressPanel(QPainter& p);
    void ClearDrag();

    TMainWindow& m_window;
    int m_nDragSource = -1;
    int m_nHovered = -1;
    bool m_bIllegalTarget = false;
    uint8_t m_byPalettePiece = 0;
};
