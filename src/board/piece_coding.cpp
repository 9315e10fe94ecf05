// Piece letters, the move text, move comparators and the small lists.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/chess_exception.h"
#include "board/position.h"

namespace {

// Returns 0 for a kind it does not know, which lets callers choose their own substitute. It is
// constexpr because the tables below are computed with it.
constexpr char KindLetter(unsigned kind) {
    switch (kind) {
    case KIND_KING: return 'K';
    case KIND_PAWN: return 'P';
    case KIND_BISHOP: return 'B';
    case KIND_ROOK: return 'R';
    case KIND_QUEEN: return 'Q';
    case KIND_KNIGHT: return 'N';
    default: return 0;
    }
}

// The case of the letter carries the colour, and characters that name no piece map to 0.
constexpr std::array<uint8_t, 256> MakeCodeByLetter() {
    std::array<uint8_t, 256> t{};
    t['K'] = WHITE_KING; t['Q'] = WHITE_QUEEN; t['R'] = WHITE_ROOK;
    t['B'] = WHITE_BISHOP; t['N'] = WHITE_KNIGHT; t['P'] = WHITE_PAWN;
    t['k'] = BLACK_KING; t['q'] = BLACK_QUEEN; t['r'] = BLACK_ROOK;
    t['b'] = BLACK_BISHOP; t['n'] = BLACK_KNIGHT; t['p'] = BLACK_PAWN;
    return t;
}
constexpr std::array<uint8_t, 256> MakeLetterByCode() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        // The two top bits are masked off before the lookup. Codes below 0x80 get capitals and the
        // rest small letters; a code without a known kind gives E or e, so 0 gives E and 0x80
        // gives e.
        const char upper = KindLetter(c & 0x3F);
        if (c < 0x80) t[c] = static_cast<uint8_t>(upper ? upper : 'E');
        else t[c] = static_cast<uint8_t>(upper ? upper - 'A' + 'a' : 'e');
    }
    return t;
}
constexpr std::array<uint8_t, 256> kCodeByLetter = MakeCodeByLetter();
constexpr std::array<uint8_t, 256> kLetterByCode = MakeLetterByCode();

// Letter of a promotion kind in the move text (a pawn gives a blank).
char PromotionLetter(unsigned kind) {
    // Unlike KindLetter this has no zero result, which would end the move text early.
    switch (kind) {
    case KIND_KING: return 'K';
    case KIND_PAWN: return ' ';
    case KIND_BISHOP: return 'B';
    case KIND_ROOK: return 'R';
    case KIND_QUEEN: return 'Q';
    case KIND_KNIGHT: return 'N';
    default: return 'E';
    }
}

}  // namespace

// A plain array cannot be initialised from a std::array, so these macros spell out the elements, 8
// to a row and 64 to a block.
#define TABLE_ROW(t, i) t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4], t[i + 5], t[i + 6], t[i + 7]
#define TABLE_64(t, i) TABLE_ROW(t, i), TABLE_ROW(t, i + 8), TABLE_ROW(t, i + 16), TABLE_ROW(t, i + 24), \
                       TABLE_ROW(t, i + 32), TABLE_ROW(t, i + 40), TABLE_ROW(t, i + 48), TABLE_ROW(t, i + 56)
// The initialisers are constant expressions, so both tables are ready before any dynamic
// initialisation that might read them.
const uint8_t PieceCodeByLetter[256] = {TABLE_64(kCodeByLetter, 0), TABLE_64(kCodeByLetter, 64),
                                        TABLE_64(kCodeByLetter, 128), TABLE_64(kCodeByLetter, 192)};
const uint8_t LetterByPieceCode[256] = {TABLE_64(kLetterByCode, 0), TABLE_64(kLetterByCode, 64),
                                        TABLE_64(kLetterByCode, 128), TABLE_64(kLetterByCode, 192)};
#undef TABLE_64
#undef TABLE_ROW

// Nothing is left to do at run time, as the tables are constants; calling it has no effect.
void BuildPieceLetterTables() {}

// Indexed by the kind without colour bits. Seventeen values are given and the language sets the
// other fifteen to 0.
const uint8_t PieceValueByKind[32] = {0, 10, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 3};

// Returns a kind without colour, whatever the case of the letter. G, W, H and S are second letters
// for bishop, rook, queen and knight. An unknown letter throws a std::string, so a handler for
// ChessException alone need not catch it.
uint8_t FigureLetterToCode(char letter) {
    switch (letter) {
    case 'K': case 'k': return KIND_KING;
    case 'P': case 'p': return KIND_PAWN;
    case 'B': case 'b': case 'G': case 'g': return KIND_BISHOP;
    case 'R': case 'r': case 'W': case 'w': return KIND_ROOK;
    case 'Q': case 'q': case 'H': case 'h': return KIND_QUEEN;
    case 'N': case 'n': case 'S': case 's': return KIND_KNIGHT;
    default: throw std::string("Unknown figure letter: ") + letter;
    }
}

