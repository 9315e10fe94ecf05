#pragma once
// White's candidate moves of the forced-mate search, per level: the first
// moves of the first-move loop (GenerateFFMFirstMoves) and the candidates of
// the node (GenerateFFMCandidatesTypeN). One body (detail/generator_body.h)
// walks a fixed sequence of steps; a level runs the steps of its mask, and
// the node's generators are the first-move generators without the
// mate-threat-and-confinement step and the assigned-move step.
//
// Level 0 has one generator for every VerifyHeuristics value; levels 1 to 9
// one for VerifyHeuristics 1 and one shared by 0 and -1, which differ only in
// the threat filter of step 6.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace ffm {

// Steps in the order the generator runs them (the numbers are its step numbers).
enum GeneratorStep : uint16_t {
    kStepChecks = 1u << 0,                  // 1
    kStepSixthRankPawns = 1u << 1,          // 2, at most 2 flight squares
    kStepEvasions = 1u << 2,                // 3, White in check
    kStepMateInOneThreats = 1u << 3,        // 4 (pawns at level 2 only)
    kStepThreateningEvasions = 1u << 4,     // 5
    kStepThreatFilter = 1u << 5,            // 6
    kStepDiscoveredChecks = 1u << 6,        // 7
    kStepLoneBlackQueen = 1u << 7,          // 8
    kStepQueenCaptureFollowUp = 1u << 8,    // 9
    kStepMateThreatsAndConfinement = 1u << 9,  // 10, first moves only
    kStepAssignedMove = 1u << 10,           // 11, first moves only
    kStepTwoQueenCaptures = 1u << 11,       // 12
    kStepNearKingCaptures = 1u << 12,       // between 12 and 13, levels 5 to 9
    kStepSeventhRankPawns = 1u << 13,       // 13
    kStepHint = 1u << 14,                   // 14
};

enum class Purpose : uint8_t { FirstMoves, Node };

constexpr uint16_t StepsOfLevel(int level, Purpose purpose) {
    uint16_t s = kStepMateThreatsAndConfinement | kStepAssignedMove | kStepTwoQueenCaptures | kStepHint;
    if (level == 0) s |= kStepChecks;
    else if (level <= 2)
        s |= kStepChecks | kStepSixthRankPawns | kStepEvasions | kStepMateInOneThreats | kStepThreateningEvasions |
             kStepThreatFilter | kStepSeventhRankPawns;
    else
        s |= kStepSixthRankPawns | kStepEvasions | kStepThreatFilter | kStepDiscoveredChecks | kStepLoneBlackQueen |
             kStepQueenCaptureFollowUp | kStepSeventhRankPawns | (level >= 5 ? kStepNearKingCaptures : 0);
    if (purpose == Purpose::Node) s &= uint16_t(~(kStepMateThreatsAndConfinement | kStepAssignedMove));
    return s;
}

// Room of every candidate list the generators fill.
inline constexpr int kCandidateListRoom = 256;

// ------------------------------------------------------------ first moves
// (position, list, the assigned first move, knight-tour flag) -> count.
using TFirstMoveGenerator = uint8_t (*)(TChessboard&, TMove*, const TMove&, bool);
// The member for a level (0..9) and VerifyHeuristics group (1 / 0 and -1).
TFirstMoveGenerator FirstMoveGenerator(int level, bool verify);
inline uint8_t GenerateFFMFirstMoves(int level, bool verify, TChessboard& board, TMove* list, const TMove& assigned,
                                     bool knightTour) {
    return FirstMoveGenerator(level, verify)(board, list, assigned, knightTour);
}

// ------------------------------------------------------------ node candidates
// The candidate-type switch: types 0..12 (9 to 12 share the type-9
// generator); a type above 12 gives 0 and leaves the list alone. The flag is
// the knight-tour flag, read by types 1 and 2 only.
uint8_t GenerateFFMCandidates(TChessboard& board, uint8_t type, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesNoVerify(TChessboard& board, uint8_t type, TMove* list, uint8_t flag);
inline uint8_t GenerateFFMCandidatesType0(TChessboard& b, TMove* l, uint8_t f) { return GenerateFFMCandidates(b, 0, l, f); }
inline uint8_t GenerateFFMCandidatesType2(TChessboard& b, TMove* l, uint8_t f) { return GenerateFFMCandidates(b, 2, l, f); }
inline uint8_t GenerateFFMCandidatesType3(TChessboard& b, TMove* l, uint8_t f) { return GenerateFFMCandidates(b, 3, l, f); }
inline uint8_t GenerateFFMCandidatesType3NoVerify(TChessboard& b, TMove* l, uint8_t f) {
    return GenerateFFMCandidatesNoVerify(b, 3, l, f);
}

// ------------------------------------------------------------ building block
// A black piece near its king reaches the king's zone: a knight close
// enough to jump there, a rook or queen sliding there along its file or
// rank, a bishop or queen along a diagonal. Geometry only.
bool CanBlackPieceReachKingZone(const TChessboard& board, int8_t file, int8_t rank);

}  // namespace ffm
