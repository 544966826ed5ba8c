// The main window's side of the settings file: what it stores of the panels and windows,
// and how a stored value goes back to them. Names repeat across the windows, so nothing
// here looks a control up by name: each stored name has its accessor in the tables below,
// in the file's order.

#include "app/TForm1.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/TFormActualizarMateria.h"
#include "exchange/TFormImportarMateria.h"

#include "app/TFormAcercaDe.h"
#include "app/WindowPlacement.h"
#include "authoring/TFormNuevaPregunta.h"
#include "bank/SubjectListsPanel.h"
#include "documents/DocumentOptionsPanel.h"
#include "platform/QtText.h"
#include "practice/TFormPregunta.h"
#include "practice/TestOptionsPanel.h"
#include "users/TFormCambiarContrasena.h"
#include "users/TFormHistorial.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"
#include "users/TFormNuevoUsuario.h"
#include "users/TFormPerfilUsuario.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QValidator>

namespace vexamo {
namespace {

// 0xBBGGRR, red in the low byte, as the file keeps colours.
std::int32_t ColourNumber(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
QColor ColourFromNumber(std::int32_t number) {
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

bool IsFixedSize(const QWidget* window) {
    if (window->minimumSize() == window->maximumSize())
        return true;
    const QLayout* layout = window->layout();
    return layout && layout->sizeConstraint() == QLayout::SetFixedSize;
}

// A number field takes only a text that could have been typed into it.
void SetFieldText(QLineEdit* field, const std::string& text) {
    QString value = ToQString(text);
    int position = 0;
    if (value.isEmpty() || value.size() > field->maxLength())
        return;
    if (const QValidator* validator = field->validator();
        validator && validator->validate(value, position) != QValidator::Acceptable)
        return;
    field->setText(value);
}
void SetFieldText(QSpinBox* field, const std::string& text) {
    bool ok = false;
    const int value = ToQString(text).toInt(&ok);
    if (ok && value >= field->minimum() && value <= field->maximum())
        field->setValue(value);
}

// The main window's check boxes, in the file's order (kSettingsCheckBoxes).
std::array<QCheckBox*, kSettingsCheckBoxes.size()> CheckBoxes(const DocumentOptionsPanel& d,
                                                              const TestOptionsPanel& t) {
    return {d.CheckTitulo(),
            d.CheckFechaHora(),
            d.CheckMarcaAgua(),
            d.CheckColumnas(),
            t.CheckerNumPreguntas(),
            t.CheckerTiempo(),
            t.CheckerAgruparPreguntas(),
            t.CheckerNoRepetir(),
            t.CheckTemas(),
            t.CheckInclResp(),
            t.CheckMayMin()};
}

} // namespace

std::array<QWidget*, kSettingsWindows.size()> TForm1::SettingsWindows() const {
    return {const_cast<TForm1*>(this),
            formAcercaDe_,
            &exchange_->FormImportarMateria(),
            formNuevaPregunta_,
            formPregunta_,
            &exchange_->FormActualizarMateria(),
            formNuevoAdministrador_,
            formInicioSesion_,
            &formInicioSesion_->FormNuevoUsuario(),
            formHistorial_,
            formCambiarContrasena_,
            formPerfilUsuario_};
}

SettingsData TForm1::CurrentSettings() const {
    SettingsData s;
    s.panelMateriasInHeight = lists_->IncludedPanelHeight();
    s.panelExportarImprimirHeight = documentOptions_->PanelHeight();
    if (pendingPanelHeights_) {
        // Not laid out yet: what it will get is what it has.
        s.panelMateriasInHeight = pendingPanelHeights_->first;
        s.panelExportarImprimirHeight = pendingPanelHeights_->second;
    }
    s.optionsOpen = optionsOpen_;
    s.testOptionsOpen = formPregunta_->OptionsDown();
    s.examType = std::max(lists_->SelectedExamType(), 0);

    const DocumentOptionsPanel& d = *documentOptions_;
    const TestOptionsPanel& t = *testOptions_;
    const auto checks = CheckBoxes(d, t);
    for (std::size_t i = 0; i < checks.size(); ++i)
        s.checks[i] = checks[i]->isChecked();
    s.tamanoFuente12 = !t.FontSize8();
    s.testEspecifico = lists_->IsSpecificMode();
    s.numbers = {ToCp1252(QString::number(d.NumTamanoTitulo()->value())),
                 ToCp1252(QString::number(d.NumTamanoPreguntas()->value())),
                 ToCp1252(QString::number(d.NumTamanoRespuestas()->value())),
                 ToCp1252(t.NumTiempo()->text()), ToCp1252(t.NumPreguntas()->text())};

    s.windowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    const auto windows = SettingsWindows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QWidget* window = windows[i];
        // A window never shown in this run still stands where the file put it.
        if (!window || !window->windowHandle()) {
            s.windows[i] = storedWindows_[i];
            continue;
        }
        // pos() is the frame's corner and move() takes it back exactly; the size is the
        // client area's, which resize() takes back.
        s.windows[i] =
            WindowGeometry{window->pos().y(), window->pos().x(), window->width(), window->height()};
    }
    s.fontName = ToCp1252(d.SelectedFontName());
    s.questionColour = ColourNumber(d.QuestionColor());
    s.answerColour = ColourNumber(d.AnswerColor());
    return s;
}

bool TForm1::LoadSettings() {
    SettingsData current = CurrentSettings();
    current.examType = -1; // stays so when the file does not say
    current.windows = {};  // only blocks read from the file are applied
    const std::optional<SettingsData> read = ReadSettingsFile(SettingsPath(), current);
    if (!read)
        return false;
    ApplySettings(*read, read->examType >= 0);
    return true;
}

void TForm1::ApplySettings(const SettingsData& s, bool examTypeRead) {
    pendingPanelHeights_ = std::make_pair(s.panelMateriasInHeight, s.panelExportarImprimirHeight);
    if (isVisible())
        ApplyPanelHeights();

    SetOptionsOpen(s.optionsOpen);
    formPregunta_->SetOptionsDown(s.testOptionsOpen);

    if (examTypeRead && state_->GetCatalogue().ExamTypeCount() > 0)
        lists_->SelectExamType(ClampExamType(s.examType, state_->GetCatalogue().ExamTypeCount()));

    // The specific mode holds "Forzar número de preguntas" on and keeps the user's own
    // state for the way back: back in general mode, the stored state is the one kept.
    if (lists_->IsSpecificMode())
        lists_->SetSpecificMode(false);
    DocumentOptionsPanel& d = *documentOptions_;
    TestOptionsPanel& t = *testOptions_;
    d.SetTitleChecked(s.checks[0]);
    const auto checks = CheckBoxes(d, t);
    for (std::size_t i = 1; i < checks.size(); ++i) {
        if (static_cast<int>(i) != kCheckTemas)
            checks[i]->setChecked(s.checks[i]);
    }

    t.SetFontSize8(!s.tamanoFuente12);
    lists_->SetSpecificMode(s.testEspecifico);

    SetFieldText(d.NumTamanoTitulo(), s.numbers[0]);
    SetFieldText(d.NumTamanoPreguntas(), s.numbers[1]);
    SetFieldText(d.NumTamanoRespuestas(), s.numbers[2]);
    SetFieldText(t.NumTiempo(), s.numbers[3]);
    SetFieldText(t.NumPreguntas(), s.numbers[4]);

    setWindowState(s.windowState == 1   ? Qt::WindowMinimized
                   : s.windowState == 2 ? Qt::WindowMaximized
                                        : Qt::WindowNoState);
    ApplyWindowBlocks(s);

    d.SelectFont(ToQString(s.fontName));
    d.SetQuestionColor(ColourFromNumber(s.questionColour));
    d.SetAnswerColor(ColourFromNumber(s.answerColour));
    // The topic options are enabled exactly when the topic filter is on.
    t.SetTopicFilter(s.checks[kCheckTemas]);
}

void TForm1::ApplyWindowBlocks(const SettingsData& s) {
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);

