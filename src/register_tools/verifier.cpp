// Verification of a type's data file (see verifier.h).
//
// Locks: the failure-file lock (fault lines, counters, fixes of the data
// file and of memory), the progress lock (status text) and the lock of the
// fix question; never two of them at once.
#include "register_tools/verifier.h"
#include "platform/file_utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "board/fen_text.h"
#include "board/perft.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/run/search_context.h"
#include "stores/global_register/file_io.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "stores/global_register/register_files.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

namespace fs = std::filesystem;

// Checks a type's stored mates by working each one out again from the positions two half-moves
// later. VerifyPrecalcDataThreadProc settles the options, loads the register and starts the
// workers, which take chunks of indexes from a shared counter. For each index VerifyIndex decodes
// the position, compares the stored value with the one Recompute finds, and logs a difference,
// correcting file and memory where it may. Values read from a register are half-moves, values
// written are moves. The packed copies are renewed only after the workers have ended and the plain
// file is closed.
std::atomic<bool> g_bPrecalcVerificationBatch{false};
// Set at the end of a run that reached the index loop; a run that returns earlier leaves the
// former number.
std::atomic<uint64_t> g_nLastVerificationFaults{0};

namespace {

const TPrecalcText kAskDiskAccess{
    "Option to use data from disk (ini: GlobalRegisterForceDiskAccess) without loading to memory is on - it "
    "SIGNIFICANTLY slows down data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL to continue "
    "wit changed setting (load data to memory for much better performance)",
    "Option to use data from disk (ini: GlobalRegisterForceDiskAccess) without loading to memory is on - it "
    "SIGNIFICANTLY slows down data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL to continue "
    "wit changed setting (load data to memory for much better performance)",
    "Option to use data from disk (ini: GlobalRegisterForceDiskAccess) without loading to memory is on - it "
    "SIGNIFICANTLY slows down data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL to continue "
    "wit changed setting (load data to memory for much better performance)"};
const TPrecalcText kSecondPassExists{
    "Plik %s już istnieje. Połącz go ręcznie z plikiem %s i uruchom sprawdzanie ponownie.",
    "File %s already exists. Merge it by hand into %s and run the check again.",
    "File %s already exists. Merge it by hand into %s and run the check again."};

// Thrown by VerifyIndex when the job is stopped and recognised by its text in
// VerifyPrecalcDataThreadProc, which shows it as a cancellation.
constexpr const char* kBreakLoop = "Break loop";
constexpr uint64_t kProgressStep = 500000;
constexpr uint64_t kChunk = 1024;  // indexes a worker takes at a time
// Odd, because White is to move when an odd number of half-moves is left.
constexpr uint16_t kWorkingPlies = 13;

// The format with its "%s" replaced by the arguments in turn.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    std::string out;
    int used = 0;
    for (const char* p = format; *p; ++p) {
        // On the last character p[1] is the closing zero, so the look ahead stays inside the
        // string; a lone percent sign is copied.
        if (p[0] == '%' && p[1] == 's') {
            out += used++ == 0 ? a : b;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string CountsText(const TVerificationCounts& c) {
    return std::to_string(c.m_nFaults) + " fault(s) found, " + std::to_string(c.m_nFixable) + " fixable, " +
           std::to_string(c.m_nFixed) + " fixed";
}

// The registers found for one White move, released together (also when an
// exception passes).
class THeldRegisters {
public:
    THeldRegisters() = default;
    // A copy would release the same registers a second time.
    THeldRegisters(const THeldRegisters&) = delete;
    THeldRegisters& operator=(const THeldRegisters&) = delete;
    ~THeldRegisters() {
        for (TGlobalRegister* reg : m_vHeld) GetGlobalRegisterCache().Release(reg);
    }
    // The register of a position's material, or null.
    TGlobalRegister* OfMaterial(TChessboard& board) {
        TGlobalRegister* reg = FindGlobalRegisterByMaterialUnguarded(board);
        // One entry for each find, also when the same register is found again, so finds and
        // releases balance.
        if (reg) m_vHeld.push_back(reg);
        return reg;
    }

private:
    std::vector<TGlobalRegister*> m_vHeld;
};

bool IsBlackCastling(const TChessboard& b, const TMove& m) {
    // The king's two-file step from its home square, which no ordinary king move can make. The
    // board must be the one before the move, with the king still on its square.
    return b.m_aBoard[m.m_byFrom] == BLACK_KING && m.m_byFrom == SquareOf(4, 7) &&
           (m.m_byTo == SquareOf(2, 7) || m.m_byTo == SquareOf(6, 7));
}

// A black double step with a white pawn beside its arrival square.
bool IsDoubleStepBesideWhitePawn(const TChessboard& t, const TMove& m) {
    const int to = m.m_byTo;
    // T is the board after the move, so the pawn is looked for on its arrival square. A black pawn
    // moves towards lower numbers: from 51 to 35 is a double step, and the neighbours are 34 and
    // 36.
    if (m.m_byFrom != to + 16 || t.m_aBoard[to] != BLACK_PAWN) return false;
    // The file tests keep the neighbours on the same rank: from square 32, to - 1 would be 31, at
    // the far end of the rank below.
    return ((to & 7) > 0 && t.m_aBoard[to - 1] == WHITE_PAWN) || ((to & 7) < 7 && t.m_aBoard[to + 1] == WHITE_PAWN);
}

// White's shortest mate from P in half-moves, or 0 for none: the minimum over White's moves of the
// maximum over Black's replies. If the replies to a move lead to stored values 1 and 3, that move
// counts 3 + 2 = 5, a mate in three. With EnPassantOnly just White's en-passant captures are
// tried.
template <bool EnPassantOnly>
uint16_t Recompute(TChessboard& P, TGlobalRegister& R) {
    // The generators get a bare pointer and no bound, so the array must hold all moves of one side
    // and the pass added below.
    constexpr unsigned kRoom = 320;
    TMove moves[kRoom];
    unsigned n = 0;
    if (P.m_chWhiteChecker >= 0) {
        n = P.GenerateWhiteCheckEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (P.m_aBoard[s] & COLOUR_WHITE) n += P.GenerateWhitePieceMoves(s, moves + n);
    }
    int best = 0;
    for (unsigned i = 0; i < n; ++i) {
        TMove m = moves[i];
        if constexpr (EnPassantOnly) {
            // An en-passant capture shows as a pawn changing file to an empty square, which can
            // only be seen on P, before the move is made.
            if (P.m_aBoard[m.m_byFrom] != WHITE_PAWN || (m.m_byFrom & 7) == (m.m_byTo & 7) || P.m_aBoard[m.m_byTo] != 0)
                continue;
        }
        TChessboard* S = PrepareChild(P);
        if (!S) break;
        if (MakeWhiteMoveForGenerator(*S, m) == MOVE_REFUSED) continue;
        THeldRegisters held;
        TGlobalRegister* R1 = &R;
        // A change of material needs another register. The capture test reads P, where the man
        // taken still stands. R1 may become null; the material then decides below.
        if (P.m_aBoard[m.m_byTo] != 0 || m.PromotionKind() != 0 || S->m_LastMove.m_chScore != 0)
            R1 = held.OfMaterial(*S);

        TMove replies[kRoom];
        unsigned r = 0;
        if (S->m_chBlackChecker >= 0) {
            r = S->GenerateBlackCheckEvasions(replies);
        } else {
            for (uint8_t s = 0; s < 64; ++s)
                if (S->m_aBoard[s] & COLOUR_BLACK) r += S->GenerateBlackPieceMoves(s, replies + r);
            // The pass is written as the king moving to its own square, and is added only when
            // Black is not in check.
            if (S->m_byOneColorPlay & 3) replies[r++] = TMove{S->BlackKingSquare(), S->BlackKingSquare(), 0, 0};
        }
        // Stays at 0 or -1 when no reply turns out to be legal, which the test after the loop uses
        // to tell mate and stalemate from a proved length.
        int g = r == 0 ? 0 : -1;
        bool fails = false;
        for (unsigned j = 0; j < r && !fails; ++j) {
            TMove reply = replies[j];
            // An index says nothing of castling rights, so castling does not count as a defence.
            if (IsBlackCastling(*S, reply)) continue;
            TChessboard* T = PrepareChild(*S);
            if (!T) {
                // With no room for the reply nothing is proved, so it counts as an escape.
                fails = true;
                break;
            }
            const uint8_t made = MakeBlackMoveForGenerator(*T, reply);
            // A refused reply is no reply at all and is passed over, while any other negative
            // answer is an escape; the equality test therefore goes first.
            if (made == MOVE_REFUSED) continue;
            if (int8_t(made) < 0) {
                fails = true;
                break;
            }
            // Starts from R1, not R, because White's move may already have changed the material.
            TGlobalRegister* RT = R1;
            // A pass has the king's own square as its target, which is occupied; without the
            // IsPass test it would look like a capture.
            if ((!reply.IsPass() && S->m_aBoard[reply.m_byTo] != 0) || reply.PromotionKind() != 0 ||
                T->m_LastMove.m_chScore != 0)
                RT = held.OfMaterial(*T);
            if (RT) {
                // The signed cast turns 0xFFFF into -1, so the one test u <= 0 catches both no
                // mate and an unknown value.
                int u = int16_t(RT->IsMateByIndex(*T));
                if (IsDoubleStepBesideWhitePawn(*T, reply)) {
                    // The register holds no en-passant right, so that capture is worked out apart
                    // and wins when it mates sooner or when the register has no mate: u = 7 and e
                    // = 5 give 5. The calls can nest, but each level takes a black pawn, so they
                    // end.
                    const int e = RecomputeMateByEnPassant(*T, *RT);
                    if (e != 0 && (u <= 0 || e < u)) u = e;
                }
                // No mate, or a value the register does not know: nothing proved.
                if (u <= 0) {
                    fails = true;
                    break;
                }
                // Two half-moves are added for White's move and this reply; Black chooses the
                // reply that lasts longest.
                g = std::max(g, u + 2);
            } else {
                // Without a register the material decides: 0 means no mate, so the reply escapes,
                // and 255 means that a register was needed, which ends the run.
                const uint8_t material = IsMatePossibleWithMaterial(*T);
                if (material == 0) {
                    fails = true;
                    break;
                }
                if (material == 255) {
                    // The position goes to the clipboard, so that the user can set it up.
                    const std::string fen = FenBoardOf(*T);
                    CopyPrecalcText(fen);
                    const std::string text = "Register not found or loaded for position " + fen + " !";
                    ShowPrecalcMessage("Info", text, TPromptIcon::Information);
                    // The worker's handler catches this text and stops the others; held releases
                    // its registers on the way out.
                    throw text;
                }
                // On the same scale as u + 2: a mate in one is 1 + 2 = 3, and otherwise a mate in
                // two is taken, 3 + 2 = 5.
                g = std::max(g, IsMateInOne(*T) ? 3 : 5);
            }
        }
        if (fails) continue;
        if (g <= 0) {
            if (S->m_chBlackChecker < 0) continue;  // stalemate
            // No legal reply and Black in check: White's move itself mates, one half-move.
            g = 1;
        }
        if (best == 0 || g < best) best = g;
    }
    return uint16_t(best);
}

// The shared state of one run.
class TPrecalcVerification {
public:
    TPrecalcVerification(TGlobalRegister& reg, TRegisterJob& job, bool batch) : m_Reg(reg), m_Job(job), m_bBatch(batch) {
        m_nIndexCount = reg.GetIndexCount();
        m_bHasPawns = reg.m_bHasPawns;
        m_strType = reg.m_strType;
    }
    ~TPrecalcVerification() {
        // Closes the file when an exception ends the run; the normal end closes it earlier and
        // sets the pointer to null.
        if (m_pDataFile) std::fclose(m_pDataFile);
    }
    void VerifyIndex(uint64_t i, TChessboard& work);
    // Runs VerifyIndex over all indexes; the first text thrown, or empty.
    std::string RunLoop(const TChessboard& model, uint32_t workers);

    TGlobalRegister& m_Reg;
    TRegisterJob& m_Job;
    const bool m_bBatch;
    std::atomic<uint64_t> m_nProcessed{0};
    bool m_bSecondPass = false;
    // One flag for each index, set for those listed in the first pass's failure file. It is filled
    // before the workers start and only read by them, so it needs no lock.
    std::vector<bool> m_vFailureBitmap;
    bool m_bHasPawns = false;
    // In half-moves; 0 when the register is not treated as partly generated.
    uint16_t m_shPartialLimit = 0;
    // -1 ask at the first fixable fault, 0 do not fix the file, 1 fix it.
    std::atomic<int8_t> m_chFixMode{0};
    std::string m_strType;
    fs::path m_FailureFile;
    // Guards the failure file, m_Counts and the corrections. Seeking and writing in m_pDataFile
    // must stay together under it, since the workers share one file position.
    std::mutex m_csFailureFile;
    TVerificationCounts m_Counts;
    std::FILE* m_pDataFile = nullptr;
    bool m_bTwoByteEntries = false;
    // Atomic because workers compare it before taking m_csProgress.
    std::atomic<uint64_t> m_nLastReported{0};
    std::mutex m_csProgress;
    std::mutex m_csFixQuestion;
    uint64_t m_nIndexCount = 0;
};

void TPrecalcVerification::VerifyIndex(uint64_t i, TChessboard& work) {
    const uint64_t processed = m_nProcessed.fetch_add(1) + 1;
    // Looked at before each index: 3 ends the run, any other nonzero state holds the worker here
    // until it changes.
    for (uint8_t state = m_Job.RunState(); state != 0; state = m_Job.RunState()) {
        if (state == 3) throw std::string(kBreakLoop);
        platform::SleepMs(100);
    }
    const int c = int16_t(m_Reg.IsMateAtIndex(i));
    // The second pass looks again at listed indexes and at those stored as no mate; the rest are
    // passed over before the costly decoding.
    if (m_bSecondPass && !m_vFailureBitmap[i] && c != 0) return;
    if (!(m_bHasPawns ? m_Reg.SetBoardByIndexWithPawns(i, work) : m_Reg.SetBoardByIndex(i, work))) return;
    work.m_shPliesLeft = work.m_shPliesTotal = kWorkingPlies;
    // With White to move Black cannot stand in check, so such an index is no position to compare.
    if (!work.UpdateCheckStates() || work.m_chBlackChecker >= 0) return;
    const int g = RecomputeMateByRegister(work, m_Reg);
    // In a partly generated file a missing mate is accepted when it is at least as long as the
    // limit: with limit 7 a stored 0 passes for g = 7, but is a fault for g = 5.
    const bool accepted = g == c || (m_shPartialLimit != 0 && c == 0 && g >= m_shPartialLimit);
    if (!accepted) {
        // Only a missing mate or a shorter one can be corrected. A longer result, no mate where
        // one is stored, or an unknown value is only reported.
        const bool fixable = c == 0 || (c > 0 && 0 < g && g < c);
        if (fixable && m_chFixMode.load() < 0) {
            // Asked once, at the first fixable fault.
            std::lock_guard<std::mutex> lock(m_csFixQuestion);
            // Asked again under the lock: workers that waited while the box was open find the
            // answer already given.
            if (m_chFixMode.load() < 0)
                m_chFixMode = AskPrecalcQuestion(PrecalcText(kCaptionQuestion), "Error encountered. Try fix?") ? 1 : 0;
        }
        const bool fixNow = fixable && m_chFixMode.load() > 0 && m_pDataFile;
        // The index must come first, up to the first comma, because the second pass reads it from
        // there.
        const std::string line = std::to_string(i) + "," + FenBoardOf(work) + "," + std::to_string(c) + "," +
                                 std::to_string(g) + "\n";
        std::lock_guard<std::mutex> lock(m_csFailureFile);
        // Opened and closed for each fault, so earlier lines are already handed over when a run
        // breaks off. If it cannot be opened, the fault is still counted.
        if (TFilePtr f{platform::OpenRegularFileForAppend(m_FailureFile)}) std::fputs(line.c_str(), f.get());
        ++m_Counts.m_nFaults;
        if (fixable) ++m_Counts.m_nFixable;
        // From half-moves to the moves that are stored: 5 gives 3.
        const uint16_t moves = uint16_t(g / 2 + 1);
        bool seekFailed = false;
        if (fixNow) {
            const uint8_t width = m_bTwoByteEntries ? 2 : 1;
            // Low byte first; with one-byte entries only the first is written.
            const uint8_t bytes[2] = {uint8_t(moves), uint8_t(moves >> 8)};
            if (std::fseek(m_pDataFile, long(i * width), SEEK_SET) != 0) {
                seekFailed = true;
            } else if (std::fwrite(bytes, 1, width, m_pDataFile) == width && std::fflush(m_pDataFile) == 0) {
                ++m_Counts.m_nFixed;
            }
        }
        // Memory is corrected even when the file is not to be fixed, so that one wrong value does
        // not show up again as faults in the positions that lead to it.
        if (fixable && !seekFailed) {
            try {
                m_Reg.SetMateByIndex(i, int16_t(moves));
            } catch (...) {
                // A packed buffer takes no store: the later indexes read the old value.
            }
        }
    }
    if (processed - m_nLastReported >= kProgressStep) {
        std::lock_guard<std::mutex> lock(m_csProgress);
        // Tested again, since another worker may have reported while this one waited for the lock.
        if (processed - m_nLastReported >= kProgressStep) {
            m_nLastReported = processed;
            TVerificationCounts now;
            {
                // The counts are copied, so the status callback does not run under the
                // failure-file lock.
                std::lock_guard<std::mutex> counts(m_csFailureFile);
                now = m_Counts;
            }
            char percent[32];
            std::snprintf(percent, sizeof percent, "%0.1f%% (", double(processed) * 100.0 / double(m_nIndexCount));
            if (m_Job.m_fnStatusText) m_Job.m_fnStatusText(percent + CountsText(now) + ")");
        }
    }
}

std::string TPrecalcVerification::RunLoop(const TChessboard& model, uint32_t workers) {
    std::atomic<uint64_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex errorLock;
    std::string error;
    auto body = [&]() {
        // Each worker's own position: the type's men, neutral fields, no castling.
        TOwnedBoard owned(model);
        TChessboard& work = owned.board;
        work.m_byOneColorPlay = 0;
        work.m_nHeuristics = work.m_nHeurParams = 0;
        work.m_shSearchFlags = 0;
        work.m_shBoardFlags = BF_CONSTRUCTED;
        work.m_pProblem = nullptr;
        work.m_pSearchContext->m_pLineRootBoard = &NoCastlingRoot();
        try {
            InitForGenerator(work, m_strType);
        } catch (const std::string& text) {
            std::lock_guard<std::mutex> lock(errorLock);
            if (!stop.exchange(true)) error = text;
            return;
        }
        while (!stop.load(std::memory_order_relaxed)) {
            // Each fetch_add hands out a separate chunk, and the last is cut at the count: 2500
            // indexes give 0-1023, 1024-2047 and 2048-2499.
            const uint64_t start = next.fetch_add(kChunk);
            if (start >= m_nIndexCount) break;
            const uint64_t end = std::min(m_nIndexCount, start + kChunk);
            for (uint64_t i = start; i < end && !stop.load(std::memory_order_relaxed); ++i) {
                std::string text;
                // No exception may leave a thread's function, so it is turned into text here; only
                // the first text is kept.
                try {
                    VerifyIndex(i, work);
                    continue;
                } catch (const std::string& t) {
                    text = t;
                } catch (const std::exception& e) {
                    text = e.what();
                }
                std::lock_guard<std::mutex> lock(errorLock);
                if (!stop.exchange(true)) error = text;
                return;
            }
        }
    };
    // With at most one index no thread is worth starting, so the caller's thread does the work.
    if (m_nIndexCount <= 1) {
        if (m_nIndexCount == 1) body();
        return error;
    }
    std::vector<platform::Thread> threads;
    try {
        for (uint32_t t = 0; t < std::max<uint32_t>(workers, 1); ++t)
            threads.emplace_back(body, platform::kMinThreadStackSize, m_Job.m_nNiceOffset);
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(errorLock);
        // When a thread cannot be started, those already running are told to stop and are still
        // joined.
        if (!stop.exchange(true)) error = e.what();
    }
    // The workers use this function's locals by reference, so all must have ended before it
    // returns.
    for (platform::Thread& t : threads) t.join();
    return error;
}

// Re-packs the copies of the fixed plain file, so that every form of the
// file says the same.
void RepackCopies(TGlobalRegister& reg, const fs::path& plain, bool twoByteEntries) {
    const fs::path lz4 = reg.GetFileName(FORM_LZ4, false, false), lzw = reg.GetFileName(FORM_PACKED_LZW, false, false);
    std::error_code ec;
    // Only copies that already exist are renewed, and the LZ4 form only for one-byte entries.
    if (!twoByteEntries && fs::is_regular_file(lz4, ec)) {
        try {
            const std::string bytes = platform::ReadFileBytes(plain);
            WritePackedDataFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), lz4);
        } catch (const std::exception&) {
        }
    }
    if (fs::is_regular_file(lzw, ec)) {
        const int flags = ReadFileFirstByte(plain);
        TFilePtr in(std::fopen(plain.c_str(), "rb"));
        if (flags != -1 && in)
            RandomAccessLZWBuffer::CreatePackedWriter(twoByteEntries)
                ->PackFromFile(lzw, in.get(), reg.GetIndexCount(), uint16_t(flags));
    }
}

}  // namespace

