/*
 * Names, compares, mirrors and prints the stored variants of a problem and relates them to the
 * line played on a board. That line is read from the chain of parent boards plus the list of moves
 * taken back, and a variant counts as played as far as its moves agree with it from the start.
 * Printing can replay a variant on a scratch board to add check and mate marks, and leaves out the
 * opening moves that a reference variant already shows. The main variant is found by its name in
 * the UI language, so LocalizeMainVariantName has to follow a change of language.
 */
#include "problems/variants.h"

#include <algorithm>
#include <memory>

#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "problems/move_notation.h"
#include "problems/position_text.h"
#include "problems/program_options.h"
#include "problems/text_encoding.h"

namespace {

bool SameMove(const TMove& a, const TMove& b) { return TMove::IsSameMove(a, b); }

// A negative language stands for the one set in the program options.
int UiLanguage(int language) { return language < 0 ? ProgramOptions().LanguageId.load() : language; }

// A board with its own ply stack, holding a copy of `start`, so that a text
// can be played through without touching anybody else's slots.
struct TScratchLine {
    TChessboard m_board{true};
    explicit TScratchLine(const TChessboard& start) {
        // The assignment overwrites the context pointer with that of `start`, so the board's own
        // one is kept and put back. Otherwise the destructor would free the context of the
        // caller's board.
        TSearchContext* context = m_board.m_pSearchContext;
        m_board = start;
        m_board.m_pSearchContext = context;
        AttachSolveRun(m_board);
    }
    ~TScratchLine() { FreeSearchContext(m_board); }
    // A copy would share the context pointer, and it would be freed twice.
    TScratchLine(const TScratchLine&) = delete;
    TScratchLine& operator=(const TScratchLine&) = delete;
};

// "x" mate, "++" double check, "+" check, "=" stalemate after a White move.
std::string MoveMark(TChessboard& position, bool whiteMoved) {
    // The side to move is the one that may be in check. The value is -1 for no checker and 64 for
    // a double check.
    const int8_t checker = position.IsWhiteToMove() ? position.m_chWhiteChecker : position.m_chBlackChecker;
    TMove moves[MAX_MOVES];
    const bool noMoves = CollectLegalMoves(position, moves) == 0;
    // Mate is tested before the checks, so a mating double check is marked "x" and not "++". The
    // model or ideal mate text is added only when Black is mated.
    if (checker != -1 && noMoves)
        return std::string("x") + (position.IsWhiteToMove() ? "" : GetModelIdealMateText(GetCheckmateKind(position, true)));
    if (checker == 64) return "++";
    if (checker != -1) return "+";
    if (whiteMoved && noMoves) return "=";
    return {};
}

}  // namespace

// ------------------------------------------------------------ names

const wchar_t* MainVariantName(int language) {
    return MainVariantNames[language == 0 ? 0 : language == 2 ? 2 : 1];
}

bool IsMainVariantName(const std::wstring& name) {
    return name == MainVariantNames[0] || name == MainVariantNames[1] || name == MainVariantNames[2];
}

// Looks under the name of one language only: a main variant stored under another language's name
// is not found. The pointer leads into the map and lasts as long as the entry does.
const TVariant* GetMainVariant(const TChessProblem& problem, int language) {
    auto it = problem.m_mapVariants.find(MainVariantName(UiLanguage(language)));
    return it == problem.m_mapVariants.end() ? nullptr : &it->second;
}

bool HasMainVariant(const TChessProblem& problem, int language) { return GetMainVariant(problem, language) != nullptr; }