// Strips spaces but not tabs or line ends; text made up of spaces gives an empty string.
std::string TrimString(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// ---------------------------------------------------------------- TMove

void TMove::Format(char* buffer, uint8_t pieceCode, bool capture) const {
    // Equal squares mean no move. This is tested before the range, so even equal squares beyond 63
    // give a dash, while other squares out of range give an empty string.
    if (m_byFrom == m_byTo) {
        std::strcpy(buffer, "-");
        return;
    }
    buffer[0] = 0;
    if (m_byFrom > 63 || m_byTo > 63) return;
    char text[8];
    int n = 0;
    const unsigned kind = pieceCode & KIND_MASK;
    const unsigned promotion = m_byPromotion & KIND_MASK;
    // A figure letter and a promotion letter exclude each other, which keeps the longest text at 6
    // characters, as in Ng1-f3 or e7-e8Q.
    if (promotion == 0 && kind != KIND_PAWN) {
        if (kind == KIND_KING) {
            const int df = (m_byTo & 7) - (m_byFrom & 7);
            // A king that moves two or more files is castling, and the target file picks the side:
            // 60 to 58 ends on file 2 and gives 0-0-0.
            if (df >= 2 || df <= -2) {
                std::strcpy(buffer, (m_byTo & 7) == 6 ? "0-0" : "0-0-0");
                return;
            }
        }
        const char letter = KindLetter(kind);
        text[n++] = (letter && kind != KIND_PAWN) ? letter : 'E';
    }
    // Square 28 has file 4 and rank 3 counted from 0, which gives e4.
    text[n++] = static_cast<char>('a' + (m_byFrom & 7));
    text[n++] = static_cast<char>('1' + (m_byFrom >> 3));
    text[n++] = capture ? ':' : '-';
    text[n++] = static_cast<char>('a' + (m_byTo & 7));
    text[n++] = static_cast<char>('1' + (m_byTo >> 3));
    if (promotion) text[n++] = PromotionLetter(promotion);
    text[n] = 0;
    std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
}

std::string TMove::ToText(uint8_t pieceCode, bool capture) const {
    // Six characters and the closing zero fit exactly; a longer format in Format needs a larger
    // buffer here.
    char buffer[7];
    Format(buffer, pieceCode, capture);
    return buffer;
}

// Accepts castling signs or coordinates with an optional figure letter in front and promotion
// letter behind. Score and promotion are set before the text is fully checked, so after an
// exception they may have changed while the squares keep their old values.
void TMove::ParseFullDescription(const char* text, bool white) {
    if (text == nullptr || *text == 0) throw ChessException("Empty string");
    std::string s(text);
    if (s.front() == ' ' || s.back() == ' ') s = TrimString(s);
    m_chScore = 0;
    if (s == "0-0" || s == "0-0-0") {
        m_byFrom = white ? 4 : 60;
        // The length tells the sides apart: 3 characters mean file 6, otherwise file 2. Black's
        // 0-0-0 gives 56 + 2 = 58.
        m_byTo = static_cast<uint8_t>((white ? 0 : 56) + (s.size() == 3 ? 6 : 2));
        m_byPromotion = 0;
        return;
    }
    size_t len = s.size();
    m_byPromotion = 0;
    // The promotion letter is taken off first, so e7-e8Q falls to length 5 and is not mistaken for
    // a move with a leading figure letter.
    if (len > 0 && std::isalpha(static_cast<unsigned char>(s[len - 1]))) {
        m_byPromotion = FigureLetterToCode(s[len - 1]);
        --len;
    }
    if (len != 5 && len != 6) throw ChessException("Improper string length");
    // A leading figure letter is skipped without being checked or stored. The separator p[2] is
    // not checked either, so a dash and a colon both pass.
    const char* p = s.c_str() + (len == 6 ? 1 : 0);
    auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!isLetter(p[0]) || !isDigit(p[1]) || !isLetter(p[3]) || !isDigit(p[4]))
        throw ChessException("Improper full description of move");
    const int fromFile = std::toupper(static_cast<unsigned char>(p[0])) - 'A';
    const int toFile = std::toupper(static_cast<unsigned char>(p[3])) - 'A';
    // The digit 0 passes isDigit and gives rank -1, which is why the test below has a lower bound
    // as well.
    const int fromRank = p[1] - '1', toRank = p[4] - '1';
    // A file beyond h or a rank beyond 8 names no square: refuse it here so
    // that no caller indexes the board with it.
    if (fromFile < 0 || fromFile > 7 || toFile < 0 || toFile > 7 || fromRank < 0 || fromRank > 7 ||
        toRank < 0 || toRank > 7)
        throw ChessException("Improper full description of move");
    // For e2-e4 this gives 1 * 8 + 4 = 12 and 3 * 8 + 4 = 28.
    m_byFrom = static_cast<uint8_t>(fromRank * 8 + fromFile);
    m_byTo = static_cast<uint8_t>(toRank * 8 + toFile);
}

