// The engine's make-moves: the board's rule steps of a move with the
// engine's bookkeeping at the points they leave for it: its own refusals,
// the context's capture log and slot depth, the material verdicts, the
// special-heuristics bookkeeping and the global-register flag. Each named
// make-move is a row of settings saying which of those steps it runs.
#include "engine/predicates/chessboard.h"
#include "engine/bookkeeping/detail/make_move_steps.h"
#include "board/detail/make_move_rules.h"
#include "board/detail/rules.h"
#include "engine/bookkeeping/global_register_flag.h"
#include "engine/predicates/returning_checks.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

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
    if (b.m_shPliesLeft < 3 || ListWhiteMovesWithoutRepetitionReply(b, moves) == 0) {
        b.m_nHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
        RecomputeHeurParams(b);
    }
    ++b.m_shPliesLeft;
    ctx->m_bKeyWhiteFigureTestRunning = false;
}

// The bookkeeping steps of member M at the points the rules leave for them,
// inlined there: they ran in the make-move's own body before it was split.
template <const TMakeMoveMember& M>
struct TBookkeeping {
    static constexpr bool kHonourLegalityKnown = M.honourLegalityKnown;

    [[gnu::always_inline]] static void AfterBlackPass(TChessboard& b) {
        TSearchContext* ctx = b.m_pSearchContext;
        if (M.passSlotDepth && ctx) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
    }

    template <Side S>
    [[gnu::always_inline]] static bool RefusesBeforeMove(TChessboard& b, int f, int t) {
        TSearchContext* ctx = b.m_pSearchContext;
        // One-colour play: White only (Black has none of these refusals).
        if constexpr (S == Side::White && M.oneColourRefusals) {
            const unsigned mode = b.m_byOneColorPlay & 3;
            if (mode == 1 || mode == 2) {
                if (SquareColour(uint8_t(t)) != (b.m_byOneColorPlay & 1)) return true;
                if (b.m_aBoard[f] == WHITE_PAWN && t == f + 16) return true;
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
                    return true;
                if (b.m_pParent && b.m_pParent->m_pParent && ctx->m_EnclosedBishopWall.Contains(b.m_LastMove.m_byFrom))
                    return true;
                const uint8_t mover = b.m_aBoard[f];
                if (mover != WHITE_KING && mover != WHITE_KNIGHT) {
                    const int step = SignOf((t >> 3) - (f >> 3)) * 8 + SignOf((t & 7) - (f & 7));
                    for (int s = f + step; s != t && step != 0; s += step)
                        if (ctx->m_EnclosedBishopRegion.Contains(uint8_t(s))) return true;
                }
            }
        }
        if constexpr (S == Side::Black && M.blackPawnRefusals) {
            // Black only: the deferral-marked pawn and the blocked pawn level.
            if ((b.m_aBoard[f] & KIND_MASK) == KIND_PAWN) {
                if ((b.m_aBoard[f] & 0x20) && (f & 7) == (t & 7)) return true;
                if ((b.m_nHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) && ctx &&
                    int(b.m_shPliesLeft) == int(ctx->m_shAdditionalMovesPly))
                    return true;
            }
        }
        return false;
    }