// Braces enclose the name in FormatAsText, hence their removal. Blanks are trimmed afterwards, so
// "{ a }" becomes "a".
std::wstring CleanVariantName(const std::wstring& typed, bool keepBraces) {
    std::wstring name;
    for (wchar_t c : typed)
        if (keepBraces || (c != L'{' && c != L'}')) name += c;
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

// ------------------------------------------------------------ TVariant

bool TVariant::Equals(const TVariant& other) const {
    // Compares the moves themselves and the comments; a difference in the stored move texts does
    // not count. HasSameMoveTexts does the reverse and ignores m_Move.
    if (m_wsName != other.m_wsName || m_vMoves.size() != other.m_vMoves.size()) return false;
    for (size_t i = 0; i < m_vMoves.size(); ++i)
        if (!SameMove(m_vMoves[i].m_Move, other.m_vMoves[i].m_Move) ||
            m_vMoves[i].m_wsComment != other.m_vMoves[i].m_wsComment)
            return false;
    return true;
}

bool TVariant::HasSameMoveTexts(const TVariant& other, bool compareNames) const {
    if (compareNames && m_wsName != other.m_wsName) return false;
    if (m_vMoves.size() != other.m_vMoves.size()) return false;
    for (size_t i = 0; i < m_vMoves.size(); ++i)
        if (m_vMoves[i].m_sMoveText != other.m_vMoves[i].m_sMoveText ||
            m_vMoves[i].m_wsComment != other.m_vMoves[i].m_wsComment)
            return false;
    return true;
}

void TVariant::GetMoveComment(int a, int b, std::wstring& out) const {
    // The difference is the index of the move: a = 5 and b = 2 read move 3. An index outside the
    // list gives an empty comment, so `out` never keeps an old value.
    const int index = static_cast<int16_t>(a - b);
    out = index >= 0 && static_cast<size_t>(index) < m_vMoves.size() ? m_vMoves[index].m_wsComment : std::wstring();
}

// A false result means the variant was shortened: the moves before the castling are mirrored, the
// castling and all after it are dropped.
bool TVariant::MirrorFiles() {
    for (size_t i = 0; i < m_vMoves.size(); ++i) {
        TVariantMove& m = m_vMoves[i];
        if (!m.m_sMoveText.empty() && m.m_sMoveText[0] == '0') {
            m_vMoves.resize(i);  // castling has no mirror image
            return false;
        }
        // Only the lower-case file letters change, "b" to "g" for instance; an upper-case piece
        // letter such as "B" stays.
        for (char& c : m.m_sMoveText)
            if (c >= 'a' && c <= 'h') c = static_cast<char>('a' + 'h' - c);
        // The low three bits hold the file: 12 has file 4, which becomes 3, giving 11. Values
        // above 63 are no squares and pass unchanged.
        auto mirror = [](uint8_t sq) { return sq > 63 ? sq : static_cast<uint8_t>((sq & 0xF8) | (7 - (sq & 7))); };
        m.m_Move.m_byFrom = mirror(m.m_Move.m_byFrom);
        m.m_Move.m_byTo = mirror(m.m_Move.m_byTo);
    }
    return true;
}

void TVariant::FormatAsText(std::string& out, bool withComments, uint8_t nameFlag, bool withNumbers,
                            const TVariant* reference1, const TVariant* reference2, const TChessboard* startPosition,
                            bool shortNotation) const {
    out.clear();
    // 255 writes no name, 1 writes a main variant's name in English whatever its language, and
    // other values write the name as stored.
    if (nameFlag != 255) {
        const std::wstring shown = nameFlag == 1 && IsMainVariantName(m_wsName) ? MainVariantNames[1] : m_wsName;
        out = "{" + WideToUtf8(shown) + "}";
    }
    auto agrees = [](const TVariant* ref, size_t i, const TMove& m) {
        return ref != nullptr && i < ref->m_vMoves.size() && SameMove(ref->m_vMoves[i].m_Move, m);
    };
    // Number of leading moves to leave out. At each index it is enough that one of the two
    // references has the same move there.
    size_t first = 0;
    if (reference1 || reference2)
        while (first < m_vMoves.size() &&
               (agrees(reference1, first, m_vMoves[first].m_Move) || agrees(reference2, first, m_vMoves[first].m_Move)))
            ++first;

    // Owns the boards that `position` points into, so it must live until the loop is done.
    std::unique_ptr<TScratchLine> line;
    TChessboard* position = nullptr;
    if (startPosition) {
        line = std::make_unique<TScratchLine>(*startPosition);
        position = &line->m_board;
    }
    bool afterComment = false;
    bool firstWritten = true;
    for (size_t i = 0; i < m_vMoves.size(); ++i) {
        const TVariantMove& vm = m_vMoves[i];
        std::string text = vm.m_sMoveText, mark;
        if (position) {
            // Has to be read before the move is made, because `position` then shows the other side
            // to move.
            const bool whiteMoved = position->IsWhiteToMove();
            TChessboard* next = TryGeneratedMove(*position, vm.m_Move);
            if (next) {
                position = next;
                if (shortNotation) text = FormatLastMove(*position);
                mark = MoveMark(*position, whiteMoved);
            } else {
                // Without a position no later move can be played, so the remaining moves get
                // neither marks nor short notation.
                position = nullptr;  // the rest is written as stored
            }
        }
        // The skip comes after the move was played, as the position must also pass through the
        // moves that are left out.
        if (i < first) continue;
        if (!firstWritten) out += ' ';
        if (withNumbers) {
            // Counts from a White move at index 0: index 3 is Black's second move, since 3 / 2 + 1
            // = 2. Black's number is written as "2. ..." only at the start of the output or after
            // a comment.
            const std::string number = std::to_string(i / 2 + 1);
            if (i % 2 == 0) out += number + ".";
            else if (firstWritten || afterComment) out += number + ". ...";
        }
        out += text + mark;
        afterComment = false;
        if (withComments && !vm.m_wsComment.empty()) {
            const std::string comment = WideToUtf8(vm.m_wsComment);
            out += withNumbers ? " (" + comment + ")" : " [" + comment + "]";
            afterComment = true;
        }
        firstWritten = false;
    }
}

// ------------------------------------------------------------ TVariantMap

bool TVariantMap::MirrorFiles() {
    bool all = true;
    // The call stands before "&& all" so that it runs for each variant; the other way round, the
    // first failure would leave the rest unmirrored.
    for (auto& [name, variant] : *this) all = variant.MirrorFiles() && all;
    return all;
}

void TVariantMap::LocalizeMainVariantName(int language) {
    const std::wstring target = MainVariantName(language);
    // An entry that already bears the target name is left alone, and so are any main variants in
    // other languages beside it.
    if (empty() || count(target)) return;
    for (const wchar_t* name : MainVariantNames) {
        auto it = find(name);
        if (it == end()) continue;
        // Copied out before the erase ends the life of the entry. The key and m_wsName are changed
        // together, as both hold the name.
        TVariant moved = it->second;
        moved.m_wsName = target;
        erase(it);
        emplace(target, std::move(moved));
        return;
    }
}

// ------------------------------------------------------------ the line on the board

std::vector<TMove> CollectLineMoves(const TChessboard& board, const TTakenBackList& takenBack) {
    std::vector<TMove> moves;
    // Plies made so far: 7 in total with 4 left are 3. More plies left than the total counts as
    // none played.
    const int played = board.m_shPliesTotal > board.m_shPliesLeft ? board.m_shPliesTotal - board.m_shPliesLeft : 0;
    const TChessboard* b = &board;
    for (int i = 0; i < played && b != nullptr && b->m_pParent != nullptr; ++i, b = b->m_pParent)
        moves.push_back(b->m_LastMove);
    // The parents were walked from the newest move to the oldest.
    std::reverse(moves.begin(), moves.end());
    // The list is read from its end, so its last entry is the move that follows the board's
    // position.
    for (auto it = takenBack.rbegin(); it != takenBack.rend(); ++it) moves.push_back(it->first);
    return moves;
}

// Moves taken back count as well, so stepping back on the board does not lower the result while
// they stay in the list.
uint16_t CountVariantMovesPlayed(const TVariant& variant, const TChessboard& board, const TTakenBackList& takenBack) {
    const std::vector<TMove> line = CollectLineMoves(board, takenBack);
    uint16_t n = 0;
    while (n < line.size() && n < variant.m_vMoves.size() && SameMove(line[n], variant.m_vMoves[n].m_Move)) ++n;
    return n;
}

uint16_t CountMainVariantMovesPlayed(const TChessProblem& problem, const TChessboard& board,
                                     const TTakenBackList& takenBack) {
    const TVariant* main = GetMainVariant(problem);
    return main ? CountVariantMovesPlayed(*main, board, takenBack) : 0;
}

uint16_t FindVariantContainingLine(const TChessProblem& problem, const TChessboard& board,
                                   const TTakenBackList& takenBack, const TVariant** out) {
    uint16_t best = 0;
    for (const auto& [name, variant] : problem.m_mapVariants) {
        const uint16_t n = CountVariantMovesPlayed(variant, board, takenBack);
        // A tie keeps the earlier variant in map order. Without any common move *out is not
        // written, so the caller must initialise it.
        if (n > best) {
            best = n;
            *out = &variant;
        }
    }
    return best;
}

std::string LastMoveFullText(const TChessboard& board) {
    const TChessboard* parent = board.m_pParent;
    const TMove& m = board.m_LastMove;
    if (parent == nullptr || m.m_byFrom > 63 || m.m_byTo > 63) return {};
    // Taken from the parent, where the piece still stands on its from square and a promoting pawn
    // is still a pawn.
    const uint8_t piece = parent->m_aBoard[m.m_byFrom];
    // A pawn that changes file onto an empty square captures en passant, which the look at the
    // target square alone would miss.
    const bool pawnSideways = (piece & KIND_MASK) == KIND_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo);
    const bool capture = (m.m_byTo != m.m_byFrom && parent->m_aBoard[m.m_byTo] != NO_PIECE) ||
                         (pawnSideways && parent->m_aBoard[m.m_byTo] == NO_PIECE);
    return m.ToText(piece, capture);
}

