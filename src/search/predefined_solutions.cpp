/*
 * Holds two constant lookup tables for a few known problems, both keyed by the piece placement of
 * the starting position. One gives whole solution lines as text, the other gives a single white
 * move for each position that may arise within a problem. Keys are compared as plain strings, so a
 * lookup succeeds only with exactly the same spelling of the placement, and the side to move is
 * not part of the key.
 */
#include "search/predefined_solutions.h"

// Only the lines known in full are kept: an invented line would steer the
// move order of a problem wrongly (never its keys).
const std::map<std::string, std::set<std::string>>& PredefinedSolutionLinesTable() {
    // Built on the first call, with initialisation guarded by the language against concurrent
    // callers, and shared by reference afterwards. Neighbouring literals join into one string, so
    // the space closing a fragment separates the moves. The third problem lists white moves only,
    // with commas, while the others alternate both sides, so a reader of these texts must cope
    // with both forms.
    static const std::map<std::string, std::set<std::string>> table = {
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn",
         {"1. Nh3-f4 Bg1-h2 2. Bf5-h3 Kf1-g1 3. Nf4-e2+ Kg1-f1 4. Ne2-d4 Kf1-g1 5. Nd4-f3+ Kg1-f1 "}},
        {"8/8/8/8/7R/7P/6p1/2B1K1kb",
         {"1. Bc1-a3 Kg1-h2 2. Ba3-d6+ Kh2-g1 3. Rh4-f4 Kg1-h2 4. Rf4-f3+ Kh2-g1 5. Rf3-g3 Kg1-h2 6. Rg3-e3+ Kh2-g1 "
          "7. Re3-e5 ",
          "1. Rh4-g4 Kg1-h2 2. Ke1-f2 g2-g1Q+ 3. Rg4:g1 Kh2:h3 4. Rg1:h1+ Kh3-g4 5. Rh1-e1 Kg4-f5 6. Kf2-f3 Kf5-g6 "
          "7. Kf3-f4 Kg6-f6 8. Bc1-b2+ "}},
        {"8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7",
         {"1. Ka1-b2, 2. Kb2-c1, 3. Kc1-d2, 4. Kd2-e1, 5. Ke1-f2, 6. Kf2-g3, 7. Kg3-h4, 8. Kh4-g5, 9. Kg5-h6, "
          "10.Kh6-g7, 11.Kg7-h7, 12.Kh7-h6, 13.Kh6-g5, 14.Kg5-h4, 15.Kh4-g3, 16.Kg3-f2, 17.Kf2-e1, 18.Ke1-d2, "
          "19.Kd2-c1, 20.Kc1-b2, 21.Nc2-e1"}},
    };
    return table;
}

// The lookup takes two steps: the problem's starting placement first, then the current placement.
// An unknown key at either step has to be handled by the caller, since a const map cannot add
// entries through indexing.
const std::map<std::string, std::map<std::string, std::string>>& PredefinedPositionMovesTable() {
    // A hyphen marks a quiet move and a colon a capture: with a black pawn on d4 and the knight on
    // e2 the entry reads Ne2:d4. Inner keys must stay unique, because a map keeps only one entry
    // per key and drops a repeat silently.
    static const std::map<std::string, std::map<std::string, std::string>> table = {
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn",
         {
             {"8/8/8/8/3N1p2/6pB/3K1pP1/5kbn", "Nd4-e2"}, {"8/8/8/8/3N1p2/6pB/3K1pPb/5k1n", "Nd4-e2"},
             {"8/8/8/8/3N1p2/6pB/5pP1/3K1kbn", "Nd4-e2"}, {"8/8/8/8/3N1p2/6pB/5pPb/3K1k1n", "Nd4-e2"},
             {"8/8/8/8/3N4/6pB/3K1pP1/5kbn", "Nd4-f3"},   {"8/8/8/8/3N4/6pB/3K1pPb/5k1n", "Nd4-f3"},
             {"8/8/8/8/3N4/6pB/5pP1/3K1kbn", "Nd4-f3"},   {"8/8/8/8/3N4/6pB/5pPb/3K2kn", "Nd4-f3"},
             {"8/8/8/8/3p1p2/6pB/3KNpPb/5k1n", "Ne2:d4"}, {"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", "Ne2:d4"},
             {"8/8/8/8/3p4/5NpB/3K1pP1/5kbn", "Nf3:d4"},  {"8/8/8/8/3p4/5NpB/3K1pPb/5k1n", "Nf3:d4"},
             {"8/8/8/8/3p4/5NpB/5pPb/3K1k1n", "Nf3:d4"},  {"8/8/8/8/5N2/6pB/3K1pP1/5kbn", "Nf4-e2"},
             {"8/8/8/8/5N2/6pB/3K1pPb/5k1n", "Nf4-e2"},   {"8/8/8/8/5N2/6pB/5pP1/3K1kbn", "Nf4-e2"},
             {"8/8/8/8/5N2/6pB/5pPb/3K1k1n", "Nf4-e2"},   {"8/8/8/8/5p1N/6pB/3K1pP1/5kbn", "Nh4-f3"},
             {"8/8/8/8/5p2/5NpB/3K1pP1/5kbn", "Nf3-d4"},  {"8/8/8/8/5p2/5NpB/3K1pPb/5k1n", "Nf3-d4"},
             {"8/8/8/8/5p2/5NpB/5pPb/3K1k1n", "Nf3-d4"},  {"8/8/8/8/5p2/6pB/3KNpPb/5k1n", "Ne2:f4"},
             {"8/8/8/8/5p2/6pB/4NpPb/3K1k1n", "Ne2:f4"},  {"8/8/8/8/7p/3p1NpB/3K1pPb/5k1n", "Kd2:d3"},
             {"8/8/8/8/8/3K1NpB/5pPb/5k1n", "Kd3-e3"},    {"8/8/8/8/8/3p2pB/4NpP1/3K1kbn", "Ne2-d4"},
             {"8/8/8/8/8/4KNpB/5pP1/5kbn", "Ke3-d2"},     {"8/8/8/8/8/5NpB/3K1pP1/5kbn", "Kd2-d3"},
             {"8/8/8/8/8/5NpB/3K1pPb/5k1n", "Kd2-d1"},    {"8/8/8/8/8/5NpB/5pPb/3K1k1n", "Kd1-d2"},
             {"8/8/8/8/8/6pB/3KNpP1/5kbn", "Ne2-d4"},     {"8/8/8/8/8/6pB/3KNpPb/5k1n", "Ne2-d4"},
             {"8/8/8/8/8/6pB/4NpP1/3K1kbn", "Ne2-d4"},    {"8/8/8/8/8/6pB/4NpPb/3K1k1n", "Ne2-d4"},
         }},
    };
    return table;
}
