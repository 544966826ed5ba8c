// The settings file as the main window reads and writes it: what comes back at the first
// show and at a log-out, what closing writes, and how damaged files and other desktops are
// met.

#include "app/TForm1.h"

#include "DefaultSettingsFile.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "app/MainWindowTestSupport.h"
#include "app/Settings.h"
#include "app/TFormAcercaDe.h"
#include "bank/SubjectListsPanel.h"
#include "documents/DocumentOptionsPanel.h"
#include "platform/QtText.h"
#include "practice/TFormPregunta.h"
#include "practice/TestOptionsPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace vexamo {
namespace {

using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteBytes;
using namespace testing;

// A font of this machine's list, not the first one, whose name has a space; empty when the
// machine has none.
QString SpacedFont(const DocumentOptionsPanel& panel) {
    // Index 0 is skipped, so the font found is never the one an unknown name falls back to, and a
    // test can tell a name that was found from the fallback. The result is empty when the list has
    // no ComboFuentes or holds no name with a space.
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("ComboFuentes"));
    for (int i = 1; combo && i < combo->count(); ++i)
        if (combo->itemText(i).contains(QLatin1Char(' ')))
            return combo->itemText(i);
    return {};
}

// This is where an unknown font name in the file ends up. It is empty when the combo is missing or
// empty.
QString FirstFont(const DocumentOptionsPanel& panel) {
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("ComboFuentes"));
    return combo && combo->count() > 0 ? combo->itemText(0) : QString();
}

// Only the first occurrence is replaced. A pattern that is not in the text fails the running test
// and returns the text unchanged, so a mistyped damage case shows up instead of quietly testing
// the undamaged file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A file with every item away from its default, typed out by hand. The main window is
// stored with its options closed, so its width stays under 407.
std::string StoredFile(const std::string& font) {
    // Window blocks are "index name" followed by top, left, width and height, the order
    // CurrentSettings writes. For example, "40 30 380 500" means the frame at x 30, y 40 and a 380
    // by 500 client area. Colours are 0xBBGGRR: 255 is red and 16711680 (0xFF0000) is blue.
    // "ComboExamenes : 2" is the third exam type, Tercero.
    return "PanelMateriasIn : 150\n\n"
           "PanelExportarImprimir : 33\n\n"
           "BotonOpciones : NO\n"
           "FormPregunta->BotonOpciones : NO\n\n"
           "ComboExamenes : 2\n\n"
           "CheckTitulo                   : SI \n"
           "CheckFechaHora                : NO \n"
           "CheckMarcaAgua                : NO \n"
           "CheckColumnas                 : NO \n"
           "CheckerNumPreguntas           : SI \n"
           "CheckerTiempo                 : SI \n"
           "CheckerAgruparPreguntas       : SI \n"
           "CheckerNoRepetir              : SI \n"
           "CheckTemas                    : NO \n"
           "CheckInclResp                 : NO \n"
           "CheckMayMin                   : SI \n"
           "\n"
           "TamanoFuente8\n"
           "TestGeneral\n"
           "\n"
           "NumTamanoTitulo               : 20 \n"
           "NumTamanoPreguntas            : 12 \n"
           "NumTamanoRespuestas           : 14 \n"
           "NumTiempo                     : 35 \n"
           "NumPreguntas                  : 120\n"
           "\n"
           "//_Configuraci\xF3n_de_las_ventanas\n"
           "Form1_WindowState= 0\n"
           "\n"
           "0 Form1\n40 30 380 500\n\n"
           "1 FormAcercaDe\n11 12 13 14\n\n"
           "2 FormImportarMateria\n21 22 230 240\n\n"
           "3 FormNuevaPregunta\n0 0 0 0\n\n"
           "4 FormPregunta\n50 60 300 200\n\n"
           "5 FormActualizarMateria\n51 52 253 254\n\n"
           "6 FormNuevoAdministrador\n0 0 0 0\n\n"
           "7 FormInicioSesion\n71 72 273 274\n\n"
           "8 FormNuevoUsuario\n0 0 0 0\n\n"
           "9 FormHistorial\n0 0 0 0\n\n"
           "10 FormCambiarContrasena\n0 0 0 0\n\n"
           "11 FormPerfilUsuario\n0 0 0 0\n\n" +
           font +
           "\n"
           "ShapeColorPreguntas : 255\n"
           "ShapeColorRespuestas : 16711680\n";
}

// The main window's own controls: names repeat in the windows it owns.
QWidget* Panels(TForm1& form) {
    // Searching from the central widget keeps lookups inside the main window, because the windows
    // it owns reuse the same objectNames.
    return form.centralWidget();
}
// Reads the main window's check box of that objectName, never a same-named one in a child window.
bool Checked(TForm1& form, const char* name) {
    return Child<QCheckBox>(Panels(form), name)->isChecked();
}

// Each test gets a fresh data folder with an administrator "jefe" and a catalogue of three exam
// types: the one it is created with, Segundo and Tercero. It also has two subjects, both in exam
// type 0, so exam type indices 0 to 2 are valid.
class SettingsWindowTest : public ::testing::Test {
  protected:
    // Every step is asserted, so a failed catalogue write stops the test before any window opens
    // on partial data.
    void SetUp() override {
        TArchivoVexamousers users;
        users.CreateUsersFile(dir / kUsersFileName, "jefe");
        Catalogue catalogue(dir.Path());
        ASSERT_TRUE(catalogue.LoadOrCreate());
        ASSERT_TRUE(catalogue.AddExamType("Segundo"));
        ASSERT_TRUE(catalogue.AddExamType("Tercero"));
        ASSERT_TRUE(catalogue.AddSubject("Historia", 0));
        ASSERT_TRUE(catalogue.AddSubject("Arte", 0));
    }

    // The settings file sits in the same data folder as the catalogue and users file, so every
    // window built on dir reads and writes it.
    std::filesystem::path File() const { return dir / kSettingsFileName; }

