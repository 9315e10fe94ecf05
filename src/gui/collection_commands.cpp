// The window side of the collection commands: questions, file choice,
// clipboard and repaint around the plain functions of src/problems.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <regex>

#include "board/chess_exception.h"
#include "board/chessboard_id.h"
#include "stores/global_register/register_cache.h"
#include "gui/collection_texts.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "platform/atomic_file.h"
#include "problems/clipboard_text.h"
#include "problems/collection_merge.h"
#include "problems/diagram_recognition.h"
#include "problems/fen_list_check.h"
#include "problems/position_text.h"
#include "problems/problem_listing.h"
#include "problems/position_transforms.h"
#include "problems/problem_file.h"
#include "problems/problem_heuristics.h"
#include "problems/program_options.h"
#include "problems/text_encoding.h"
#include "problems/variants.h"
#include "stores/registers/temporary_register.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
QString Quoted(const std::wstring& s) { return QStringLiteral("\"") + QString::fromStdWString(s) + QStringLiteral("\""); }
int Language() { return ProgramOptions().LanguageId.load(); }

// Largest file the FEN list check and the tag import read.
constexpr uint64_t kMaxListBytes = uint64_t(64) << 20;

}  // namespace

// ------------------------------------------------------------------ unsaved changes

int8_t TMainWindow::ConfirmSaveChangedProblem(bool okCancelOnly) {
    if (!IsCurrentProblemChanged()) return 0;
    // A choice in the open problem-number box saves at once: the box was
    // opened after the question, so what changed since is kept unasked.
    const bool saveUnasked = IsProblemSelectorOpen();
    std::vector<TAnswer> buttons = okCancelOnly ? std::vector<TAnswer>{TAnswer::Ok, TAnswer::Cancel}
                                                : std::vector<TAnswer>{TAnswer::Yes, TAnswer::No, TAnswer::Cancel};
    const TAnswer a =
        saveUnasked ? TAnswer::Yes : m_pPort->Ask(this, Tr(texts::Question), Tr(texts::UnsavedChanges), buttons);
    if (a == TAnswer::Yes || a == TAnswer::Ok) {
        if (SaveProblemFileCommand()) return 0;
        m_pPort->ShowMessage(this, Tr(texts::Error), Tr(texts::SaveFailedInQuestion), TBoxKind::Warning);
        return 1;
    }
    if (a == TAnswer::Cancel) return 1;
    // No: the changes go; a new problem that was never saved goes with them.
    // An open description box closes first, or its text would outlive the revert.
    CloseDescriptionEditor(false);
    const bool dropped = m_session.RevertProblemChanges();
    UpdateMenuState();
    Repaint();
    return dropped ? -1 : 0;
}

// ------------------------------------------------------------------ files

void TMainWindow::NewProblemFileCommand() {
    if (!StopSearchesBeforeFileChange() || ConfirmSaveChangedProblem(false) != 0) return;
    const QString path = AskCollectionSavePath();
    if (path.isEmpty()) return;
    SetConfirmOverwritePrompt([this](const std::string& question) {
        return m_pPort->Ask(this, Tr(texts::Question), QString::fromStdString(question), {TAnswer::Yes, TAnswer::No}) ==
               TAnswer::Yes;
    });
    try {
        ConfirmOverwriteFile(path.toStdString(), this, 1);  // a declined replacement opens the file as it is
    } catch (...) {
        ShowError(QString::fromStdString(CurrentExceptionText()));
    }
    SetConfirmOverwritePrompt(nullptr);
    OpenProblemFile(path.toStdString(), false);
}

bool TMainWindow::StopSearchesBeforeFileChange() {
    // The searches and the regression test read the problems: they end
    // before the collection changes.
    if (!IsSolving() && !m_bRegressionRunning && !m_bRegressionRequested) return true;
    if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::SearchesWillStop), {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes)
        return false;
    if (!StopAllSearches()) {
        ShowInfo(Tr(texts::SearchPending));
        return false;
    }
    return true;
}

