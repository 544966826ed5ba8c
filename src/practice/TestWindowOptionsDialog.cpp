/*
 * Builds the dialog that edits the test window's own options and returns them to be saved per
 * user. The constructor fills each control from the options it receives and keeps a copy of them.
 * Options() reads the controls back over that copy. EditForCurrentUser loads the current user's
 * options from the data folder and shows the dialog through the session's dialogs. It saves only
 * when the user accepts, and it shows the saver's error text if saving fails.
 */
#include "practice/TestWindowOptionsDialog.h"

#include "bank/Catalogue.h"
#include "platform/Dialogs.h"
#include "platform/Session.h"
#include "practice/TestWindowOptionsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexamo {

namespace {

// Combo index i stands for kAdaptations[i], so this order must match the items added to
// AdaptacionTiempo. For example, index 2 ("+50 %") maps to Plus50.
const TimeAdaptation kAdaptations[] = {TimeAdaptation::None, TimeAdaptation::Plus25,
                                       TimeAdaptation::Plus50, TimeAdaptation::Plus100,
                                       TimeAdaptation::NoLimit};

} // namespace

TestWindowOptionsDialog::TestWindowOptionsDialog(const TestWindowOptions& options, QWidget* parent)
    : QDialog(parent), initial_(options) {
    setObjectName(QStringLiteral("FormOpcionesTest"));
    setWindowTitle(QStringLiteral("Opciones del test"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    adaptacionTiempo_ = new QComboBox(this);
    adaptacionTiempo_->setObjectName(QStringLiteral("AdaptacionTiempo"));
    adaptacionTiempo_->addItems({QStringLiteral("Ninguna"), QStringLiteral("+25 %"),
                                 QStringLiteral("+50 %"), QStringLiteral("+100 %"),
                                 QStringLiteral("Sin límite")});
    // Selects the row whose adaptation matches the one given. If none matches, the combo keeps
    // index 0, "Ninguna", which addItems makes current in an empty combo.
    for (int i = 0; i < 5; ++i) {
        if (kAdaptations[i] == options.timeAdaptation)
            adaptacionTiempo_->setCurrentIndex(i);
    }
    adaptacionTiempo_->setToolTip(
        QStringLiteral("Más tiempo sobre el límite del test, o ningún límite; la nota no cambia"));
    // The ampersand with the buddy makes Alt+A move the focus to the combo.
    auto* label = new QLabel(QStringLiteral("&Adaptación de tiempo:"), this);
    label->setBuddy(adaptacionTiempo_);
    adaptacionTiempo_->setAccessibleName(QStringLiteral("Adaptación de tiempo"));
    form->addRow(label, adaptacionTiempo_);
    layout->addLayout(form);
    altoContraste_ = new QCheckBox(QStringLiteral("Alto &contraste"), this);
    altoContraste_->setObjectName(QStringLiteral("AltoContraste"));
    altoContraste_->setChecked(options.highContrast);
    layout->addWidget(altoContraste_);
    permitirVolver_ = new QCheckBox(QStringLiteral("Permitir &volver atrás"), this);
    permitirVolver_->setObjectName(QStringLiteral("PermitirVolver"));
    permitirVolver_->setChecked(options.allowGoingBack);
    permitirVolver_->setToolTip(
        QStringLiteral("Marcar preguntas (F) y moverse entre ellas (Re Pág, Av Pág) para cambiar "
                       "las respuestas hasta terminar"));
    layout->addWidget(permitirVolver_);
    barajarRespuestas_ = new QCheckBox(QStringLiteral("&Barajar respuestas"), this);
    barajarRespuestas_->setObjectName(QStringLiteral("BarajarRespuestas"));
    barajarRespuestas_->setChecked(options.shuffleAnswers);
    barajarRespuestas_->setToolTip(
        QStringLiteral("Las respuestas de cada pregunta en otro orden; una pregunta con "
                       "respuestas como «Todas las anteriores» conserva el suyo"));
    layout->addWidget(barajarRespuestas_);
    indicarSeguridad_ = new QCheckBox(QStringLiteral("Indicar &seguridad"), this);
    indicarSeguridad_->setObjectName(QStringLiteral("IndicarSeguridad"));
    indicarSeguridad_->setChecked(options.askCertainty);
    indicarSeguridad_->setToolTip(
        QStringLiteral("Tras cada respuesta, decir si dudas, crees o estás seguro (F1, F2, F3)"));
    layout->addWidget(indicarSeguridad_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // Both buttons only close the dialog with its result; nothing is read or saved here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TestWindowOptions TestWindowOptionsDialog::Options() const {
    // Starting from initial_ keeps every field this dialog has no control for.
    TestWindowOptions options = initial_; // the options still to come stay as they were
    const int index = adaptacionTiempo_->currentIndex();
    // currentIndex is -1 when the combo has no current item; any index outside 0..4 falls back to
    // None.
    options.timeAdaptation = index >= 0 && index < 5 ? kAdaptations[index] : TimeAdaptation::None;
    options.highContrast = altoContraste_->isChecked();
    options.allowGoingBack = permitirVolver_->isChecked();
    options.shuffleAnswers = barajarRespuestas_->isChecked();
    options.askCertainty = indicarSeguridad_->isChecked();
    return options;
}

void TestWindowOptionsDialog::EditForCurrentUser(Session& session, QWidget* parent) {
    const std::filesystem::path folder = session.GetCatalogue().DataFolder();
    // The options key comes from both the user's name and the administrator flag, so loading and
    // saving use the same key.
    const std::string user =
        OptionsUserKey(session.CurrentUserName().toStdString(), session.IsAdministrator());
    TestWindowOptionsDialog dialog(LoadTestWindowOptions(folder, user), parent);
    // The dialog runs through the session's dialogs, which a test can answer. Anything but
    // Accepted leaves the stored options untouched.
    if (session.GetDialogs().Exec(&dialog) != QDialog::Accepted)
        return;
    std::string error;
    // Only a failed save shows a message, using the error text that SaveTestWindowOptions wrote.
    if (!SaveTestWindowOptions(folder, user, dialog.Options(), &error))
        session.GetDialogs().Error(parent, QString::fromStdString(error));
}

} // namespace vexamo
