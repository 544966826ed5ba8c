#include "app/SettingsBinding.h"

#include "app/WindowPlacement.h"
#include "bank/Catalogue.h"
#include "bank/SubjectListsPanel.h"
#include "documents/DocumentOptionsPanel.h"
#include "platform/QtText.h"
#include "practice/TFormPregunta.h"
#include "practice/TestOptionsPanel.h"

#include <QCheckBox>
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

SettingsBinding::SettingsBinding(std::filesystem::path file, Parts parts)
    : file_(std::move(file)), parts_(std::move(parts)),
      pendingPanelHeights_(std::make_pair(SettingsData{}.panelMateriasInHeight,
                                          SettingsData{}.panelExportarImprimirHeight)) {}

SettingsData SettingsBinding::Current() const {
    SettingsData s;
    s.panelMateriasInHeight = parts_.lists->IncludedPanelHeight();
    s.panelExportarImprimirHeight = parts_.documentOptions->PanelHeight();
    if (pendingPanelHeights_) {
        // Not laid out yet: what it will get is what it has.
        s.panelMateriasInHeight = pendingPanelHeights_->first;
        s.panelExportarImprimirHeight = pendingPanelHeights_->second;
    }
    s.optionsOpen = parts_.optionsOpen();
    s.testOptionsOpen = parts_.formPregunta->OptionsDown();
    s.examType = std::max(parts_.lists->SelectedExamType(), 0);

    const DocumentOptionsPanel& d = *parts_.documentOptions;
    const TestOptionsPanel& t = *parts_.testOptions;
    const auto checks = CheckBoxes(d, t);
    for (std::size_t i = 0; i < checks.size(); ++i)
        s.checks[i] = checks[i]->isChecked();
    s.tamanoFuente12 = !t.FontSize8();
    s.testEspecifico = parts_.lists->IsSpecificMode();
    s.numbers = {ToCp1252(QString::number(d.NumTamanoTitulo()->value())),
                 ToCp1252(QString::number(d.NumTamanoPreguntas()->value())),
                 ToCp1252(QString::number(d.NumTamanoRespuestas()->value())),
                 ToCp1252(t.NumTiempo()->text()), ToCp1252(t.NumPreguntas()->text())};

    const QWidget& main = *parts_.windows[0];
    s.windowState = main.isMinimized() ? 1 : main.isMaximized() ? 2 : 0;
    const auto& windows = parts_.windows;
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

bool SettingsBinding::Load() {
    SettingsData current = Current();
    current.examType = -1; // stays so when the file does not say
    current.windows = {};  // only blocks read from the file are applied
    const std::optional<SettingsData> read = ReadSettingsFile(file_, current);
    if (!read)
        return false;
    Apply(*read, read->examType >= 0);
    return true;
}

void SettingsBinding::Apply(const SettingsData& s, bool examTypeRead) {
    pendingPanelHeights_ = std::make_pair(s.panelMateriasInHeight, s.panelExportarImprimirHeight);
    if (parts_.windows[0]->isVisible())
        ApplyPanelHeights();

    parts_.setOptionsOpen(s.optionsOpen);
    parts_.formPregunta->SetOptionsDown(s.testOptionsOpen);

    if (const int count = parts_.catalogue->ExamTypeCount(); examTypeRead && count > 0)
        parts_.lists->SelectExamType(ClampExamType(s.examType, count));

    // The specific mode holds "Forzar número de preguntas" on and keeps the user's own
    // state for the way back: back in general mode, the stored state is the one kept.
    if (parts_.lists->IsSpecificMode())
        parts_.lists->SetSpecificMode(false);
    DocumentOptionsPanel& d = *parts_.documentOptions;
    TestOptionsPanel& t = *parts_.testOptions;
    d.SetTitleChecked(s.checks[0]);
    const auto checks = CheckBoxes(d, t);
    for (std::size_t i = 1; i < checks.size(); ++i) {
        if (static_cast<int>(i) != kCheckTemas)
            checks[i]->setChecked(s.checks[i]);
    }

    t.SetFontSize8(!s.tamanoFuente12);
    parts_.lists->SetSpecificMode(s.testEspecifico);

    SetFieldText(d.NumTamanoTitulo(), s.numbers[0]);
    SetFieldText(d.NumTamanoPreguntas(), s.numbers[1]);
    SetFieldText(d.NumTamanoRespuestas(), s.numbers[2]);
    SetFieldText(t.NumTiempo(), s.numbers[3]);
    SetFieldText(t.NumPreguntas(), s.numbers[4]);

    parts_.windows[0]->setWindowState(s.windowState == 1   ? Qt::WindowMinimized
                                      : s.windowState == 2 ? Qt::WindowMaximized
                                                           : Qt::WindowNoState);
    ApplyWindowBlocks(s);

    d.SelectFont(ToQString(s.fontName));
    d.SetQuestionColor(ColourFromNumber(s.questionColour));
    d.SetAnswerColor(ColourFromNumber(s.answerColour));
    // The topic options are enabled exactly when the topic filter is on.
    t.SetTopicFilter(s.checks[kCheckTemas]);
}

void SettingsBinding::ApplyWindowBlocks(const SettingsData& s) {
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    QWidget* main = parts_.windows[0];
    const int titleHeight = main->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, main);

    const auto& windows = parts_.windows;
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
                              parts_.positionsApply(), screens, titleHeight);
        if (place.size)
            window->resize(*place.size);
        if (place.position)
            window->move(*place.position);
    }
}

void SettingsBinding::ApplyPanelHeights() {
    if (!pendingPanelHeights_)
        return;
    parts_.lists->SetIncludedPanelHeight(pendingPanelHeights_->first);
    parts_.documentOptions->SetPanelHeight(pendingPanelHeights_->second);
    pendingPanelHeights_.reset();
}

bool SettingsBinding::Save() {
    // The topic filter always starts off: switch it off, with its effect on the topic options.
    parts_.testOptions->SetTopicFilter(false);
    if (parts_.documentOptions->SelectedFontName().isEmpty())
        parts_.documentOptions->SelectFont(QString());
    return WriteSettingsFile(file_, Current());
}

} // namespace vexamo
