#pragma once
// The first start in a data folder nobody has used yet: the offer of the demo question bank,
// built from the sources laid beside the program, and the background picture of the test
// documents.

#include "platform/DataFolderFiles.h"

#include <QString>
#include <filesystem>

namespace vexamo {

class Dialogs;

inline constexpr const char* kDemoSourceFolderName = "demo";

// Holds neither a catalogue nor a users file.
bool IsNewDataFolder(const std::filesystem::path& folder);

enum class DemoBankOffer { NoSources, Declined, Built, Failed };

// Asks whether to start with the demo bank and on Yes builds it from `demoSource` into
// `dataFolder` under the busy cursor. A failure is shown in an error box and leaves the folder
// without a catalogue. Nothing is asked when `demoSource` holds no sources.
DemoBankOffer OfferDemoBank(Dialogs& dialogs, const std::filesystem::path& dataFolder,
                            const std::filesystem::path& demoSource);

// Copies the background picture from `resources` into `dataFolder` unless the folder has one.
// False when the picture is missing there or cannot be copied.
bool ProvideBackgroundPicture(const std::filesystem::path& resources,
                              const std::filesystem::path& dataFolder);

} // namespace vexamo
