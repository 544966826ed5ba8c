vexamo_fuzz_target(fuzz_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings.cpp DEPS vexamo_app_core)
