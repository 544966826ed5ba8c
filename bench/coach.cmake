# How good the study coach's predictions are on simulated students, and rebuilding every memory
# state of a user from the store against reading the rows once.
add_executable(bench_coach ${CMAKE_CURRENT_SOURCE_DIR}/CoachBench.cpp)
target_link_libraries(bench_coach PRIVATE vexamo_learning_core benchmark::benchmark)
