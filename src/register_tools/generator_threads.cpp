// One level of a generation: the workers and their main loop.
//
// Workers sweep disjoint residue classes of the index range and write only
// the entries of their own indexes (generation_marks.h makes every access of
// the shared data atomic). Counters and flags shared by the workers are
// atomics; the message list has its own lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "register_tools/generation_marks.h"
#include "register_tools/generator.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "register_tools/precalc_settings.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "engine/run/run.h"

namespace {

std::mutex g_csGeneratorMessages;
std::vector<std::string> g_vecGeneratorMessages;

const TPrecalcText kSetBitDataFailed{"Błąd w Generate_MainLoop2 w wywołaniu SetBitData()",
                                     "Error in Generate_MainLoop2 in call to SetBitData()",
                                     "Error in Generate_MainLoop2 in call to SetBitData()"};

// The level's half-moves as the position holds them: the ply stack holds
// 599 at most, and the test needs only the parity and a few slots below.
uint16_t BoardPlies(uint16_t level) {
    if (level <= MAX_PLIES) return level;
    return (level & 1) == (MAX_PLIES & 1) ? MAX_PLIES : uint16_t(MAX_PLIES - 1);
}

// Holds the worker while the run state is a pause (or a skip request);
// false when it is a stop.
bool WaitWhileHeld(const TRegisterJob& job) {
    for (uint8_t state = job.RunState(); state != 0; state = job.RunState()) {
        if (state == 3) return false;
        platform::SleepMs(100);
    }
    return true;
}

template <bool Pawns, bool Tracked>
bool Decode(const TGlobalRegister& reg, uint64_t d, TChessboard& board) {
    if constexpr (Pawns && Tracked) return reg.SetBoardByIndexWithPawns(d, board);
    else if constexpr (Pawns) return reg.SetBoardByIndexWithPawnsUntracked(d, board);
    else if constexpr (Tracked) return reg.SetBoardByIndex(d, board);
    else return reg.SetBoardByIndexUntracked(d, board);
}

template <bool White, TGenerationMarks K>
bool AlreadyDecided(const TGlobalRegister& reg, uint64_t d) {
    using M = TMarksOf<K>;
    if constexpr (K == TGenerationMarks::StatusMap) {
        return (M::Status(reg, d) & (White ? 1 : 2)) != 0;
    } else {
        const uint8_t v = M::Byte(reg, d);
        if constexpr (White) return (v & ~kBlackLostMark) != kUndecidedLength;
        else return (v & kBlackLostMark) != 0;
    }
}

// The closing pass of the one-byte kinds: undecided White entries become no
// mate, the Black marks go; nothing is decoded.
template <TGenerationMarks K>
void ClosingPass(TGlobalRegister& reg, uint64_t d) {
    using M = TMarksOf<K>;
    const uint8_t v = M::Byte(reg, d);
    const uint8_t c = v & uint8_t(~kBlackLostMark);
    if (c == kUndecidedLength) M::Store(reg, d, 0);
    else if (v & kBlackLostMark) M::Store(reg, d, c);
}

// Records a decided position. False when the mate length cannot be queued.
template <bool White, TGenerationMarks K>
bool Record(TGlobalRegister& reg, uint64_t d, uint16_t f) {
    using M = TMarksOf<K>;
    if constexpr (K == TGenerationMarks::StatusMap) {
        M::SetStatus(reg, d, White ? 1 : 2);
        if constexpr (White) {
            if (!SetBitData(reg, d, uint16_t(f / 2 + 1))) {
                AddGeneratorMessage(PrecalcText(kSetBitDataFailed));
                return false;
            }
        }
    } else {
        const uint8_t v = M::Byte(reg, d);
        if constexpr (White) M::Store(reg, d, uint8_t((v & kBlackLostMark) + f / 2 + 1));
        else M::Store(reg, d, uint8_t(v | kBlackLostMark));
    }
    return true;
}

// The main loop, one member per pawn scheme, side, marks and decoder.
template <bool Pawns, bool White, TGenerationMarks K, bool Tracked>
uint8_t Generate_MainLoop2(TGenerateThreadParam& p) {
    TGlobalRegister& indexReg = *p.m_pIndexRegister;
    TGlobalRegister& data = *p.m_pDataRegister;
    TChessboard& board = *p.m_pBoard;
    const TRegisterJob& job = *p.m_pJob;
    const uint16_t f = p.m_shLevel;
    constexpr bool kOneByte = K != TGenerationMarks::StatusMap;
    try {
        for (uint64_t d = p.m_nStart; d < p.m_nIndexCount; d += p.m_nStep) {
            if (!WaitWhileHeld(job)) return 255;
            if (p.m_pbStop->load(std::memory_order_relaxed)) return 0;
            if constexpr (kOneByte) {
                if (f == 255) {
                    ClosingPass<K>(data, d);
                    continue;
                }
            }
            if (AlreadyDecided<White, K>(data, d)) continue;
            if (!Decode<Pawns, Tracked>(indexReg, d, board)) {
                if constexpr (kOneByte) TMarksOf<K>::Store(data, d, 0);
                continue;
            }
            board.m_shPliesLeft = board.m_shPliesTotal = BoardPlies(f);
            if (!board.UpdateCheckStates()) {
                if constexpr (kOneByte) TMarksOf<K>::Store(data, d, 0);
                continue;
            }
            // The side not to move may not be in check.
            if (White ? board.m_chBlackChecker >= 0 : board.m_chWhiteChecker >= 0) continue;
            if (FindMateByGlobalRegister<White, Pawns, K>(board, data, int16_t(f), d)) {
                if (!Record<White, K>(data, d, f)) return 0;
                p.m_pnNewCount->fetch_add(1, std::memory_order_relaxed);
            } else {
                p.m_pbAllDecided->store(0, std::memory_order_relaxed);
            }
            if (job.m_fnProgress && d % 1024 == 0) {
                const uint64_t now = platform::GetTickCount64();
                if (now - p.m_pnLastProgressTick->load(std::memory_order_relaxed) >= 1000) {
                    p.m_pnLastProgressTick->store(now, std::memory_order_relaxed);
                    job.m_fnProgress(uint32_t((f - 1) / 2 + 1), double(d) * 100.0 / double(p.m_nIndexCount), f % 2 == 0,
                                     uint32_t(p.m_shBoundPlies / 2 + 1));
                }
            }
        }
    } catch (const std::string& text) {
        AddGeneratorMessage(text);
        return 0;
    } catch (const std::exception& e) {
        AddGeneratorMessage(e.what());
        return 0;
    }
    return 1;
}

using TMainLoop = uint8_t (*)(TGenerateThreadParam&);

// [pawns][white][marks]; the tracking decoders and the plain ones.
template <bool Tracked>
constexpr TMainLoop kMainLoops[2][2][3] = {
    {{Generate_MainLoop2<false, false, TGenerationMarks::StatusMap, Tracked>,
      Generate_MainLoop2<false, false, TGenerationMarks::Packed, Tracked>,
      Generate_MainLoop2<false, false, TGenerationMarks::Plain, Tracked>},
     {Generate_MainLoop2<false, true, TGenerationMarks::StatusMap, Tracked>,
      Generate_MainLoop2<false, true, TGenerationMarks::Packed, Tracked>,
      Generate_MainLoop2<false, true, TGenerationMarks::Plain, Tracked>}},
    {{Generate_MainLoop2<true, false, TGenerationMarks::StatusMap, Tracked>,
      Generate_MainLoop2<true, false, TGenerationMarks::Packed, Tracked>,
      Generate_MainLoop2<true, false, TGenerationMarks::Plain, Tracked>},
     {Generate_MainLoop2<true, true, TGenerationMarks::StatusMap, Tracked>,
      Generate_MainLoop2<true, true, TGenerationMarks::Packed, Tracked>,
      Generate_MainLoop2<true, true, TGenerationMarks::Plain, Tracked>}}};

template <bool Tracked>
uint8_t RunMainLoopT(TGenerateThreadParam& p) {
    const TGlobalRegister& data = *p.m_pDataRegister;
    // One-byte marks only: a data register of two-byte entries cannot hold them.
    if (!data.m_bStatusMap && data.m_byEntryWidth != 1) {
        AddGeneratorMessage("Generation needs one-byte entries: " + data.m_strType);
        return 0;
    }
    const int marks = data.m_bStatusMap ? 0 : data.m_byStorageKind != 0 ? 1 : 2;
    return kMainLoops<Tracked>[data.m_bHasPawns ? 1 : 0][p.m_shLevel % 2][marks](p);
}

}  // namespace

