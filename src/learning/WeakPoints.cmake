# "Puntos débiles": the report, the questions found by key and the CSV export (core).
target_sources(vexamo_learning_core PRIVATE
  src/learning/WeakPoints.cpp
  src/learning/WeakPointsQuestions.cpp
  src/learning/WeakPointsCsv.cpp)

vexamo_core_test(weakpoints_core_tests
  SOURCES src/learning/WeakPointsTest.cpp src/learning/WeakPointsCsvTest.cpp
  DEPS vexamo_learning_core)
