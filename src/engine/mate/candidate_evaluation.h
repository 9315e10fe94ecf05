#pragma once
// TCandidateEvaluation: what the candidate-move expansion records about one
// white candidate move. The chess core fills two flags of it when it judges
// a move that leaves material to be taken (TChessboard::AssessMaterialOffer);
// the expansion owns the record and fills the rest.
#include <cstdint>

#include "engine/predicates/chessboard.h"

struct TCandidateEvaluation {
    // Every field 0, the move stored, both minima at their largest value.
    explicit TCandidateEvaluation(const TMove& move);

    TMove m_Move;
    bool m_bSkipOfferTests;      // leave out the tests built on safe checks
    TChessboard* m_pAfterMove;   // the position after the move (a ply-stack slot)
    bool m_bMaterialOffered;     // the move leaves material to be taken
    bool m_bOfferJustified;      // a reason was found why taking it does not help Black
    int16_t m_shLowestZoneScore;          // lowest black-king zone score met
    int16_t m_shLowestZoneScoreOnTarget;  // the same for replies tied to the move's target
};
