// The position record: validation and its texts, derived fields, mirrors,
// piece placement, lists and scope guards, geometry tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board/chess_exception.h"
#include "board/position.h"
#include "board/fen_setup.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"

namespace {

// Checks the position record TChessboard: what validation accepts, throws and derives, and how
// counts, tracked squares and king data follow when pieces are set, lifted or moved for a while.
// Most boards are built by Place, which only calls SetPiece, or from a FEN; derived data is then
// refreshed by ValidatePosition or RebuildDerivedFields where a test needs it. Thrown turns an
// exception into its text for comparison. Sq gives the square index, rank * 8 + file, and checks
// nothing. Later tests cover the small lists and the geometry tables against plain calculations.
uint8_t Sq(const char* n) { return SquareOf(unsigned(n[0] - 'a'), unsigned(n[1] - '1')); }

// Places pieces given as "Ke1 Rh1 ke8 pd7" (upper case White) on an empty
// record without rebuilding anything.
void Place(TChessboard& b, const char* pieces) {
    std::string s(pieces);
    // Each piece takes exactly three characters plus a blank, with none needed after the last.
    // "Ke1 ke8" has 7 characters, so i = 0 and 4 run and 8 stops. The additions keep an empty text
    // from wrapping size() below zero.
    for (size_t i = 0; i + 2 < s.size() + 1; i += 4) {
        const uint8_t code = PieceCodeByLetter[static_cast<unsigned char>(s[i])];
        // Pieces go in one by one, so the tracked slots fill in the order of the text and not in
        // board order.
        b.SetPiece(Sq(s.c_str() + i + 1), code);
    }
}

// Runs `f` and returns the text of what it threw (ChessException or the
// narrow string of the letter reader), or "" when nothing was thrown.
std::string Thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const ChessException& e) {
        // Both ways of reading the text must agree, which is checked for every ChessException that
        // passes through here.
        EXPECT_STREQ(e.what(), e.m_sMessage.c_str());
        return e.m_sMessage;
    } catch (const std::string& s) {
        // The letter reader throws a plain std::string, which a handler for std::exception would
        // miss.
        return s;
    }
    return "";
}

}  // namespace

// Every exception text of the position record and the move record, one row
// per case.
TEST(ExceptionTexts, ExactTexts) {
    // Returns a closure instead of validating at once, so that the throw happens inside Thrown.
    // The captured pointer stays valid because the rows pass string literals.
    auto validate = [](const char* pieces) {
        return [pieces] {
            TChessboard b;
            Place(b, pieces);
            b.ValidatePosition(true);
        };
    };
    auto parse = [](const char* text) {
        return [text] {
            TMove m{};
            m.ParseFullDescription(text, true);
        };
    };
    // Some rows also fix the order of the checks: Ph8 stands on a board without kings, yet the
    // pawn text comes first. In "Ke1 re8 kh8 Qa1" the rook hits e1 down the open file and the
    // queen hits h8 along the long diagonal.
    const struct {
        const char* name;
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {"pawn on h8 before missing kings", validate("Ph8"), "Pawns cannot occupy 1st nor 8th line of the chessboard."},
        {"black pawn on a1", validate("Ke1 ke8 pa1"), "Pawns cannot occupy 1st nor 8th line of the chessboard."},
        {"two white kings", validate("Ke1 Kd4 ke8"), "Illegal number of kings."},
        {"no black king", validate("Ke1"), "Illegal number of kings."},
        {"both kings attacked", validate("Ke1 re8 kh8 Qa1"), "Both kings attacked."},
        {"kings side by side", validate("Ke4 ke5"), "Both kings attacked."},
        {"empty move text", parse(""), "Empty string"},
        {"four characters", parse("e2e4"), "Improper string length"},
        {"the pass", parse("-"), "Improper string length"},
        {"rank not a digit", parse("Ke1e2"), "Improper full description of move"},
        {"file beyond h", parse("i2-i4"), "Improper full description of move"},
        {"rank beyond 8", parse("a9-a1"), "Improper full description of move"},
        {"rank 0", parse("e0-e1"), "Improper full description of move"},
        {"unknown promotion letter", parse("e7-e8X"), "Unknown figure letter: X"},
    };
    for (const auto& c : cases) EXPECT_EQ(Thrown(c.action), c.text) << c.name;
    EXPECT_EQ(Thrown([] { throw ChessException("Out of memory."); }), "Out of memory.");
}

