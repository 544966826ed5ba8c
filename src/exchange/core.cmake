vexamo_core_library(exchange SOURCES
  src/exchange/MtrFile.cpp
  src/exchange/SubjectExchange.cpp
  DEPS vexamo_bank_core)

vexamo_core_test(exchange_core_tests
  SOURCES src/exchange/MtrFileTest.cpp src/exchange/SubjectExchangeTest.cpp
          src/exchange/SubjectMergeTest.cpp src/exchange/ExchangeTestSupport.h
  DEPS vexamo_exchange_core)

# Merges killed with SIGKILL in child processes.
vexamo_core_test(exchange_process_tests
  SOURCES src/exchange/SubjectMergeKillTest.cpp src/exchange/ExchangeTestSupport.h
  DEPS vexamo_exchange_core
  LABELS process)