    [[gnu::always_inline]] static void AfterWhitePromotion(TChessboard& b, uint8_t promotion) {
        if constexpr (M.promotionFlags) {
            if (promotion == KIND_QUEEN) b.m_shBoardFlags |= BF_WHITE_QUEEN_PROMOTED;
            if ((promotion & KIND_ROOK) ||
                ((b.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) && !HasBlackKingFewOwnNeighbours(b)))
                b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags & ~SF_FEW_BLACK_KING_NEIGHBOURS);
        }
    }

    [[gnu::always_inline]] static void AfterBlackPromotion(TChessboard& b) {
        if (TSearchContext* ctx = b.m_pSearchContext) ctx->m_bPromotedPieceCaptured = false;
        if constexpr (M.promotionFlags) {
            if ((b.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT) != 3) ++b.m_shBoardFlags;
        }
    }

    // The squares the blocked-figure heuristic keeps follow Black's pieces.
    [[gnu::always_inline]] static void FollowBlockedSquare(TChessboard& b, int from, uint8_t to) {
        if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)
            for (uint8_t& s : b.m_aDLFUBoardSquares)
                if (s == from) {
                    s = to;
                    break;
                }
    }
    [[gnu::always_inline]] static void AfterBlackCastlingRook(TChessboard& b, int corner, int rookTo) {
        FollowBlockedSquare(b, corner, uint8_t(rookTo));
    }
    [[gnu::always_inline]] static void AfterBlackEnPassantCapture(TChessboard& b, int epSquare) { FollowBlockedSquare(b, epSquare, 0xFF); }

    [[gnu::always_inline]] static bool RefusesWhiteKingMove(TChessboard& b, int f) {
        if constexpr (M.singleQueenKingRefusal) {
            TSearchContext* ctx = b.m_pSearchContext;
            if ((b.m_nHeuristics & SH_SINGLEQUEENMATE) && ctx && ctx->m_StaticPieceSquares.Contains(uint8_t(f)))
                return true;
        }
        return false;
    }

    template <Side S>
    [[gnu::always_inline]] static void LogCapture(TChessboard& b, unsigned n, uint8_t captured, uint8_t square) {
        if (TSearchContext* ctx = b.m_pSearchContext) {
            if constexpr (S == Side::White) {
                ctx->m_aWhiteCapturedPieces[n] = captured;
                ctx->m_aWhiteCaptureSquares[n] = square;
            } else {
                ctx->m_aBlackCapturedPieces[n] = captured;
                ctx->m_aBlackCaptureSquares[n] = square;
            }
        }
    }

    [[gnu::always_inline]] static bool WhiteCaptureSteps(TChessboard& b, uint8_t captured, uint8_t mover, uint8_t to) {
        if constexpr (M.captureMaterialSteps) return WhiteCaptureMaterialSteps(b, captured, mover, to, M.bareKingRefusal);
        return true;
    }

    [[gnu::always_inline]] static void AfterBlackCapture(TChessboard& b, const TMove& move, uint8_t kind, bool figure) {
        if constexpr (M.heuristicBookkeeping) {
            if (kind & KIND_ROOK) BlackSaveQueenRookMarks(b, move);
        }
        if constexpr (M.fewNeighboursFlag) {
            if (figure) MarkFewBlackKingNeighbours(b);
        }
    }

    [[gnu::always_inline]] static uint8_t AfterBlackKingMove(TChessboard& b, const TMove& move, int f, int t, bool castling,
                                      uint16_t pliesBefore, uint8_t result) {
        if constexpr (M.heuristicBookkeeping) {
            KeyWhiteFigureTest(b, move, f, t, castling);
            BlackEdgeBreachMarks(b, move, pliesBefore);
        }
        if constexpr (M.kingPawnVerdict) {
            if (KingAndPawnVerdict(b) == VERDICT_ESCAPE) result = MOVE_MADE_BLACK_ESCAPES;
        }
        return result;
    }

    [[gnu::always_inline]] static bool AfterWhiteCapture(TChessboard& b, const TMove& move, uint8_t captured, uint8_t square) {
        if constexpr (M.heuristicBookkeeping) WhiteCaptureHeuristicSquares(b, move, captured, square);
        if constexpr (M.registerFlag) UpdateGlobalRegisterFlag(b);
        if constexpr (M.knightEndingRefusal) {
            if (IsKnightEndingCaptureRefused(b)) return false;
        }
        if constexpr (M.heuristicBookkeeping) WhiteCaptureRelaxations(b, captured);
        return true;
    }

    [[gnu::always_inline]] static void AfterWhiteMove(TChessboard& b, const TMove& move, uint8_t promotion, int t) {
        if constexpr (M.constructedBit) {
            if ((b.m_shBoardFlags & BF_CONSTRUCTED) && !(move.m_byPromotion & 0x80))
                b.m_shBoardFlags = static_cast<uint16_t>(b.m_shBoardFlags & ~BF_CONSTRUCTED);
        }
        if constexpr (M.promotionFollowUps) {
            if (promotion) {
                if constexpr (M.registerFlag) UpdateGlobalRegisterFlag(b);
                if (promotion == KIND_QUEEN) WhiteQueenPromotionRelaxation(b, uint8_t(t));
                WrongBishopCleanUp(b);
            }
        }
        if constexpr (M.slotDepth) {
            if (TSearchContext* ctx = b.m_pSearchContext) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
        }
    }

    [[gnu::always_inline]] static void BeforeBlackMoveEnds(TChessboard& b, int f, int t, uint8_t mover) {
        if constexpr (M.heuristicBookkeeping) BlackFollowBlockedFigures(b, uint8_t(f), uint8_t(t), mover);
    }

    [[gnu::always_inline]] static uint8_t AfterBlackMove(TChessboard& b, uint8_t captured, uint8_t promotion, uint8_t blackResult) {
        // Material and register steps.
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
                    if (promotion) UpdateGlobalRegisterFlag(b);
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
                if constexpr (M.registerFlag) UpdateGlobalRegisterFlag(b);
            }
        }
        if constexpr (M.heuristicBookkeeping) BlackSingleQueenSetUp(b, captured != 0);
        if constexpr (M.slotDepth) {
            if (TSearchContext* ctx = b.m_pSearchContext) ctx->m_aSlotDepth[b.m_shPliesLeft + 1] = 0;
        }
        return blackResult;
    }
};

