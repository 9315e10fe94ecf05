/*
 * Turns chess moves into text and text into moves, judging both against a position. Reading goes
 * from short notation through an expansion to full notation, then to a from/to pair that must
 * match one of the side's legal moves before it is played. Writing works from a position and its
 * parent, because the parent still shows what stood on both squares before the move. Both
 * directions share the same pin test, so a pinned rival needs no disambiguation in either. Played
 * positions land in the next ply slot, so a returned pointer keeps its position just until that
 * slot is used again.
 */
#include "problems/move_notation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "board/chess_exception.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

namespace {

bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }
// The cast matters because isalpha is undefined for negative values, which a plain char can hold.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

uint8_t OwnColour(const TChessboard& b) { return b.IsWhiteToMove() ? COLOUR_WHITE : COLOUR_BLACK; }

const char* PieceLetter(uint8_t kind) {
    switch (kind) {
    case KIND_KING: return "K";
    case KIND_BISHOP: return "B";
    case KIND_ROOK: return "R";
    case KIND_QUEEN: return "Q";
    case KIND_KNIGHT: return "N";
    case KIND_PAWN: return "";
    default: return "E";
    }
}

// Squares count from a1 = 0 along the ranks, so 12 has file 4 and rank 1 and gives "e2".
std::string SquareText(uint8_t sq) { return {char('a' + FileOf(sq)), char('1' + RankOf(sq))}; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Squares strictly between a and b are empty; false when they share no line.
bool IsLineClear(const TChessboard& b, uint8_t a, uint8_t c) {
    // File and rank distances that are both nonzero and unequal mean no shared line. Otherwise
    // their signs give a step of one square: from a1 to d4 the walk tests b2 and c3. Neither end
    // square is tested, and equal squares give true without entering the loop.
    const int df = FileOf(c) - FileOf(a), dr = RankOf(c) - RankOf(a);
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    const int sf = Sign(df), sr = Sign(dr);
    int f = FileOf(a) + sf, r = RankOf(a) + sr;
    while (f != FileOf(c) || r != RankOf(c)) {
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
        f += sf;
        r += sr;
    }
    return true;
}

bool OnDiagonal(uint8_t a, uint8_t b) { return std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b)); }
bool OnStraight(uint8_t a, uint8_t b) { return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b); }
// Cross product of the two offsets from the king; it is equal when all three squares lie on one
// line. With the king on e1, e4 and e7 give 0 * 6 == 0 * 3, while e4 and f5 give 0 * 4 != 1 * 3.
bool Collinear(uint8_t k, uint8_t a, uint8_t b) {
    const int x1 = FileOf(a) - FileOf(k), y1 = RankOf(a) - RankOf(k);
    const int x2 = FileOf(b) - FileOf(k), y2 = RankOf(b) - RankOf(k);
    return x1 * y2 == x2 * y1;
}

// The candidate on `sq` could move like `mover` to `to` on `parent`.
bool CouldReach(const TChessboard& parent, uint8_t mover, uint8_t sq, uint8_t to) {
    const uint8_t kind = mover & KIND_MASK;
    // The file distance is absolute but the rank distance keeps its sign, since pawns capture in
    // one direction; the knight test takes the absolute value itself.
    const int df = std::abs(FileOf(sq) - FileOf(to)), dr = RankOf(to) - RankOf(sq);
    switch (kind) {
    case KIND_PAWN: {
        // Captures only: pushes and en passant never need a disambiguation.
        const int ahead = (mover & COLOUR_WHITE) ? 1 : -1;
        return df == 1 && dr == ahead && parent.m_aBoard[to] != NO_PIECE;
    }
    case KIND_KNIGHT: return (df == 1 && std::abs(dr) == 2) || (df == 2 && std::abs(dr) == 1);
    default: break;
    }
    // A queen's kind holds both the bishop and the rook bit, so it may pass either test. Kings are
    // sorted out by the caller before this point.
    const bool diagonal = (kind & KIND_BISHOP) && OnDiagonal(sq, to);
    const bool straight = (kind & KIND_ROOK) && OnStraight(sq, to);
    return (diagonal || straight) && IsLineClear(parent, sq, to);
}

