// FEN reading and writing, square names and the task start check.
#include "problems/position_text.h"

#include <cstdio>
#include <cstring>

#include "board/chess_exception.h"
#include "board/fen_text.h"
#include "engine/mate/global_register_finders.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"

// Setting bit 0x20 folds upper case to lower, so "E4" and "e4" both give file 4 and rank 3. Wrong
// length or range throws a std::string, not a ChessException.
uint8_t String2Square(const std::string& text) {
    if (text.size() == 2) {
        const char f = static_cast<char>(text[0] | 0x20);
        const char r = text[1];
        if (f >= 'a' && f <= 'h' && r >= '1' && r <= '8') return SquareOf(unsigned(f - 'a'), unsigned(r - '1'));
    }
    throw std::string("Error in String2Square() ") + text;
}

// Judges by placement alone: king on e1 (4) or e8 (60) with a rook on h1 (7), a1 (0), h8 (63) or
// a8 (56). Whether they moved earlier is decided by the callers, from the FEN field or from the
// line of play.
uint8_t PositionalCastlingRights(const uint8_t* sq) {
    uint8_t rights = 0;
    if (sq[4] == WHITE_KING) {
        if (sq[7] == WHITE_ROOK) rights |= CASTLE_WHITE_SHORT;
        if (sq[0] == WHITE_ROOK) rights |= CASTLE_WHITE_LONG;
    }
    if (sq[60] == BLACK_KING) {
        if (sq[63] == BLACK_ROOK) rights |= CASTLE_BLACK_SHORT;
        if (sq[56] == BLACK_ROOK) rights |= CASTLE_BLACK_LONG;
    }
    return rights;
}

namespace {

// Returns false so that a check can store its message and leave in one statement; a null error
// pointer drops the message.
bool Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

bool ReadNumberField(std::string_view field, uint16_t& out) {
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range
    // test. "70000" passes here and fails there; on failure out is left alone.
    if (field.empty() || field.size() > 5) return false;
    unsigned v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

// Works on a local record and copies it out at the very end, so a failed parse leaves the caller's
// record as it was. The placement is required; later fields may be missing from the right and then
// keep their defaults.
bool ParseFenText(std::string_view text, TFenRecord& out, std::string* error) {
    TFenRecord rec;
    // Split at blanks and tabs.
    std::string_view fields[7];
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        // Stops an eighth field before it is written past the array; a seventh still fits and is
        // refused after the loop.
        if (count == 7) return Fail(error, "Improper FEN: too many fields");
        fields[count++] = text.substr(i, j - i);
        i = j;
    }
    if (count == 0) return Fail(error, "Improper FEN: empty text");
    if (count > 6) return Fail(error, "Improper FEN: too many fields");

    // Piece placement, rank 8 first.
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            // A slash may only follow a full rank, and none may follow the last one, which would
            // take the rank below 0.
            if (file != 8 || rank == 0) return Fail(error, "Improper FEN: bad rank in the piece placement");
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // Digits skip empty squares: in "4P3" the file goes to 4, then 5, then 8.
            file += c - '0';
            if (file > 8) return Fail(error, "Improper FEN: bad rank in the piece placement");
        } else {
            // The cast keeps characters above 127 from becoming a negative index; a zero entry
            // marks a character that names no piece.
            const uint8_t code = PieceCodeByLetter[static_cast<uint8_t>(c)];
            if (!code) return Fail(error, "Improper FEN: unknown piece letter");
            if (file >= 8) return Fail(error, "Improper FEN: bad rank in the piece placement");
            rec.m_aBoard[SquareOf(unsigned(file), unsigned(rank))] = code;
            ++file;
        }
    }
    if (rank != 0 || file != 8) return Fail(error, "Improper FEN: the piece placement needs 8 ranks of 8 squares");

    if (count > 1) {
        if (fields[1] == "w" || fields[1] == "W") rec.m_bWhiteToMove = true;
        else if (fields[1] == "b" || fields[1] == "B") rec.m_bWhiteToMove = false;
        else return Fail(error, "Improper FEN: side to move must be w or b");
    }
    // Without a castling field the placement decides: whatever king and rook positions allow is
    // granted.
    const uint8_t positional = PositionalCastlingRights(rec.m_aBoard);
    rec.m_byCastling = positional;
    if (count > 2) {
        rec.m_bCastlingGiven = true;
        rec.m_byCastling = 0;
        if (fields[2] != "-") {
            for (char c : fields[2]) {
                uint8_t bit = c == 'K' ? CASTLE_WHITE_SHORT : c == 'Q' ? CASTLE_WHITE_LONG
                            : c == 'k' ? CASTLE_BLACK_SHORT : c == 'q' ? CASTLE_BLACK_LONG : 0;
                // Letters may come in any order, but a repeated one such as "KK" is refused.
                if (!bit || (rec.m_byCastling & bit)) return Fail(error, "Improper FEN: bad castling field");
                rec.m_byCastling |= bit;
            }
            // The field may give fewer rights than the placement allows, not more.
            if (rec.m_byCastling & ~positional)
                return Fail(error, "Improper FEN: castling right without king and rook on their squares");
        }
    }
    if (count > 3 && fields[3] != "-") {
        if (fields[3].size() != 2) return Fail(error, "Improper FEN: bad en-passant field");
        const char f = static_cast<char>(fields[3][0] | 0x20);
        const char r = fields[3][1];
        if (f < 'a' || f > 'h' || (r != '3' && r != '6')) return Fail(error, "Improper FEN: bad en-passant field");
        const uint8_t ep = SquareOf(unsigned(f - 'a'), unsigned(r - '1'));
        // The side to move captures: the opponent's pawn stands in front of
        // the square, the square and the one behind it are empty.
        const bool blackJustMoved = rec.m_bWhiteToMove;
        if ((r == '6') != blackJustMoved) return Fail(error, "Improper FEN: en-passant square does not fit the side");
        // For White to move and d6 (43), the black pawn must be on d5 (35), and d7 (51) must be
        // empty. The rank was limited to 3 or 6 above, so adding or subtracting 8 stays on the
        // board.
        const uint8_t pawnSq = blackJustMoved ? ep - 8 : ep + 8;
        const uint8_t startSq = blackJustMoved ? ep + 8 : ep - 8;
        if (rec.m_aBoard[pawnSq] != (blackJustMoved ? BLACK_PAWN : WHITE_PAWN) || rec.m_aBoard[ep] ||
            rec.m_aBoard[startSq])
            return Fail(error, "Improper FEN: no double-stepped pawn for the en-passant square");
        rec.m_byEnPassant = ep;
    }
    if (count > 4 && !ReadNumberField(fields[4], rec.m_shHalfmoveClock))
        return Fail(error, "Improper FEN: bad halfmove clock");
    // The halfmove clock may be 0, but move numbers start at 1.
    if (count > 5 && (!ReadNumberField(fields[5], rec.m_shMoveNumber) || rec.m_shMoveNumber == 0))
        return Fail(error, "Improper FEN: bad move number");
    out = rec;
    return true;
}

