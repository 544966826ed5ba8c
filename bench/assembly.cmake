# Topic filter over a generated 50 MB subject, against grep on the same file; AssembleTest over a
# generated bank of 128 subjects, against reading their index files.
add_executable(bench_assembly ${PROJECT_SOURCE_DIR}/bench/AssemblyBench.cpp)
target_link_libraries(bench_assembly PRIVATE vexamo_practice_core benchmark::benchmark)
