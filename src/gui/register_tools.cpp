/*
 * Runs the register's tools for the window and carries the register's boxes and questions back to
 * it. RegisterTools() hands out the built-in adapter or an installed double, and the adapter turns
 * what the register returned or said into strings. SetRegisterPromptSink stores the window's
 * callbacks and installs the hooks that reach them, so it must run before a tool needs an answer.
 * During a call a thread-local pointer can divert information boxes into a string, while the sink
 * is shared by the threads under a mutex.
 */
#include "gui/register_tools.h"

#include <atomic>
#include <mutex>

#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "register_tools/register_tools.h"
#include "stores/global_register/position_type.h"
#include "register_tools/verifier.h"
#include "gui/gui_log.h"
#include "problems/chess_problem.h"
#include "engine/run/engine_threads.h"

namespace {

// ------------------------------------------------------------ prompt routing

std::mutex g_sinkMutex;
TRegisterPromptSink g_sink;

// While a tool runs on the window's thread, its information boxes are
// gathered into the one box the window shows for the tool (questions still
// go to the user at once); other threads' boxes are not affected.
thread_local std::string* t_pCapture = nullptr;

// Hands back a copy so that the callbacks run without the mutex. A box can stay open for long, and
// a callback that set a new sink would otherwise lock the same mutex twice. The copy also keeps
// its functions alive if the sink is replaced meanwhile.
TRegisterPromptSink CurrentSink() {
    std::lock_guard lock(g_sinkMutex);
    return g_sink;
}

void ShowThroughSink(const std::string& caption, const std::string& text, TPromptIcon icon) {
    // Captions are dropped here: boxes "A" and "B" become "A", a blank line, then "B". Icons other
    // than Information still reach the window during a capture.
    if (t_pCapture != nullptr && icon == TPromptIcon::Information) {
        if (!t_pCapture->empty()) *t_pCapture += "\n\n";
        *t_pCapture += text;
        return;
    }
    const TRegisterPromptSink sink = CurrentSink();
    if (sink.m_fnShow) sink.m_fnShow(caption, text, icon);
}

bool AskYesNoThroughSink(const std::string& caption, const std::string& text) {
    const TRegisterPromptSink sink = CurrentSink();
    return sink.m_fnAsk && sink.m_fnAsk(caption, text, false) == TPromptAnswer::Yes;
}

TPromptAnswer AskYesNoCancelThroughSink(const std::string& caption, const std::string& text) {
    const TRegisterPromptSink sink = CurrentSink();
    return sink.m_fnAsk ? sink.m_fnAsk(caption, text, true) : TPromptAnswer::No;
}

void CopyTextThroughSink(const std::string& text) {
    const TRegisterPromptSink sink = CurrentSink();
    if (sink.m_fnCopyText) sink.m_fnCopyText(text);
}

// Diverts this thread's information boxes for the lifetime of the object. The previous target is
// kept and restored, so captures can nest if they end in reverse order on the same thread. Copying
// is deleted because t_pCapture points at m_sText inside this very object.
class TCapturedBoxes {
public:
    TCapturedBoxes() : m_pOuter(t_pCapture) { t_pCapture = &m_sText; }
    ~TCapturedBoxes() { t_pCapture = m_pOuter; }
    TCapturedBoxes(const TCapturedBoxes&) = delete;
    TCapturedBoxes& operator=(const TCapturedBoxes&) = delete;
    std::string Text() const { return m_sText; }

private:
    std::string* m_pOuter;
    std::string m_sText;
};

// ------------------------------------------------------------ the tools

const TPrecalcText kNoPositionAtIndex{"Ten indeks nie oznacza żadnej pozycji tego typu",
                                      "This index stands for no position of this type",
                                      "Цей індекс не позначає жодної позиції цього типу"};
const TPrecalcText kNoFurtherPosition{"Brak dalszych pozycji tego typu", "No further positions of this type",
                                      "Більше немає позицій цього типу"};

// The castling rights (K 1, Q 2, k 4, q 8) that kings and rooks on their
// home squares would give a start position.
uint8_t CastlingRightsOnBoard(const TChessboard& b) {
    // Squares count from 0 at a1 to 63 at h8. A white king on 4 with rooks on 0 and 7 gives 1 | 2
    // = 3; a king on another square gives its side nothing.
    uint8_t rights = 0;
    if (b.m_aBoard[4] == WHITE_KING) {
        if (b.m_aBoard[7] == WHITE_ROOK) rights |= 1;
        if (b.m_aBoard[0] == WHITE_ROOK) rights |= 2;
    }
    if (b.m_aBoard[60] == BLACK_KING) {
        if (b.m_aBoard[63] == BLACK_ROOK) rights |= 4;
        if (b.m_aBoard[56] == BLACK_ROOK) rights |= 8;
    }
    return rights;
}

class TGlobalRegisterTools final : public TRegisterTools {
public:
    std::string GlobalRegisterStatus() override {
        TCapturedBoxes boxes;
        const std::string text = ShowGlobalRegisterStatus();
        // A captured box takes precedence over the returned text.
        return boxes.Text().empty() ? text : boxes.Text();
    }