// True when the piece is pinned to its own king and the target lies off the line through king and
// piece. A pinned rook on e4 with its king on e1 may still go to e7, but not to a4.
bool IsPinnedOffLine(const TChessboard& parent, uint8_t sq, uint8_t to) {
    const bool white = (parent.m_aBoard[sq] & COLOUR_WHITE) != 0;
    const uint8_t king = white ? parent.WhiteKingSquare() : parent.BlackKingSquare();
    // Without a king on the board there is nothing to be pinned to.
    if (king > 63) return false;
    const bool pinned = white ? parent.IsPinnedToWhiteKing(FileOf(sq), RankOf(sq))
                              : parent.IsPinnedToBlackKing(FileOf(sq), RankOf(sq));
    return pinned && !Collinear(king, sq, to);
}

// Gives NO_SQUARE for characters outside a-h and 1-8, so callers can pass raw text and test the
// result once.
uint8_t Square(char file, char rank) {
    if (!IsFileLetter(file) || !IsRankDigit(rank)) return NO_SQUARE;
    return SquareOf(file - 'a', rank - '1');
}

// Being noreturn, it lets the checks in ParseMoveNotation run on as plain statements: past each
// one, its condition is known to hold.
[[noreturn]] void Refuse(const char* text) { throw ChessException(text); }

}  // namespace

TChessboard* TryGeneratedMove(const TChessboard& board, TMove move) {
    // The squares are range-checked first because the colour test indexes the board with the from
    // square.
    if (move.m_byFrom > 63 || move.m_byTo > 63 || (board.m_aBoard[move.m_byFrom] & OwnColour(board)) == 0) return nullptr;
    // With no plies left there is no next position to build, so even a legal move gives null here.
    if (board.m_shPliesLeft == 0) return nullptr;
    // The side's legal moves: a pseudo-legal move that leaves the own king
    // attacked must never reach the board.
    TChessboard probe = board;
    TMove legal[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(probe, legal);
    for (uint8_t i = 0; i < n; ++i) {
        // Matching against the generated list is what makes a move legal here; the caller's move
        // is used for the comparison and is not played itself.
        if (!TMove::IsSameMove(legal[i], move)) continue;
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return nullptr;
        TMove m = legal[i];
        // The window's make-moves: the search's refuse captures into material that
        // cannot mate, which are legal moves all the same.
        const uint8_t made = board.IsWhiteToMove() ? MakeWhiteMoveForGui(*child, m) : MakeBlackMoveForGui(*child, m, false);
        // The slot may already have been prepared when the make-move refuses, so null means that
        // its contents must not be used.
        return made != MOVE_REFUSED ? child : nullptr;
    }
    return nullptr;
}

uint8_t FindOtherMoversToLastTarget(const TChessboard& board, TSmallSquareList& list) {
    list.Clear();
    // Judged on the position before the move where there is a parent: the mover is read from its
    // from square, so a promoted pawn still counts as a pawn. Without a parent, the piece now on
    // the target stands in for it.
    const uint8_t from = board.m_LastMove.m_byFrom, to = board.m_LastMove.m_byTo;
    if (from > 63 || to > 63) return 0;
    const TChessboard* parent = board.m_pParent;
    const uint8_t mover = parent ? parent->m_aBoard[from] : board.m_aBoard[to];
    if ((mover & KIND_MASK) == KIND_KING || mover == NO_PIECE) return 0;
    const TChessboard& before = parent ? *parent : board;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        // Full piece codes are compared, so colour and kind must both agree. The target is skipped
        // because the mover itself stands there now.
        if (sq == to || sq == from || board.m_aBoard[sq] != mover) continue;
        if (!CouldReach(before, mover, sq, to)) continue;
        if (IsPinnedOffLine(before, sq, to)) continue;  // a pinned piece could not have gone there
        list.AddUnique(sq);
    }
    return list.m_byCount;
}

