find_package(SQLite3 REQUIRED)
vexamo_core_library(learning SOURCES
  src/learning/LearningSchema.cpp
  src/learning/LearningStore.cpp
  src/learning/SqliteStore.cpp
  DEPS vexamo_bank_core vexamo_platform_core SQLite::SQLite3)

vexamo_core_test(learning_core_tests
  SOURCES src/learning/LearningStoreTest.cpp
  DEPS vexamo_learning_core)
include(src/learning/WeakPoints.cmake)
