// The problem record, its stipulation setters and the run-state protocol.
//
// Lock order: m_cs before the run-state flag; the run-state flag is a leaf.
#include "problems/chess_problem.h"
#include "problems/predefined_indications.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"

#include "engine/forced_mate/indication_source.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "board/chess_exception.h"
#include "board/fen_setup.h"
#include "engine/mate/move_timing.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "engine/analysis/move_hints.h"
#include "engine/mate/move_timing.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/heuristics_text.h"
#include "stores/global_register/position_type.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/multithread_solve.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/temporary_register_link.h"

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/mirror_horizontal.h"
#include "problems/position_text.h"
#include "problems/sort_indication_matching.h"
#include "stores/registers/solved_problems_db.h"
#include "problems/text_encoding.h"
#include "stores/registers/auto_save.h"
#include "stores/registers/temporary_register.h"
#include "stores/tablebase/lichess_settings.h"
#include "engine/bookkeeping/make_move.h"

namespace {
// Keeps the record of one chess problem: its definition (stipulation, start position, sort
// indications) on one side and the results of a solve on the other. Constructing a record points
// its base fields at its own members and fills a table of calls, through which the run reaches
// back into the record. The stipulation setters write the length to the record and to the root
// board, and placing a start position takes it from the record again. During a run, key moves,
// root move exclusions and move results are changed under m_cs. ReleaseSolveData() drops what a
// solve left and keeps the definition; Release() drops the boards and indications too.
TRunProblemFields::TCalls ProblemRunCalls();
}  // namespace

namespace {

// Odd on purpose of the arithmetic below: a direct mate in 300 is 2 * 300 - 1 = 599 plies and a
// selfmate in 299 is 2 * 299 + 1 = 599, so a clamped length still converts back to whole moves.
constexpr uint16_t MAX_STIPULATION_PLIES = 599;

}  // namespace

// ------------------------------------------------------------ registers

TAggregatedTemporaryChessboardRegister& TTemporaryRegisterSlot::GetOrCreate(TChessProblem* owner) {
    // The first look spares the lock once the register exists. The second, under the lock, catches
    // a thread that saw none here but waited while another thread made it; without it two
    // registers would be made and one lost.
    if (TAggregatedTemporaryChessboardRegister* reg = get()) return *reg;
    std::lock_guard<std::mutex> lock(m_createLock);
    if (TAggregatedTemporaryChessboardRegister* reg = get()) return *reg;
    auto created = std::make_unique<TAggregatedTemporaryChessboardRegister>();
    // Owner and file setting are written before the release store below publishes the pointer, so
    // a thread that finds the register without taking the lock does not see it half set up.
    created->m_pOwnerProblem = owner;
    created->m_bNoFiles = 1;
    m_pRegister.store(created.get(), std::memory_order_release);
    // From here the slot owns the register and reset() deletes it; the unique_ptr only covered the
    // time before the pointer was published.
    return *created.release();
}

// References handed out by GetOrCreate() dangle after this, so their users must be done with them.
// Resetting an empty slot does nothing, and the next GetOrCreate() makes a fresh register.
void TTemporaryRegisterSlot::reset() {
    std::lock_guard<std::mutex> lock(m_createLock);
    delete m_pRegister.exchange(nullptr, std::memory_order_acq_rel);
}

void TSolvedProblemsRegisterDeleter::operator()(TSolvedProblemsRegister* reg) const { delete reg; }

// One mutex for the whole process. As a local static it is made at the first call, so it can be
// used even while other globals are still being constructed.
std::mutex& MadeOnUseLock() {
    static std::mutex lock;
    return lock;
}

TAggregatedTemporaryChessboardRegister& TChessProblem::TemporaryRegister() {
    return m_TemporaryRegister.GetOrCreate(this);
}

// Made at the first call and kept until ReleaseSolveData() or Release(). Code that must not create
// a register tests the pointer itself, as MirrorProblemBoardHorizontally() does.
TSolvedProblemsRegister& TChessProblem::SolvedProblemsRegister() {
    if (!m_SolvedProblemsRegister) m_SolvedProblemsRegister.reset(new TSolvedProblemsRegister());
    return *m_SolvedProblemsRegister;
}

// ------------------------------------------------------------ services