std::string FormatLastMove(const TChessboard& board) {
    const TChessboard* parent = board.m_pParent;
    if (parent == nullptr) return {};
    const TMove& m = board.m_LastMove;
    const uint8_t from = m.m_byFrom, to = m.m_byTo;
    if (from > 63 || to > 63) return {};
    const uint8_t moved = parent->m_aBoard[from];
    // After a promotion the target holds the new piece, but the text has to start as a pawn move,
    // so the kind is set back to pawn.
    uint8_t kind = board.m_aBoard[to] & KIND_MASK;
    if (m.PromotionKind() != 0) kind = KIND_PAWN;
    // A king moves two squares only when castling. From e1 (4), a target of 6 gives "0-0" and a
    // target of 2 gives "0-0-0".
    if ((moved & KIND_MASK) == KIND_KING && std::abs(int(to) - int(from)) == 2) return to > from ? "0-0" : "0-0-0";

    TSmallSquareList others;
    const uint8_t count = FindOtherMoversToLastTarget(board, others);
    std::string dis;
    // With one rival the file letter is enough unless both stand on the same file. Knights on b1
    // and f3 give "Nbd2", knights on b1 and b3 give "N1d2". With more rivals the whole from square
    // is written, as in "Nb1-d2".
    if (count == 1)
        dis = FileOf(others.m_aSquares[0]) == FileOf(from) ? std::string(1, char('1' + RankOf(from)))
                                                           : std::string(1, char('a' + FileOf(from)));
    else if (count > 1)
        dis = SquareText(from);

    std::string out = PieceLetter(kind);
    // A pawn changing files has captured even if the target was empty. A lone pawn capture is
    // written without a sign, "ed5"; when a second pawn could also take, it becomes "e:d5". Pieces
    // get the colon in both cases, as in "N:d5" or "Nc:d5".
    const bool capture = (to != from && parent->m_aBoard[to] != NO_PIECE) ||
                         (kind == KIND_PAWN && FileOf(from) != FileOf(to));  // en passant included
    if (capture && kind == KIND_PAWN && dis.empty())
        out += char('a' + FileOf(from));
    else if (capture)
        out += dis + ":";
    else
        out += dis + (count > 1 ? "-" : "");
    out += SquareText(to);
    // The promotion letter follows the target directly, as in "e8Q"; ExpandShortMoveNotation
    // strips it from that place.
    if (m.PromotionKind() != 0) out += PieceLetter(m.PromotionKind());
    return out;
}

