// The history window's animation: restart, the timer's ticks, speed, pause, divisions and the
// penalty. A tick only draws what the last restart read; only a restart reads the users file.

#include "users/TFormHistorial.h"

#include "platform/Dialogs.h"
#include "users/DialogParts.h"
#include "users/GradientBar.h"
#include "users/TrendChart.h"
#include "users/UsersFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <string>

namespace vexamo {

void TFormHistorial::Restart() {
    if (!isVisible())
        return;
    respuestas_.Clear();
    respuestas_.ClearBase();
    notas_.Clear();
    replay_.Clear();
    // Idle until a history is read, and idle it stays when none can be.
    ShowIdle();
    UpdateOperations();
    const int row = CurrentRow();
    if (row >= 0) {
        SetPausePressed(false);
        const std::string& name = names_[static_cast<std::size_t>(row)];
        if (!accounts::Guarded(dialogs_, this, [&] { replay_.Start(users_.ReadHistory(name)); }))
            return;
    }
    if (replay_.Count() == 0)
        return;
    labelNumTests_->setText(QStringLiteral("0/") + QString::number(replay_.Count()));
    timer_->start(tickInterval_);
}

void TFormHistorial::ShowIdle() {
    timer_->stop();
    media_.SetPosition(0);
    labelMedia_->setText(QStringLiteral("0"));
    labelNumTests_->setText(QStringLiteral("0/0"));
}

void TFormHistorial::TimerHistorialTimer() {
    if (!replay_.Finished()) {
        const HistoryReplay::Step step = replay_.Next(restar_->isChecked(), penaltyDivisor_);
        respuestas_.Add(step.figures.correctPercent);
        respuestas_.AddBase(step.figures.wrongPercent);
        notas_.Add(step.figures.markOver100);
        media_.SetPosition(step.average);
        labelMedia_->setText(QString::number(step.average));
        labelNumTests_->setText(QString::number(step.drawn) + QLatin1Char('/') +
                                QString::number(replay_.Count()));
    }
    if (replay_.Finished())
        timer_->stop();
    timer_->setInterval(tickInterval_);
}

void TFormHistorial::SetPausePressed(bool pressed) {
    const QSignalBlocker blocker(botonReproductorPausa_);
    botonReproductorPausa_->setChecked(pressed);
}

void TFormHistorial::BotonReproductorPausaToggle(bool pressed) {
    if (pressed)
        timer_->stop();
    else if (isVisible())
        timer_->start();
}

void TFormHistorial::ScrollBarVelocidadChange(int position) {
    // Takes effect from the next tick, which sets the timer's interval.
    tickInterval_ = 501 - 10 * position;
    const bool paused = position == kMinSpeed;
    SetPausePressed(paused);
    if (paused)
        timer_->stop();
    else if (isVisible())
        timer_->start();
}

void TFormHistorial::ScrollBarDivisionesChange(int divisions) {
    respuestas_.SetDivisions(divisions);
    notas_.SetDivisions(divisions);
}

void TFormHistorial::PenaltyValueChanged(int divisor) {
    if (divisor == penaltyDivisor_)
        return;
    penaltyDivisor_ = divisor;
    Restart();
}

void TFormHistorial::ShowDivisorInUse() {
    // setValue rewrites the text even when the value stays the same.
    const QSignalBlocker blocker(numPreguntasRestar_);
    numPreguntasRestar_->setValue(penaltyDivisor_);
}

} // namespace vexamo
