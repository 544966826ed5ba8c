/*
 * Answers the program's dialogs from queues a test fills in advance, one queue per kind of dialog.
 * Each Expect method appends to its queue and each dialog call takes the front, so answers of one
 * kind are used in the order scripted, independently of the other kinds. An empty queue adds a
 * GoogleTest failure and returns a refusal: Cancel, Rejected, an empty name or colour, or false.
 * Every message box is recorded in messages_ whether scripted or not, and the destructor fails the
 * test when any queue still holds answers.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace vexamo::testing {

ScriptedDialogs::~ScriptedDialogs() {
    EXPECT_TRUE(AllAnswersUsed()) << "scripted answers left over: " << answers_.size()
                                  << " messages, " << execs_.size() << " windows, " << names_.size()
                                  << " file names, " << colors_.size() << " colours, "
                                  << prints_.size() << " printer dialogs";
}

void ScriptedDialogs::ExpectMessage(DialogButton answer) {
    answers_.push_back(answer);
}
void ScriptedDialogs::ExpectExec(std::function<int(QDialog*)> handler) {
    execs_.push_back(std::move(handler));
}
void ScriptedDialogs::ExpectFileName(const QString& name) {
    names_.push_back(name);
}
void ScriptedDialogs::ExpectSelectedFilter(const QString& filter) {
    filters_.push_back(filter);
}
void ScriptedDialogs::ExpectColor(const QColor& color) {
    colors_.push_back(color);
}
void ScriptedDialogs::ExpectPrint(std::function<bool(QPrinter&)> handler) {
    prints_.push_back(std::move(handler));
}

bool ScriptedDialogs::AllAnswersUsed() const {
    return answers_.empty() && execs_.empty() && names_.empty() && filters_.empty() &&
           colors_.empty() && prints_.empty();
}

DialogButton ScriptedDialogs::Message(QWidget*, MessageKind kind, const QString& text, int buttons,
                                      int defaultButton) {
    // Recorded before any check, so even an unscripted prompt shows up in Messages().
    messages_.push_back({kind, text, buttons, defaultButton});
    // Only a box whose button set is exactly Ok is answered without a script; any box with more
    // buttons takes an answer from the queue.
    if (buttons == Ok)
        return Ok;
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted prompt: " << text.toStdString();
        return Cancel;
    }
    const DialogButton answer = answers_.front();
    answers_.pop_front();
    // buttons is a set of flags, so the scripted answer must be one of the flags the box offers.
    EXPECT_TRUE(buttons & answer) << "scripted answer is not a button of: " << text.toStdString();
    return answer;
}

int ScriptedDialogs::Exec(QDialog* dialog) {
    if (execs_.empty()) {
        ADD_FAILURE() << "unscripted window: " << dialog->objectName().toStdString();
        return QDialog::Rejected;
    }
    auto handler = std::move(execs_.front());
    execs_.pop_front();
    // The dialog starts out rejected while the handler runs; afterwards the handler's return value
    // replaces whatever result accept() or reject() set, and the dialog is hidden as it would be
    // after exec.
    dialog->setResult(QDialog::Rejected);
    const int result = handler(dialog);
    dialog->setResult(result);
    dialog->hide();
    return result;
}

namespace {
// One queue serves every file and folder chooser, so names must be scripted in the order the
// choosers open, whatever their kind.
QString Take(std::deque<QString>& names, const char* what) {
    if (names.empty()) {
        ADD_FAILURE() << "unscripted " << what;
        return {};
    }
    QString name = names.front();
    names.pop_front();
    return name;
}
} // namespace

QString ScriptedDialogs::OpenFileName(QWidget*, const QString&, const QString&, const QString&) {
    return Take(names_, "open-file chooser");
}
QStringList ScriptedDialogs::OpenFileNames(QWidget*, const QString&, const QString&,
                                           const QString&) {
    const QString names = Take(names_, "open-files chooser");
    // Several files are scripted as one name with newlines between them: "a.txt\nb.txt" gives two
    // entries, and an empty name gives an empty list.
    return names.isEmpty() ? QStringList() : names.split(QLatin1Char('\n'));
}
QString ScriptedDialogs::SaveFileName(QWidget*, const QString&, const QString&, const QString&) {
    return Take(names_, "save-file chooser");
}
QString ScriptedDialogs::SaveFileNameWithFilter(QWidget*, const QString&, const QString&,
                                                const QString&, QString* selectedFilter) {
    const QString name = Take(names_, "save-file chooser");
    // A scripted filter is taken only here; when none is scripted, *selectedFilter keeps the value
    // the caller passed in.
    if (!filters_.empty()) {
        if (selectedFilter)
            *selectedFilter = filters_.front();
        filters_.pop_front();
    }
    return name;
}
QString ScriptedDialogs::ExistingFolder(QWidget*, const QString&, const QString&) {
    return Take(names_, "folder chooser");
}
QColor ScriptedDialogs::Color(QWidget*, const QColor&) {
    if (colors_.empty()) {
        ADD_FAILURE() << "unscripted colour chooser";
        return {};
    }
    QColor c = colors_.front();
    colors_.pop_front();
    return c;
}

bool ScriptedDialogs::Print(QWidget*, QPrinter& printer) {
    if (prints_.empty()) {
        ADD_FAILURE() << "unscripted printer dialog";
        return false;
    }
    auto handler = std::move(prints_.front());
    prints_.pop_front();
    // The handler may set the printer up before returning whether printing goes ahead.
    return handler(printer);
}

} // namespace vexamo::testing
