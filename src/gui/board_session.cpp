/*
 * Holds the state behind the board window: it keeps one current problem, a play root copied from
 * that problem's start board, and a pointer to the position being shown. Moves are made as child
 * boards of the play root and linked by parent pointers, so showing, taking back and listing moves
 * is a matter of moving or walking that pointer. Edits go the other way: an undo snapshot is
 * pushed, the problem's own record is changed, and the play root is copied again. A second
 * snapshot, taken when a problem is shown or created, serves the test for unsaved changes and the
 * revert. Taken-back moves are kept per problem id, so the current id must be right before that
 * list is touched.
 */
#include "gui/board_session.h"

#include <algorithm>

#include "board/chess_exception.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/variant_map_equality.h"
#include "gui/gui_log.h"
#include "gui/register_lookup.h"
#include "gui/window_texts.h"
#include "problems/mate_kinds.h"
#include "problems/move_notation.h"
#include "problems/program_options.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/special_heuristics.h"
#include "problems/position_text.h"
#include "problems/predefined_indications.h"
#include "problems/text_encoding.h"
#include "problems/theme_tags.h"
#include "stores/registers/temporary_register.h"

namespace {

// The indications the problem's text gives: those a run adds from the
// built-in tables or from a variant are no edit (the file never holds them).
TMoveIndications OwnSortIndications(const TMoveIndications& all) {
    // An entry for a move number arises only when an item passes the filter, so a number holding
    // nothing but added indications leaves no empty list behind. AreSortIndicationsChanged relies
    // on this when it compares the sizes of two such maps.
    TMoveIndications own;
    for (const auto& [number, items] : all)
        for (const TSortIndication& s : items)
            if (s.m_pLine == nullptr && !s.m_bBuiltIn) own[number].push_back(s);
    return own;
}

// Leaves out m_pLine and m_bBuiltIn, since both sides have passed OwnSortIndications and agree on
// them. A new field that a user can edit must be added here, or a change to it goes unnoticed.
bool SameSortIndication(const TSortIndication& a, const TSortIndication& b) {
    return a.m_byPiece == b.m_byPiece && a.m_byFromSquare == b.m_byFromSquare && a.m_byToSquare == b.m_byToSquare &&
           a.m_chCapture == b.m_chCapture && a.m_byCheckLevel == b.m_byCheckLevel &&
           a.m_byPromotionKind == b.m_byPromotionKind && a.m_shMoveNumber == b.m_shMoveNumber &&
           a.m_bLoose == b.m_bLoose && a.m_bSafe == b.m_bSafe && a.m_bNeedEarlier == b.m_bNeedEarlier &&
           a.m_sRowPattern == b.m_sRowPattern;
}

// Black to move, not in check, without a legal move.
bool IsBlackStalemated(TChessboard& board) {
    // A checker of -1 means no check. With a check given, the position is at most a mate and the
    // move generation is skipped.
    if (board.m_chBlackChecker != -1) return false;
    TMove moves[MAX_MOVES];
    return CollectLegalMoves(board, moves) == 0;
}

}  // namespace

// Works on the caller's board and does not put m_nHeuristics and m_nHeurParams back: PlayMove
// shows the same board afterwards with these values. An empty result tells WhiteMoveStatus to go
// on with the kind of mate.
std::string WhiteMoveThreatStatus(TChessboard& after) {
    if (IsBlackStalemated(after)) return "Stalemate";
    // The threats are those of the position itself, without heuristics.
    after.m_nHeuristics = 0;
    // Must follow the reset of m_nHeuristics, so that the parameters are computed for a board
    // without heuristics before the replies are collected.
    after.m_nHeurParams = ComputeHeurParams(after);
    TMatingMovesMap threats;
    std::string text;
    CollectRepliesMatedWithin(after, 7, threats);
    FormatThreatsText(text, threats, false, ProgramOptions().LanguageId);
    return text;
}

// The stalemate or threat text wins; the kind of mate is looked at only when that text is empty,
// or at once when directMate is false. For MATE_KIND_NONE the no-mate text replaces whatever stood
// in `text`.
std::string WhiteMoveStatus(TChessboard& after, bool directMate) {
    std::string text = directMate ? WhiteMoveThreatStatus(after) : std::string();
    if (!text.empty()) return text;
    const uint8_t kind = GetCheckmateKind(after, true);
    text += GetModelIdealMateText(kind);
    if (kind == MATE_KIND_NONE) text = NoMateText(after, ProgramOptions().LanguageId);
    return text;
}