namespace {

// The problem's sort indications as the white-move analysis reads its
// stored move hints: the '~' mark sends a move last, '*' asks for a safe
// target, a variant's line must have led to the position. Each thread
// keeps the hints of the problem it last read and builds them again when
// the indications were replaced (their lists moved, resized or re-keyed);
// the search reads the indications without a lock, as they do not change
// while it runs.
const TMoveHints* ReadMoveHints(const TChessProblem* problem) {
    const TMoveIndications& map = problem->m_mapSortIndications;
    // Without indications there are no hints at all: null is returned even if
    // m_setSortIndicationMoves holds moves, and the thread's cache stays as it was.
    if (map.empty()) return nullptr;
    // The fingerprint of one indication list: its key, the address of its items and their number.
    // Comparing these is far cheaper than comparing the items, which matters as the check runs at
    // each read.
    struct TShape {
        int16_t key;
        const TSortIndication* data;
        size_t size;
    };
    struct TCache {
        const TChessProblem* problem = nullptr;
        std::vector<TShape> shape;
        TMoveHints hints;
    };
    // The returned pointer leads into this cache. It holds good until the same thread reads the
    // hints of another problem or of replaced indications, and must not be passed to a thread that
    // may outlive this one.
    thread_local TCache cache;
    // The size test comes first, so the loop can index the shape by i without running past its
    // end.
    bool same = cache.problem == problem && cache.shape.size() == map.size();
    size_t i = 0;
    for (auto it = map.begin(); same && it != map.end(); ++it, ++i) {
        const TShape& s = cache.shape[i];
        same = s.key == it->first && s.data == it->second.data() && s.size == it->second.size();
    }
    if (same) return &cache.hints;
    cache.problem = problem;
    cache.shape.clear();
    // A new object also resets m_byHintMaxLetters and m_vStoredMoves, which the code below only
    // raises or appends to.
    cache.hints = TMoveHints{};
    for (const auto& [key, list] : map) {
        cache.shape.push_back({key, list.data(), list.size()});
        std::vector<TMoveHint>& hints = cache.hints.m_mapHints[key];
        for (const TSortIndication& s : list) {
            TMoveHint h;
            h.m_byPiece = s.m_byPiece;
            // Squares 0 to 63 are kept and anything above becomes -1, meaning no square given: 28
            // stays 28, 255 becomes -1. The test comes before the cast because int8_t cannot hold
            // the higher values.
            h.m_chFrom = s.m_byFromSquare < 64 ? int8_t(s.m_byFromSquare) : int8_t(-1);
            h.m_chTo = s.m_byToSquare < 64 ? int8_t(s.m_byToSquare) : int8_t(-1);
            h.m_chCapture = s.m_chCapture;
            h.m_byCheckLevel = s.m_byCheckLevel;
            h.m_byPromotion = s.m_byPromotionKind;
            h.m_bLast = s.m_bLoose;
            h.m_bSafeTarget = s.m_bSafe;
            h.m_bIndication = s.m_bNeedEarlier;
            // The line's moves are copied, so the hint does not depend on the life of the line.
            // The list's key serves as the line length; an indication without a line keeps the
            // defaults of both fields.
            if (s.m_pLine) {
                h.m_vMoves = *s.m_pLine;
                h.m_shLineLength = key;
            }
            h.m_sPattern = s.m_sRowPattern;
            // The largest letter count over the patterns of all lists, gathered here so that
            // readers need not count again.
            cache.hints.m_byHintMaxLetters = std::max(cache.hints.m_byHintMaxLetters, CountLetters(s.m_sRowPattern));
            hints.push_back(std::move(h));
        }
    }
    for (const uint32_t m : problem->m_setSortIndicationMoves) cache.hints.m_vStoredMoves.push_back(TMove::FromUInt32(m));
    return &cache.hints;
}

// What the tablebase link and the registers ask of a problem, installed
// once: those layers only hold hooks, so that they never include the problem
// record. The search reads the record's fields instead (ProblemRunCalls).
void InstallProblemServices() {
    // Each constructor calls this, but the hooks are process-wide, so the first call alone
    // installs them. They capture nothing and get the problem as an argument, which lets one set
    // serve all records.
    static std::once_flag once;
    std::call_once(once, [] {
        TLichessProblemServices& lichess = GetLichessProblemServices();
        lichess.m_pfnWriteFEN = [](const TChessboard& board, int moveNumber) {
            std::string fen;
            GetFEN(&board, fen, false, moveNumber);
            return fen;
        };
        lichess.m_pfnIsValidFEN = [](const std::string& fen) { return IsValidFEN(fen); };
        lichess.m_pfnLichessLevels = [](const TChessProblem* p) { return p->m_shLichessLevels; };
        lichess.m_pfnStartBoard = [](const TChessProblem* p) -> const TChessboard* { return p->m_pRootBoard.get(); };
        TGlobalRegisterProblemServices& precalc = GetGlobalRegisterProblemServices();
        precalc.m_pfnIsStoppingAllThreads = [](const TChessProblem* p) {
            // Both parts are needed: a stop aimed at a single thread also has the state
            // RUN_STATE_STOP, but names that thread instead of all of them.
            return p->m_run.RunState() == RUN_STATE_STOP && p->m_run.RunStateThread() == RUN_STATE_ALL_THREADS;
        };
        precalc.m_pfnIsCurrentPositionSearch = [](const TChessProblem* p) { return p->m_bCurrentPositionSearch.load(); };
        precalc.m_pfnIsAllSolutionsMode = [](const TChessProblem* p) { return p->m_bySolutionMode == 2; };
        // The search and the make-moves ask the register store through the
        // engine's finders: the problems' program answers them from the store.
        InstallStoreAsCoreFinders();
        TRegisterServices& services = GetRegisterServices();
        services.m_pfnIsSafeModeOn = [](const TChessProblem* p) { return p->m_bSafeMode; };
        services.m_pfnIsStoppingAllThreads = [](const TChessProblem* p) {
            return p->m_run.RunState() == RUN_STATE_STOP && p->m_run.RunStateThread() == RUN_STATE_ALL_THREADS;
        };
        services.m_pfnIsBeingSolved = [](const TChessProblem* p) { return p->m_bSolving.load(); };
        services.m_pfnGetAutoSaveProblemInfo = [](const TChessProblem* p, TAutoSaveProblemInfo* info) {
            const TChessboard* board = p->GetCurrentBoard();
            // Without a current board the hook reports false and leaves `info` untouched, so the
            // caller must not use it then.
            if (!board) return false;
            GetFEN(board, info->m_sFen, true);
            info->m_shPliesTotal = board->m_shPliesTotal;
            info->m_shPlies = p->m_shPlies;
            info->m_sDescription = WideToUtf8(p->GetDescription());
            info->m_byBruteForce = p->m_bBruteForceRun.load() ? 1 : 0;
            info->m_bAllSolutionsRun = p->m_bySolutionMode == 2;
            return true;
        };
    });
}

}  // namespace