void ClearGeneratorMessages() {
    std::lock_guard<std::mutex> lock(g_csGeneratorMessages);
    g_vecGeneratorMessages.clear();
}

void AddGeneratorMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_csGeneratorMessages);
    g_vecGeneratorMessages.push_back(text);
}

std::vector<std::string> GetGeneratorMessages() {
    std::lock_guard<std::mutex> lock(g_csGeneratorMessages);
    return g_vecGeneratorMessages;
}

uint8_t RunMainLoop(TGenerateThreadParam& p) { return RunMainLoopT<true>(p); }
uint8_t RunMainLoopUntracked(TGenerateThreadParam& p) { return RunMainLoopT<false>(p); }

void GenerateThreadProc(TGenerateThreadParam& p) {
    // The counters come from the type name; too many white men of a kind
    // leave the tracked squares off, and the plain decoders serve.
    try {
        InitForGenerator(*p.m_pBoard, p.m_pDataRegister->m_strType);
    } catch (const std::string& text) {
        AddGeneratorMessage(text);
        p.m_chResult = 0;
        p.m_pbStop->store(1, std::memory_order_relaxed);
        return;
    }
    p.m_chResult = p.m_pBoard->m_bPieceSquaresTracked ? RunMainLoop(p) : RunMainLoopUntracked(p);
    if (p.m_chResult == 0) p.m_pbStop->store(1, std::memory_order_relaxed);
}