// Asks three sources in turn and returns at the first answer: the global register, a direct test
// for mate in one, then the problem's temporary register. The order matters, since the first two
// speak of the position itself and the last only of what a search stored under given heuristics
// and half-moves.
std::string AfterBlackMoveStatus(TChessboard& after, int language, TAggregatedTemporaryChessboardRegister* reg) {
    static const TText kNoMate{"Brak mata w tej pozycji", "No mate in this position", "Немає мату в цій позиції"};
    static const TText kMateIn{"#%d w bieżącej pozycji", "#%d in current position", "#%d у поточній позиції"};
    const auto mateIn = [&](int moves) {
        std::string t = SelectLanguageText(kMateIn, language);
        // Each translation must contain "%d": without it find returns npos and replace throws.
        return t.replace(t.find("%d"), 2, std::to_string(moves));
    };
    // What the precalculated data know of a small position (or one of the
    // single-queen-mate pattern), else a mate in one.
    int men = 0;
    for (uint8_t piece : after.m_aBoard) men += piece != NO_PIECE;
    const bool pattern = after.m_pSearchContext != nullptr && (after.m_nHeuristics & SH_SINGLEQUEENMATE) != 0;
    // The men counted include both kings. A position with castling or en passant rights skips the
    // lookup, whatever its size.
    if ((men <= 7 || pattern) && after.HasNoCastlingOrEnPassantRights()) {
        const uint16_t v = LookUpGlobalRegisterMate(after);
        if (v == 0) return SelectLanguageText(kNoMate, language);
        // The value counts half-moves: 1 gives 1 / 2 + 1 = #1, and 5 gives 5 / 2 + 1 = #3.
        if (v < 0x8000) return mateIn(v / 2 + 1);
        // Values from 0x8000 to 0xFFFE end the search for an answer with an empty text; only
        // 0xFFFF lets the later sources be asked.
        if (v != 0xFFFF) return std::string();
    }
    if (IsMateInOne(after)) return mateIn(1);
    // What a search of the problem stored for the position. Without a
    // register nothing can be stored.
    if (reg == nullptr) return std::string();
    static const TText kTempNoMate{"Rej.tymcz.: brak mata w bieżącej pozycji przy zadanym warunku (#%d)",
                                   "Temp.reg.: no mate in the current position with the given stipulaton (#%d)",
                                   "Тимч.реєстр: немає мату в поточній позиції за заданою умовою (#%d)"};
    static const TText kTempMate{"Rej.tymcz.: #%d (lub mniej) w bieżącej pozycji", "Temp.reg.: #%d (or less) in the current position",
                                 "Тимч.реєстр: #%d (або менше) у поточній позиції"};
    const auto withNumber = [&](const TText& t, int n) {
        std::string text = SelectLanguageText(t, language);
        return text.replace(text.find("%d"), 2, std::to_string(n));
    };
    const uint32_t heuristics = after.m_nHeuristics, params = after.m_nHeurParams;
    int length = -1;
    // First asks whether a mate is stored at all, then for its shortest length. When no length of
    // at least 1 comes back, 601 stands in, which the line below shows as 601 / 2 + 1 = #301 (or
    // less).
    if (reg->Find(601, after, heuristics, params) == RegisterAnswer::kMate) {
        length = reg->FindShortestMate(599, after, heuristics, params);
        if (length < 1) length = 601;
    }
    if (length >= 1) return withNumber(kTempMate, length / 2 + 1);
    // A stored "no mate" is asked for exactly the half-moves left on this board, and the text
    // names that limit in moves: 5 half-moves left give (5 + 1) / 2 = #3.
    if (reg->Find(after.m_shPliesLeft, after, heuristics, params) == RegisterAnswer::kNoMate)
        return withNumber(kTempNoMate, (after.m_shPliesLeft + 1) / 2);
    return std::string();
}

TBoardSession::TBoardSession() = default;

// The play root's context belongs to the session and is released once, here. That is why
// ResetPlayRoot carries the same pointer across every copy of a start board.
TBoardSession::~TBoardSession() { FreeSearchContext(m_playRoot); }

// Returns nullptr when the current id is not in the collection, as before the first problem is
// shown. The pointer leads into a std::map: adding other problems leaves it valid, erasing this
// one or replacing the collection does not.
TChessProblem* TBoardSession::CurrentProblem() {
    auto it = m_collection.m_mapProblems.find(m_nCurrentId);
    return it == m_collection.m_mapProblems.end() ? nullptr : &it->second;
}

// Copies the current problem's start board afresh and shows it. The line of moves played so far is
// dropped without reaching the taken-back list, so callers that want to keep it for redo call
// TakeBackAllMoves first. Without a problem or a root board nothing changes, not even the shown
// position.
void TBoardSession::ResetPlayRoot() {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr || !p->m_pRootBoard) return;
    TSearchContext* context = m_playRoot.m_pSearchContext;
    m_playRoot = *p->m_pRootBoard;  // the play root keeps its own context
    m_playRoot.m_pSearchContext = context;
    AttachSolveRun(m_playRoot);
    m_pDisplayed = &m_playRoot;
}

void TBoardSession::RebuildTagNameSet() {
    g_setKnownTagNames.clear();
    for (const auto& [id, p] : m_collection.m_mapProblems) g_setKnownTagNames.insert(p.m_setTags.begin(), p.m_setTags.end());
}

// The lists keyed by problem id are emptied because the new collection may use the same ids for
// other problems.
void TBoardSession::AssignCollection(TProblemCollection&& collection) {
    m_collection = std::move(collection);
    RebuildTagNameSet();
    m_mapTakenBack.clear();
    m_mapGameMovesMade.clear();
    m_undo.clear();
    m_redo.clear();
    m_vViewed.clear();
    m_nViewedIndex = -1;
    // Set to 0 so that ShowProblemById does not take a new problem with the old id for the one
    // being left, and store the old line of moves under it.
    m_nCurrentId = 0;
    if (m_collection.m_mapProblems.empty()) {
        NewProblem();
        SnapshotProblemState(true);
    } else {
        ShowProblemById(m_collection.m_mapProblems.begin()->first, true);
    }
    // Has to come last, since ShowProblemById switches set-up mode off.
    m_bSetupModeOff = false;  // the window starts in set-up mode
}