bool TMainWindow::ReadOtherProblemFile(TProblemCollection& other) {
    if (!StopSearchesBeforeFileChange()) return false;
    if (ConfirmSaveChangedProblem(false) != 0) return false;
    const QString path = m_pPort->AskOpenFile(this, QStringLiteral("CP Files (*.cp)"));
    if (path.isEmpty()) return false;
    // Problems may go or come back: no history entry and no move to redo
    // may name one, also when the file then cannot be read.
    m_session.ClearHistory();
    m_session.ClearTakenBackLists();
    try {
        // A file with a record that cannot be read is applied to nothing:
        // half a file would merge or remove the wrong set.
        const auto errors = LoadProblemFile(path.toStdString(), other);
        if (!errors.empty()) throw errors.front().Text();
    } catch (...) {
        m_pPort->ShowMessage(this, Tr(texts::ReadErrorCaption), QString::fromStdString(CurrentExceptionText()),
                             TBoxKind::Warning);
        return false;
    }
    return true;
}

void TMainWindow::MergeProblemFileCommand() {
    const uint32_t current = m_session.CurrentId();
    TProblemCollection other;
    if (!ReadOtherProblemFile(other)) return;
    TProblemCollection& open = m_session.Collection();
    const TMergeResult r = MergeProblems(open, other);
    const QString text = QString::fromStdString(FormatMergeSummary(r, open, Language()));
    if (r.m_setAppended.empty()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), text, TBoxKind::Information);
    } else if (m_pPort->Ask(this, Tr(texts::Question), text, {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes ||
               !SaveProblemFileCommand()) {
        // A save that failed has told why; the appended problems go, as
        // with No: left in the window, no change mark would keep them past
        // the close, while the user thinks they were written.
        UndoMerge(open, r);
    }
    m_session.ShowProblemById(current, false);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::RemoveProblemsInFileCommand() {
    const uint32_t current = m_session.CurrentId();
    TProblemCollection other;
    if (!ReadOtherProblemFile(other)) return;
    TProblemCollection& open = m_session.Collection();
    TRemoveResult r = RemoveProblemsPresentIn(open, other, current);
    const QString text = QString::fromStdString(FormatRemoveSummary(r, Language()));
    if (r.m_mapRemoved.empty()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), text, TBoxKind::Information);
    } else if (m_pPort->Ask(this, Tr(texts::Question), text, {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes &&
               SaveProblemFileCommand()) {
        for (auto& [id, p] : r.m_mapRemoved) p.Release();
    } else {
        // A failed save leaves the file with the problems: the window keeps
        // showing what the file holds.
        UndoRemove(open, r);
    }
    m_session.ShowProblemById(current, false);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::ImportTagNamesFromFile() {
    const QString path = m_pPort->AskOpenFile(this, QStringLiteral("CP Files (*.cp)"));
    if (path.isEmpty()) return;
    std::string bytes;
    try {
        if (platform::ReadRegularFile(path.toStdString(), kMaxListBytes, bytes)) throw std::string("refused");
    } catch (...) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::TagImportError), TBoxKind::Information);
        return;
    }
    for (const std::wstring& tag : ReadTagNamesFromFileText(bytes)) g_setKnownTagNames.insert(tag);
}

void TMainWindow::CheckFenListAgainstCollection(const std::filesystem::path& path) {
    std::string bytes;
    bool readable = true;
    try {
        readable = !platform::ReadRegularFile(path, kMaxListBytes, bytes);
    } catch (...) {
        readable = false;
    }
    if (!readable) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::FenErrorOpening) + QString::fromStdString(path.string()),
                             TBoxKind::Information);
        return;
    }
    const std::string output = FenListOutputPath(path.string());
    const QString question = QStringLiteral(
        "All the file will be searched for FEN codes and it will be verified if such positions are present in the "
        "current .cp file opened by the program.\n\nFEN codes of the positions that were not found will be written to "
        "file ") + QString::fromStdString(output);
    if (m_pPort->Ask(this, Tr(texts::Information), question, {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes) return;
    // Beside a solve, the solved problem's start board is the solve's to
    // move on: the index reads the copy taken when the solve began.
    const TFenListResult r = CheckFenList(bytes, ProblemsBesideTheRun());
    if (r.m_bExceptionCaught)
        m_pPort->ShowMessage(this, Tr(texts::Information), QStringLiteral("Exception has been caught."),
                             TBoxKind::Information);
    QString report;
    if (r.m_nFound == 0) {
        report = Tr(texts::NoFenFound);
    } else if (r.m_vMissing.empty()) {
        report = Tr(texts::AllFenPresent);
    } else {
        std::string text;
        for (const std::string& line : r.m_vMissing) text += line;
        try {
            platform::WriteFileAtomic(output, text);
        } catch (...) {
            m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::FenErrorOpening) + QString::fromStdString(output),
                                 TBoxKind::Information);
            return;
        }
        report = QString::number(r.m_nFound) + QStringLiteral(" FEN code(s) found.\n\n") +
                 QString::number(r.m_vMissing.size()) +
                 QStringLiteral(" of them were not found in the current .cp file opened in program window.\n\n") +
                 QStringLiteral("List of these FEN codes saved to file ") + QString::fromStdString(output);
    }
    m_pPort->ShowMessage(this, Tr(texts::Information), report, TBoxKind::Information);
}

