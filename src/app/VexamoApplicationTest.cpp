/*
 * Tests error reporting during event delivery and the toolkit's Spanish translation. The first
 * three tests call DeliverReportingErrors directly with a ScriptedDialogs that records each
 * message. The message-box test instead opens real QtDialogs boxes and answers them from a timer.
 * Each test that installs the translation removes and deletes it at the end, so later tests see
 * the English texts again.
 */
#include "app/VexamoApplication.h"

#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vexamo {
namespace {

using testing::ScriptedDialogs;

TEST(VexamoApplication, AnExceptionFromAHandlerIsShownAndTheEventCountsAsUnhandled) {
    ScriptedDialogs dialogs;
    const bool handled = DeliverReportingErrors(
        []() -> bool { throw std::runtime_error("No se puede abrir Vexamodat.bin"); }, &dialogs);
    EXPECT_FALSE(handled);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Error);
    EXPECT_EQ(dialogs.Messages().front().text, QStringLiteral("No se puede abrir Vexamodat.bin"));
}

TEST(VexamoApplication, NormalDeliveryPassesTheResultThroughSilently) {
    ScriptedDialogs dialogs;
    EXPECT_TRUE(DeliverReportingErrors([] { return true; }, &dialogs));
    EXPECT_FALSE(DeliverReportingErrors([] { return false; }, &dialogs));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(VexamoApplication, ABusyCursorIsTakenDownBeforeTheBox) {
    ScriptedDialogs dialogs;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // An int is not a std::exception, so this goes through the catch-all branch. That branch must
    // still give a non-empty text and take down both stacked cursors.
    DeliverReportingErrors([]() -> bool { throw 42; }, &dialogs);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_FALSE(dialogs.Messages().front().text.isEmpty());
}

TEST(VexamoApplication, TheToolkitsOwnWindowsSpeakSpanish) {
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    // Confirms that without a translator the English source text comes back, so the later check
    // proves that the translator changed it.
    ASSERT_EQ(cancel(), QStringLiteral("Cancel"));
    QTranslator* translation = InstallToolkitTranslation();
    ASSERT_NE(translation, nullptr) << "the toolkit's Spanish translation is not installed";
    EXPECT_EQ(cancel(), QStringLiteral("Cancelar"));
    QCoreApplication::removeTranslator(translation);
    delete translation;
}

// What a real message box showed before the scripted click on the button with `answer`.
struct SeenBox {
    QString title;
    QStringList buttons;
};

DialogButton AnswerRealBox(MessageKind kind, int buttons, QMessageBox::StandardButton answer,
                           SeenBox& seen) {
    // Message runs a nested event loop while the box is open, so this timer on the stack still
    // fires during that call.
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        // With a zero interval the timer fires on every pass of the loop. Until the box is the
        // active modal widget, each tick returns and the next tick tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return; // not up yet
        // Stopping first keeps later ticks from clicking again on a box that is closing.
        script.stop();
        seen.title = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        box->button(answer)->click();
    });
    script.start(0);
    QtDialogs dialogs;
    return dialogs.Message(nullptr, kind, QStringLiteral("\n¿Seguro?"), buttons);
}

TEST(VexamoApplication, WithTheTranslationLoadedMessageBoxesAreSpanish) {
    QTranslator* translation = InstallToolkitTranslation();
    ASSERT_NE(translation, nullptr) << "the toolkit's Spanish translation is not installed";
    struct Case {
        MessageKind kind;
        int buttons;
        QMessageBox::StandardButton click;
        DialogButton expected;
        const char* title;
        QStringList captions;
    };
    // Each case gives the buttons to offer, the one to click and the answer Message must return.
    // The expected captions keep Qt's "&" mnemonic markers, because button text() returns them as
    // they are.
    const Case cases[] = {
        {MessageKind::Confirmation, Yes | No, QMessageBox::No, No, "Confirmación", {"&Sí", "&No"}},
        {MessageKind::Warning,
         Yes | No | Cancel,
         QMessageBox::Yes,
         Yes,
         "Advertencia",
         {"&Sí", "&No", "Cancelar"}},
        {MessageKind::Information, Ok, QMessageBox::Ok, Ok, "Información", {"Aceptar"}},
        {MessageKind::Error, Ok, QMessageBox::Ok, Ok, "Error", {"Aceptar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SeenBox seen;
        EXPECT_EQ(AnswerRealBox(c.kind, c.buttons, c.click, seen), c.expected);
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        // Both lists are sorted so that the order in which the box lays out its buttons does not
        // matter.
        QStringList sorted = seen.buttons;
        QStringList expected = c.captions;
        sorted.sort();
        expected.sort();
        EXPECT_EQ(sorted, expected);
    }
    // Removing the translator and then deleting it restores the English texts for any test that
    // runs later.
    QCoreApplication::removeTranslator(translation);
    delete translation;
}

} // namespace
} // namespace vexamo