    // Created without showing, to look at the font list before a file is written.
    std::unique_ptr<ObservedForm1> Create() {
        // Building without showing means FormShow has not run and no settings are read. Tests use
        // this to look at the font list or at positions before the file is applied.
        return std::make_unique<ObservedForm1>(dir.Path(), dialogs);
    }
    // The log-in is scripted before show() because FormShow runs the log-in inside setVisible. A
    // log-in that went unanswered would leave the window hidden, which the assertion reports.
    void Show(TForm1& form) {
        ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
        form.show();
        ASSERT_TRUE(form.isVisible());
    }
    std::unique_ptr<ObservedForm1> Open() {
        auto form = Create();
        Show(*form);
        return form;
    }
    // The Yes answers the log-out question. The scripted log-in that follows lets
    // MenuCerrarSesionClick complete, and the tests rely on the settings file being read again
    // along the way.
    void LogOut(TForm1& form) {
        dialogs.ExpectMessage(Yes);
        ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
        form.MenuCerrarSesionClick();
        ASSERT_TRUE(form.isVisible());
    }
    // The stored file, with a font of this machine (its spaces written "_").
    std::string WriteStoredFile() {
        {
            // The probe window only lists this machine's fonts. It is scoped so it is gone before
            // the file is written and the real window is created.
            auto probe = Create();
            font = SpacedFont(probe->DocumentOptions());
            if (font.isEmpty())
                font = FirstFont(probe->DocumentOptions());
        }
        // The chosen font goes into the file with its spaces as "_", which is how the font line is
        // stored and later compared.
        const std::string stored = StoredFile(ToCp1252(QString(font).replace(' ', '_')));
        WriteBytes(File(), stored);
        return stored;
    }

    // Everything StoredFile() says, as the window shows it.
    void ExpectStoredValues(TForm1& form) {
        // Checks every item of StoredFile() against the control that shows it, reading each one
        // through the window's accessors or by name under the right parent.
        QWidget* options = Child<QWidget>(&form, "PanelOpciones");
        EXPECT_EQ(form.Lists().IncludedPanelHeight(), 150);
        EXPECT_FALSE(form.DocumentOptions().IsOpen());
        EXPECT_FALSE(form.OptionsOpen());
        EXPECT_EQ(
            Child<QPushButton>(Child<QWidget>(&form, "PanelIzquierdo"), "BotonOpciones")->text(),
            QStringLiteral("Opciones  >>"));
        EXPECT_FALSE(form.FormPregunta().OptionsDown());
        EXPECT_EQ(form.Lists().SelectedExamType(), 2);
        // The title follows the selected exam type, so index 2 gives "Tercero" here.
        EXPECT_EQ(form.DocumentOptions().EditTitulo()->text(),
                  QStringLiteral("Test general - Tercero"));
        EXPECT_TRUE(form.DocumentOptions().EditTitulo()->isEnabled()) << "CheckTitulo's reaction";
        const std::pair<const char*, bool> checks[] = {{"CheckTitulo", true},
                                                       {"CheckFechaHora", false},
                                                       {"CheckMarcaAgua", false},
                                                       {"CheckColumnas", false},
                                                       {"CheckerNumPreguntas", true},
                                                       {"CheckerTiempo", true},
                                                       {"CheckerAgruparPreguntas", true},
                                                       {"CheckerNoRepetir", true},
                                                       {"CheckTemas", false},
                                                       {"CheckInclResp", false},
                                                       {"CheckMayMin", true}};
        for (const auto& [name, on] : checks)
            EXPECT_EQ(Checked(form, name), on) << name;
        // CheckTemas is stored off, and with the topic filter off the topic options are disabled.
        EXPECT_FALSE(Child<QCheckBox>(Panels(form), "CheckInclResp")->isEnabled());
        EXPECT_FALSE(Child<QCheckBox>(Panels(form), "CheckMayMin")->isEnabled());
        EXPECT_TRUE(Child<QRadioButton>(options, "TamanoFuente8")->isChecked());
        // TamanoFuente8 in the file also reaches the test window, not only the radio button.
        EXPECT_EQ(form.FormPregunta().FontSize(), 8) << "the test window follows the font size";
        EXPECT_FALSE(form.Lists().IsSpecificMode());
        EXPECT_EQ(form.DocumentOptions().NumTamanoTitulo()->value(), 20);
        EXPECT_EQ(form.DocumentOptions().NumTamanoPreguntas()->value(), 12);
        EXPECT_EQ(form.DocumentOptions().NumTamanoRespuestas()->value(), 14);
        EXPECT_EQ(form.TestOptions().NumTiempo()->text(), QStringLiteral("35"));
        EXPECT_EQ(form.TestOptions().NumPreguntas()->text(), QStringLiteral("120"));
        // The file gives top 40 before left 30, so the frame's corner is (30, 40).
        EXPECT_EQ(form.pos(), QPoint(30, 40));
        EXPECT_EQ(form.size(), QSize(380, 500));
        EXPECT_EQ(form.FormPregunta().pos(), QPoint(60, 50)) << "left 60, top 50";
        EXPECT_EQ(form.DocumentOptions().SelectedFontName(), font);
        // 255 is 0x0000FF. In the file's 0xBBGGRR layout the low byte is red, so it becomes (255,
        // 0, 0). Likewise 16711680 is 0xFF0000, which becomes (0, 0, 255).
        EXPECT_EQ(form.DocumentOptions().QuestionColor(), QColor(255, 0, 0)) << "255 is red";
        EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 255));
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    QString font;
};

