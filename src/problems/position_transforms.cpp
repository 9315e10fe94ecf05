/*
 * Turns a start position into a changed one, or into the text of a web query. The shift, the
 * rotation and the colour swap each read the root board, fill a separate array of 64 squares and
 * hand it to ReplaceStartSquares, which rebuilds, validates and stores the position and points the
 * solved-problems register at it. The rotation and the swap then also change the description. The
 * separate array matters because the source squares belong to the board that is being replaced.
 * The query builder changes nothing and needs just a board and a host.
 */
#include "problems/position_transforms.h"

#include <cstring>

#include "problems/chess_problem.h"
#include "stores/registers/solved_problems_db.h"

namespace {

// Puts new squares into the start position: the castling and en-passant
// notes went with the old squares.
void ReplaceStartSquares(TChessProblem& problem, const uint8_t* squares) {
    // Works on a copy of the root board, so the side to move and the half-move counts stay as they
    // were; the squares and what derives from them are replaced. RebuildDerivedFields must follow
    // the memcpy, because the fields it renews still describe the old squares.
    TChessboard board = *problem.GetRootBoard();
    std::memcpy(board.m_aBoard, squares, 64);
    board.m_pParent = nullptr;
    board.RebuildDerivedFields(true);
    try {
        board.ValidatePosition(true);
    } catch (...) {
        // kept as it is: the user sees the position and may set it right
    }
    problem.SetStartPosition(board, 0, NO_SQUARE);
    // The solved-problems database follows the new position; its files are
    // read when needed.
    if (problem.m_SolvedProblemsRegister)
        problem.m_SolvedProblemsRegister->OpenForPosition(*problem.GetRootBoard(), &problem.m_bySolvedRegisterLoadFiles);
}

const wchar_t* const kRotatedPrefix = L"Rotated ";
const wchar_t* const kDegreesTail = L"\u00b0: ";

}  // namespace

bool MakeShiftedCopy(TChessProblem& problem, int delta) {
    // Splits the delta into a file step and a rank step. A delta other than 1, -1, 8 or -8 leaves
    // both at 0 and is refused before the problem is touched.
    const int df = delta == 1 ? 1 : delta == -1 ? -1 : 0;
    const int dr = delta == 8 ? 1 : delta == -8 ? -1 : 0;
    if (df == 0 && dr == 0) return false;
    const uint8_t* old = problem.GetRootBoard()->m_aBoard;
    uint8_t squares[64] = {};
    for (int sq = 0; sq < 64; ++sq) {
        // File and rank are tested separately so that a man cannot wrap round the edge: with delta
        // 1 a piece on h1 (7) gets file 8 and is dropped, where plain addition would put it on a2
        // (8).
        const int f = FileOf(sq) + df, r = RankOf(sq) + dr;
        if (old[sq] && f >= 0 && f < 8 && r >= 0 && r < 8) squares[SquareOf(f, r)] = old[sq];
    }
    ReplaceStartSquares(problem, squares);
    return true;
}

std::wstring RotatedDescription(const std::wstring& description) {
    if (description.rfind(kRotatedPrefix, 0) == 0) {
        // The search starts at 8, the length of "Rotated ", so digits > 8 means that at least one
        // digit follows the prefix.
        const size_t digits = description.find_first_not_of(L"0123456789", 8);
        const std::wstring tail = kDegreesTail;
        if (digits != std::wstring::npos && digits > 8 && description.compare(digits, tail.size(), tail) == 0) {
            const int n = std::stoi(description.substr(8, digits - 8));
            // 90 becomes 180 and 180 becomes 270, while 270 gives back the bare text. A number
            // such as 45 or 360 is taken as part of the user's own text, which gets a new "Rotated
            // 90" prefix in front.
            if (n % 90 == 0 && n > 0 && n <= 270) {
                const std::wstring rest = description.substr(digits + tail.size());
                if (n == 270) return rest;
                return kRotatedPrefix + std::to_wstring(n + 90) + tail + rest;
            }
        }
    }
    return std::wstring(kRotatedPrefix) + L"90" + kDegreesTail + description;
}

