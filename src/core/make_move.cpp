// The make-moves: play a move on a copy placed in the next ply slot, keep
// every derived field, refuse illegal moves and compute the check state;
// then the material verdicts, the special-heuristics bookkeeping and the
// global-register flag. One body over the side and the member: each named
// make-move is a row of settings saying which of those steps it runs.
#include <algorithm>

#include "core/chessboard.h"
#include "core/detail/make_move_steps.h"
#include "board/detail/rules.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"

using namespace core::detail;

namespace {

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
bool IsCastlingHistoryBroken(const TChessboard& b, int corner) {
    const TChessboard* parent = b.m_pParent;
    if (!parent) return true;  // the rules read the parent's squares
    const TChessboard* root = LineRoot(*parent);
    if (parent->m_aBoard[corner] != root->m_aBoard[corner]) return true;
    return DidLineMoveEndOn(parent, uint8_t(corner));
}

// What Black's make-move does in its material step.
enum class TClassification : uint8_t { None, Search, Generator };
enum class TWrongBishop : uint8_t { None, KeepBit, Full };

// The settings of one member of the make-move family: which of the
// bookkeeping, verdict and refusal steps it runs. The chess rules (placement,
// castling, en passant, legality, check state, counts, capture log) are the
// same for every member.
struct TMakeMoveMember {
    bool oneColourRefusals;      // White: the one-colour-play refusals
    bool removeSeparatedBishop;  // White: mode 3 takes the black bishop off at the first move
    bool singleQueenKingRefusal; // White: SH_SINGLEQUEENMATE keeps the king on its static square
    bool promotionFlags;         // White: board 0x80, search 0x8; Black: promoted-piece count
    bool blackPawnRefusals;      // Black: deferral-marked pawn, blocked pawn level
    bool captureMaterialSteps;   // White: promoted count, bare-king mark, wrong-bishop flag
    bool bareKingRefusal;        // White: refuse a capture leaving unmating bishops
    bool heuristicBookkeeping;   // the special-heuristics updates of both colours
    bool registerFlag;           // the global-register flag
    bool knightEndingRefusal;    // White: captures into knight endings
    bool constructedBit;         // White: clears board bit 0x4
    bool promotionFollowUps;     // White: register flag, queen-promotion step, wrong-bishop clean-up
    bool fewNeighboursFlag;      // Black: search-flag bit 0x8 after taking a figure
    bool kingPawnVerdict;        // Black: drawn king-and-pawn endings
    TClassification classification;
    TWrongBishop wrongBishop;
    bool materialStep;           // Black: the material and register step at all
    bool slotDepth;              // the new slot's depth after a normal move
    bool passSlotDepth;          // ... and after Black's pass
    bool honourLegalityKnown;    // Black: trust bLegalityKnown
};

constexpr TMakeMoveMember kSearchMember{true, true, true, true, true, true, true, true, true, true, true, true,
                                        true, true, TClassification::Search, TWrongBishop::Full, true,
                                        true, true, true};
// The light White member ends after the decrement: no register flag, no
// heuristic updates, no knight endings, no promotion follow-ups.
constexpr TMakeMoveMember kLightMember = [] {
    TMakeMoveMember m = kSearchMember;
    m.heuristicBookkeeping = m.registerFlag = m.knightEndingRefusal = false;
    m.constructedBit = m.promotionFollowUps = m.slotDepth = false;
    return m;
}();
// The window's members keep every legal move visible to the user.
constexpr TMakeMoveMember WithoutWindowCuts(TMakeMoveMember m) {
    m.removeSeparatedBishop = m.singleQueenKingRefusal = m.bareKingRefusal = m.knightEndingRefusal = false;
    return m;
}
constexpr TMakeMoveMember kGuiWhiteMember = WithoutWindowCuts(kSearchMember);
constexpr TMakeMoveMember kLightGuiMember = WithoutWindowCuts(kLightMember);
constexpr TMakeMoveMember kGuiBlackMember = [] {
    TMakeMoveMember m = kSearchMember;
    m.kingPawnVerdict = false;
    m.classification = TClassification::None;
    m.wrongBishop = TWrongBishop::KeepBit;
    m.slotDepth = false;
    return m;
}();
// The register generator: the chess rules with the knight endings (White)
// and its own minor-piece classification (Black), nothing of the search.
constexpr TMakeMoveMember kGeneratorMember{false, false, false, false, false, false, false, false, false, true,
                                           false, false, false, false, TClassification::Generator,
                                           TWrongBishop::None, true, false, false, false};
// The replay of a stored variant: Black's search member without its
// verdicts, its material step and the slot depth of a normal move.
constexpr TMakeMoveMember kVariantMember = [] {
    TMakeMoveMember m = kSearchMember;
    m.honourLegalityKnown = m.kingPawnVerdict = m.materialStep = m.registerFlag = m.slotDepth = false;
    m.classification = TClassification::None;
    m.wrongBishop = TWrongBishop::None;
    return m;
}();

// The SH_KEYWHITEFIGURE test of Black's king move: a king step off the key
// figure's line keeps the heuristic only while White has a move that no
// reply answers by repetition. The position is tried as it will be.
void KeyWhiteFigureTest(TChessboard& b, const TMove& move, int f, int t, bool castling) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (!(b.m_nHeuristics & SH_KEYWHITEFIGURE) || ctx == nullptr || ctx->m_bKeyWhiteFigureTestRunning) return;
    const uint8_t key = ctx->m_byKeyWhiteFigureSquare;
    if (key > 63) return;
    const int df = (t & 7) - (key & 7), dr = (t >> 3) - (key >> 3);
    if (ctx->m_bKeyWhiteFigureIsRook ? (df == 0 || dr == 0) : (df == dr || df == -dr)) return;
    ctx->m_bKeyWhiteFigureTestRunning = true;  // the listing below makes moves again
    b.m_LastMove = move;
    b.m_chWhiteChecker = CheckStateAfterMove<Side::Black>(b, f, t, castling, false);
    --b.m_shPliesLeft;
    b.m_chBlackChecker = -1;
    TMove moves[256];
    if (b.m_shPliesLeft < 3 || b.ListWhiteMovesWithoutRepetitionReply(moves) == 0) {
        b.m_nHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
        RecomputeHeurParams(b);
    }
    ++b.m_shPliesLeft;
    ctx->m_bKeyWhiteFigureTestRunning = false;
}

