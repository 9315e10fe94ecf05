// Position tests against brute-force oracles on the rules core: play the
// moves and look. Capture rules, white pawn captures, the black king's
// flight squares, the compact position id, castling values and en-passant
// chances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "board/chessboard_id.h"
#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo) &&
           b.m_aBoard[m.m_byTo] == 0;
}

// Square of the man an en-passant capture takes.
uint8_t EnPassantVictim(const TMove& m) { return SquareOf(FileOf(m.m_byTo), RankOf(m.m_byFrom)); }

// The side to move takes on t by some legal move (en passant included).
bool CanTakeByLegalMove(TChessboard& b, int t) {
    for (const TMove& m : LegalMoves(b))
        if (m.m_byTo == t || (IsEnPassant(b, m) && EnPassantVictim(m) == t)) return true;
    return false;
}

TEST(CaptureRulesOracle, RulesMatchTheLegalCaptures) {
    ForEachOracleNode([](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        const uint8_t enemy = white ? COLOUR_BLACK : COLOUR_WHITE;
        for (int t = 0; t < 64; ++t) {
            if (!(b.m_aBoard[t] & enemy) || (b.m_aBoard[t] & KIND_MASK) == KIND_KING) continue;
            const uint8_t f = FileOf(t), r = RankOf(t);
            const TChessboard before = b;
            const bool legal = CanTakeByLegalMove(b, t);
            SCOPED_TRACE(NodeText(b) + " target " + std::to_string(t));
            if (white) {
                ASSERT_EQ(CanWhiteCaptureOnSquare(b, f, r), legal);
            } else {
                // Black's king is not lifted for its first test, White's is;
                // in a legal position no white slider can reach t through an
                // unchecked black king, so both rules meet the legal moves.
                ASSERT_EQ(CanBlackCaptureOnSquare(b, f, r), legal);
            }
            ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        }
    });
}

// After a white trial move, the black rule on the position the move makes.
TEST(CaptureRulesOracle, BlackRuleAfterAWhiteTrialMoveMatchesTheMadeMove) {
    ForEachOracleNode([](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        for (const TMove& m : LegalMoves(b)) {
            TChessboard* child = PrepareChild(b);
            ASSERT_NE(child, nullptr);
            TMove made = m;
            if (MakeWhiteMoveForGui(*child, made) == MOVE_REFUSED) continue;
            const TChessboard before = b;
            const uint8_t t = m.m_byTo;
            // Compare with the rule on the made position (its last move is the
            // trial move there, so only its en-passant step can differ: the
            // trial keeps the old last move).
            const bool expected = CanBlackCaptureOnSquare(*child, FileOf(t), RankOf(t));
            const bool doubleStep = (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && m.m_byTo - m.m_byFrom == 16;
            SCOPED_TRACE(NodeText(b) + " move " + m.ToText(b.m_aBoard[m.m_byFrom], false));
            if (!doubleStep) {
                ASSERT_EQ(CanBlackCaptureOnSquareAfterWhiteMove(b, t, m), expected);
            }
            ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        }
    });
}

TEST(WhitePawnCapturesOracle, MatchTheLegalPawnCaptures) {
    ForEachOracleNode([](TChessboard& b) {
        if (!b.IsWhiteToMove() || b.m_chWhiteChecker >= 0) return;
        std::set<std::pair<int, int>> pawnCaptures;  // (to, from)
        for (const TMove& m : LegalMoves(b))
            if (b.m_aBoard[m.m_byFrom] == WHITE_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo) && !IsEnPassant(b, m))
                pawnCaptures.insert({m.m_byTo, m.m_byFrom});
        for (int t = 16; t < 64; ++t) {
            if (!(b.m_aBoard[t] & COLOUR_BLACK)) continue;
            std::vector<int> froms;
            for (const auto& [to, from] : pawnCaptures)
                if (to == t) froms.push_back(from);
            const uint8_t expected = froms.empty() ? NO_SQUARE : froms.size() == 2 ? SEVERAL_SQUARES : uint8_t(froms[0]);
            SCOPED_TRACE(NodeText(b) + " target " + std::to_string(t));
            ASSERT_EQ(FindWhitePawnCapturingOnSquare(b, int8_t(FileOf(t)), int8_t(RankOf(t))), expected);
            ASSERT_EQ(IsSquareCapturableByWhitePawn(b, int8_t(FileOf(t)), int8_t(RankOf(t))), !froms.empty());
        }
    });
}