void MakeRotatedCopy(TChessProblem& problem) {
    const uint8_t* old = problem.GetRootBoard()->m_aBoard;
    uint8_t squares[64];
    // The old rank becomes the new file and 7 minus the old file the new rank: e1 (file 4, rank 0)
    // goes to file 0, rank 3, which is a4. The mapping hits each square once, so the array needs
    // no clearing first.
    for (int sq = 0; sq < 64; ++sq) squares[SquareOf(RankOf(sq), 7 - FileOf(sq))] = old[sq];
    ReplaceStartSquares(problem, squares);
    problem.m_wsDescription = RotatedDescription(problem.m_wsDescription);
}

void MakeColourSwappedCopy(TChessProblem& problem) {
    const uint8_t* old = problem.GetRootBoard()->m_aBoard;
    uint8_t squares[64];
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t c = old[sq];
        // XOR with 56 flips the three rank bits and keeps the file: e1 (4) becomes e8 (60). The
        // kind bits stay and the colour bit is exchanged; an empty square must stay 0 and not
        // receive a colour.
        squares[sq ^ 56] = c ? static_cast<uint8_t>((c & KIND_MASK) | ((c & COLOUR_WHITE) ? COLOUR_BLACK : COLOUR_WHITE)) : 0;
    }
    ReplaceStartSquares(problem, squares);
    problem.m_wsDescription = L"B&Wh.swapped: " + problem.m_wsDescription;
}

std::string OutsideDatabaseUrl(const TChessboard& board, char database, const std::string& host) {
    // rfind with position 0 tests the beginning of the host only. The second test refuses blanks,
    // quotes, angle brackets and backslashes, which have no place in a host setting.
    if (host.rfind("https://", 0) != 0 && host.rfind("http://", 0) != 0) return {};
    if (host.find_first_of(" \t\r\n\"'<>\\") != std::string::npos) return {};
    const bool yacpdb = database == 'Y';
    std::string url = host + (yacpdb ? "/#q/Matrix(%22" : "/search.jsp?expression=POSITION%3D%27");
    // YACPDB takes English piece letters, the other database German ones (Bauer, Läufer, Turm,
    // Dame, Springer), with "s" in place of "b" for Black.
    auto letter = [yacpdb](uint8_t kind) -> char {
        switch (kind) {
        case KIND_KING: return 'K';
        case KIND_PAWN: return yacpdb ? 'P' : 'B';
        case KIND_BISHOP: return yacpdb ? 'B' : 'L';
        case KIND_ROOK: return yacpdb ? 'R' : 'T';
        case KIND_QUEEN: return yacpdb ? 'Q' : 'D';
        case KIND_KNIGHT: return yacpdb ? 'N' : 'S';
        default: return '?';
        }
    };
    bool first = true;
    auto token = [&](uint8_t square, uint8_t piece) {
        if (!first) url += "%20";
        first = false;
        url += (piece & COLOUR_WHITE) ? 'w' : (yacpdb ? 'b' : 's');
        url += letter(piece & KIND_MASK);
        url += char('a' + FileOf(square));
        url += char('1' + RankOf(square));
    };
    // Each colour's king comes first, then its other men in square order. Kings on e1 and e8 alone
    // give "wKe1%20bKe8" for YACPDB and "wKe1%20sKe8" for the PDB.
    for (const uint8_t colour : {uint8_t(COLOUR_WHITE), uint8_t(COLOUR_BLACK)}) {
        for (int sq = 0; sq < 64; ++sq)
            if (board.m_aBoard[sq] == (colour | KIND_KING)) token(uint8_t(sq), board.m_aBoard[sq]);
        for (int sq = 0; sq < 64; ++sq) {
            const uint8_t piece = board.m_aBoard[sq];
            if ((piece & colour) && (piece & KIND_MASK) != KIND_KING) token(uint8_t(sq), piece);
        }
    }
    return url + (yacpdb ? "%22)/1" : "%27");
}
