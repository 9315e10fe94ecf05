/*
 * Works out the type of a position as a 64-bit code and as a name, and converts, edits and parses
 * such names. PosTypeCode makes the choice: few men give the material code, more give a custom
 * code under single-queen conditions, and otherwise the result is 0. For custom types the
 * registered tests fill the square lists S and C, and the code and name builders must then be
 * given those same lists. Both builders walk the black pawns in one common order, because the zone
 * of each pawn depends on the zones claimed before it.
 */
#include "stores/global_register/position_type.h"

#include <atomic>
#include <stdexcept>

#include "board/material_code.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "register_tools/precalc_settings.h"

namespace {

// Null until SetCustomTypeTests is called, and custom types are then not recognised. Only the
// pointer is kept, so the table must outlive its use; the release store and acquire loads make its
// contents visible to other threads.
std::atomic<const TCustomTypeTests*> g_pCustomTypeTests{nullptr};

// Counter order of the type name and of the material code.
constexpr uint8_t kNameCounters[10] = {PC_WQ, PC_WR, PC_WB, PC_WN, PC_WP, PC_BQ, PC_BR, PC_BB, PC_BN, PC_BP};

bool IsCurrentPositionSearch(const TChessboard& board) {
    const auto f = GetGlobalRegisterProblemServices().m_pfnIsCurrentPositionSearch;
    return board.m_pProblem && f && f(board.m_pProblem);
}

// Steps 4 and 5 of the lookup code: the single-queen pattern with the white
// queen lifted (the engine's blocking tests, run on a copy).
bool HasSingleQueenPatternAtRoot(const TChessboard& board, bool askPlies) {
    // At least eight plies must be left, unless the caller asked for any ply. These cheap tests
    // and the counts below run before the costly blocking tests.
    if (askPlies && board.m_shPliesLeft <= 7) return false;
    const unsigned blackFigures = board.m_aPieceCounts[PC_BQ] + board.m_aPieceCounts[PC_BR] +
                                  board.m_aPieceCounts[PC_BB] + board.m_aPieceCounts[PC_BN];
    if (blackFigures < 2 || board.m_aPieceCounts[PC_WQ] != 1) return false;
    const TCustomTypeTests* tests = g_pCustomTypeTests.load(std::memory_order_acquire);
    return tests != nullptr && tests->m_pfnBlockedWithQueenLifted(board);
}

// S and C are written only on the custom path, so callers should pass them in cleared. Kings are
// not counted in the limit: seven men with both kings still get the material code.
uint64_t PosTypeCode(TChessboard& board, TSquareList& S, TSquareList& C, bool anyPly) {
    if (MenBesidesKings(board) <= 5) return GetMaterialCode(board);
    bool custom = (board.m_nHeuristics & SH_SINGLEQUEENMATE) && IsCurrentPositionSearch(board);
    if (!custom && board.m_pSearchContext && board.m_pSearchContext->m_chSingleQueenMode >= 0) custom = true;
    if (!custom) {
        // Without anyPly the pattern counts only at the root, where the plies left equal the
        // total. The two conditions above bypass this test and the pattern.
        if (!anyPly && board.m_shPliesLeft != board.m_shPliesTotal) return 0;
        if (!HasSingleQueenPatternAtRoot(board, !anyPly)) return 0;
    }
    const TCustomTypeTests* tests = g_pCustomTypeTests.load(std::memory_order_acquire);
    if (tests == nullptr) return 0;
    tests->m_pfnListStaticPieceSquares(board, S, C);
    return GetCustomPosTypeCode(board, S, C);
}

char SquareFileLetter(uint8_t s) { return char('a' + FileOf(s)); }
char SquareRankDigit(uint8_t s) { return char('1' + RankOf(s)); }

// Black pawn squares in the order of custom codes: files a to h, within a
// file from rank 8 down.
template <typename F>
void ForEachBlackPawnInCustomOrder(const TChessboard& board, F&& f) {
    // Higher pawns of a file must come first, since GetFreeBlackPawnTopRank lets each one claim
    // its top square before the pawn below it climbs.
    for (int file = 0; file < 8; ++file)
        for (int rank = 7; rank >= 0; --rank) {
            const uint8_t s = SquareOf(file, rank);
            if (board.m_aBoard[s] == BLACK_PAWN) f(s);
        }
}

}  // namespace

