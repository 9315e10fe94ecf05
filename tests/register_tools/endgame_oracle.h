#pragma once
// A test-only solver of king and one white piece against the bare king: the
// shortest forced mate of every position with White to move, worked out by
// backward value iteration over the positions (each keyed by the least of
// its eight board images), with the legal moves of the rules core. It knows
// nothing of the register's index, so it can judge the register's answers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"

namespace register_test {

class OneManEndgame {
public:
    static constexpr int kNoMate = 0;
    static constexpr int kIllegal = -1;

    explicit OneManEndgame(uint8_t piece) : m_byPiece(piece), m_board(true) { Solve(); }
    ~OneManEndgame() { FreeSearchContext(m_board); }

    // Moves to mate with White to move (0 no mate, -1 no legal position).
    int MateIn(uint8_t wk, uint8_t bk, uint8_t p) const {
        const auto it = m_mapWhite.find(Canonical(wk, bk, p));
        return it == m_mapWhite.end() ? kIllegal : it->second.mateIn;
    }
    int Longest() const {
        int best = 0;
        for (const auto& [key, node] : m_mapWhite) best = std::max(best, node.mateIn);
        return best;
    }

private:
    static constexpr int kInfinite = 1 << 20;
    struct Node {
        std::vector<uint32_t> children;
        bool mated = false;    // Black: no move and in check
        bool escapes = false;  // Black: stalemate or the piece taken
        int mateIn = kInfinite;
    };

    static uint8_t Image(uint8_t s, unsigned t) {
        if (t & 1) s = uint8_t(s + 7 - 2 * (s % 8));
        if (t & 2) s = uint8_t((s % 8) + 8 * (7 - s / 8));
        if (t & 4) s = uint8_t((s / 8) + 8 * (s % 8));
        return s;
    }
    static uint32_t Canonical(uint8_t wk, uint8_t bk, uint8_t p) {
        uint32_t best = UINT32_MAX;
        for (unsigned t = 0; t < 8; ++t) best = std::min(best, uint32_t(Image(wk, t)) << 12 | uint32_t(Image(bk, t)) << 6 | Image(p, t));
        return best;
    }

    // The legal moves of the side to move (castling left out: the register's
    // positions carry no castling right); false for no legal position.
    bool Moves(uint8_t wk, uint8_t bk, uint8_t p, bool white, std::vector<TMove>& out, bool& inCheck) {
        m_board.ClearSquares();
        m_board.m_aBoard[wk] = WHITE_KING;
        m_board.m_aBoard[bk] = BLACK_KING;
        m_board.m_aBoard[p] = m_byPiece;
        m_board.m_shPliesLeft = m_board.m_shPliesTotal = white ? 21 : 20;
        m_board.m_pParent = nullptr;
        if (!m_board.RebuildDerivedFields(true)) return false;
        // The side not to move must not be in check.
        if (white ? m_board.m_chBlackChecker >= 0 : m_board.m_chWhiteChecker >= 0) return false;
        inCheck = white ? m_board.m_chWhiteChecker >= 0 : m_board.m_chBlackChecker >= 0;
        TMove moves[MAX_MOVES];
        const uint8_t n = white ? CollectLegalWhiteMoves(m_board, moves) : CollectLegalBlackMoves(m_board, moves);
        out.clear();
        for (uint8_t i = 0; i < n; ++i) {
            const bool castling = (m_board.m_aBoard[moves[i].m_byFrom] & KIND_MASK) == KIND_KING &&
                                  std::abs(int(moves[i].m_byFrom % 8) - int(moves[i].m_byTo % 8)) > 1;
            if (!castling) out.push_back(moves[i]);
        }
        return true;
    }

    void Solve() {
        std::vector<TMove> moves;
        bool inCheck;
        for (uint8_t wk = 0; wk < 64; ++wk)
            for (uint8_t bk = 0; bk < 64; ++bk)
                for (uint8_t p = 0; p < 64; ++p) {
                    if (wk == bk || wk == p || bk == p) continue;
                    const uint32_t key = Canonical(wk, bk, p);
                    if ((uint32_t(wk) << 12 | uint32_t(bk) << 6 | p) != key) continue;  // one image of each
                    if (Moves(wk, bk, p, true, moves, inCheck)) {
                        Node& w = m_mapWhite[key];
                        for (const TMove& m : moves) {
                            const uint8_t w2 = m.m_byFrom == wk ? m.m_byTo : wk, p2 = m.m_byFrom == p ? m.m_byTo : p;
                            w.children.push_back(Canonical(w2, bk, p2));
                        }
                    }
                    if (Moves(wk, bk, p, false, moves, inCheck)) {
                        Node& b = m_mapBlack[key];
                        b.mated = moves.empty() && inCheck;
                        b.escapes = moves.empty() && !inCheck;
                        for (const TMove& m : moves) {
                            if (m.m_byTo == p) b.escapes = true;  // the bare kings draw
                            else b.children.push_back(Canonical(wk, m.m_byTo, p));
                        }
                        if (b.mated) b.mateIn = 0;
                    }
                }
        // Values only fall, from "never" to the shortest forced mate.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [key, b] : m_mapBlack) {
                if (b.mated || b.escapes) continue;
                int worst = 0;
                for (uint32_t c : b.children) {
                    const auto it = m_mapWhite.find(c);
                    worst = std::max(worst, it == m_mapWhite.end() ? kInfinite : it->second.mateIn);
                }
                if (worst < b.mateIn) {
                    b.mateIn = worst;
                    changed = true;
                }
            }
            for (auto& [key, w] : m_mapWhite) {
                int best = kInfinite;
                for (uint32_t c : w.children) {
                    const auto it = m_mapBlack.find(c);
                    if (it != m_mapBlack.end()) best = std::min(best, it->second.mateIn + 1);
                }
                if (best < w.mateIn) {
                    w.mateIn = best;
                    changed = true;
                }
            }
        }
        for (auto& [key, w] : m_mapWhite)
            if (w.mateIn >= kInfinite) w.mateIn = kNoMate;
    }

    uint8_t m_byPiece;
    TChessboard m_board;
    std::unordered_map<uint32_t, Node> m_mapWhite, m_mapBlack;
};

}  // namespace register_test
