quorvel_add_engine_test(SOURCES predicates/rules_test.cpp bookkeeping/make_move_test.cpp bookkeeping/make_move_check_state_test.cpp bookkeeping/make_move_family_test.cpp bookkeeping/material_test_test.cpp support/test_boards.cpp LIBS ${CORE_TEST_LIBS})
quorvel_add_engine_test(SOURCES run/search_context_test.cpp support/test_boards.cpp LIBS ${CORE_TEST_LIBS})
quorvel_add_engine_test(SOURCES predicates/mirror_property_test.cpp predicates/mirror_horizontal_test.cpp support/test_boards.cpp LIBS ${CORE_TEST_LIBS})
# Position tests: edge-case tables, and the differential tests against the
# rules core (quick walk here, the full perft(3) walk in the slow build).
set(CORE_POSITION_ORACLE_SOURCES
  predicates/capture_lists_oracle_test.cpp
  predicates/position_rules_oracle_test.cpp
  predicates/white_captures_on_square_oracle_test.cpp
  support/position_oracle.cpp
  support/test_boards.cpp)
quorvel_add_engine_test(
  SOURCES predicates/capture_lists_test.cpp predicates/capture_tests_test.cpp predicates/castling_rights_test.cpp predicates/check_tests_test.cpp
    predicates/incremental_generation_test.cpp predicates/king_flight_test.cpp run/node_numbering_test.cpp
    predicates/pawn_patterns_test.cpp predicates/white_captures_on_square_test.cpp
    ${CORE_POSITION_ORACLE_SOURCES}
  LIBS ${CORE_TEST_LIBS})
quorvel_add_engine_test(SLOW
  SOURCES ${CORE_POSITION_ORACLE_SOURCES}
  LIBS ${CORE_TEST_LIBS})
