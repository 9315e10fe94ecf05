#pragma once
// The members of the FindMate search by multithreading level and moves log.
//
// Level 0 is the solve's own search; the best-defence analysis enters the
// level-1 black-to-move loop, whose replies are searched by level-2 white
// nodes. Each (level, moves log) pair is one family: a white-to-move node, a
// black-to-move node, its DontLetKingMove-first entry, a thread split and two
// wrappers, each member calling the members of its own family (the level-1
// and level-2 black loops both call the level-2 white node). The logging
// members write the moves log and otherwise answer exactly as their silent
// twins. TNodeFamily<level, log> is the table of a family's members.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/mate/mate_search.h"
#include "engine/run/thread_split.h"

// ------------------------------------------------------------ black-to-move

int8_t FindMateBlackToMoveLogging(TChessboard& board);
int8_t FindMateBlackToMoveDontLetKingMoveFirstLogging(TChessboard& board);
// Level 1: also the best-defence analysis at its start position (the
// context's m_shRootMovePlies): every reply is examined, refutations are
// reported and excluded, and each mated reply gets a timing record.
int8_t FindMateBlackToMoveLevel1(TChessboard& board);
int8_t FindMateBlackToMoveLevel1Logging(TChessboard& board);
int8_t FindMateBlackToMoveLevel2(TChessboard& board);
int8_t FindMateBlackToMoveLevel2Logging(TChessboard& board);
int8_t FindMateBlackToMoveLevel1DontLetKingMoveFirst(TChessboard& board);
int8_t FindMateBlackToMoveLevel1DontLetKingMoveFirstLogging(TChessboard& board);
int8_t FindMateBlackToMoveLevel2DontLetKingMoveFirst(TChessboard& board);
int8_t FindMateBlackToMoveLevel2DontLetKingMoveFirstLogging(TChessboard& board);

// ------------------------------------------------------------ wrappers

// The position's last move was Black's: the black king just stepped from an
// inner square onto the edge, has no flight there, and the material is a
// lone black bishop (or none under one-colour play) against at most one
// white bishop of the other colour, no rooks or queens.
bool IsBlackKingOnEdgeWithoutFlight(TChessboard& board);

// The node searched with the black king kept on the edge (SH_KEEPKINGONTHEEDGE
// strict, plus SH_AREKINGSNEAR with light white force): 1 when that proves a
// mate, else 0. Mask, parameter word and the strict flag are restored.
// (Also named FindMateLevel1WithDontLetKingMove and so on.)
int8_t FindMateWithDontLetKingMove(TChessboard& board);
int8_t FindMateWithDontLetKingMoveLogging(TChessboard& board);
int8_t FindMateWithDontLetKingMoveLevel1(TChessboard& board);
int8_t FindMateWithDontLetKingMoveLevel1Logging(TChessboard& board);
int8_t FindMateWithDontLetKingMoveLevel2(TChessboard& board);
int8_t FindMateWithDontLetKingMoveLevel2Logging(TChessboard& board);

// One-colour play took the black bishop off the board: true when White
// mates with a black bishop put on every empty square of its colour in
// turn. The board is as before on return. (Also named
// FindMateLevel1WithBlackBishopPlaced and so on.)
bool FindMateWithBlackBishopPlaced(TChessboard& board);
bool FindMateWithBlackBishopPlacedLogging(TChessboard& board);
bool FindMateWithBlackBishopPlacedLevel1(TChessboard& board);
bool FindMateWithBlackBishopPlacedLevel1Logging(TChessboard& board);
bool FindMateWithBlackBishopPlacedLevel2(TChessboard& board);
bool FindMateWithBlackBishopPlacedLevel2Logging(TChessboard& board);

// ------------------------------------------------------------ the families

using TWhiteNode = int8_t (*)(TChessboard&, bool);
using TBlackNode = int8_t (*)(TChessboard&);
using TSplitMember = int8_t (*)(TChessboard&, uint8_t, TMove*, bool, bool);
using TPlacedBishop = bool (*)(TChessboard&);

template <uint8_t Level, bool Log>
struct TNodeFamily;

#define QUORVEL_NODE_FAMILY(LEVEL, LOG, WHITE, BLACK, FIRST, SPLIT, KING, BISHOP) \
    template <>                                                                 \
    struct TNodeFamily<LEVEL, LOG> {                                            \
        static constexpr TWhiteNode White = &WHITE;                             \
        static constexpr TBlackNode Black = &BLACK;                             \
        static constexpr TBlackNode BlackDontLetKingMoveFirst = &FIRST;         \
        static constexpr TSplitMember Split = &SPLIT;                           \
        static constexpr TBlackNode DontLetKingMove = &KING;                    \
        static constexpr TPlacedBishop BlackBishopPlaced = &BISHOP;             \
    };
QUORVEL_NODE_FAMILY(0, false, FindMate, FindMateBlackToMove, FindMateBlackToMoveDontLetKingMoveFirst,
                    FindMateMultithreadingLevel, FindMateWithDontLetKingMove, FindMateWithBlackBishopPlaced)
QUORVEL_NODE_FAMILY(0, true, FindMateLogging, FindMateBlackToMoveLogging, FindMateBlackToMoveDontLetKingMoveFirstLogging,
                    FindMateMultithreadingLevelLogging, FindMateWithDontLetKingMoveLogging,
                    FindMateWithBlackBishopPlacedLogging)
QUORVEL_NODE_FAMILY(1, false, FindMateLevel1, FindMateBlackToMoveLevel1, FindMateBlackToMoveLevel1DontLetKingMoveFirst,
                    FindMateMultithreadingLevel1, FindMateWithDontLetKingMoveLevel1, FindMateWithBlackBishopPlacedLevel1)
QUORVEL_NODE_FAMILY(1, true, FindMateLevel1Logging, FindMateBlackToMoveLevel1Logging,
                    FindMateBlackToMoveLevel1DontLetKingMoveFirstLogging, FindMateMultithreadingLevel1Logging,
                    FindMateWithDontLetKingMoveLevel1Logging, FindMateWithBlackBishopPlacedLevel1Logging)
QUORVEL_NODE_FAMILY(2, false, FindMateLevel2, FindMateBlackToMoveLevel2, FindMateBlackToMoveLevel2DontLetKingMoveFirst,
                    FindMateMultithreadingLevel2, FindMateWithDontLetKingMoveLevel2, FindMateWithBlackBishopPlacedLevel2)
QUORVEL_NODE_FAMILY(2, true, FindMateLevel2Logging, FindMateBlackToMoveLevel2Logging,
                    FindMateBlackToMoveLevel2DontLetKingMoveFirstLogging, FindMateMultithreadingLevel2Logging,
                    FindMateWithDontLetKingMoveLevel2Logging, FindMateWithBlackBishopPlacedLevel2Logging)
#undef QUORVEL_NODE_FAMILY