// With no file: the defaults, both options panels open, and closing writes them.
TEST_F(SettingsWindowTest, NoFileGivesTheDefaultsAndClosingWritesThem) {
    // No file exists, so LoadSettings applies nothing and the window keeps the defaults it was
    // built with.
    auto form = Open();
    EXPECT_TRUE(form->OptionsOpen());
    // 663 is kOpenWidth, the width with the options panel shown.
    EXPECT_EQ(form->width(), 663);
    EXPECT_TRUE(form->FormPregunta().OptionsDown());
    EXPECT_EQ(form->Lists().IncludedPanelHeight(), 176);
    EXPECT_EQ(form->DocumentOptions().PanelHeight(), 247);
    EXPECT_TRUE(form->DocumentOptions().IsOpen());
    // Showing never writes the file; only closing does.
    ASSERT_FALSE(std::filesystem::exists(File()));

    // The Form1 block expected in the file is built from the real frame position, as top then
    // left, the open width 663 and the real height. Where the desktop placed the window does not
    // matter.
    const QPoint pos = form->pos();
    const std::string form1Block = std::to_string(pos.y()) + " " + std::to_string(pos.x()) +
                                   " 663 " + std::to_string(form->height());
    const std::string shownFont = ToCp1252(form->DocumentOptions().SelectedFontName());
    std::string fontLine = shownFont;
    std::replace(fontLine.begin(), fontLine.end(), ' ', '_');
    // An empty font name would leave no font line to compare, so the test stops here instead.
    ASSERT_FALSE(fontLine.empty());
    EXPECT_TRUE(form->close());

    // The whole file is compared byte for byte, so any change of order, spacing or line ends in
    // the writer shows here.
    const std::string expected = testing::DefaultSettingsFile(form1Block, fontLine);
    EXPECT_EQ(ReadBytes(File()), expected);
}

TEST_F(SettingsWindowTest, StoredFileComesBackAtTheFirstShow) {
    WriteStoredFile();
    auto form = Open();
    ExpectStoredValues(*form);
}

// Loading a file and closing again writes the very same bytes, blocks of windows never
// shown and of windows this program does not have included; and so does a second round.
TEST_F(SettingsWindowTest, LoadThenSaveGivesTheSameBytes) {
    // Windows never shown in the run have no native handle. CurrentSettings then writes the block
    // that loading kept, so the bytes match. The second round reads the file the first round
    // wrote, proving the written file loads back to the same state.
    const std::string stored = WriteStoredFile();
    for (int round = 0; round < 2; ++round) {
        auto form = Open();
        EXPECT_TRUE(form->close());
        EXPECT_EQ(ReadBytes(File()), stored) << "round " << round;
    }
}

// What the user changes in the window is there again at the next start.
TEST_F(SettingsWindowTest, ChangesMadeInTheWindowComeBackAfterARestart) {
    {
        // Each step moves one item away from its default: the options panel closed, the two check
        // boxes flipped, a new time, exam type 1, font size 8, a green answer colour, the document
        // panel folded and a new place and size.
        auto form = Open();
        Child<QPushButton>(Child<QWidget>(form.get(), "PanelIzquierdo"), "BotonOpciones")->click();
        Child<QCheckBox>(Panels(*form), "CheckerTiempo")->click();
        Child<QCheckBox>(Panels(*form), "CheckFechaHora")->click();
        form->TestOptions().NumTiempo()->setText(QStringLiteral("45"));
        Child<QComboBox>(Panels(*form), "ComboExamenes")->setCurrentIndex(1);
        Child<QRadioButton>(Panels(*form), "TamanoFuente8")->click();
        // The scripted colour answer is what Label11Click's dialog returns. Later checks show that
        // label sets the answer colour.
        dialogs.ExpectColor(QColor(0, 128, 0));
        form->DocumentOptions().Label11Click();
        form->DocumentOptions().PanelExportarImprimirEncabezadoClick();
        form->move(25, 35);
        // 390 stays under kClosedWidth (407), so the size is one the window with its options
        // closed can keep.
        form->resize(390, 450);
        EXPECT_TRUE(form->close());
    }
    // A new window on the same folder reads the file the first one wrote on closing.
    auto form = Open();
    EXPECT_FALSE(form->OptionsOpen());
    EXPECT_TRUE(Checked(*form, "CheckerTiempo"));
    EXPECT_FALSE(Checked(*form, "CheckFechaHora"));
    EXPECT_EQ(form->TestOptions().NumTiempo()->text(), QStringLiteral("45"));
    EXPECT_EQ(form->Lists().SelectedExamType(), 1);
    EXPECT_EQ(form->FormPregunta().FontSize(), 8);
    EXPECT_EQ(form->DocumentOptions().AnswerColor(), QColor(0, 128, 0));
    EXPECT_FALSE(form->DocumentOptions().IsOpen());
    EXPECT_EQ(form->pos(), QPoint(25, 35)) << "the frame's place round-trips";
    EXPECT_EQ(form->size(), QSize(390, 450));
}

