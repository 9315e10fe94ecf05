// The popup menus of the right mouse button and what their items do: the
// progress panel (copy the analysed position, skip or reorder the analysis
// of a move), the main-variant marker (save, show, animate, rename and
// remove variants), a move of the list (its comment), a link of the
// description, and the variants that branch at a move. Also the commands
// behind the other right-button places: ten moves back or forward and a
// piece taken off the board in the set-up mode.
#include <QClipboard>
#include <QGuiApplication>

#include "board/chess_exception.h"
#include "gui/board_surface.h"
#include "gui/collection_texts.h"
#include "gui/entry_forms.h"
#include "gui/main_window.h"
#include "gui/mate_info.h"
#include "gui/window_texts.h"
#include "platform/file_utils.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"
#include "problems/program_options.h"
#include "problems/variants.h"
#include "stores/registers/solved_problems_db.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }

// The texts of the popup menus.
const TText kCopyPosition{"Kopiuj pozycję do schowka", "Copy position to clipboard", "Копіювати позицію в буфер обміну"};
const TText kCopyPositionFen{"Kopiuj FEN pozycji do schowka", "Copy FEN of the position to clipboard",
                             "Копіювати FEN позиції в буфер обміну"};
const TText kNewInstance{"Wyświetl pozycję w nowej instancji programu", "Display position in new instance of program",
                         "Показати позицію в новому екземплярі програми"};
const TText kShiftToLast{"Przesuń bieżący ruch na koniec kolejki analizy", "Shift current move to be analyzed as the last one",
                         "Перемістити поточний хід в кінець черги аналізу"};
const TText kSwapWithNext{"Zamień kolejność analizy z następnym ruchem", "Swap order of analysis with the next move",
                          "Поміняти порядок аналізу з наступним ходом"};
const TText kSkipFive{"Pomiń 5 ruchów analizy", "Skip 5 moves of analysis", "Пропустити 5 ходів аналізу"};
const TText kSkipTo{"Przejdź do...", "Skip to...", "Перейти до..."};
const TText kSkipToNext{"Przejdź do analizy następnego ruchu", "Skip to analysis of next move",
                        "Перейти до аналізу наступного ходу"};
const TText kSaveAsMain{"Zapisz jako wariant główny", "Save as main variant", "Зберегти як основний варіант"};
const TText kSaveVariantAs{"Zapisz wariant jako...", "Save variant as...", "Зберегти варіант як..."};
const TText kAnimateMain{"Animuj wariant główny (ruch po ruchu)", "Animate main variant (move by move)",
                         "Анімувати основний варіант (хід за ходом)"};
const TText kStopAnimating{"Zatrzymaj animację wariantu", "Stop animating variant", "Зупинити анімацію варіанта"};
const TText kRenameVariant{"Zmień nazwę tego wariantu...", "Rename this variant...", "Перейменувати цей варіант..."};
const TText kCommentThisMove{"Dodaj/edytuj komentarz do tego ruchu", "Add/edit comment to to this move",
                             "Додати/змінити коментар до цього ходу"};
const TText kOpenPage{"Otwórz stronę w domyślnej przeglądarce", "Open page in default browser",
                      "Відкрити сторінку у браузері"};
const TText kCopyAddress{"Kopiuj adres do schowka", "Copy address to clipboard", "Копіювати адресу в буфер обміну"};
const TText kEditDescription{"Edytuj opis problemu...", "Edit problem description...", "Редагувати опис задачі..."};

QString VariantMenuItemText(const std::wstring& name, const std::string& label) {
    return QStringLiteral("Variant ") + QString::fromStdWString(name) + QStringLiteral(" (") + QString::fromStdString(label) +
           QStringLiteral(" e.t.c.)");
}

}  // namespace

// ------------------------------------------------------------------ progress panel

