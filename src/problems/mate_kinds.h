#pragma once
// What a position on the board means for the texts of moves and solutions:
// is the side to move mated, and is a mate of the black king a model or an
// ideal mate; is the side in check or double check; the text of a line that
// ran out of half-moves without mate; White's mating moves and the threats
// after a black pass or after a white move, grouped by their length.
//
// Every routine plays its moves on the ply slots after the board in the
// board's own search context (PrepareChild), never on the board itself.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

// Mate kinds: 0 none, 1 checkmate, 2 model mate, 3 ideal mate.
enum : uint8_t { MATE_KIND_NONE = 0, MATE_KIND_CHECKMATE = 1, MATE_KIND_MODEL = 2, MATE_KIND_IDEAL = 3 };

// A move with its text, as lists of moves and defences keep them
// (TMoveTextList; with m_bUnique a move already listed is refused).
struct TMoveText {
    TMove m_Move{};
    std::string m_sText;
};
struct TMoveTextList {
    std::vector<TMoveText> m_vItems;
    bool m_bUnique = false;

    // False (nothing added) for a move listed before when m_bUnique is set.
    bool Push(const TMove& move, const std::string& text);
    bool Contains(const TMove& move) const;
    size_t size() const { return m_vItems.size(); }
    bool empty() const { return m_vItems.empty(); }
    void clear() { m_vItems.clear(); }
};

// Mating moves or threats by their length in half-moves (1, 3, 5 ...).
using TMatingMovesMap = std::map<uint16_t, TMoveTextList>;

// The moves of the side to move as the analyses list them: every piece's
// moves a1..h8 (Black also the null move of one-colour play), or the check
// evasions; not filtered for legality.
uint8_t ListWhiteMovesForAnalysis(const TChessboard& board, TMove* out);
uint8_t ListBlackMovesForAnalysis(const TChessboard& board, TMove* out);
// Mate in two from a position in a ply slot: IsMateInOne with one half-move
// left, IsMateInTwo with two or three, else IsMateInTwo on a copy in the
// next slot cut to three half-moves (parent: the slot's parent).
bool MateInTwoOnSlot(TChessboard& slot);

// TChessboard::GetCheckmateKind: White to move, 1 when White is in check
// without an evasion; Black to move, 1 when mated, and with `classify` 2
// for a model and 3 for an ideal mate. 0 otherwise.
uint8_t GetCheckmateKind(TChessboard& board, bool classify);
// TChessboard::ClassifyMate, for a mated black king: 0 plain, 1 model, 2 ideal.
uint8_t ClassifyMate(TChessboard& board);
// TChessboard::GetCheckState: 0 the side to move is not in check, 1 check,
// 2 double check.
uint8_t GetCheckState(const TChessboard& board);
// TChessboard::GetMoveMateKind: the mate kind (classified) after White's
// move, 0 when the move cannot be played.
uint8_t GetMoveMateKind(const TChessboard& board, const TMove& move);

// TChessboard::NoMateText: empty while half-moves are left, else "Last move,
// no mate. " and Black's check evasions ("Defence: " or "Defences: ").
std::string NoMateText(TChessboard& board, int language);

// TChessboard::CollectMatingMoves, White to move: the mating moves of the
// first length up to `bound` that has any; their number, 0 when none.
uint16_t CollectMatingMoves(TChessboard& board, uint16_t bound, TMatingMovesMap& map);
// Black to move and not in check: Black passes and White's mating moves
// within `bound` are the threats; 0 when there are none, no half-move is
// left or Black is in check.
uint16_t CollectRepliesMatedWithin(TChessboard& board, uint16_t bound, TMatingMovesMap& map);
// TChessboard::FindThreatsAfterMove, White to move: the threats within 7
// half-moves after `move`; 0 with one half-move left, a refused or a mating move.
uint16_t FindThreatsAfterMove(TChessboard& board, const TMove& move, TMatingMovesMap& map);

// "threat: Qh5 (#2)" texts of the map in ascending length, appended to
// `text`; with `withSeparator` a non-empty text is continued by "; " first.
void FormatThreatsText(std::string& text, const TMatingMovesMap& map, bool withSeparator, int language);

// FormatSolutionMoves with the mate kinds: each move's text and mark, and
// " model mate" or " ideal mate" after a classified mate.
std::string FormatSolutionMovesWithKinds(const TChessboard& board, const std::vector<TMove>& moves,
                                         bool showNoSolution);
