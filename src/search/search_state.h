#pragma once
// Search bookkeeping that belongs to the search context but has no field
// there yet.
//
// TODO(TSearchContext fields m_bMateTookPromotedPiece, m_LastMateMove,
// m_FoundMateMove, m_bQuickerMateByRegister, m_chZugzwangTriangleQueenSquare):
// kept per thread until the context has them. One context is used by one
// thread at a time and these values pass only between a node and its direct
// caller, so a per-thread record holds them exactly.
#include "core/chessboard.h"

struct TSearchNodeState {
    // The white node's mate captured a piece that Black had just promoted.
    bool m_bMateTookPromotedPiece = false;
    // The mating move proved by FindMateWithoutRegisterLookup.
    TMove m_LastMateMove{};
    // The first move found by IsMateInOneThoroughSweepingRook.
    TMove m_FoundMateMove{};
    // A longer mate within the quicker-mate allowance came from a register.
    bool m_bQuickerMateByRegister = false;
    // Queen square of the queen-against-rook rule; negative none.
    int8_t m_chZugzwangTriangleQueenSquare = -1;
};

TSearchNodeState& SearchNodeState();