void CollectMadeMovesIntoVariant(const TChessProblem& problem, const TChessboard& board,
                                 const TTakenBackList& takenBack, TVariant& variant) {
    const TVariant* main = GetMainVariant(problem);
    const uint16_t m = main ? CountVariantMovesPlayed(*main, board, takenBack) : 0;
    const TVariant* other = nullptr;
    // The search covers the main variant too, so `other` may be the same one as `main`.
    const uint16_t v = FindVariantContainingLine(problem, board, takenBack, &other);
    // Comments are taken only from the part of a variant that agrees with the line; beyond `count`
    // they would belong to different moves.
    auto commentOf = [](const TVariant* var, size_t k, uint16_t count) {
        return var && k < count && k < var->m_vMoves.size() ? var->m_vMoves[k].m_wsComment : std::wstring();
    };
    std::vector<TVariantMove> moves;
    const int played = board.m_shPliesTotal > board.m_shPliesLeft ? board.m_shPliesTotal - board.m_shPliesLeft : 0;
    const TChessboard* b = &board;
    for (int i = 0; i < played && b->m_pParent != nullptr; ++i, b = b->m_pParent) {
        // Derived from the board's own counters: 7 plies in total with 4 left give index 2, the
        // third move.
        const size_t k = static_cast<size_t>(b->m_shPliesTotal - b->m_shPliesLeft) - 1;  // index of the move
        TVariantMove vm;
        vm.m_Move = b->m_LastMove;
        vm.m_Move.m_chScore = 0;
        vm.m_sMoveText = LastMoveFullText(*b);
        // The main variant's comment comes first; the other variant fills in only where that one
        // is empty.
        vm.m_wsComment = commentOf(main, k, m);
        if (vm.m_wsComment.empty()) vm.m_wsComment = commentOf(other, k, v);
        moves.push_back(std::move(vm));
    }
    std::reverse(moves.begin(), moves.end());
    // Appended behind any moves the variant already has; its name is not touched. Moves taken back
    // helped to find comments but are not added.
    for (TVariantMove& vm : moves) variant.m_vMoves.push_back(std::move(vm));
}

