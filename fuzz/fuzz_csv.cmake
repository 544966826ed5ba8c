vexamo_fuzz_target(fuzz_csv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_csv.cpp DEPS vexamo_quizformats_core)
