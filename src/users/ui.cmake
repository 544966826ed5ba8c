vexamo_ui_library(users SOURCES
  src/users/DialogParts.cpp
  src/users/TFormNuevoAdministrador.cpp
  src/users/TFormInicioSesion.cpp
  src/users/TFormNuevoUsuario.cpp
  src/users/TFormCambiarContrasena.cpp
  src/users/TFormPerfilUsuario.cpp
  src/users/TrendChart.cpp
  src/users/GradientBar.cpp
  src/users/TFormHistorial.cpp
  src/users/TFormHistorialPlayback.cpp
  src/users/TFormHistorialUsers.cpp
  DEPS vexamo_users_core vexamo_platform_ui vexamo_learning_ui Qt6::PrintSupport)

vexamo_ui_test(users_ui_tests
  SOURCES src/users/AccountDialogsTest.cpp
  DEPS vexamo_users_ui)

vexamo_ui_test(history_ui_tests
  SOURCES src/users/ChartWidgetsTest.cpp src/users/TFormHistorialTest.cpp
    src/users/TFormHistorialUsersTest.cpp
  DEPS vexamo_users_ui vexamo_learning_core vexamo_bank_core)