template <Side S, const TMakeMoveMember& M>
uint8_t MakeMove(TChessboard& b, TMove& move, bool legalityKnown) {
    return MakeMoveByRules<S, TBookkeeping<M>>(b, move, legalityKnown);
}

}  // namespace

uint8_t MakeWhiteMove(TChessboard& b, TMove& move) { return MakeMove<Side::White, kSearchMember>(b, move, false); }
uint8_t MakeWhiteMoveLight(TChessboard& b, TMove& move) {
    return MakeMove<Side::White, kLightMember>(b, move, false);
}
uint8_t MakeWhiteMoveForGui(TChessboard& b, TMove& move) {
    return MakeMove<Side::White, kGuiWhiteMember>(b, move, false);
}
uint8_t MakeWhiteMoveLightForGui(TChessboard& b, TMove& move) {
    return MakeMove<Side::White, kLightGuiMember>(b, move, false);
}
uint8_t MakeWhiteMoveForGenerator(TChessboard& b, TMove& move) {
    return MakeMove<Side::White, kGeneratorMember>(b, move, false);
}

uint8_t MakeBlackMove(TChessboard& b, TMove& move, bool bLegalityKnown) {
    return MakeMove<Side::Black, kSearchMember>(b, move, bLegalityKnown);
}
uint8_t MakeBlackMoveForGui(TChessboard& b, TMove& move, bool bLegalityKnown) {
    return MakeMove<Side::Black, kGuiBlackMember>(b, move, bLegalityKnown);
}
uint8_t MakeBlackMoveForGenerator(TChessboard& b, TMove& move) {
    return MakeMove<Side::Black, kGeneratorMember>(b, move, false);
}
uint8_t MakeBlackMoveForVariant(TChessboard& b, TMove& move) {
    return MakeMove<Side::Black, kVariantMember>(b, move, false);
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

bool MakeNullMove(TChessboard& b) { return MakePass<Side::White>(b); }
bool MakeBlackNullMove(TChessboard& b) { return MakePass<Side::Black>(b); }

bool HasBlackKingFewOwnNeighbours(const TChessboard& b) {
    if (b.m_aPieceCounts[PC_WQ] || b.m_aPieceCounts[PC_WR]) return false;
    if (b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] > 1 || b.m_aPieceCounts[PC_WP] == 0) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
    int count = 0;
    for (int r = kr - 1; r <= kr + 1; ++r)
        for (int f = kf - 1; f <= kf + 1; ++f) {
            if (!OnBoard(f, r) || (f == kf && r == kr)) continue;
            if (b.m_aBoard[r * 8 + f] & COLOUR_BLACK) ++count;
        }
    if (corner && count > 0) return false;
    return count < 2;
}
