// Reading and matching the problem's stored move hints.
#include "engine/analysis/move_hints.h"

#include <cctype>

#include "engine/run/run_problem_fields.h"

// Hint lookups go through function pointers in the problem's fields; a position without fields or
// without the pointer gets no match or a null table. The other functions test one hint against a
// position, by its seventh rank or by the moves that led to it.
bool MatchStoredIndication(const TChessboard& node, int16_t key, const TChessboard& after) {
    const TRunProblemFields* fields = ProblemFieldsOf(node);
    return fields != nullptr && fields->m_Calls.m_pfnMatchStoredIndication != nullptr &&
           fields->m_Calls.m_pfnMatchStoredIndication(*fields, key, after);
}

const TMoveHints* ProblemMoveHints(const TChessboard& board) {
    const TRunProblemFields* fields = ProblemFieldsOf(board);
    return fields != nullptr && fields->m_Calls.m_pfnMoveHints != nullptr ? fields->m_Calls.m_pfnMoveHints(*fields)
                                                                         : nullptr;
}

const std::vector<TMoveHint>* FindMoveHintsForDepth(const TMoveHints& hints, int16_t moveNumber) {
    const auto it = hints.m_mapHints.find(moveNumber);
    return it == hints.m_mapHints.end() ? nullptr : &it->second;
}

uint8_t CountLetters(const std::string& text) {
    uint8_t n = 0;
    for (const unsigned char ch : text)
        if (std::isalpha(ch)) ++n;
    return n;
}

// Squares 48 to 55 are a7 to h7. For "3P4" the first digit passes three empty squares, P must
// stand on file 3, and the last digit brings the file to 8. A pattern that ends short or runs past
// h7 fails, and so does an empty one.
bool DoesBoardRowMatchPattern(const TChessboard& position, const std::string& pattern) {
    int file = 0;
    for (const unsigned char ch : pattern) {
        if (ch >= '1' && ch <= '8') {
            for (int i = 0; i < ch - '0'; ++i, ++file)
                if (file > 7 || position.m_aBoard[48 + file] != NO_PIECE) return false;
            continue;
        }
        if (file > 7) return false;
        const uint8_t code = PieceCodeByLetter[ch];
        if (code == NO_PIECE || position.m_aBoard[48 + file] != code) return false;
        ++file;
    }
    return file == 8;
}

// Walks back from the position: with n = 2 its own last move must be moves[1] and its parent's
// moves[0]. A board without a parent ends the match, since no move led to it.
bool DoesLineMatchStoredMoves(const std::vector<TMove>& moves, const TChessboard& position, int n) {
    if (n <= 0 || int(moves.size()) < n) return false;
    const TChessboard* p = &position;
    for (int i = n - 1; i >= 0; --i, p = p->m_pParent) {
        if (!p || !p->m_pParent || !TMove::IsSameMove(p->m_LastMove, moves[size_t(i)])) return false;
    }
    return true;
}