    std::string VerifyPrecalcFilesOnDisk(bool checkValues, const TChessboard* resumeFrom, TRegisterJob& job) override {
        // The survey speaks group by group with its own boxes and questions.
        TOwnedBoard shown(resumeFrom != nullptr ? *resumeFrom : NoCastlingRoot());
        if (!job.m_fnLog) job.m_fnLog = [](const std::string& line) { WriteGuiLog(line); };
        ShowPrecalcFilesStatus(checkValues, resumeFrom, shown.board, job);
        return {};
    }

    TToolAnswer ShowMaxMateOfType(TChessboard& board, bool backwards) override {
        TCapturedBoxes boxes;
        const std::string text = BrowseMaxMatePositions(board, backwards);
        // Here the returned text wins over the boxes, and it alone sets m_bFound. The board is the
        // caller's, not a copy, so a position the tool puts on it stays there.
        return text.empty() ? TToolAnswer{boxes.Text(), false} : TToolAnswer{text, true};
    }

    TToolAnswer PositionInformation(TChessboard& board) override {
        TCapturedBoxes boxes;
        const std::string text = ShowPositionIndexInfo(board);
        return text.empty() ? TToolAnswer{boxes.Text(), false} : TToolAnswer{text, true};
    }

    std::string VerifyPrecalcData(TChessboard& board, bool partial, TRegisterJob& runJob) override {
        g_bPrecalcVerificationBatch = false;
        TOwnedBoard owned(board);
        const std::string type = GetPosTypeOfBoard(owned.board);
        std::string status;
        // The job is copied so that its status hook can be wrapped while runJob keeps its own. The
        // wrapper remembers the latest text for the return value and passes it on. It refers to
        // locals, so this copy must not be used after the call.
        TRegisterJob job = runJob;
        job.m_fnStatusText = [&status, &runJob](const std::string& text) {
            status = text;
            if (runJob.m_fnStatusText) runJob.m_fnStatusText(text);
        };
        TCapturedBoxes boxes;
        TGlobalRegisterCache& cache = GetGlobalRegisterCache();
        // The mark must come off on both ways out, so the handler below clears it before passing
        // the exception on.
        cache.MarkTypeInWork(type, true);
        try {
            VerifyPrecalcDataThreadProc(owned.board, job, partial ? 1u : 0u);
        } catch (...) {
            cache.MarkTypeInWork(type, false);
            throw;
        }
        cache.MarkTypeInWork(type, false);
        return boxes.Text().empty() ? status : boxes.Text();
    }

    bool PastePositionOfTypeByIndex(TChessProblem& problem, const std::string& index, std::string& message) override {
        return ChangeStartPosition(problem, message, kNoPositionAtIndex, [&index](TChessboard& b) {
            // The leading :: is needed: inside the class the plain name finds this member, not the
            // register's function.
            return ::PastePositionOfTypeByIndex(b, index);
        });
    }

