/*
 * Feeds a problem's sort indications from the built-in tables and from its stored variants. The
 * tables are looked up by the piece placement of the start position alone, so side to move and
 * castling rights play no part. Added entries are marked m_bBuiltIn and may point into
 * m_lstBuiltInLines; the mark is what lets a later removal tell them from the problem's own.
 * ApplyPredefinedSortIndications starts by removing all marked entries, so variant indications
 * have to be added after it. Each change of the map ends in RebuildIndicatedMoves, which keeps the
 * set of indicated moves in step.
 */
#include "problems/predefined_indications.h"

#include <cctype>
#include <sstream>

#include "engine/predicates/chessboard.h"
#include "board/fen_text.h"
#include "problems/chess_problem.h"
#include "problems/sort_indications.h"
#include "problems/variants.h"
#include "engine/heuristics/predefined_heuristics.h"
#include "engine/run/predefined_solutions.h"

namespace {

std::string Placement(const TChessboard& board) { return FenBoardText(board.m_aBoard); }

// The set is derived from the map and rebuilt whole. It holds from, to and promotion without the
// move number, so a move indicated at several move numbers appears in it once.
void RebuildIndicatedMoves(TChessProblem& p) {
    p.m_setSortIndicationMoves.clear();
    for (const auto& [number, items] : p.m_mapSortIndications)
        for (const TSortIndication& s : items)
            p.m_setSortIndicationMoves.insert(TMove{s.m_byFromSquare, s.m_byToSquare, s.m_byPromotionKind, 0}.AsUInt32());
}

// "1. Bc1-a3 Kg1-h2 2. Ba3-d6+ ..." (the blank after a move number's point
// is optional): the moves, White's first, with their texts.
std::vector<std::pair<TMove, std::string>> ReadLine(const std::string& text) {
    std::vector<std::pair<TMove, std::string>> moves;
    std::istringstream in(text);
    bool white = true;
    for (std::string token; in >> token;) {
        size_t i = 0;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) ++i;
        // "1.Bc1-a3" loses its "1." here, while a lone "1." becomes empty and is skipped below
        // without passing the turn to the other colour.
        if (i > 0 && i < token.size() && token[i] == '.') token.erase(0, i + 1);
        while (!token.empty() && (token.back() == '+' || token.back() == 'x' || token.back() == '#')) token.pop_back();
        if (token.empty()) continue;
        TMove m{};
        m.ParseFullDescription(token.c_str(), white);
        if (m.m_byFrom > 63 || m.m_byTo > 63) throw std::string("Improper full description of move: " + token);
        // The text is kept beside the move, already without number and check marks, because
        // ApplyPredefinedSortIndications parses it a second time as an indication.
        moves.emplace_back(m, token);
        white = !white;
    }
    return moves;
}

}  // namespace

void RemovePredefinedSortIndications(TChessProblem& p) {
    for (auto it = p.m_mapSortIndications.begin(); it != p.m_mapSortIndications.end();) {
        // Marked entries go before the lines are cleared, since their m_pLine may point into those
        // lines. A move number left without entries is erased too, so an empty list does not stay
        // behind in the map.
        std::erase_if(it->second, [](const TSortIndication& s) { return s.m_bBuiltIn; });
        it = it->second.empty() ? p.m_mapSortIndications.erase(it) : std::next(it);
    }
    p.m_lstBuiltInLines.clear();
    RebuildIndicatedMoves(p);
}

