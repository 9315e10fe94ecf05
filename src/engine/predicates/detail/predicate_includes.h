#pragma once
// The headers the position predicates share.
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/analysis/square_lines.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/run/search_context.h"