template <Side S, const TMakeMoveMember& M>
uint8_t MakeMove(TChessboard& b, TMove& move, bool legalityKnown) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    TSearchContext* ctx = b.m_pSearchContext;
    const int f = move.m_byFrom, t = move.m_byTo;
    if constexpr (!M.honourLegalityKnown) legalityKnown = false;
    // A record with no half-move left (or beyond the ply stack) has no slot
    // for its successor: the move is not made rather than written out of
    // bounds. PrepareChild never hands out such a record.
    if (b.m_shPliesLeft == 0 || b.m_shPliesLeft > MAX_PLIES) return MOVE_REFUSED;
    const uint16_t pliesBefore = b.m_shPliesLeft;

    if constexpr (S == Side::Black) {
        // Black's pass.
        if (f == t) {
            --b.m_shPliesLeft;
            if (M.passSlotDepth && ctx) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
            b.m_LastMove = move;
            b.m_chWhiteChecker = -1;
            return MOVE_MADE;
        }
    }

    // 1. One-colour play: White only (Black has none of these refusals).
    if constexpr (S == Side::White && M.oneColourRefusals) {
        const unsigned mode = b.m_byOneColorPlay & 3;
        if (mode == 1 || mode == 2) {
            if (SquareColour(uint8_t(t)) != (b.m_byOneColorPlay & 1)) return MOVE_REFUSED;
            if (b.m_aBoard[f] == WHITE_PAWN && t == f + 16) return MOVE_REFUSED;
        } else if (mode == 3 && ctx) {
            if (M.removeSeparatedBishop && b.m_shPliesLeft == b.m_shPliesTotal) {
                for (int s = 0; s < 64; ++s)
                    if (b.m_aBoard[s] == BLACK_BISHOP) {
                        b.m_aBoard[s] = 0;
                        --b.m_aPieceCounts[PC_BB];
                        break;
                    }
            }
            if (ctx->m_EnclosedBishopWall.Contains(uint8_t(t)) || ctx->m_EnclosedBishopRegion.Contains(uint8_t(t)))
                return MOVE_REFUSED;
            if (b.m_pParent && b.m_pParent->m_pParent && ctx->m_EnclosedBishopWall.Contains(b.m_LastMove.m_byFrom))
                return MOVE_REFUSED;
            const uint8_t mover = b.m_aBoard[f];
            if (mover != WHITE_KING && mover != WHITE_KNIGHT) {
                const int step = SignOf((t >> 3) - (f >> 3)) * 8 + SignOf((t & 7) - (f & 7));
                for (int s = f + step; s != t && step != 0; s += step)
                    if (ctx->m_EnclosedBishopRegion.Contains(uint8_t(s))) return MOVE_REFUSED;
            }
        }
    }
    if constexpr (S == Side::Black && M.blackPawnRefusals) {
        // Black only: the deferral-marked pawn and the blocked pawn level.
        if ((b.m_aBoard[f] & KIND_MASK) == KIND_PAWN) {
            if ((b.m_aBoard[f] & 0x20) && (f & 7) == (t & 7)) return MOVE_REFUSED;
            if ((b.m_nHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) && ctx &&
                int(b.m_shPliesLeft) == int(ctx->m_shAdditionalMovesPly))
                return MOVE_REFUSED;
        }
    }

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
            if constexpr (M.promotionFlags) {
                if (promotion == KIND_QUEEN) b.m_shBoardFlags |= BF_WHITE_QUEEN_PROMOTED;
                if ((promotion & KIND_ROOK) ||
                    ((b.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) && !b.HasBlackKingFewOwnNeighbours()))
                    b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags & ~SF_FEW_BLACK_KING_NEIGHBOURS);
            }
        } else {
            b.AddBlackPromotedPiece(move);
            if (ctx) ctx->m_bPromotedPieceCaptured = false;
            if constexpr (M.promotionFlags) {
                if ((b.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT) != 3) ++b.m_shBoardFlags;
            }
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
                if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)
                    for (uint8_t& s : b.m_aDLFUBoardSquares)
                        if (s == corner) {
                            s = uint8_t(rookTo);
                            break;
                        }
            }
        }
        if constexpr (S == Side::White) {
            if constexpr (M.singleQueenKingRefusal) {
                if ((b.m_nHeuristics & SH_SINGLEQUEENMATE) && ctx && ctx->m_StaticPieceSquares.Contains(uint8_t(f)))
                    return MOVE_REFUSED;
            }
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
            if constexpr (S == Side::Black) {
                if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)
                    for (uint8_t& s : b.m_aDLFUBoardSquares)
                        if (s == epSquare) {
                            s = 0xFF;
                            break;
                        }
            }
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
                if (ctx) {
                    ctx->m_aWhiteCapturedPieces[n] = captured;
                    ctx->m_aWhiteCaptureSquares[n] = uint8_t(enPassant ? t - 8 : t);
                }
                b.m_byOneColorPlay = static_cast<uint8_t>(b.m_byOneColorPlay + 0x10);
            }
            if constexpr (M.captureMaterialSteps) {
                if (!WhiteCaptureMaterialSteps(b, captured, mover, uint8_t(t), M.bareKingRefusal)) return MOVE_REFUSED;
            }
        } else {
            const unsigned n = (b.m_byOneColorPlay >> 2) & 3;
            if (n < 3) {
                if (ctx) {
                    ctx->m_aBlackCapturedPieces[n] = captured;
                    ctx->m_aBlackCaptureSquares[n] = uint8_t(enPassant ? t + 8 : t);
                }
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
            if constexpr (M.heuristicBookkeeping) {
                if (ck & KIND_ROOK) BlackSaveQueenRookMarks(b, move);
            }
            if constexpr (M.fewNeighboursFlag) {
                if (figure) MarkFewBlackKingNeighbours(b);
            }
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
            if constexpr (M.heuristicBookkeeping) {
                KeyWhiteFigureTest(b, move, f, t, castling);
                BlackEdgeBreachMarks(b, move, pliesBefore);
            }
            if constexpr (M.kingPawnVerdict) {
                if (KingAndPawnVerdict(b) == VERDICT_ESCAPE) blackResult = MOVE_MADE_BLACK_ESCAPES;
            }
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
            if constexpr (M.heuristicBookkeeping)
                WhiteCaptureHeuristicSquares(b, move, captured, uint8_t(enPassant ? t - 8 : t));
            if constexpr (M.registerFlag) b.UpdateGlobalRegisterFlag();
            if constexpr (M.knightEndingRefusal) {
                if (IsKnightEndingCaptureRefused(b)) return MOVE_REFUSED;
            }
            if constexpr (M.heuristicBookkeeping) WhiteCaptureRelaxations(b, captured);
        }
        // 11.
        if constexpr (M.constructedBit) {
            if ((b.m_shBoardFlags & BF_CONSTRUCTED) && !(move.m_byPromotion & 0x80))
                b.m_shBoardFlags = static_cast<uint16_t>(b.m_shBoardFlags & ~BF_CONSTRUCTED);
        }
        // 12. After a promotion.
        if constexpr (M.promotionFollowUps) {
            if (promotion) {
                if constexpr (M.registerFlag) b.UpdateGlobalRegisterFlag();
                if (promotion == KIND_QUEEN) WhiteQueenPromotionRelaxation(b, uint8_t(t));
                WrongBishopCleanUp(b);
            }
        }
        // 13.
        if constexpr (M.slotDepth) {
            if (ctx) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
        }
        b.m_chWhiteChecker = -1;
        return MOVE_MADE;
    } else {
        if constexpr (M.heuristicBookkeeping) BlackFollowBlockedFigures(b, uint8_t(f), uint8_t(t), mover);
        b.m_chBlackChecker = -1;
        // 10. Material and register steps.
        if constexpr (M.materialStep) {
            const TMove& whiteLast = b.m_pParent ? b.m_pParent->m_LastMove : b.m_LastMove;
            const uint8_t whitePromotion = whiteLast.m_byPromotion & KIND_MASK;
            const bool quiet = !(b.m_shBoardFlags & (BF_MINOR_CLASSIFIED | BF_WRONG_BISHOP)) && !captured &&
                               (whitePromotion == 0 || (whitePromotion & KIND_ROOK));
            if constexpr (M.classification == TClassification::Generator) {
                // The generator's classification decides every outcome.
                if (quiet) return blackResult;
                return MinorPieceClassification(b, captured != 0, true) == VERDICT_ESCAPE ? MOVE_MADE_BLACK_ESCAPES
                                                                                            : blackResult;
            } else if (quiet) {
                if constexpr (M.registerFlag) {
                    if (promotion) b.UpdateGlobalRegisterFlag();
                }
            } else {
                // A verdict ends the make-move; the position is complete.
                if constexpr (M.classification == TClassification::Search) {
                    if (MinorPieceClassification(b, captured != 0, false) == VERDICT_ESCAPE)
                        return MOVE_MADE_BLACK_ESCAPES;
                }
                if constexpr (M.wrongBishop != TWrongBishop::None) {
                    if (WrongBishopTest(b, M.wrongBishop == TWrongBishop::Full) == VERDICT_ESCAPE)
                        return MOVE_MADE_BLACK_ESCAPES;
                }
                if constexpr (M.registerFlag) b.UpdateGlobalRegisterFlag();
            }
        }
        // 11.
        if constexpr (M.heuristicBookkeeping) BlackSingleQueenSetUp(b, captured != 0);
        // 12.
        if constexpr (M.slotDepth) {
            if (ctx) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
        }
        return blackResult;
    }
}

}  // namespace

