/*
 * Builds the window that asks where imported questions go, and checks the answer before closing.
 * Prepare fills in the summary, the suggested name and the catalogue's subject names, and resets
 * the choice to a new subject. Each radio button enables its own field while it is checked.
 * BotonOkClick accepts only a new name that passes SubjectNameProblem and is not already in the
 * catalogue, or an existing subject that is selected. After accept, the caller reads
 * IntoNewSubject, NewSubjectName and ExistingSubject.
 */
#include "quizformats/TFormImportarPreguntas.h"

#include "bank/Catalogue.h"
#include "bank/SubjectMaintenance.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexamo {

TFormImportarPreguntas::TFormImportarPreguntas(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("FormImportarPreguntas"));
    setWindowTitle(QStringLiteral("Importar preguntas"));
    auto* column = new QVBoxLayout(this);
    labelResumen_ = new QLabel(this);
    labelResumen_->setObjectName(QStringLiteral("LabelResumen"));
    labelResumen_->setWordWrap(true);
    column->addWidget(labelResumen_);
    column->addWidget(new QLabel(QStringLiteral("¿Dónde quieres poner las preguntas?"), this));

    auto* grid = new QGridLayout;
    checkerNueva_ = new QRadioButton(QStringLiteral("En una materia nueva con el nombre:"), this);
    checkerNueva_->setObjectName(QStringLiteral("CheckerNuevaMateria"));
    editNombre_ = new QLineEdit(this);
    editNombre_->setObjectName(QStringLiteral("EditNombreMateria"));
    editNombre_->setAccessibleName(QStringLiteral("Nombre de la materia"));
    // Limits what the administrator can type. Prepare also cuts the suggested name to the same
    // length.
    editNombre_->setMaxLength(kMaxNameLength);
    checkerExistente_ = new QRadioButton(
        QStringLiteral("En una materia existente (sin las preguntas que ya tenga):"), this);
    checkerExistente_->setObjectName(QStringLiteral("CheckerMateriaExistente"));
    comboMaterias_ = new QComboBox(this);
    comboMaterias_->setObjectName(QStringLiteral("ComboMaterias"));
    comboMaterias_->setAccessibleName(QStringLiteral("Materia"));
    grid->addWidget(checkerNueva_, 0, 0);
    grid->addWidget(editNombre_, 1, 0);
    grid->addWidget(checkerExistente_, 2, 0);
    grid->addWidget(comboMaterias_, 3, 0);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), this);
    ok->setObjectName(QStringLiteral("BotonOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("BotonCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TFormImportarPreguntas::BotonOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Radio buttons that share a parent are auto-exclusive, so checking one unchecks the other.
    // Each toggled signal then enables the checked option's field and disables the other's.
    connect(checkerNueva_, &QRadioButton::toggled, editNombre_, &QWidget::setEnabled);
    connect(checkerExistente_, &QRadioButton::toggled, comboMaterias_, &QWidget::setEnabled);
}

void TFormImportarPreguntas::Prepare(const QString& summary, const QString& suggestedName) {
    labelResumen_->setText(summary);
    // A file name longer than the limit is cut with left, so the suggestion always fits the field.
    editNombre_->setText(suggestedName.left(kMaxNameLength));
    comboMaterias_->clear();
    const Catalogue& catalogue = session_.GetCatalogue();
    for (const std::string& name : catalogue.subjectNames)
        comboMaterias_->addItem(ToQString(name));
    // With an empty catalogue the existing-subject option cannot be picked, which leaves the new
    // subject as the only path.
    checkerExistente_->setEnabled(catalogue.SubjectCount() > 0);
    // Resets the choice on every Prepare so an earlier import's choice does not carry over.
    checkerNueva_->setChecked(true);
    // Set explicitly because setChecked emits toggled only on a change. If the new-subject option
    // was already checked, the connected slots would not run.
    comboMaterias_->setEnabled(false);
    editNombre_->setEnabled(true);
    // Selects the suggested name so that typing replaces it rather than adding to it.
    editNombre_->selectAll();
    editNombre_->setFocus();
}

bool TFormImportarPreguntas::IntoNewSubject() const {
    return checkerNueva_->isChecked();
}

QString TFormImportarPreguntas::NewSubjectName() const {
    // Leading and trailing spaces are dropped, both for the check in BotonOkClick and for the
    // caller.
    return editNombre_->text().trimmed();
}

int TFormImportarPreguntas::ExistingSubject() const {
    // Gives -1 when nothing is selected, for example with an empty catalogue.
    return comboMaterias_->currentIndex();
}

void TFormImportarPreguntas::BotonOkClick() {
    Dialogs& boxes = session_.GetDialogs();
    if (IntoNewSubject()) {
        // Out parameter: SubjectNameProblem fills it, and FindSubject then looks up these bytes
        // rather than the QString.
        std::string bytes;
        if (const QString problem = SubjectMaintenance::SubjectNameProblem(NewSubjectName(), bytes);
            !problem.isEmpty()) {
            boxes.Error(this, problem);
            editNombre_->setFocus();
            return;
        }
        // FindSubject gives a non-negative index when a subject with that name exists, so a new
        // subject cannot take an existing name.
        if (session_.GetCatalogue().FindSubject(bytes) >= 0) {
            boxes.Error(this, QStringLiteral("\nYa existe una materia llamada ") +
                                  Quoted(NewSubjectName()) +
                                  QStringLiteral(". Escribe otro nombre o elige la materia "
                                                 "existente."));
            editNombre_->setFocus();
            return;
        }
    } else if (ExistingSubject() < 0) {
        boxes.Error(this, QStringLiteral("\nElige la materia a la que añadir las preguntas."));
        return;
    }
    // Reached only when every check passed. Each refusal above returns and leaves the window open,
    // with the focus where the fix is needed.
    accept();
}

} // namespace vexamo
