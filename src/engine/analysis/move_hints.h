#pragma once
// The problem's stored move hints as the white-move analysis reads them: a
// map from the number of White's move (0 for every move) to hints that pick
// out candidates, the hint level, and the table of expected moves. They come
// through the problem's fields; a position of no problem sees no hints.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"


// One stored hint (TMoveHint); 0 or -1 in a field means any.
struct TMoveHint {
    uint8_t m_byPiece = 0;       // piece code on the from-square before the move
    int8_t m_chFrom = -1;
    int8_t m_chTo = -1;          // must match
    int8_t m_chCapture = -1;     // 1 must capture, 0 must not
    uint8_t m_byCheckLevel = 0;  // at least: 1 check, 2 double check
    uint8_t m_byPromotion = 0;   // promotion kind
    int16_t m_shLineLength = 0;  // earlier moves of the line to match (when > 1)
    bool m_bLast = false;        // send the move to the end
    bool m_bSafeTarget = false;  // only when Black cannot take on the to-square
    std::vector<TMove> m_vMoves;  // the line's moves, oldest first
    bool m_bIndication = false;   // a stored indication must match
    std::string m_sPattern;       // seventh-rank pattern; empty none
};

struct TMoveHints {
    std::map<int16_t, std::vector<TMoveHint>> m_mapHints;
    uint8_t m_byHintMaxLetters = 0;  // the hint level
    // The hints apply beyond the largest move number of the map.
    bool m_bHintsForAllMoves = false;
    // Expected moves (read while search flag 0x8000 is set): by from-square
    // the piece that must move and its to-square, and the black king's
    // square the table holds for (0xFF any).
    uint8_t m_abyExpectedPiece[64] = {};
    int8_t m_abyExpectedTarget[64] = {};
    uint8_t m_chExpectedKingSquare = 0xFF;
    // The moves of the sort indications (from, to, promotion kind), in the
    // order of the problem's set: the stored moves a sea-snake node puts in
    // front of its list on White's second move.
    std::vector<TMove> m_vStoredMoves;
};

// The hints of the problem `board` belongs to; null without problem fields,
// their call or hints.
const TMoveHints* ProblemMoveHints(const TChessboard& board);

// MatchStoredIndication: the sort indications of the problem `node` belongs
// to, of the moves before `key`, match the line leading to `after` (the
// position after White's move). Without problem fields or their call no
// indication matches.
bool MatchStoredIndication(const TChessboard& node, int16_t key, const TChessboard& after);

// The hints stored for the move number, or null.
const std::vector<TMoveHint>* FindMoveHintsForDepth(const TMoveHints& hints, int16_t moveNumber);
// Alphabetic characters of the text.
uint8_t CountLetters(const std::string& text);
// The pattern (digits for empty squares, letters for pieces as in FEN)
// describes the position's seventh rank a7..h7 exactly.
bool DoesBoardRowMatchPattern(const TChessboard& position, const std::string& pattern);
// The last n moves of the line leading to the position are the first n of
// the stored sequence, in the order played.
bool DoesLineMatchStoredMoves(const std::vector<TMove>& moves, const TChessboard& position, int n);
