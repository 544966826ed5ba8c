vexamo_fuzz_target(fuzz_mtr SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mtr.cpp DEPS vexamo_mtr_core)
