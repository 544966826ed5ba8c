#pragma once
// The command line's batch work, without windows: "--import-questions FILE [--into SUBJECT]
// [--columns MAP]" and "--export-questions SUBJECT FILE". They run the same core operations
// as "Importar preguntas..." and "Exportar preguntas...", print to the terminal, and refuse a
// data folder that a running copy of the program owns.

#include "quizformats/QuestionImport.h"

#include <QString>
#include <QStringList>

#include <string>

namespace vexamo {

struct BatchCommand {
    enum class Kind { None, ImportQuestions, ExportQuestions };
    Kind kind = Kind::None;
    QString file;        // the file to import or to write, absolute
    QString subject;     // "--into" (empty: a new subject named after the file), or the
                         // subject to export
    std::string columns; // "--columns": the CSV mapping as text, for PlanCsvColumns
    QStringList rest;    // every other argument, for the choice of the data folder
    QString error;       // Spanish, when the batch options cannot be used
};

// Takes the batch options out of `arguments` (without the program's name); relative file
// names are made absolute against `workingFolder`. "--" ends the options.
BatchCommand ParseBatchCommand(const QStringList& arguments, const QString& workingFolder);

// Whether the command line asks for batch work (checked before any application exists).
bool IsBatchCommandLine(int argc, char** argv);

// The batch options' part of "--help".
QString BatchHelpText();

// Runs the batch work with a QCoreApplication (no display needed). `installedResources` is
// where an installation lays its shared files, relative to the program's folder. Exit codes:
// 0 done, 1 nothing imported or exported (the reason printed), 2 a command line that cannot
// be used.
int RunBatchCommand(int argc, char** argv, const QString& installedResources);

} // namespace vexamo
