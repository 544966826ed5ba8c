/*
 * Runs the merge of a .mtr file into one catalogue subject as a progress window. Prepare checks
 * the subject index, builds a SubjectMerge and starts it under a wait cursor. It then arms a 10 ms
 * timer, and each tick calls Step(kSlice) and refreshes the labels and the bar from Checked and
 * Added. A failed step, a finished merge or a confirmed stop goes through End, then a message box,
 * then done(). finished_ makes late ticks and clicks do nothing, and busyCursor_ records whether a
 * busy cursor is pushed, so each restore matches one set.
 */
#include "mtr/TFormActualizarMateria.h"

#include "bank/Catalogue.h"
#include "bank/SubjectMerge.h"
#include "mtr/MtrFile.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vexamo {

TFormActualizarMateria::TFormActualizarMateria(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormActualizarMateria"));
    auto* column = new QVBoxLayout(this);

    // "Comprobando pregunta          de         " with the two numbers in its gaps.
    auto* line1 = new QHBoxLayout;
    label1_ = new QLabel(QStringLiteral("Comprobando pregunta"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    labelNumPreg_ = new QLabel(this);
    labelNumPreg_->setObjectName(QStringLiteral("LabelNumPreg"));
    auto* de = new QLabel(QStringLiteral("de"), this);
    labelTotalPreg_ = new QLabel(this);
    labelTotalPreg_->setObjectName(QStringLiteral("LabelTotalPreg"));
    for (QLabel* bold : {labelNumPreg_, labelTotalPreg_}) {
        QFont font = bold->font();
        font.setBold(true);
        bold->setFont(font);
        // Both number labels are wide enough for seven digits, so the row does not shift as the
        // counts grow.
        bold->setMinimumWidth(bold->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
        bold->setAlignment(Qt::AlignCenter);
    }
    line1->addWidget(label1_);
    line1->addWidget(labelNumPreg_);
    line1->addWidget(de);
    line1->addWidget(labelTotalPreg_);
    line1->addStretch();
    column->addLayout(line1);

    auto* line2 = new QHBoxLayout;
    auto* label2 = new QLabel(QStringLiteral("Número de preguntas nuevas encontradas:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    labelNumPregNuevas_ = new QLabel(QStringLiteral("0"), this);
    labelNumPregNuevas_->setObjectName(QStringLiteral("LabelNumPregNuevas"));
    labelNumPregNuevas_->setStyleSheet(QStringLiteral("color: green"));
    line2->addWidget(label2);
    line2->addWidget(labelNumPregNuevas_);
    line2->addStretch();
    column->addLayout(line2);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    column->addWidget(progressBar_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    botonDetener_ = new QPushButton(QStringLiteral("Detener"), this);
    botonDetener_->setObjectName(QStringLiteral("BotonDetener"));
    botonOk_ = new QPushButton(QStringLiteral("Ok"), this);
    botonOk_->setObjectName(QStringLiteral("BotonOk"));
    botonOk_->hide();
    buttons->addWidget(botonDetener_);
    buttons->addWidget(botonOk_);
    column->addLayout(buttons);
    // The window is held at its layout's size hint, so it cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    // Ten milliseconds between slices hands control back to the event loop often enough for
    // "Detener" and repaints to be handled.
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, &TFormActualizarMateria::TimerTimer);
    connect(botonDetener_, &QPushButton::clicked, this, &TFormActualizarMateria::BotonDetenerClick);
    connect(botonOk_, &QPushButton::clicked, this, &QDialog::accept);
}

// If the window is destroyed while a busy cursor is still pushed, this pops it so the application
// does not keep it.
TFormActualizarMateria::~TFormActualizarMateria() {
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

bool TFormActualizarMateria::Prepare(Catalogue& catalogue, int subject,
                                     const std::filesystem::path& mtr) {
    // The timer is stopped and the run marked finished before any check, so a refused call leaves
    // no earlier run ticking.
    timer_->stop();
    finished_ = true;
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return false;
    subjectName_ = ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]);
    // A new merge replaces the one from any earlier run, so Added() always describes the latest
    // Prepare.
    merge_ = std::make_unique<SubjectMerge>(catalogue, subject);
    // The wait cursor covers only StartMerge; the busy cursor for the slices is pushed separately
    // on the first tick.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool started = StartMerge(*merge_, mtr);
    QApplication::restoreOverrideCursor();
    if (!started) {
        dialogs_.Error(parentWidget(), QStringLiteral("\nNo se puede actualizar la materia ") +
                                           Quoted(subjectName_) + QStringLiteral(":\n") +
                                           QString::fromUtf8(merge_->Error()));
        // Dropping the failed merge makes Added() return 0 and the tick handler return at once.
        merge_.reset();
        return false;
    }
    setWindowTitle(QStringLiteral("Actualizando materia ") + Quoted(subjectName_));
    labelTotalPreg_->setText(QString::number(merge_->Total()));
    labelNumPreg_->setText(QString::number(0));
    progressBar_->setRange(0, static_cast<int>(merge_->Total()));
    progressBar_->setValue(0);
    labelNumPregNuevas_->setText(QStringLiteral("0"));
    botonDetener_->setEnabled(true);
    botonOk_->setEnabled(false);
    // finished_ is cleared only after every widget shows the new totals, just before the first
    // tick is scheduled.
    finished_ = false;
    timer_->start();
    return true;
}

// Zero when no merge exists: never prepared, or StartMerge failed.
std::uint32_t TFormActualizarMateria::Added() const {
    return merge_ ? merge_->Added() : 0;
}

void TFormActualizarMateria::ShowProgress() {
    labelNumPreg_->setText(QString::number(merge_->Checked()));
    progressBar_->setValue(static_cast<int>(merge_->Checked()));
    labelNumPregNuevas_->setText(QString::number(merge_->Added()));
}

// Ticks after the end or without a merge return at once. Otherwise one slice runs, progress is
// shown, and the run ends on a failed step or a finished merge.
void TFormActualizarMateria::TimerTimer() {
    if (finished_ || !merge_)
        return;
    if (!busyCursor_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
    }
    const bool ok = merge_->Step(kSlice);
    ShowProgress();
    if (!ok) {
        // End comes before the error box, so the timer is stopped, finished_ is set and the cursor
        // is restored while the box is open.
        End(QDialog::Rejected);
        dialogs_.Error(this, QStringLiteral("\nNo se ha podido actualizar la materia ") +
                                 Quoted(subjectName_) + QStringLiteral(":\n") +
                                 QString::fromUtf8(merge_->Error()));
        done(QDialog::Rejected);
        return;
    }
    // The merge is not done yet; the next tick runs the next slice.
    if (!merge_->Done())
        return;
    End(QDialog::Accepted);
    botonDetener_->setEnabled(false);
    botonOk_->setEnabled(true);
    if (merge_->Added() == 0) {
        dialogs_.Information(this, QStringLiteral("\nNo se ha añadido ninguna pregunta nueva"));
    } else {
        // Exactly one added question takes the singular wording; 2 or more take the plural.
        const bool one = merge_->Added() == 1;
        dialogs_.Information(this,
                             QString::fromUtf8(one ? "\nSe ha añadido " : "\nSe han añadido ") +
                                 QString::number(merge_->Added()) +
                                 QString::fromUtf8(one ? " pregunta nueva a la materia "
                                                       : " preguntas nuevas a la materia ") +
                                 Quoted(subjectName_));
    }
    done(QDialog::Accepted);
}

// Stops further ticks and pops the busy cursor if one is pushed. A second call only stops an
// already stopped timer.
void TFormActualizarMateria::End(int) {
    finished_ = true;
    timer_->stop();
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

// This does nothing once the run has ended. Otherwise the busy cursor is dropped while the
// question is open, and busyCursor_ is cleared, so the next tick pushes it again.
void TFormActualizarMateria::BotonDetenerClick() {
    if (finished_)
        return;
    // No slice runs while the question is open.
    timer_->stop();
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
    if (dialogs_.Message(this, MessageKind::Warning,
                         QStringLiteral("\n¿Seguro que quieres interrumpir la actualización?"),
                         Yes | No) == Yes) {
        End(QDialog::Rejected);
        done(QDialog::Rejected);
        return;
    }
    // On "No" the ticks resume, and the merge continues from where its last Step left off.
    timer_->start();
}

// Before the end, Esc and the close box ask for confirmation as "Detener" does; after it they
// close the window normally.
void TFormActualizarMateria::reject() {
    if (finished_) {
        QDialog::reject();
        return;
    }
    BotonDetenerClick();
}

} // namespace vexamo