// Leaves the old problem, switches the id, then builds up the state of the new one; an unknown id
// returns false before anything is touched. For a game the moves are replayed from its taken-back
// list; for other problems the main variant may be laid on that list instead.
bool TBoardSession::ShowProblemById(uint32_t id, bool recordHistory) {
    if (m_collection.m_mapProblems.count(id) == 0) return false;
    // A game left keeps its moves for the next visit, on its redo list.
    if (const TChessProblem* left = CurrentProblem(); left != nullptr && left->m_byType == PROBLEM_GAME && !IsAtStart()) {
        // The count must be read before the moves are taken back, which brings it to 0. Both steps
        // need the old m_nCurrentId, because the taken-back list is found through it.
        m_mapGameMovesMade[m_nCurrentId] = MovesMade();
        TakeBackAllMoves(false);
    }
    m_nCurrentId = id;
    // The undo steps belong to the problem they were made on.
    m_undo.clear();
    m_redo.clear();
    m_bSetupModeOff = true;
    ResetPlayRoot();
    SnapshotProblemState(false);
    if (recordHistory) PushViewedProblem(id);
    const auto game = m_mapGameMovesMade.find(id);
    if (game != m_mapGameMovesMade.end()) {
        std::string error;
        // Replays as many moves as were made when the game was left, for instance 3 calls of
        // RedoMove for a count of 3. It stops early at a move that no longer fits, and the error
        // text is dropped.
        for (int k = game->second; k > 0 && RedoMove(error);) --k;
        m_mapGameMovesMade.erase(game);
    } else {
        ShowMainVariantIfWanted();
    }
    // Called once the position, history and redo list are settled. For a new problem
    // ShowNewProblem turns set-up mode on only after this call has returned.
    if (m_fnProblemShown) m_fnProblemShown();
    return true;
}

void TBoardSession::ShowStartPosition() {
    m_bSetupModeOff = true;
    ResetPlayRoot();
}

// Only the sign of `step` counts, and each call moves by one problem in id order. With ids 1, 4
// and 7, going back from 1 shows 7, but going forward from 7 returns false and changes nothing.
// When the current id is unknown the first problem is shown.
bool TBoardSession::NavigateProblems(int step) {
    auto& map = m_collection.m_mapProblems;
    if (map.empty()) return false;
    auto it = map.find(m_nCurrentId);
    if (it == map.end()) return ShowProblemById(map.begin()->first, true);
    if (step < 0) {
        it = it == map.begin() ? std::prev(map.end()) : std::prev(it);
    } else {
        if (std::next(it) == map.end()) return false;  // the window offers a new problem
        ++it;
    }
    return ShowProblemById(it->first, true);
}

// The record of a new problem, under the id after the last one.
TChessProblem& TBoardSession::AddBlankProblem() {
    auto& map = m_collection.m_mapProblems;
    // Gaps are not filled: after ids 1 and 4 comes 5, and an empty collection starts with 1. If
    // the last problem was removed, its id is given out again.
    const uint32_t id = map.empty() ? 1 : map.rbegin()->first + 1;
    TChessProblem& p = map.try_emplace(id).first->second;
    p.m_nId = id;
    p.m_wsDescription.clear();
    m_mapGameMovesMade.erase(id);  // a problem dropped before under this id played nothing here
    return p;
}

// A new problem starts from `board`, shown in set-up mode and unchanged.
uint32_t TBoardSession::ShowNewProblem(TChessProblem& p, TChessboard& board, bool recordHistory) {
    // Reports a bad position by throwing, and nothing is caught here, so callers must pass a board
    // that can start a task.
    board.ValidatePosition(true);
    p.SetStartPosition(board);
    ShowProblemById(p.m_nId, recordHistory);
    // This and the next line must follow ShowProblemById, which switches set-up mode off and takes
    // the snapshot of a stored problem. In the other order the new problem would not count as new.
    m_bSetupModeOff = false;
    SnapshotProblemState(true);
    return p.m_nId;
}

uint32_t TBoardSession::NewProblem() {
    TChessProblem& p = AddBlankProblem();
    TChessboard board(false);
    board.ClearSquares();
    // Squares are numbered rank by rank from a1 = 0: 4 is file e on the first rank, and 60 = 7 * 8
    // + 4 is file e on the eighth.
    board.SetPiece(4, WHITE_KING);
    board.SetPiece(60, BLACK_KING);
    board.m_shPliesLeft = board.m_shPliesTotal = p.m_shPlies;
    return ShowNewProblem(p, board, true);
}

uint32_t TBoardSession::NewGameProblem() {
    TChessProblem& p = AddBlankProblem();
    // The type and length are set before ShowNewProblem, because showing the problem already
    // snapshots them. RevertProblemChanges uses the same 255 half-moves for a game.
    p.m_byType = PROBLEM_GAME;
    p.m_shPlies = 255;
    p.m_shSearchPlies = 255;
    TChessboard board(false);
    board.SetStandardStartPosition();
    board.m_shPliesLeft = board.m_shPliesTotal = 255;
    return ShowNewProblem(p, board, false);
}

// Entries after the present position are cut off before the new one is added: with 3, 5, 8 viewed
// and 5 shown, pushing 9 leaves 3, 5, 9 and index 2. The same id may appear several times, even in
// a row.
int TBoardSession::PushViewedProblem(uint32_t id) {
    if (m_nViewedIndex + 1 < static_cast<int>(m_vViewed.size())) m_vViewed.resize(m_nViewedIndex + 1);
    m_vViewed.push_back(id);
    m_nViewedIndex = static_cast<int>(m_vViewed.size()) - 1;
    return m_nViewedIndex;
}

// Counts the entries at or before the present position first, because the erase loses their
// places. With 3, 5, 3, 8 and index 2, removing 3 drops two, leaving 5, 8 and index 0. The index
// may become -1 while entries remain; HistoryForward then shows the first of them.
void TBoardSession::RemoveFromHistory(uint32_t id) {
    int dropped = 0;
    for (int i = 0; i < static_cast<int>(m_vViewed.size()) && i <= m_nViewedIndex; ++i) dropped += m_vViewed[i] == id;
    std::erase(m_vViewed, id);
    m_nViewedIndex -= dropped;
    if (m_vViewed.empty()) m_nViewedIndex = -1;
}