// Every stored name reaches the control of that name: flipping one control changes its own
// line and no other.
TEST_F(SettingsWindowTest, EachStoredNameIsItsOwnControl) {
    // The check boxes are looked up by the names in kSettingsCheckBoxes, not through the accessor
    // table. A table entry pointing at the wrong control would therefore flip some other line of
    // the file and fail the comparison.
    auto form = Open();
    for (std::size_t i = 0; i < kSettingsCheckBoxes.size(); ++i) {
        // SaveSettings switches the topic filter off before writing, so flipping it could never
        // reach the file.
        if (static_cast<int>(i) == kCheckTemas)
            continue; // always stored off
        const QString name = QString::fromLatin1(kSettingsCheckBoxes[i].data(),
                                                 static_cast<int>(kSettingsCheckBoxes[i].size()));
        auto* box = Panels(*form)->findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        // The file is saved both before and after the flip, so the only difference between the two
        // parses is this one control.
        ASSERT_TRUE(form->SaveSettings());
        const SettingsData before = ParseSettings(ReadBytes(File()));
        box->setChecked(!box->isChecked());
        ASSERT_TRUE(form->SaveSettings());
        SettingsData expected = before;
        expected.checks[i] = !expected.checks[i];
        EXPECT_EQ(ParseSettings(ReadBytes(File())), expected) << name.toStdString();
    }
    const QString numbers[] = {QStringLiteral("NumTamanoTitulo"),
                               QStringLiteral("NumTamanoPreguntas"),
                               QStringLiteral("NumTamanoRespuestas"), QStringLiteral("NumTiempo"),
                               QStringLiteral("NumPreguntas")};
    // The five number items are in the file's order: three spin boxes of the document panel and
    // two text fields of the test panel.
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        ASSERT_TRUE(form->SaveSettings());
        SettingsData expected = ParseSettings(ReadBytes(File()));
        if (auto* spin = Panels(*form)->findChild<QSpinBox*>(numbers[i])) {
            // A spin box is moved by 2 and its value is written as a plain number. A field without
            // a spin box of that name must be a line edit, which gets "15".
            spin->setValue(spin->value() + 2);
            expected.numbers[i] = std::to_string(spin->value());
        } else {
            auto* field = Panels(*form)->findChild<QLineEdit*>(numbers[i]);
            ASSERT_NE(field, nullptr) << numbers[i].toStdString();
            field->setText(QStringLiteral("15"));
            expected.numbers[i] = "15";
        }
        ASSERT_TRUE(form->SaveSettings());
        EXPECT_EQ(ParseSettings(ReadBytes(File())), expected) << numbers[i].toStdString();
    }
}

// Closing runs SaveSettings, which turns the filter off through SetTopicFilter. That also disables
// the topic options, so the window itself ends in the state that was written.
TEST_F(SettingsWindowTest, TopicFilterIsStoredOffAndClosingSwitchesItOff) {
    auto form = Open();
    auto* temas = Child<QCheckBox>(Panels(*form), "CheckTemas");
    temas->click();
    ASSERT_TRUE(temas->isChecked());
    ASSERT_TRUE(Child<QCheckBox>(Panels(*form), "CheckInclResp")->isEnabled());
    EXPECT_TRUE(form->close());
    EXPECT_NE(ReadBytes(File()).find("CheckTemas                    : NO \n"), std::string::npos);
    EXPECT_FALSE(temas->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(Panels(*form), "CheckInclResp")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(Panels(*form), "CheckMayMin")->isEnabled());
}

// An empty field would shift every later item: it is written as its default.
TEST_F(SettingsWindowTest, EmptyNumberFieldIsWrittenAsItsDefault) {
    // Two cleared fields are written as 10 and 20. A blank value there would leave the reader
    // without a value to read.
    auto form = Open();
    form->TestOptions().NumTiempo()->clear();
    form->TestOptions().NumPreguntas()->clear();
    EXPECT_TRUE(form->close());
    const std::string bytes = ReadBytes(File());
    EXPECT_NE(bytes.find("NumTiempo                     : 10 \n"
                         "NumPreguntas                  : 20 \n"),
              std::string::npos);
}

// stored is the number put in Form1_WindowState. maximised is what the window should then be.
// blockApplied says whether Form1's stored place and size should be taken.
struct StateCase {
    const char* label;
    int stored;
    bool maximised;
    bool blockApplied;
};

class SettingsWindowState : public SettingsWindowTest,
                            public ::testing::WithParamInterface<StateCase> {};

// Only state 2 is expected to maximise. With a nonzero stored state, ApplyWindowBlocks skips block
// 0, so the 380 by 500 block does not even reach the normal geometry.
TEST_P(SettingsWindowState, OnlyANormalMainWindowTakesItsBlock) {
    const StateCase& c = GetParam();
    WriteBytes(File(), Replace(StoredFile("x"), "Form1_WindowState= 0",
                               "Form1_WindowState= " + std::to_string(c.stored)));
    auto form = Open();
    EXPECT_EQ(form->isMaximized(), c.maximised);
    // The block counts as applied only when both the corner (30, 40) from "40 30" and the size 380
    // by 500 match.
    const bool applied = form->pos() == QPoint(30, 40) && form->size() == QSize(380, 500);
    EXPECT_EQ(applied, c.blockApplied);
    if (!c.blockApplied) {
        EXPECT_NE(form->normalGeometry().size(), QSize(380, 500));
    }
    EXPECT_TRUE(form->close());
    // The written state comes from the window itself, not from the file that was read. An
    // out-of-range 7 therefore comes back as 0.
    const std::string written = c.maximised ? "Form1_WindowState= 2\n" : "Form1_WindowState= 0\n";
    EXPECT_NE(ReadBytes(File()).find(written), std::string::npos);
}