TEST(Validation, StandardStartPosition) {
    TChessboard b;
    b.SetStandardStartPosition();
    ASSERT_TRUE(b.ValidatePosition(true));
    const uint8_t expected[10] = {1, 1, 2, 2, 2, 2, 2, 2, 8, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.m_aPieceCounts[i], expected[i]) << i;
    // Tracking holds here because no tracked kind exceeds its slots and each side's bishops stand
    // on different colours.
    EXPECT_TRUE(b.m_bPieceSquaresTracked);
    // A negative checker means that the king is not in check, as real squares start at 0.
    EXPECT_LT(b.m_chWhiteChecker, 0);
    EXPECT_LT(b.m_chBlackChecker, 0);
    // The black king on e8 stands on the edge, so its distance bits are 0.
    EXPECT_EQ(b.m_shBoardFlags & BF_EDGE_DISTANCE, 0);
    EXPECT_EQ(b.m_byWhiteQueenSquare, Sq("d1"));
}

// Tracking is given up when a kind has more men than slots, such as a second queen or a third
// knight, or when two bishops share a colour. On c1 and e3 file plus rank is 2 and 6, both even,
// so they share one; f1 gives 5 and differs from c1.
TEST(Validation, TrackingRules) {
    const struct {
        const char* pieces;
        uint8_t index, count;
        bool tracked;
    } cases[] = {
        {"Ke1 ke8 Bc1 Be3", PC_WB, 2, false},  // same colour
        {"Ke1 ke8 Bc1 Bf1", PC_WB, 2, true},
        {"Ke1 ke8 Nb1 Ng1 Nc3", PC_WN, 3, false},
        {"Ke1 ke8 Qd1 Qd2", PC_WQ, 2, false},
        {"Ke1 ke8 Ra1 Rh1", PC_WR, 2, true},
    };
    for (const auto& c : cases) {
        TChessboard b;
        Place(b, c.pieces);
        ASSERT_TRUE(b.RebuildDerivedFields(true)) << c.pieces;
        // The counts stay exact even where tracking is off: three knights are counted as 3.
        EXPECT_EQ(b.m_aPieceCounts[c.index], c.count) << c.pieces;
        EXPECT_EQ(b.m_bPieceSquaresTracked, c.tracked) << c.pieces;
    }
}

TEST(Validation, CheckStatesAndSearchState) {
    TChessboard b;
    Place(b, "Ke1 re8 kh8");
    // Nonzero values make it visible whether validation clears the search state: false keeps the
    // heuristics, true resets them along with the search flags.
    b.m_nHeuristics = 0x1234;
    b.m_shSearchFlags = 0x10;
    ASSERT_TRUE(b.ValidatePosition(false));
    EXPECT_EQ(b.m_chWhiteChecker, Sq("e8"));
    EXPECT_EQ(b.m_nHeuristics, 0x1234u);
    ASSERT_TRUE(b.ValidatePosition(true));
    EXPECT_EQ(b.m_nHeuristics, 0u);
    EXPECT_EQ(b.m_shSearchFlags, 0);

    TChessboard d;  // double check
    Place(d, "Ke1 re8 nd3 kh8");
    ASSERT_TRUE(d.ValidatePosition(true));
    // Rook e8 and knight d3 both give check; one field cannot name two squares, so it holds
    // SEVERAL_SQUARES.
    EXPECT_EQ(d.m_chWhiteChecker, SEVERAL_SQUARES);
    EXPECT_TRUE(d.RebuildDerivedFields(true));
}

