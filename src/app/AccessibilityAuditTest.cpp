// The accessibility audit: every window of the program, built as the main window builds it,
// is walked offscreen; each control a person can click or focus must have a name a screen
// reader can say (its own text, its label's, or an accessible name) and must be reachable with
// Tab.

#include "MainWindowTestSupport.h"
#include "practice/TFormPregunta.h"
#include "practice/TestAssembly.h"
#include "practice/TestWindowOptionsDialog.h"
#include "practice/TestWindowOptionsFile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <set>
#include <string>

namespace vexamo::testing {
namespace {

bool Clickable(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QMenuBar*>(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           (w->focusPolicy() & Qt::TabFocus);
}

std::string Describe(const QWidget* window, const QWidget* w) {
    std::string path;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        const QString name = p->objectName().isEmpty()
                                 ? QString::fromLatin1(p->metaObject()->className())
                                 : p->objectName();
        path = name.toStdString() + (path.empty() ? "" : "/" + path);
    }
    return window->objectName().toStdString() + ": " + path;
}

// A control that is part of another one (the line edit of a combo box or spin box, the
// viewport of a list) is named and reached through its owner.
bool PartOfAnother(const QWidget* w) {
    if (w->property("vexamoPartOf").isValid())
        return true; // the arrow buttons of a number field, which takes typed numbers
    const QWidget* parent = w->parentWidget();
    return parent && (qobject_cast<const QComboBox*>(parent) ||
                      qobject_cast<const QAbstractSpinBox*>(parent) ||
                      qobject_cast<const QAbstractItemView*>(parent));
}

// The controls of `window` without a name, and those Tab never reaches.
void Audit(QWidget* window, std::vector<std::string>* unnamed,
           std::vector<std::string>* unreachable) {
    std::set<const QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        chain.insert(w);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !Clickable(w) || PartOfAnother(w))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed->push_back(Describe(window, w));
        // The two check boxes of the question editor stay out of the typing order by design.
        if (w->property("vexamoNoTabStop").toBool())
            continue;
        if (w->isEnabled() && (!(w->focusPolicy() & Qt::TabFocus) || !chain.count(w)))
            unreachable->push_back(Describe(window, w));
    }
}

TEST_F(MainWindowTest, EveryControlOfEveryWindowHasANameAndIsReachedWithTab) {
    std::unique_ptr<ObservedForm1> form = AdministratorWindow();
    // The strip of questions and the flag button of the test window show only in a test with
    // "Permitir volver atrás": the test window runs one while it is walked.
    TestWindowOptions goingBack;
    goingBack.allowGoingBack = true;
    std::string error;
    ASSERT_TRUE(SaveTestWindowOptions(dir.Path(), "*administrador*", goingBack, &error)) << error;
    TFormPregunta& test = form->FormPregunta();
    test.Plan() = TestPlan();
    test.Plan().length = 3;
    for (int position = 0; position < 3; ++position)
        test.Plan().order[static_cast<std::size_t>(position)] = position;
    test.show();
    ASSERT_TRUE(test.GoingBack());
    ASSERT_NE(test.findChild<QWidget*>(QStringLiteral("Celda3")), nullptr);
    // The options dialog is made when its button is pressed; one is made here the same way.
    TestWindowOptionsDialog options({}, form.get());
    form->SetOptionsOpen(true);
    std::vector<QWidget*> windows{form.get(), &options};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != form.get() && top != &options &&
            (qobject_cast<QDialog*>(top) || qobject_cast<QMainWindow*>(top)))
            windows.push_back(top);
    }
    std::set<std::string> seen;
    for (QWidget* window : windows)
        seen.insert(window->objectName().toStdString());
    for (const char* expected : {"FormPregunta", "FormOpcionesTest"})
        EXPECT_TRUE(seen.count(expected)) << expected << " was not walked";
    EXPECT_GE(windows.size(), 8u);

    std::vector<std::string> unnamed;
    std::vector<std::string> unreachable;
    for (QWidget* window : windows)
        Audit(window, &unnamed, &unreachable);
    const auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items)
            text += "\n  " + item;
        return text;
    };
    EXPECT_TRUE(unnamed.empty()) << "without a name:" << list(unnamed);
    EXPECT_TRUE(unreachable.empty()) << "not reached with Tab:" << list(unreachable);
    test.close();
}

} // namespace
} // namespace vexamo::testing