uint16_t ApplyPredefinedSortIndications(TChessProblem& p) {
    RemovePredefinedSortIndications(p);
    const TChessboard* root = p.GetRootBoard();
    if (root == nullptr) return 0;
    const std::string key = Placement(*root);
    uint16_t lines = 0;
    if (const auto it = PredefinedSolutionLinesTable().find(key); it != PredefinedSolutionLinesTable().end()) {
        for (const std::string& text : it->second) {
            // A comma marks a move list, and text without one is a solution line. The list is
            // taken only while the map holds no entry at all, and entries from an earlier line of
            // this loop count as well. It does not add to the returned number.
            if (text.find(',') != std::string::npos) {
                TMoveIndications list;
                SetSortIndicationsFromText(list, text);
                bool own = false;
                for (const auto& [number, items] : p.m_mapSortIndications) own = own || !items.empty();
                if (own) continue;
                for (auto& [number, items] : list)
                    for (TSortIndication& s : items) s.m_bBuiltIn = true;
                p.m_mapSortIndications = std::move(list);
                continue;
            }
            const auto moves = ReadLine(text);
            // Entries below keep the address of this element, so the container must not move its
            // elements when later lines are appended.
            std::vector<TMove>& line = p.m_lstBuiltInLines.emplace_back();
            for (const auto& [m, t] : moves) line.push_back(m);
            // Even indexes are White's moves: index 0 is move 1, index 2 is move 2, index 4 is
            // move 3. Black's moves get no entry of their own but stay reachable through m_pLine.
            for (size_t i = 0; i < moves.size(); i += 2) {
                TSortIndication s = ParseSortIndications(moves[i].second);
                s.m_shMoveNumber = int16_t(i / 2 + 1);
                s.m_pLine = &line;
                s.m_bBuiltIn = true;
                p.m_mapSortIndications[s.m_shMoveNumber].push_back(s);
            }
            ++lines;
        }
    }
    if (const auto it = PredefinedPositionMovesTable().find(key); it != PredefinedPositionMovesTable().end()) {
        for (const auto& [position, move] : it->second) {
            // These entries carry a position in m_sRowPattern in place of a line, and the move
            // number is the one the parser leaves in the entry. They are not counted in the
            // result.
            TSortIndication s = ParseSortIndications(move);
            s.m_sRowPattern = position;
            s.m_bBuiltIn = true;
            p.m_mapSortIndications[s.m_shMoveNumber].push_back(s);
        }
    }
    RebuildIndicatedMoves(p);
    return lines;
}

uint16_t AddVariantSortIndications(TChessProblem& p, uint8_t mode) {
    if (mode == 0) return 0;
    // The pointers refer to variants inside the problem, which stay in place because this function
    // changes only the lines and the indications.
    std::vector<const TVariant*> chosen;
    if (mode == 1) {
        if (const TVariant* main = GetMainVariant(p)) chosen.push_back(main);
    } else {
        for (const auto& [name, variant] : p.m_mapVariants) chosen.push_back(&variant);
    }
    uint16_t taken = 0;
    for (const TVariant* v : chosen) {
        // Skipped before a line is appended, so that a variant without moves leaves no empty line
        // and is not counted.
        if (v->m_vMoves.empty()) continue;
        std::vector<TMove>& line = p.m_lstBuiltInLines.emplace_back();
        for (const TVariantMove& m : v->m_vMoves) line.push_back(m.m_Move);
        for (size_t i = 0; i < line.size(); i += 2) {
            TSortIndication s;
            s.m_byFromSquare = line[i].m_byFrom;
            s.m_byToSquare = line[i].m_byTo;
            s.m_byPromotionKind = line[i].PromotionKind();
            s.m_shMoveNumber = int16_t(i / 2 + 1);
            s.m_pLine = &line;
            s.m_bBuiltIn = true;
            p.m_mapSortIndications[s.m_shMoveNumber].push_back(s);
        }
        ++taken;
    }
    RebuildIndicatedMoves(p);
    return taken;
}

bool HasPredefinedIndications(const TChessProblem& p, std::string* placement) {
    const TChessboard* root = p.GetRootBoard();
    if (root == nullptr) return false;
    const std::string key = Placement(*root);
    // Filled whether or not a table knows the position; it stays unset only when there is no root
    // board.
    if (placement) *placement = key;
    return PredefinedSolutionLinesTable().contains(key) || PredefinedPositionMovesTable().contains(key) ||
           PredefinedAdditionalHeuristicsTable().contains(key);
}
