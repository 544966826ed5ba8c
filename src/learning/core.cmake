find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
vexamo_core_library(learning SOURCES
  src/learning/LearningSchema.cpp
  src/learning/LearningStore.cpp
  src/learning/SqliteStore.cpp
  src/learning/PostgresStore.cpp
  DEPS vexamo_bank_core vexamo_platform_core SQLite::SQLite3 PostgreSQL::PostgreSQL)

# The PostgreSQL cases start a throwaway cluster of their own (label "external"); the kill
# test forks writers and kills them (label "process").
vexamo_core_test(learning_core_tests
  SOURCES src/learning/LearningStoreTest.cpp src/learning/SqliteStoreKillTest.cpp
  DEPS vexamo_learning_core
  PROCESS "SqliteStoreKill.*"
  EXTERNAL "*/PostgreSQL:PostgresServer.*")
