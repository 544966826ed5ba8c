/*
 * Checks the panel through its getters and through child widgets found by object name, driving it
 * with simulated mouse and key input. ScriptedDialogs stands in for Dialogs: ExpectColor sets the
 * colour the next colour box returns, and an invalid QColor plays a cancel. Each test builds its
 * own panel, so no state carries over from one test to the next.
 */
#include "documents/DocumentOptionsPanel.h"

#include "ScriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

using testing::ScriptedDialogs;

// Records a failure naming the missing object, then still returns the pointer.
template <typename T> T* Find(const QWidget& panel, const char* name) {
    T* child = panel.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QColor SwatchColor(const QWidget& panel, const char* name) {
    return Find<QLabel>(panel, name)->palette().color(QPalette::Window);
}

TEST(DocumentOptionsPanel, StartsWithTheDocumentDefaults) {
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    EXPECT_FALSE(Find<QCheckBox>(panel, "CheckTitulo")->isChecked());
    EXPECT_FALSE(panel.EditTitulo()->isEnabled());
    EXPECT_EQ(panel.EditTitulo()->objectName(), QStringLiteral("EditTitulo"));
    EXPECT_FALSE(Find<QSpinBox>(panel, "NumTamanoTitulo")->isEnabled());
    EXPECT_TRUE(panel.DateFlag());
    EXPECT_TRUE(panel.Columns());
    // Watermark is on even though its box is hidden, because the constructor leaves the box
    // checked.
    EXPECT_TRUE(panel.Watermark());
    EXPECT_TRUE(Find<QCheckBox>(panel, "CheckMarcaAgua")->isHidden());
    EXPECT_EQ(panel.TitleSize(), 16);
    EXPECT_EQ(panel.QuestionSize(), 10);
    EXPECT_EQ(panel.AnswerSize(), 10);
    EXPECT_EQ(panel.QuestionColor(), QColor(128, 0, 0));
    EXPECT_EQ(panel.AnswerColor(), QColor(Qt::black));
    EXPECT_EQ(SwatchColor(panel, "ShapeColorPreguntas"), QColor(128, 0, 0));
    // Only checks that it is non-empty, since the family a font resolves to depends on the fonts
    // installed on the machine.
    EXPECT_FALSE(panel.FontName().isEmpty());
    EXPECT_EQ(panel.PanelHeight(), DocumentOptionsPanel::kOpenHeight);
}

TEST(DocumentOptionsPanel, TitleCheckEnablesTheTitleAndRefreshesAWrittenOne) {
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    int asked = 0;
    panel.SetDefaultTitleSource([&] {
        ++asked;
        return QStringLiteral("Test general - Oposiciones");
    });
    auto* check = Find<QCheckBox>(panel, "CheckTitulo");
    auto* size = Find<QSpinBox>(panel, "NumTamanoTitulo");

    // An empty title stays empty.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(panel.EditTitulo()->isEnabled());
    EXPECT_TRUE(size->isEnabled());
    EXPECT_TRUE(panel.EditTitulo()->text().isEmpty());
    EXPECT_EQ(asked, 0);

    panel.EditTitulo()->setText(QStringLiteral("Mi título"));
    EXPECT_EQ(panel.TitleText(), QStringLiteral("Mi título"));

    // The second click clears the check; the field now holds text, so ApplyTitleCheck replaces it
    // with the suggested title.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(panel.EditTitulo()->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_EQ(panel.EditTitulo()->text(), QStringLiteral("Test general - Oposiciones"));
    EXPECT_TRUE(panel.TitleText().isEmpty()) << "no title is written while the check is off";
}

TEST(DocumentOptionsPanel, ColourSwatchTakesTheDialogsColourEvenAfterACancel) {
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    const QColor blue(0, 0, 255);

    dialogs.ExpectColor(blue);
    QTest::mouseClick(Find<QLabel>(panel, "Label10"), Qt::LeftButton);
    EXPECT_EQ(panel.QuestionColor(), blue);
    EXPECT_EQ(SwatchColor(panel, "ShapeColorPreguntas"), blue);

    // Cancelled: the dialog still holds blue, so the swatch shows blue.
    dialogs.ExpectColor(QColor());
    // A direct call follows the same path as a click on the label.
    panel.Label10Click();
    EXPECT_EQ(panel.QuestionColor(), blue);

    // The other dialog is independent: a cancel gives its starting black.
    dialogs.ExpectColor(QColor());
    QTest::mouseClick(Find<QLabel>(panel, "Label11"), Qt::LeftButton);
    EXPECT_EQ(panel.AnswerColor(), QColor(Qt::black));
    EXPECT_EQ(SwatchColor(panel, "ShapeColorRespuestas"), QColor(Qt::black));
}

// The swatch and its label both open the colour dialog, each for its own colour: a click on
// either changes that colour and leaves the other as it was.
TEST(DocumentOptionsPanel, SwatchAndLabelBothOpenTheColourDialog) {
    struct Case {
        const char* clicked;
        bool question; // else the answers' colour
        QColor chosen;
    };
    const Case cases[] = {
        {"ShapeColorPreguntas", true, QColor(0, 0, 255)},
        {"Label10", true, QColor(0, 128, 0)},
        {"ShapeColorRespuestas", false, QColor(255, 0, 255)},
        {"Label11", false, QColor(128, 128, 0)},
    };
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    // Shown so that isVisible holds; the children of a panel that was never shown report not
    // visible.
    panel.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        // Saved before the click, to prove the other row's colour is left untouched.
        const QColor otherBefore = c.question ? panel.AnswerColor() : panel.QuestionColor();
        dialogs.ExpectColor(c.chosen);
        auto* target = Find<QLabel>(panel, c.clicked);
        ASSERT_TRUE(target->isVisible());
        EXPECT_EQ(target->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(target, Qt::LeftButton);
        EXPECT_EQ(c.question ? panel.QuestionColor() : panel.AnswerColor(), c.chosen);
        EXPECT_EQ(SwatchColor(panel, c.question ? "ShapeColorPreguntas" : "ShapeColorRespuestas"),
                  c.chosen);
        EXPECT_EQ(c.question ? panel.AnswerColor() : panel.QuestionColor(), otherBefore);
    }
    // A right click chooses nothing.
    QTest::mouseClick(Find<QLabel>(panel, "ShapeColorPreguntas"), Qt::RightButton);
}

TEST(DocumentOptionsPanel, HeaderCollapsesAndOpensThePanel) {
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    auto* header = Find<QPushButton>(panel, "PanelExportarImprimirEncabezado");
    QTest::mouseClick(header, Qt::LeftButton);
    // 33 and 247 are kClosedHeight and kOpenHeight; maximumHeight shows that setFixedHeight took
    // effect, not only open_.
    EXPECT_EQ(panel.PanelHeight(), 33);
    EXPECT_EQ(panel.maximumHeight(), 33);
    EXPECT_FALSE(panel.IsOpen());
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_EQ(panel.PanelHeight(), 247);
    EXPECT_EQ(panel.maximumHeight(), 247);
}

struct SizeCase {
    const char* name;
    int minimum;
    int maximum;
};

class DocumentSizeField : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DocumentSizeField, ArrowsStepByTwoWithinTheLimitsAndTheTextIsReadOnly) {
    ScriptedDialogs dialogs;
    DocumentOptionsPanel panel(dialogs);
    auto* field = Find<QSpinBox>(panel, GetParam().name);
    // Enabled so the key clicks below reach it, since the title size box starts disabled.
    field->setEnabled(true);
    const int start = field->value();
    // One step adds the single step of 2: 16 becomes 18 for the title, and 10 becomes 12 for the
    // others. 100 steps overshoot and stop at the range ends.
    field->stepBy(1);
    EXPECT_EQ(field->value(), start + 2);
    field->stepBy(100);
    EXPECT_EQ(field->value(), GetParam().maximum);
    field->stepBy(-100);
    EXPECT_EQ(field->value(), GetParam().minimum);

    field->setFocus();
    // The line edit is read-only, so typing 3 leaves the value at the minimum.
    QTest::keyClicks(field, QStringLiteral("3"));
    EXPECT_EQ(field->value(), GetParam().minimum);
}

// The name generator turns each object name into the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Sizes, DocumentSizeField,
                         ::testing::Values(SizeCase{"NumTamanoTitulo", 8, 36},
                                           SizeCase{"NumTamanoPreguntas", 8, 18},
                                           SizeCase{"NumTamanoRespuestas", 8, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexamo
