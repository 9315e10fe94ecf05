// The survey of the data files on disk: which types of 3 to 7 men have no
// data, group by group, with an optional batch verification of each type
// found (see register_tools.h).
#include <set>
#include <string>
#include <vector>

#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "register_tools/register_tools.h"
#include "register_tools/verifier.h"

namespace {

const TPrecalcText kMissingHead{"Lista brakujących danych dla pozycji ", "List of missing precalculated data for positions with ",
                                "Список відсутніх попередньо розрахованих даних для посад с "};
const TPrecalcText kMissingMen{"-bierkowych ", " pieces ", " шахових фігур(и) "};
const TPrecalcText kWithPawns{"z pionkami", "with pawns", "з пішаками"};
const TPrecalcText kWithoutPawns{"bez pionków", "without pawns", "без пішаків"};
const TPrecalcText kLookFurther{"\n\nCzy szukać brakujących danych prekalkulowanych dla większej ilości bierek?",
                                "\n\nShould program look for missing precalculated data for positions with more pieces?",
                                "\n\nShould program look for missing precalculated data for positions with more pieces?"};

// Q < R < B < N < P < q < r < b < n < p; the pawns only in groups with pawns.
char NextLetter(char ch, bool pawns) {
    switch (ch) {
    case 'Q': return 'R';
    case 'R': return 'B';
    case 'B': return 'N';
    case 'N': return pawns ? 'P' : 'q';
    case 'P': return 'q';
    case 'q': return 'r';
    case 'r': return 'b';
    case 'b': return 'n';
    case 'n': return pawns ? 'p' : 0;
    default: return 0;
    }
}

bool CanGrow(char ch, bool first, bool pawns) {
    if (first && (ch == 'P' || (ch >= 'a' && ch <= 'z') || (ch == 'N' && !pawns))) return false;
    return NextLetter(ch, pawns) != 0;
}

// Kings f8 and h8, the men of the type on a2, b2, ... in the order of the name.
void SetSurveyPosition(TChessboard& board, const std::string& type) {
    board.ClearSquares();
    board.m_aBoard[SquareOf(5, 7)] = WHITE_KING;
    board.m_aBoard[SquareOf(7, 7)] = BLACK_KING;
    for (size_t i = 0; i < type.size() && i < 5; ++i) board.m_aBoard[SquareOf(unsigned(i), 1)] = PieceCodeByLetter[uint8_t(type[i])];
    board.m_pParent = nullptr;
    board.RebuildDerivedFields(false);
}

// Verifies one type in batch mode; false when the user stopped it. The run
// state is the caller's: the whole survey is one run, paused and stopped as
// one (a stop between two types must end it, not be reset by the next).
bool VerifyType(const std::string& type, TChessboard& shown, TRegisterJob& job) {
    g_bPrecalcVerificationBatch = true;
    if (job.m_fnLog) job.m_fnLog("Starting verification of precalculated data for position type " + type);
    if (job.m_fnMarkSolving) job.m_fnMarkSolving(true);
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    cache.MarkTypeInWork(type, true);
    TVerificationCounts counts;
    VerifyPrecalcDataThreadProc(shown, job, 0, &counts);
    const uint64_t faults = g_nLastVerificationFaults.load();
    cache.MarkTypeInWork(type, false);
    if (job.m_fnMarkSolving) job.m_fnMarkSolving(false);
    const bool stopped = job.RunState() == 3;
    std::string line = "Verification of precalculated data for position type " + type;
    if (!stopped && !counts.m_sError.empty()) {
        // A failure ended this type's check before all its data were seen.
        line += " ended early (" + std::to_string(faults) + " failure(s) detected): " + counts.m_sError;
    } else {
        line += faults ? " complete: " + std::to_string(faults) + " failure(s) detected" : " complete - all OK";
        if (stopped) line += " but stopped by user.";
    }
    if (job.m_fnLog) job.m_fnLog(line);
    if (stopped) return false;
    cache.UnloadAll(false);
    return true;
}

}  // namespace

bool IsTypeWithoutPrecalcData(const std::string& t) {
    static const std::set<std::string> kListed = {"B",  "N",  "NN", "Nq", "Nr", "Nb", "Nn", "Bq", "Br",
                                                  "Bb", "Bn", "Bp", "NNq", "NNr", "Bqp", "Brp"};
    if (kListed.count(t)) return true;
    return t.size() == 3 && (t[0] == 'N' || t[0] == 'B') && std::string("qrbn").find(t[1]) != std::string::npos;
}

bool NextPositionTypeString(int k, std::string& s, bool pawns) {
    for (int i = k - 1; i >= 0; --i) {
        if (!CanGrow(s[size_t(i)], i == 0, pawns)) continue;
        const char next = NextLetter(s[size_t(i)], pawns);
        for (int j = i; j < k; ++j) s[size_t(j)] = next;
        return true;
    }
    return false;
}

void ShowPrecalcFilesStatus(bool verify, const TChessboard* start, TChessboard& shown, TRegisterJob& job) {
    bool verifying = verify && start == nullptr;
    std::string startType;
    if (start) {
        TChessboard copy = *start;
        startType = GetPosTypeOfBoard(copy);
    }
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    for (int men = 3; men <= 7; ++men) {
        for (const bool pawns : {false, true}) {
            const int k = men - 2;
            std::string type(size_t(k), 'Q');
            std::vector<std::string> missing;
            do {
                if (job.RunState() == 3) return;  // stopped between two types
                if (pawns && type.find_first_of("Pp") == std::string::npos) continue;
                TChessboard position = shown;
                SetSurveyPosition(position, type);
                TGlobalRegister* reg = FindGlobalRegisterByMaterial(position);
                if (!reg) {
                    if (!IsTypeWithoutPrecalcData(type)) missing.push_back(type);
                    continue;
                }
                if (!verifying && verify && reg->m_strType == startType) verifying = true;
                cache.Release(reg);
                cache.Unload(reg, false);
                if (verifying) {
                    shown = position;
                    if (!VerifyType(type, shown, job)) return;
                }
            } while (NextPositionTypeString(k, type, pawns));
            if (missing.empty()) continue;
            std::string text = PrecalcText(kMissingHead) + std::to_string(men) + PrecalcText(kMissingMen) +
                               PrecalcText(pawns ? kWithPawns : kWithoutPawns) + ":\n";
            for (size_t i = 0; i < missing.size(); ++i) text += (i ? "; " : "") + missing[i];
            const bool last = men == 7 && pawns;
            if (last) {
                ShowPrecalcMessage(PrecalcText(kCaptionInformation), text, TPromptIcon::Information);
                return;
            }
            if (!AskPrecalcQuestion(PrecalcText(kCaptionInformation), text + PrecalcText(kLookFurther))) return;
        }
    }
}
