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

// The start/stop button's pictures: running or paused; at rest White to
// move (nothing known), the start position solved or its length settled,
// another position answered; Black to move with no half-moves left, with
// its defence stored, or open.
enum class TStartStopLook { Run, Pause, White, Solved, Answered, Black, BlackAnswered, BlackOpen };
inline const QColor kRestGround{230, 230, 230};
inline const QColor kSolvedGround{190, 235, 190};
inline const QColor kAnsweredGround{245, 230, 170};
inline const QColor kWhiteToMoveMark{0, 150, 0};
// The main-variant marker's fill: a problem without played-in moves; one
// with them and a main variant (else white).
inline const QColor kMarkerRing{200, 230, 200};
inline const QColor kMarkerMain{0, 160, 0};

class TMainWindow;

// The palette's columns: king, queen, rook, bishop, knight, pawn, and a
// last narrow strip that also gives the pawn. Both throw a std::string for
// a value outside the palette.
uint8_t ColumnToPiece(int column);
int PieceToColumn(uint8_t piece);  // 255 for no piece

// The set-up frame round a rectangle: two-pixel dashes alternating between
// the frame colour and the gap colour, of a length (16, 15 or 17) that
// fits the perimeter, so the pattern closes where it began.
int DashLength(const QRect& r);
void DrawDashedFrame(QPainter& p, const QRect& r);

class TBoardSurface : public QWidget {
    Q_OBJECT
public:
    // Client size; the enlarged progress panel adds EnlargedExtra, by the
    // shown line's total half-moves: 82 up to 60, 152 up to 128, else 402.
    static constexpr int kWidth = 640, kHeight = 508;
    static int EnlargedExtra(int totalPlies);
    int ProgressExtra() const;
    // Places of the layout (client pixels).
    static constexpr QRect kBoardRect{0, 30, 400, 400};
    static constexpr QRect kSetupToggle{400, 430, 34, 40};
    static constexpr QRect kStartStop{0, 463, 51, 31};
    // The start/stop button's top-left corner: a click there keeps the
    // temporary register and asks the solved-problems database first.
    static constexpr QRect kKeepRegisterCorner{0, 462, 15, 15};  // x < 15, y 462..476
    static constexpr QRect kPrevious{0, 0, 29, 29};
    static constexpr QRect kNext{599, 0, 29, 29};
    static constexpr QRect kBack{430, 95, 29, 29};
    static constexpr QRect kRedo{463, 95, 31, 30};
    static constexpr QRect kPalette{430, 30, 194, 56};
    static constexpr QRect kDescription{100, 0, 440, 30};
    // The two tabs of the side header, drawn only when the position has details.
    static constexpr QRect kMovesTab{430, 30, 96, 54};
    static constexpr QRect kDetailsTab{527, 30, 95, 54};
    static constexpr QRect kTagsButton{498, 93, 33, 33};
    static constexpr QRect kOptionsButton{532, 95, 26, 28};
    static constexpr QRect kThreadsBox{562, 93, 28, 33};
    static constexpr QRect kSaveButton{590, 90, 33, 36};
    // The thread-peek icon and its label right of the progress panel, and
    // the check box that numbers the analysed line by half-moves left.
    static constexpr QRect kThreadPeekIcon{610, 480, 10, 11};
    static constexpr QRect kThreadPeekLabel{620, 477, 25, 20};
    static constexpr QRect kThreadPeek{610, 477, 30, 20};
    static constexpr QRect kRemainingMovesBox{610, 494, 9, 10};
    static constexpr QRect kRegisterCount{1, 492, 100, 16};

    // The mouse's areas (client pixels). The board takes 0 <= x <= 400 and
    // 31 <= y <= 430 (-1 elsewhere); the palette 430..623 by 30..95; the
    // start/stop button x <= 51, y 462..501.
    static int BoardSquareAtPoint(QPoint pt, bool rotated);
    static uint8_t PalettePieceAtPoint(QPoint pt);
    static bool IsOnStartStop(QPoint pt);
    // A pawn's promotion by the quarter of the target square under the
    // pointer: upper left queen, upper right rook, lower left bishop,
    // lower right knight.
    static uint8_t PromotionKindAtPoint(QPoint pt);

    explicit TBoardSurface(TMainWindow& window);
    void UpdateSize();
    QRect ProgressRect() const;
    // Paints the progress panel at once, as a status shown before a long step.
    void RepaintProgressPanelNow();
    TBoardLook Look() const;
    TStartStopLook StartStopLook() const;
    // The piece picked on the palette (0 none).
    uint8_t PalettePiece() const { return m_byPalettePiece; }
    int DragSource() const { return m_nDragSource; }
    // The square under a dragged piece and what a drop there would be.
    int HoveredSquare() const { return m_nHovered; }
    bool IsDropTargetIllegal() const { return m_bIllegalTarget; }
    bool IsPromotionTarget() const { return m_bPromotionTarget; }
    // What the last paint laid out in the side panel (for the mouse and tests).
    const TMoveListLayout& MoveList() const { return m_layout; }
    const TPositionDetails& Details() const { return m_details; }
    // The side header asks again whether the shown position has details, and
    // lists them anew: a tablebase answer for it has come.
    void ForgetPositionDetails();
    // The links of the description painted last: rectangle and address.
    std::vector<std::pair<QRect, QString>> DescriptionLinks() const {
        std::vector<std::pair<QRect, QString>> out;
        for (const auto& l : m_vDescriptionLinks) out.emplace_back(l.m_rect, l.m_sUrl);
        return out;
    }