// Checks run from cheap to costly: the form of the text, the pieces on both squares, the way the
// piece moves, and last a trial of the move among the legal ones.
TMove ParseMoveNotation(const TChessboard& board, const std::string& typed) {
    if (typed.empty()) Refuse("Empty string");
    const size_t length = typed.size();  // the tests below use the untrimmed length
    const std::string text = TrimString(typed);
    size_t mark = text.find(':');
    if (mark == std::string::npos) mark = text.find('x');
    // Has to come before the next test, which reads the character in front of the sign.
    if (mark == 0) Refuse("Improper move description");
    if (text.empty() || text[0] != '0') {
        // A letter right before the capture sign means that the from square is incomplete: "e:d5"
        // is refused, while "e4:d5" has a digit there and passes.
        if ((mark != std::string::npos && IsLetter(text[mark - 1])) || length <= 4) Refuse("Short notation not supported.");
    }
    const bool white = board.IsWhiteToMove();
    TMove move{};
    move.ParseFullDescription(text.c_str(), white);
    const uint8_t own = OwnColour(board), from = move.m_byFrom, to = move.m_byTo;

    // Two letters at the start mean a piece letter and a file, as in "Ng1-f3"; "e2-e4" has a digit
    // second and is taken as a pawn move.
    const bool pieceLetter = text.size() >= 2 && IsLetter(text[0]) && IsLetter(text[1]) && length > 3;
    const uint8_t expected = pieceLetter ? uint8_t(own | (FigureLetterToCode(text[0]) & KIND_MASK)) : uint8_t(own | KIND_PAWN);
    // The text must name exactly what stands on the from square, colour included, so a queen
    // written as a rook is refused.
    if (board.m_aBoard[from] != expected) Refuse("Improper move description");
    if (board.m_aBoard[to] & own) Refuse("Improper move description");

    uint8_t attackers[64];
    const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(FileOf(to), RankOf(to), attackers);
    bool listed = false;
    // Only entries with both top bits clear count; the low six bits hold the square.
    for (uint8_t i = 0; i < n; ++i) listed |= (attackers[i] & 0xC0) == 0 && (attackers[i] & 0x3F) == from;
    const bool pawn = (board.m_aBoard[from] & KIND_MASK) == KIND_PAWN;
    if (!listed) {
        // Pawn pushes attack nothing, so they are tested apart from the attacker list. For White,
        // e2 (12) to e4 (28) is from + 16, allowed from rank index 1 when e3 (20) is empty.
        const int ahead = white ? 8 : -8;
        const int startRank = white ? 1 : 6;
        const bool push = pawn && board.m_aBoard[to] == NO_PIECE &&
                          (int(to) == from + ahead ||
                           (RankOf(from) == startRank && int(to) == from + 2 * ahead && board.m_aBoard[from + ahead] == NO_PIECE));
        if (!push) Refuse("Illegal move");
    }
    // A pawn that changes files onto a square without an enemy piece can be making an en passant
    // capture and nothing else.
    if (pawn && FileOf(from) != FileOf(to) && (board.m_aBoard[to] & (own ^ (COLOUR_WHITE | COLOUR_BLACK))) == 0) {
        const TMove& last = board.m_LastMove;
        const uint8_t enemyPawn = (own ^ (COLOUR_WHITE | COLOUR_BLACK)) | KIND_PAWN;
        // The last move must be a double step by an enemy pawn that now stands one rank from the
        // target. For a white capture on d6 (43) after d7-d5, the pawn is on 35 and came from 51:
        // the differences are 8 and 16.
        const bool ep = board.m_pParent != nullptr && last.m_byTo < 64 && board.m_aBoard[last.m_byTo] == enemyPawn &&
                        std::abs(int(last.m_byTo) - int(to)) == 8 && std::abs(int(last.m_byFrom) - int(last.m_byTo)) == 16;
        if (!ep) Refuse("Illegal move");
    }
    if (move.PromotionKind() != 0 && !(pawn && RankOf(to) == (white ? 7 : 0))) Refuse("Illegal move");
    // The trial is skipped when no plies are left, because TryGeneratedMove then refuses every
    // move. When it runs, it overwrites the next ply slot.
    if (board.m_shPliesLeft > 0 && TryGeneratedMove(board, move) == nullptr) Refuse("Illegal move");
    return move;
}

