# Recording one answer through the learning record, against a bare SQLite insert of the same
# row; and the database's size per 100,000 answers.
add_executable(bench_learning ${CMAKE_CURRENT_SOURCE_DIR}/LearningBench.cpp)
target_link_libraries(bench_learning PRIVATE vexamo_learning_core benchmark::benchmark)
