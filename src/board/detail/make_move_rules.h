#pragma once
// The rule steps of making a move: play it on a copy of the position (set up
// as a child of the position before), keep every derived field, refuse an
// illegal move and compute the check state. The body is a template over the
// side and a set of steps `B` that the caller adds at fixed points (the
// engine's bookkeeping: refusals of its own, its context's logs, verdicts);
// TNoSteps adds nothing, which leaves the chess rules alone. Everything is
// resolved at compile time, so the make-move costs no call it does not need.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "board/position.h"

namespace core::detail {

// Would the piece of side S that left `s` expose its king along the line
// through s? Walk from the king towards s over empty squares.
template <Side S>
bool ExposedThrough(const TChessboard& b, int s) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int df = (s & 7) - kf, dr = (s >> 3) - kr;
    const bool straight = df == 0 || dr == 0;
    if (!straight && df != dr && df != -dr) return false;
    if (df == 0 && dr == 0) return false;
    if (straight ? !HasStraightSliders<T::kEnemy>(b) : !HasDiagonalSliders<T::kEnemy>(b)) return false;
    const int hit = FirstOccupied(b, kf, kr, SignOf(df), SignOf(dr));
    if (hit < 0) return false;
    const uint8_t mask = straight ? E::kStraightMask : E::kDiagMask;
    return (b.m_aBoard[hit] & mask) == mask;
}

// The check state the move gives to the enemy king (see the check-state
// rule): direct check by the piece now on t, the line opened by an en-passant
// capture, and a discovered check through f.
template <Side S>
int8_t CheckStateAfterMove(const TChessboard& b, int f, int t, bool castling, bool enPassant) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int kf = b.*E::kKingFile, kr = b.*E::kKingRank, K = kr * 8 + kf;
    const uint8_t P = b.m_aBoard[t];
    int result = -1;
    auto giveCheck = [&](int sq) { result = result == -1 ? sq : (result == sq ? sq : SEVERAL_SQUARES); };
    const int tf = t & 7, tr = t >> 3;
    const int dfT = kf - tf, drT = kr - tr;
    auto lineClear = [&](int from) { return IsPathClear(b, from, K); };
    switch (P & KIND_MASK) {
    case KIND_KING:
        if (castling) {
            const int rook = T::kHomeRank * 8 + ((t & 7) == 6 ? 5 : 3);
            if (((rook & 7) == kf || (rook >> 3) == kr) && lineClear(rook)) result = rook;
        }
        break;
    case KIND_PAWN:
        if ((dfT == 1 || dfT == -1) && drT == T::kForward) result = t;
        break;
    case KIND_BISHOP:
        if ((dfT == drT || dfT == -drT) && dfT != 0 && lineClear(t)) result = t;
        break;
    case KIND_ROOK:
        if ((dfT == 0) != (drT == 0) && lineClear(t)) result = t;
        break;
    case KIND_QUEEN:
        if ((((dfT == 0) != (drT == 0)) || ((dfT == drT || dfT == -drT) && dfT != 0)) && lineClear(t)) result = t;
        break;
    case KIND_KNIGHT:
        if (std::abs(dfT) * std::abs(drT) == 2) result = t;
        break;
    default: break;
    }
    // En passant: the captured pawn's square may open a line onto the king.
    if (enPassant && result == -1) {
        const int c = (f & 0x38) | tf;
        const int cdf = (c & 7) - kf, cdr = (c >> 3) - kr;
        const bool straight = cdf == 0 || cdr == 0;
        if (straight || cdf == cdr || cdf == -cdr) {
            const int hit = FirstOccupied(b, kf, kr, SignOf(cdf), SignOf(cdr));
            const uint8_t mask = straight ? T::kStraightMask : T::kDiagMask;
            if (hit >= 0 && hit != t && (b.m_aBoard[hit] & mask) == mask) {
                result = hit;
                if (straight) return static_cast<int8_t>(result);
            }
        }
    }
    // Discovered check through f.
    const int ff = f & 7, fr = f >> 3;
    const int df = kf - ff, dr = kr - fr;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = !straight && (df == dr || df == -dr);
    if (!straight && !diagonal) return static_cast<int8_t>(result);
    const bool fOnEdge = ff == 0 || ff == 7 || fr == 0 || fr == 7;
    if (straight) {
        if (!HasStraightSliders<S>(b)) return static_cast<int8_t>(result);
        if (fOnEdge) {
            bool enemyKingOnEdge;
            if constexpr (S == Side::White) enemyKingOnEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
            else enemyKingOnEdge = kf == 0 || kf == 7 || kr == 0 || kr == 7;
            const bool edgeFile = df == 0 && (ff == 0 || ff == 7);
            const bool edgeRank = dr == 0 && (fr == 0 || fr == 7);
            const bool stayed = (edgeFile && tf == ff) || (edgeRank && tr == fr);
            if (!enemyKingOnEdge || !(edgeFile || edgeRank) || stayed) return static_cast<int8_t>(result);
        }
    } else {
        if (!HasDiagonalSliders<S>(b) || fOnEdge) return static_cast<int8_t>(result);
    }
    const bool towardsKing = SignOf(tf - ff) == SignOf(df) && SignOf(tr - fr) == SignOf(dr);
    if (towardsKing && !(diagonal && (P & KIND_MASK) == KIND_KNIGHT)) return static_cast<int8_t>(result);
    const int hit = FirstOccupied(b, kf, kr, -SignOf(df), -SignOf(dr));
    const uint8_t mask = straight ? T::kStraightMask : T::kDiagMask;
    if (hit >= 0 && hit != t && (b.m_aBoard[hit] & mask) == mask) giveCheck(hit);
    return static_cast<int8_t>(result);
}