// Neighbours of the black king free of black men and not attacked by White
// (brute force), with the king on its square or lifted.
uint8_t BruteFlights(const TChessboard& b, bool lifted) {
    TChessboard copy = b;
    if (lifted) copy.m_aBoard[b.BlackKingSquare()] = 0;
    uint8_t n = 0;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            if (!(copy.m_aBoard[r * 8 + f] & COLOUR_BLACK) && !BruteIsAttacked(copy, true, r * 8 + f)) ++n;
        }
    return n;
}

// The black king's legal steps (Black to move): the lifted count, played.
uint8_t LegalKingSteps(TChessboard& b) {
    std::set<int> to;
    const uint8_t k = b.BlackKingSquare();
    for (const TMove& m : LegalMoves(b))
        if (m.m_byFrom == k && KingDistance(k, m.m_byTo) == 1) to.insert(m.m_byTo);
    return static_cast<uint8_t>(to.size());
}

TEST(KingFlightOracle, CountsAndListMatchTheOracles) {
    ForEachOracleNode([](TChessboard& b) {
        SCOPED_TRACE(NodeText(b));
        const uint8_t n = CountBlackKingFlightSquares(b);
        ASSERT_EQ(n, BruteFlights(b, false));
        ASSERT_EQ(ListBlackKingFlightSquares(b), n);
        // Listed squares: neighbours in the walk order (file outer, rank inner).
        const uint8_t* listed = b.m_pSearchContext->m_aBlackKingFlightSquares;
        for (int i = 0; i + 1 < n; ++i) {
            const int a = listed[i], c = listed[i + 1];
            ASSERT_TRUE((a & 7) < (c & 7) || ((a & 7) == (c & 7) && (a >> 3) < (c >> 3)));
        }
        const uint8_t k = b.BlackKingSquare();
        b.m_aBoard[k] = 0;
        const uint8_t lifted = CountBlackKingFlightSquares(b);
        b.m_aBoard[k] = BLACK_KING;
        ASSERT_EQ(lifted, BruteFlights(b, true));
        if (!b.IsWhiteToMove()) {
            ASSERT_EQ(lifted, LegalKingSteps(b));
        }
    });
}

TEST(KingFlightOracle, AfterMoveAndAfterEveryReplyMatchTheMadePositions) {
    ForEachOracleNode([](TChessboard& b) {
        SCOPED_TRACE(NodeText(b));
        const TChessboard before = b;
        if (b.IsWhiteToMove()) {
            for (const TMove& m : LegalMoves(b)) {
                const uint8_t got = CountBlackKingFlightsAfterMove(b, m);
                TChessboard* child = PrepareChild(b);
                TMove made = m;
                ASSERT_NE(MakeWhiteMoveForGui(*child, made), MOVE_REFUSED);
                ASSERT_EQ(got, LegalKingSteps(*child)) << m.ToText(b.m_aBoard[m.m_byFrom], false);
            }
        } else {
            uint8_t best = 0;
            bool escape = false;
            for (const TMove& m : LegalMoves(b)) {
                TChessboard* child = PrepareChild(b);
                TMove made = m;
                const uint8_t r = MakeBlackMove(*child, made, false);
                if (r == MOVE_REFUSED) continue;
                if (int8_t(r) < 0) escape = true;
                best = std::max(best, BruteFlights(*child, true));
            }
            ASSERT_EQ(MaxBlackKingFlightsAfterBlackReply(b), escape ? 9 : best);
        }
        ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    });
}

