#pragma once
// The headers the position predicates share.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/square_lines.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "core/search_context.h"