    const auto windows = SettingsWindows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!s.windows[i])
            continue;
        storedWindows_[i] = s.windows[i];
        // A maximised or minimised main window keeps the desktop's place and size.
        if (i == 0 && s.windowState != 0)
            continue;
        QWidget* window = windows[i];
        if (!window)
            continue;
        const WindowPlacement place =
            PlaceStoredWindow(*s.windows[i], IsFixedSize(window), window->size(),
                              WindowPositionsApply(), screens, titleHeight);
        if (place.size)
            window->resize(*place.size);
        if (place.position)
            window->move(*place.position);
    }
}

void TForm1::ApplyPanelHeights() {
    if (!pendingPanelHeights_)
        return;
    lists_->SetIncludedPanelHeight(pendingPanelHeights_->first);
    documentOptions_->SetPanelHeight(pendingPanelHeights_->second);
    pendingPanelHeights_.reset();
}

bool TForm1::SaveSettings() {
    // The topic filter always starts off: switch it off, with its effect on the topic options.
    testOptions_->SetTopicFilter(false);
    if (documentOptions_->SelectedFontName().isEmpty())
        documentOptions_->SelectFont(QString());
    return WriteSettingsFile(SettingsPath(), CurrentSettings());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Only a window that was shown has settings of its own to keep.
    if (firstShowDone_ && !ending_ && !SaveSettings())
        // The window closes all the same; the next start will not have these settings.
        dialogs_.Error(this,
                       QStringLiteral("\nNo se han podido guardar las opciones en el archivo ") +
                           Quoted(PathText(SettingsPath())) +
                           QStringLiteral(": la próxima vez se empezará con las anteriores."));
    QMainWindow::closeEvent(event);
}

bool TForm1::WindowPositionsApply() const {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace vexamo