void SetCustomTypeTests(const TCustomTypeTests* tests) { g_pCustomTypeTests.store(tests, std::memory_order_release); }

// ---------------------------------------------------------------- material

unsigned MenBesidesKings(const TChessboard& board) {
    unsigned n = 0;
    for (uint8_t c : board.m_aPieceCounts) n += c;
    return n;
}

std::string PositionTypeNameOfCode(uint64_t code) {
    std::string name;
    // Drops the low bit and reads nibbles from the last letter to the first, hence the insertion
    // at the front. Code 36 gives 18, or nibbles 1 and 2: the first and second letters of the
    // alphabet. Reading stops after seven letters.
    uint64_t v = code >> 1;
    while (v != 0 && name.size() < 7) {
        const unsigned nibble = unsigned(v & 15);
        // A nibble outside the alphabet makes no name a register could hold.
        if (nibble == 0 || nibble > 12) return {};
        name.insert(name.begin(), kPositionTypeLetters[nibble - 1]);
        v >>= 4;
    }
    return name;
}

uint64_t PositionTypeCodeOfName(const std::string& name) {
    // Letters count from 1, so no letter is a zero nibble and the name can be read back. An
    // unknown letter and an empty name both give 0.
    uint64_t v = 0;
    for (char ch : name) {
        const char* p = std::char_traits<char>::find(kPositionTypeLetters, 12, ch);
        if (!p) return 0;
        v = v * 16 + uint64_t(p - kPositionTypeLetters + 1);
    }
    return v * 2;
}

uint64_t GetPosTypeCode(TChessboard& board, TSquareList& S, TSquareList& C) { return PosTypeCode(board, S, C, false); }

uint64_t GetPosTypeCodeAtAnyPly(TChessboard& board, TSquareList& S, TSquareList& C) {
    return PosTypeCode(board, S, C, true);
}

std::string GetPosTypeFromPieceCounts(const TChessboard& board) {
    std::string name;
    // Equal letters end up side by side, white before black, which the index code relies on when
    // it counts the men of a run.
    for (unsigned i = 0; i < 10; ++i) name.append(board.m_aPieceCounts[kNameCounters[i]], kPositionTypeLetters[i]);
    return name;
}

std::string GetPosTypeOfBoard(TChessboard& board) {
    TSquareList S, C;
    S.Clear();
    C.Clear();
    // Called for the lists it fills, not for the code. An empty S means that no man is fixed, and
    // the plain material name is used.
    GetPosTypeCode(board, S, C);
    if (S.m_byCount != 0) return GetCustomPosTypeString(board, S, false);
    return GetPosTypeFromPieceCounts(board);
}

// ---------------------------------------------------------------- custom types

uint8_t GetFreeBlackPawnTopRank(uint8_t s, const TChessboard& board, const TSquareList& S, TSquareList& claimed) {
    // Climbs from the pawn's square to the top of its zone, at most to rank 7 (r = 6), and claims
    // that square. With free pawns on e6 and e4 and no fixed men, the first reaches e7; the second
    // then stops at e6 because e7 is claimed.
    uint8_t r = RankOf(s);
    const uint8_t f = FileOf(s);
    uint8_t c = s;
    auto whiteStatic = [&](uint8_t q) { return S.Contains(q) && (board.m_aBoard[q] & COLOUR_WHITE); };
    while (r < 6) {
        if (S.Contains(uint8_t(c + 8))) break;
        // One square higher, the pawn would attack the squares beside its present one. With a
        // fixed white man on f5, a pawn on e5 cannot have its zone extended to e6. The file tests
        // keep the neighbour from wrapping to another rank.
        if (f > 0 && whiteStatic(uint8_t(c - 1))) break;
        if (f < 7 && whiteStatic(uint8_t(c + 1))) break;
        if (claimed.Contains(uint8_t(c + 8))) break;
        c = uint8_t(c + 8);
        ++r;
    }
    claimed.AddUnique(SquareOf(f, r));
    return r;
}

void AppendPieceToCustomCode(const TChessboard& board, uint8_t piece, uint64_t& code, const TSquareList& S,
                             const TSquareList&) {
    static constexpr uint8_t kValueOfKind[32] = {0, 2, 7, 0, 5, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 6};
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != piece) continue;
        if (S.Contains(s)) {
            if (piece == WHITE_KING) {
                code = code * 64 + s;
                return;
            }
            continue;
        }
        // White kinds use the values 2 to 7 and black adds 6, giving 8 to 13, so the colours never
        // share a digit in base 16.
        code = code * 16 + kValueOfKind[piece & KIND_MASK] + ((piece & COLOUR_BLACK) ? 6 : 0);
    }
}

