#pragma once
// The window's one drawing surface at fixed pixel places: the title bar
// (problem number, stipulation, description), the board with its
// coordinates, the side panel (moves made, or the set-up palette and help),
// the buttons, and the progress panel under the board. It paints from the
// window's state and turns clicks and drags into the window's commands.
#include <QWidget>

#include <array>

#include "gui/board_painter.h"
#include "gui/progress_panel.h"
#include "gui/side_panel.h"

class QCheckBox;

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
    static constexpr QRect kMovesTab{440, 40, 185, 18};
    static constexpr QRect kDetailsTab{440, 60, 185, 18};
    static constexpr QRect kThreadsBox{500, 95, 28, 30};
    static constexpr QRect kStipulationUp{84, 2, 12, 12};
    static constexpr QRect kStipulationDown{84, 16, 12, 12};
    // The thread-peek icon and its label right of the progress panel, and
    // the check box that numbers the analysed line by half-moves left.
    static constexpr QRect kThreadPeekIcon{610, 480, 10, 11};
    static constexpr QRect kThreadPeekLabel{620, 477, 25, 20};
    static constexpr QRect kThreadPeek{610, 477, 30, 20};
    static constexpr QRect kRemainingMovesBox{610, 494, 9, 10};
    static constexpr QRect kRegisterCount{1, 492, 100, 16};

    explicit TBoardSurface(TMainWindow& window);
    void UpdateSize();
    QRect ProgressRect() const;
    TBoardLook Look() const;
    // The piece picked on the palette (0 none).
    uint8_t PalettePiece() const { return m_byPalettePiece; }
    int DragSource() const { return m_nDragSource; }
    // What the last paint laid out in the side panel (for the mouse and tests).
    const TMoveListLayout& MoveList() const { return m_layout; }
    const TPositionDetails& Details() const { return m_details; }
    // The links of the description painted last: rectangle and address.
    std::vector<std::pair<QRect, QString>> DescriptionLinks() const {
        std::vector<std::pair<QRect, QString>> out;
        for (const auto& l : m_vDescriptionLinks) out.emplace_back(l.m_rect, l.m_sUrl);
        return out;
    }

    // The whole surface rendered into an image (tests and screenshots).
    QImage Render();

    // The progress panel as the last paint laid it out (relative to the
    // panel), and the mouse over it: the hovered line (-1 none), whose
    // position the board shows meanwhile, and the heuristics list shown
    // while the pointer is over the pass item.
    const TProgressPanelLayout& ProgressLayout() const { return m_progressLayout; }
    int HoveredProgressLine() const { return m_nHoveredLine; }
    bool IsHeuristicsListShown() const { return m_bShowHeuristicsList; }
    // True when the point lies in the panel outside the pass item.
    bool TrackProgressPanelHover(QPoint pt);
    bool IsRemainingMovesNumbering() const;
    QCheckBox* RemainingMovesBox() const { return m_pRemainingMoves; }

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
    void PaintThreadPeek(QPainter& p);
    void PaintRegisterCount(QPainter& p);
    void ClearDrag();

    TMainWindow& m_window;
    int m_nDragSource = -1;
    int m_nHovered = -1;
    bool m_bIllegalTarget = false;
    uint8_t m_byPalettePiece = 0;
    TMoveListLayout m_layout;
    TPositionDetails m_details, m_cachedDetails;
    const TChessboard* m_pDetailsBoard = nullptr;
    int m_nDetailsPlies = -1, m_nDetailsMoves = -1;
    TVariantCycle m_variantCycle;
    struct TDescriptionLink {
        QRect m_rect;
        QString m_sUrl;
    };
    std::vector<TDescriptionLink> m_vDescriptionLinks;
    TProgressPanelLayout m_progressLayout;
    int m_nHoveredLine = -1;
    bool m_bShowHeuristicsList = false;
    std::array<uint8_t, 64> m_aHoveredPosition{};
    QCheckBox* m_pRemainingMoves = nullptr;
    // A click in the side panel or on its tools; true when it was one.
    bool HandleSidePanelClick(QPoint pt);
};
