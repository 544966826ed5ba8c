vexamo_fuzz_target(fuzz_aiken SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_aiken.cpp DEPS vexamo_quizformats_core)
