# Drawing a "Preguntas falladas" test over the assembly benchmark's bank (128 subjects of 5,000
# questions, 20,000 failed), against reading every index file, and the first time, with the keys
# to compute, against reading every question file.
add_executable(bench_failed ${CMAKE_CURRENT_SOURCE_DIR}/FailedBench.cpp)
target_link_libraries(bench_failed PRIVATE vexamo_learning_core benchmark::benchmark)
