quorvel_add_engine_test(
  SOURCES heuristics/heuristics_text_test.cpp heuristics/heuristics_params_test.cpp
  LIBS ${CORE_TEST_LIBS})
