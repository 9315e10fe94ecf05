#pragma once
// The headers the position predicates share.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/square_lines.h"
#include "core/geometry.h"
#include "core/lifted_piece.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/search_context.h"
