// The hints of the surface's areas: looked up under the pointer when Qt asks
// for a tooltip, in the window's current state and language.
#include <QHelpEvent>
#include <QToolTip>

#include "gui/board_surface.h"
#include "gui/main_window.h"
#include "gui/window_texts.h"
#include "gui/window_tooltips.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "problems/text_encoding.h"

namespace {

// Rich text on purpose for the bold title: every text is escaped, since tag
// names come from files.
QString TipHtml(const TTip& tip) {
    // The <qt> root makes Qt treat the string as rich text even when no title adds a tag. Without
    // it an escaped "&amp;" could show up literally.
    QString text = QStringLiteral("<qt>");
    if (!tip.m_sTitle.empty())
        text += QStringLiteral("<b>") + QString::fromStdString(tip.m_sTitle).toHtmlEscaped() + QStringLiteral("</b><br>");
    return text + QString::fromStdString(tip.m_sText).toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace

// A default state is passed, so this hint does not change with the search or the position, only
// with the language.
QString TBoardSurface::RemainingMovesHint() const {
    return TipHtml(TooltipFor(TTipArea::RemainingMoves, TTipState{}, ProgramOptions().LanguageId));
}

bool TBoardSurface::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QRect rect;
    const QString text = HintAt(help->pos(), &rect);
    if (text.isEmpty()) {
        // An empty hint takes down a tip still showing from the area the pointer came from. The
        // ignored event then lets Qt ask the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Qt hides the tip once the pointer leaves `rect`, given in this widget's coordinates, or
    // after 32000 ms at the latest.
    QToolTip::showText(help->globalPos(), text, this, rect, 32000);
    return true;
}

// Three lookups run in turn, each later one only while the text is still empty: fixed areas,
// variant marks, move cells. `pt` is in widget coordinates. With no hint the text is empty and
// `area` gets a null rectangle.
QString TBoardSurface::HintAt(QPoint pt, QRect* area) {
    TBoardSession& s = m_window.Session();
    // The area under the pointer, in the order the mouse tests them.
    struct TArea {
        QRect m_rect;
        TTipArea m_area;
    };
    // A null rectangle contains no point, so the marker cannot match while the layout is not
    // shown.
    const QRect marker = m_layout.m_bShown ? QRect(m_layout.m_mainVariantMarker.m_nX, m_layout.m_mainVariantMarker.m_nY,
                                                   m_layout.m_mainVariantMarker.m_nWidth,
                                                   m_layout.m_mainVariantMarker.m_nHeight)
                                           : QRect();
    const TArea areas[] = {
        {ProgressRect(), TTipArea::ProgressPanel},
        {kStartStop, TTipArea::StartStop},
        {QRect(1, 492, 99, 15), TTipArea::RegisterCount},
        {kTagsButton, TTipArea::Tags},
        {marker, TTipArea::MainVariantMarker},
        {kThreadsBox, TTipArea::Threads},
        {m_problemNumberRect, TTipArea::ProblemTitle},
        {m_stipulationRect, TTipArea::Stipulation},
        {m_descriptionRect, TTipArea::Description},
        {kOptionsButton, TTipArea::Options},
        {kSetupToggle, TTipArea::SetupToggle},
        {kRedo, TTipArea::RedoMove},
        {kBack, TTipArea::BackMove},
        {kSaveButton, TTipArea::Save},
        {kPrevious, TTipArea::PreviousProblem},
        {kNext, TTipArea::NextProblem},
        {kThreadPeek, TTipArea::ThreadPeek},
    };
    QString text;
    QRect rect;
    for (const TArea& a : areas) {
        // The first rectangle holding the point wins, so the order of the table decides where two
        // overlap.
        if (!a.m_rect.contains(pt)) continue;
        TTipState state;
        state.m_bSearching = m_window.IsSolving();
        state.m_bAtStart = s.IsAtStart();
        state.m_bReplayable = !s.TakenBackMoves().empty();
        state.m_bChanged = m_window.IsCurrentProblemChanged();
        state.m_bThreadPeek = m_window.IsThreadPeekShown();
        // Without a current problem the tag list stays empty.
        if (const TChessProblem* p = s.CurrentProblem())
            for (const std::wstring& tag : p->m_setTags) state.m_vTags.push_back(WideToUtf8(tag));
        const TTip tip = TooltipFor(a.m_area, state, ProgramOptions().LanguageId);
        if (!tip.m_sText.empty()) {
            text = TipHtml(tip);
            rect = a.m_rect;
        }
        // The search ends at the first hit even if its tip is empty; the lookups below may then
        // still find a text.
        break;
    }
    // A variant mark: how to reach its variants.
    if (text.isEmpty() && !m_window.IsDetailsTab()) {
        static const TText kVariantMarkTip{"Kliknij prawym przyciskiem, aby wyświetlić menu z wariantami/odgałęzieniami",
                                           "Right click to display context menu with variants/branches",
                                           "Клацніть правою кнопкою, щоб показати меню з варіантами/відгалуженнями"};
        for (const TMoveCell& c : m_layout.m_vCells) {
            // The mark is a 13 by 13 square left of the cell: for a cell at x 100, y 40 it covers
            // x 86 to 98 and y 42 to 54.
            const QRect mark(c.m_rect.m_nX - 14, c.m_rect.m_nY + 2, 13, 13);
            if (c.m_vBranching.empty() || !mark.contains(pt)) continue;
            text = QStringLiteral("<qt>") + QString::fromUtf8(SelectLanguageText(kVariantMarkTip)).toHtmlEscaped() +
                   QStringLiteral("</qt>");
            rect = mark;
            break;
        }
    }
    // A move of the list: its comment or its help, over the cell without
    // its last 15 pixels.
    if (text.isEmpty() && !m_window.IsDetailsTab()) {
        const int cell = MoveCellAt(m_layout, pt.x(), pt.y());
        // A negative index means no cell is under the pointer, so it is tested before the index is
        // used.
        if (cell >= 0 && !m_layout.m_vCells[size_t(cell)].m_sTip.empty()) {
            const TMoveCell& c = m_layout.m_vCells[size_t(cell)];
            // The maximum keeps narrow cells reachable: at x 100 a width of 20 gives 115 rather
            // than 104, so the tip covers x 100 to 114. A QRect made from two points includes both
            // corners, hence the `right - 1`.
            const int right = std::max(c.m_rect.m_nX + 15, c.m_rect.m_nX + c.m_rect.m_nWidth - 1 - 15);
            const QRect tip(QPoint(c.m_rect.m_nX, c.m_rect.m_nY), QPoint(right - 1, c.m_rect.m_nY + c.m_rect.m_nHeight - 1));
            if (tip.contains(pt)) {
                text = QStringLiteral("<qt>") + QString::fromStdString(c.m_sTip).toHtmlEscaped() + QStringLiteral("</qt>");
                rect = tip;
            }
        }
    }
    // Callers that need only the text may pass a null pointer.
    if (area != nullptr) *area = rect;
    return text;
}