// ------------------------------------------------------------------ clipboard

void TMainWindow::CopyProblemAsText(bool withVariants, bool withTags) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    TChessboard* shown = m_session.DisplayedBoard();
    if (!m_session.IsAtStart()) {
        if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::NotStartPosition), {TAnswer::Ok, TAnswer::Cancel}) !=
            TAnswer::Ok)
            return;
        if (IsReinterpretedIndependently(*shown, *p->GetRootBoard()) &&
            m_pPort->Ask(this, Tr(texts::Question), Tr(texts::ReinterpretedPosition), {TAnswer::Ok, TAnswer::Cancel}) !=
                TAnswer::Ok)
            return;
    }
    // The problem text names the position it is written for: the start
    // position is the problem's own record, a later one the line's.
    TChessboard position = *shown;
    position.m_pProblem = p;
    std::string text;
    ProblemToText(m_session.IsAtStart() ? p->GetRootBoard() : &position, text, withVariants, 1, withTags);
    QGuiApplication::clipboard()->setText(QString::number(p->m_nId) + QStringLiteral(" ") + QString::fromStdString(text));
}

void TMainWindow::CopyFENToClipboard(bool boardOnly) {
    std::string fen;
    GetFEN(m_session.DisplayedBoard(), fen, boardOnly);
    QGuiApplication::clipboard()->setText(QString::fromStdString(fen));
}

bool TMainWindow::CopyMovesMadeToClipboard(bool shortNotation) {
    if (IsSolving()) return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatMovesMade(*m_session.DisplayedBoard(), shortNotation)));
    return true;
}

void TMainWindow::CopyVariantsToClipboard(bool shortNotation) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    bool comments = false;
    for (const auto& [name, v] : p->m_mapVariants)
        for (const TVariantMove& m : v.m_vMoves) comments = comments || !m.m_wsComment.empty();
    if (comments) {
        const TAnswer a = m_pPort->Ask(this, Tr(texts::Question), Tr(texts::IncludeComments),
                                       {TAnswer::Yes, TAnswer::No, TAnswer::Cancel});
        if (a == TAnswer::Cancel) return;
        comments = a == TAnswer::Yes;
    }
    const TChessboard* start = nullptr;
    if (!IsSolving()) {
        m_session.TakeBackAllMoves(false);
        start = m_session.DisplayedBoard();
    }
    const std::string text = FormatVariantsAsText(*p, comments, start, shortNotation);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    UpdateMenuState();
    Repaint();
}