// The leaf mate test of every search: Black in check escapes exactly when it
// has a legal move. Checked on the walk's positions with Black in check and
// on every position a White check leads to from a walk position, which
// brings in discovered, double and en-passant-answerable checks.
TEST(CheckEscapeOracle, AnEscapeExactlyWhenBlackHasALegalMove) {
    size_t checks = 0, mates = 0;
    const auto compare = [&](TChessboard& b) {
        if (b.IsWhiteToMove() || b.m_chBlackChecker < 0) return;
        SCOPED_TRACE(NodeText(b));
        const TChessboard before = b;
        const bool legal = !LegalMoves(b).empty();
        ASSERT_EQ(b.CanBlackEscapeCheck(), legal);
        ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0) << "the king is put back";
        ++checks;
        if (!legal) ++mates;
    };
    ForEachOracleNode([&](TChessboard& b) {
        compare(b);
        if (!b.IsWhiteToMove()) return;
        for (const TMove& m : LegalMoves(b)) {
            TChessboard* child = PrepareChild(b);
            TMove made = m;
            if (MakeWhiteMove(*child, made) == MOVE_REFUSED || child->m_chBlackChecker < 0) continue;
            compare(*child);
        }
    });
    // The walk reaches enough of both answers to mean something.
    EXPECT_GT(checks, 1000u);
    EXPECT_GT(mates, 10u);
}

TEST(ChessboardIdOracle, EncodeTextReadBackDecodeGivesTheSameSquares) {
    ForEachOracleNode([](TChessboard& b) {
        TChessboardId id;
        id.Encode(b.m_aBoard);
        int men = 0;
        for (const uint8_t c : b.m_aBoard) men += c != 0;
        ASSERT_EQ(id.m_shBits, 64 + 4 * men);
        const std::string text = id.ToAlphanum6();
        ASSERT_EQ(text.size(), size_t((id.m_shBits + 5) / 6));
        TChessboardId back;
        ASSERT_TRUE(back.FromAlphanum6(text.c_str()));
        uint8_t squares[64];
        back.Decode(squares);
        ASSERT_EQ(std::memcmp(squares, b.m_aBoard, 64), 0) << text;
        ASSERT_EQ(back.ToAlphanum6(), text);
    });
}

// Castling rights as the line tells them: king and rook at home at the
// root and no move of the line left or reached either square.
uint8_t LineCastlingValue(const TChessboard& b, bool white) {
    const int home = white ? 0 : 56;
    const uint8_t king = white ? WHITE_KING : BLACK_KING, rook = white ? WHITE_ROOK : BLACK_ROOK;
    const TChessboard* root = &b;
    std::set<int> touched;
    for (const TChessboard* p = &b; p->m_pParent; p = p->m_pParent) {
        touched.insert(p->m_LastMove.m_byFrom);
        touched.insert(p->m_LastMove.m_byTo);
        root = p->m_pParent;
    }
    if (b.m_pSearchContext && b.m_pSearchContext->m_pLineRootBoard) root = b.m_pSearchContext->m_pLineRootBoard;
    if (root->m_aBoard[home + 4] != king || touched.count(home + 4)) return 0;
    auto right = [&](int sq) { return root->m_aBoard[sq] == rook && !touched.count(sq); };
    return static_cast<uint8_t>(2 * right(home) + right(home + 7));
}

