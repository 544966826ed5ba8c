/*
 * Decides whether a data folder is new, offers the demo question bank and builds it there, and
 * copies the background picture in. Every existence check goes through Exists, which reports an
 * error as absence instead of throwing, so a path that cannot be examined counts as missing.
 */
#include "app/FirstStart.h"
#include "platform/BusyCursor.h"

#include "DemoBank.h"
#include "bank/Catalogue.h"
#include "platform/Dialogs.h"
#include "users/UsersFile.h"

#include <QCursor>
#include <QGuiApplication>
#include <system_error>

namespace vexamo {

namespace fs = std::filesystem;

namespace {

const QString kOffer =
    QStringLiteral("¿Quieres empezar con el banco de preguntas de demostración?");

bool Exists(const fs::path& path) {
    std::error_code error;
    // With an error_code, fs::exists returns false on failure rather than throwing, so
    // IsNewDataFolder and the picture check treat an unreadable path as not there.
    return fs::exists(path, error);
}

} // namespace

bool IsNewDataFolder(const fs::path& folder) {
    return !Exists(folder / kCatalogueFileName) && !Exists(folder / kUsersFileName);
}

DemoBankOffer OfferDemoBank(Dialogs& dialogs, const fs::path& dataFolder,
                            const fs::path& demoSource) {
    // Only the exam types file is looked for here; any other missing or broken source surfaces
    // after Yes, as a load error in the error box.
    if (!Exists(demoSource / demo::kExamTypesFileName))
        return DemoBankOffer::NoSources;
    if (dialogs.Message(nullptr, MessageKind::Confirmation, kOffer, Yes | No, Yes) != Yes) {
        return DemoBankOffer::Declined;
    }
    std::string error;
    bool built = false;
    {
        // The busy cursor lives only in this block, so it is restored before any error box
        // appears.
        BusyCursor busy;
        demo::DemoSource source;
        built = demo::LoadDemoSource(demoSource, source, error) &&
                demo::BuildDemoBank(source, dataFolder, error);
    }
    if (built)
        return DemoBankOffer::Built;
    dialogs.Error(nullptr, QStringLiteral("\nNo se ha podido crear el banco de demostración.\n") +
                               QString::fromStdString(error));
    return DemoBankOffer::Failed;
}

bool ProvideBackgroundPicture(const fs::path& resources, const fs::path& dataFolder) {
    const fs::path target = dataFolder / kBackgroundPictureFileName;
    if (Exists(target))
        return true;
    std::error_code error;
    // Fails, returning false, when the picture is missing from `resources` or the copy cannot be
    // made; the target was checked just above, so an existing picture is never overwritten.
    return fs::copy_file(resources / kBackgroundPictureFileName, target, error);
}

} // namespace vexamo
