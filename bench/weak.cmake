# "Puntos débiles" of a user with 100,000 answers over 128 subjects, against one plain SELECT of
# those rows from the same SQLite file.
add_executable(bench_weak ${PROJECT_SOURCE_DIR}/bench/WeakBench.cpp)
target_link_libraries(bench_weak PRIVATE vexamo_learning_core SQLite::SQLite3 benchmark::benchmark)
