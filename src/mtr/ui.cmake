vexamo_ui_library(mtr SOURCES
  src/mtr/ExchangeCommands.cpp
  src/mtr/TFormActualizarMateria.cpp
  src/mtr/TFormImportarMateria.cpp
  DEPS vexamo_mtr_core vexamo_bank_ui vexamo_platform_ui)

vexamo_ui_test(mtr_ui_tests
  SOURCES src/mtr/ExchangeWindowsTest.cpp
  # The shared FakeSession holds a users file object.
  DEPS vexamo_mtr_ui vexamo_users_core)
