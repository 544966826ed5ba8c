vexamo_ui_library(exchange SOURCES
  src/exchange/ExchangeCommands.cpp
  src/exchange/TFormActualizarMateria.cpp
  src/exchange/TFormImportarMateria.cpp
  DEPS vexamo_exchange_core vexamo_bank_ui vexamo_platform_ui)

vexamo_ui_test(exchange_ui_tests
  SOURCES src/exchange/ExchangeWindowsTest.cpp
  # The shared FakeSession holds a users file object.
  DEPS vexamo_exchange_ui vexamo_users_core)