TEST(AttackerLists, KingCountsButIsNotListed) {
    TChessboard b;
    Place(b, "Ke4 ke8 Ra5");
    // Each listed attacker takes two bytes, file then rank, so 32 bytes hold 16 attackers.
    uint8_t pairs[32];
    uint64_t count = 0;
    // The king on e4 and the rook on a5 both reach d5, so the result is SEVERAL_SQUARES although
    // the list gets the rook alone.
    EXPECT_EQ(b.ListWhiteAttackersOfSquare(FileOf(Sq("d5")), RankOf(Sq("d5")), pairs, &count), SEVERAL_SQUARES);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(SquareOf(pairs[0], pairs[1]), Sq("a5"));
    // Side by side kings: each side's result is the other king, no pairs.
    TChessboard k;
    Place(k, "Ke4 ke5");
    count = 0;
    // File 4 and rank 4 count from zero and mean e5. With a single attacker the result is its
    // square, even when that is the king left out of the list.
    EXPECT_EQ(k.ListWhiteAttackersOfSquare(4, 4, pairs, &count), Sq("e4"));
    EXPECT_EQ(count, 0u);
    // Callers that need only the result pass null for the list and its count.
    EXPECT_EQ(k.ListBlackAttackersOfSquare(4, 3, nullptr, nullptr), Sq("e5"));
}

TEST(Mirrors, ColourSwapTwiceIsIdentityAndSwapsColours) {
    TChessboard b;
    SetUpFromFenBoard(b, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w");
    uint8_t before[64];
    std::memcpy(before, b.m_aBoard, 64);
    b.MirrorWithColoursSwapped();
    EXPECT_EQ(b.m_aBoard[Sq("e8")], BLACK_KING);
    EXPECT_EQ(b.m_aBoard[Sq("e1")], WHITE_KING);
    // The kings on e1 and e8 look the same before and after, so this square proves the swap: f6
    // held a black knight. The rank is flipped and the file kept, which takes f3 = 21 to f6 = 45.
    EXPECT_EQ(b.m_aBoard[Sq("f6")], BLACK_QUEEN);  // white queen f3 -> black queen f6
    b.MirrorWithColoursSwapped();
    EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0);
}