void TBoardSession::ClearHistory() {
    m_vViewed.clear();
    m_nViewedIndex = -1;
}

// Shows the earlier problem without recording it: a push at this point would cut off the entries
// that HistoryForward needs.
bool TBoardSession::HistoryBack() {
    if (m_nViewedIndex <= 0) return false;
    --m_nViewedIndex;
    return ShowProblemById(m_vViewed[m_nViewedIndex], false);
}

bool TBoardSession::HistoryForward() {
    if (m_nViewedIndex + 1 >= static_cast<int>(m_vViewed.size())) return false;
    ++m_nViewedIndex;
    return ShowProblemById(m_vViewed[m_nViewedIndex], false);
}

// Validates the problem's own start board, not the play root, and then copies it whether or not it
// passed, so the shown board matches the record in both cases.
bool TBoardSession::LeaveSetupMode(std::string& error) {
    m_bSetupModeOff = true;
    TChessProblem* p = CurrentProblem();
    if (p == nullptr) return false;
    bool ok = true;
    try {
        // The bit operation makes the number of half-moves odd: 5 stays 5, and 6 becomes 7.
        SetTaskDepthAndValidate(p->m_pRootBoard.get(), p->m_shPlies | 1, true);
    } catch (...) {
        error = CurrentExceptionText();
        ok = false;
    }
    ResetPlayRoot();
    return ok;
}

// The taken-back moves are dropped because they belong to a start position that is about to be
// edited.
void TBoardSession::EnterSetupMode() {
    m_bSetupModeOff = false;
    TakenBackList().clear();
    ResetPlayRoot();
}

void TBoardSession::EnterSetupModeAtShownPosition() {
    TChessProblem* p = CurrentProblem();
    // The copy must be made before EnterSetupMode, which points m_pDisplayed back at the play
    // root. Only the squares are taken over; the remaining state is rebuilt from them, and nothing
    // needs copying when the start is already shown.
    if (p != nullptr && p->m_pRootBoard && m_pDisplayed != &m_playRoot) {
        std::copy(m_pDisplayed->m_aBoard, m_pDisplayed->m_aBoard + 64, p->m_pRootBoard->m_aBoard);
        p->m_pRootBoard->RebuildDerivedFields(true);
    }
    EnterSetupMode();
}

// Counts half-moves, not full moves: 255 in total with 250 left means 5 made.
int TBoardSession::MovesMade() const { return m_pDisplayed->m_shPliesTotal - m_pDisplayed->m_shPliesLeft; }

// Walks from the shown board up to the play root, which itself has no move to tell, and then
// reverses the texts into playing order.
std::vector<std::string> TBoardSession::MoveTexts() const {
    std::vector<std::string> texts;
    for (const TChessboard* b = m_pDisplayed; b != &m_playRoot && b != nullptr; b = b->m_pParent)
        texts.push_back(FormatLastMove(*b));
    std::reverse(texts.begin(), texts.end());
    return texts;
}

// Creates an empty list for the current problem when it has none; the const TakenBackMoves returns
// a shared empty list instead, so that reading adds no entry.
TTakenBackList& TBoardSession::TakenBackList() { return m_mapTakenBack[m_nCurrentId]; }

const TTakenBackList& TBoardSession::TakenBackMoves() const {
    static const TTakenBackList empty;
    auto it = m_mapTakenBack.find(m_nCurrentId);
    return it == m_mapTakenBack.end() ? empty : it->second;
}

// The shown position moves on only when the result is Made; each other result leaves it and the
// taken-back list as they were. The status is worked out on the child board before that becomes
// the shown one.
TBoardSession::TPlayResult TBoardSession::PlayMove(TMove move, std::string& status) {
    status.clear();
    TChessboard& board = *m_pDisplayed;
    if (board.m_shPliesLeft == 0) return TPlayResult::NoMovesLeft;
    // Equal counts mean that no move has been made yet, so the check runs for the first move only
    // and not for the positions that follow.
    if (board.m_shPliesLeft == board.m_shPliesTotal) {
        // The first position of the line must be one a task can start from.
        try {
            board.ValidatePosition(true);
        } catch (const ChessException& e) {
            status = std::string("Invalid position: ") + e.what();
            return TPlayResult::InvalidPosition;
        } catch (...) {
            status = "Invalid position";
            return TPlayResult::InvalidPosition;
        }
        // The file is tested first because a value of 8 or more is no square on the board to ask
        // about.
        if (board.m_byBlackKingFile < 8 && board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank)) {
            status = "Invalid position: Black king cannot be checked in starting position.";
            return TPlayResult::InvalidPosition;
        }
    }
    // Read before the move is made, since on the child board the other side is to move.
    const bool white = board.IsWhiteToMove();
    TChessboard* child = TryGeneratedMove(board, move);
    if (child == nullptr) return TPlayResult::Illegal;
    TChessProblem* p = CurrentProblem();
    if (white) status = WhiteMoveStatus(*child, p != nullptr && p->m_byType == PROBLEM_DIRECT_MATE);
    else status = AfterBlackMoveStatus(*child, ProgramOptions().LanguageId, p != nullptr ? p->m_TemporaryRegister.get() : nullptr);
    PopMadeMove(move);
    m_pDisplayed = child;
    return TPlayResult::Made;
}