void TMainWindow::PasteFromClipboard(bool mirrored) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    // A main-variant run goes on from the start position between its searches too.
    if (IsSolving() || IsAnimatingVariant() || m_nShowMainVariantState != 0) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::AnalysisPending), TBoxKind::Information);
        return;
    }
    if (m_session.IsSetupMode()) {
        std::string ignored;
        m_session.LeaveSetupMode(ignored);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const std::string text = data && data->hasText() ? TrimString(data->text().trimmed().toStdString()) : std::string();
    const QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (text.empty() && image.isNull()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::ClipboardFailed), TBoxKind::Information);
        return;
    }
    if (!text.empty() && m_session.PlayMoveText(StripMoveNumbers(text))) {
        UpdateMenuState();
        Repaint();
        AskTablebaseAboutShownPosition();
        return;
    }
    // A paste that fails gives the moves to redo back.
    const TTakenBackList takenBack = m_session.TakenBackMoves();
    m_session.TakeBackAllMoves(true);
    m_session.PushUndoSnapshot(true);
    bool fenNote = false;
    bool squaresOnly = true;  // a FEN, an id or a picture: the squares alone
    std::wstring description;
    try {
        TChessboard* root = p->GetRootBoard();
        if (!text.empty()) {
            TChessboard board(false);
            bool castlingNote = false, epNote = false;
            TChessboardId id;
            uint8_t squares[64];
            if (ReadFEN(&board, text, castlingNote, epNote)) {
                fenNote = castlingNote || epNote;
                std::memcpy(root->m_aBoard, board.m_aBoard, 64);
            } else if (text.size() < 64 && id.FromAlphanum6(text.c_str()) && (id.Decode(squares), true)) {
                std::memcpy(root->m_aBoard, squares, 64);
            } else {
                const TChessboard before = *root;  // a definition that fails part-way
                try {
                    ParseProblemDefinition(root, description, DropLeadingProblemNumber(text), 1);
                    squaresOnly = false;
                } catch (...) {
                    // A heading copied from an outside source sets the
                    // stipulation, description and tag; the squares stay.
                    const TProblemListing listing = ParseProblemListingText(text);
                    if (!listing.m_bRecognised) throw;
                    *root = before;
                    ApplyProblemListing(*p, listing);
                    squaresOnly = false;
                    description.clear();
                }
            }
        } else {
            TDiagramRecognizer recognizer;
            if (image.width() > TDiagramRecognizer::kMaxSide || image.height() > TDiagramRecognizer::kMaxSide)
                throw std::string(SelectLanguageText(texts::ImageFormat));
            const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            std::vector<uint32_t> pixels(size_t(rgb.width()) * size_t(rgb.height()));
            for (int y = 0; y < rgb.height(); ++y)
                std::memcpy(&pixels[size_t(y) * rgb.width()], rgb.constScanLine(y), size_t(rgb.width()) * 4);
            if (!recognizer.Recognize(rgb.width(), rgb.height(), pixels.data(), false))
                throw std::string(SelectLanguageText(texts::ImageNotRecognised));
            std::memcpy(root->m_aBoard, recognizer.m_aSquares, 64);
        }
        if (mirrored) {
            // The mirror moves the kings off their castling squares.
            const uint8_t denied = squaresOnly ? 0 : p->m_byCastlingDenied;  // new squares deny nothing
            if ((PositionalCastlingRights(root->m_aBoard) & ~denied) != 0)
                m_pPort->ShowMessage(this, Tr(texts::Information),
                                     Tr(text.empty() ? texts::MirrorCastlingNotePicture : texts::MirrorCastlingNote),
                                     TBoxKind::Information);
            for (int r = 0; r < 8; ++r)
                for (int f = 0; f < 4; ++f) std::swap(root->m_aBoard[r * 8 + f], root->m_aBoard[r * 8 + 7 - f]);
            if (!p->m_mapVariants.empty() && !p->m_mapVariants.MirrorFiles())
                m_pPort->ShowMessage(this, Tr(texts::Information),
                                     Tr(text.empty() ? texts::MirrorVariantsNotePicture : texts::MirrorVariantsNote),
                                     TBoxKind::Information);
        }
        // New squares make a new start position (a problem text set its own,
        // castling and en passant included). It must be one a task can start
        // from; otherwise the problem goes back to what it was.
        if (squaresOnly || mirrored) p->SetStartPosition(*root);
        SetTaskDepthAndValidate(p->GetRootBoard(), p->m_shPlies, true);
        if (!description.empty() || mirrored) {
            std::wstring& d = p->m_wsDescription;
            if (!description.empty()) d = description;
            if (mirrored && !description.empty()) d = d.rfind(L"Mirror: ", 0) == 0 ? d.substr(8) : L"Mirror: " + d;
        }
    } catch (...) {
        const QString error = QString::fromStdString(CurrentExceptionText());
        m_session.PopUndoSnapshot(true);
        m_session.SetTakenBackMoves(takenBack);
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::PasteFailedPrefix) + error, TBoxKind::Warning);
        UpdateMenuState();
        Repaint();
        return;
    }
    // The paste is one undo step and an unsaved change: showing the new
    // position must keep both (showing the problem afresh would drop them).
    m_session.ShowStartPosition();
    // The mirrored variants are played onto the board again (the setting).
    if (mirrored) m_session.ShowMainVariantIfWanted();
    ShowPrecalculatedMateInfo();
    UpdateMenuState();
    Repaint();
    AskTablebaseAboutShownPosition();
    if (fenNote) m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::FenNoteStandardWay), TBoxKind::Information);
}