TEST(SetPiece, ThirdRookAndEdgeBits) {
    TChessboard b;
    Place(b, "Ra1 Rh1 Rd4");
    EXPECT_EQ(b.m_aPieceCounts[PC_WR], 3);
    EXPECT_EQ(b.m_aWhiteRookSquares[0], Sq("a1"));
    EXPECT_EQ(b.m_aWhiteRookSquares[1], Sq("h1"));
    // The third rook raises the count but gets no slot, and the flag stays on. After SetPiece
    // alone, the flag therefore does not promise a slot for each counted man.
    EXPECT_TRUE(b.m_bPieceSquaresTracked);
    b.SetPiece(Sq("d5"), BLACK_KING);
    // The distance is stored above the three lowest bits. From d5 the a-file and the eighth rank
    // are both 3 steps away, which is the nearest edge.
    EXPECT_EQ((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3, 3);
    // The black king on d5 is not removed first; the distance follows the king set last.
    b.SetPiece(Sq("a4"), BLACK_KING);
    EXPECT_EQ((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3, 0);
    EXPECT_EQ(b.m_shBoardFlags & BF_CONSTRUCTED, BF_CONSTRUCTED);
}

// The rebuild of the tracked squares takes the first squares from a1 up,
// writes the second slot only for a count above 1, leaves a kind with count
// 0 alone, and marks an expected piece that is not found with 0xFF.
TEST(RecomputeTrackedPieceSquares, FirstSquaresUpwardSlotsOfAbsentKindsKept) {
    TChessboard b;
    Place(b, "Ke1 ke8 Qd1 Qd8 Ra8 Rh1 Nb1");
    b.m_bPieceSquaresTracked = false;
    // 0xEE is neither a square nor NO_SQUARE, so a slot still holding it was not written.
    b.m_byWhiteQueenSquare = 0xEE;
    for (uint8_t* pair : {b.m_aWhiteRookSquares, b.m_aWhiteBishopSquares, b.m_aWhiteKnightSquares})
        pair[0] = pair[1] = 0xEE;
    b.RecomputeTrackedPieceSquares();
    // The flag goes on although two queens share one slot, a case in which RebuildDerivedFields
    // leaves it off.
    EXPECT_TRUE(b.m_bPieceSquaresTracked);
    EXPECT_EQ(b.m_byWhiteQueenSquare, Sq("d1")) << "the first queen from a1";
    // The text places a8 first, but the scan meets h1 = 7 before a8 = 56.
    EXPECT_EQ(b.m_aWhiteRookSquares[0], Sq("h1"));
    EXPECT_EQ(b.m_aWhiteRookSquares[1], Sq("a8"));
    EXPECT_EQ(b.m_aWhiteBishopSquares[0], 0xEE) << "no bishop counted: slots as they were";
    EXPECT_EQ(b.m_aWhiteBishopSquares[1], 0xEE);
    EXPECT_EQ(b.m_aWhiteKnightSquares[0], Sq("b1"));
    EXPECT_EQ(b.m_aWhiteKnightSquares[1], 0xEE) << "one knight counted: slot 1 as it was";

    // Counts that promise more than the board holds.
    TChessboard c;
    Place(c, "Ke1 ke8 Rh1");
    // The counts are raised by hand: two rooks and a queen are promised while the board holds one
    // rook. The scan trusts the counts for what to expect and the board for where it is.
    c.m_aPieceCounts[PC_WR] = 2;
    c.m_aPieceCounts[PC_WQ] = 1;
    c.RecomputeTrackedPieceSquares();
    EXPECT_EQ(c.m_aWhiteRookSquares[0], Sq("h1"));
    EXPECT_EQ(c.m_aWhiteRookSquares[1], NO_SQUARE);
    EXPECT_EQ(c.m_byWhiteQueenSquare, NO_SQUARE);
}

TEST(LiftedPiece, RestoresCountsAndSlots) {
    TChessboard b;
    Place(b, "Ke1 ke8 Ra1 Rh1");
    ASSERT_TRUE(b.ValidatePosition(true));
    const TChessboard before = b;
    {
        TLiftedPiece lift(b, Sq("a1"));
        EXPECT_EQ(b.m_aBoard[Sq("a1")], 0);
        EXPECT_EQ(b.m_aPieceCounts[PC_WR], 1);
        // With a1 gone, the other rook moves up from slot 1 to slot 0, so putting the piece back
        // must also undo this shift.
        EXPECT_EQ(b.m_aWhiteRookSquares[0], Sq("h1"));
    }
    // Put back exactly: the rook in its old slot, so the record is as before.
    EXPECT_EQ(b.m_aWhiteRookSquares[0], Sq("a1"));
    EXPECT_EQ(b.m_aWhiteRookSquares[1], Sq("h1"));
    // Comparing the whole record also catches a changed field that the checks above do not name.
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
}

TEST(TemporaryPieceMove, PromotionCaptureAndRestore) {
    TChessboard b;
    Place(b, "Ka1 kh8 Pe7 rd8");
    ASSERT_TRUE(b.ValidatePosition(true));
    uint8_t before[64];
    std::memcpy(before, b.m_aBoard, 64);
    {
        // A pawn reaching the last rank with promotion 0 becomes a queen. The capture and
        // promotion change three counts: black rooks and white pawns drop to 0, white queens rise
        // to 1.
        TTemporaryPieceMove move(b, Sq("e7"), Sq("d8"), 0);
        EXPECT_EQ(b.m_aBoard[Sq("d8")], WHITE_QUEEN);
        EXPECT_EQ(b.m_aPieceCounts[PC_BR], 0);
        EXPECT_EQ(b.m_aPieceCounts[PC_WP], 0);
        EXPECT_EQ(b.m_aPieceCounts[PC_WQ], 1);
    }
    EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0);
    EXPECT_EQ(b.m_aPieceCounts[PC_BR], 1);
    EXPECT_EQ(b.m_aPieceCounts[PC_WP], 1);
    EXPECT_EQ(b.m_aPieceCounts[PC_WQ], 0);
    {
        // A king's square is kept apart from the piece slots, so its move and return are checked
        // separately.
        TTemporaryPieceMove king(b, Sq("a1"), Sq("b2"), 0);
        EXPECT_EQ(b.WhiteKingSquare(), Sq("b2"));
    }
    EXPECT_EQ(b.WhiteKingSquare(), Sq("a1"));
    // Black: b2xa1 as a knight takes a white knight; a king takes a rook.
    TChessboard w;
    Place(w, "Kh1 kh8 pb2 Na1 Rg8");
    ASSERT_TRUE(w.ValidatePosition(true));
    const TChessboard start = w;
    {
        // The guard does not ask whether a move is legal: the rook on g8 attacks the black king
        // while the pawn captures on a1.
        TTemporaryPieceMove move(w, Sq("b2"), Sq("a1"), KIND_KNIGHT);
        EXPECT_EQ(w.m_aBoard[Sq("a1")], BLACK_KNIGHT);
        EXPECT_EQ(w.m_aPieceCounts[PC_WN], 0);
        EXPECT_EQ(w.m_aPieceCounts[PC_BP], 0);
        EXPECT_EQ(w.m_aPieceCounts[PC_BN], 1);
    }
    {
        TTemporaryPieceMove king(w, Sq("h8"), Sq("g8"), 0);
        EXPECT_EQ(w.m_aBoard[Sq("g8")], BLACK_KING);
        EXPECT_EQ(w.m_aPieceCounts[PC_WR], 0);
        EXPECT_EQ(w.BlackKingSquare(), Sq("g8"));
    }
    // Both scopes have ended, so the record must equal its copy from before the first move.
    EXPECT_EQ(std::memcmp(&start, &w, sizeof w), 0);
}

TEST(SquareLists, AddUniqueMergeAndMoveList) {
    TSmallSquareList a{}, c{};
    a.Clear();
    c.Clear();
    EXPECT_EQ(*a.AddUnique(5), 5);
    // Adding a square already present returns its existing entry and leaves the count alone.
    EXPECT_EQ(a.AddUnique(5), &a.m_aSquares[0]);
    a.AddUnique(9);
    c.AddUnique(9);
    c.AddUnique(12);
    // The 9 is in both lists, so 5, 9 joined with 9, 12 gives 5, 9, 12.
    a.Merge(c);
    EXPECT_EQ(a.m_byCount, 3);
    EXPECT_TRUE(a.Contains(12));
    TSmallSquareList empty{};
    empty.Merge(c);
    EXPECT_EQ(empty.m_byCount, 2);
    // Merged in order behind what is there; into an empty list the other
    // list is copied whole, a repeated square included.
    TSmallSquareList d5{}, more{}, twice{}, none{};
    d5.AddUnique(Sq("d5"));
    more.AddUnique(Sq("e4"));
    more.AddUnique(Sq("d5"));
    d5.Merge(more);
    ASSERT_EQ(d5.m_byCount, 2);
    EXPECT_EQ(d5.m_aSquares[0], Sq("d5"));
    EXPECT_EQ(d5.m_aSquares[1], Sq("e4"));
    // The squares are written directly because AddUnique would refuse the repeat.
    twice.m_aSquares[0] = twice.m_aSquares[1] = Sq("d5");
    twice.m_byCount = 2;
    none.Merge(twice);
    EXPECT_EQ(none.m_byCount, 2);

    TMoveList list;
    list.m_bUnique = true;
    list.Push(TMove{Sq("e7"), Sq("e8"), KIND_QUEEN, 5});
    // Push compares as IsSameMove does here, so this one is dropped. The knight promotion below is
    // a different move, which leaves two.
    list.Push(TMove{Sq("e7"), Sq("e8"), KIND_QUEEN | 0x80, 9});  // same move, other flags and score
    list.Push(TMove{Sq("e7"), Sq("e8"), KIND_KNIGHT, 0});
    EXPECT_EQ(list.size(), 2u);
    TMoveList copy;
    copy.Assign(list);
    EXPECT_TRUE(copy.m_bUnique);
    EXPECT_EQ(copy.size(), 2u);
}

TEST(Geometry, LineSquareTables) {
    // a1 towards c2: a2 (first of its ray), a4, b1 (first), c1, d1, b2 (first), c3.
    const uint16_t entry = LineSquareTable[Sq("c2") * 64 + Sq("a1")];
    ASSERT_NE(entry, 0xFFFF);
    EXPECT_EQ(entry & 0x8000, 0);
    // The top bit of the entry is a flag and the other 15 bits are an offset. The byte there is
    // the length, followed by that many squares.
    const uint8_t* list = LineSquareLists + (entry & 0x7FFF);
    std::string got;
    for (int i = 1; i <= list[0]; ++i) {
        // Bit 0x40 marks the first listed square of a ray; it must be masked off before the rank
        // is read.
        const uint8_t s = list[i];
        got += std::string(s & 0x40 ? "*" : "") + char('a' + (s & 7)) + char('1' + ((s & 0x3F) >> 3)) + " ";
    }
    EXPECT_EQ(got, "*a2 a4 *b1 c1 d1 *b2 c3 ");
    const uint16_t aligned = LineSquareTable[Sq("e8") * 64 + Sq("e1")];
    // The top bit marks a pair that is already in line, and its list here is empty.
    EXPECT_NE(aligned & 0x8000, 0);
    EXPECT_EQ(LineSquareLists[aligned & 0x7FFF], 0);
    // 0xFFFF means no entry. It also has the top bit set, so it must be tested before the flag or
    // the offset is used.
    EXPECT_EQ(LineSquareTable[Sq("e2") * 64 + Sq("e1")], 0xFFFF);
    // Every list stays within the table and holds at most 12 squares; the
    // last one ends exactly at the table's size.
    unsigned maxEnd = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        if (LineSquareTable[i] == 0xFFFF) continue;
        const unsigned off = LineSquareTable[i] & 0x7FFF;
        EXPECT_LE(LineSquareLists[off], 12);
        // A list ends after its length byte and its squares, hence the extra 1.
        maxEnd = std::max(maxEnd, off + 1 + LineSquareLists[off]);
    }
    EXPECT_EQ(maxEnd, LINE_SQUARE_LISTS_SIZE);
}

