find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
vexamo_core_library(learning SOURCES
  src/learning/AnswerChance.cpp
  src/learning/ExamForecast.cpp
  src/learning/Fsrs.cpp
  src/learning/GuessAdvice.cpp
  src/learning/LearningSchema.cpp
  src/learning/LearningStore.cpp
  src/learning/ReviewPlan.cpp
  src/learning/ReviewTest.cpp
  src/learning/SqliteStore.cpp
  src/learning/AnswerRecording.cpp
  src/learning/BlankGuesses.cpp
  src/learning/FailedQuestions.cpp
  src/learning/FailedRelearning.cpp
  src/learning/FailedTest.cpp
  src/learning/SubjectKeys.cpp
  src/learning/WeakPoints.cpp
  src/learning/WeakPointsCsv.cpp
  src/learning/WeakPointsQuestions.cpp
  src/learning/PostgresStore.cpp
  DEPS vexamo_bank_core vexamo_platform_core vexamo_practice_core SQLite::SQLite3
       PostgreSQL::PostgreSQL)

# The PostgreSQL cases start a throwaway cluster of their own (label "external"); the kill
# test forks writers and kills them (label "process").
vexamo_core_test(learning_core_tests
  SOURCES src/learning/LearningStoreTest.cpp src/learning/SqliteStoreKillTest.cpp
  DEPS vexamo_learning_core
  PROCESS "SqliteStoreKill.*"
  EXTERNAL "*/PostgreSQL:PostgresServer.*")

vexamo_core_test(coach_core_tests
  SOURCES src/learning/CoachMathTest.cpp src/learning/AnswerChanceTest.cpp
  DEPS vexamo_learning_core)

vexamo_core_test(failed_core_tests
  SOURCES src/learning/FailedQuestionsTest.cpp src/learning/FailedRelearningTest.cpp
          src/learning/FailedTestTest.cpp src/learning/ReviewTestTest.cpp
          src/learning/BlankGuessesTest.cpp
          src/learning/SubjectKeysTest.cpp src/learning/AnswerRecordingTest.cpp
  DEPS vexamo_learning_core)

vexamo_core_test(weakpoints_core_tests
  SOURCES src/learning/WeakPointsTest.cpp src/learning/WeakPointsCsvTest.cpp
  DEPS vexamo_learning_core)
