/*
 * Turns an exception thrown from any event handler into an error message instead of letting it
 * leave the event loop. notify passes every event through DeliverReportingErrors with the Dialogs
 * given to SetDialogs. Until SetDialogs is called that pointer is null, and Report writes the text
 * to standard error instead. InstallToolkitTranslation is separate and loads Qt's own Spanish
 * texts.
 */
#include "app/VexamoApplication.h"

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <exception>

namespace vexamo {

namespace {

void Report(Dialogs* dialogs, const QString& text) {
    // The box must be usable even if the failure came with a busy cursor on.
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
    // Override cursors stack, so the loop above takes down every level: two setOverrideCursor
    // calls need two restores.
    if (dialogs != nullptr) {
        dialogs->Error(nullptr, text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

} // namespace

bool DeliverReportingErrors(const std::function<bool()>& deliver, Dialogs* dialogs) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        Report(dialogs, QString::fromUtf8(e.what()));
    } catch (...) {
        Report(dialogs, QStringLiteral("Error desconocido"));
    }
    // Reached only after a catch; false tells Qt that the event counts as unhandled.
    return false;
}

VexamoApplication::VexamoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QTranslator* InstallToolkitTranslation() {
    auto* translation = new QTranslator(QCoreApplication::instance());
    // Looks in Qt's installed translations folder for the "qtbase" file that matches Spanish
    // (Spain).
    if (!translation->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                           QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // When nothing loads, the translator is deleted and nullptr is returned, so the
        // application keeps no empty translator.
        delete translation;
        return nullptr;
    }
    QCoreApplication::installTranslator(translation);
    return translation;
}

bool VexamoApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); }, dialogs_);
}

} // namespace vexamo