// ------------------------------------------------------------ life cycle

TChessProblem::TChessProblem() : m_pRootBoard(std::make_unique<TChessboard>(false)) {
    InstallProblemServices();
    // The base fields get the call table and pointers to this object's own members. A memberwise
    // copy would leave the copy pointing into the original, which is why copying goes through
    // AssignDefinitionFrom().
    m_Calls = ProblemRunCalls();
    m_pOwner = this;
    m_pRun = &m_run;
    m_pRootBoardSlot = &m_pRootBoard;
    m_pWhiteKingRegionCache = &m_WhiteKingRegionCache;
    m_pPositionCosts = &m_mapPositionCosts;
    m_run.m_pProblemFields = this;
    RegisterProblemFields(this, this);
    // The root must know its problem, as AttachSolveRun() finds the run through the board's
    // m_pProblem. Both ply counters start at the record's default length.
    m_pRootBoard->m_pProblem = this;
    m_pRootBoard->m_shPliesLeft = m_pRootBoard->m_shPliesTotal = m_shPlies;
}

// The default constructor runs first and ties the new record to itself; then only the definition
// is taken over. Results, registers and search contexts of the other problem are not shared.
TChessProblem::TChessProblem(const TChessProblem& other) : TChessProblem() { AssignDefinitionFrom(other); }

TChessProblem::~TChessProblem() {
    Release();
    // Undoes the registration made in the constructor, after Release() has let go of the boards
    // and registers that belong to this record.
    RegisterProblemFields(this, nullptr);
}

void TChessProblem::AssignDefinitionFrom(const TChessProblem& o) {
    // Copying onto itself must stop here: the steps below would otherwise strip the record's own
    // built-in indications.
    if (&o == this) return;
    m_nId = o.m_nId;
    m_byType = o.m_byType;
    m_shPlies = o.m_shPlies;
    // The atomic members cannot be assigned from one another, so the value is loaded and stored,
    // here and for m_bCurrentPositionSearch.
    m_shSearchPlies = o.m_shSearchPlies.load();
    m_nOptions = o.m_nOptions;
    m_wsDescription = o.m_wsDescription;
    m_setTags = o.m_setTags;
    m_mapVariants = o.m_mapVariants;
    m_mapSortIndications = o.m_mapSortIndications;
    m_setSortIndicationMoves = o.m_setSortIndicationMoves;
    // Built-in indications point into the other problem's lines: the next
    // solve adds this one's own.
    RemovePredefinedSortIndications(*this);
    m_vExpectedSortWhiteMoves = o.m_vExpectedSortWhiteMoves;
    m_vAnswers = o.m_vAnswers;
    m_mapRequires = o.m_mapRequires;
    m_mapAllSolutionsRequires = o.m_mapAllSolutionsRequires;
    m_shLichessLevels = o.m_shLichessLevels;
    m_shGuiCheckMoves = o.m_shGuiCheckMoves;
    m_mapHeuristicClauses = o.m_mapHeuristicClauses;
    m_sInitialHeuristics = o.m_sInitialHeuristics;
    m_setSelectedFirstMoves = o.m_setSelectedFirstMoves;
    m_byKeyLineFile = o.m_byKeyLineFile;
    m_aKeyDiagonalSquares = o.m_aKeyDiagonalSquares;
    m_shSchedulerLevels = o.m_shSchedulerLevels;
    m_byThreads = o.m_byThreads;
    m_vUnknownLines = o.m_vUnknownLines;
    m_vLeadingLines = o.m_vLeadingLines;
    m_bPieceListBody = o.m_bPieceListBody;
    m_shStartMoveNumber = o.m_shStartMoveNumber;
    m_bySolutionMode = o.m_bySolutionMode;
    m_byThreadCount = o.m_byThreadCount;
    m_byThreadLevels = o.m_byThreadLevels;
    m_bSafeMode = o.m_bSafeMode;
    m_bNoPromotionFollowUp = o.m_bNoPromotionFollowUp;
    m_llFixedHeuristics = o.m_llFixedHeuristics;
    m_shLookForQuickerMateDepth = o.m_shLookForQuickerMateDepth;
    m_nThreadPriority = o.m_nThreadPriority;
    m_bCurrentPositionSearch = o.m_bCurrentPositionSearch.load();
    // Comes last because SetStartPosition() reads m_byType and m_shPlies, which must already be
    // the copied ones. If the other record was released and has no root board, this record keeps
    // its present position.
    if (o.m_pRootBoard) SetStartPosition(*o.m_pRootBoard, o.m_byCastlingDenied, o.m_byStartEnPassantSquare);
}

void TChessProblem::TMultiThreadRootDeleter::operator()(TMultiThreadChessboard* board) const { delete board; }

// Makes the record ready for another solve: stipulation, start position, indications and options
// stay. Boards and registers go at once, so no thread may still be searching this problem.
void TChessProblem::ReleaseSolveData() {
    m_pMultiThreadRoot.reset();
    m_TemporaryRegister.reset();
    m_SolvedProblemsRegister.reset();
    // The root board itself survives, so its search context has to be freed explicitly; a later
    // solve has to give the root a new one.
    if (m_pRootBoard && m_pRootBoard->m_pSearchContext) FreeSearchContext(*m_pRootBoard);
    m_mapRootMoveResults.clear();
    m_mapMoveResults.clear();
    m_setRootForcedMatePositions.clear();
    m_mapPositionCosts.Clear();
    m_mapHeuristicsPositions.clear();
    m_setTimedRelaxations.clear();
    m_LevelCountMarks.reset();
    m_aRelaxationStepTicks.reset();
    m_WhiteKingRegionCache.Clear();
}

