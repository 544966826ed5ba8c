#pragma once
// Loading the catalogue when the main window is created.

class QWidget;

namespace vexamo {

class Catalogue;
class Dialogs;

// Loads the catalogue; a missing one (a first start) is created. A damaged one is not replaced
// without asking: the user is told which file is damaged and offered to rebuild it from the
// subject folders of the data folder (Catalogue::RebuildFromFolders), keeping the damaged file
// aside. False when the program must end: the user declined, touching nothing, or the rebuild
// failed. A catalogue that cannot be read or created is reported and the program goes on
// with nothing loaded.
bool LoadCatalogueAtStart(Catalogue& catalogue, Dialogs& dialogs, QWidget* parent);

} // namespace vexamo