// Castling on a line whose history rules it out: the corner of the parent
// differs from the line root's, or some move of the line ended there.
inline bool IsCastlingHistoryBroken(const TChessboard& b, int corner) {
    const TChessboard* parent = b.m_pParent;
    if (!parent) return true;  // the rules read the parent's squares
    const TChessboard* root = LineRoot(*parent);
    if (parent->m_aBoard[corner] != root->m_aBoard[corner]) return true;
    return DidLineMoveEndOn(parent, uint8_t(corner));
}


// The steps a make-move adds to the rules: none.
struct TNoSteps {
    // Black: trust the caller's word that the move is legal.
    static constexpr bool kHonourLegalityKnown = true;
    static void AfterBlackPass(TChessboard&) {}
    template <Side S>
    static bool RefusesBeforeMove(TChessboard&, int, int) { return false; }
    static void AfterWhitePromotion(TChessboard&, uint8_t) {}
    static void AfterBlackPromotion(TChessboard&) {}
    static void AfterBlackCastlingRook(TChessboard&, int, int) {}
    static bool RefusesWhiteKingMove(TChessboard&, int) { return false; }
    static void AfterBlackEnPassantCapture(TChessboard&, int) {}
    template <Side S>
    static void LogCapture(TChessboard&, unsigned, uint8_t, uint8_t) {}
    static bool WhiteCaptureSteps(TChessboard&, uint8_t, uint8_t, uint8_t) { return true; }
    static void AfterBlackCapture(TChessboard&, const TMove&, uint8_t, bool) {}
    static uint8_t AfterBlackKingMove(TChessboard&, const TMove&, int, int, bool, uint16_t, uint8_t result) {
        return result;
    }
    static bool AfterWhiteCapture(TChessboard&, const TMove&, uint8_t, uint8_t) { return true; }
    static void AfterWhiteMove(TChessboard&, const TMove&, uint8_t, int) {}
    static void BeforeBlackMoveEnds(TChessboard&, int, int, uint8_t) {}
    static uint8_t AfterBlackMove(TChessboard&, uint8_t, uint8_t, uint8_t result) { return result; }
};