uint8_t FindPosFrom(const TChessboard& board, uint8_t piece, uint8_t target, char hint) {
    // A piece code without colour bits is taken as belonging to the side to move.
    if ((piece & (COLOUR_WHITE | COLOUR_BLACK)) == 0) piece |= OwnColour(board);
    const uint8_t kind = piece & KIND_MASK;
    const bool white = (piece & COLOUR_WHITE) != 0;
    const auto& sq = board.m_aBoard;
    const auto fail = [] { throw std::string("Error in FindPosFrom()"); };
    // The king needs no search, so target and hint are ignored; whether it can get there is left
    // to the caller.
    if (kind == KIND_KING) return white ? board.WhiteKingSquare() : board.BlackKingSquare();

    std::vector<uint8_t> found;
    // Squares off the board are dropped here, so the pawn and knight offsets below need no bounds
    // test of their own.
    const auto add = [&](int f, int r) {
        if (f < 0 || f > 7 || r < 0 || r > 7) return;
        const uint8_t s = SquareOf(f, r);
        if (sq[s] == piece) {
            for (uint8_t x : found)
                if (x == s) return;
            found.push_back(s);
        }
    };
    const int tf = FileOf(target), tr = RankOf(target);
    if (kind == KIND_PAWN) {
        // Searches backwards from the target: one rank down for White, one up for Black.
        const int back = white ? -1 : 1;
        const int doubleRank = white ? 3 : 4, epRank = white ? 5 : 2;
        if (sq[target] == NO_PIECE) {
            // A push returns at once, before the hint is looked at. ExpandShortMoveNotation
            // therefore compares the named file with the result afterwards.
            if (tr + back >= 0 && tr + back <= 7 && sq[SquareOf(tf, tr + back)] == piece) return SquareOf(tf, tr + back);
            if (tr == doubleRank) {
                // Reached when the square behind the target does not hold the pawn. For White on
                // e4, e3 must be empty and the pawn on e2, otherwise the search fails.
                const uint8_t start = SquareOf(tf, tr + 2 * back);
                if (sq[start] == piece && sq[SquareOf(tf, tr + back)] == NO_PIECE) return start;
                fail();
            }
            const uint8_t enemyPawn = (white ? COLOUR_BLACK : COLOUR_WHITE) | KIND_PAWN;
            const TMove& last = board.m_LastMove;
            // En passant needs the enemy pawn beside the capturer and its double step as the last
            // move. With d6 as White's target, that is d7-d5, and the capturer is sought on c5 and
            // e5.
            if (tr == epRank && sq[SquareOf(tf, tr + back)] == enemyPawn && last.m_byTo == SquareOf(tf, tr + back) &&
                last.m_byFrom == SquareOf(tf, tr - back)) {
                add(tf - 1, tr + back);
                add(tf + 1, tr + back);
            }
        } else {
            add(tf - 1, tr + back);
            add(tf + 1, tr + back);
        }
    } else if (kind == KIND_KNIGHT) {
        static const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : jumps) add(tf + j[0], tr + j[1]);
    } else {
        // The first four directions are diagonals for the bishop bit, the last four are straight
        // lines for the rook bit. A queen has both bits and scans all eight.
        static const int rays[8][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int i = 0; i < 8; ++i) {
            if (i < 4 && !(kind & KIND_BISHOP)) continue;
            if (i >= 4 && !(kind & KIND_ROOK)) continue;
            for (int f = tf + rays[i][0], r = tr + rays[i][1]; f >= 0 && f <= 7 && r >= 0 && r <= 7;
                 f += rays[i][0], r += rays[i][1]) {
                // The first man met ends the ray whatever it is: it is either a candidate or a
                // blocker that hides those behind it.
                if (sq[SquareOf(f, r)] == NO_PIECE) continue;
                add(f, r);
                break;
            }
        }
    }
    // The hint holds for a single candidate too: Nbd2 is never the f3 knight.
    if (hint != ' ') {
        std::vector<uint8_t> kept;
        for (uint8_t s : found)
            if (IsFileLetter(hint) ? FileOf(s) == hint - 'a' : RankOf(s) == hint - '1') kept.push_back(s);
        found = kept;
    }
    // A pinned piece that would leave its line cannot be the mover: the
    // written notation (FormatLastMove) gives no disambiguation for it. The
    // hint comes first, so that a pinned piece it names is never swapped for
    // another.
    if (found.size() > 1)
        found.erase(std::remove_if(found.begin(), found.end(), [&](uint8_t s) { return IsPinnedOffLine(board, s, target); }),
                    found.end());
    // No candidate and several candidates fail alike, so an ambiguous text is refused, not guessed
    // at.
    if (found.size() != 1) fail();
    return found[0];
}