// After this the record has no root board. The stipulation setters still work, as SetBoardPlies()
// accepts null, and SetStartPosition() makes a new root.
void TChessProblem::Release() {
    m_pMultiThreadRoot.reset();
    m_TemporaryRegister.reset();
    m_SolvedProblemsRegister.reset();
    // Cleared before the boards go, so that GetCurrentBoard() cannot hand out a board that is
    // being freed.
    m_pCurrentBoard = nullptr;
    if (m_pRootBoard && m_pRootBoard->m_pSearchContext) FreeSearchContext(*m_pRootBoard);
    m_pRootBoard.reset();
    // Goes after the root, whose m_pParent may point into this vector.
    m_vStartHistory.clear();
    m_mapVariants.clear();
    m_mapSortIndications.clear();
    m_setSortIndicationMoves.clear();
    // Cleared after the sort indications, because built-in ones point to lines held here.
    m_lstBuiltInLines.clear();
    m_mapRootMoveResults.clear();
    m_mapMoveResults.clear();
    m_setRootForcedMatePositions.clear();
    m_mapPositionCosts.Clear();
    m_mapHeuristicsPositions.clear();
    m_mapZugzwangIndications.clear();
    m_setKnownMatePositions.clear();
    m_setTimedRelaxations.clear();
    m_vKeyMoves.clear();
    m_vExcludedRootMoves.clear();
    m_vExcludedRootMoveFlags.clear();
}

// ------------------------------------------------------------ stipulation

namespace {
// Sets left and total alike, since nothing has been played from the root yet. Null is accepted for
// a record whose root was released.
void SetBoardPlies(TChessboard* board, uint16_t plies) {
    if (!board) return;
    board->m_shPliesLeft = plies;
    board->m_shPliesTotal = plies;
}
}  // namespace

void TChessProblem::SetDirectMateLength(uint16_t moves) {
    m_byType = PROBLEM_DIRECT_MATE;
    // White's last move needs no reply, hence 2n - 1: a mate in 3 is 5 plies. The sum is done in
    // int, so 0 moves give -1 and are raised to 1, and 400 moves give 799 and are cut to 599.
    m_shPlies = static_cast<uint16_t>(std::clamp<int>(2 * int(moves) - 1, 1, MAX_STIPULATION_PLIES));
    m_shSearchPlies = m_shPlies;
    SetBoardPlies(m_pRootBoard.get(), m_shPlies);
}

void TChessProblem::SetSelfmateLength(uint16_t moves) {
    m_byType = PROBLEM_SELFMATE;
    // A selfmate ends with a reply after the n full moves' worth of play, hence 2n + 1: s#3 is 7
    // plies, and 0 moves give 1. More than 299 moves are cut to 599 plies.
    m_shPlies = static_cast<uint16_t>(std::clamp<int>(2 * int(moves) + 1, 1, MAX_STIPULATION_PLIES));
    m_shSearchPlies = m_shPlies;
    SetBoardPlies(m_pRootBoard.get(), m_shPlies);
}

void TChessProblem::SetGame() {
    m_byType = PROBLEM_GAME;
    m_shPlies = 255;
    m_shSearchPlies = m_shPlies;
    SetBoardPlies(m_pRootBoard.get(), m_shPlies);
}

void TChessProblem::ShiftStipulation(int moves) {
    // One move is two plies: 5 plies shifted by +1 become 7, and shifted by -3 would be -1 and
    // become 1. Both limits are odd, so an odd length stays odd and StipulationText() still gives
    // whole moves. The type is left as it is.
    m_shPlies = static_cast<uint16_t>(std::clamp<int>(int(m_shPlies) + 2 * moves, 1, MAX_STIPULATION_PLIES));
    m_shSearchPlies = m_shPlies;
    SetBoardPlies(m_pRootBoard.get(), m_shPlies);
}

std::string TChessProblem::StipulationText() const {
    // The reverse of the setters: 7 plies of a selfmate give (7 - 1) / 2 = 3, and 5 plies of a
    // direct mate give (5 + 1) / 2 = 3. A type without a case of its own is written as a direct
    // mate.
    switch (m_byType) {
    case PROBLEM_SELFMATE: return "s#" + std::to_string((m_shPlies - 1) / 2);
    case PROBLEM_GAME: return "game";
    default: return "#" + std::to_string((m_shPlies + 1) / 2);
    }
}

// ------------------------------------------------------------ start position

