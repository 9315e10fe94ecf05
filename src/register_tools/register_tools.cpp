// The window's register tools (see register_tools.h).
#include "register_tools/register_tools.h"

#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "stores/global_register/global_register.h"
#include "register_tools/max_mate.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "platform/clock.h"

namespace {

// Finds the register of the shown position's type and reads it both ways: from the position to its
// index and stored mate, and from an index back to a position. The position commands go through
// RegisterForTool, which puts up the refusal box, and hand the result to a guard, giving up when
// the guard is empty. Browsing the longest mates is what keeps state between commands:
// g_MaxMateBrowsing together with g_setMaxMateIndexes and its cursor, which have to be reset
// together.
const TPrecalcText kMemoryLine{"Bieżący rozmiar globalnego rejestru w pamięci: ",
                               "Current size of global register in memory: ",
                               "Поточний розмір глобального реєстру в пам'яті: "};
const TPrecalcText kLoadingHead{"\nŁadowanie ", "\nLoading ", "Завантаження "};
const TPrecalcText kLoadingTail{" rejestru/ów w toku.", " register(s) pending.", "регістри/ів в очікуванні."};
const TPrecalcText kDetails{"\n\nSzczegóły:\n", "\n\nDetails:\n", "\n\nДеталі:\n"};
const TPrecalcText kUnavailable{" niedostępny/zbędny/za mało pamięci\n", " unavailable/redundant/not enough memory\n",
                                " недоступний/надлишковий/недостатньо пам'яті\n"};
const TPrecalcText kNoInfoBeforeBlack{"Brak informacji o pozycjach przed ruchem czarnych",
                                      "No info about positions before Black's move",
                                      "Немає інформації про позиції до ходу чорних"};
const TPrecalcText kNoInformationBeforeBlack{"Brak informacji o pozycjach przed ruchem czarnych",
                                             "No information about positions before Black's move",
                                             "Немає інформації про позиції до ходу чорних"};
const TPrecalcText kNoInfoOnType{"Brak informacji o pozycjach tego typu", "No info on positions of this type",
                                 "Інформації про цей вид позиції немає"};
const TPrecalcText kExpectedInteger{"Oczekiwana liczba całkowita", "Expected a integer number", "Очікується ціле число"};
const TPrecalcText kNoCheckmate{"Brak mata w tej pozycji", "No checkmate in this position", "Без мата в цій позиції"};
const TPrecalcText kNoData{"Brak danych o tej pozycji", "No data on this position", "Немає даних про цю позицію"};
const TPrecalcText kIndexOfPosition{"indeks tej pozycji", "index of this position", "індекс цієїпозиції"};
const TPrecalcText kOnlyAtStart{"This functionality is available only at the starting position of a problem.",
                                "This functionality is available only at the starting position of a problem.",
                                "This functionality is available only at the starting position of a problem."};
const TPrecalcText kNoMoreSuchPositions{"Nie ma więcej takich pozycji. Czy zacząć poszukiwanie od początku?",
                                        "No more such positions. Restart search from beginning?",
                                        "Більше таких посад немає. Відновити пошук з початку?"};

// Stands for "no index". It has to be caught before stepping: adding 1 would wrap it to 0 and the
// search would start at the first index.
constexpr uint64_t kNoIndex = UINT64_MAX;

void Inform(const TPrecalcText& text) {
    ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(text), TPromptIcon::Information);
}

// The register of the shown position's type for a tool, or null after the
// box that says why not: `refusal` when `refused`, else `none` when the
// type has no register.
TGlobalRegister* RegisterForTool(TChessboard& shown, bool refused, const TPrecalcText& refusal, const TPrecalcText& none) {
    // The refusal comes before the lookup, so a refused position takes no register and brings up
    // one box only.
    if (refused) {
        Inform(refusal);
        return nullptr;
    }
    TGlobalRegister* reg = FindGlobalRegister(shown);
    if (!reg) Inform(none);
    return reg;
}

// The choice by m_bHasPawns must match the one in ShowIndexOfType, or an index would be decoded by
// the other scheme.
uint64_t IndexInType(const TGlobalRegister& reg, const TChessboard& board) {
    return reg.m_bHasPawns ? reg.GetIndexWithPawns(board) : reg.GetIndexWithoutPawns(board);
}