// Every square's row holds exactly the knight jumps that stay on the board,
// ascending, padded with the last one; squares of one class share them.
TEST(Geometry, KnightRowsMatchTheBoard) {
    const int offsets[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    for (int s = 0; s < 64; ++s) {
        std::vector<int> jumps;
        for (const int o : offsets) {
            const int t = s + o;
            // The distance test drops jumps that wrap round the board edge: h1 + 10 = 17 is b3,
            // with 6 files and 2 ranks of difference, a sum of 8 and not 3.
            if (t >= 0 && t < 64 && std::abs((t & 7) - (s & 7)) + std::abs((t >> 3) - (s >> 3)) == 3) jumps.push_back(o);
        }
        const uint8_t cls = KnightJumpRowIndex[s];
        // An assertion that stops the test, since the class indexes the tables below.
        ASSERT_LT(cls, 25) << s;
        EXPECT_EQ(KnightJumpCounts[cls], jumps.size()) << s;
        // Past the last real jump the expected entry stays the last one. Each square has at least
        // two jumps, so size() - 1 cannot wrap.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(KnightJumpRows[cls][i], jumps[std::min<size_t>(size_t(i), jumps.size() - 1)]) << s << " " << i;
    }
}

TEST(Geometry, KnightRowsAndBetween) {
    const uint8_t a1 = KnightJumpRowIndex[0];
    EXPECT_EQ(a1, 19);
    EXPECT_EQ(KnightJumpCounts[a1], 2);
    // From a1 the jumps are 10 to c2 and 17 to b3; the remaining seven entries, the real one
    // included, are 17.
    EXPECT_EQ(KnightJumpRows[a1][0], 10);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(KnightJumpRows[a1][i], 17);
    EXPECT_EQ(KnightJumpCounts[0], 8);
    EXPECT_TRUE(IsSquareBetween(Sq("d4"), Sq("a4"), Sq("h4")));
    EXPECT_TRUE(IsSquareBetween(Sq("c3"), Sq("a1"), Sq("e5")));
    // The end squares do not count as between. The next cases fail because a1 and e4 share no line
    // and because equal ends enclose nothing.
    EXPECT_FALSE(IsSquareBetween(Sq("a4"), Sq("a4"), Sq("h4")));
    EXPECT_FALSE(IsSquareBetween(Sq("c3"), Sq("a1"), Sq("e4")));
    EXPECT_FALSE(IsSquareBetween(Sq("c3"), Sq("e5"), Sq("e5")));
}

TEST(BishopColours, SameColourBothColoursAndLoneMinor) {
    TChessboard b;
    SetUpFromFenBoard(b, "4k3/8/8/8/8/8/8/2B1KB2 w");
    EXPECT_FALSE(b.AreWhiteBishopsOnSameColour());
    EXPECT_TRUE(b.HasWhiteBishopsOnBothColours());

    TChessboard battery;
    SetUpFromFenBoard(battery, "4k3/8/8/8/4B3/8/8/K3R3 w");
    uint8_t square = 0;
    // The bishop on e4 masks the rook's line from e1 to the king on e8, so it is not lifted and
    // the result is 0.
    EXPECT_EQ(battery.LiftSingleWhiteMinorPiece(&square), 0);
    TChessboard lone;
    SetUpFromFenBoard(lone, "4k3/8/8/8/4B3/8/8/K7 w");
    // Lifting returns the piece code, writes its square through the pointer and lowers the count.
    EXPECT_EQ(lone.LiftSingleWhiteMinorPiece(&square), WHITE_BISHOP);
    EXPECT_EQ(square, Sq("e4"));
    EXPECT_EQ(lone.m_aPieceCounts[PC_WB], 0);
    TChessboard knight;
    SetUpFromFenBoard(knight, "7k/8/8/8/3N4/8/1Q6/K7 w");
    EXPECT_EQ(knight.LiftSingleWhiteMinorPiece(&square), 0);

    // Bishops of one colour; the scan when the squares are not tracked.
    TChessboard light;
    SetUpFromFenBoard(light, "4k3/8/8/8/8/8/8/1B1BK3 w");
    EXPECT_TRUE(light.AreWhiteBishopsOnSameColour());
    EXPECT_FALSE(light.HasWhiteBishopsOnBothColours());
    TChessboard scanned;
    SetUpFromFenBoard(scanned, "4k3/8/8/8/8/8/8/1B1BK1B1 w");
    // Turning the flag off forces the scan of the board.
    scanned.m_bPieceSquaresTracked = false;
    EXPECT_TRUE(scanned.HasWhiteBishopsOnBothColours()) << "g1 against b1, found by the scan";
    EXPECT_TRUE(scanned.AreWhiteBishopsOnSameColour()) << "only the first two count: b1 and d1";

    // When the piece stays and when it is taken off.
    const struct {
        const char* name;
        const char* fen;
        uint8_t code;
        const char* square;
    } lifts[] = {
        {"a bishop on the king's diagonal has no battery line", "7k/8/8/8/3B4/8/1Q6/K7 w", WHITE_BISHOP, "d4"},
        {"a black rook behind the bishop", "4k3/8/8/8/4B3/8/8/K3r3 w", WHITE_BISHOP, "e4"},
        {"a man between the knight and the king", "7k/6p1/8/8/3N4/8/1Q6/K7 w", WHITE_KNIGHT, "d4"},
        {"a white rook behind a knight on the diagonal does not fit it", "7k/8/8/8/3N4/8/1R6/K7 w", WHITE_KNIGHT, "d4"},
        {"a rook behind a knight on the file", "4k3/8/8/8/4N3/8/8/K3R3 w", 0, ""},
        {"two minor pieces", "4k3/8/8/8/4N3/8/8/K3B3 w", 0, ""},
    };
    for (const auto& c : lifts) {
        TChessboard b;
        SetUpFromFenBoard(b, c.fen);
        uint8_t at = 0xEE;
        EXPECT_EQ(b.LiftSingleWhiteMinorPiece(&at), c.code) << c.name;
        // Where the piece stays there is no square to compare.
        if (!c.code) continue;
        EXPECT_EQ(at, Sq(c.square)) << c.name;
        EXPECT_EQ(b.m_aBoard[at], 0) << c.name;
    }
}
