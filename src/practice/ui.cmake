vexamo_ui_library(practice SOURCES
  src/practice/TestOptionsPanel.cpp
  src/practice/TFormPregunta.cpp
  src/practice/TFormPreguntaRunner.cpp
  src/practice/TFormPreguntaEnd.cpp
  src/practice/TFormPreguntaReview.cpp
  src/practice/TFormPreguntaLearning.cpp
  src/practice/TFormPreguntaAnswerOrder.cpp
  src/practice/TestWindowOptionsDialog.cpp
  DEPS vexamo_practice_core vexamo_learning_core vexamo_bank_ui vexamo_authoring_ui vexamo_users_core vexamo_platform_ui)

vexamo_ui_test(practice_ui_tests
  SOURCES src/practice/TFormPreguntaTest.cpp src/practice/TFormPreguntaReviewTest.cpp
          src/practice/TFormPreguntaAccessTest.cpp src/practice/TestWindowOptionsTest.cpp
          src/practice/TestOptionsPanelTest.cpp src/practice/FailedQuestionsWindowTest.cpp
          src/practice/TestOptionsPanelReviewTest.cpp src/practice/TFormPreguntaStrikeTest.cpp
          src/practice/TFormPreguntaCertaintyTest.cpp src/practice/TFormPreguntaShuffleTest.cpp
          src/practice/TFormPreguntaGoBackTest.cpp
  DEPS vexamo_practice_ui vexamo_practice_core vexamo_authoring_ui vexamo_authoring_core vexamo_bank_ui
       vexamo_users_core)