// The 7 case shows that an unknown state value is treated as the normal state.
INSTANTIATE_TEST_SUITE_P(States, SettingsWindowState,
                         ::testing::Values(StateCase{"Normal", 0, false, true},
                                           StateCase{"Maximised", 2, true, false},
                                           StateCase{"OutOfRangeIsNormal", 7, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The font line: spaces come back from "_"; a name that is not in the list, as one with
// an underscore of its own, selects the first font.
TEST_F(SettingsWindowTest, FontIsFoundByNameOrElseTheFirstIsSelected) {
    // The probe window lives only for this line. The spaced font is found before any file is
    // written.
    const QString spaced = SpacedFont(Create()->DocumentOptions());
    struct {
        std::string line;
        // The two unknown names fall back to the first font. The second one has underscores that
        // map to no installed font.
        QString expected; // empty: the first font
    } cases[] = {{"No_Such_Font", QString()},
                 {"Bitstream_Vera_Sans_Mono_Not_Installed", QString()},
                 {ToCp1252(QString(spaced).replace(' ', '_')), spaced}};
    for (const auto& c : cases) {
        // SpacedFont returns empty on a machine without such a font, which leaves the third case's
        // line empty.
        if (c.line.empty())
            continue; // this machine has no font with a space in its name
        // StoredFile("x") puts the placeholder font on a line of its own, so "\nx\n" matches only
        // the font line.
        WriteBytes(File(), Replace(StoredFile("x"), "\nx\n", "\n" + c.line + "\n"));
        auto form = Open();
        const QString expected =
            c.expected.isEmpty() ? FirstFont(form->DocumentOptions()) : c.expected;
        EXPECT_EQ(form->DocumentOptions().SelectedFontName(), expected) << c.line;
    }
}

// "Específico" is restored after the check boxes: the count check ends on and disabled, the
// stored state kept for the way back; after a log-out the role keeps what the mode disabled.
TEST_F(SettingsWindowTest, StoredSpecificModeForcesTheCountCheckAndOutlivesTheRole) {
    // The file says TestEspecifico with the count check stored NO. ApplySettings sets the check
    // boxes first and the mode last, so the mode can force the count check on and disabled while
    // putting the stored NO aside.
    WriteBytes(File(), Replace(Replace(StoredFile("x"), "TestGeneral", "TestEspecifico"),
                               "CheckerNumPreguntas           : SI ",
                               "CheckerNumPreguntas           : NO "));
    auto form = Open();
    auto* count = Child<QCheckBox>(Panels(*form), "CheckerNumPreguntas");
    QAction* eliminar = form->MenuItem(QStringLiteral("MenuEliminarExamen"));
    EXPECT_TRUE(form->Lists().IsSpecificMode());
    EXPECT_TRUE(count->isChecked());
    EXPECT_FALSE(count->isEnabled());
    // In specific mode the administrator's MenuEliminarExamen is off. It comes back with general
    // mode.
    EXPECT_FALSE(eliminar->isEnabled()) << "the administrator in specific mode";

    // A log-out in general mode with the count check on: the file's specific mode and the
    // role applied after it leave the same state.
    Child<QRadioButton>(Panels(*form), "TestGeneral")->click();
    count->setChecked(true);
    ASSERT_TRUE(eliminar->isEnabled());
    // The log-out reads the file again: specific mode is restored on top of the role's menus,
    // giving the same state as the first show.
    LogOut(*form);
    EXPECT_TRUE(form->Lists().IsSpecificMode());
    EXPECT_TRUE(count->isChecked());
    EXPECT_FALSE(count->isEnabled());
    EXPECT_FALSE(eliminar->isEnabled());

    // Back to general mode: the stored "NO" is what comes back.
    Child<QRadioButton>(Panels(*form), "TestGeneral")->click();
    // Leaving specific mode brings back the NO put aside from the file, not the "on" set before
    // the log-out.
    EXPECT_FALSE(count->isChecked());
    EXPECT_TRUE(count->isEnabled());
    EXPECT_TRUE(eliminar->isEnabled());
}

// A log-out from specific mode into a stored general mode: the count check is the stored
// one, not the one the specific mode had put aside.
TEST_F(SettingsWindowTest, LogOutFromSpecificModeTakesTheStoredCountCheck) {
    // Here the file says general mode with the count check stored NO.
    WriteBytes(File(), Replace(StoredFile("x"), "CheckerNumPreguntas           : SI ",
                               "CheckerNumPreguntas           : NO "));
    auto form = Open();
    auto* count = Child<QCheckBox>(Panels(*form), "CheckerNumPreguntas");
    ASSERT_FALSE(count->isChecked());
    count->setChecked(true);
    // Entering specific mode puts the user's "on" aside for the way back.
    Child<QRadioButton>(Panels(*form), "TestEspecifico")->click();
    ASSERT_TRUE(form->Lists().IsSpecificMode());
    // ApplySettings leaves specific mode first, which restores the set-aside "on". It then sets
    // the file's NO, so the stored value wins.
    LogOut(*form);
    EXPECT_FALSE(form->Lists().IsSpecificMode());
    EXPECT_FALSE(count->isChecked());
    EXPECT_TRUE(count->isEnabled());
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MenuEliminarExamen"))->isEnabled());
}

// The Yes confirms the exit. MenuSalirClick ends the process through ExitProcess without closing
// the window, which the test double records in exits, so no settings are written.
TEST_F(SettingsWindowTest, ClosingWritesTheFileButSalirLeavesItUntouched) {
    const std::string stored = WriteStoredFile();
    auto form = Open();
    Child<QCheckBox>(Panels(*form), "CheckerAgruparPreguntas")->click();
    dialogs.ExpectMessage(Yes);
    form->MenuSalirClick();
    EXPECT_EQ(form->exits, 1);
    EXPECT_EQ(ReadBytes(File()), stored);

    // The real close then writes the file with the changed check box. Everything else keeps its
    // stored bytes.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ReadBytes(File()), Replace(stored, "CheckerAgruparPreguntas       : SI ",
                                         "CheckerAgruparPreguntas       : NO "));
}

// A file system that takes no more than a few bytes: the write fails, the old file stays
// whole and the window closes all the same.
TEST_F(SettingsWindowTest, FailedWriteKeepsTheOldFileAndStillCloses) {
    // "old settings" is not a settings file, so loading it changes nothing, but its bytes must
    // survive the failed write.
    WriteBytes(File(), "old settings");
    auto form = Open();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past RLIMIT_FSIZE, POSIX raises SIGXFSZ, whose default action ends the process. Ignoring the
    // signal makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100 bytes is far less than a whole settings file, so writing it fails.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The direct SaveSettings reports false without a message. Only closeEvent tells the user,
    // which is why exactly one message is expected.
    const bool written = form->SaveSettings();
    const bool closed = form->close();
    // The limit and the handler are restored before any expectation is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
    // Said, not swallowed.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nNo se han podido guardar las opciones en el "
                                                    "archivo \"") +
                                         PathText(File()) +
                                         QStringLiteral("\": la próxima vez se empezará con las "
                                                        "anteriores."));
    EXPECT_EQ(ReadBytes(File()), "old settings");
    // The write goes through a file whose name contains ".tmp". None may be left in the folder
    // after the failure.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "left behind: " << entry.path();
}