TLevelOutcome RunGenerationLevel(TGlobalRegister& indexRegister, TGlobalRegister& dataRegister, const TChessboard& root,
                                 const TRegisterJob& job, uint16_t level, uint16_t boundPlies, uint32_t workers,
                                 std::atomic<uint64_t>& lastProgressTick) {
    std::atomic<uint8_t> allDecided{1}, stop{0};
    std::atomic<uint64_t> newCount{0};
    const uint64_t count = indexRegister.GetIndexCount();
    if (workers == 0) workers = 1;

    struct TWorker {
        std::unique_ptr<TChessboard> board;
        TGenerateThreadParam param;
        platform::Thread thread;
    };
    std::vector<TWorker> pool(workers);
    TLevelOutcome outcome;
    if (job.m_fnSetPlies) job.m_fnSetPlies(uint16_t(2 * level - 1));
    for (uint32_t i = 0; i < workers; ++i) {
        TWorker& w = pool[i];
        w.board = std::make_unique<TChessboard>(true);
        TChessboard& b = *w.board;
        b.m_shPliesTotal = 0;
        b.m_shBoardFlags = BF_CONSTRUCTED;
        b.m_byOneColorPlay &= uint8_t(~3);
        b.m_pProblem = root.m_pProblem;
        b.m_pSearchContext->m_pRun = RunOf(root);
        b.m_bPieceSquaresTracked = root.m_bPieceSquaresTracked;
        b.m_pSearchContext->m_pLineRootBoard = &NoCastlingRoot();
        TGenerateThreadParam& p = w.param;
        p.m_pIndexRegister = &indexRegister;
        p.m_pDataRegister = &dataRegister;
        p.m_pJob = &job;
        p.m_pBoard = &b;
        p.m_shLevel = level;
        p.m_shBoundPlies = boundPlies;
        p.m_pnLastProgressTick = &lastProgressTick;
        p.m_pbAllDecided = &allDecided;
        p.m_pnNewCount = &newCount;
        p.m_pbStop = &stop;
        p.m_nIndexCount = count;
        p.m_nStep = workers;
        p.m_nStart = i;
    }
    for (TWorker& w : pool) {
        try {
            TGenerateThreadParam* p = &w.param;
            w.thread = platform::Thread([p] { GenerateThreadProc(*p); }, platform::kMinThreadStackSize, job.m_nNiceOffset);
        } catch (const std::exception& e) {
            AddGeneratorMessage(e.what());
            stop.store(1);
            w.param.m_chResult = 0;
        }
    }
    for (TWorker& w : pool) {
        if (w.thread.joinable()) w.thread.join();
        FreeSearchContext(*w.board);
    }
    // One failing or stopped worker decides the level, the highest one last.
    for (const TWorker& w : pool)
        if (w.param.m_chResult < 1 || w.param.m_chResult > 127) outcome.m_byResult = w.param.m_chResult;
    outcome.m_nNewCount = newCount.load();
    outcome.m_bAllDecided = allDecided.load() != 0;
    return outcome;
}