// Plays `move` of side S on b, a copy of the position before whose m_pParent
// points at it. Answers MOVE_REFUSED, MOVE_MADE or (Black) the result the
// steps give.
template <Side S, class B>
uint8_t MakeMoveByRules(TChessboard& b, TMove& move, bool legalityKnown) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int f = move.m_byFrom, t = move.m_byTo;
    if constexpr (!B::kHonourLegalityKnown) legalityKnown = false;
    // A record with no half-move left (or beyond the ply stack) has no slot
    // for its successor: the move is not made rather than written out of
    // bounds. PrepareChild never hands out such a record.
    if (b.m_shPliesLeft == 0 || b.m_shPliesLeft > MAX_PLIES) return MOVE_REFUSED;
    const uint16_t pliesBefore = b.m_shPliesLeft;

    if constexpr (S == Side::Black) {
        // Black's pass.
        if (f == t) {
            --b.m_shPliesLeft;
            B::AfterBlackPass(b);
            b.m_LastMove = move;
            b.m_chWhiteChecker = -1;
            return MOVE_MADE;
        }
    }

    // 1. The steps' own refusals before anything moves.
    if (B::template RefusesBeforeMove<S>(b, f, t)) return MOVE_REFUSED;

    // 2. Captured piece, kind of the mover, en passant.
    uint8_t captured = b.m_aBoard[t];
    const uint8_t mover = b.m_aBoard[f];
    const uint8_t kind = mover & KIND_MASK;
    const bool enPassant = kind == KIND_PAWN && captured == 0 && (f & 7) != (t & 7);
    move.m_chScore = enPassant ? 1 : 0;
    const bool wasInCheck = b.*T::kChecker >= 0;

    // 3. Placement.
    const uint8_t promotion = move.m_byPromotion & KIND_MASK;
    if (promotion) {
        b.m_aBoard[t] = static_cast<uint8_t>(promotion | T::kColour);
        if constexpr (S == Side::White) {
            b.AddWhitePromotedPiece(move);
            B::AfterWhitePromotion(b, promotion);
        } else {
            b.AddBlackPromotedPiece(move);
            B::AfterBlackPromotion(b);
        }
    } else {
        b.m_aBoard[t] = mover;
    }
    b.m_aBoard[f] = 0;

    // 4./5. The piece's own rules and the exposure test.
    bool castling = false;
    int epSquare = -1;
    auto fullTest = [&]() {
        if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(b.m_byWhiteKingFile, b.m_byWhiteKingRank);
        else return b.IsSquareAttackedByWhite(b.m_byBlackKingFile, b.m_byBlackKingRank);
    };
    if (kind == KIND_KING) {
        const int fileChange = std::abs((t & 7) - (f & 7));
        // White castles with exactly two files, Black with more than one.
        if constexpr (S == Side::White) castling = (f & 7) == 4 && fileChange == 2;
        else castling = (f & 7) == 4 && fileChange > 1;
        if (castling) {
            const bool kingSide = (t & 7) > (f & 7);
            const int home = T::kHomeRank * 8;
            const int corner = home + (kingSide ? 7 : 0), rookTo = home + (kingSide ? 5 : 3);
            if (IsCastlingHistoryBroken(b, corner)) return MOVE_REFUSED;
            if constexpr (S == Side::White) {
                // White's rook is copied from the corner ...
                b.m_aBoard[rookTo] = b.m_aBoard[corner];
                b.m_aBoard[corner] = 0;
                if (b.m_aWhiteRookSquares[0] == corner) b.m_aWhiteRookSquares[0] = uint8_t(rookTo);
                else b.m_aWhiteRookSquares[1] = uint8_t(rookTo);
            } else {
                // ... Black's is written as a black rook.
                b.m_aBoard[rookTo] = BLACK_ROOK;
                b.m_aBoard[corner] = 0;
                B::AfterBlackCastlingRook(b, corner, rookTo);
            }
        }
        if constexpr (S == Side::White) {
            if (B::RefusesWhiteKingMove(b, f)) return MOVE_REFUSED;
            if (b.IsSquareAttackedByBlack(uint8_t(t & 7), uint8_t(t >> 3))) return MOVE_REFUSED;
            b.m_byWhiteKingFile = uint8_t(t & 7);
            b.m_byWhiteKingRank = uint8_t(t >> 3);
        }
        // Black's king fields and its legality test come with step 7 below.
    } else {
        if constexpr (S == Side::White) {
            // Tracked squares follow the piece whether or not tracking is on.
            switch (kind) {
            case KIND_BISHOP:
            case KIND_ROOK:
            case KIND_KNIGHT: {
                uint8_t* pair = TrackedWhitePair(b, kind);
                if (pair[0] == f) pair[0] = uint8_t(t);
                else pair[1] = uint8_t(t);
                break;
            }
            case KIND_QUEEN: b.m_byWhiteQueenSquare = uint8_t(t); break;
            default: break;
            }
        }
        if (enPassant) {
            epSquare = (f & 0x38) | (t & 7);
            b.m_aBoard[epSquare] = 0;
            captured = E::kPawn;
            if constexpr (S == Side::Black) B::AfterBlackEnPassantCapture(b, epSquare);
        }
        if constexpr (S == Side::White) {
            if (wasInCheck) {
                if (fullTest()) return MOVE_REFUSED;
            } else {
                if (epSquare >= 0 && ExposedThrough<S>(b, epSquare)) return MOVE_REFUSED;
                if (ExposedThrough<S>(b, f)) return MOVE_REFUSED;
            }
        }
    }

    // 6. Capture bookkeeping.
    if (captured) {
        const uint8_t idx = PieceCountIndexOfKind(captured & KIND_MASK);
        if (idx != 0xFF && b.m_aPieceCounts[idx + E::kCountOffset]) --b.m_aPieceCounts[idx + E::kCountOffset];
        if constexpr (S == Side::White) {
            const unsigned n = (b.m_byOneColorPlay >> 4) & 3;
            if (n < 3) {
                B::template LogCapture<S>(b, n, captured, uint8_t(enPassant ? t - 8 : t));
                b.m_byOneColorPlay = static_cast<uint8_t>(b.m_byOneColorPlay + 0x10);
            }
            if (!B::WhiteCaptureSteps(b, captured, mover, uint8_t(t))) return MOVE_REFUSED;
        } else {
            const unsigned n = (b.m_byOneColorPlay >> 2) & 3;
            if (n < 3) {
                B::template LogCapture<S>(b, n, captured, uint8_t(enPassant ? t + 8 : t));
                b.m_byOneColorPlay = static_cast<uint8_t>(b.m_byOneColorPlay + 0x04);
            }
            // Black only: repair the tracked white squares.
            const uint8_t ck = captured & KIND_MASK;
            const bool figure = ck == KIND_BISHOP || ck == KIND_ROOK || ck == KIND_QUEEN || ck == KIND_KNIGHT;
            if (figure) {
                if (b.m_bPieceSquaresTracked) {
                    if (ck != KIND_QUEEN) {
                        uint8_t* pair = TrackedWhitePair(b, ck);
                        if (pair[0] == t && b.m_aPieceCounts[PieceCountIndexOfKind(ck)] > 0) pair[0] = pair[1];
                    }
                } else if (b.m_aPieceCounts[PC_WQ] <= 1 && b.m_aPieceCounts[PC_WR] <= 2 &&
                           b.m_aPieceCounts[PC_WB] <= 2 && b.m_aPieceCounts[PC_WN] <= 2 &&
                           !b.AreWhiteBishopsOnSameColour()) {
                    b.RecomputeTrackedPieceSquares();
                }
            }
            B::AfterBlackCapture(b, move, ck, figure);
        }
    }

    uint8_t blackResult = MOVE_MADE;
    if constexpr (S == Side::Black) {
        // 7. Legality.
        if (kind == KIND_KING) {
            b.m_byBlackKingFile = uint8_t(t & 7);
            b.m_byBlackKingRank = uint8_t(t >> 3);
            const uint8_t e = std::min(EdgeDistanceTable[t & 7], EdgeDistanceTable[t >> 3]);
            b.m_shBoardFlags = static_cast<uint16_t>((b.m_shBoardFlags & ~BF_EDGE_DISTANCE) | (e << 3));
            if (!legalityKnown && b.IsSquareAttackedByWhite(uint8_t(t & 7), uint8_t(t >> 3))) return MOVE_REFUSED;
            blackResult = B::AfterBlackKingMove(b, move, f, t, castling, pliesBefore, blackResult);
        } else if (!legalityKnown) {
            if (wasInCheck) {
                if (fullTest()) return MOVE_REFUSED;
            } else if (b.m_aPieceCounts[PC_WQ] || b.m_aPieceCounts[PC_WR] || b.m_aPieceCounts[PC_WB]) {
                if (epSquare >= 0 && ExposedThrough<S>(b, epSquare)) return MOVE_REFUSED;
                if (ExposedThrough<S>(b, f)) return MOVE_REFUSED;
            }
        }
    }

    // 7./8. Last move and the enemy's check state. White computes it while
    // half-moves are left (always, under the ply protocol); Black always.
    b.m_LastMove = move;
    if constexpr (S == Side::White) {
        if (b.m_shPliesLeft != 0) b.m_chBlackChecker = CheckStateAfterMove<S>(b, f, t, castling, enPassant);
    } else {
        b.m_chWhiteChecker = CheckStateAfterMove<S>(b, f, t, castling, enPassant);
    }
    // 9.
    --b.m_shPliesLeft;

    if constexpr (S == Side::White) {
        // 10. After a capture.
        if (captured) {
            if (!B::AfterWhiteCapture(b, move, captured, uint8_t(enPassant ? t - 8 : t))) return MOVE_REFUSED;
        }
        // 11.-13.
        B::AfterWhiteMove(b, move, promotion, t);
        b.m_chWhiteChecker = -1;
        return MOVE_MADE;
    } else {
        B::BeforeBlackMoveEnds(b, f, t, mover);
        b.m_chBlackChecker = -1;
        // 10.-12.
        return B::AfterBlackMove(b, captured, promotion, blackResult);
    }
}

}  // namespace core::detail
