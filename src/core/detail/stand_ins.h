#pragma once
// Routines of other subsystems that the position predicates call before
// their own work has landed. Each answers so that nothing is claimed that
// was not shown: the predicates built on them then prune, order or prove
// less, never more. Remove an entry when its routine lands.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"
#include "core/square_lines.h"
#include "core/geometry.h"
#include "core/lifted_piece.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/search_context.h"

namespace core::detail {

// Kept with the other stand-ins of routines not built yet.








}  // namespace core::detail