// ------------------------------------------------------------------ position edits

void TMainWindow::EditStartPositionCommand(int edit) {
    if (m_session.CurrentProblem() == nullptr) return;
    // A main-variant run is locked between its searches too: the next one
    // goes on from the position shown.
    if (IsSolving() || IsAnimatingVariant() || m_nShowMainVariantState != 0) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::PositionLocked), TBoxKind::Information);
        return;
    }
    if (!m_session.IsAtStart() &&
        m_pPort->Ask(this, Tr(texts::Question), Tr(texts::StartPositionEdit), {TAnswer::Ok, TAnswer::Cancel}) != TAnswer::Ok)
        return;
    m_session.EditStartPosition([edit](TChessProblem& p) {
        if (edit == 'R') MakeRotatedCopy(p);
        else if (edit == 'S') MakeColourSwappedCopy(p);
        else MakeShiftedCopy(p, edit);
    });
    UpdateMenuState();
    Repaint();
}

QString TMainWindow::OpenInOutsideDatabase(char database) {
    const std::string host = database == 'Y' ? ProgramOptions().YacpdbHost : ProgramOptions().PdbHost;
    const QString url = QString::fromStdString(OutsideDatabaseUrl(*m_session.DisplayedBoard(), database, host));
    // Only a web address goes out, through Qt's URL handling (never a shell).
    if (!url.isEmpty()) m_pPort->OpenUrl(QUrl(url, QUrl::StrictMode));
    return url;
}

// ------------------------------------------------------------------ find

void TMainWindow::FindProblemCommand() {
    QStringList tags;
    for (const std::wstring& t : g_setKnownTagNames) tags << QString::fromStdWString(t);
    while (true) {
        if (!m_pPort->EditFindCriteria(this, m_findCriteria, tags)) return;
        const std::string fault = ValidateFindCriteria(m_findCriteria);
        if (fault.empty()) break;
        m_pPort->ShowMessage(this, Tr(texts::Information), QString::fromStdString(fault), TBoxKind::Information);
    }
    if (m_findCriteria.m_nHeuristicsMask != 0 || m_findCriteria.m_bForcedSafeModeOnly) {
        if (IsBusy()) {
            m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::HeuristicsPending), TBoxKind::Information);
            return;
        }
        if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::HeuristicsSlow), {TAnswer::Ok, TAnswer::Cancel}) != TAnswer::Ok)
            return;
    }
    TFindCriteria c = m_findCriteria;
    // A name that reads as a FEN once trimmed is taken as the FEN.
    const std::string trimmed = TrimString(WideToUtf8(c.m_wsName));
    if (!trimmed.empty() && IsValidFEN(trimmed)) c.m_wsName = Utf8ToWide(trimmed);
    if (!IsBusy()) return StartProblemSearchRun(c);
    // Another run holds the run slot (only a search without heuristics gets
    // here): this one reads texts and boards only and is told at once, on a
    // copy that takes a solved problem's board as it was before the solve.
    TSearchHooks hooks;
    hooks.m_nCurrentId = m_session.CurrentId();
    hooks.m_LogFolder = std::filesystem::current_path();
    try {
        SearchProblems(ProblemsBesideTheRun(), c, hooks, m_findResults);
    } catch (const std::regex_error& e) {
        m_findResults.m_wsError = (Tr(texts::IllegalExpression) + QString::fromUtf8(e.what())).toStdWString();
    } catch (...) {
        m_findResults.m_wsError = Tr(texts::SearchFailed).toStdWString();
    }
    UpdateMenuState();
    ShowFindResults(true, false, false);
}

void TMainWindow::ForgetFoundProblemsGone(TFindResults& r) {
    // A remove or a dropped new problem takes problems out after the search:
    // F3 would aim at a problem that is not there and count it.
    const auto& problems = m_session.Collection().m_mapProblems;
    const size_t before = r.m_setIds.size();
    std::erase_if(r.m_setIds, [&](int32_t id) { return id < 0 || !problems.contains(uint32_t(id)); });
    if (r.m_setIds.size() == before || r.m_setIds.empty()) return;
    const auto current = r.m_setIds.find(static_cast<int32_t>(m_session.CurrentId()));
    r.m_nIndex = current != r.m_setIds.end() ? uint64_t(std::distance(r.m_setIds.begin(), current))
                                             : std::min<uint64_t>(r.m_nIndex, r.m_setIds.size() - 1);
}