    bool StepPositionOfType(TChessProblem& problem, int direction, std::string& message) override {
        return ChangeStartPosition(problem, message, kNoFurtherPosition, [direction](TChessboard& b) {
            return GotoNeighbourPositionOfType(b, direction);
        });
    }

    // The generation works on a copy of the start position (the problem's
    // own board stays as the user set it up); the register's questions reach
    // the window through the prompt sink.
    int GeneratePrecalcData(TChessProblem& problem, TRegisterJob& job) override {
        TChessboard* root = problem.GetRootBoard();
        if (root == nullptr) return GENERATION_FAILED;
        TOwnedBoard owned(*root);
        return PrecalculatePositionsOfType(owned.board, job);
    }

private:
    // Runs `tool` on a copy of the problem's start position; only a copy
    // that became another position of the type replaces the start position.
    template <class Tool>
    static bool ChangeStartPosition(TChessProblem& problem, std::string& message, const TPrecalcText& silentFailure,
                                    Tool tool) {
        message.clear();
        TChessboard* root = problem.GetRootBoard();
        if (root == nullptr) return false;
        TOwnedBoard copy(*root);
        bool changed;
        {
            // The inner scope ends the capture before the start position is set, so only the
            // tool's own boxes land in message.
            TCapturedBoxes boxes;
            changed = tool(copy.board);
            message = boxes.Text();
        }
        if (!changed) {
            // The general text is used only when the tool failed without a box.
            if (message.empty()) message = PrecalcText(silentFailure);
            return false;
        }
        SetStartPositionOfType(problem, copy.board);
        return true;
    }
};

TGlobalRegisterTools g_globalRegisterTools;
// Null selects g_globalRegisterTools. The pointer is not owned, so an installed double must
// outlive its use and be taken out with null.
std::atomic<TRegisterTools*> g_pTools{nullptr};

}  // namespace

TRegisterTools& RegisterTools() {
    TRegisterTools* tools = g_pTools.load();
    return tools != nullptr ? *tools : g_globalRegisterTools;
}

void SetRegisterTools(TRegisterTools* tools) { g_pTools = tools; }

TRegisterJob StartRegisterJob(TChessProblem& problem) {
    // Both stores happen under one lock, so code holding that lock never sees the new run state
    // with the old thread value. The job then points into problem.m_run, so the problem must
    // outlive the job.
    problem.LockRunState();
    problem.m_run.m_shRunStateThread.store(RUN_STATE_ALL_THREADS);
    problem.m_run.m_byRunState.store(RUN_STATE_RUNNING);
    problem.UnlockRunState();
    TRegisterJob job;
    job.m_pRunState = &problem.m_run.m_byRunState;
    // The workers of a generation or verification run at the problem's thread priority.
    job.m_nNiceOffset = ThreadNiceOffset(problem.m_nThreadPriority);
    return job;
}

void SetStartPositionOfType(TChessProblem& problem, const TChessboard& board) {
    problem.SetStartPosition(board, CastlingRightsOnBoard(board), NO_SQUARE);
}

void SetRegisterPromptSink(TRegisterPromptSink sink) {
    // Worked out before the move below, after which the functions in sink can no longer be relied
    // on.
    const bool routed = sink.m_fnShow || sink.m_fnAsk || sink.m_fnCopyText;
    {
        std::lock_guard lock(g_sinkMutex);
        g_sink = std::move(sink);
    }
    TGlobalRegisterPrompts& prompts = GetGlobalRegisterPrompts();
    // One function is enough to install all four hooks; a hook whose function is missing shows
    // nothing or answers No.
    prompts.m_pfnShowMessage = routed ? &ShowThroughSink : nullptr;
    prompts.m_pfnAskYesNo = routed ? &AskYesNoThroughSink : nullptr;
    prompts.m_pfnAskYesNoCancel = routed ? &AskYesNoCancelThroughSink : nullptr;
    prompts.m_pfnCopyText = routed ? &CopyTextThroughSink : nullptr;
}
