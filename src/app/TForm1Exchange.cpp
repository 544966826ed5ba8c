// The main window's subject exchange items: "Importar materia...", "Exportar materia...",
// "Exportar todas las materias..." and the lists' pop-up items, all the administrator's.

#include "app/TForm1.h"

#include "bank/SubjectListsPanel.h"
#include "mtr/ExchangeCommands.h"
#include "platform/Dialogs.h"

#include <QAction>

namespace vexamo {

// Binds the administrator's subject exchange. The three menu items and the lists' pop-up signals
// are all passed to ExchangeCommands. "Exportar materia..." first checks the list's selection
// against the catalogue's subject count. When nothing valid is selected (-1, for instance), it
// shows an information message and exports nothing. The pop-up's export passes its subject on
// unchecked. A pop-up import from the included list carries the selected exam type, and any other
// import goes the general way.
void TForm1::ConnectExchange() {
    connect(&menus_->At("MenuImportarMateria"), &QAction::triggered, this,
            [this] { exchange_->ImportFromDialog(ImportOrigin::General); });
    connect(&menus_->At("MenuExportarMateria"), &QAction::triggered, this, [this] {
        const int subject = lists_->SelectedSubject();
        if (subject < 0 || subject >= state_->GetCatalogue().SubjectCount()) {
            dialogs_.Information(this, QStringLiteral("\nNo hay ninguna materia que exportar."));
            return;
        }
        exchange_->ExportOne(subject);
    });
    connect(&menus_->At("MenuExportarTodas"), &QAction::triggered, this,
            [this] { exchange_->ExportAll(); });
    connect(lists_, &SubjectListsPanel::ImportSubjectRequested, this, [this](bool includedList) {
        if (includedList)
            exchange_->ImportFromDialog(ImportOrigin::IncludedList, lists_->SelectedExamType());
        else
            exchange_->ImportFromDialog(ImportOrigin::General);
    });
    connect(lists_, &SubjectListsPanel::ExportSubjectRequested, this,
            [this](int subject) { exchange_->ExportOne(subject); });
}

} // namespace vexamo