void TMainWindow::ShowProgressPanelMenu(QPoint globalPos, const TProgressLine& line) {
    // A register tool's run has no analysis of its own to act on.
    if (!m_pRun || IsRunWithoutAnalysis()) return;
    TChessProblem* p = m_pRun->m_pProblem;
    const int h = line.m_shHalfMove;
    const bool manual = ProgramOptions().EnableManualEngineControl.load();
    // Reordering needs a move below the first one of the line, and none of
    // the moves the scheduler switches between.
    const int s = p->m_byRunSchedulerLevels;
    const bool reorder = manual && h != 1 && !(s > 0 && (h % 2) == 1 && h <= 2 * s + 1);
    const std::vector<TPopupItem> items = {
        {250, Tr(kCopyPosition), true},   {251, Tr(kCopyPositionFen), true}, {252, Tr(kNewInstance), true},
        {0, {}, true},
        {257, Tr(kShiftToLast), reorder}, {256, Tr(kSwapWithNext), reorder}, {258, Tr(kSkipFive), manual},
        {259, Tr(kSkipTo), manual},       {255, Tr(kSkipToNext), manual},
    };
    const int chosen = m_pPort->PopupMenu(this, globalPos, items);
    if (chosen < 0 || !m_pRun || IsRunWithoutAnalysis()) return;
    const uint16_t level = line.m_shPlySlot;
    const int16_t thread = line.m_shWorkerId;
    switch (chosen) {
    case 250:
    case 251:
    case 252: {
        // The position after the line's move: the searched position's
        // record with the line's squares, so many half-moves further.
        TChessboard position = m_pRun->m_pSearched->Start();
        position.m_pParent = nullptr;
        position.m_pSearchContext = nullptr;
        position.m_pProblem = p;
        std::copy(line.m_aSquares.begin(), line.m_aSquares.end(), position.m_aBoard);
        const int made = h - (position.m_shPliesTotal - position.m_shPliesLeft);
        position.m_shPliesLeft = uint16_t(std::max(0, position.m_shPliesLeft - made));
        position.RebuildDerivedFields(true);
        std::string text;
        if (chosen == 251) {
            GetFEN(&position, text, false);
        } else if (chosen == 252) {
            // The other instance opens the position as a problem file of its own.
            ProblemToText(&position, text, true, 1, true);
            const std::string content = "1 " + text;
            const std::filesystem::path path = platform::WriteTextFileToTmpFolder(
                std::to_string(p->m_nId) + "_", &content, ProgramOptions().CommentCompatibilityMode.load());
            if (!path.empty()) m_pPort->StartProgramInstance(QString::fromStdString(path.string()));
            break;
        } else {
            ProblemToText(&position, text, true, 1, true);
            text = std::to_string(p->m_nId) + " " + text;
        }
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        break;
    }
    case 257: SkipAnalysedMoveCommand(level, thread, 2, 1); break;
    case 256: SkipAnalysedMoveCommand(level, thread, 1, 1); break;
    case 258: SkipAnalysedMoveCommand(level, thread, 0, 5); break;
    case 259: SkipAnalysedMoveCommand(level, thread, 0, -1); break;
    case 255: SkipAnalysedMoveCommand(level, thread, 0, 1); break;
    default: break;
    }
}

void TMainWindow::SkipAnalysedMoveCommand(uint16_t level, int16_t thread, uint8_t mode, int8_t count) {
    if (!m_pRun || IsRunWithoutAnalysis()) return;
    TMove entered{0, 0, 0, 0};
    if (count < 1) {
        // The move to go on with, typed in the "Enter move" dialog.
        TDialogForm form;
        form.SetText(1009, "");
        TFormActions actions;
        actions.m_fnAccept = [this, &entered](const TDialogForm& f) {
            std::string message;
            if (AcceptEnteredMove(f, entered, message)) return true;
            m_pPort->ShowMessage(this, Tr(texts::Information), QString::fromStdString(message), TBoxKind::Information);
            return false;
        };
        if (!m_pPort->EditForm(this, TFormKind::EnterMove, form, actions) || entered.m_byFrom == entered.m_byTo) return;
        if (!m_pRun || IsRunWithoutAnalysis()) return;
    }
    TChessProblem* p = m_pRun->m_pProblem;
    // An all-solutions search of a position must not store what a skipped
    // analysis leaves unproven.
    if ((p->m_bySearchMode & 2) && p->m_SolvedProblemsRegister) p->m_SolvedProblemsRegister->m_bNoFiles = 1;
    p->SkipAnalysedMove(thread, level, mode, entered, count < 1 ? 0 : uint8_t(count));
    SetStatusText(QString());
}

// ------------------------------------------------------------------ board and buttons

void TMainWindow::RemoveSetupPiece(uint8_t square) {
    if (IsSolving() || !m_session.IsSetupMode() || square > 63) return;
    if (m_session.DisplayedBoard()->m_aBoard[square] == NO_PIECE) return;
    m_session.SetupRemovePiece(square);
    ShowPrecalculatedMateInfo();
    UpdateMenuState();
    Repaint();
}

void TMainWindow::ShowPrecalculatedMateInfo() {
    SetStatusText(QString::fromStdString(PrecalculatedMateInfo(*m_session.DisplayedBoard(), ProgramOptions().LanguageId)));
}

// ------------------------------------------------------------------ variants

