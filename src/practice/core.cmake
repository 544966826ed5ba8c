vexamo_core_library(practice SOURCES
  src/practice/AnswerOrder.cpp
  src/practice/TestAssembly.cpp
  src/practice/Scoring.cpp
  src/practice/TestWindowOptionsFile.cpp
  src/practice/Contrast.cpp
  DEPS vexamo_bank_core)

vexamo_core_test(practice_core_tests
  SOURCES src/practice/TestAssemblyTest.cpp src/practice/ScoringTest.cpp
          src/practice/AnswerOrderTest.cpp
          src/practice/TestWindowOptionsFileTest.cpp src/practice/ContrastTest.cpp
  DEPS vexamo_practice_core)