// An older version let a subject be called "settings.txt": its folder now stands where the
// file goes. Closing says so instead of losing the settings without a word.
TEST_F(SettingsWindowTest, AFolderWhereTheFileGoesIsReportedAtClose) {
    // A directory at the file's path makes the write fail at close. The error is shown, the window
    // closes and the directory is left as it was.
    std::filesystem::create_directory(File());
    auto form = Open();
    EXPECT_TRUE(form->close());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.LastMessage().startsWith(
        QStringLiteral("\nNo se han podido guardar las opciones en el archivo \"")));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

// Each log-out reads the file again and applies it over whatever the user had changed.
TEST_F(SettingsWindowTest, LogOutBringsBackWhatTheFileSays) {
    const std::string stored = WriteStoredFile();
    auto form = Open();
    // The user changes things, and the file changes too, without the window knowing.
    Child<QPushButton>(Child<QWidget>(form.get(), "PanelIzquierdo"), "BotonOpciones")->click();
    Child<QCheckBox>(Panels(*form), "CheckerTiempo")->click();
    Child<QCheckBox>(Panels(*form), "CheckMarcaAgua")->setChecked(true);
    form->TestOptions().NumPreguntas()->setText(QStringLiteral("7"));
    Child<QRadioButton>(Panels(*form), "TamanoFuente12")->click();
    Child<QComboBox>(Panels(*form), "ComboExamenes")->setCurrentIndex(0);
    form->DocumentOptions().PanelExportarImprimirEncabezadoClick();
    form->move(5, 6);
    LogOut(*form);
    ExpectStoredValues(*form);

    // The file is edited behind the window's back. The next log-out picks up exam type 1, Segundo,
    // and the title follows.
    WriteBytes(File(), Replace(stored, "ComboExamenes : 2", "ComboExamenes : 1"));
    LogOut(*form);
    EXPECT_EQ(form->Lists().SelectedExamType(), 1);
    EXPECT_EQ(form->DocumentOptions().EditTitulo()->text(),
              QStringLiteral("Test general - Segundo"));

    // No file: nothing is applied.
    std::filesystem::remove(File());
    // The stored SI becomes off here. With no file, LoadSettings returns false and applies
    // nothing, so the off state and exam type 1 both stay.
    Child<QCheckBox>(Panels(*form), "CheckerTiempo")->click();
    LogOut(*form);
    EXPECT_FALSE(Checked(*form, "CheckerTiempo"));
    EXPECT_EQ(form->Lists().SelectedExamType(), 1);
}

// Damaged files: each loads without a crash, takes what it can read and leaves the rest as
// the window had it.
struct DamageCase {
    // label names the test instance. damage turns StoredFile("x") into the broken file, and check
    // says what the window must show after loading it.
    const char* label;
    std::function<std::string(const std::string&)> damage;
    std::function<void(TForm1&)> check;
};

class SettingsWindowDamage : public SettingsWindowTest,
                             public ::testing::WithParamInterface<DamageCase> {};

// After checking, closing writes a file whose parse formats back to exactly the same bytes.
// Whatever was read, the written file is always well formed.
TEST_P(SettingsWindowDamage, LoadsWhatItCanAndKeepsTheRest) {
    WriteBytes(File(), GetParam().damage(StoredFile("x")));
    auto form = Open();
    GetParam().check(*form);
    EXPECT_TRUE(form->close());
    // What was written reads back whole.
    const SettingsData written = ParseSettings(ReadBytes(File()));
    EXPECT_EQ(FormatSettings(written), ReadBytes(File()));
}

// Keeps the text up to and including the first occurrence of mark, so the file ends in the middle
// of an item.
std::string CutAt(const std::string& file, const std::string& mark) {
    return file.substr(0, file.find(mark) + mark.size());
}

