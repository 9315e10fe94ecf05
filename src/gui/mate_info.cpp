#include "gui/mate_info.h"

#include "engine/mate/global_register_finders.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/window_texts.h"

namespace {
const TText kNoCheckmate{"Brak mata w tej pozycji", "No checkmate in this position", "Немає мату в цій позиції"};
}  // namespace

std::string PrecalculatedMateInfo(const TChessboard& shown, int language) {
    int white = 0, black = 0;
    for (uint8_t piece : shown.m_aBoard) {
        white += (piece & COLOUR_WHITE) != 0;
        black += (piece & COLOUR_BLACK) != 0;
    }
    std::string text = std::to_string(white) + "+" + std::to_string(black);
    // A copy outside the line: the lookup rebuilds the derived fields.
    TChessboard board = shown;
    board.m_pParent = nullptr;
    board.m_pSearchContext = nullptr;
    try {
        board.ValidatePosition(true);
    } catch (...) {
        return text;  // a position that cannot be a task: its material only
    }
    if (board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank)) return text;
    // The precalculated data hold positions of up to five men besides the
    // kings, and larger ones of the single-queen-mate pattern.
    const int men = white + black - 2;
    const bool pattern = (shown.m_nHeuristics & SH_SINGLEQUEENMATE) != 0 || IsSingleQueenMatePattern(board, false);
    if (men < 1 || (men > 5 && !pattern)) return text;
    TGlobalRegisterUse use(core_registers::FindGlobalRegister(board));
    if (!use || !board.HasNoCastlingOrEnPassantRights()) return text;
    TGlobalRegisterFinders* finders = GlobalRegisterFinders();
    const uint16_t e = finders != nullptr ? finders->IsMateByIndex(*use.get(), board) : 0xFFFF;
    if (e == 0xFFFF) return text;
    text += "  DB: ";
    text += e == 0 ? SelectLanguageText(kNoCheckmate, language) : "#" + std::to_string(e / 2 + 1);
    return text;
}
