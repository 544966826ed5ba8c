/*
 * Shows the built-in HTML help in a window that is not modal. The constructor only builds an empty
 * browser and a "Cerrar" button. ShowHelp reads the help resource on the first call that manages
 * to open it, and then every call shows the window and brings it forward.
 */
#include "app/TFormAyuda.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vexamo {

namespace {

// Built into the program from data/help/Vexamo.html, so the help cannot go missing.
const QString kHelpResource = QStringLiteral(":/help/Vexamo.html");

} // namespace

TFormAyuda::TFormAyuda(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAyuda"));
    setWindowTitle(QStringLiteral("Ayuda de Vexamo"));
    setModal(false);

    texto_ = new QTextBrowser(this);
    texto_->setObjectName(QStringLiteral("TextoAyuda"));
    texto_->setAccessibleName(QStringLiteral("Ayuda"));
    texto_->setOpenExternalLinks(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cerrar =
        buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    cerrar->setObjectName(QStringLiteral("BotonCerrar"));
    // The single button has the reject role, so "Cerrar" only hides the dialog, and the next
    // ShowHelp shows it again with its text kept.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texto_, 1);
    layout->addWidget(buttons);
    resize(640, 560);
}

void TFormAyuda::ShowHelp() {
    // A failed open leaves loaded_ false, so the next call tries again.
    if (!loaded_) {
        QFile file(kHelpResource);
        if (file.open(QIODevice::ReadOnly)) {
            texto_->setHtml(QString::fromUtf8(file.readAll()));
            loaded_ = true;
        }
    }
    show();
    raise();
    activateWindow();
}

} // namespace vexamo