bool TBoardSession::IsPromotionMove(uint8_t from, uint8_t to) const {
    if (from > 63 || to > 63) return false;
    const TChessboard& b = *m_pDisplayed;
    const uint8_t own = b.IsWhiteToMove() ? COLOUR_WHITE : COLOUR_BLACK;
    // Cheap tests come first: the side to move must have a pawn on `from`, and `to` must lie on
    // its last rank, 7 for White and 0 for Black.
    if (b.m_aBoard[from] != (own | KIND_PAWN) || RankOf(to) != (b.IsWhiteToMove() ? 7 : 0)) return false;
    // The moves are generated on a copy, as the generator takes a board it may change and this
    // method is const. The choices of promotion piece share both squares, so the first match is
    // enough.
    TChessboard probe = b;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(probe, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_byFrom == from && moves[i].m_byTo == to) return true;
    return false;
}

// Pushes the move on the end of the list, from which RedoMove takes it: after moves A and B, two
// calls leave B, A, and the next redo plays A. The text is made first, while the board the move
// led to is still the shown one.
bool TBoardSession::TakeBackMove() {
    if (IsAtStart() || MovesMade() <= 0) return false;
    TakenBackList().emplace_back(m_pDisplayed->m_LastMove, FormatLastMove(*m_pDisplayed));
    if (m_pDisplayed->m_pParent == &m_playRoot || MovesMade() == 1) {
        m_pDisplayed = &m_playRoot;
        m_bSetupModeOff = true;  // the start position is then shown outside set-up mode
    } else {
        m_pDisplayed = m_pDisplayed->m_pParent;
    }
    return true;
}

// The entry leaves the list only after its move was made, so a move that does not fit stays there
// and the shown position is unchanged.
bool TBoardSession::RedoMove(std::string& error, std::string* status) {
    TTakenBackList& list = TakenBackList();
    if (list.empty()) return false;
    const bool white = m_pDisplayed->IsWhiteToMove();
    TChessboard* child = TryGeneratedMove(*m_pDisplayed, list.back().first);
    if (child == nullptr) {
        error = "Illegal move";
        return false;
    }
    if (status != nullptr) {
        const TChessProblem* p = CurrentProblem();
        *status = white ? WhiteMoveStatus(*child, p != nullptr && p->m_byType == PROBLEM_DIRECT_MATE) : std::string();
    }
    m_pDisplayed = child;
    list.pop_back();
    return true;
}

// Ends when TakeBackMove returns false at the start position. With clearList false the whole line
// waits to be replayed; with true earlier taken-back moves are forgotten as well.
void TBoardSession::TakeBackAllMoves(bool clearList) {
    while (TakeBackMove()) {
    }
    if (clearList) TakenBackList().clear();
}

// Keeps redo in step with a move just made. With B, A on the list, playing A leaves B to follow;
// another move clears the list, because B was made on a line that is now left. It must be called
// with the move already known to be legal.
void TBoardSession::PopMadeMove(const TMove& move) {
    TTakenBackList& list = TakenBackList();
    if (list.empty()) return;
    if (TMove::IsSameMove(list.back().first, move)) list.pop_back();
    else list.clear();
}

// The present line is dropped, not taken back, and set-up mode goes off even if the key does not
// fit; the start position is then shown.
bool TBoardSession::PlayKeyMove(const TMove& move) {
    ResetPlayRoot();
    m_bSetupModeOff = true;
    TChessboard* child = TryGeneratedMove(m_playRoot, move);
    if (child == nullptr) return false;
    PopMadeMove(move);
    m_pDisplayed = child;
    return true;
}

std::vector<TMove> TBoardSession::LineMoves() const {
    std::vector<TMove> moves;
    for (const TChessboard* b = m_pDisplayed; b != &m_playRoot && b != nullptr; b = b->m_pParent)
        moves.push_back(b->m_LastMove);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

bool TBoardSession::PlayFoundMove(const TMove& move) {
    TChessboard* child = TryGeneratedMove(*m_pDisplayed, move);
    if (child == nullptr) return false;
    m_bSetupModeOff = true;
    PopMadeMove(move);
    m_pDisplayed = child;
    return true;
}

// The derived fields are rebuilt before ResetPlayRoot copies the board, or the play root would
// show new squares with old derived data. The caller has made sure that there is a current
// problem.
void TBoardSession::EditStartSquares() {
    TChessProblem* p = CurrentProblem();
    p->m_pRootBoard->RebuildDerivedFields(true);  // an unfinished set-up may not be valid yet
    ResetPlayRoot();
}

void TBoardSession::SetupPlacePiece(uint8_t square, uint8_t piece) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr || square > 63) return;
    // Taken before the square changes, so that the step holds the position to return to.
    PushUndoSnapshot(true);
    p->m_pRootBoard->m_aBoard[square] = piece;
    EditStartSquares();
}

void TBoardSession::SetupRemovePiece(uint8_t square) { SetupPlacePiece(square, NO_PIECE); }

// Equal squares must be refused: the copy would do nothing and the line clearing `from` would then
// delete the piece. A piece on `to` is replaced.
void TBoardSession::SetupMovePiece(uint8_t from, uint8_t to) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr || from > 63 || to > 63 || from == to) return;
    PushUndoSnapshot(true);
    uint8_t* squares = p->m_pRootBoard->m_aBoard;
    squares[to] = squares[from];
    squares[from] = NO_PIECE;
    EditStartSquares();
}

bool TBoardSession::ChangeStipulationLength(int delta) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr || !IsSetupMode()) return false;
    PushUndoSnapshot(true);
    p->ShiftStipulation(delta);
    ResetPlayRoot();
    return true;
}