// ------------------------------------------------------------ clipboard text

std::string FormatVariantsAsText(const TChessProblem& problem, bool withComments, const TChessboard* startPosition,
                                 bool shortNotation) {
    std::string out, text;
    const TVariant* main = GetMainVariant(problem);
    // `text` can be reused because FormatAsText clears it first. The flag 255 keeps the names out.
    auto write = [&](const TVariant& v, const TVariant* r1, const TVariant* r2) {
        v.FormatAsText(text, withComments, 255, true, r1, r2, startPosition, shortNotation);
        out += text + "\n";
    };
    // Without a main variant each line is shortened against the one printed just before it.
    if (main == nullptr) {
        const TVariant* previous = nullptr;
        for (const auto& [name, v] : problem.m_mapVariants) {
            write(v, previous, nullptr);
            previous = &v;
        }
        return out;
    }
    write(*main, nullptr, nullptr);
    // Common beginning with the main variant: moves and comments alike.
    std::vector<std::pair<size_t, const TVariant*>> others;
    for (const auto& [name, v] : problem.m_mapVariants) {
        // Compared by address, which works because `main` points at an element of this same map.
        if (&v == main) continue;
        size_t n = 0;
        while (n < v.m_vMoves.size() && n < main->m_vMoves.size() &&
               SameMove(v.m_vMoves[n].m_Move, main->m_vMoves[n].m_Move) &&
               v.m_vMoves[n].m_wsComment == main->m_vMoves[n].m_wsComment)
            ++n;
        // The count only decides the order of printing; which moves are left out is up to
        // FormatAsText.
        others.emplace_back(n, &v);
    }
    // Variants that leave the main one latest come first, and equal counts keep the map order.
    // With counts 2, 5 and 2 the second is printed first, then the first and the third.
    std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const TVariant* previous = main;
    for (const auto& [common, v] : others) {
        // Moves shared with the main variant or with the line printed before are left out, so each
        // line has to be read together with those above it.
        write(*v, main, previous);
        previous = v;
    }
    return out;
}
