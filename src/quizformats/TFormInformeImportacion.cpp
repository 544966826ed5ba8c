/*
 * Builds the text of an import report and the window that shows it. ImportReportSummary and
 * SkippedLines produce the text; the command line can use them without the window. ShowReport puts
 * the summary in a selectable label and the skipped lines in a read-only list. ReportText joins
 * the two again, which is what the Copiar button puts on the clipboard.
 */
#include "quizformats/TFormInformeImportacion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexamo {

TFormInformeImportacion::TFormInformeImportacion(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormInformeImportacion"));
    setWindowTitle(QStringLiteral("Importar preguntas"));
    resize(560, 420);
    auto* column = new QVBoxLayout(this);
    labelResumen_ = new QLabel(this);
    labelResumen_->setObjectName(QStringLiteral("LabelResumen"));
    labelResumen_->setWordWrap(true);
    // Lets the user select part of the summary with the mouse, as well as copying it all.
    labelResumen_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(labelResumen_);
    column->addWidget(new QLabel(QStringLiteral("Preguntas omitidas:"), this));
    listaOmitidas_ = new QPlainTextEdit(this);
    listaOmitidas_->setObjectName(QStringLiteral("ListaOmitidas"));
    listaOmitidas_->setAccessibleName(QStringLiteral("Preguntas omitidas"));
    listaOmitidas_->setReadOnly(true);
    listaOmitidas_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The stretch factor of 1 gives the list all the spare height when the window grows.
    column->addWidget(listaOmitidas_, 1);

    auto* buttons = new QHBoxLayout;
    auto* copiar = new QPushButton(QStringLiteral("Copiar"), this);
    copiar->setObjectName(QStringLiteral("BotonCopiar"));
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BotonCerrar"));
    cerrar->setDefault(true);
    buttons->addWidget(copiar);
    buttons->addStretch();
    buttons->addWidget(cerrar);
    column->addLayout(buttons);
    connect(copiar, &QPushButton::clicked, this, &TFormInformeImportacion::BotonCopiarClick);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

QString ImportReportSummary(const ImportReport& report) {
    QString summary =
        QStringLiteral("Archivo: \"%1\" (%2)\n").arg(report.fileName, report.formatName);
    // An empty destination means nothing was written, so the subject line is left out.
    if (!report.destination.isEmpty())
        summary += QStringLiteral("Materia: \"%1\"\n").arg(report.destination);
    summary += QStringLiteral("Preguntas importadas: %1\n").arg(report.imported);
    // The difference is the number of questions the subject already held. For example, found 10
    // and imported 7 adds "Preguntas repetidas que la materia ya tenía: 3".
    if (report.found > report.imported)
        summary += QStringLiteral("Preguntas repetidas que la materia ya tenía: %1\n")
                       .arg(report.found - report.imported);
    // The last summary line has no newline. ReportText adds the separators itself.
    summary += QStringLiteral("Preguntas omitidas: %1").arg(report.skipped.size());
    return summary;
}

QStringList SkippedLines(const std::vector<SkippedQuestion>& skipped) {
    QStringList lines;
    for (const SkippedQuestion& s : skipped)
        lines << QStringLiteral("Línea %1: %2").arg(s.line).arg(QString::fromStdString(s.reason));
    return lines;
}

void TFormInformeImportacion::ShowReport(const ImportReport& report) {
    labelResumen_->setText(ImportReportSummary(report));
    listaOmitidas_->setPlainText(SkippedLines(report.skipped).join(QLatin1Char('\n')));
}

QString TFormInformeImportacion::ReportText() const {
    QString text = labelResumen_->text();
    // The blank line between summary and list appears only when there are skipped questions.
    if (!listaOmitidas_->toPlainText().isEmpty())
        text += QStringLiteral("\n\n") + listaOmitidas_->toPlainText();
    // The copied text always ends with a newline.
    return text + QLatin1Char('\n');
}

void TFormInformeImportacion::BotonCopiarClick() {
    QGuiApplication::clipboard()->setText(ReportText());
}

} // namespace vexamo
