quorvel_add_test(search_forced_mate_tests
  SOURCES
    forced_mate/first_move_loop_test.cpp
    forced_mate/worker_dispatch_test.cpp
    forced_mate/generators_test.cpp
    forced_mate/line_tests_test.cpp
    forced_mate/search_routines_test.cpp
    forced_mate/node_test.cpp
    forced_mate/node_log_test.cpp
    forced_mate/node_member_edges_test.cpp
    forced_mate/node_split_test.cpp
    forced_mate/split_members_test.cpp
    forced_mate/quick_mate_solvers_test.cpp
    forced_mate/checking_mate_finder_test.cpp
    forced_mate/excused_replies_test.cpp
    forced_mate/king_safety_answers_test.cpp
    forced_mate/check_sequences_test.cpp
    forced_mate/contact_check_probe_test.cpp
    forced_mate/pruning_predicates_test.cpp
    forced_mate/reply_route_promotion_test.cpp
    forced_mate/member_catalogue_test.cpp
    forced_mate/relocation_and_blocker_test.cpp
    forced_mate/node_choices_test.cpp
    forced_mate/run_state_test.cpp
    forced_mate/node_entry_test.cpp
    forced_mate/node_callees_test.cpp
    forced_mate/unsplit_members_test.cpp
    forced_mate/queen_capture_presearch_test.cpp
    forced_mate/node_log_order_test.cpp
    forced_mate/node_pre_search_test.cpp
    forced_mate/checking_queen_choice_test.cpp
    forced_mate/split_copy_settings_test.cpp
    forced_mate/split_progress_notices_test.cpp
    forced_mate/member_reply_ordering_test.cpp
    forced_mate/split_worker_count_test.cpp
    forced_mate/register_free_presearch_test.cpp
    forced_mate/member_candidate_generator_test.cpp
    forced_mate/threat_filter_rules_test.cpp
    forced_mate/repetition_checks_test.cpp
    forced_mate/threat_pass_depths_test.cpp
    forced_mate/leaf_copy_test.cpp
    forced_mate/dropped_move_lines_test.cpp
    forced_mate/white_piece_safety_test.cpp
    forced_mate/shallow_mate_followed_figure_test.cpp
    forced_mate/node_candidates_test.cpp
    support/search_test_support.cpp
  LIBS quorvel_engine)
# Real searches at 13 half-moves with the quick searches, split and serial.
quorvel_add_test(search_forced_mate_slow_tests SLOW
  SOURCES forced_mate/node_split_slow_test.cpp support/search_test_support.cpp
  LIBS quorvel_engine)