std::string ExpandShortMoveNotation(const TChessboard& board, const std::string& text) {
    if (text.find('-') != std::string::npos) return {};
    const size_t colon = text.find(':');
    // A colon second (e:d5, N:d5), or third after a piece letter and its
    // file or rank (Nc:d5, R1:a5, as FormatLastMove writes them); "e4:d5"
    // and "Nb1:d2" are full notation.
    const bool pieceFirst = !text.empty() && IsLetter(text[0]) && !IsFileLetter(text[0]);
    if (colon != std::string::npos && colon != 1 && !(colon == 2 && pieceFirst)) return {};
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    // File letters are lower case only, so "bc3" is read as a pawn move and "Bc3" as a bishop
    // move.
    const bool pawn = text.size() == 2 || IsFileLetter(text[0]);
    const uint8_t piece = pawn ? uint8_t(KIND_PAWN) : FigureLetterToCode(text[start]);

    // Trailing marks come off from the right in a fixed order: blanks, then check and mate signs,
    // then the promotion letter. "e8Q+" loses "+" first, then gives up "Q" and leaves "e8".
    size_t end = text.size();
    while (end > start && text[end - 1] == ' ') --end;
    while (end > start && (text[end - 1] == '+' || text[end - 1] == 'x' || text[end - 1] == '#')) --end;
    char promotion = 0;
    while (end > start && std::string("BNQR").find(text[end - 1]) != std::string::npos) promotion = text[--end];

    if (pawn && end - start == 2 && IsFileLetter(text[start]) && IsFileLetter(text[start + 1])) {
        // ed: the capture of a black pawn (en passant too), resolved for White.
        const int ff = text[start] - 'a', tf = text[start + 1] - 'a';
        if (std::abs(ff - tf) != 1) return {};
        // Scans from the second rank upwards and takes the first capture found. For "ed" with
        // white e4 and black d5, r is 3 and the result is "e4-d5".
        for (int r = 1; r <= 5; ++r) {
            if (board.m_aBoard[SquareOf(ff, r)] != WHITE_PAWN) continue;
            const bool capture = board.m_aBoard[SquareOf(tf, r + 1)] == BLACK_PAWN;
            // r == 4 is the fifth rank: the black pawn stands beside the white one and must just
            // have come from the seventh.
            const bool ep = r == 4 && board.m_aBoard[SquareOf(tf, r)] == BLACK_PAWN &&
                            board.m_LastMove.m_byFrom == SquareOf(tf, 6) && board.m_LastMove.m_byTo == SquareOf(tf, 4);
            if (capture || ep)
                return SquareText(SquareOf(ff, r)) + "-" + SquareText(SquareOf(tf, r + 1)) +
                       (promotion ? std::string(1, promotion) : std::string());
        }
        return {};
    }
    if (end < start + 2) return {};
    const uint8_t to = Square(text[end - 2], text[end - 1]);
    if (to == NO_SQUARE) return {};
    const size_t before = end - 2 - start;  // characters in front of the target
    char hint = ' ';
    // One character in front of the target is just the piece letter or the pawn's file. In "Nbd2"
    // there are two, and the nearer one, "b", is the hint.
    if (before >= 2) {
        const char c = text[end - 3];
        if (c == ' ' || IsRankDigit(c) || IsFileLetter(c)) hint = c;
    }
    // A pawn capture names its from file first (ed5, exd5, e:d5, as
    // FormatLastMove writes it when two pawns can take): that file decides.
    if (pawn && hint == ' ' && IsFileLetter(text[start]) && text[start] - 'a' != FileOf(to)) hint = text[start];
    // A capture sign between the disambiguation and the target (Nc:d5,
    // Nbxd2, R1xa5): the character before the sign is the hint.
    if (hint == ' ' && before >= 3 && (text[end - 3] == ':' || text[end - 3] == 'x')) {
        const char c = text[end - 4];
        if (IsRankDigit(c) || IsFileLetter(c)) hint = c;
    }
    const uint8_t from = FindPosFrom(board, piece, to, hint);
    // A pawn move that names another file is a capture by a pawn of that
    // file: a push found onto an empty target is not what was written.
    if (pawn && IsFileLetter(text[start]) && text[start] - 'a' != FileOf(to) && text[start] - 'a' != FileOf(from))
        return {};
    std::string out = pawn ? std::string() : std::string(1, text[start]);
    // The hyphen marks the result as full notation, and MakeMove expects the target two characters
    // after the from square's end in this form.
    out += SquareText(from) + "-" + SquareText(to);
    if (promotion) out += promotion;
    return out;
}