TEST(CastlingRightsOracle, ValuesAndEnPassantMatchTheLineAndTheGenerator) {
    for (int i = 0; i < 6; ++i) {
        // Only the perft trees: their roots are real line roots.
        TestBoard root(PERFT_CASES[i].fen);
        ForEachTreeNode(root.board, kOracleTreeDepth, [](TChessboard& b) {
            SCOPED_TRACE(NodeText(b));
            const uint8_t w = b.GetWhiteCastlingValue(), bl = b.GetBlackCastlingValue();
            ASSERT_EQ(w, LineCastlingValue(b, true));
            ASSERT_EQ(bl, LineCastlingValue(b, false));
            // A castling move the generator offers needs the right.
            for (const TMove& m : LegalMoves(b)) {
                if ((b.m_aBoard[m.m_byFrom] & KIND_MASK) != KIND_KING || KingDistance(m.m_byFrom, m.m_byTo) != 2) continue;
                const uint8_t value = b.IsWhiteToMove() ? w : bl;
                ASSERT_TRUE(value & (FileOf(m.m_byTo) == 2 ? 2 : 1));
            }
            // Out of check, the en-passant chance is exactly a pseudo-legal
            // en-passant capture of the pawn generator (pins are not asked).
            const bool inCheck = b.IsWhiteToMove() ? b.m_chWhiteChecker >= 0 : b.m_chBlackChecker >= 0;
            if (w || bl || !b.m_pParent || inCheck) return;
            bool pseudo = false;
            const uint8_t own = b.IsWhiteToMove() ? WHITE_PAWN : BLACK_PAWN;
            for (int s = 0; s < 64; ++s) {
                if (b.m_aBoard[s] != own) continue;
                TMove moves[16];
                const uint8_t n = b.IsWhiteToMove() ? b.GenerateWhitePawnMoves(FileOf(s), RankOf(s), moves)
                                                    : b.GenerateBlackPawnMoves(FileOf(s), RankOf(s), moves);
                for (int k = 0; k < n; ++k) pseudo = pseudo || IsEnPassant(b, moves[k]);
            }
            ASSERT_EQ(b.HasNoCastlingOrEnPassantRights(), !pseudo);
        });
    }
}

// A clear line between two squares (brute force).
bool ClearLine(const TChessboard& b, int a, int c) {
    if (a == c || !AreSquaresAligned(uint8_t(a), uint8_t(c))) return false;
    return [&] {
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] && IsSquareBetween(uint8_t(s), uint8_t(a), uint8_t(c))) return false;
        return true;
    }();
}

TEST(CheckTestsOracle, WhiteMoveGivesCheckAsTheMadeMoveShows) {
    long queenDiscoveries = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        const TChessboard before = b;
        for (const TMove& m : LegalMoves(b)) {
            TChessboard* child = PrepareChild(b);
            TMove made = m;
            ASSERT_NE(MakeWhiteMoveForGui(*child, made), MOVE_REFUSED);
            bool expected = child->m_chBlackChecker >= 0;
            // The documented deviation: a queen move is not tested for
            // discovery, so only the queen's own check counts.
            if (b.m_aBoard[m.m_byFrom] == WHITE_QUEEN && expected &&
                !ClearLine(*child, m.m_byTo, child->BlackKingSquare())) {
                expected = false;
                ++queenDiscoveries;
            }
            SCOPED_TRACE(NodeText(b) + " move " + m.ToText(b.m_aBoard[m.m_byFrom], false));
            ASSERT_EQ(b.DoesWhiteMoveGiveCheck(m), expected);
            ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        }
    });
    (void)queenDiscoveries;
}

TEST(CheckTestsOracle, QueenCheckingSquaresMatchTheLegalQueenMoves) {
    ForEachOracleNode([](TChessboard& b) {
        if (!b.IsWhiteToMove() || b.m_chWhiteChecker >= 0) return;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] != WHITE_QUEEN) continue;
            bool expected = false;
            for (const TMove& m : legal) {
                if (m.m_byFrom != s) continue;
                TChessboard* child = PrepareChild(b);
                TMove made = m;
                ASSERT_NE(MakeWhiteMoveForGui(*child, made), MOVE_REFUSED);
                expected = expected || ClearLine(*child, m.m_byTo, child->BlackKingSquare());
            }
            SCOPED_TRACE(NodeText(b) + " queen " + std::to_string(s));
            ASSERT_EQ(b.CanWhiteQueenCheckFromSquare(uint8_t(s)), expected);
        }
    });
}