bool TMainWindow::ShowFindResults(bool first, bool previous, bool noSimilarNote) {
    const TNavigationGuard navigation(m_bNavigating);
    if (!navigation.Held()) return false;
    TFindResults& r = m_findResults;
    if (!r.m_wsError.empty()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), QString::fromStdWString(r.m_wsError), TBoxKind::Information);
        return false;
    }
    if (r.m_bySimilar == 1 && !noSimilarNote) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::OnlySimilarFound), TBoxKind::Information);
        r.m_bySimilar = 2;
    }
    ForgetFoundProblemsGone(r);
    const std::optional<uint32_t> target = ChooseFindTarget(r, m_session.CurrentId(), first, previous);
    if (!target || !LeaveSolvedProblem()) {
        if (!target) {
            SetStatusText(QString());
            QString text = Tr(texts::NoProblemFound);
            if (!r.m_vCriteria.empty()) {
                text += QStringLiteral("\n\n");
                for (const std::wstring& c : r.m_vCriteria) text += QString::fromStdWString(c) + QStringLiteral("\n");
            }
            m_pPort->ShowMessage(this, Tr(texts::Information), text, TBoxKind::Information);
        }
        return false;
    }
    const size_t count = r.m_setIds.size();
    QString status;
    if (first) {
        status = Tr(r.m_bySimilar ? texts::FoundSimilar : texts::FoundMatching) + QString::number(count);
        if (count > 1) status += Tr(texts::UseF3);
    } else {
        status = Tr(texts::ProblemOf) + QString::number(r.m_nIndex + 1) + Tr(texts::OfWord) + QString::number(count) +
                 Tr(texts::ThatMatch);
    }
    // As every move to another problem: the description box, the unsaved
    // changes and the memory of the problem left. False after -1 too: a
    // dropped new problem, the last one is shown.
    if (!LeaveCurrentProblem()) return false;
    m_session.ShowProblemById(*target, true);
    SetStatusText(status);
    UpdateMenuState();
    Repaint();
    return true;
}

TProblemCollection TMainWindow::ProblemsBesideTheRun() {
    return CopyProblemsForSearch(m_session.Collection(), m_pRun ? m_pRun->m_pDefinition.get() : nullptr);
}

void TMainWindow::FindSimilarPositions() {
    std::string fen;
    GetFEN(m_session.DisplayedBoard(), fen, true);
    TFindCriteria c;
    c.m_wsName = Utf8ToWide(fen);
    c.m_bSimilarOnly = true;
    try {
        SearchProblems(ProblemsBesideTheRun(), c, TSearchHooks{}, m_findResults);
    } catch (...) {
        // nothing found is told by the results
    }
    ShowFindResults(true, false, true);
}

// ------------------------------------------------------------------ tags

void TMainWindow::TagCommand(bool remove) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsSolving()) return;
    QStringList items;
    for (const std::wstring& t : g_setKnownTagNames)
        if ((p->m_setTags.count(t) != 0) == remove) items << QString::fromStdWString(t);
    if (remove && items.isEmpty()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::NoTagsToRemove), TBoxKind::Information);
        return;
    }
    while (true) {
        const QString typed = m_pPort->AskText(this, Tr(texts::Question), Tr(remove ? texts::TagBoxRemove : texts::TagBoxAdd),
                                               items, QString());
        if (typed.isNull()) return;
        const std::wstring tag = typed.left(511).toStdWString();
        const bool known = g_setKnownTagNames.count(tag) != 0;
        if (remove && !known) {
            m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::TagNotInList), TBoxKind::Information);
            continue;
        }
        if (!remove && known) {
            m_session.EditProblem([&](TChessProblem& q) { q.m_setTags.insert(tag); });
            break;
        }
        const QString question = Tr(remove ? texts::RemoveTagQuestion : texts::NewTagQuestion) + typed;
        if (m_pPort->Ask(this, Tr(texts::Question), question, {TAnswer::Ok, TAnswer::Cancel}) != TAnswer::Ok) continue;
        m_session.EditProblem([&](TChessProblem& q) {
            if (remove) q.m_setTags.erase(tag);
            else q.m_setTags.insert(tag);
        });
        if (remove) {
            bool used = false;
            for (const auto& [id, q] : m_session.Collection().m_mapProblems) used = used || q.m_setTags.count(tag);
            if (!used) g_setKnownTagNames.erase(tag);
        } else {
            g_setKnownTagNames.insert(tag);
        }
        break;
    }
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ problem type