// Decodes an index into a copy of the shown position and shows it only
// when it stands for a position.
bool ShowIndexOfType(const TGlobalRegister& reg, uint64_t index, TChessboard& shown) {
    TChessboard scratch = shown;
    if (!(reg.m_bHasPawns ? reg.IndexToSquaresWithPawns(index, scratch) : reg.IndexToSquares(index, scratch))) return false;
    if (!scratch.RebuildDerivedFields(false)) return false;
    shown = scratch;
    return true;
}

// The browsing state of the longest mates, kept between commands: the type
// last browsed (its code: a register's address may come back for another
// type) and the position counter.
struct TMaxMateBrowsing {
    uint64_t m_nCode = 0;
    // The k of "(k/m)": up by one for a step forward, down by one for a step back, 0 at a restart.
    int64_t m_nCounter = 0;
};
TMaxMateBrowsing g_MaxMateBrowsing;

}  // namespace

uint64_t GetGlobalRegisterMemoryUsage() {
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    // Held for the whole sum, so no register enters or leaves the map while its size is read.
    std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
    uint64_t bytes = 0;
    for (const auto& [code, reg] : cache.m_mapRegisters)
        if (reg) bytes += reg->GetMemorySize();
    return bytes;
}

std::string ShowGlobalRegisterStatus() {
    // The shift by 20 gives whole megabytes rounded down: 3500000 bytes show as 3.
    std::string text = PrecalcText(kMemoryLine) + std::to_string(GetGlobalRegisterMemoryUsage() >> 20) + " MB";
    size_t loading;
    {
        // The lock covers only the reading of the size and is gone before the box opens, so
        // loading is not held up while the box waits.
        std::lock_guard<platform::CriticalSection> lock(g_csRegisterLoadSizes);
        loading = g_mapRegisterLoadSizes.size();
    }
    if (loading > 0) text += PrecalcText(kLoadingHead) + std::to_string(loading) + PrecalcText(kLoadingTail);
    std::map<std::string, TRegisterDetails> details;
    GetGlobalRegisterCache().GetRegisterDetails(details);
    if (!details.empty()) {
        text += PrecalcText(kDetails);
        const uint64_t now = platform::GetTickCount64();
        std::string unavailable;
        for (const auto& [type, d] : details) {
            // -1 marks a type with no memory to show; such types are gathered into one closing
            // line. The test must precede the unsigned cast below.
            if (d.m_nMemory == -1) {
                unavailable += type + " ";
                continue;
            }
            text += type + " " + std::to_string(uint64_t(d.m_nMemory) >> 20) + " MB";
            // A register in use shows its use count, an idle one the seconds since its last
            // access, rounded: 1499 ms give 1, 1500 ms give 2.
            if (d.m_nUses != 0)
                text += " AllocCount=" + std::to_string(d.m_nUses);
            else
                text += " LastAccess " + std::to_string((now - d.m_nLastAccessTick + 500) / 1000) + " sec(s). ago";
            text += "\n";
        }
        if (!unavailable.empty()) text += unavailable + "-" + PrecalcText(kUnavailable);
    }
    ShowPrecalcMessage(PrecalcText(kCaptionInformation), text, TPromptIcon::Information);
    return text;
}

bool GotoNeighbourPositionOfType(TChessboard& shown, int step) {
    TGlobalRegisterAccessGuard guard(RegisterForTool(shown, !shown.IsWhiteToMove(), kNoInfoBeforeBlack, kNoInfoOnType));
    if (!guard.Get()) return false;
    const TGlobalRegister& reg = *guard.Get();
    const uint64_t count = reg.GetIndexCount();
    uint64_t i = IndexInType(reg, shown);
    if (i == kNoIndex) return false;
    // Unsigned: stepping back from 0 leaves the range as stepping past the end does.
    for (i += uint64_t(int64_t(step)); i < count; i += uint64_t(int64_t(step)))
        if (ShowIndexOfType(reg, i, shown)) return true;
    // Stepping ran out of the range: from index 0 with step -1, i wraps to UINT64_MAX and the loop
    // ends at once. The shown position is unchanged.
    return false;
}

