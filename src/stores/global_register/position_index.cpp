// The index of a position within its type, and back.
//
// Index digits, most significant first: one per letter of the type name (a
// square in base 64, a pawn's square - 8 in base 48, a grouped run of equal
// men its combination rank), then the black king in base 64, then the white
// king: base 10 (triangle a1-d1-d4) without pawns, base 32 (files a-d) with
// pawns. Folding by the white king alone: without pawns a file mirror, a
// rank mirror and a flip along a1-h8; with pawns a file mirror only.
#include <algorithm>
#include <cstdlib>

#include "stores/global_register/combination_index.h"
#include "stores/global_register/global_register.h"

namespace {

// What the encoders return for a board that has no index in this type; test for it before using
// the result.
constexpr uint64_t kBadIndex = UINT64_MAX;

// Folded white king square -> digit; 255 where it cannot stand.
constexpr uint8_t kKingDigit[64] = {
    0,   1,   2,   3,   255, 255, 255, 255,  // a1 b1 c1 d1
    255, 4,   5,   6,   255, 255, 255, 255,  // b2 c2 d2
    255, 255, 7,   8,   255, 255, 255, 255,  // c3 d3
    255, 255, 255, 9,   255, 255, 255, 255,  // d4
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
// Inverse of kKingDigit, so the two tables must change together: digit 4 is square 9 (b2), and
// kKingDigit[9] is 4.
constexpr uint8_t kKingSquareOfDigit[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

// Reflects the file and keeps the rank: e2 is 12, and 12 + 7 - 2 * 4 = 11 is d2.
uint8_t MirrorFile(uint8_t s) { return uint8_t(s + 7 - 2 * (s % 8)); }
uint8_t MirrorRank(uint8_t s) { return uint8_t((s % 8) + 8 * (7 - s / 8)); }
// Swaps file and rank, so a2 (8) becomes b1 (1) and squares on a1-h8 stay put.
uint8_t FlipDiagonal(uint8_t s) { return uint8_t((s / 8) + 8 * (s % 8)); }

bool IsPawnLetter(char ch) { return ch == 'P' || ch == 'p'; }

// Index into per-kind square lists: m_aPieceCounts order.
uint8_t CounterOfPiece(uint8_t piece) {
    // The 0xFF answer must be caught before the colour is added, because 0xFF + 1 would wrap to
    // counter 0.
    const uint8_t c = PieceCountIndexOfKind(piece & KIND_MASK);
    if (c == 0xFF) return 0xFF;
    return uint8_t(c + ((piece & COLOUR_BLACK) ? 1 : 0));
}

// Compares the larger of the file and rank distances, so equal squares count as too close as well
// as adjacent ones.
bool KingsTooClose(uint8_t a, uint8_t b) {
    const int df = std::abs(int(a % 8) - int(b % 8)), dr = std::abs(int(a / 8) - int(b / 8));
    return std::max(df, dr) < 2;
}

}  // namespace

// Encodes a board, and DecodeOrdinary reverses it. Example without pawns for type "Q": white king
// e1, black king e8, queen d1. The file mirror gives d1, d8 and e1 (3, 59, 4), so the index is (4
// * 64 + 59) * 10 + 3 = 3153.
template <bool Pawns>
uint64_t TGlobalRegister::OrdinaryIndex(const TChessboard& board) const {
    if (IsCustomType()) return GetCustomTypeIndex(board);
    const size_t L = m_strType.size();
    // Seven letters is the limit that the eight-entry arrays below are built for, and a king
    // coordinate above 7 would give a square outside the board and the king table.
    if (L > 7 || board.m_byWhiteKingFile > 7 || board.m_byBlackKingFile > 7 || board.m_byWhiteKingRank > 7 ||
        board.m_byBlackKingRank > 7)
        return kBadIndex;
    // Step 1: the men of each kind in ascending squares, one pass.
    uint8_t lists[10][8];
    uint8_t counts[10] = {};
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t piece = board.m_aBoard[s];
        if (piece == 0 || (piece & KIND_MASK) == KIND_KING) continue;
        const uint8_t c = CounterOfPiece(piece);
        // The cap keeps the write inside the list. Men dropped by it cannot slip through: eight of
        // one kind already exceed L, which is at most 7, so the total test below fails.
        if (c != 0xFF && counts[c] < 8) lists[c][counts[c]++] = s;
    }
    unsigned men = 0;
    for (uint8_t c : counts) men += c;
    if (men != L) return kBadIndex;  // the board is not of this type
    uint8_t sq[8];
    for (size_t i = 0; i < L; ++i) {
        const uint8_t c = CounterOfPiece(PieceCodeByLetter[static_cast<unsigned char>(m_strType[i])]);
        // In "RRN" the second R gets j = 1 and so the rook on the higher square. This counts on
        // equal letters standing next to each other in the name.
        size_t j = 0;  // equal letters directly before: the j-th man of the kind
        while (j < i && m_strType[i - j - 1] == m_strType[i]) ++j;
        if (c == 0xFF || j >= counts[c]) return kBadIndex;  // the board is not of this type
        sq[i] = lists[c][j];
    }
    uint8_t wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();

    // Step 2: folding.
    auto apply = [&](uint8_t (*f)(uint8_t)) {
        wk = f(wk);
        bk = f(bk);
        for (size_t i = 0; i < L; ++i) sq[i] = f(sq[i]);
    };
    // Taken before any folding, since apply changes wk. The later tests must see the original file
    // and rank.
    const uint8_t file = wk % 8, rank = wk / 8;
    if constexpr (Pawns) {
        if (file >= 4) apply(MirrorFile);
    } else {
        // f2 and r2 are the king's file and rank after both mirrors, which tells whether the flip
        // is still needed. A king on g5 has f2 = 1 and r2 = 3: it goes to b5, b4 and then d2,
        // digit 6.
        const uint8_t f2 = file > 3 ? uint8_t(7 - file) : file, r2 = rank > 3 ? uint8_t(7 - rank) : rank;
        if (file >= 4) apply(MirrorFile);
        if (rank >= 4) apply(MirrorRank);
        if (r2 > f2) apply(FlipDiagonal);
    }
    // Folding can turn the order of a run around: a1 and c1 mirror to h1 and f1. Each run is
    // therefore sorted again before its combination rank is taken.
    if (m_bGroupedPieces)
        for (size_t i = 0; i < L; ++i)
            if (m_vecGroupMappers[i]) std::sort(sq + i, sq + i + m_vecGroupSizes[i]);

    // Step 3: the digits.
    uint64_t P = 0;
    // Each step multiplies by the radix of the digit being added, so the last letter ends up least
    // significant. DecodeOrdinary relies on this when it takes letters from the end of the name.
    for (size_t i = 0; i < L;) {
        if (m_vecGroupMappers[i]) {
            P = P * m_vecGroupCounts[i] + m_vecGroupMappers[i]->GetIndexOfSet(sq + i);
            i += m_vecGroupSizes[i];
        } else if (m_abPawnLetter[i]) {
            // Only the 48 squares from a2 to h7 have a pawn digit; anything else would spill into
            // the neighbouring digit.
            if (sq[i] < 8 || sq[i] >= 56) return kBadIndex;
            P = P * 48 + (sq[i] - 8);
            ++i;
        } else {
            P = P * 64 + sq[i];
            ++i;
        }
    }
    if constexpr (Pawns) {
        // After the file mirror the king's file is 0 to 3, so rank * 4 + file fits in base 32. A
        // king on c2 gives 1 * 4 + 2 = 6.
        return (P * 64 + bk) * 32 + (wk / 8) * 4 + (wk % 8);
    } else {
        const uint8_t digit = kKingDigit[wk];
        if (digit == 255) return kBadIndex;
        return (P * 64 + bk) * 10 + digit;
    }
}

uint64_t TGlobalRegister::GetIndexWithoutPawns(const TChessboard& board) const { return OrdinaryIndex<false>(board); }
uint64_t TGlobalRegister::GetIndexWithPawns(const TChessboard& board) const { return OrdinaryIndex<true>(board); }

// ---------------------------------------------------------------- custom types

uint8_t TGlobalRegister::FindCustomLetterSquare(const TChessboard& board, unsigned k) const {
    // A result of 255 means that the k-th letter has no man on this board, which
    // GetCustomTypeIndex turns into kBadIndex.
    if (k >= m_vCustomLetters.size()) return 255;
    const char letter = m_vCustomLetters[k].m_chLetter;
    if (letter == 'K' || letter == 'k') {
        const uint8_t f = letter == 'K' ? board.m_byWhiteKingFile : board.m_byBlackKingFile;
        const uint8_t r = letter == 'K' ? board.m_byWhiteKingRank : board.m_byBlackKingRank;
        return f > 7 || r > 7 ? 255 : SquareOf(f, r);
    }
    // Counts the equal letters directly before this one, so that the second of two takes the
    // second matching man in scan order.
    unsigned skip = 0;
    while (skip < k && m_vCustomLetters[k - skip - 1].m_chLetter == letter) ++skip;
    // Black pawns are matched by file from a to h, and within a file from rank 7 down to rank 2.
    // Pawns on fixed squares are passed over because they have no letter here.
    if (letter == 'p') {
        for (unsigned file = 0; file < 8; ++file)
            for (int rank = 6; rank >= 1; --rank) {
                const uint8_t s = SquareOf(file, unsigned(rank));
                if (board.m_aBoard[s] != BLACK_PAWN || m_setFixedSquares.count(s)) continue;
                if (skip-- == 0) return s;
            }
        return 255;
    }
    const uint8_t piece = PieceCodeByLetter[static_cast<unsigned char>(letter)];
    // The test for 0 keeps a letter without a piece code from matching empty squares. It also
    // comes first so that skip is lowered only for a real match.
    for (uint8_t s = 0; s < 64; ++s)
        if (piece != 0 && board.m_aBoard[s] == piece && skip-- == 0) return s;
    return 255;
}

// Builds a mixed-radix number over the custom letters, the first being most significant. No
// folding takes place, as fixed men tie the position to its squares.
uint64_t TGlobalRegister::GetCustomTypeIndex(const TChessboard& board) const {
    if (!m_pSquareRemap) return kBadIndex;
    uint64_t index = 0;
    for (unsigned k = 0; k < m_vCustomLetters.size(); ++k) {
        const TCustomLetter& letter = m_vCustomLetters[k];
        const uint8_t s = FindCustomLetterSquare(board, k);
        if (s > 63) return kBadIndex;
        const uint64_t radix = CustomRadix(letter);
        uint64_t digit;
        // The digit is the number of ranks below the group square, on the same file. With group
        // square e7 (52), a man on e5 (36) gives 16 / 8 = 2. The test s > g must come first, or a
        // negative difference would become a huge digit.
        if (letter.m_byGroupSquare != 255) {
            const uint8_t g = letter.m_byGroupSquare;
            if (s > g || (g - s) % 8 != 0) return kBadIndex;
            digit = uint64_t(g - s) / 8;
        } else {
            digit = m_pSquareRemap[s];
        }
        // A digit that reaches its radix would carry into the digit before it and name a different
        // position.
        if (digit >= radix) return kBadIndex;
        index = index * radix + digit;
    }
    return index;
}

// Reads everything after the first '+'. In "+pf7g7" the letter sets the piece and each following
// pair places one, here on f7 and g7. On false, men placed so far stay on the board.
bool TGlobalRegister::PlaceFixedPieces(uint8_t* squares, TSquareList& occupied) const {
    const size_t plus = m_strType.find('+');
    if (plus == std::string::npos) return false;
    uint8_t piece = 0;
    for (size_t i = plus + 1; i < m_strType.size(); ++i) {
        const char ch = m_strType[i];
        if (ch == '+') continue;
        // The letter b can be a bishop or a file. It is a file only when a rank digit follows and
        // a piece has been set, so in "+bb4" the first b is the bishop and the second starts b4.
        if (ch >= 'a' && ch <= 'h' && i + 1 < m_strType.size() && m_strType[i + 1] >= '1' && m_strType[i + 1] <= '8' &&
            piece != 0) {
            const uint8_t s = SquareOf(unsigned(ch - 'a'), unsigned(m_strType[i + 1] - '1'));
            if (occupied.Contains(s) || occupied.m_byCount >= 64) return false;
            occupied.AddUnique(s);
            squares[s] = piece;
            ++i;
            continue;
        }
        // A piece letter starts the squares of its kind.
        const uint8_t kind = FigureLetterToCode(ch);
        piece = uint8_t(kind | ((ch >= 'A' && ch <= 'Z') ? COLOUR_WHITE : COLOUR_BLACK));
    }
    return true;
}

bool TGlobalRegister::DecodeCustom(uint64_t index, TChessboard& board) const {
    if (!m_pSquareRemap) return false;
    board.ClearSquares();
    TSquareList occupied;
    occupied.Clear();
    // The last letter holds the least significant digit, so the letters are undone from the end.
    for (size_t k = m_vCustomLetters.size(); k-- > 0;) {
        const TCustomLetter& letter = m_vCustomLetters[k];
        const uint64_t radix = CustomRadix(letter);
        const uint64_t digit = index % radix;
        index /= radix;
        uint8_t s;
        if (letter.m_byGroupSquare != 255) {
            s = uint8_t(letter.m_byGroupSquare - 8 * digit);
        } else {
            if (digit >= m_vFreeSquares.size()) return false;
            s = m_vFreeSquares[digit];
        }
        // The digits are independent, so some indexes put two men on one square; these are no
        // positions and are refused.
        if (occupied.Contains(s)) return false;
        occupied.AddUnique(s);
        const char ch = letter.m_chLetter;
        board.m_aBoard[s] = uint8_t(FigureLetterToCode(ch) | ((ch >= 'A' && ch <= 'Z') ? COLOUR_WHITE : COLOUR_BLACK));
    }
    if (!PlaceFixedPieces(board.m_aBoard, occupied)) return false;
    // The kings are looked up only now because either may be a fixed man, which PlaceFixedPieces
    // has just set.
    uint8_t wk = 255, bk = 255;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] == WHITE_KING) wk = s;
        if (board.m_aBoard[s] == BLACK_KING) bk = s;
    }
    return wk < 64 && bk < 64 && !KingsTooClose(wk, bk);
}

