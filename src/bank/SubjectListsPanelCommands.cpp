// The shared name panel and the commands of the subject lists: new and delete exam type,
// new, search, delete, reset and repair of subjects.

#include "bank/SubjectListsPanel.h"

#include "bank/Catalogue.h"
#include "bank/SubjectListsPanelParts.h"
#include "bank/SubjectMaintenance.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>

#include <algorithm>

namespace vexamo {

using namespace listparts;

// ---------------------------------------------------------------------------------------
// The shared name panel

void SubjectListsPanel::OpenNamePanel(NamePanelAction action, const QString& caption, int y) {
    if (!admin_)
        return;
    nameAction_ = action;
    nuevoExamenEdit_->clear();
    labelNuevoNombre_->setText(caption);
    // The panel's width follows the splitter less a 10-pixel margin on each side, but is never
    // below 200; a splitter 150 pixels wide still gives a panel 200 wide.
    const int width = std::max(200, splitter_->width() - 20);
    panelNuevoExamen_->resize(width, panelNuevoExamen_->sizeHint().height());
    // The requested y is clamped so the panel stays inside this widget; with a height of 400 and a
    // panel 60 high, maxY is 340 and a y of 380 becomes 340. The max with 0 keeps the clamp range
    // valid when the panel is taller than the widget.
    const int maxY = std::max(0, height() - panelNuevoExamen_->height());
    panelNuevoExamen_->move(splitter_->x() + 10, std::clamp(y, 0, maxY));
    panelNuevoExamen_->show();
    panelNuevoExamen_->raise();
    nuevoExamenEdit_->setFocus();
}

void SubjectListsPanel::HideNamePanel() {
    panelNuevoExamen_->hide();
    nameAction_ = NamePanelAction::None;
}

void SubjectListsPanel::BotonNuevoExamenOkClick() {
    // A stray OK, such as one after Escape has already closed the panel, does nothing.
    if (!panelNuevoExamen_->isVisible() && nameAction_ == NamePanelAction::None)
        return;
    const QString text = nuevoExamenEdit_->text();
    // The action is copied because HideNamePanel resets nameAction_ to None before NewExamType or
    // NewSubject run.
    const NamePanelAction action = nameAction_;
    // Empty text closes the panel without a message. The role is checked again here because the
    // panel may have been opened under the administrator role.
    if (text.isEmpty() || !admin_) {
        HideNamePanel();
        return;
    }
    std::string bytes;
    switch (action) {
    case NamePanelAction::NewExamType:
        // When the name has a problem, the panel stays open and the break skips creation.
        if (KeepNameForCorrection(SubjectMaintenance::NameProblem(text, bytes)))
            break;
        // The panel is hidden before creating, so any failure dialog from the creation appears
        // with the panel already closed.
        HideNamePanel();
        NewExamType(text);
        break;
    case NamePanelAction::NewSubject:
        if (KeepNameForCorrection(SubjectMaintenance::SubjectNameProblem(text, bytes)))
            break;
        HideNamePanel();
        NewSubject(text);
        break;
    case NamePanelAction::Search:
        // A successful search closes the panel. A failed one leaves the text selected for another
        // try.
        if (SearchSubject(text)) {
            HideNamePanel();
        } else {
            maintenance_->ReportSearchFailure();
            nuevoExamenEdit_->selectAll();
            nuevoExamenEdit_->setFocus();
        }
        break;
    case NamePanelAction::None:
        HideNamePanel();
        break;
    }
}

bool SubjectListsPanel::KeepNameForCorrection(const QString& problem) {
    if (problem.isEmpty())
        return false;
    // The name as typed stays in the panel, selected, so that it can be corrected.
    session_.GetDialogs().Error(this, problem);
    nuevoExamenEdit_->selectAll();
    nuevoExamenEdit_->setFocus();
    return true;
}

void SubjectListsPanel::NewExamType(const QString& name) {
    std::string bytes;
    // The name is checked again and converted into the bytes that AddExamType stores.
    if (const QString problem = SubjectMaintenance::NameProblem(name, bytes); !problem.isEmpty()) {
        session_.GetDialogs().Error(this, problem);
        return;
    }
    Catalogue& catalogue = session_.GetCatalogue();
    // On failure the catalogue is reloaded, so the combo and lists show what the file holds rather
    // than the failed in-memory change.
    if (!catalogue.AddExamType(bytes)) {
        // The selection stays where it was; the lists show what the file holds.
        const int selected = SelectedExamType();
        ReportCatalogueError();
        catalogue.LoadCatalogue();
        FillExamList();
        // The old index is clamped to the refilled combo. With 3 types, index 2 selected and 2
        // types after the reload, index 1 is selected.
        SelectExamType(std::min(selected, comboExamenes_->count() - 1));
        return;
    }
    FillExamList();
    // SelectExamType on the combo's last entry rebuilds the lists and updates the title, as
    // choosing it by hand does.
    SelectExamType(comboExamenes_->count() - 1);
}

void SubjectListsPanel::NewSubject(const QString& name) {
    const int subject = maintenance_->CreateSubject(name, SelectedExamType());
    // A negative result means no subject was created, so the lists are left as they are.
    if (subject < 0)
        return;
    RebuildLists();
    // The new subject appears first in the excluded list and becomes the selected subject.
    MakeCurrentSubjectRow(listaOut_, subject);
    SetSelectedSubject(subject);
    // includeNewSubject_ is set only by a click in the included list, and NuevaMateria clears it.
    // So only the included list's pop-up adds the new subject to the exam type, with a count of 0.
    if (includeNewSubject_) {
        Catalogue& catalogue = session_.GetCatalogue();
        if (!catalogue.SetSubjectInExam(0, subject, SelectedExamType()))
            ReportCatalogueError();
        // The lists are rebuilt even when inclusion fails, so they match the catalogue.
        RebuildLists();
        MakeCurrentSubjectRow(listaIn_, subject);
        // The flag is cleared so that the next new subject starts out excluded.
        includeNewSubject_ = false;
    }
}

bool SubjectListsPanel::SearchSubject(const QString& text) {
    // The typed text and every row name go through SearchKey, so both sides are compared in the
    // same form. The first match wins, and the included list is searched before the excluded one.
    const QString key = SubjectMaintenance::SearchKey(text);
    for (QTableWidget* list : {listaIn_, listaOut_}) {
        const std::vector<int>& rows = RowsOf(list);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            if (!SubjectMaintenance::SearchKey(RowName(list, row)).contains(key))
                continue;
            list->scrollToItem(list->item(row, 0));
            // Making the cell current highlights the row; SetSelectedSubject then follows it. Row
            // indices match the RowsOf entries because that vector holds the data rows in row
            // order.
            list->setCurrentCell(row, 0);
            SetSelectedSubject(rows[static_cast<std::size_t>(row)]);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Commands

void SubjectListsPanel::NuevoExamen() {
    if (!admin_)
        return;
    // The mode is switched to General before the name panel opens, 46 pixels below the top of the
    // splitter.
    testGeneral_->setChecked(true);
    OpenNamePanel(NamePanelAction::NewExamType, QStringLiteral("Nuevo tipo de exámen"),
                  splitter_->y() + 46);
}

void SubjectListsPanel::EliminarExamen() {
    // In specific mode no exam type is on screen to delete.
    if (!admin_ || IsSpecificMode())
        return;
    Catalogue& catalogue = session_.GetCatalogue();
    const int exam = SelectedExamType();
    // The last remaining exam type can never be deleted; this is checked before the index.
    if (catalogue.ExamTypeCount() <= 1) {
        session_.GetDialogs().Error(
            this, QStringLiteral("\nNo se puede eliminar... Sólo queda este tipo de exámen!"));
        return;
    }
    // An out-of-range selection returns without a message.
    if (exam < 0 || exam >= catalogue.ExamTypeCount())
        return;
    // No is the default: Enter keeps the exam type.
    if (session_.GetDialogs().Message(
            this, MessageKind::Warning,
            QStringLiteral("\n¿Seguro que quieres eliminar el tipo de exámen ") +
                Quoted(ExamTypeName(exam)) + QStringLiteral("?"),
            Yes | No | Cancel, No) != Yes)
        return;
    // After a failed delete the catalogue is reloaded from the file. In either case the combo is
    // refilled and its last entry selected.
    if (!catalogue.DeleteExamType(exam)) {
        ReportCatalogueError();
        catalogue.LoadCatalogue();
    }
    FillExamList();
    SelectExamType(comboExamenes_->count() - 1);
}

void SubjectListsPanel::NuevaMateria() {
    if (!admin_)
        return;
    // The menu command clears includeNewSubject_, so the new subject stays excluded. The panel
    // opens at the top of the excluded list.
    includeNewSubject_ = false;
    OpenNamePanel(NamePanelAction::NewSubject, QStringLiteral("Nueva materia"),
                  listaOut_->mapTo(this, QPoint(0, 0)).y());
}

void SubjectListsPanel::PopupNuevaMateria() {
    // The pop-up path keeps includeNewSubject_ as the last row click left it and places the panel
    // at that row's height.
    OpenNamePanel(NamePanelAction::NewSubject, QStringLiteral("Nueva materia"), namePanelRowY_);
}

void SubjectListsPanel::BuscarMateria() {
    if (!admin_)
        return;
    OpenNamePanel(NamePanelAction::Search, QStringLiteral("Buscar materia"), splitter_->y() + 6);
}

void SubjectListsPanel::EliminarMateria() {
    if (!admin_)
        return;
    const Catalogue& catalogue = session_.GetCatalogue();
    // This acts on selectedSubject_ rather than on a highlighted row. The bounds check guards the
    // index into subjectNames.
    const int subject = selectedSubject_;
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return;
    maintenance_->DeleteSubject(
        subject, ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]));
}

QTableWidget* SubjectListsPanel::PopupList() const {
    // Until a pop-up has been opened, the excluded list stands in.
    return popupList_ ? popupList_ : listaOut_;
}

void SubjectListsPanel::AddListCommand(const QString& caption, const QString& objectName,
                                       bool needsSubject, std::function<void(int, bool)> handler) {
    // One action is added per list; the "In" or "Out" suffix keeps their object names apart.
    for (QTableWidget* list : {listaIn_, listaOut_}) {
        const bool included = list == listaIn_;
        QMenu* menu = included ? menuIn_ : menuOut_;
        QAction* action = menu->addAction(caption);
        action->setObjectName(objectName +
                              (included ? QStringLiteral("In") : QStringLiteral("Out")));
        // The role is checked when the item is triggered, not when it was added. popupList_ is set
        // so that PopupSubject and the Popup commands refer to this list.
        connect(action, &QAction::triggered, this, [this, list, included, handler] {
            if (!admin_)
                return;
            popupList_ = list;
            handler(RowSubject(list, HighlightedRow(list)), included);
        });
        if (needsSubject)
            (included ? subjectActionsIn_ : subjectActionsOut_).push_back(action);
    }
}

std::pair<int, QString> SubjectListsPanel::PopupSubject() const {
    const QTableWidget* list = PopupList();
    const int row = HighlightedRow(list);
    return {RowSubject(list, row), RowName(list, row)};
}

void SubjectListsPanel::PopupNuevaPregunta() {
    if (!admin_)
        return;
    const int subject = PopupSubject().first;
    if (subject < 0)
        return;
    emit AddQuestionsRequested(subject);
}

void SubjectListsPanel::PopupImportarMateria() {
    if (!admin_)
        return;
    // If no pop-up has been opened yet, popupList_ is null and the import counts as the excluded
    // list's.
    emit ImportSubjectRequested(popupList_ == listaIn_);
}

void SubjectListsPanel::PopupExportarMateria() {
    if (!admin_)
        return;
    const int subject = PopupSubject().first;
    if (subject < 0)
        return;
    emit ExportSubjectRequested(subject);
}

void SubjectListsPanel::PopupEliminarMateria() {
    if (!admin_)
        return;
    const auto [subject, name] = PopupSubject();
    if (subject < 0)
        return;
    maintenance_->DeleteSubject(subject, name);
}

void SubjectListsPanel::PopupReiniciarPreguntas() {
    if (!admin_)
        return;
    const auto [subject, name] = PopupSubject();
    if (subject < 0)
        return;
    maintenance_->ResetSubject(subject, name);
}

void SubjectListsPanel::PopupRepararMateria() {
    if (!admin_)
        return;
    const int subject = PopupSubject().first;
    if (subject < 0)
        return;
    maintenance_->RepairSubject(subject);
}

void SubjectListsPanel::ReiniciarTodasLasMaterias() {
    if (!admin_)
        return;
    maintenance_->ResetAllSubjects();
}

void SubjectListsPanel::DetectarYRepararErrores() {
    if (!admin_)
        return;
    // The range is kept at least 1, because QProgressBar shows a busy indicator when minimum and
    // maximum are both 0, as they would be with no subjects.
    progress_->setRange(0, std::max(1, session_.GetCatalogue().SubjectCount()));
    progress_->setValue(0);
    progress_->show();
    maintenance_->RepairAllSubjects([this](int done, int total) {
        // The range is reset on every report, since the total given by the repair may differ from
        // the subject count set above.
        progress_->setRange(0, std::max(1, total));
        progress_->setValue(done);
        if (done >= total)
            progress_->hide();
        // Painted at once: running the event loop here would let timers start other work
        // on the catalogue in the middle of the repair.
        progress_->repaint();
    });
    // The bar is hidden again after the repair returns, in case the callback never reported done
    // reaching total.
    progress_->hide();
}

} // namespace vexamo