bool PastePositionOfTypeByIndex(TChessboard& shown, const std::string& text) {
    const std::string t = TrimString(text);
    uint64_t index = 0;
    bool ok = !t.empty();
    for (const char ch : t) {
        // The digit test comes first, so the subtraction gives 0 to 9 and a sign is refused. The
        // bound is tested before multiplying: after 1844674407370955161 the digit 5 still fits and
        // gives UINT64_MAX, while 6 is refused.
        if (!std::isdigit(static_cast<unsigned char>(ch)) || index > (UINT64_MAX - uint64_t(ch - '0')) / 10) {
            ok = false;
            break;
        }
        index = index * 10 + uint64_t(ch - '0');
    }
    if (!ok) {
        Inform(kExpectedInteger);
        return false;
    }
    TGlobalRegisterAccessGuard guard(RegisterForTool(shown, false, kTextNoInfoOfType, kTextNoInfoOfType));
    if (!guard.Get()) return false;
    return ShowIndexOfType(*guard.Get(), index, shown);
}

std::string ShowPositionIndexInfo(TChessboard& shown) {
    TGlobalRegisterAccessGuard guard(
        RegisterForTool(shown, !shown.IsWhiteToMove(), kNoInformationBeforeBlack, kTextNoInfoOfType));
    if (!guard.Get()) return {};
    TGlobalRegister& reg = *guard.Get();
    const uint64_t i = IndexInType(reg, shown);
    // The answer is in half-moves: 5 shows as "#3". 0 and kNoRegisterAnswer are not lengths and
    // must be sorted out before the division.
    const uint16_t v = reg.IsMateByIndex(shown);
    std::string text = v == 0                   ? PrecalcText(kNoCheckmate)
                       : v == kNoRegisterAnswer ? PrecalcText(kNoData)
                                                : "#" + std::to_string(v / 2 + 1);
    return text + " (" + PrecalcText(kIndexOfPosition) + ": " + std::to_string(i) + ")";
}

std::string BrowseMaxMatePositions(TChessboard& shown, bool backward) {
    TGlobalRegisterAccessGuard guard(
        RegisterForTool(shown, shown.m_shPliesLeft != shown.m_shPliesTotal, kOnlyAtStart, kTextNoInfoOfType));
    if (!guard.Get()) return {};
    TGlobalRegister& reg = *guard.Get();
    TMaxMateBrowsing& state = g_MaxMateBrowsing;
    // The set also has to be filled: an empty one leaves no place to go on from, so browsing
    // starts afresh even for the same type.
    const bool same = state.m_nCode == reg.m_nTypeCode && !g_setMaxMateIndexes.empty();
    bool restart = !same;
    if (same) {
        if (backward && g_itMaxMateCursor == g_setMaxMateIndexes.begin()) return {};
        if (!backward && g_itMaxMateCursor == g_setMaxMateIndexes.end()) {
            // A No leaves the set, the cursor and the counter as they are, so stepping back still
            // works.
            if (!AskPrecalcQuestion(PrecalcText(kCaptionQuestion), PrecalcText(kNoMoreSuchPositions))) return {};
            restart = true;
        }
    } else if (backward) {
        // Going back needs a browse already begun for this type.
        return {};
    }
    if (restart) {
        g_setMaxMateIndexes.clear();
        // clear() invalidates the cursor, so it must be set again before anything compares or
        // moves it.
        g_itMaxMateCursor = g_setMaxMateIndexes.end();
        state.m_nCode = reg.m_nTypeCode;
        state.m_nCounter = 0;
    }
    TChessboard scratch = shown;
    int64_t n;
    if (!backward) {
        n = int64_t(reg.GotoNextMaxMatePosition(scratch, nullptr, nullptr));
        ++state.m_nCounter;
    } else {
        // A negative result means there is no earlier position; returning before the decrement
        // keeps the counter in step with the positions shown.
        n = int32_t(reg.GotoPreviousMaxMatePosition(scratch, nullptr, nullptr));
        if (n < 0) return {};
        --state.m_nCounter;
    }
    if (!scratch.RebuildDerivedFields(false)) return {};
    shown = scratch;
    // n is printed as it comes, without the conversion from half-moves in ShowPositionIndexInfo.
    // The set's size is read after the call, which may have changed it.
    return "#" + std::to_string(n) + " (" + std::to_string(state.m_nCounter) + "/" +
           std::to_string(g_setMaxMateIndexes.size()) + ")";
}