void TMainWindow::SetProblemTypeCommand(uint8_t type) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsBusy()) return;
    if (m_session.SetProblemType(type)) {
        // Positions searched and registers loaded for the old stipulation go.
        if (p->m_TemporaryRegister) p->TemporaryRegister().Clear(0, false);
        GetGlobalRegisterCache().UnloadAll(false);
    }
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ variants

void TMainWindow::SaveMovesAsVariant(bool mainVariant) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsSolving()) return;
    const std::wstring mainName = MainVariantName(Language());
    // The name box stays open until a name is stored or it is cancelled:
    // an equal variant already there, or No to the overwrite, asks again.
    while (true) {
        std::wstring name = mainName;
        if (!mainVariant) {
            QStringList items{QString::fromStdWString(mainName)};
            for (const auto& [n, v] : p->m_mapVariants)
                if (n != mainName) items << QString::fromStdWString(n);
            const QString typed = m_pPort->AskText(this, Tr(texts::Question), Tr(texts::VariantPrompt), items, QString());
            if (typed.isNull()) return;
            name = CleanVariantName(typed.left(511).toStdWString(), false);
            if (name.empty()) continue;
        }
        TVariant variant;
        variant.m_wsName = name;
        CollectMadeMovesIntoVariant(*p, *m_session.DisplayedBoard(), m_session.TakenBackMoves(), variant);
        if (variant.m_vMoves.empty()) return;
        bool store = true;
        auto it = p->m_mapVariants.find(name);
        if (it != p->m_mapVariants.end()) {
            if (it->second.Equals(variant)) {
                store = false;
            } else {
                const QString question = Tr(texts::OverwriteStart) + Quoted(name) + Tr(texts::OverwriteEnd);
                store = m_pPort->Ask(this, Tr(texts::Question), question, {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes;
            }
        }
        if (store) {
            m_session.EditProblem([&](TChessProblem& q) { q.m_mapVariants[name] = variant; });
            UpdateMenuState();
            Repaint();
            return;
        }
        if (mainVariant) return;
    }
}

void TMainWindow::ShowVariantCommand(bool mainVariant, bool animate) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsSolving() || IsAnimatingVariant()) return;
    const TVariant* variant = nullptr;
    if (mainVariant) {
        variant = GetMainVariant(*p);
    } else {
        QStringList items;
        for (const auto& [n, v] : p->m_mapVariants) items << QString::fromStdWString(n);
        const QString typed = m_pPort->AskText(this, Tr(texts::Question), Tr(texts::VariantPrompt), items, QString());
        if (typed.isNull()) return;
        auto it = p->m_mapVariants.find(CleanVariantName(typed.toStdWString(), false));
        if (it != p->m_mapVariants.end()) variant = &it->second;
    }
    if (variant == nullptr) return;
    SetStatusText(QString());  // a playback starts with a clean status line and no progress
    const TBoardSession::TVariantPlayResult r = m_session.PlayVariant(*variant, true);
    if (r.m_result == TBoardSession::TVariantPlay::InvalidMove) {
        m_pPort->ShowMessage(this, Tr(texts::Information),
                             Tr(texts::InvalidMoveStart) + QString::fromStdString(r.m_sMoveText) + Tr(texts::InvalidMoveEnd),
                             TBoxKind::Information);
    } else if (r.m_result == TBoardSession::TVariantPlay::TooLong) {
        SetStatusText(Tr(texts::TooLongStart) + QString::number((variant->m_vMoves.size() + 1) / 2) + Tr(texts::TooLongEnd));
    } else if (animate) {
        // Move by move from the start position, the taken-back list as script.
        m_nPresentationState = 1;
        m_nAnimatedProblem = p->m_nId;
        m_animationTimer.start(m_nMovePauseMs);
    }
    UpdateMenuState();
    Repaint();
}

void TMainWindow::StopVariantAnimation() {
    m_animationTimer.stop();
    m_nPresentationState = 0;
    UpdateMenuState();
    Repaint();
}

