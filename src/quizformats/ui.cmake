vexamo_ui_library(quizformats SOURCES
  src/quizformats/QuestionInterchange.cpp
  src/quizformats/TFormColumnasCsv.cpp
  src/quizformats/TFormImportarPreguntas.cpp
  src/quizformats/TFormInformeImportacion.cpp
  DEPS vexamo_quizformats_core vexamo_bank_ui vexamo_platform_ui)

vexamo_ui_test(quizformats_ui_tests
  SOURCES src/quizformats/QuestionInterchangeTest.cpp
  # The shared FakeSession holds a users file object.
  DEPS vexamo_quizformats_ui vexamo_users_core)