// Builds the position on a scratch copy and assigns it after the last check, so a throw leaves
// both board and record untouched.
void ReadFENOrThrow(TChessboard* board, std::string_view text, TFenRecord& record) {
    std::string error;
    TFenRecord rec;
    if (!ParseFenText(text, rec, &error)) throw ChessException(error);
    TChessboard scratch(*board);  // keeps the record's links; the squares are replaced
    std::memcpy(scratch.m_aBoard, rec.m_aBoard, 64);
    // The new position starts a line of its own: an old parent or last move would mislead the
    // castling and en passant tests, which read both.
    scratch.m_pParent = nullptr;
    scratch.m_LastMove = TMove{0, 0, 0, 0};
    // The side to move is carried by the ply count, 1 for White and 2 for Black, so it has to be
    // set before validation.
    scratch.m_shPliesLeft = scratch.m_shPliesTotal = rec.m_bWhiteToMove ? 1 : 2;
    scratch.ValidatePosition(true);
    // Read after the validation of the new squares: the king of the side that has just moved must
    // not be attacked.
    if (rec.m_bWhiteToMove ? scratch.m_chBlackChecker >= 0 : scratch.m_chWhiteChecker >= 0)
        throw ChessException("Improper FEN: the side not to move is in check");
    *board = scratch;
    record = rec;
}

bool ReadFEN(TChessboard* board, const std::string& text, bool& castlingNote, bool& epNote) {
    TFenRecord rec;
    // Only ChessException becomes false; other exceptions pass through, and the two notes stay
    // unset on failure.
    try {
        ReadFENOrThrow(board, text, rec);
    } catch (const ChessException&) {
        return false;
    }
    // True when the text withholds a right that the placement would allow. With all kings and
    // rooks at home, a field of "KQ" leaves both black rights over and sets the note.
    castlingNote = (PositionalCastlingRights(rec.m_aBoard) & ~rec.m_byCastling) != 0;
    epNote = rec.m_byEnPassant != NO_SQUARE;
    return true;
}