// Ascending order for qsort-style callers, with the score read as a byte: -1 counts as 255 and
// comes last. The subtraction is done in int and cannot overflow.
int CompareMoveScoresUnsigned(const void* a, const void* b) {
    return int(uint8_t(static_cast<const TMove*>(a)->m_chScore)) - int(uint8_t(static_cast<const TMove*>(b)->m_chScore));
}
int CompareMoveScoresSigned(const void* a, const void* b) {
    return int(static_cast<const TMove*>(a)->m_chScore) - int(static_cast<const TMove*>(b)->m_chScore);
}

void SortMovesBySignedScore(TMove* moves, unsigned count) {
    // Stable insertion: each move goes after every earlier one whose key is
    // not above its own, found by halving (most moves are already in place).
    for (unsigned i = 1; i < count; ++i) {
        const TMove m = moves[i];
        // Skipping moves already in place also guarantees that moves[i - 1] is above the key, so
        // hi may start there.
        if (moves[i - 1].m_chScore <= m.m_chScore) continue;
        unsigned lo = 0, hi = i - 1;
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            // Finds the first score above the key. With 1, 3, 5 sorted and another 3 to place, lo
            // goes from 0 to 2, and the new 3 lands behind the old one.
            if (moves[mid].m_chScore > m.m_chScore) hi = mid;
            else lo = mid + 1;
        }
        // The ranges overlap and shift upwards, so the copy has to run from the back; m was saved
        // beforehand because its slot is overwritten.
        std::copy_backward(moves + lo, moves + i, moves + i + 1);
        moves[lo] = m;
    }
}

// ---------------------------------------------------------------- lists

namespace {

// The two square lists differ in capacity only (the caller keeps within it).
template <class List>
uint8_t* AddUniqueSquare(List& list, uint8_t square) {
    // Returns the entry inside the list, whether found or newly added, so the pointer is valid
    // only as long as the list itself.
    for (unsigned i = 0; i < list.m_byCount; ++i)
        if (list.m_aSquares[i] == square) return &list.m_aSquares[i];
    list.m_aSquares[list.m_byCount] = square;
    return &list.m_aSquares[list.m_byCount++];
}
template <class List>
bool ContainsSquare(const List& list, uint8_t square) {
    for (unsigned i = 0; i < list.m_byCount; ++i)
        if (list.m_aSquares[i] == square) return true;
    return false;
}

}  // namespace

uint8_t* TSmallSquareList::AddUnique(uint8_t square) { return AddUniqueSquare(*this, square); }
bool TSmallSquareList::Contains(uint8_t square) const { return ContainsSquare(*this, square); }
// Entries already present keep their places and new ones follow in the order of other. The
// combined squares must fit the capacity, since adding does not check it.
void TSmallSquareList::Merge(const TSmallSquareList& other) {
    if (m_byCount == 0) {
        *this = other;
        return;
    }
    for (unsigned i = 0; i < other.m_byCount; ++i) AddUnique(other.m_aSquares[i]);
}

uint8_t* TSquareList::AddUnique(uint8_t square) { return AddUniqueSquare(*this, square); }
bool TSquareList::Contains(uint8_t square) const { return ContainsSquare(*this, square); }

void TMoveList::Push(const TMove& move) {
    // In a unique list the first of two equal moves stays and the later one is dropped silently,
    // at the cost of a scan per push.
    if (m_bUnique)
        for (const TMove& m : m_vMoves)
            if (TMove::IsSameMove(m, move)) return;
    m_vMoves.push_back(move);
}
void TMoveList::Assign(const TMoveList& other) {
    // Takes over the uniqueness rule together with the moves, which are copied as they are and not
    // filtered through Push.
    m_bUnique = other.m_bUnique;
    if (&other != this) m_vMoves = other.m_vMoves;
}

void SortMovesByUnsignedScore(TMove* moves, unsigned count) {
    for (unsigned i = 1; i < count; ++i) {
        const TMove m = moves[i];
        unsigned j = i;
        // The strict comparison keeps equal scores in their order. Both sides are cast to a byte,
        // so scores -1, 2 end up as 2, -1. Testing j first keeps the read within the array.
        for (; j > 0 && uint8_t(moves[j - 1].m_chScore) > uint8_t(m.m_chScore); --j) moves[j] = moves[j - 1];
        moves[j] = m;
    }
}
