vexamo_core_library(app SOURCES
  src/app/Settings.cpp
  DEPS vexamo_platform_core)

vexamo_core_test(app_core_tests
  SOURCES src/app/SettingsTest.cpp
  DEPS vexamo_app_core)