bool IsValidFEN(const std::string& text) {
    // Parsing goes into a throwaway board, so the test has no effect on a position in use.
    TChessboard scratch(false);
    bool castlingNote = false, epNote = false;
    return ReadFEN(&scratch, text, castlingNote, epNote);
}

namespace {

// Castling rights the line of play still allows: the position now and the
// first record of its line have king and rook at home, and no move of the
// line ended on either square (as the move generators decide).
uint8_t LineCastlingRights(const TChessboard* board) {
    const TChessboard* top = board;
    while (top->m_pParent) top = top->m_pParent;
    // Both ends of the line must have the pieces at home; what happened between them is covered by
    // the walk below.
    uint8_t rights = PositionalCastlingRights(board->m_aBoard) & PositionalCastlingRights(top->m_aBoard);
    for (const TChessboard* b = board; b->m_pParent; b = b->m_pParent) {
        // Target squares are enough. A king that left e1 and stands there now must have come back
        // with a move ending on 4, and a rook captured on h1 fell to a move ending on 7.
        switch (b->m_LastMove.m_byTo) {
        case 4: rights &= ~(CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG); break;
        case 7: rights &= ~CASTLE_WHITE_SHORT; break;
        case 0: rights &= ~CASTLE_WHITE_LONG; break;
        case 60: rights &= ~(CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG); break;
        case 63: rights &= ~CASTLE_BLACK_SHORT; break;
        case 56: rights &= ~CASTLE_BLACK_LONG; break;
        default: break;
        }
    }
    return rights;
}

// The square behind a pawn that has just made a double step, or 0xFF.
uint8_t EnPassantSquareOf(const TChessboard* board) {
    // Without a parent the last move is not one that was played on this line.
    if (!board->m_pParent) return NO_SQUARE;
    const TMove& m = board->m_LastMove;
    if (m.m_byFrom > 63 || m.m_byTo > 63 || FileOf(m.m_byFrom) != FileOf(m.m_byTo)) return NO_SQUARE;
    const uint8_t piece = board->m_aBoard[m.m_byTo];
    // The skipped square lies one rank beyond the start: e2 (12) to e4 gives e3 (20).
    if (piece == WHITE_PAWN && RankOf(m.m_byFrom) == 1 && RankOf(m.m_byTo) == 3) return uint8_t(m.m_byFrom + 8);
    if (piece == BLACK_PAWN && RankOf(m.m_byFrom) == 6 && RankOf(m.m_byTo) == 4) return uint8_t(m.m_byFrom - 8);
    return NO_SQUARE;
}

}  // namespace

// The buffer must hold FEN_BUFFER_SIZE characters, since the bound for the last part is worked out
// from that size. The same pointer is returned.
char* WriteFEN(const TChessboard* board, char* buffer, bool boardOnly, int moveNumber) {
    const std::string boardField = FenBoardText(board->m_aBoard);
    std::memcpy(buffer, boardField.data(), boardField.size());
    char* p = buffer + boardField.size();
    *p = '\0';
    if (boardOnly) return buffer;

    *p++ = ' ';
    *p++ = board->IsWhiteToMove() ? 'w' : 'b';
    *p++ = ' ';
    const uint8_t rights = LineCastlingRights(board);
    if (!rights) *p++ = '-';
    if (rights & CASTLE_WHITE_SHORT) *p++ = 'K';
    if (rights & CASTLE_WHITE_LONG) *p++ = 'Q';
    if (rights & CASTLE_BLACK_SHORT) *p++ = 'k';
    if (rights & CASTLE_BLACK_LONG) *p++ = 'q';
    *p++ = ' ';
    // The file is written in upper case, which ParseFenText accepts because it folds the letter.
    const uint8_t ep = EnPassantSquareOf(board);
    if (ep == NO_SQUARE) {
        *p++ = '-';
    } else {
        *p++ = char('A' + FileOf(ep));
        *p++ = char('1' + RankOf(ep));
    }
    if (moveNumber <= 0) {
        // Without a given number it follows from the plies played: a total of 5 with 2 left is 3
        // played, and 3 / 2 + 1 gives move 2. A total below the plies left counts as 0 played.
        const int played = board->m_shPliesTotal >= board->m_shPliesLeft
                               ? board->m_shPliesTotal - board->m_shPliesLeft : 0;
        moveNumber = played / 2 + 1;
    }
    // The halfmove clock is written as 0 whatever was played.
    std::snprintf(p, FEN_BUFFER_SIZE - size_t(p - buffer), " 0 %d", moveNumber);
    return buffer;
}