void TMainWindow::RemoveVariantCommand() {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsSolving()) return;
    QStringList items;
    for (const auto& [n, v] : p->m_mapVariants) items << QString::fromStdWString(n);
    const QString typed = m_pPort->AskText(this, Tr(texts::Question), Tr(texts::VariantPrompt), items, QString());
    if (typed.isNull()) return;
    std::wstring name = CleanVariantName(typed.toStdWString(), false);
    if (!p->m_mapVariants.count(name)) name = CleanVariantName(typed.toStdWString(), true);
    if (!p->m_mapVariants.count(name)) {
        m_pPort->ShowMessage(this, Tr(texts::Information), QStringLiteral("An error occurred"), TBoxKind::Information);
        return;
    }
    if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::RemoveVariantStart) + Quoted(name) + QStringLiteral("?"),
                     {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes)
        m_session.EditProblem([&](TChessProblem& q) { q.m_mapVariants.erase(name); });
    UpdateMenuState();
    Repaint();
}

void TMainWindow::RenameVariantCommand() {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsSolving()) return;
    // The variant the moves on the board follow furthest.
    const TVariant* target = nullptr;
    FindVariantContainingLine(*p, *m_session.DisplayedBoard(), m_session.TakenBackMoves(), &target);
    if (target == nullptr) return;
    const std::wstring old = target->m_wsName;
    const QString typed = m_pPort->AskText(this, Tr(texts::Question), Tr(texts::VariantPrompt), {},
                                           QString::fromStdWString(old));
    if (typed.isNull()) return;
    const std::wstring name = CleanVariantName(typed.left(511).toStdWString(), false);
    if (name.empty() || name == old) return;
    if (p->m_mapVariants.count(name)) {
        m_pPort->ShowMessage(this, Tr(texts::Information),
                             Tr(texts::RenameRefusedStart) + Quoted(old) + Tr(texts::RenameRefusedMiddle) + Quoted(name) +
                                 Tr(texts::RenameRefusedEnd),
                             TBoxKind::Information);
        return;
    }
    m_session.EditProblem([&](TChessProblem& q) {
        TVariant v = q.m_mapVariants.at(old);
        v.m_wsName = name;
        q.m_mapVariants.erase(old);
        q.m_mapVariants[name] = std::move(v);
    });
    UpdateMenuState();
    Repaint();
}

bool TMainWindow::CommentTarget(int k, std::wstring** comment) {
    TChessProblem* p = m_session.CurrentProblem();
    const TChessboard* shown = m_session.DisplayedBoard();
    if (p == nullptr || k < 0) return false;
    const uint16_t m = CountMainVariantMovesPlayed(*p, *shown, m_session.TakenBackMoves());
    const TVariant* other = nullptr;
    const uint16_t v = FindVariantContainingLine(*p, *shown, m_session.TakenBackMoves(), &other);
    TVariant* target = nullptr;
    if (k < m) target = const_cast<TVariant*>(GetMainVariant(*p));
    else if (k < v) target = const_cast<TVariant*>(other);
    if (target == nullptr || size_t(k) >= target->m_vMoves.size()) return false;
    *comment = &target->m_vMoves[size_t(k)].m_wsComment;
    return true;
}

void TMainWindow::EditLastMoveComment() { EditMoveComment(-1); }

void TMainWindow::EditMoveComment(int halfMove) {
    if (m_session.CurrentProblem() == nullptr || IsSolving()) return;
    const int made = m_session.MovesMade();
    const int k = halfMove < 0 ? made - 1 : halfMove;
    // Only a move on the list: played, or taken back and waiting for replay.
    if (k < 0 || k >= made + static_cast<int>(m_session.TakenBackMoves().size())) return;
    std::wstring* comment = nullptr;
    if (!CommentTarget(k, &comment)) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::CommentRefused), TBoxKind::Information);
        return;
    }
    const QString typed = m_pPort->AskText(this, Tr(texts::Question), QString(), {}, QString::fromStdWString(*comment));
    if (typed.isNull()) return;
    // A comment is written in brackets in the file: a "]" would end it early.
    std::wstring text = typed.toStdWString();
    const bool hadBracket = text.find(L']') != std::wstring::npos;
    std::erase(text, L']');
    if (text != *comment) {
        m_session.PushUndoSnapshot(true);
        CommentTarget(k, &comment);  // the snapshot copied the variants: find the move again
        *comment = text;
    }
    if (hadBracket) m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::CommentNoBracket), TBoxKind::Information);
    UpdateMenuState();
    Repaint();
}
