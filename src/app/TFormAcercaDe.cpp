/*
 * Builds the whole about box in the constructor: a picture beside the program's name and version,
 * with an "Ok" button centred below that accepts the dialog. The picture, version label and button
 * get object names so that findChild can reach them, but the name label has none.
 */
#include "app/TFormAcercaDe.h"

#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexamo {

TFormAcercaDe::TFormAcercaDe(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAcercaDe"));
    setWindowTitle(QStringLiteral("Acerca de..."));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Imagen"));
    picture->setPixmap(ProgramPicture(96));

    auto* name = new QLabel(QStringLiteral("Vexamo"), this);
    QFont nameFont = name->font();
    // Starting from the label's own font keeps its family and only makes it eight points larger
    // and bold.
    nameFont.setPointSize(nameFont.pointSize() + 8);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(QStringLiteral("Versión 0.99"), this);
    version->setObjectName(QStringLiteral("LabelVersion"));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("BotonOk"));
    // As the default button it also takes the Enter key, so Enter closes the box.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(16);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // SetFixedSize pins the window to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size window
}

} // namespace vexamo