void TChessProblem::SetStartPosition(const TChessboard& source, uint8_t castlingDenied, uint8_t epSquare) {
    const TChessboard board(source);  // source may be the root itself
    if (!m_pRootBoard) m_pRootBoard = std::make_unique<TChessboard>(false);
    TChessboard* root = m_pRootBoard.get();
    TSearchContext* context = root->m_pSearchContext;  // the root keeps its own context
    *root = board;
    // The assignment above overwrote the context pointer with the source's. Leaving that would
    // make two boards share one context and lose the root's own.
    root->m_pSearchContext = context;
    root->m_pProblem = this;
    // Needs the context and the problem set just before, as it writes this problem's run into that
    // context.
    AttachSolveRun(*root);
    // The copied parent and last move belong to the source's history; the chain built below
    // replaces them where the position calls for it.
    root->m_pParent = nullptr;
    root->m_LastMove = TMove{0, 0, 0, 0};
    // For a game the board may bring its own ply count, which is kept unless it is 0. Other types
    // take the length of the stipulation whatever the source held.
    if (m_byType != PROBLEM_GAME || root->m_shPliesTotal == 0) SetBoardPlies(root, m_shPlies);

    m_vStartHistory.clear();
    // Three is the most the code below adds: one en passant parent and one record for each colour.
    // A reallocation would leave m_pParent and `tail` pointing at freed memory.
    m_vStartHistory.reserve(3);  // the root and the records point into it: never grows beyond
    TChessboard* tail = root;
    // An en passant right exists only through the double step before it, so the parent position is
    // rebuilt and becomes the new end of the chain.
    if (epSquare != NO_SQUARE) {
        m_vStartHistory.emplace_back(false);
        TChessboard& parent = m_vStartHistory.back();
        if (!SetUpEnPassantParent(*tail, parent, epSquare)) {
            // With no fitting parent the square is dropped, and NO_SQUARE is what
            // m_byStartEnPassantSquare records below; callers are not told otherwise.
            m_vStartHistory.pop_back();
            epSquare = NO_SQUARE;
        } else {
            parent.m_pProblem = this;
            parent.m_pSearchContext = nullptr;
            parent.m_pParent = nullptr;
            parent.m_LastMove = TMove{0, 0, 0, 0};
            // The parent lies one ply earlier, so it has one ply more to go than the board it
            // leads to.
            parent.m_shPliesLeft = parent.m_shPliesTotal = static_cast<uint16_t>(tail->m_shPliesLeft + 1);
            tail = &parent;
        }
    }
    // One record per colour whose rights are cut: a pass "ending" on the
    // king's square cuts both rights, on a rook's square that side only.
    for (int colour = 0; colour < 2; ++colour) {
        // Two bits per colour, the lower pair for colour 0. The value 4 (binary 0100) gives 0 for
        // colour 0, which is skipped, and 1 for colour 1.
        const uint8_t bits = (castlingDenied >> (2 * colour)) & 3;
        if (!bits) continue;
        const uint8_t base = colour == 0 ? 0 : 56;
        // Value 3 picks the king's square, 1 the rook's square at base + 7, 2 the one at base. For
        // colour 1 these are 60, 63 and 56.
        const uint8_t square = bits == 3 ? base + 4 : bits == 1 ? base + 7 : base;
        // The new record is a copy of the position it leads to, since a pass changes no piece. Its
        // context, parent and last move are cleared next because they were copied along.
        m_vStartHistory.emplace_back(*tail);
        TChessboard& parent = m_vStartHistory.back();
        parent.m_pSearchContext = nullptr;
        parent.m_pParent = nullptr;
        parent.m_LastMove = TMove{0, 0, 0, 0};
        tail->m_pParent = &parent;
        // From and to are the same square, which marks the pass. With no en passant square,
        // castlingDenied 5 (binary 0101) gives the root a pass on 7 and the first record a pass on
        // 63.
        tail->m_LastMove = TMove{square, square, 0, 0};
        tail = &parent;
    }
    m_byCastlingDenied = castlingDenied;
    m_byStartEnPassantSquare = epSquare;
    // A current board from the former position no longer belongs to this start.
    m_pCurrentBoard = nullptr;
}

// ------------------------------------------------------------ run state

bool TChessProblem::SkipAnalysedMove(int16_t thread, uint16_t level, uint8_t mode, const TMove& target,
                                     uint8_t count) {
    // A level of 599 is replaced by the full length in moves, 3 for a problem of 5 plies; other
    // levels pass unchanged.
    return m_run.SkipAnalysedMove(thread, level == 599 ? static_cast<uint16_t>((m_shPlies + 1) / 2) : level, mode,
                                  target, count);
}

// ------------------------------------------------------------ key moves

bool TChessProblem::AddKeyMove(const TMove& move) {
    // The lock covers the search for a duplicate and the insertion together, so two threads
    // finding the same key cannot both add it. False means the key was already known, and then
    // neither report nor stop follows.
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    for (const TMove& m : m_vKeyMoves)
        if (TMove::IsSameMove(m, move)) return false;
    if (m_run.m_pKeyMoveReport != nullptr) m_run.m_pKeyMoveReport->Add(move);
    m_vKeyMoves.push_back(move);
    const size_t keys = m_vKeyMoves.size();
    // Counts distinct keys, as duplicates have returned already. With several options set the
    // lowest limit decides: dual and three solutions together stop at the second key.
    if (((m_nOptions & OPT_STOPONDUAL) && keys >= 2) || ((m_nOptions & OPT_STOPON3SOL) && keys >= 3) ||
        ((m_nOptions & OPT_STOPON4SOL) && keys >= 4))
        StopAllThreads();
    return true;
}

// ------------------------------------------------------------ solve records

void TChessProblem::SetRootMoveExclusion(const TMove& move, uint8_t flag) {
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    // The two vectors run in parallel, but the flags may be shorter; a missing flag counts as 0
    // here and in TakeRootMoveForReanalysis().
    for (size_t i = 0; i < m_vExcludedRootMoves.size(); ++i) {
        if (!TMove::IsSameMove(m_vExcludedRootMoves[i], move)) continue;
        // A clear flag is never set again; a set one takes the new value.
        if (i < m_vExcludedRootMoveFlags.size() && m_vExcludedRootMoveFlags[i] != 0) m_vExcludedRootMoveFlags[i] = flag;
        return;
    }
    // Evens out the lengths before both grow by one: with 3 moves and 1 flag, the flags become 3
    // and the new flag lands at index 3 beside its move.
    m_vExcludedRootMoveFlags.resize(m_vExcludedRootMoves.size(), 0);
    m_vExcludedRootMoves.push_back(move);
    m_vExcludedRootMoveFlags.push_back(flag);
}