// Moves made go to the redo list even if the type stays the same. A problem that was neither of
// the two kinds, such as a game, gets the new type but keeps its length, and false is returned.
bool TBoardSession::SetProblemType(uint8_t type) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr || (type != PROBLEM_DIRECT_MATE && type != PROBLEM_SELFMATE)) return false;
    TakeBackAllMoves(false);
    const uint8_t from = type == PROBLEM_DIRECT_MATE ? PROBLEM_SELFMATE : PROBLEM_DIRECT_MATE;
    // Must be found out before m_byType is overwritten. The lengths keep the number of moves: a
    // selfmate with 7 half-moves gives 7 / 2 = 3, a direct mate with 5 gives (5 + 1) / 2 = 3.
    const bool change = p->m_byType == from;
    if (change) {
        if (type == PROBLEM_DIRECT_MATE) p->SetDirectMateLength(static_cast<uint16_t>(p->m_shPlies / 2));
        else p->SetSelfmateLength(static_cast<uint16_t>((p->m_shPlies + 1) / 2));
    }
    p->m_byType = type;
    ResetPlayRoot();
    return change;
}

TUndoSnapshot TBoardSession::MakeSnapshot() const {
    TUndoSnapshot s;
    auto it = m_collection.m_mapProblems.find(m_nCurrentId);
    if (it == m_collection.m_mapProblems.end()) return s;
    const TChessProblem& p = it->second;
    // Brings the length to an odd number of half-moves: 5 stays 5, and 6 gives 2 * (7 / 2) - 1 =
    // 5.
    s.m_shPlies = static_cast<uint16_t>(2 * ((p.m_shPlies + 1) / 2) - 1);
    const uint8_t* squares = RootSquares(p);
    std::copy(squares, squares + 64, s.m_aSquares);
    s.m_wsDescription = p.m_wsDescription;
    s.m_mapVariants = p.m_mapVariants;
    s.m_setTags = p.m_setTags;
    return s;
}

// To be called before the edit, as it records the state at the time of the call. A fresh edit
// clears the redo steps, which were made from a state that no longer follows.
void TBoardSession::PushUndoSnapshot(bool clearRedo) {
    if (clearRedo) m_redo.clear();
    m_undo.push_back(MakeSnapshot());
}

namespace {

// Same names (as UTF-16 text) in the same order and equal variants.
bool VariantsEqual(const TVariantMap& a, const TVariantMap& b) {
    // Equal sizes let the loop advance both iterators while testing the end of only one.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!AreUtf16CodeUnitsEqual(i->first, j->first) || !i->second.Equals(j->second)) return false;
    return true;
}

}  // namespace

// Needs a current problem, which both callers check. The line of play is dropped first because its
// moves need not fit the restored squares, and the empty list is also what ShowMainVariantIfWanted
// asks for at the end.
void TBoardSession::RestoreSnapshot(const TUndoSnapshot& s) {
    TChessProblem* p = CurrentProblem();
    TakeBackAllMoves(true);
    TChessboard* root = p->m_pRootBoard.get();
    p->m_shPlies = static_cast<uint16_t>(s.m_shPlies | 1);
    p->m_shSearchPlies = p->m_shPlies;
    root->m_shPliesLeft = root->m_shPliesTotal = s.m_shPlies;
    std::copy(std::begin(s.m_aSquares), std::end(s.m_aSquares), root->m_aBoard);
    root->RebuildDerivedFields(true);
    p->m_wsDescription = s.m_wsDescription;
    p->m_setTags = s.m_setTags;
    // Compared before the assignment below, after which both maps would be equal.
    const bool variantsChanged = !VariantsEqual(p->m_mapVariants, s.m_mapVariants);
    p->m_mapVariants = s.m_mapVariants;
    ResetPlayRoot();
    // Other variants came back: the main variant is offered again.
    if (variantsChanged) ShowMainVariantIfWanted();
}

// Must run before the search begins to write on the start board, since the squares are copied as
// they stand. For an unknown id nothing is copied and no board is marked as lent.
void TBoardSession::LendRoot(uint32_t problemId) {
    auto it = m_collection.m_mapProblems.find(problemId);
    if (it == m_collection.m_mapProblems.end() || !it->second.m_pRootBoard) return;
    const uint8_t* squares = it->second.m_pRootBoard->m_aBoard;
    std::copy(squares, squares + 64, m_aLentSquares);
    m_nLentId = problemId;
    m_bRootLent = true;
}

const uint8_t* TBoardSession::RootSquares(const TChessProblem& p) const {
    return m_bRootLent && p.m_nId == m_nLentId ? m_aLentSquares : p.m_pRootBoard->m_aBoard;
}

bool TBoardSession::IsTextOnlyStep(const std::deque<TUndoSnapshot>& stack) const {
    auto it = m_collection.m_mapProblems.find(m_nCurrentId);
    if (stack.empty() || it == m_collection.m_mapProblems.end() || !it->second.m_pRootBoard) return false;
    const TChessProblem& p = it->second;
    const TUndoSnapshot& s = stack.back();
    // Compares in moves, not half-moves: a snapshot of 5 gives 5 / 2 + 1 = 3, which matches a
    // problem of 5 half-moves, (5 + 1) / 2 = 3. A step that differs in nothing at all also fails
    // the test, as a change of text or tags is required.
    if (s.m_shPlies / 2 + 1 != (p.m_shPlies + 1) / 2) return false;
    if (!std::equal(std::begin(s.m_aSquares), std::end(s.m_aSquares), RootSquares(p))) return false;
    const bool tagsDiffer = s.m_setTags.size() != p.m_setTags.size() ||
                            !std::equal(s.m_setTags.begin(), s.m_setTags.end(), p.m_setTags.begin());
    return (s.m_wsDescription != p.m_wsDescription || tagsDiffer) &&
           VariantsEqual(s.m_mapVariants, p.m_mapVariants);
}

