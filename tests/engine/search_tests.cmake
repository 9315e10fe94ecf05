quorvel_add_engine_test(
  SOURCES mate/mate_in_one_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/find_mate_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES sea_snake/sea_snake_mate_searches_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(SLOW
  SOURCES sea_snake/sea_snake_mate_searches_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES sea_snake/sea_snake_generator_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES sea_snake/sea_snake_pawn_phase_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES sea_snake/sea_snake_ordering_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/node_rules_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/quicker_mate_test.cpp mate/quicker_mate_probes_test.cpp mate/quicker_mate_additional_moves_test.cpp
    support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(SLOW
  SOURCES mate/quicker_mate_probes_slow_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/register_search_test.cpp mate/register_answered_replies_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/nested_deepening_test.cpp heuristics/short_mate_deepening_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/mate_probes_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/candidate_predicates_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/candidate_generators_test.cpp mate/threat_tests_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES ordering/reply_ordering_test.cpp ordering/reply_scoring_test.cpp heuristics/pruning_short_mates_test.cpp
          mate/reduced_scoring_oracle_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES run/thread_split_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES run/scheduler_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(SOURCES run/engine_threads_test.cpp support/search_test_support.cpp LIBS quorvel_engine)
quorvel_add_engine_test(SOURCES mate/key_move_thread_pool_test.cpp support/search_test_support.cpp LIBS quorvel_engine)
quorvel_add_engine_test(SOURCES mate/key_move_hand_out_test.cpp LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/move_timing_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/white_move_analysis_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/white_move_analysis_deep_scores_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/white_move_analysis_rook_capture_test.cpp analysis/white_move_analysis_path_test.cpp
          analysis/white_move_analysis_features_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/key_square_wins_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES run/moves_log_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/node_families_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/move_filters_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/node_wrappers_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/level_nodes_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/single_queen_mate_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/node_services_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES analysis/root_analysis_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/pruning_test_test.cpp heuristics/pruning_save_piece_test.cpp heuristics/pruning_unblock_test.cpp heuristics/pruning_edge_probes_test.cpp
    heuristics/pruning_row_rules_test.cpp heuristics/lost_figure_row_test.cpp heuristics/surround_row_resources_test.cpp
    support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/pruning_keys_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/relaxation_test.cpp heuristics/relaxation_position_tests_test.cpp forced_mate/forced_mate_analysis_test.cpp run/safe_mode_decision_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/predefined_heuristics_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/compact_mate_search_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/heuristics_choice_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/heuristics_patterns_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/heuristics_choice_rules_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/heuristics_choice_patterns_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/queen_check_mate_search_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES heuristics/heuristics_king_confinement_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/check_scan_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
quorvel_add_engine_test(
  SOURCES mate/move_lists_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