    // The whole surface rendered into an image (tests and screenshots).
    QImage Render();
    // The largest size of `font`, not below 8 pixels, at which `text`
    // wrapped into `rect` stays inside it (the status line).
    static QFont FitFontToRect(const QFont& font, const QRect& rect, const QString& text);
    // The hint of the area under a point (rich text, every part escaped),
    // empty when it has none now; `area` gets the area's rectangle.
    QString HintAt(QPoint pt, QRect* area = nullptr);
    // The hint of the remaining-moves check box, in the same form.
    QString RemainingMovesHint() const;
    // The problem number of the title as painted last (the problem selector's place).
    QRect ProblemNumberRect() const { return m_problemNumberRect; }
    // The stipulation arrows right of the title as painted last: the upper
    // half lengthens, the lower half shortens.
    QRect StipulationRect() const { return m_stipulationRect; }
    QRect StipulationUpRect() const { return m_stipulationRect.adjusted(0, 0, 0, -m_stipulationRect.height() / 2 + 1); }
    QRect StipulationDownRect() const { return m_stipulationRect.adjusted(0, m_stipulationRect.height() / 2 + 1, 0, 0); }
    // The description's box as painted last (its hint and its editor click).
    QRect DescriptionRect() const { return m_descriptionRect; }
    // The title's font is taller than the window's layout expects (a
    // display scaled beyond 100 %).
    bool IsLargeTitleFont() const { return m_bLargeTitleFont; }

    // The progress panel as the last paint laid it out (relative to the
    // panel), and the mouse over it: the hovered line (-1 none), whose
    // position the board shows meanwhile, and the heuristics list shown
    // while the pointer is over the pass item.
    const TProgressPanelLayout& ProgressLayout() const { return m_progressLayout; }
    int HoveredProgressLine() const { return m_nHoveredLine; }
    // The squares the board shows for the hovered line (null: none hovered).
    const uint8_t* HoveredLinePosition() const { return m_nHoveredLine >= 0 ? m_aHoveredPosition.data() : nullptr; }
    bool IsHeuristicsListShown() const { return m_bShowHeuristicsList; }
    // The replies of the hovered line's level as the last paint took them
    // (null: no list taken), painted over the side panel from kReplyListOrigin.
    const TSearchSlotInfo* ReplyList() const { return m_bReplyListPresent ? &m_replyList : nullptr; }
    static constexpr QPoint kReplyListOrigin{435, 130};
    // Paints a reply list (null: only the white area it stands on) from (x, y).
    static void PaintReplyList(QPainter& p, const TSearchSlotInfo* replies, int x, int y);
    // True when the point lies in the panel outside the pass item.
    bool TrackProgressPanelHover(QPoint pt);
    bool IsRemainingMovesNumbering() const;
    QCheckBox* RemainingMovesBox() const { return m_pRemainingMoves; }

protected:
    // The hints of the painted areas.
    bool event(QEvent* event) override;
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
    // The right mouse button: the menus and the commands of each place.
    void HandleRightButton(QPoint pt, Qt::KeyboardModifiers modifiers);
    // The tags, options, threads and save buttons beside the moves.
    void PaintToolButtons(QPainter& p);
    QRect m_problemNumberRect{31, 0, 20, 30};
    QRect m_stipulationRect{84, 0, 22, 30};
    QRect m_descriptionRect{120, 0, 470, 30};
    bool m_bLargeTitleFont = false;

    TMainWindow& m_window;
    int m_nDragSource = -1;
    int m_nHovered = -1;
    bool m_bIllegalTarget = false;
    bool m_bPromotionTarget = false;
    bool m_bOverLink = false;  // the pointer was over a description link
    uint8_t m_byPalettePiece = 0;
    TMoveListLayout m_layout;
    // The position the details were asked for: by its squares too, since a
    // set-up edit changes the position on the same record with as many
    // half-moves left.
    struct TShownPositionKey {
        const TChessboard* m_pBoard = nullptr;
        int m_nPlies = -1, m_nMoves = -1;
        uint32_t m_nProblem = 0;
        std::array<uint8_t, 64> m_aSquares{};
        bool operator==(const TShownPositionKey&) const = default;
    };
    TShownPositionKey ShownPositionKey() const;
    TPositionDetails m_details, m_cachedDetails;
    TShownPositionKey m_detailsKey;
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
    TSearchSlotInfo m_replyList;
    bool m_bReplyListPresent = false;
    QCheckBox* m_pRemainingMoves = nullptr;
    bool m_bProgressPanelOnly = false;  // the paint under way is RepaintProgressPanelNow's
    // The left or middle button's release, area by area.
    void ReleaseAt(QPoint pt, bool middle, Qt::KeyboardModifiers modifiers);
    // The start/stop button and the problem arrows, the last areas tried.
    void StartStopClick(QPoint pt, bool middle, Qt::KeyboardModifiers modifiers);
    uint8_t m_byMouseUpNesting = 0;
    bool m_bStopClickInProgress = false;
    bool m_bTabsShown = false;        // the side header shows its two tabs
    bool m_bTitleGreen = false;       // the title is drawn green
    // Whether the shown position has details (asked once per position).
    TShownPositionKey m_sourceKey;
    bool m_bSourceSearching = false, m_bCachedSource = false;
};
