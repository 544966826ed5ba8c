vexamo_fuzz_target(fuzz_gift SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gift.cpp DEPS vexamo_quizformats_core)
