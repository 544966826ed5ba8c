# Opening the history window on 10,000 results, against one decryption of the same file.
# Needs the windows: built only with VEXAMO_UI on; runs headless.
if(TARGET vexamo_users_ui)
  add_executable(bench_history ${CMAKE_CURRENT_SOURCE_DIR}/HistoryBench.cpp)
  target_link_libraries(bench_history PRIVATE vexamo_users_ui benchmark::benchmark)
endif()
