#pragma once
// A brute-force mate oracle for tests: plays every line through the core's
// generators and make-moves and answers whether White forces mate, with a
// memo of positions already decided. Exact, and slow beyond a few moves.
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

class TMateOracle {
public:
    // White's moves in `root` (White to move, m_shPliesLeft >= 2n - 1) that
    // force mate in at most n moves. The board must own a search context.
    std::vector<TMove> KeyMoves(TChessboard& root, int n) {
        std::vector<TMove> keys;
        TMove moves[MAX_MOVES];
        const uint8_t count = CollectLegalMoves(root, moves);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* child = PrepareChild(root);
            TMove move = moves[i];
            if (!child || MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
            if (BlackLoses(*child, n)) keys.push_back(moves[i]);
        }
        return keys;
    }
    uint64_t Nodes() const { return m_nNodes; }

private:
    struct Key {
        uint8_t squares[64];
        uint8_t white, castling, ep, pad;
        bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof(Key)) == 0; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = 1469598103934665603ull;
            const auto* p = reinterpret_cast<const uint8_t*>(&k);
            for (size_t i = 0; i < sizeof(Key); ++i) h = (h ^ p[i]) * 1099511628211ull;
            return size_t(h);
        }
    };
    // Known bounds: mate within `mateIn` moves; no mate within `noMateIn`.
    struct Entry {
        int mateIn = 1000;
        int noMateIn = 0;
    };

    static Key MakeKey(const TChessboard& b) {
        Key k{};
        std::memcpy(k.squares, b.m_aBoard, 64);
        k.white = b.IsWhiteToMove();
        // What the line adds to the squares: castling squares touched, a double step.
        for (const TChessboard* p = &b; p->m_pParent; p = p->m_pParent) {
            const uint8_t to = p->m_LastMove.m_byTo;
            if (to == 0) k.castling |= 1;
            if (to == 4) k.castling |= 2;
            if (to == 7) k.castling |= 4;
            if (to == 56) k.castling |= 8;
            if (to == 60) k.castling |= 16;
            if (to == 63) k.castling |= 32;
        }
        const TMove& m = b.m_LastMove;
        k.ep = 0xFF;
        if (b.m_pParent && m.m_byTo < 64 && m.m_byFrom < 64 && (b.m_aBoard[m.m_byTo] & KIND_MASK) == KIND_PAWN &&
            (m.m_byFrom > m.m_byTo ? m.m_byFrom - m.m_byTo : m.m_byTo - m.m_byFrom) == 16)
            k.ep = m.m_byTo;
        return k;
    }

    // White to move: can White mate within n moves?
    bool WhiteMates(TChessboard& b, int n) {
        if (n <= 0) return false;
        const Key key = MakeKey(b);
        Entry& e = m_memo[key];
        if (e.mateIn <= n) return true;
        if (e.noMateIn >= n) return false;
        ++m_nNodes;
        TMove moves[MAX_MOVES];
        const uint8_t count = CollectLegalMoves(b, moves);
        bool mates = false;
        for (uint8_t i = 0; i < count && !mates; ++i) {
            TChessboard* child = PrepareChild(b);
            TMove move = moves[i];
            if (!child || MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
            mates = BlackLoses(*child, n);
        }
        Entry& f = m_memo[key];  // the map may have grown
        if (mates) f.mateIn = std::min(f.mateIn, n);
        else f.noMateIn = std::max(f.noMateIn, n);
        return mates;
    }

    // Black to move after White's n-th-from-last move: is every reply lost?
    bool BlackLoses(TChessboard& b, int n) {
        ++m_nNodes;
        TMove moves[MAX_MOVES];
        const uint8_t count = CollectLegalMoves(b, moves);
        if (count == 0) return b.m_chBlackChecker >= 0;  // mate; stalemate is no mate
        if (n <= 1) return false;
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* child = PrepareChild(b);
            TMove move = moves[i];
            if (!child) return false;
            const uint8_t made = MakeBlackMove(*child, move, true);
            if (made == MOVE_REFUSED) continue;
            if (made == MOVE_MADE_BLACK_ESCAPES) return false;
            if (!WhiteMates(*child, n - 1)) return false;
        }
        return true;
    }

    std::unordered_map<Key, Entry, KeyHash> m_memo;
    uint64_t m_nNodes = 0;
};