TChessboard* MakeMove(const TChessboard& board, const std::string& given, const TMovePlayed& played) {
    // The try block covers everything, the callback included, because the notation helpers throw
    // both std::string and ChessException.
    try {
        std::string text = given;
        const std::string expanded = ExpandShortMoveNotation(board, text);
        if (!expanded.empty()) text = expanded;
        if (board.m_shPliesLeft == 0) return nullptr;
        const size_t s0 = text.find_first_not_of(' ');
        if (s0 == std::string::npos) return nullptr;
        text = text.substr(s0);
        const bool white = board.IsWhiteToMove();
        const uint8_t own = OwnColour(board);
        TMove move{};
        if (text[0] == '0') {
            const uint8_t home = white ? 4 : 60;
            // Castling is compared as a whole text, so a trailing check sign makes it unplayable
            // here.
            if (text == "0-0-0") move = TMove{home, uint8_t(home - 2), 0, 0};
            else if (text == "0-0") move = TMove{home, uint8_t(home + 2), 0, 0};
            else return nullptr;
        } else {
            if (text.size() < 5) return nullptr;
            const bool letter = IsLetter(text[1]);
            const uint8_t kind = letter ? uint8_t(FigureLetterToCode(text[0]) & KIND_MASK) : uint8_t(KIND_PAWN);
            const size_t s = letter ? 1 : 0;
            // With a piece letter the text needs six characters, as in "Ng1-f3"; the character
            // between the squares is skipped without being tested.
            if (text.size() < s + 5) return nullptr;
            const uint8_t from = Square(text[s], text[s + 1]), to = Square(text[s + 3], text[s + 4]);
            if (from == NO_SQUARE || to == NO_SQUARE) return nullptr;
            if (board.m_aBoard[from] != (own | kind) || (board.m_aBoard[to] & own)) return nullptr;
            // Squares that share no line pass this test and are left to the legal move list.
            if (kind != KIND_KNIGHT && (OnDiagonal(from, to) || OnStraight(from, to)) && !IsLineClear(board, from, to))
                return nullptr;
            const char after = text.size() > s + 5 ? text[s + 5] : 0;
            // An "x" after the target is a mate mark, not a piece.
            const bool promoLetter = IsLetter(after) && after != 'x';
            const bool promotes = kind == KIND_PAWN && RankOf(to) == (white ? 7 : 0);
            // The promotion letter must be there exactly when a pawn reaches its last rank; a
            // missing one and a surplus one are both refused.
            if (promotes != promoLetter) return nullptr;
            move = TMove{from, to, promotes ? uint8_t(FigureLetterToCode(after) & KIND_MASK) : uint8_t(0), 0};
        }
        TChessboard* child = TryGeneratedMove(board, move);
        if (child == nullptr) throw ChessException("Invalid move in MakeMove() : " + given);
        // Called after the position has been made, so the callback sees just moves that were
        // played.
        if (played) played(move);
        return child;
    } catch (...) {
        return nullptr;  // every refusal is just "no result"
    }
}

