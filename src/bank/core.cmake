find_package(OpenSSL REQUIRED)
vexamo_core_library(bank SOURCES
  src/bank/Catalogue.cpp
  src/bank/CatalogueRebuild.cpp
  src/bank/FileWrites.cpp
  src/bank/QuestionRecord.cpp
  src/bank/QuestionSaving.cpp
  src/bank/QuestionSet.cpp
  src/bank/SubjectFiles.cpp
  src/bank/SubjectFill.cpp
  src/bank/SubjectMerge.cpp
  src/bank/SubjectName.cpp
  DEPS vexamo_platform_core OpenSSL::Crypto)

vexamo_core_test(bank_core_tests
  SOURCES src/bank/CatalogueTest.cpp src/bank/QuestionRecordTest.cpp src/bank/SubjectFilesTest.cpp
    src/bank/SubjectNameTest.cpp src/bank/SubjectWritersLockTest.cpp
  DEPS vexamo_bank_core
  PROCESS "CatalogueShared.EightProcessesAddingExamTypesAtOnceLoseNone")
