vexamo_ui_library(interchange SOURCES
  src/interchange/QuestionInterchange.cpp
  src/interchange/TFormColumnasCsv.cpp
  src/interchange/TFormImportarPreguntas.cpp
  src/interchange/TFormInformeImportacion.cpp
  DEPS vexamo_interchange_core vexamo_bank_ui vexamo_platform_ui)

vexamo_ui_test(interchange_ui_tests
  SOURCES src/interchange/QuestionInterchangeTest.cpp
  # The shared FakeSession holds a users file object.
  DEPS vexamo_interchange_ui vexamo_users_core)
