/*
 * Turns the moves behind a position into text, strips numbers from pasted text, and tests whether
 * a position depends on the moves that led to it. The board functions walk back over a chain in
 * which each board holds its last move and a pointer to the board before it, with the ply counters
 * limiting how far they go. The two text helpers are plain string scans that share nothing with
 * the boards.
 */
#include "problems/clipboard_text.h"

#include <algorithm>
#include <vector>

#include "board/legal_moves.h"
#include "problems/move_notation.h"
#include "problems/variants.h"

namespace {

int MovesPlayed(const TChessboard& b) { return b.m_shPliesTotal > b.m_shPliesLeft ? b.m_shPliesTotal - b.m_shPliesLeft : 0; }

// The positions from the oldest move to `shown`.
std::vector<const TChessboard*> LinePositions(const TChessboard& shown) {
    std::vector<const TChessboard*> line;
    const TChessboard* b = &shown;
    // The start position has no parent and is left out, so the line holds one board per move. The
    // pointers are borrowed from the parent chain and last no longer than its boards.
    for (int i = MovesPlayed(shown); i > 0 && b != nullptr && b->m_pParent != nullptr; --i, b = b->m_pParent)
        line.push_back(b);
    std::reverse(line.begin(), line.end());
    return line;
}

}  // namespace

std::string FormatMovesMade(const TChessboard& shown, bool shortNotation) {
    const std::vector<const TChessboard*> line = LinePositions(shown);
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        TChessboard position = *line[i];
        // Numbers go by index, not by colour: entries 0 and 1 share "1. ", entry 2 starts "2. ".
        if (i % 2 == 0) out += std::to_string(i / 2 + 1) + ". ";
        out += shortNotation ? FormatLastMove(position) : LastMoveFullText(position);
        const int8_t checker = position.IsWhiteToMove() ? position.m_chWhiteChecker : position.m_chBlackChecker;
        TMove moves[MAX_MOVES];
        // Legal moves are collected just for the last position and just when it is in check, so a
        // stalemate gets no mark. Mate takes precedence over "++" and "+".
        if (i + 1 == line.size() && checker != -1 && CollectLegalMoves(position, moves) == 0) out += "x";
        else if (checker == 64) out += "++";
        else if (checker != -1) out += "+";
        out += ' ';
    }
    return out;
}

std::string StripMoveNumbers(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // The blank is looked for in the input, not in the output, so in "1 2 e4" both numbers go.
        // Castling written "0-0" stays, because "0" starts no number.
        const bool numberStart = text[i] >= '1' && text[i] <= '9' && (i == 0 || text[i - 1] == ' ');
        if (!numberStart) {
            out += text[i++];
            continue;
        }
        while (i < text.size() && text[i] != '.' && text[i] != ' ') ++i;
        if (i < text.size()) ++i;  // the "." or blank goes too
    }
    return out;
}

std::string DropLeadingProblemNumber(const std::string& text) {
    const size_t mark = text.find(" #");
    if (mark == std::string::npos || mark == 0) return text;
    for (size_t i = 0; i < mark; ++i)
        if (text[i] < '0' || text[i] > '9') return text;
    return text.substr(mark + 1);
}

bool IsReinterpretedIndependently(const TChessboard& position, const TChessboard& lineRoot) {
    if (position.m_pParent == nullptr || MovesPlayed(position) == 0) return false;
    // En passant: the last move was a double step with an enemy pawn beside it.
    const TMove& last = position.m_LastMove;
    const bool blackToMove = !position.IsWhiteToMove();
    const uint8_t mover = position.m_aBoard[last.m_byTo];
    // Squares are numbered rank by rank, so a double step covers 16: e2-e4 goes from 12 to 28.
    const bool doubleStep = last.m_byTo <= 63 && last.m_byFrom <= 63 && (mover & KIND_MASK) == KIND_PAWN &&
                            std::abs(int(last.m_byTo) - int(last.m_byFrom)) == 16;
    if (doubleStep) {
        const int8_t checker = blackToMove ? position.m_chBlackChecker : position.m_chWhiteChecker;
        if (checker == -1 || checker == int8_t(last.m_byTo)) {
            const uint8_t enemyPawn = (blackToMove ? COLOUR_BLACK : COLOUR_WHITE) | KIND_PAWN;
            // The file limits keep both neighbours on the pawn's own rank: h4 is 31, and 32 would
            // already be a5.
            const int f = FileOf(last.m_byTo);
            if ((f > 0 && position.m_aBoard[last.m_byTo - 1] == enemyPawn) ||
                (f < 7 && position.m_aBoard[last.m_byTo + 1] == enemyPawn))
                return true;
        }
    }
    // Castling: the rights the squares suggest against those of the line.
    std::vector<uint8_t> targets;
    const TChessboard* b = &position;
    for (int i = MovesPlayed(position); i > 0 && b != nullptr && b->m_pParent != nullptr; --i, b = b->m_pParent)
        targets.push_back(b->m_LastMove.m_byTo);
    // A king or rook that left home and came back was the target of some move. A home square that
    // is no target and holds the piece both at the root and now therefore means it stayed there.
    auto untouched = [&](uint8_t sq) { return std::find(targets.begin(), targets.end(), sq) == targets.end(); };
    for (int colour = 0; colour < 2; ++colour) {
        const uint8_t base = colour == 0 ? 0 : 56;
        const uint8_t side = colour == 0 ? COLOUR_WHITE : COLOUR_BLACK;
        if (position.m_aBoard[base + 4] != (side | KIND_KING)) continue;
        const uint8_t rook = side | KIND_ROOK;
        // The a-file rook adds 2, the h-file rook 1. With both rooks at home and the king back
        // after e1-e2-e1, suggested is 3 and line is 0, so the answer is true.
        int suggested = 0, line = 0;
        if (position.m_aBoard[base] == rook) suggested += 2;
        if (position.m_aBoard[base + 7] == rook) suggested += 1;
        if (lineRoot.m_aBoard[base + 4] == (side | KIND_KING) && untouched(base + 4)) {
            if (position.m_aBoard[base] == rook && lineRoot.m_aBoard[base] == rook && untouched(base)) line += 2;
            if (position.m_aBoard[base + 7] == rook && lineRoot.m_aBoard[base + 7] == rook && untouched(base + 7)) line += 1;
        }
        if (suggested != line) return true;
    }
    return false;
}