fs::path PrecalcFailureFileName(const std::string& type, bool secondPass) {
    return platform::GetStartupDirectory() / ("PrecalcFailures" + type + (secondPass ? "_pass2" : "") + ".txt");
}

uint16_t RecomputeMateByRegister(TChessboard& position, TGlobalRegister& reg) { return Recompute<false>(position, reg); }
uint16_t RecomputeMateByEnPassant(TChessboard& position, TGlobalRegister& reg) { return Recompute<true>(position, reg); }

// Returns 1 when the loop ran through without an error, even if it found faults, and 0 otherwise.
// The counts are filled only when the loop was reached.
uint8_t VerifyPrecalcDataThreadProc(const TChessboard& shown, TRegisterJob& job, uint32_t parameter,
                                    TVerificationCounts* counts) {
    const bool batch = g_bPrecalcVerificationBatch.load();
    TPrecalcRunSettings run(job);
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    // Registers loaded earlier are dropped first, so the data are loaded again under the settings
    // chosen below.
    cache.UnloadAll(false);
    if (!run.AskAboutDataAccess(PrecalcText(kAskDiskAccess), batch)) return 0;
    if (!batch && !run.AskAboutPrecalcPath()) return 0;
    int8_t fixMode = 0;
    // A batch run asks nothing and does not fix the file; in a single run Cancel leaves the
    // question for the first fixable fault.
    if (!batch) {
        const TPromptAnswer a = AskPrecalcYesNoCancel(
            "Question", "Should program try to fix data, in case an error is encountered?\n\nNote: select CANCEL to ask later");
        fixMode = a == TPromptAnswer::Yes ? 1 : a == TPromptAnswer::No ? 0 : -1;
    }
    run.RaiseMemoryLimit();

    TOwnedBoard owned(shown);
    TChessboard& board = owned.board;
    // Two half-moves are needed below the position, and four with en passant, hence at least 5.
    if (board.m_shPliesLeft < 5) board.m_shPliesLeft = board.m_shPliesTotal = kWorkingPlies;
    UnloadGlobalRegisterOfBoard(board);
    TGlobalRegister* found = nullptr;
    try {
        found = FindGlobalRegisterByMaterialUnguarded(board);
    } catch (...) {
        found = nullptr;
    }
    if (!found) {
        if (!batch) ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(kTextNoInfoOfType), TPromptIcon::Information);
        return 0;
    }
    // Declared before v, so the register is released only after v, which refers to it, is gone.
    TGlobalRegisterAccessGuard guard(found);
    TGlobalRegister& reg = *found;
    TPrecalcVerification v(reg, job, batch);
    v.m_chFixMode = fixMode;
    const fs::path plain = reg.GetFileName(FORM_PLAIN, false, false);
    const int first = ReadFileFirstByte(plain);
    // -1 means the file could not be read and has every bit set, so it must be excluded before the
    // flag is tested.
    v.m_bTwoByteEntries = first != -1 && (first & FLAG_TWO_BYTE_ENTRIES);

    const fs::path pass1 = PrecalcFailureFileName(v.m_strType, false), pass2 = PrecalcFailureFileName(v.m_strType, true);
    if (!batch && platform::GetFileSize64(pass1) >= 1)
        v.m_bSecondPass = AskPrecalcQuestion(
            "Question", "Unempty log file " + pass1.string() + " already exists\nApply second-pass fixes to data?");
    if (parameter & 0xFFFF) {
        std::set<uint64_t> none;
        const uint16_t m = reg.FindMaxMateIndexes(none, 0, false);
        ShowPrecalcMessage(PrecalcText(kCaptionInformation),
                           "Max. mate in the partially generated file is #" + std::to_string(m), TPromptIcon::Information);
        // The longest mate in moves becomes half-moves: 4 gives 7. Mates from this length on may
        // still be missing.
        v.m_shPartialLimit = m > 0 ? uint16_t(2 * m - 1) : 0;
    }
    if (v.m_bSecondPass) {
        try {
            v.m_vFailureBitmap.assign(v.m_nIndexCount, false);
        } catch (const std::bad_alloc&) {
            ShowPrecalcMessage(PrecalcText(kCaptionInformation),
                               "Not enough memory to run fast second pass - full pass will be run.", TPromptIcon::Information);
            v.m_bSecondPass = false;
        }
    }
    if (v.m_bSecondPass) {
        TFilePtr in(std::fopen(pass1.c_str(), "r"));
        if (!in) {
            ShowPrecalcMessage(PrecalcText(kCaptionInformation), "Cannot open file " + pass1.string(), TPromptIcon::Information);
            return 0;
        }
        // Even an empty file counts as existing, so the results of two second passes are not
        // mixed.
        if (platform::GetFileSize64(pass2) >= 0) {
            ShowPrecalcMessage(PrecalcText(kCaptionInformation), Format(PrecalcText(kSecondPassExists), pass2.string(), pass1.string()),
                               TPromptIcon::Information);
            return 0;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, in.get())) {
            const char* comma = std::strchr(line, ',');
            if (!comma) continue;
            char* end = nullptr;
            const unsigned long long i = std::strtoull(line, &end, 10);
            // A line counts only if the number runs right up to the comma and lies in the range of
            // the bitmap.
            if (end == comma && i < v.m_nIndexCount) v.m_vFailureBitmap[i] = true;
        }
    }
    // The second pass writes to its own file, since the first pass's list is its input.
    v.m_FailureFile = v.m_bSecondPass ? pass2 : pass1;
    if (first != 255) v.m_pDataFile = std::fopen(plain.c_str(), "rb+");
    // Without a writable file the fix mode goes to 0, so no worker asks about a fix that could not
    // be stored.
    if (!v.m_pDataFile && v.m_chFixMode.load() != 0) {
        v.m_chFixMode = 0;
        ShowPrecalcMessage(PrecalcText(kCaptionInformation),
                           Format("Cannot open file %s for update.\nAny detected incoherencies will not be fixed.\n\nUse ini "
                                  "option AskIfSaveAfterDecompressAllToMem in order to create updatable uncompressed "
                                  "precalc file.",
                                  plain.string()),
                           TPromptIcon::Information);
    }

    const uint32_t workers = job.m_nThreads ? job.m_nThreads : platform::GetPhysicalCoreCount();
    std::string error = v.RunLoop(board, workers);
    if (!error.empty()) {
        // In batch mode the run state is the survey's and tells it whether
        // the user stopped: a failure of this type ends this run alone.
        if (!batch && job.m_pRunState) job.m_pRunState->store(3);
        if (error == kBreakLoop) error = "Cancelled by user";
        if (!batch)
            ShowPrecalcMessage(PrecalcText(kCaptionError), "Check failed because of the following reason:\n" + error,
                               TPromptIcon::Information);
    }
    // Closed before RepackCopies reads the plain file again.
    if (v.m_pDataFile) {
        std::fclose(v.m_pDataFile);
        v.m_pDataFile = nullptr;
    }
    if (v.m_Counts.m_nFixed > 0) RepackCopies(reg, plain, v.m_bTwoByteEntries);
    // A run that a failure ended is not complete, also in batch mode.
    const bool stopped = job.RunState() == 3 || !error.empty();
    if (job.m_fnStatusText) job.m_fnStatusText(stopped ? "Cancelled" : "Complete (" + CountsText(v.m_Counts) + ")");
    // The state becomes 3 also after a complete run, so "stopped" has to be worked out before
    // this.
    if (!batch && job.m_pRunState) job.m_pRunState->store(3);
    g_nLastVerificationFaults = v.m_Counts.m_nFaults;
    if (counts) {
        *counts = v.m_Counts;
        // Set after the assignment above, which replaces the whole structure.
        counts->m_sError = error;
    }
    return error.empty() ? 1 : 0;
}
