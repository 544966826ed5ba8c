# The subject merge for N = M in {1,000; 10,000; 100,000} with 0, 50 and 100 % repeats,
# against an awk script that finds the same new questions in the same files.
add_executable(bench_merge ${CMAKE_CURRENT_SOURCE_DIR}/MergeBench.cpp)
target_link_libraries(bench_merge PRIVATE vexamo_mtr_core benchmark::benchmark)
