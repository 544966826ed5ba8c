vexamo_ui_library(learning SOURCES
  src/learning/TFormPuntosDebiles.cpp
  src/learning/TFormPuntosDebilesChart.cpp
  DEPS vexamo_learning_core vexamo_bank_core vexamo_platform_ui)

vexamo_ui_test(weakpoints_ui_tests
  SOURCES src/learning/TFormPuntosDebilesTest.cpp
  DEPS vexamo_learning_ui vexamo_users_ui)