void TMainWindow::ShowVariantMarkerMenu(QPoint globalPos) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    const bool presenting = IsAnimatingVariant();
    const bool busy = IsBusy();
    const bool moved = !m_session.IsAtStart();
    const bool mainVariant = HasMainVariant(*p, ProgramOptions().LanguageId);
    const bool variants = !p->m_mapVariants.empty();
    // Rename is offered for the variant the line follows further than the main variant.
    const TVariant* followed = nullptr;
    const TChessboard& shown = *m_session.DisplayedBoard();
    const uint16_t inVariant = FindVariantContainingLine(*p, shown, m_session.TakenBackMoves(), &followed);
    const bool rename = variants && followed != nullptr &&
                        inVariant > CountMainVariantMovesPlayed(*p, shown, m_session.TakenBackMoves());
    const auto text = [this](int id) { return Action(id)->text(); };
    const std::vector<TPopupItem> items = {
        {270, Tr(kSaveAsMain), moved && !presenting && !busy},
        {271, Tr(kSaveVariantAs), moved && !presenting && !busy},
        {0, {}, true},
        {274, text(274), mainVariant && !presenting && !busy},
        {275, Tr(kAnimateMain), mainVariant && !presenting && !busy},
        {278, Tr(kStopAnimating), presenting},
        {0, {}, true},
        {276, text(276), variants && !presenting && !busy},
        {277, text(277), variants && !presenting && !busy},
        {279, Tr(kRenameVariant), rename && !presenting && !busy},
        {280, text(280), variants && !presenting && !busy},
    };
    const int chosen = m_pPort->PopupMenu(this, globalPos, items);
    if (chosen > 0) RunCommand(chosen);
}

void TMainWindow::ShowVariantMenu(int halfMove, const std::vector<std::wstring>& names, QPoint globalPos) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || names.empty()) return;
    // First the variants themselves, then, grouped by the move they make at
    // this place, the variants shown up to that move. Every item, the
    // separator too, takes the next id; none goes beyond 1999.
    constexpr size_t kIds = 100;
    std::vector<TPopupItem> items;
    std::vector<std::pair<std::wstring, std::string>> entries;  // name and label by id - 1900
    std::vector<std::pair<std::string, std::vector<std::wstring>>> groups;
    for (const std::wstring& name : names) {
        if (entries.size() >= kIds) break;
        auto it = p->m_mapVariants.find(name);
        if (it == p->m_mapVariants.end() || size_t(halfMove) >= it->second.m_vMoves.size()) continue;
        const std::string label = std::to_string(halfMove / 2 + 1) + (halfMove % 2 == 0 ? ". " : "...") +
                                  it->second.m_vMoves[size_t(halfMove)].m_sMoveText;
        items.push_back({1900 + int(entries.size()), VariantMenuItemText(name, label), true});
        entries.emplace_back(name, std::string());
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == label; });
        if (g == groups.end()) groups.push_back({label, {name}});
        else g->second.push_back(name);
    }
    if (entries.empty()) return;
    if (entries.size() + groups.size() <= kIds - 1) {
        items.push_back({0, {}, true});
        entries.emplace_back();  // the separator's id: no variant
        // The labels in the order of their variants' names, joined by ", ".
        const auto joined = [](const std::vector<std::wstring>& members) {
            std::wstring j;
            for (const std::wstring& m : members) j += (j.empty() ? L"" : L", ") + m;
            return j;
        };
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const auto& a, const auto& b) { return joined(a.second) < joined(b.second); });
        for (const auto& [label, members] : groups)
            for (const std::wstring& name : members) {
                if (entries.size() >= kIds) break;
                items.push_back({1900 + int(entries.size()),
                                 QString::fromStdString(label) + QStringLiteral(" (") + QString::fromStdWString(name) +
                                     QStringLiteral(")"),
                                 true});
                entries.emplace_back(name, label);
            }
    }
    const int chosen = m_pPort->PopupMenu(this, globalPos, items);
    if (chosen < 1900 || size_t(chosen - 1900) >= entries.size()) return;
    const auto& [name, label] = entries[size_t(chosen - 1900)];
    if (name.empty()) return;
    ShowVariantByName(name);
    if (label.empty()) return;
    // The board stands just after the labelled move.
    const TChessboard* shown = m_session.DisplayedBoard();
    const int target = shown->m_shPliesTotal + 2 - 2 * std::atoi(label.c_str()) - (label.find("...") != std::string::npos ? 1 : 0);
    while (m_session.DisplayedBoard()->m_shPliesLeft < target - 1 && m_session.TakeBackMove()) {
    }
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ comments and links

