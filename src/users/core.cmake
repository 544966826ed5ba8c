vexamo_core_library(users SOURCES
  src/users/Cipher.cpp
  src/users/UsersFile.cpp
  src/users/HistoryFigures.cpp
  src/users/StripChart.cpp
  DEPS vexamo_platform_core)

find_package(OpenSSL REQUIRED)
vexamo_core_test(users_core_tests
  SOURCES src/users/CipherTest.cpp src/users/UsersFileTest.cpp
  DEPS vexamo_users_core OpenSSL::Crypto
  PROCESS "UsersFileTest.EightProcessesRecordingAtOnceLoseNothing:UsersFileTest.FourProcessesAddingOneNameAtOnceStoreItOnce")

vexamo_core_test(history_core_tests
  SOURCES src/users/HistoryFiguresTest.cpp src/users/StripChartTest.cpp
  DEPS vexamo_users_core)
