vexamo_ui_library(learning SOURCES
  src/learning/ForecastChart.cpp
  src/learning/TFormComoVoy.cpp
  src/learning/TFormPuntosDebiles.cpp
  src/learning/TFormPuntosDebilesChart.cpp
  DEPS vexamo_learning_core vexamo_bank_core vexamo_platform_ui)

vexamo_ui_test(learning_ui_tests
  SOURCES src/learning/TFormComoVoyTest.cpp
  DEPS vexamo_learning_ui vexamo_users_core)

vexamo_ui_test(weakpoints_ui_tests
  SOURCES src/learning/TFormPuntosDebilesTest.cpp
  DEPS vexamo_learning_ui vexamo_users_ui)