void TMainWindow::ShowCommentMenu(int halfMove, QPoint globalPos) {
    std::wstring* comment = nullptr;
    if (!CommentTarget(halfMove, &comment)) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::CommentRefused), TBoxKind::Information);
        return;
    }
    if (m_pPort->PopupMenu(this, globalPos, {{290, Tr(kCommentThisMove), true}}) == 290) EditMoveComment(halfMove);
}

void TMainWindow::ShowLinkMenu(const QString& url, QPoint globalPos) {
    const std::vector<TPopupItem> items = {
        {320, Tr(kOpenPage), true}, {321, Tr(kCopyAddress), true}, {325, Tr(kEditDescription), true}};
    switch (m_pPort->PopupMenu(this, globalPos, items)) {
    case 320: OpenDescriptionLink(url); break;
    case 321: QGuiApplication::clipboard()->setText(url); break;
    case 325: OpenDescriptionEditor(); break;
    default: break;
    }
}

// ------------------------------------------------------------------ the router

void TBoardSurface::HandleRightButton(QPoint pt, Qt::KeyboardModifiers modifiers) {
    // Nothing while a found move is being played on the board.
    if (!m_window.IsReady() || m_window.IsMoveBeingShown()) return;
    const QPoint global = mapToGlobal(pt);
    TBoardSession& s = m_window.Session();
    const bool solving = m_window.IsSolving();
    m_window.SetKeepRegisterCorner(kKeepRegisterCorner.contains(pt));
    // The places in their order; the first that applies acts.
    if (solving && TrackProgressPanelHover(pt) && m_nHoveredLine >= 0) {
        const auto& lines = m_window.Progress().m_report.m_vLines;
        if (size_t(m_nHoveredLine) < lines.size()) {
            const TProgressLine line = lines[size_t(m_nHoveredLine)];
            m_window.ShowProgressPanelMenu(global, line);
        }
        return;
    }
    if (m_problemNumberRect.contains(pt)) {
        m_window.OpenProblemSelector(true);
        return;
    }
    if (kStartStop.contains(pt)) {
        // At rest: all solutions (Ctrl: choose the heuristics first); while
        // something runs: pause.
        if (!solving && m_window.MainVariantState() == 0 && !m_window.IsAnimatingVariant() && !m_window.IsBusy()) {
            if (modifiers & Qt::ControlModifier) HeuristicsDialogFirst = true;
            m_window.StartSolving(true);
        } else {
            m_window.PauseSolving((modifiers & Qt::ControlModifier) != 0);
        }
        return;
    }
    const int square = SquareAt(pt, Look());
    if (s.IsSetupMode() && !solving && square >= 0) {
        m_window.RemoveSetupPiece(static_cast<uint8_t>(square));
        return;
    }
    if (kBack.contains(pt)) {
        if (!m_window.IsBusy()) m_window.WalkMoves(-10);
        return;
    }
    if (kRedo.contains(pt)) {
        if (!m_window.IsBusy()) m_window.WalkMoves(+10);
        return;
    }
    if (m_stipulationRect.contains(pt) && s.IsSetupMode() && !solving) {
        m_window.ChangeStipulationCommand(StipulationDownRect().contains(pt) ? -10 : +10);
        return;
    }
    if (kTagsButton.contains(pt)) {
        m_window.TagCommand(true);
        return;
    }
    for (const TDescriptionLink& link : m_vDescriptionLinks)
        if (link.m_rect.contains(pt)) {
            m_window.ShowLinkMenu(link.m_sUrl, global);
            return;
        }
    if (!m_window.IsDetailsTab()) {
        for (const TMoveCell& c : m_layout.m_vCells) {
            if (c.m_vBranching.empty()) continue;
            if (QRect(c.m_rect.m_nX - 14, c.m_rect.m_nY + 2, 13, 13).contains(pt)) {
                m_window.ShowVariantMenu(c.m_nIndex, c.m_vBranching, global);
                return;
            }
        }
        // The list ends at x 600; the main-variant marker lies right of it.
        const int cell = m_window.IsBusy() || pt.x() > 600 ? -1 : MoveCellAt(m_layout, pt.x(), pt.y());
        if (cell >= 0) {
            // A played move (not one waiting to be replayed) may carry a comment.
            const TMoveCell& c = m_layout.m_vCells[size_t(cell)];
            if (!c.m_bReplayable) m_window.ShowCommentMenu(c.m_nIndex, global);
            return;
        }
        if (m_layout.m_bShown && m_layout.m_mainVariantMarker.Contains(pt.x(), pt.y())) {
            m_window.ShowVariantMarkerMenu(global);
            return;
        }
    }
}