// These are the values the window had before loading: time 10, question colour (128, 0, 0), black
// answers and a position other than the stored (30, 40). Files cut short never reach them.
void ExpectDefaultTail(TForm1& form) {
    EXPECT_EQ(form.TestOptions().NumTiempo()->text(), QStringLiteral("10"));
    EXPECT_EQ(form.DocumentOptions().QuestionColor(), QColor(128, 0, 0));
    EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 0));
    EXPECT_NE(form.pos(), QPoint(30, 40));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsWindowDamage,
    ::testing::Values(
        DamageCase{
            "CutInsideACheckBoxLine",
            [](const std::string& f) { return CutAt(f, "CheckerTiempo                 : S"); },
            [](TForm1& form) {
                // Items before the cut are applied. CheckerTiempo, cut after "S", and everything
                // after it keep the window's own values.
                EXPECT_EQ(form.Lists().SelectedExamType(), 2);
                EXPECT_FALSE(form.OptionsOpen());
                EXPECT_TRUE(Checked(form, "CheckerNumPreguntas"));
                EXPECT_FALSE(Checked(form, "CheckerTiempo"));
                EXPECT_FALSE(Checked(form, "CheckerNoRepetir"));
                ExpectDefaultTail(form);
            }},
        DamageCase{"CutInsideTheMainWindowsBlock",
                   [](const std::string& f) { return CutAt(f, "0 Form1\n40 30 3"); },
                   [](TForm1& form) {
                       // NumTiempo lies before the cut, so it is read. The half block "40 30 3" is
                       // not applied at all, not even as a width of 3.
                       EXPECT_EQ(form.TestOptions().NumTiempo()->text(), QStringLiteral("35"));
                       EXPECT_NE(form.pos(), QPoint(30, 40));
                       EXPECT_NE(form.width(), 3);
                   }},
        DamageCase{"EmptyValues",
                   [](const std::string& f) {
                       return Replace(Replace(f, "ComboExamenes : 2", "ComboExamenes : "),
                                      "NumTiempo                     : 35 ",
                                      "NumTiempo                     :    ");
                   },
                   [](TForm1& form) {
                       // An empty exam type leaves index 0, and reading goes on with the next
                       // line. An empty NumTiempo keeps its 10, while NumPreguntas is still read
                       // as 120.
                       EXPECT_EQ(form.Lists().SelectedExamType(), 0);
                       EXPECT_TRUE(Checked(form, "CheckTitulo")) << "the next line still read";
                       EXPECT_EQ(form.TestOptions().NumTiempo()->text(), QStringLiteral("10"));
                       EXPECT_EQ(form.TestOptions().NumPreguntas()->text(), QStringLiteral("120"));
                   }},
        DamageCase{"HugeNumbers",
                   [](const std::string& f) {
                       // Each number is too large for an int. 4294967676 is 2^32 + 380 and
                       // 4294967551 is 2^32 + 255, so cutting them to 32 bits would give 380 and
                       // red. Both are rejected instead.
                       std::string g =
                           Replace(f, "PanelMateriasIn : 150", "PanelMateriasIn : 99999999999");
                       g = Replace(g, "ComboExamenes : 2", "ComboExamenes : 2147483647");
                       g = Replace(g, "40 30 380 500", "40 30 4294967676 500");
                       return Replace(g, "ShapeColorPreguntas : 255",
                                      "ShapeColorPreguntas : 4294967551");
                   },
                   [](TForm1& form) {
                       // 176 is the default panel height, so the huge stored height was ignored.
                       EXPECT_EQ(form.Lists().IncludedPanelHeight(), 176);
                       // An exam type past the catalogue's three types leaves index 0 rather than
                       // selecting the last type.
                       EXPECT_EQ(form.Lists().SelectedExamType(), 0) << "beyond the catalogue";
                       EXPECT_EQ(form.DocumentOptions().EditTitulo()->text(),
                                 QStringLiteral("Test general - Examen general"));
                       EXPECT_NE(form.pos(), QPoint(30, 40));
                       EXPECT_EQ(form.DocumentOptions().QuestionColor(), QColor(128, 0, 0));
                       EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 255));
                   }},
        DamageCase{"OutOfRangeValues",
                   [](const std::string& f) {
                       // These values lie outside what the controls accept: 40 and 7 for the spin
                       // boxes, 1200 for the question count field, -1 and 16777216 (2^24, past
                       // 0xFFFFFF) for the colours, and 3 for exam types 0 to 2.
                       std::string g = Replace(f, "NumTamanoTitulo               : 20 ",
                                               "NumTamanoTitulo               : 40 ");
                       g = Replace(g, "NumTamanoPreguntas            : 12 ",
                                   "NumTamanoPreguntas            : 7  ");
                       g = Replace(g, "NumPreguntas                  : 120",
                                   "NumPreguntas                  : 1200");
                       g = Replace(g, "ShapeColorPreguntas : 255", "ShapeColorPreguntas : -1");
                       g = Replace(g, "ShapeColorRespuestas : 16711680",
                                   "ShapeColorRespuestas : 16777216");
                       return Replace(g, "ComboExamenes : 2", "ComboExamenes : 3");
                   },
                   [](TForm1& form) {
                       // Each rejected value leaves the control as it was: 16, 10, 20 and the
                       // default colours. The in-range 14 for answers is still read.
                       EXPECT_EQ(form.DocumentOptions().NumTamanoTitulo()->value(), 16);
                       EXPECT_EQ(form.DocumentOptions().NumTamanoPreguntas()->value(), 10);
                       EXPECT_EQ(form.DocumentOptions().NumTamanoRespuestas()->value(), 14);
                       EXPECT_EQ(form.TestOptions().NumPreguntas()->text(), QStringLiteral("20"));
                       EXPECT_EQ(form.DocumentOptions().QuestionColor(), QColor(128, 0, 0));
                       EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 0));
                       EXPECT_EQ(form.Lists().SelectedExamType(), 0);
                   }},
        DamageCase{"MissingWindowBlocks",
                   [](const std::string& f) {
                       // Blocks 0 and 4 are missing. Those two windows keep their own places, and
                       // the items after the blocks are still read.
                       std::string g = Replace(f, "0 Form1\n40 30 380 500\n\n", "");
                       return Replace(g, "4 FormPregunta\n50 60 300 200\n\n", "");
                   },
                   [](TForm1& form) {
                       EXPECT_NE(form.pos(), QPoint(30, 40));
                       EXPECT_NE(form.FormPregunta().pos(), QPoint(60, 50));
                       EXPECT_EQ(form.DocumentOptions().QuestionColor(), QColor(255, 0, 0));
                   }},
        DamageCase{"ExtraAndUnknownWindowBlocks",
                   [](const std::string& f) {
                       // Block 12 names no window of this program. Block 13 repeats Form1 with
                       // another corner.
                       return Replace(f, "11 FormPerfilUsuario\n0 0 0 0\n\n",
                                      "11 FormPerfilUsuario\n0 0 0 0\n\n"
                                      "12 FormDesconocido\n1 2 3 4\n\n"
                                      "13 Form1\n90 91 300 300\n\n");
                   },
                   [](TForm1& form) {
                       // The last block of a name is the one that counts.
                       EXPECT_EQ(form.pos(), QPoint(91, 90));
                       EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 255));
                   }},
        DamageCase{"CrLfAndByteOrderMark",
                   [](const std::string& f) {
                       // A UTF-8 byte order mark and CRLF line ends are added. The checks expect
                       // the same values as the plain file gives.
                       std::string g = "\xEF\xBB\xBF";
                       for (char c : f) {
                           if (c == '\n')
                               g += '\r';
                           g += c;
                       }
                       return g;
                   },
                   [](TForm1& form) {
                       EXPECT_EQ(form.Lists().SelectedExamType(), 2);
                       EXPECT_TRUE(Checked(form, "CheckMayMin"));
                       EXPECT_EQ(form.TestOptions().NumPreguntas()->text(), QStringLiteral("120"));
                       EXPECT_EQ(form.pos(), QPoint(30, 40));
                       EXPECT_EQ(form.DocumentOptions().AnswerColor(), QColor(0, 0, 255));
                   }},
        DamageCase{"NotASettingsFile",
                   [](const std::string&) {
                       // sizeof counts the closing zero, and subtracting 1 keeps the leading zero
                       // byte inside the string.
                       const char bytes[] = "\x00\xFF garbage\n: : SI\n";
                       return std::string(bytes, sizeof bytes - 1);
                   },
                   [](TForm1& form) {
                       // None of it reads as a settings item, so the window keeps every default,
                       // including the open options panel.
                       EXPECT_TRUE(form.OptionsOpen());
                       EXPECT_EQ(form.Lists().IncludedPanelHeight(), 176);
                       EXPECT_EQ(form.Lists().SelectedExamType(), 0);
                       ExpectDefaultTail(form);
                   }}),
    [](const auto& info) { return std::string(info.param.label); });