uint64_t GetCustomPosTypeCode(const TChessboard& board, const TSquareList& S, const TSquareList& C) {
    const unsigned men = MenBesidesKings(board) + 2;
    // At most seven men may be free. Ten men with three fixed just pass, while eleven with three
    // fixed get 0, meaning no type.
    if (men - S.m_byCount > 7) return 0;
    uint64_t code = S.m_byCount;
    const uint8_t wk = board.WhiteKingSquare();
    code = S.Contains(wk) ? code * 64 + wk : code * 16 + 2;
    static constexpr uint8_t kPieces[9] = {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT, WHITE_PAWN,
                                           BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT};
    static constexpr uint8_t kCounters[9] = {PC_WQ, PC_WR, PC_WB, PC_WN, PC_WP, PC_BQ, PC_BR, PC_BB, PC_BN};
    for (unsigned i = 0; i < 9; ++i)
        if (board.m_aPieceCounts[kCounters[i]] != 0) AppendPieceToCustomCode(board, kPieces[i], code, S, C);
    if (board.m_aPieceCounts[PC_BP] != 0) {
        TSquareList claimed;
        claimed.Clear();
        ForEachBlackPawnInCustomOrder(board, [&](uint8_t s) {
            const uint8_t f = FileOf(s), r = RankOf(s);
            if (S.Contains(s)) {
                // A fixed pawn is written only if it is also in C. Its values 8 to 15 stay apart
                // from the 104 to 111 of free pawns on the same files.
                if (C.Contains(s)) code = (code * 128 + 8 + f) * 9 + r;
            } else {
                const uint8_t t = GetFreeBlackPawnTopRank(s, board, S, claimed);
                // The top rank of the zone is stored instead of the pawn's own rank, so the code
                // stays the same while the pawn advances. A pawn on e5 with its zone up to e7 adds
                // 108 and then 6, and so does one on e4.
                code = (code * 128 + 0x68 + f) * 9 + t;
            }
        });
    }
    // The low bit is set, so a custom code never equals one from PositionTypeCodeOfName, which is
    // even.
    return code * 2 + 1;
}

void AppendStaticPieceSquares(std::string& name, const TChessboard& board, uint8_t piece, char letter,
                              const TSquareList& S) {
    // The plus sign and letter are written once, before the first square, and not at all if no
    // such man is fixed. Pawns on f7 and g7 give "+pf7g7", the form PlaceFixedPieces reads.
    bool any = false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != piece || !S.Contains(s)) continue;
        if (!any) {
            name += '+';
            name += letter;
            any = true;
        }
        name += SquareFileLetter(s);
        name += SquareRankDigit(s);
    }
}

std::string GetCustomPosTypeString(const TChessboard& board, const TSquareList& S, bool bOmitZones) {
    static constexpr uint8_t kFreeOrder[11] = {WHITE_KING,  WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP,
                                               WHITE_KNIGHT, WHITE_PAWN, BLACK_KING, BLACK_QUEEN,
                                               BLACK_ROOK,   BLACK_BISHOP, BLACK_KNIGHT};
    std::string name;
    for (uint8_t piece : kFreeOrder)
        for (uint8_t s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == piece && !S.Contains(s)) name += char(LetterByPieceCode[piece]);
    // Starts its own claimed list and uses the same pawn order as GetCustomPosTypeCode, so name
    // and code agree on the zones. A free pawn on e5 whose zone reaches e7 is written "p(e7)".
    TSquareList claimed;
    claimed.Clear();
    ForEachBlackPawnInCustomOrder(board, [&](uint8_t s) {
        if (S.Contains(s)) return;
        name += 'p';
        const uint8_t t = GetFreeBlackPawnTopRank(s, board, S, claimed);
        if (!bOmitZones) {
            name += '(';
            name += SquareFileLetter(s);
            name += char('1' + t);
            name += ')';
        }
    });
    // Fixed men must follow all free ones, because readers take the first '+' as the end of the
    // free letters.
    static constexpr uint8_t kStaticOrder[12] = {WHITE_KING, WHITE_QUEEN, WHITE_ROOK,   WHITE_BISHOP,
                                                 WHITE_KNIGHT, WHITE_PAWN, BLACK_KING, BLACK_QUEEN,
                                                 BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT, BLACK_PAWN};
    for (uint8_t piece : kStaticOrder)
        AppendStaticPieceSquares(name, board, piece, char(LetterByPieceCode[piece]), S);
    return name;
}