// En passant uncovering a line: the made capture shows a check by another
// piece than the capturing pawn. The last test of the rule (a diagonal
// through the taken pawn) does not look between the king and that pawn, so
// a true answer may also come from a blocked diagonal; that case is
// compared with the diagonal's first piece only.
TEST(CheckTestsOracle, EnPassantUncoveredChecksMatchTheMadeCaptures) {
    ForEachOracleNode([](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        for (const TMove& m : LegalMoves(b)) {
            if (!IsEnPassant(b, m)) continue;
            TChessboard* child = PrepareChild(b);
            TMove made = m;
            ASSERT_NE(white ? MakeWhiteMoveForGui(*child, made) : MakeBlackMoveForGui(*child, made, true), MOVE_REFUSED);
            // The enemy king attacked by a piece other than the pawn that took.
            TChessboard without = *child;
            without.m_aBoard[m.m_byTo] = 0;
            const uint8_t king = white ? child->BlackKingSquare() : child->WhiteKingSquare();
            const bool uncovered = BruteIsAttacked(without, white, king);
            const bool got = white ? b.DoesWhiteEnPassantUncoverCheck(FileOf(m.m_byFrom), RankOf(m.m_byFrom))
                                   : b.DoesBlackEnPassantUncoverCheck(FileOf(m.m_byFrom), RankOf(m.m_byFrom));
            SCOPED_TRACE(NodeText(b) + " move " + m.ToText(b.m_aBoard[m.m_byFrom], true));
            if (uncovered) {
                ASSERT_TRUE(got);
            } else if (got) {
                const int c = b.m_LastMove.m_byTo;
                ASSERT_TRUE(AreSquaresAligned(uint8_t(c), king) && !ClearLine(b, c, king));
            }
        }
    });
}

TEST(IncrementalGenerationOracle, PiecesInTurnConcatenateToTheFullList) {
    ForEachOracleNode([](TChessboard& b) {
        SCOPED_TRACE(NodeText(b));
        if (b.IsWhiteToMove()) {
            std::vector<TMove> full, pieces;
            TMove buffer[256];
            if (b.m_chWhiteChecker >= 0) {
                const uint8_t n = b.GenerateWhiteCheckEvasions(buffer);
                full.assign(buffer, buffer + n);
            } else {
                for (int s = 0; s < 64; ++s)
                    if (b.m_aBoard[s] & COLOUR_WHITE) {
                        const uint8_t n = b.GenerateWhitePieceMoves(uint8_t(s), buffer);
                        full.insert(full.end(), buffer, buffer + n);
                    }
            }
            uint8_t count = 0, cursor = 0;
            int calls = 0;
            while (true) {
                const bool more = GenerateNextWhitePieceMoves(b, buffer, count, cursor);
                if (more || b.m_chWhiteChecker >= 0) pieces.insert(pieces.end(), buffer, buffer + count);
                if (!more) break;
                ASSERT_LT(++calls, 64);
            }
            ASSERT_EQ(MovesAsText(pieces.data(), unsigned(pieces.size()), false),
                      MovesAsText(full.data(), unsigned(full.size()), false));
        } else {
            TMove buffer[256];
            const uint8_t n = GenerateLegalBlackMoves(b, buffer);
            const std::vector<TMove> legal = LegalMoves(b);
            ASSERT_EQ(MovesAsText(buffer, n), MovesAsText(legal.data(), unsigned(legal.size())));
        }
    });
}

TEST(SquareAttackedOracle, AttackTestsMatchTheMovementPatterns) {
    ForEachOracleNode([](TChessboard& b) {
        TChessboard kingAsBlocker = b;
        kingAsBlocker.m_aBoard[b.BlackKingSquare()] = WHITE_PAWN;
        for (int s = 0; s < 64; ++s) {
            const uint8_t f = FileOf(s), r = RankOf(s);
            SCOPED_TRACE(NodeText(b) + " square " + std::to_string(s));
            const bool white = BruteIsAttacked(b, true, s), black = BruteIsAttacked(b, false, s);
            ASSERT_EQ(b.IsSquareAttackedByWhite(f, r), white);
            ASSERT_EQ(b.IsSquareAttackedByWhiteScan(f, r), white);
            ASSERT_EQ(b.IsSquareAttackedByBlack(f, r), black);
            // Without the black king's own attack (its square still blocks).
            const bool exceptKing = BruteIsAttacked(kingAsBlocker, false, s);
            ASSERT_EQ(b.IsSquareAttackedByBlackExceptKing(f, r), exceptKing);
        }
    });
}

}  // namespace
