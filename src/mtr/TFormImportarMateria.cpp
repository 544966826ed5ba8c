/*
 * Asks what to do with an imported subject whose name is already taken. Three radio buttons share
 * one parent, so Qt's auto-exclusivity lets only one be checked. Prepare resets the title, the
 * name field and the selection before each reuse. BotonOk2Click checks the chosen option and
 * accepts only when that check passes. The caller then reads SelectedChoice and NewName.
 */
#include "mtr/TFormImportarMateria.h"

#include "bank/Catalogue.h"
#include "bank/SubjectMaintenance.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexamo {

TFormImportarMateria::TFormImportarMateria(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormImportarMateria"));
    setWindowTitle(QStringLiteral("Importar materia"));
    auto* column = new QVBoxLayout(this);
    auto* label1 = new QLabel(QStringLiteral("Esa materia ya existe en la base de datos."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("¿Qué deseas hacer con ella?"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    column->addWidget(label1);
    column->addWidget(label2);

    // Each button is created with the dialog as parent and appended to the column, so their order
    // here is their on-screen order.
    auto radio = [this, column](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        column->addWidget(button);
        return button;
    };
    checkerAnadir_ =
        radio("CheckerAnadir",
              QStringLiteral("Añadirle sólo las preguntas que no se encuentren repetidas"));
    checkerReemplazar_ = radio("CheckerReemplazar", QStringLiteral("Reemplazarla por completo"));
    checkerNuevoNombre_ = radio(
        "CheckerNuevoNombre",
        QStringLiteral("Dejarla como está e importar la nueva materia con el siguiente nombre:"));
    editNombreMateria_ = new QLineEdit(this);
    editNombreMateria_->setObjectName(QStringLiteral("EditNombreMateria"));
    editNombreMateria_->setAccessibleName(QStringLiteral("Nombre de la materia"));
    // Typing stops at kMaxNameLength characters, so overlong names never reach the checks in
    // BotonOk2Click.
    editNombreMateria_->setMaxLength(kMaxNameLength);
    column->addWidget(editNombreMateria_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    botonCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    botonCancel_->setObjectName(QStringLiteral("BotonCancel"));
    botonOk2_ = new QPushButton(QStringLiteral("Ok"), this);
    botonOk2_->setObjectName(QStringLiteral("BotonOk2"));
    // Enter in the dialog presses Ok and runs the checks.
    botonOk2_->setDefault(true);
    buttons->addWidget(botonCancel_);
    buttons->addWidget(botonOk2_);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Cancel rejects with no checks.
    connect(botonCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(botonOk2_, &QPushButton::clicked, this, &TFormImportarMateria::BotonOk2Click);
    connect(checkerNuevoNombre_, &QRadioButton::clicked, this,
            &TFormImportarMateria::CheckerNuevoNombreClick);
}

void TFormImportarMateria::Prepare(const QString& subjectName) {
    setWindowTitle(QStringLiteral("Importar materia ") + Quoted(subjectName));
    editNombreMateria_->clear();
    // Checking the first option unchecks the others, so every reuse starts on "Añadir", whatever
    // was chosen last time.
    checkerAnadir_->setChecked(true);
    botonOk2_->setFocus();
}

// Falls back to Anadir when neither of the other two buttons is checked.
TFormImportarMateria::Choice TFormImportarMateria::SelectedChoice() const {
    if (checkerReemplazar_->isChecked())
        return Choice::Reemplazar;
    if (checkerNuevoNombre_->isChecked())
        return Choice::NuevoNombre;
    return Choice::Anadir;
}

QString TFormImportarMateria::NewName() const {
    return editNombreMateria_->text();
}

// Choosing the rename option moves focus to the name field; the field stays editable under every
// option.
void TFormImportarMateria::CheckerNuevoNombreClick() {
    editNombreMateria_->setFocus();
}

void TFormImportarMateria::BotonOk2Click() {
    switch (SelectedChoice()) {
    case Choice::Reemplazar:
        // Only Yes goes on to accept; No and Cancel both leave the dialog open with the option
        // unchanged.
        if (dialogs_.Message(
                this, MessageKind::Warning,
                QStringLiteral("¿Seguro que deseas reemplazar esta materia?\nSe perderán "
                               "todas las preguntas que no estén repetidas..."),
                Yes | No | Cancel) != Yes)
            return;
        break;
    case Choice::NuevoNombre: {
        // The empty name is reported separately, before the general name check runs.
        if (editNombreMateria_->text().isEmpty()) {
            dialogs_.Error(this, QStringLiteral("\nEscribe el nombre con el que quieres importar "
                                                "la nueva materia..."));
            editNombreMateria_->setFocus();
            return;
        }
        // Refused here, with its reason, while the name can still be corrected.
        std::string bytes;
        // An empty problem string means SubjectNameProblem accepted the name.
        if (const QString problem =
                SubjectMaintenance::SubjectNameProblem(editNombreMateria_->text(), bytes);
            !problem.isEmpty()) {
            dialogs_.Error(this, problem);
            editNombreMateria_->selectAll();
            editNombreMateria_->setFocus();
            return;
        }
        break;
    }
    // Adding only the missing questions needs no confirmation.
    case Choice::Anadir:
        break;
    }
    accept();
}

} // namespace vexamo
