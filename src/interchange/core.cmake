find_package(pugixml REQUIRED)

vexamo_core_library(interchange SOURCES
  src/interchange/AikenFormat.cpp
  src/interchange/CsvColumns.cpp
  src/interchange/CsvFormat.cpp
  src/interchange/FormatDetection.cpp
  src/interchange/GiftFormat.cpp
  src/interchange/HtmlText.cpp
  src/interchange/InterchangeParts.cpp
  src/interchange/MarkdownText.cpp
  src/interchange/MoodleXmlFormat.cpp
  src/interchange/QuestionImport.cpp
  src/interchange/SubjectQuestions.cpp
  DEPS vexamo_bank_core pugixml::pugixml)

vexamo_core_test(interchange_core_tests
  SOURCES src/interchange/ReadersTest.cpp src/interchange/CsvColumnsTest.cpp src/interchange/WritersTest.cpp
          src/interchange/SubjectQuestionsTest.cpp src/interchange/QuestionImportTest.cpp
  DEPS vexamo_interchange_core vexamo_demobank_builder)
target_compile_definitions(interchange_core_tests PRIVATE
  VEXAMO_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/data/demo")