uint8_t TChessboard::MakeWhiteMove(TMove& move) { return MakeMove<Side::White, kSearchMember>(*this, move, false); }
uint8_t TChessboard::MakeWhiteMoveLight(TMove& move) {
    return MakeMove<Side::White, kLightMember>(*this, move, false);
}
uint8_t TChessboard::MakeWhiteMoveForGui(TMove& move) {
    return MakeMove<Side::White, kGuiWhiteMember>(*this, move, false);
}
uint8_t TChessboard::MakeWhiteMoveLightForGui(TMove& move) {
    return MakeMove<Side::White, kLightGuiMember>(*this, move, false);
}
uint8_t TChessboard::MakeWhiteMoveForGenerator(TMove& move) {
    return MakeMove<Side::White, kGeneratorMember>(*this, move, false);
}

uint8_t TChessboard::MakeBlackMove(TMove& move, bool bLegalityKnown) {
    return MakeMove<Side::Black, kSearchMember>(*this, move, bLegalityKnown);
}
uint8_t TChessboard::MakeBlackMoveForGui(TMove& move, bool bLegalityKnown) {
    return MakeMove<Side::Black, kGuiBlackMember>(*this, move, bLegalityKnown);
}
uint8_t TChessboard::MakeBlackMoveForGenerator(TMove& move) {
    return MakeMove<Side::Black, kGeneratorMember>(*this, move, false);
}
uint8_t TChessboard::MakeBlackMoveForVariant(TMove& move) {
    return MakeMove<Side::Black, kVariantMember>(*this, move, false);
}

