vexamo_core_library(mtr SOURCES
  src/mtr/MtrFile.cpp
  src/mtr/SubjectExchange.cpp
  DEPS vexamo_bank_core)

vexamo_core_test(mtr_core_tests
  SOURCES src/mtr/MtrFileTest.cpp src/mtr/SubjectExchangeTest.cpp
          src/mtr/SubjectMergeTest.cpp src/mtr/ExchangeTestSupport.h
  DEPS vexamo_mtr_core)

# Merges killed with SIGKILL in child processes.
vexamo_core_test(mtr_process_tests
  SOURCES src/mtr/SubjectMergeKillTest.cpp src/mtr/ExchangeTestSupport.h
  DEPS vexamo_mtr_core
  LABELS process)