// Lifts an exclusion whose flag is set and tells the caller to analyse the move again. A move with
// flag 0 stays excluded for good, and an unlisted one gives false too. Since the entry is erased,
// a second call for the same move returns false.
bool TChessProblem::TakeRootMoveForReanalysis(const TMove& move) {
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    for (size_t i = 0; i < m_vExcludedRootMoves.size(); ++i) {
        if (!TMove::IsSameMove(m_vExcludedRootMoves[i], move)) continue;
        if (i >= m_vExcludedRootMoveFlags.size() || m_vExcludedRootMoveFlags[i] == 0) return false;
        m_vExcludedRootMoves.erase(m_vExcludedRootMoves.begin() + static_cast<std::ptrdiff_t>(i));
        m_vExcludedRootMoveFlags.erase(m_vExcludedRootMoveFlags.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void TChessProblem::StoreResultsInProblem(const TRootMoveList& list) {
    {
        // Clearing and filling happen under one lock, so MoveResults() never copies a half-filled
        // map. The map holds just the latest list.
        std::lock_guard<platform::CriticalSection> lock(m_cs);
        m_mapMoveResults.clear();
        for (const TRootMoveEntry& e : list.m_vEntries) m_mapMoveResults.insert_or_assign(e.m_Move.AsUInt32(), e.m_llPositions);
    }
    // After a refutation the replies listed since are not the answer, and a
    // stopped loop did not see them all: nothing is presented then.
    if (!list.m_bDefenceRoot || list.m_bDropped || GetRunState() != RUN_STATE_RUNNING) return;
    // Flag 1 excludes the chosen reply but lets TakeRootMoveForReanalysis() bring it back later.
    // No entry may be chosen, and then nothing is excluded.
    if (const TRootMoveEntry* chosen = ChooseRootMoveEntry(list)) SetRootMoveExclusion(chosen->m_Move, 1);
}

std::map<uint32_t, int64_t, TIndicatedMoveOrder> TChessProblem::MoveResults() {
    // Returns a copy made under the lock, so the caller can walk through it while solving threads
    // replace the original.
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    return m_mapMoveResults;
}

void TChessProblem::MoveRootMoveToFront(const TMove& move) {
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    // A move already listed keeps its place and its flag; it is not moved forward.
    for (const TMove& m : m_vExcludedRootMoves)
        if (TMove::IsSameMove(m, move)) return;
    // The flags must match the moves in number before the insertion at the front, which shifts
    // both vectors by one and keeps each flag beside its move.
    m_vExcludedRootMoveFlags.resize(m_vExcludedRootMoves.size(), 0);
    m_vExcludedRootMoves.insert(m_vExcludedRootMoves.begin(), move);
    m_vExcludedRootMoveFlags.insert(m_vExcludedRootMoveFlags.begin(), 0);
}

void TChessProblem::ReportRefutingMove(const TMove& move, const char* text) {
    // Flag 0 makes the exclusion final: a move that was stored with flag 1 is turned to 0, and
    // TakeRootMoveForReanalysis() will no longer release it.
    SetRootMoveExclusion(move, 0);
    // Load the callback once: the refutation search installs it at its start
    // and takes it away at its end, while solving threads report.
    const auto callback = std::atomic_ref(m_pfnSolutionFound).load(std::memory_order_acquire);
    // SetRootMoveExclusion() has given its lock back by now, so a slow callback does not hold up
    // other threads through it.
    if (callback != nullptr) callback(move.AsUInt32(), text, GetId(), GetDescription());
}

bool TChessProblem::IsExcludedRootMove(const TMove& move) {
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    // A listed move counts as excluded whatever its flag; the flag only decides whether it can be
    // taken back.
    return std::any_of(m_vExcludedRootMoves.begin(), m_vExcludedRootMoves.end(),
                       [&](const TMove& m) { return TMove::IsSameMove(m, move); });
}

void TChessProblem::InsertPositionIntoMap(const TChessboard& position, uint16_t value) {
    std::array<uint8_t, 64> squares;
    // Just the 64 squares and the value are kept, not the side to move or castling rights. Copying
    // before the lock keeps the locked part short.
    std::copy(position.m_aBoard, position.m_aBoard + 64, squares.begin());
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    m_setRootForcedMatePositions.insert({squares, value});
}

void TChessProblem::StoreRootMoveResult(const TChessboard& root, const TMove& move, const TCandidateEvaluation& result) {
    // For a pass the position after the move is the root itself, so the copy is stored unchanged.
    TChessboard after = root;
    if (!move.IsPass()) {
        TChessboard* child = PrepareChild(root);
        // If no child board is to be had or the move is refused, nothing is stored and an earlier
        // result for the move remains.
        if (child == nullptr) return;
        TMove made = move;
        if (MakeWhiteMove(*child, made) == MOVE_REFUSED) return;
        after = *child;
    }
    // The last field is set to 0, so the same move always gives the same key whatever it carried
    // there. Anyone looking up a result must build the key this way.
    const uint32_t key = TMove{move.m_byFrom, move.m_byTo, move.PromotionKind(), 0}.AsUInt32();
    std::lock_guard<platform::CriticalSection> lock(m_cs);
    m_mapRootMoveResults.insert_or_assign(key, std::make_pair(after, result));
}

void TChessProblem::ApplyHeuristicClauses(TChessboard& board) {
    if (m_mapHeuristicClauses.empty()) return;
    // Ordering by bit makes the outcome independent of the order of names. Unknown names give 0
    // and are dropped; if two names mean the same bit, the later in the map wins.
    std::map<uint32_t, const std::string*> byBit;
    for (const auto& [name, text] : m_mapHeuristicClauses)
        if (const uint32_t bit = FindSpecialHeuristicByName(name.c_str())) byBit[bit] = &text;
    TSearchContext* ctx = board.m_pSearchContext;
    for (const auto& [bit, text] : byBit) {
        // Upper-casing lets "off" and "Off" count as OFF. Any other text, even an empty one,
        // switches the heuristic on.
        std::string upper = *text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "OFF") {
            board.m_nHeuristics &= ~bit;
        } else {
            board.m_nHeuristics |= bit;
            // Switching one of these three on clears the bits it excludes. Clauses run from the
            // lowest bit to the highest, so a later clause can set a bit again that was cleared
            // here.
            if (bit == SH_KEEPKINGONTHEEDGE) board.m_nHeuristics &= ~uint32_t(0x80040);
            if (bit == SH_KEEPKINGWITHINEXTEDGE) board.m_nHeuristics &= ~uint32_t(0x80004);
            if (bit == SH_ASSERTBLACKKINGSURROUNDED) board.m_nHeuristics &= ~uint32_t(0x44);
            if (bit == SH_DONTLETFIGUREUNBLOCK && board.m_byPass < 2 && ctx != nullptr) {
                const TSquareList squares = ParseSetOfSquares(*text);
                // The clause names squares of the unmirrored diagram, so they are mirrored to
                // match the board being searched.
                const bool mirrored = m_abMirrorFlags[0] || m_abMirrorFlags[1];
                // The context keeps eight squares: a longer list from the
                // file is cut there.
                uint8_t n = 0;
                for (uint8_t i = 0; i < squares.m_byCount && n < 8; ++i) {
                    const uint8_t s = squares.m_aSquares[i];
                    // Keeps the row and turns the file around: square 12 is row 8, file 4, and
                    // becomes 8 + 7 - 4 = 11.
                    ctx->m_aDLFUSquares[n++] = mirrored ? static_cast<uint8_t>((s & 0xF8) + 7 - (s & 7)) : s;
                }
                ctx->m_byDLFUCount = n;
                // Follows the new squares and their count, from which the list has to be made up.
                RebuildDontLetFigureUnblockList(board);
            }
        }
        board.m_nHeurParams = ComputeHeurParams(board);
    }
    // Needed for the case that no clause name was known and the loop did not run.
    board.m_nHeurParams = ComputeHeurParams(board);
}

// ------------------------------------------------------------ threads

TMultiThreadChessboard& TChessProblem::PrepareMultiThreadRoot(int16_t threads) {
    // The old root is freed before the new one is built, so the two do not take up memory
    // together. A reference from an earlier call is dead from here on.
    m_pMultiThreadRoot.reset();
    m_pMultiThreadRoot.reset(new TMultiThreadChessboard(*m_pRootBoard, threads));
    AttachSolveRun(*m_pMultiThreadRoot);
    return *m_pMultiThreadRoot;
}

uint32_t TChessProblem::GetPrevThreadCount() const {
    // A single-threaded run reports 0 even if a multi-thread root from an earlier run is still
    // there.
    return m_byThreadCount > 1 && m_pMultiThreadRoot ? m_pMultiThreadRoot->GetPrevThreadCount() : 0;
}

// ------------------------------------------------------------ the run

void AttachSolveRun(TChessboard& board) {
    // A board without a context is left alone, so this has to be called again once it gets one. A
    // board without a problem has its run cleared, not left pointing to an old one.
    if (board.m_pSearchContext != nullptr)
        board.m_pSearchContext->m_pRun = board.m_pProblem != nullptr ? &board.m_pProblem->m_run : nullptr;
}

// ------------------------------------------------------------ the run's calls up

namespace {

// The cast is unchecked: it holds because the fields passed in are the base part of a
// TChessProblem. Fields made on their own must not come here.
TChessProblem& ProblemOf(TRunProblemFields& fields) { return static_cast<TChessProblem&>(fields); }
const TChessProblem& ProblemOf(const TRunProblemFields& fields) { return static_cast<const TChessProblem&>(fields); }

// Filled once per record; the fields are the record's own base.
TRunProblemFields::TCalls ProblemRunCalls() {
    TRunProblemFields::TCalls c;
    c.m_pfnAddKeyMove = [](TRunProblemFields& f, const TMove& move, const std::string& text) {
        ProblemAddKeyMove(&ProblemOf(f), move, text);
    };
    c.m_pfnProgress = [](const TRunProblemFields& f) { return ProblemProgress(&ProblemOf(f)); };
    c.m_pfnApplyHeuristicClauses = [](TRunProblemFields& f, TChessboard& board) {
        TChessProblem& p = ProblemOf(f);
        p.ApplyHeuristicClauses(board);
        // Called after the clauses, so the callback sees the heuristics that will really be used.
        if (p.m_pfnHeuristicsChosen) p.m_pfnHeuristicsChosen(&p, board);
    };
    c.m_pfnRelaxationStepTicks = [](TRunProblemFields& f) { return ProblemOf(f).m_aRelaxationStepTicks.data(); };
    c.m_pfnPrevThreadCount = [](const TRunProblemFields& f) { return ProblemOf(f).GetPrevThreadCount(); };
    c.m_pfnUsePredefinedIndications = [](const TRunProblemFields&) { return ProgramOptions().UsePredefinedIndications.load() != 0; };
    // The root analysis asks for the heuristics when the setting says so
    // or the window requested it once; a cancel stops the run.
    c.m_pfnPromptHeuristics = [](TRunProblemFields& f, TChessboard& root) {
        TChessProblem& p = ProblemOf(f);
        // The exchange stands first so that a one-time request is used up even when the setting is
        // on as well; it is used up too when no prompt is installed.
        const bool asked = HeuristicsDialogFirst.exchange(false) || ProgramOptions().PromptHeuristics.load();
        if (!asked || p.m_pfnHeuristicsPrompt == nullptr) return 1;
        const uint64_t start = platform::GetTickCount64();
        const int answer = p.m_pfnHeuristicsPrompt(&root, 0, nullptr);
        // The time the user takes to answer is added up separately, so it can be told apart from
        // solving time.
        p.m_run.m_ullPromptMs += platform::GetTickCount64() - start;
        if (answer == 1) return 1;
        // Any answer but 1 counts as a cancel; the flag and the return value 2 both report it.
        p.m_bStopRequested = true;
        return 2;
    };
    c.m_pfnInsertPositionIntoMap = [](TRunProblemFields& f, const TChessboard& position, uint16_t value) {
        ProblemOf(f).InsertPositionIntoMap(position, value);
    };
    c.m_pfnLevelCountMarks = [](TRunProblemFields& f) { return &ProblemOf(f).m_LevelCountMarks.get(); };
    c.m_pfnSetRootMoveExclusion = [](TRunProblemFields& f, const TMove& m, uint8_t flag) {
        ProblemOf(f).SetRootMoveExclusion(m, flag);
    };
    c.m_pfnTakeRootMoveForReanalysis = [](TRunProblemFields& f, const TMove& m) {
        return ProblemOf(f).TakeRootMoveForReanalysis(m);
    };
    c.m_pfnIsExcludedRootMove = [](TRunProblemFields& f, const TMove& m) { return ProblemOf(f).IsExcludedRootMove(m); };
    c.m_pfnMoveRootMoveToFront = [](TRunProblemFields& f, const TMove& m) { ProblemOf(f).MoveRootMoveToFront(m); };
    c.m_pfnStoreRootMoveResults = [](TRunProblemFields& f, const TRootMoveList& list) {
        ProblemOf(f).StoreResultsInProblem(list);
    };
    c.m_pfnReportRefutingMove = [](TRunProblemFields& f, const TMove& m, const char* text) {
        ProblemOf(f).ReportRefutingMove(m, text);
    };
    c.m_pfnTemporaryRegister = [](TRunProblemFields& f) { return &ProblemOf(f).TemporaryRegister(); };
    c.m_pfnIndicationEntries = [](const TRunProblemFields& f, int16_t number, TIndicationEntry* out,
                                  uint8_t room) -> uint8_t {
        const TChessProblem& p = ProblemOf(f);
        const auto it = p.m_mapSortIndications.find(number);
        if (it == p.m_mapSortIndications.end()) return 0;
        uint8_t n = 0;
        for (const TSortIndication& s : it->second) {
            // A longer list is cut to the caller's room: 5 indications with room for 3 return 3.
            // An unknown number returns 0 and writes nothing.
            if (n == room) break;
            // The entry points into the line instead of copying it, so it is good only while the
            // problem's indications stay unchanged. Without a line it holds null and length 0.
            out[n++] = TIndicationEntry{s.m_byFromSquare, s.m_byToSquare, s.m_byPromotionKind, s.m_shMoveNumber,
                                        s.m_pLine ? s.m_pLine->data() : nullptr,
                                        s.m_pLine ? uint16_t(s.m_pLine->size()) : uint16_t(0)};
        }
        return n;
    };
    c.m_pfnMoveHints = [](const TRunProblemFields& f) { return ReadMoveHints(&ProblemOf(f)); };
    c.m_pfnMatchStoredIndication = [](const TRunProblemFields& f, int16_t key, const TChessboard& after) {
        return MatchStoredIndication(ProblemOf(f).m_mapSortIndications, key, after);
    };
    return c;
}

}  // namespace

bool MirrorProblemBoardHorizontally(TChessboard& board) {
    const bool result = MirrorHorizontally(board);
    TChessProblem* problem = board.m_pProblem;
    // A board without a problem has no register or indications to follow it, so mirroring the
    // position is enough.
    if (!problem) return result;
    // The database follows the position; its files are read when needed.
    if (problem->m_SolvedProblemsRegister)
        problem->m_SolvedProblemsRegister->OpenForPosition(board, &problem->m_bySolvedRegisterLoadFiles);
    // Same turn of the file as in ApplyHeuristicClauses(), so 12 becomes 11 and a second mirroring
    // restores 12. The value 0xFF means no square and must pass through, as the formula would turn
    // it into 248.
    auto mirror = [](uint8_t sq) -> uint8_t { return sq == 0xFF ? sq : uint8_t((sq & 0xF8) + 7 - (sq & 7)); };
    for (auto& [number, items] : problem->m_mapSortIndications)
        for (TSortIndication& item : items) {
            item.m_byFromSquare = mirror(item.m_byFromSquare);
            item.m_byToSquare = mirror(item.m_byToSquare);
        }
    return result;
}
