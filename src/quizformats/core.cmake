find_package(pugixml REQUIRED)

vexamo_core_library(quizformats SOURCES
  src/quizformats/AikenFormat.cpp
  src/quizformats/CsvColumns.cpp
  src/quizformats/CsvFormat.cpp
  src/quizformats/FormatDetection.cpp
  src/quizformats/GiftFormat.cpp
  src/quizformats/HtmlText.cpp
  src/quizformats/InterchangeParts.cpp
  src/quizformats/MarkdownText.cpp
  src/quizformats/MoodleXmlFormat.cpp
  src/quizformats/QuestionImport.cpp
  src/quizformats/SubjectQuestions.cpp
  DEPS vexamo_bank_core pugixml::pugixml)

vexamo_core_test(quizformats_core_tests
  SOURCES src/quizformats/ReadersTest.cpp src/quizformats/CsvColumnsTest.cpp src/quizformats/WritersTest.cpp
          src/quizformats/SubjectQuestionsTest.cpp src/quizformats/QuestionImportTest.cpp
  DEPS vexamo_quizformats_core vexamo_demobank_builder)
target_compile_definitions(quizformats_core_tests PRIVATE
  VEXAMO_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/data/demo")