namespace {
// A pass of side S on a record copied into the next ply slot: from and to on
// S's king square, one half-move less, the new slot's depth value cleared,
// the other side's check state taken from the parent.
template <Side S>
bool MakePass(TChessboard& b) {
    using T = SideTraits<S>;
    if (b.m_shPliesLeft == 0 || b.m_shPliesLeft > MAX_PLIES) return false;  // no slot: not made
    if constexpr (S == Side::Black) {
        // Black may not pass out of check; White's pass asks nothing.
        const TChessboard& before = b.m_pParent ? *b.m_pParent : b;
        if (before.m_chBlackChecker >= 0) return false;
    }
    b.m_LastMove.m_byFrom = b.m_LastMove.m_byTo = KingSquare<S>(b);
    b.m_LastMove.m_byPromotion = 0;
    --b.m_shPliesLeft;
    if (b.m_pSearchContext) b.m_pSearchContext->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
    if (b.m_pParent) b.*T::kEnemyChecker = b.m_pParent->*T::kEnemyChecker;
    return true;
}
}  // namespace

bool TChessboard::MakeNullMove() { return MakePass<Side::White>(*this); }
bool TChessboard::MakeBlackNullMove() { return MakePass<Side::Black>(*this); }

void TChessboard::AddWhitePromotedPiece(const TMove& move) {
    const uint8_t t = move.m_byTo;
    if (m_aPieceCounts[PC_WP]) --m_aPieceCounts[PC_WP];
    switch (move.m_byPromotion & KIND_MASK) {
    case KIND_BISHOP:
        if (m_bPieceSquaresTracked && m_aPieceCounts[PC_WB] == 0) m_aWhiteBishopSquares[0] = t;
        else if (m_bPieceSquaresTracked && m_aPieceCounts[PC_WB] == 1 &&
                 SquareColour(t) != SquareColour(m_aWhiteBishopSquares[0]))
            m_aWhiteBishopSquares[1] = t;
        else m_bPieceSquaresTracked = false;
        ++m_aPieceCounts[PC_WB];
        break;
    case KIND_ROOK:
    case KIND_KNIGHT: {
        const bool rook = (move.m_byPromotion & KIND_MASK) == KIND_ROOK;
        uint8_t& count = m_aPieceCounts[rook ? PC_WR : PC_WN];
        uint8_t* pair = rook ? m_aWhiteRookSquares : m_aWhiteKnightSquares;
        if (m_bPieceSquaresTracked && count <= 1) pair[count] = t;
        else m_bPieceSquaresTracked = false;
        ++count;
        break;
    }
    case KIND_QUEEN:
        ++m_aPieceCounts[PC_WQ];
        if (m_bPieceSquaresTracked) {
            if (m_aPieceCounts[PC_WQ] == 1) m_byWhiteQueenSquare = t;
            else m_bPieceSquaresTracked = false;
        }
        break;
    default: break;
    }
}

void TChessboard::AddBlackPromotedPiece(const TMove& move) {
    if (m_aPieceCounts[PC_BP]) --m_aPieceCounts[PC_BP];
    const uint8_t idx = PieceCountIndexOfKind(move.m_byPromotion & KIND_MASK);
    if (idx != 0xFF && idx != PC_WP) ++m_aPieceCounts[idx + 1];
}

bool TChessboard::HasBlackKingFewOwnNeighbours() const {
    if (m_aPieceCounts[PC_WQ] || m_aPieceCounts[PC_WR]) return false;
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] > 1 || m_aPieceCounts[PC_WP] == 0) return false;
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
    int count = 0;
    for (int r = kr - 1; r <= kr + 1; ++r)
        for (int f = kf - 1; f <= kf + 1; ++f) {
            if (!OnBoard(f, r) || (f == kf && r == kr)) continue;
            if (m_aBoard[r * 8 + f] & COLOUR_BLACK) ++count;
        }
    if (corner && count > 0) return false;
    return count < 2;
}