# The short mate tests call the mate search's mate-in-one.
quorvel_add_engine_test(
  SOURCES mate/short_mate_tests_test.cpp ordering/move_ordering_keys_test.cpp support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Safety, blocking and candidate-support predicates (some call the mate
# search's short tests, so the search library is linked).
set(CORE_PREDICATE_SOURCES
  predicates/analysis_predicates_test.cpp
  predicates/piece_geometry_test.cpp
  predicates/safe_moves_test.cpp
  predicates/blocked_figures_test.cpp
  predicates/blocked_black_pieces_test.cpp
  predicates/blocked_figure_list_test.cpp
  predicates/listed_figure_counts_test.cpp
  predicates/guard_lists_test.cpp
  predicates/static_exchange_test.cpp
  predicates/small_position_tests_test.cpp
  predicates/unstoppable_pawn_test.cpp
  predicates/trapped_pieces_test.cpp
  predicates/black_piece_safe_moves_test.cpp
  predicates/only_defence_test.cpp
  predicates/hanging_piece_test.cpp
  predicates/pin_lines_test.cpp
  predicates/black_one_steps_test.cpp
  predicates/single_piece_reach_test.cpp
  predicates/first_rank_attacks_test.cpp
  predicates/safe_black_moves_after_pass_test.cpp
  predicates/returning_checks_test.cpp
  predicates/king_march_paths_test.cpp
  predicates/rook_confinement_test.cpp
  predicates/promotion_pins_test.cpp
  predicates/king_zone_patterns_test.cpp
  predicates/move_trials_test.cpp
  predicates/candidate_appenders_test.cpp
  predicates/pawn_and_king_zone_test.cpp
  predicates/king_material_and_safe_checks_test.cpp
  predicates/white_interposer_test.cpp
  predicates/promotion_tests_test.cpp
  predicates/winning_captures_test.cpp
  predicates/forcing_searches_test.cpp
  predicates/mobility_and_offers_test.cpp
  predicates/predicates_unchanged_test.cpp
  support/position_oracle.cpp support/test_boards.cpp)
quorvel_add_engine_test(SOURCES ${CORE_PREDICATE_SOURCES} LIBS ${CORE_TEST_LIBS})
# The same differential tests over the full oracle walk (perft(3) trees).
quorvel_add_engine_test(SLOW
  SOURCES predicates/piece_geometry_test.cpp predicates/candidate_appenders_test.cpp predicates/forcing_searches_test.cpp
    predicates/mobility_and_offers_test.cpp predicates/predicates_unchanged_test.cpp
    support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Pattern tests, special searches and window helpers of the position record.
quorvel_add_engine_test(
  SOURCES heuristics/indicated_position_test.cpp predicates/king_routes_test.cpp predicates/mate_classification_test.cpp predicates/one_colour_play_test.cpp predicates/open_lines_test.cpp predicates/pawn_stop_test.cpp
    predicates/pattern_search_oracle_test.cpp predicates/queen_wins_test.cpp predicates/only_defence_oracle_test.cpp
    predicates/forcing_check_lines_test.cpp mate/quicker_mate_candidates_test.cpp predicates/king_zone_threats_test.cpp
    heuristics/king_confinement_predicates_test.cpp
    ordering/reply_ordering_tests_test.cpp mate/single_queen_search_test.cpp predicates/zugzwang_triangle_test.cpp
    support/brute_mate.cpp support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Scoring tests of the black-reply ordering (some play trial moves and ask
# the mate search's short tests).
quorvel_add_engine_test(
  SOURCES predicates/black_king_routes_test.cpp predicates/check_answers_test.cpp predicates/white_move_attacks_test.cpp predicates/winning_checks_test.cpp predicates/checking_capture_in_double_check_test.cpp predicates/winning_check_evasion_test.cpp
    predicates/listed_figure_tests_test.cpp predicates/last_move_lines_test.cpp predicates/black_defence_test.cpp predicates/white_immediate_gains_test.cpp
    support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Checks, threats, reply strength, guard moves, promotion answers and routes.
set(CORE_THREAT_PREDICATE_SOURCES
  predicates/guard_moves_test.cpp
  predicates/guard_moves_oracle_test.cpp
  predicates/black_checks_test.cpp
  predicates/king_zone_counts_test.cpp
  predicates/move_chain_test.cpp
  predicates/capture_predicates_test.cpp
  predicates/threats_and_replies_test.cpp
  predicates/double_attack_and_promotion_test.cpp
  predicates/threat_predicates_unchanged_test.cpp
  support/position_oracle.cpp support/test_boards.cpp)
quorvel_add_engine_test(SOURCES ${CORE_THREAT_PREDICATE_SOURCES} LIBS ${CORE_TEST_LIBS})
# Route searches under a scripted run state (their own problem link).
quorvel_add_test(engine_scripted_link_tests
  SOURCES predicates/piece_route_test.cpp support/scripted_problem_link.cpp support/test_boards.cpp
  LIBS quorvel_engine)
# The guard-move and unchanged-record oracles over the full walk.
quorvel_add_engine_test(SLOW
  SOURCES predicates/guard_moves_oracle_test.cpp predicates/threat_predicates_unchanged_test.cpp support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Checks, king-zone counts, guards and material probes: edge-case tables and
# differential tests (quick walk; the full perft(3) walk in the slow build).
set(CORE_CHECKS_AND_GUARDS_SOURCES
  predicates/white_checks_test.cpp
  predicates/uncapturable_checks_test.cpp
  predicates/checking_move_tests_test.cpp
  predicates/guards_and_promotions_test.cpp
  predicates/king_zone_reach_test.cpp
  predicates/blockade_and_material_test.cpp
  predicates/heuristic_choice_test.cpp
  support/brute_mate.cpp support/position_oracle.cpp support/test_boards.cpp)
quorvel_add_engine_test(SOURCES ${CORE_CHECKS_AND_GUARDS_SOURCES} LIBS ${CORE_TEST_LIBS})
quorvel_add_engine_test(SLOW SOURCES ${CORE_CHECKS_AND_GUARDS_SOURCES} LIBS ${CORE_TEST_LIBS})
# Predicates of the white-move analysis: king march, stalemate and
# promotion squares, bishops, pawn races, capturable pieces and scoring keys.
quorvel_add_engine_test(
  SOURCES predicates/white_move_analysis_predicates_test.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Predicates the deep path scores with: king lines, rook shuttles, shut-in
# figures, two-rooks endings.
quorvel_add_engine_test(
  SOURCES analysis/deep_path_predicates_test.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Position tests of the white-move analysis's scores and candidate
# evaluation: flights after replies, pins, listed figures, pawn files.
quorvel_add_engine_test(
  SOURCES analysis/white_analysis_primitives_test.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Tests of the candidate analysis: checks next move, safe checking captures,
# black pieces reaching their king, rook lines, promotions beside the king.
quorvel_add_engine_test(
  SOURCES analysis/candidate_analysis_predicates_test.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Moves onto a square, reach lists, the kept-blocked square list, safe checks,
# guards and blocked pieces: edge-case tables and differential tests (quick
# walk; the full perft(3) walk in the slow build).
set(CORE_REACH_AND_SAFETY_SOURCES
  predicates/moves_to_square_oracle_test.cpp
  predicates/reach_and_safety_test.cpp
  predicates/mobility_counts_test.cpp
  predicates/black_safe_moves_test.cpp
  predicates/useful_moves_test.cpp
  predicates/threat_moves_test.cpp
  predicates/black_king_surroundings_test.cpp
  predicates/black_king_flight_predicates_test.cpp
  predicates/black_king_flight_oracle_test.cpp
  heuristics/side_mobility_test.cpp
  predicates/static_piece_lists_test.cpp
  predicates/immobile_white_figures_test.cpp
  predicates/white_lines_at_black_king_test.cpp
  support/position_oracle.cpp support/test_boards.cpp support/search_test_support.cpp)
quorvel_add_engine_test(SOURCES ${CORE_REACH_AND_SAFETY_SOURCES} LIBS ${CORE_TEST_LIBS})
quorvel_add_engine_test(SLOW SOURCES ${CORE_REACH_AND_SAFETY_SOURCES} LIBS ${CORE_TEST_LIBS})
# The white-king region cache and the sea-snake pawn and queen patterns (their
# route and mate searches run under the scripted problem link).
quorvel_add_test(engine_scripted_link_tests
  SOURCES predicates/white_king_region_cache_test.cpp predicates/unstoppable_pawns_test.cpp predicates/single_queen_mating_squares_test.cpp
    sea_snake/sea_snake_pawns_test.cpp predicates/single_queen_pattern_test.cpp sea_snake/sea_snake_replies_test.cpp
    support/scripted_problem_link.cpp support/test_boards.cpp
  LIBS quorvel_engine)
quorvel_add_test(engine_scripted_link_tests
  SOURCES predicates/white_king_route_maps_test.cpp mate/short_mate_escapes_test.cpp sea_snake/sea_snake_candidate_filters_test.cpp
    mate/king_step_forced_mates_test.cpp sea_snake/sea_snake_services_test.cpp sea_snake/sea_snake_forcing_test.cpp
    support/brute_mate.cpp support/position_oracle.cpp
    support/scripted_problem_link.cpp support/test_boards.cpp
  LIBS quorvel_engine)
# Routines the predicates and the search call: usable black moves, black
# pawns against the white king, black answers to a threat on a square.
quorvel_add_engine_test(
  SOURCES predicates/usable_black_moves_test.cpp predicates/black_pawn_escape_test.cpp predicates/black_guard_answers_test.cpp support/brute_mate.cpp support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Pattern tests of the heuristic chooser: squares pieces control, held
# black pawns, the sea-snake finder's tests, the surrounded king, mating
# captures (the mates they claim checked by brute force).
quorvel_add_engine_test(
  SOURCES predicates/controlled_squares_test.cpp sea_snake/sea_snake_finder_tests_test.cpp sea_snake/sea_snake_analysis_test.cpp predicates/black_pawn_held_test.cpp
    predicates/surrounded_black_king_test.cpp predicates/mating_captures_test.cpp predicates/black_figure_moves_test.cpp
    predicates/mate_support_and_pin_renewal_test.cpp sea_snake/sea_snake_exposure_test.cpp sea_snake/sea_snake_piece_tries_test.cpp
    support/brute_mate.cpp support/position_oracle.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
# Black figures with a safe move or none, pawn breaks and pawns a bishop holds.
quorvel_add_engine_test(
  SOURCES heuristics/black_figure_freedom_test.cpp support/test_boards.cpp
  LIBS ${CORE_TEST_LIBS})