void GetFEN(const TChessboard* board, std::string& out, bool boardOnly, int moveNumber) {
    char buffer[FEN_BUFFER_SIZE];
    out = WriteFEN(board, buffer, boardOnly, moveNumber);
}

void SetTaskDepthAndValidate(TChessboard* board, uint16_t plies, bool clearSearchState, const TChessboard* lineRoot) {
    (void)lineRoot;
    // The depth is set before validation because it decides who is to move. If a check below
    // throws, the board keeps the new depth, while the problem's counts are not yet touched.
    board->m_shPliesLeft = plies;
    board->m_shPliesTotal = plies;
    board->ValidatePosition(clearSearchState);
    if (board->IsWhiteToMove()) {
        if (board->m_chBlackChecker >= 0)
            throw ChessException("Black king cannot be checked in the mate task starting postition.");
    } else if (board->m_chWhiteChecker >= 0) {
        throw ChessException("White king cannot be checked in the mate task starting postition.");
    }
    // A board without a problem skips the counting. Figures are all men except pawns, so kings are
    // included, and a black queen counts both as a figure and in its own total. The usual starting
    // position gives 8 and 8 for each side and 32 men.
    if (TChessProblem* problem = board->m_pProblem) {
        uint8_t wf = 0, wp = 0, bf = 0, bp = 0, bq = 0;
        for (uint8_t code : board->m_aBoard) {
            if (!code) continue;
            const bool white = (code & COLOUR_WHITE) != 0;
            const bool pawn = (code & KIND_MASK) == KIND_PAWN;
            if (white) (pawn ? wp : wf)++;
            else (pawn ? bp : bf)++;
            if (code == BLACK_QUEEN) ++bq;
        }
        problem->m_byStartWhiteFigures = wf;
        problem->m_byStartWhitePawns = wp;
        problem->m_byStartBlackFigures = bf;
        problem->m_byStartBlackPawns = bp;
        problem->m_byStartBlackQueens = bq;
        problem->m_byStartWhiteMen = uint8_t(wf + wp);
        problem->m_byStartMen = uint8_t(wf + wp + bf + bp);
    }
}

// A result of 0 means failure, with the reason in error when that is given. On success error is
// cleared and the material code is returned.
uint64_t CheckSetupPositionLegality(const TChessboard& board, std::string* error) {
    auto fail = [error](const char* text) -> uint64_t {
        if (error) *error = text;
        return 0;
    };
    int whiteKings = 0, blackKings = 0, promotionPawns = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = board.m_aBoard[sq];
        if (code == WHITE_KING) ++whiteKings;
        else if (code == BLACK_KING) ++blackKings;
        else if (code == BLACK_PAWN && RankOf(sq) == 7) return fail("Black pawn cannot be located on 8th line");
        else if (code == WHITE_PAWN && RankOf(sq) == 0) return fail("White pawn cannot be located on first line");
        // Pawns on their own first rank have been refused above, so this counts just pawns
        // standing on their last rank.
        if ((code == WHITE_PAWN && RankOf(sq) == 7) || (code == BLACK_PAWN && RankOf(sq) == 0)) ++promotionPawns;
    }
    if (whiteKings != 1 || blackKings != 1) return fail("Improper number of kings");
    if (promotionPawns != 1) return fail("Improper number of pawns on promotion square");
    if (error) error->clear();
    return GetMaterialCode(board);
}

const char* GetModelIdealMateText(int kind) {
    // Takes the language set at the time of the call; the overload below does the choosing.
    return GetModelIdealMateText(kind, ProgramOptions().LanguageId.load());
}

const char* GetModelIdealMateText(int kind, int language) {
    // Kind 2 is a model mate and 3 an ideal one; other kinds give an empty text, so the result can
    // be appended without a test.
    if (kind != 2 && kind != 3) return "";
    const bool ideal = kind == 3;
    switch (language) {
    // The texts begin with a blank so that they can follow a move directly. They are literals, so
    // callers must not free them. Languages without a case here get the English text.
    case 0: return ideal ? " mat idealny" : " mat wzorowy";
    case 2: return ideal ? " \u0456\u0434\u0435\u0430\u043b\u044c\u043d\u0438\u0439 \u043c\u0430\u0442"
                         : " \u043c\u043e\u0434\u0435\u043b\u044c\u043d\u0438\u0439 \u043c\u0430\u0442";
    default: return ideal ? " ideal mate" : " model mate";
    }
}