bool TBoardSession::StepPositionEdit(std::deque<TUndoSnapshot>& source, std::deque<TUndoSnapshot>& target,
                                     bool searching) {
    if (source.empty() || CurrentProblem() == nullptr) return false;
    if (searching && !IsTextOnlyStep(source)) return false;
    // The present state is saved before anything is restored, so the opposite command can return
    // to it. The entry is popped from `source` last, since it is read until then; a refused step
    // leaves both stacks alone.
    target.push_back(MakeSnapshot());
    if (searching) {
        // The search reads the board: only the texts go back.
        TChessProblem* p = CurrentProblem();
        p->m_wsDescription = source.back().m_wsDescription;
        p->m_setTags = source.back().m_setTags;
    } else {
        RestoreSnapshot(source.back());
    }
    source.pop_back();
    return true;
}

bool TBoardSession::UndoPositionEdit(bool searching) { return StepPositionEdit(m_undo, m_redo, searching); }

bool TBoardSession::RedoPositionEdit(bool searching) { return StepPositionEdit(m_redo, m_undo, searching); }

// Acts only at the start with an empty redo list, so it replaces no moves that wait to be
// replayed. A variant longer than the stipulation leaves its playable part on the list but returns
// false.
bool TBoardSession::ShowMainVariantIfWanted() {
    TChessProblem* p = CurrentProblem();
    if (!ProgramOptions().ShowMainVariant.load() || p == nullptr || !IsAtStart() || !TakenBackMoves().empty())
        return false;
    const TVariant* main = GetMainVariant(*p);
    if (main == nullptr || main->m_vMoves.empty()) return false;
    // The position is tested on a copy without a context, so that neither the play root nor its
    // line of moves is disturbed.
    TChessboard check = m_playRoot;
    check.m_pSearchContext = nullptr;
    if (!check.RebuildDerivedFields(false)) return false;
    // PlayVariant switches set-up mode off; the value is put back so that offering the variant
    // does not change the mode.
    const bool setupOff = m_bSetupModeOff;
    const bool played = PlayVariant(*main, true).m_result == TVariantPlay::Played;
    m_bSetupModeOff = setupOff;
    return played;
}

// Starts from a blank record, which also removes a mark set by MarkProblemChanged. For a new
// problem only the flag and a title are kept, since IsProblemChanged answers true from the flag
// before comparing anything.
void TBoardSession::SnapshotProblemState(bool newProblem) {
    m_change = TChangeSnapshot{};
    m_change.m_bNew = newProblem;
    if (newProblem) {
        m_change.m_wsDescription = L"New Problem";
        return;
    }
    const TChessProblem* p = CurrentProblem();
    if (p == nullptr) return;
    m_change.m_nType = p->m_byType;
    m_change.m_shMoves = static_cast<int16_t>((p->m_shPlies + 1) / 2);
    m_change.m_wsDescription = p->m_wsDescription;
    std::copy(std::begin(p->m_pRootBoard->m_aBoard), std::end(p->m_pRootBoard->m_aBoard), m_change.m_aSquares);
    // In a game the moves played are part of what may be unsaved, so the shown board is kept
    // beside the start squares.
    if (p->m_byType == PROBLEM_GAME) {
        m_change.m_bHasCurrentBoard = true;
        std::copy(std::begin(m_pDisplayed->m_aBoard), std::end(m_pDisplayed->m_aBoard), m_change.m_aCurrentSquares);
    }
    m_change.m_setTags = p->m_setTags;
    m_change.m_mapVariants = p->m_mapVariants;
    m_change.m_mapSortIndications = OwnSortIndications(p->m_mapSortIndications);
}

// Order counts within a move number: the same items in another order read as a change. Added
// indications are filtered out first, so a run that adds some does not mark the problem as
// changed.
bool TBoardSession::AreSortIndicationsChanged(const TMoveIndications& indications) const {
    const TMoveIndications own = OwnSortIndications(indications);
    const TMoveIndications& saved = m_change.m_mapSortIndications;
    if (own.size() != saved.size()) return true;
    for (auto a = own.begin(), b = saved.begin(); a != own.end(); ++a, ++b) {
        if (a->second.size() != b->second.size()) return true;
        for (size_t i = 0; i < a->second.size(); ++i)
            if (!SameSortIndication(a->second[i], b->second[i])) return true;
    }
    return false;
}

bool TBoardSession::IsProblemChanged() const {
    auto it = m_collection.m_mapProblems.find(m_nCurrentId);
    if (it == m_collection.m_mapProblems.end()) return false;
    if (m_change.m_bNew || m_change.m_bMarked) return true;
    const TChessProblem& p = it->second;
    // The length is compared in moves, as the snapshot stores it. The squares come through
    // RootSquares, so a running search that moves pieces on the start board is not taken for an
    // edit.
    if (m_change.m_shMoves != (p.m_shPlies + 1) / 2 || m_change.m_nType != p.m_byType ||
        m_change.m_wsDescription != p.m_wsDescription ||
        !std::equal(std::begin(m_change.m_aSquares), std::end(m_change.m_aSquares), RootSquares(p)))
        return true;
    if (p.m_byType == PROBLEM_GAME && m_change.m_bHasCurrentBoard &&
        !std::equal(std::begin(m_change.m_aCurrentSquares), std::end(m_change.m_aCurrentSquares), m_pDisplayed->m_aBoard))
        return true;
    // The size test also protects the loop below, which advances the snapshot's iterator without
    // testing its end.
    if (m_change.m_mapVariants.size() != p.m_mapVariants.size() || AreSortIndicationsChanged(p.m_mapSortIndications))
        return true;
    for (auto a = p.m_mapVariants.begin(), b = m_change.m_mapVariants.begin(); a != p.m_mapVariants.end(); ++a, ++b)
        if (a->first != b->first || !a->second.HasSameMoveTexts(b->second, true)) return true;
    return m_change.m_setTags != p.m_setTags;
}