// ---------------------------------------------------------------- names

std::string GetPositionTypeFileForm(const std::string& name) {
    std::string out;
    int depth = 0;
    bool plusSeen = false;
    char previous = 0;
    for (char ch : name) {
        if (ch == '(') ++depth;
        if (ch == ')') --depth;
        if (ch == '+') plusSeen = true;
        out += ch;
        // Marks lower-case piece letters, so that "QR" and "Qr" stay different where file names
        // ignore case. File letters are left alone: "p(e7)" becomes "p_(e7)" and "+pf7" becomes
        // "+p_f7".
        if (ch >= 'a' && ch <= 'z' && ((!plusSeen && depth == 0) || (plusSeen && previous == '+'))) out += '_';
        previous = ch;
    }
    return out;
}

std::string RemoveFromPosType(const std::string& name, char letter) {
    const size_t at = name.find(letter);
    if (at == std::string::npos)
        throw std::runtime_error("Error in RemoveFromPosType: pos.type " + name + " does not contain " +
                                 std::string(1, letter));
    std::string out = name;
    out.erase(at, 1);
    return out;
}

int64_t GetIndexToRemoveToObtainOtherPosType(const std::string& a, const std::string& b) {
    if (a.size() != b.size() + 1)
        throw std::runtime_error("Error in GetIndexToRemoveToObtainOtherPosType: " + a + " and " + b +
                                 " passed to function");
    // In a run of equal letters the first one is reported: "QRR" against "QR" gives 1. The result
    // is -1 if no single removal fits.
    for (size_t i = 0; i < a.size(); ++i) {
        std::string shorter = a;
        shorter.erase(i, 1);
        if (shorter == b) return int64_t(i);
    }
    return -1;
}

void InitForGenerator(TChessboard& board, const std::string& name) {
    board.m_bPieceSquaresTracked = true;
    for (uint8_t& c : board.m_aPieceCounts) c = 0;
    for (char ch : name) {
        const char* p = std::char_traits<char>::find(kPositionTypeLetters, 10, ch);
        // Throws a std::string, which a handler for std::exception does not catch; the counters
        // have already been changed by then.
        if (!p) throw std::string("Error in InitForGenerator");
        const uint8_t counter = kNameCounters[p - kPositionTypeLetters];
        const uint8_t n = ++board.m_aPieceCounts[counter];
        // The tracked squares have room for one white queen and two each of rooks, bishops and
        // knights. A name with more than that switches tracking off.
        if ((counter == PC_WQ && n == 2) || ((counter == PC_WR || counter == PC_WB || counter == PC_WN) && n == 3))
            board.m_bPieceSquaresTracked = false;
    }
}

TSquareList ParseSetOfSquares(const std::string& text) {
    TSquareList list;
    list.Clear();
    auto fail = [&]() -> TSquareList { throw std::string("Error in ParseSetOfSquares: " + text); };
    auto isSeparator = [](unsigned char ch) {
        return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ' || ch == 0xA0 || ch == ',';
    };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (isSeparator(ch)) {
            // A separator may lead or repeat but not end the text: "e4, d5" and "e4d5" are
            // accepted, "e4," is an error. Empty text gives an empty list.
            if (i + 1 == text.size()) return fail();
            ++i;
            continue;
        }
        const char lower = char(ch | 0x20);
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) return fail();
        if (i + 1 >= text.size() || text[i + 1] < '0' || text[i + 1] > '9') return fail();
        if (lower < 'a' || lower > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return fail();
        list.AddUnique(SquareOf(unsigned(lower - 'a'), unsigned(text[i + 1] - '1')));
        i += 2;
    }
    return list;
}

bool CanBlackCaptureFromSquares(const TChessboard& board, uint8_t square, const TSquareList& squares) {
    uint8_t list[32];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(square), RankOf(square), list);
    // Entries of 64 or more are not plain squares and are skipped, so those men do not count as
    // able to capture.
    for (uint8_t i = 0; i < n; ++i)
        if (list[i] < 64 && squares.Contains(list[i])) return true;
    return false;
}