struct HeightCase {
    const char* label;
    int stored;
    // A positive value expects that exact height. -1 expects the lower list at its least. Any
    // other value expects the upper list at its least.
    int expected; // -1: as high as fits, the lower list kept at its least
};

class SettingsPanelHeights : public SettingsWindowTest,
                             public ::testing::WithParamInterface<HeightCase> {};

// The stored height waits in pendingPanelHeights_ until the window is shown. It is then set
// through the splitter, which keeps each side at least at its minimum size hint.
TEST_P(SettingsPanelHeights, AppliedAfterTheLayoutAndClampedToWhatFits) {
    WriteBytes(File(), Replace(StoredFile("x"), "PanelMateriasIn : 150",
                               "PanelMateriasIn : " + std::to_string(GetParam().stored)));
    auto form = Open();
    auto* splitter = Child<QSplitter>(&form->Lists(), "SplitterMaterias");
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    const int upperLeast = splitter->widget(0)->minimumSizeHint().height();
    const int lowerLeast = splitter->widget(1)->minimumSizeHint().height();
    EXPECT_GE(sizes[0], upperLeast);
    EXPECT_GE(sizes[1], lowerLeast);
    // Checks the three kinds of HeightCase in turn: an exact height, then the lower list at its
    // least, then the upper list at its least.
    if (GetParam().expected > 0) {
        EXPECT_EQ(sizes[0], GetParam().expected);
    } else if (GetParam().expected == -1) {
        EXPECT_EQ(sizes[1], lowerLeast);
    } else {
        EXPECT_EQ(sizes[0], upperLeast);
    }
    // The panel reports the height the splitter actually gave it, not the stored one.
    EXPECT_EQ(form->Lists().IncludedPanelHeight(), sizes[0]);
}

// 100000 is taller than the list can be, and 1 is lower than the upper list's content.
INSTANTIATE_TEST_SUITE_P(Heights, SettingsPanelHeights,
                         ::testing::Values(HeightCase{"Fits", 150, 150},
                                           HeightCase{"TallerThanTheList", 100000, -1},
                                           HeightCase{"LowerThanItsContent", 1, -2}),
                         [](const auto& info) { return std::string(info.param.label); });

// Where the desktop places windows itself, positions are left to it; sizes still apply.
// Elsewhere fixed-size windows take only their position.
TEST_F(SettingsWindowTest, WindowBlocksFollowTheDesktopAndTheWindowsKind) {
    for (const bool positions : {true, false}) {
        WriteBytes(File(), StoredFile("x"));
        auto form = Create();
        // This is set before the show, so the load that runs during Show sees the desktop kind
        // under test.
        form->positionsApply = positions;
        // FormAcercaDe's place is taken before the show. Where positions do not apply, it must
        // stay there.
        const QPoint acercaDe = form->FormAcercaDe().pos();
        Show(*form);
        // Sizes apply in both cases. Only positions depend on the desktop.
        EXPECT_EQ(form->size(), QSize(380, 500));
        // A fixed-size window: its size follows its own options button, stored up.
        EXPECT_EQ(form->FormPregunta().size(),
                  QSize(TFormPregunta::kCollapsedWidth, TFormPregunta::kClientHeight));
        if (positions) {
            EXPECT_EQ(form->pos(), QPoint(30, 40));
            EXPECT_EQ(form->FormPregunta().pos(), QPoint(60, 50));
            // The block "11 12 13 14" gives top 11 and left 12.
            EXPECT_EQ(form->FormAcercaDe().pos(), QPoint(12, 11));
        } else {
            EXPECT_NE(form->pos(), QPoint(30, 40));
            EXPECT_NE(form->FormPregunta().pos(), QPoint(60, 50));
            EXPECT_EQ(form->FormAcercaDe().pos(), acercaDe);
        }
    }
}

TEST_F(SettingsWindowTest, WindowOnAScreenNoLongerThereStaysWhereItWas) {
    // The stored corners are far outside the screens' available areas.
    WriteBytes(File(), Replace(Replace(StoredFile("x"), "40 30 380 500", "5000 6000 380 500"),
                               "50 60 300 200", "-3000 60 300 200"));
    auto form = Create();
    const QPoint before = form->pos();
    const QPoint preguntaBefore = form->FormPregunta().pos();
    Show(*form);
    // The main window keeps the place it had before the show, but its stored size still applies.
    // FormPregunta also keeps its place.
    EXPECT_EQ(form->pos(), before);
    EXPECT_EQ(form->size(), QSize(380, 500));
    EXPECT_EQ(form->FormPregunta().pos(), preguntaBefore);
}

} // namespace
} // namespace vexamo