// ---------------------------------------------------------------- decoders

template <bool Pawns, bool Tracked>
bool TGlobalRegister::DecodeOrdinary(uint64_t a, TChessboard& board) const {
    // Peels off the digits from the least significant end: white king, black king, then letters
    // from last to first. It returns false for touching kings or a shared square, and the board is
    // then only partly filled.
    board.ClearSquares();
    uint8_t wk, bk;
    if constexpr (Pawns) {
        // The low 11 bits hold both kings: two for the white king's file, three for its rank and
        // six for the black king's square. Low bits of 6 mean rank 1, file 2, which is c2.
        wk = uint8_t(8 * ((a >> 2) & 7) + (a & 3));
        bk = uint8_t((a >> 5) & 63);
        a >>= 11;
    } else {
        wk = kKingSquareOfDigit[a % 10];
        bk = uint8_t((a / 10) % 64);
        a /= 640;
    }
    if (KingsTooClose(wk, bk)) return false;
    board.m_aBoard[wk] = WHITE_KING;
    board.m_aBoard[bk] = BLACK_KING;
    board.m_byWhiteKingFile = wk % 8;
    board.m_byWhiteKingRank = wk / 8;
    board.m_byBlackKingFile = bk % 8;
    board.m_byBlackKingRank = bk / 8;
    uint8_t occupied[10] = {wk, bk};
    unsigned used = 2;
    uint8_t placedRooks = 0, placedBishops = 0, placedKnights = 0;
    auto place = [&](uint8_t s, uint8_t piece) {
        for (unsigned i = 0; i < used; ++i)
            if (occupied[i] == s) return false;
        if (used < 10) occupied[used++] = s;
        board.m_aBoard[s] = piece;
        // The tracked form also records where the white pieces stand. There are two slots per
        // rook, bishop and knight, so a third man of a kind overwrites slot 1, and one field for
        // the queen.
        if constexpr (Tracked) {
            switch (piece) {
            case WHITE_ROOK: board.m_aWhiteRookSquares[std::min<uint8_t>(placedRooks++, 1)] = s; break;
            case WHITE_BISHOP: board.m_aWhiteBishopSquares[std::min<uint8_t>(placedBishops++, 1)] = s; break;
            case WHITE_KNIGHT: board.m_aWhiteKnightSquares[std::min<uint8_t>(placedKnights++, 1)] = s; break;
            case WHITE_QUEEN: board.m_byWhiteQueenSquare = s; break;
            default: break;
            }
        }
        return true;
    };
    for (int i = int(m_strType.size()) - 1; i >= 0;) {
        const char letter = m_strType[size_t(i)];
        const uint8_t piece = PieceCodeByLetter[static_cast<unsigned char>(letter)];
        const bool pawn = IsPawnLetter(letter);
        // A grouped run is a single digit. From its last letter the loop walks down to the letter
        // that holds the mapper, places the whole set, and goes on before the run: in "QRR", i
        // goes from 2 to 0.
        if (m_bGroupedPieces && i > 0 && m_strType[size_t(i) - 1] == letter) {
            int j = i;
            while (j >= 0 && !m_vecGroupMappers[size_t(j)]) --j;
            if (j >= 0 && m_strType[size_t(j)] == letter) {
                const CMappingCombinationIndexIntoSetBase& mapper = *m_vecGroupMappers[size_t(j)];
                const uint64_t C = m_vecGroupCounts[size_t(j)];
                const uint8_t* set = mapper.GetSetByIndex(a % C);
                a /= C;
                for (unsigned e = 0; e < m_vecGroupSizes[size_t(j)]; ++e)
                    if (!place(uint8_t(set[e] + (pawn ? 8 : 0)), piece)) return false;
                i = j - 1;
                continue;
            }
        }
        uint8_t s;
        if (pawn) {
            s = uint8_t(a % 48 + 8);
            a /= 48;
        } else {
            s = uint8_t(a % 64);
            a >>= 6;
        }
        if (!place(s, piece)) return false;
        --i;
    }
    return true;
}

// This and the next three decoders check neither the range nor for a custom type. Surplus high
// digits are dropped unnoticed: for "Q", with 40960 indexes, 40960 + 3153 decodes like 3153.
bool TGlobalRegister::SetBoardByIndexWithPawns(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<true, true>(index, board);
}
bool TGlobalRegister::SetBoardByIndex(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<false, true>(index, board);
}
bool TGlobalRegister::SetBoardByIndexWithPawnsUntracked(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<true, false>(index, board);
}
bool TGlobalRegister::SetBoardByIndexUntracked(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<false, false>(index, board);
}

bool TGlobalRegister::IndexToSquaresWithPawns(uint64_t index, TChessboard& board) const {
    // The range test comes first, since the decoders would give an index past the end the board of
    // a smaller one.
    if (index >= GetIndexCount()) return false;
    if (IsCustomType()) return DecodeCustom(index, board);
    return DecodeOrdinary<true, false>(index, board);
}

bool TGlobalRegister::IndexToSquares(uint64_t index, TChessboard& board) const {
    if (index >= GetIndexCount()) return false;
    if (IsCustomType()) return DecodeCustom(index, board);
    return DecodeOrdinary<false, false>(index, board);
}