// ------------------------------------------------------------------ record edits

void TBoardSession::EditProblem(const std::function<void(TChessProblem&)>& edit) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr) return;
    PushUndoSnapshot(true);
    edit(*p);
}

void TBoardSession::EditStartPosition(const std::function<void(TChessProblem&)>& edit) {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr) return;
    // Done before the undo step and the edit, because the moves belong to the old start position.
    // ResetPlayRoot afterwards makes the edited board the shown one.
    TakeBackAllMoves(true);
    PushUndoSnapshot(true);
    edit(*p);
    ResetPlayRoot();
}

void TBoardSession::TranslateTags(int language) {
    for (auto& [id, p] : m_collection.m_mapProblems) {
        // Only the current problem has a change snapshot, so only there are the snapshot's tags
        // passed along. The known names are rebuilt after the loop, since the translation of each
        // problem still reads the old set.
        TranslateProblemTags(p, language, g_setKnownTagNames, id == m_nCurrentId ? &m_change.m_setTags : nullptr);
        p.m_mapVariants.LocalizeMainVariantName(language);
    }
    // The renamed main variant is no change either.
    m_change.m_mapVariants.LocalizeMainVariantName(language);
    RebuildTagNameSet();
}

TBoardSession::TVariantPlayResult TBoardSession::PlayVariant(const TVariant& variant, bool takeBack) {
    TVariantPlayResult result;
    TakeBackAllMoves(true);
    m_bSetupModeOff = true;
    TChessboard* board = &m_playRoot;
    for (const TVariantMove& vm : variant.m_vMoves) {
        // A variant of 7 half-moves under a stipulation of 5 stops before the sixth: the five
        // moves stay played. A move that does not fit is treated differently and puts the board
        // back to the start.
        if (board->m_shPliesLeft == 0) {
            result.m_result = TVariantPlay::TooLong;
            break;
        }
        // The stored text must name the piece that stands there, besides
        // the move being legal.
        TChessboard* next = IsStoredMovePlayable(*board, vm.m_Move, vm.m_sMoveText) ? TryGeneratedMove(*board, vm.m_Move)
                                                                                    : nullptr;
        if (next == nullptr) {
            m_pDisplayed = &m_playRoot;  // nothing of a broken variant stays on the board
            result.m_result = TVariantPlay::InvalidMove;
            result.m_sMoveText = vm.m_sMoveText;
            return result;
        }
        board = next;
    }
    m_pDisplayed = board;
    // Moves the whole line to the redo list, with the first move of the variant on its end and so
    // the first to be replayed.
    if (takeBack) TakeBackAllMoves(false);
    return result;
}

bool TBoardSession::PopUndoSnapshot(bool restore) {
    if (m_undo.empty()) return false;
    // Restoring reads the newest entry, so the pop comes after it. Nothing is put on the redo
    // stack: the dropped state cannot be reached again.
    if (restore && CurrentProblem() != nullptr) RestoreSnapshot(m_undo.back());
    m_undo.pop_back();
    return true;
}

bool TBoardSession::PlayMoveText(const std::string& text) {
    TChessboard* end = PlayMoveList(*m_pDisplayed, text);
    // An end equal to the shown board means that the text held no move, which counts as nothing
    // played.
    if (end == nullptr || end == m_pDisplayed) return false;
    m_bSetupModeOff = true;
    TakenBackList().clear();
    m_pDisplayed = end;
    return true;
}

bool TBoardSession::RevertProblemChanges() {
    TChessProblem* p = CurrentProblem();
    if (p == nullptr) return false;
    TakenBackList().clear();
    m_undo.clear();
    m_redo.clear();
    if (m_change.m_bNew) {
        // The id is copied because the calls below change m_nCurrentId. `p` must not be used once
        // the entry is erased from the map.
        const uint32_t dropped = m_nCurrentId;
        RemoveFromHistory(dropped);
        m_mapTakenBack.erase(dropped);
        p->Release();
        m_collection.m_mapProblems.erase(dropped);
        if (m_collection.m_mapProblems.empty()) {
            // The window always shows a problem: the default one, as an
            // open of a file without problems leaves it.
            NewProblem();
            SnapshotProblemState(false);
        } else {
            ShowProblemById(m_collection.m_mapProblems.rbegin()->first, true);
        }
        return true;
    }
    const TChangeSnapshot& s = m_change;
    // Turns the stored moves back into half-moves: 3 gives 2 * 3 - 1 = 5. A game has its fixed
    // 255.
    const uint16_t plies = s.m_nType == PROBLEM_GAME ? 255 : static_cast<uint16_t>(2 * s.m_shMoves - 1);
    p->m_shPlies = plies;
    p->m_shSearchPlies = plies;
    p->m_byType = static_cast<uint8_t>(s.m_nType);
    p->m_wsDescription = s.m_wsDescription;
    p->m_setTags = s.m_setTags;
    p->m_mapVariants = s.m_mapVariants;
    p->m_mapSortIndications = s.m_mapSortIndications;
    RemovePredefinedSortIndications(*p);  // also rebuilds the indicated moves
    TChessboard* root = p->m_pRootBoard.get();
    std::copy(std::begin(s.m_aSquares), std::end(s.m_aSquares), root->m_aBoard);
    root->m_shPliesLeft = root->m_shPliesTotal = plies;
    try {
        // Runs after squares and lengths are in place, as it works on the restored board. Its
        // failure is no error here, only a reason to rebuild without the check.
        root->ValidatePosition(true);
    } catch (...) {
        root->RebuildDerivedFields(true);  // the stored position was an unfinished set-up
    }
    ResetPlayRoot();
    return false;
}