bool IsStoredMovePlayable(const TChessboard& board, const TMove& move, const std::string& text) {
    const uint8_t from = move.m_byFrom, to = move.m_byTo;
    if (from > 63 || to > 63) return false;
    uint8_t kind = KIND_PAWN;
    try {
        if (text.size() >= 2 && IsLetter(text[1])) kind = FigureLetterToCode(text[0]) & KIND_MASK;
        else if (text.size() >= 2 && text[1] == '-')
            kind = text[0] == '0' ? uint8_t(KIND_KING) : uint8_t(FigureLetterToCode(text[0]) & KIND_MASK);
    } catch (...) {
        return false;  // a letter that names no piece
    }
    const uint8_t own = OwnColour(board), piece = board.m_aBoard[from];
    if ((piece & own) == 0 || (board.m_aBoard[to] & own) != 0) return false;
    if ((piece & KIND_MASK) != KIND_KING && IsPinnedOffLine(board, from, to)) return false;
    // The bits of the named kind must be contained in the piece's, which is how a bishop or rook
    // letter also fits a queen.
    if ((piece & kind) != kind) return false;
    if ((piece & KIND_MASK) == KIND_KNIGHT) return true;
    const int sf = Sign(FileOf(to) - FileOf(from)), sr = Sign(RankOf(to) - RankOf(from));
    int f = FileOf(from) + sf, r = RankOf(from) + sr;
    // The limits on steps and squares end the walk when from and to share no line and the target
    // would not be met. The target itself is not tested here.
    for (int step = 0; step < 7 && (f != FileOf(to) || r != RankOf(to)); ++step, f += sf, r += sr) {
        if (f < 0 || f > 7 || r < 0 || r > 7) break;
        if (board.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    }
    return true;
}

TChessboard* PlayMoveList(const TChessboard& board, const std::string& text, const TMovePlayed& played) {
    if (text.empty()) return nullptr;
    std::vector<std::pair<TChessboard*, TChessboard>> saved;
    const auto restore = [&]() -> TChessboard* {
        // Restored in reverse, so if a slot was saved twice its earliest contents are written
        // last.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) *it->first = it->second;
        return nullptr;
    };
    const TChessboard* current = &board;
    int number = 1;
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) return const_cast<TChessboard*>(current);
        const std::string label = std::to_string(number) + ".";
        // The number is optional, and no blank is needed after it: "1.e4" and "1. e4" read alike.
        // Only the number due at this point is recognised.
        if (text.compare(pos, label.size(), label) == 0) {
            pos += label.size();
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
            if (pos >= text.size()) return const_cast<TChessboard*>(current);
        }
        const size_t stop = text.find(' ', pos);
        const std::string token = text.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos);
        pos = stop == std::string::npos ? text.size() : stop;
        if (token.size() > 14) return restore();
        TChessboard* slot = PrepareChild(*current);
        if (slot == nullptr) return restore();
        // The contents are copied before MakeMove writes the new position into the slot.
        saved.emplace_back(slot, *slot);
        TChessboard* next = MakeMove(*current, token, played);
        // Moves played earlier have already been reported to the callback; the restore puts back
        // slots and takes back no report.
        if (next == nullptr) return restore();
        // White being to move again means that Black has replied, so the next full move begins.
        if (next->IsWhiteToMove()) ++number;
        current = next;
    }
}

std::string FormatSolutionMoves(const TChessboard& board, const std::vector<TMove>& moves, bool showNoSolution) {
    std::string out;
    for (const TMove& move : moves) {
        if (!out.empty()) out += ", ";
        out += FormatMoveOnBoard(board, move);
        TChessboard* child = TryGeneratedMove(board, move);
        // Marks describe what a move does to Black, so a move made by Black gets its text only, as
        // does one that cannot be played.
        if (child == nullptr || child->IsWhiteToMove()) continue;
        if (child->m_chBlackChecker < 0) {
            TMove replies[MAX_MOVES];
            uint8_t n = CollectLegalMoves(*child, replies);
            // In one-colour play Black may pass: with that pass left the
            // position is no stalemate.
            if (n == 0 && (child->m_byOneColorPlay & 3)) {
                const uint8_t k = child->BlackKingSquare();
                // The pass is a king move onto its own square. It goes through the same filter as
                // a real move, and n stays 0 if it is dropped.
                replies[0] = TMove{k, k, 0, 0};
                n = child->FilterLegalBlackMoves(replies, 1);
            }
            if (n == 0) out += "=";
        } else if (!child->CanBlackEscapeCheck()) {
            out += "x";
        } else {
            out += child->m_chBlackChecker == SEVERAL_SQUARES ? "++" : "+";
        }
    }
    if (out.empty() && moves.empty() && showNoSolution) out = "no solution";
    return out;
}
