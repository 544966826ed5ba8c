# The test document of a 200-question test (compose and RTF), against reading its questions.
add_executable(bench_document ${PROJECT_SOURCE_DIR}/bench/DocumentBench.cpp)
target_link_libraries(bench_document PRIVATE vexamo_documents_core benchmark::benchmark)
target_compile_definitions(bench_document PRIVATE
  VEXAMO_BACKGROUND_PICTURE="${PROJECT_SOURCE_DIR}/data/Vexamo fondo.jpg")
