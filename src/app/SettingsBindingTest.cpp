// The settings binding over the main window's panels and windows, driven directly: the
// window is built but never shown, so nothing but the binding reads or writes the file.

#include "app/SettingsBinding.h"

#include "MainWindowTestSupport.h"
#include "bank/SubjectListsPanel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vexamo {
namespace {
using testing::ObservedForm1;
using testing::ScriptedDialogs;
using testing::TempDir;

class SettingsBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Catalogue catalogue(dir.Path());
        ASSERT_TRUE(catalogue.LoadOrCreate());
        ASSERT_TRUE(catalogue.AddExamType("Segundo"));
        ASSERT_TRUE(catalogue.AddExamType("Tercero"));
        form = std::make_unique<ObservedForm1>(dir.Path(), dialogs);
    }
    SettingsBinding& Binding() { return form->Settings(); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<ObservedForm1> form;
};

TEST_F(SettingsBindingTest, WhatIsAppliedIsWhatTheFileWouldHold) {
    const SettingsData before = Binding().Current();
    SettingsData s;
    s.panelMateriasInHeight = 150;
    s.panelExportarImprimirHeight = 33;
    s.optionsOpen = false;
    s.testOptionsOpen = false;
    s.examType = 2;
    s.checks = {true, false, false, false, true, true, true, true, false, false, true};
    s.tamanoFuente12 = false;
    s.numbers = {"20", "12", "14", "35", "120"};
    s.windows[1] = WindowGeometry{11, 12, 13, 14}; // a window never shown keeps its block
    s.fontName = before.fontName;                  // the fonts installed vary
    s.questionColour = 0x00FF00;
    s.answerColour = 0x123456;
    Binding().Apply(s, true);

    SettingsData now = Binding().Current();
    EXPECT_FALSE(form->OptionsOpen());
    // The main window stands where the layout put it: its block is its own, not the file's.
    now.windows[0] = s.windows[0];
    EXPECT_EQ(now, s);
}

TEST_F(SettingsBindingTest, WithoutAFileNothingIsApplied) {
    form->SetOptionsOpen(false);
    const SettingsData before = Binding().Current();
    ASSERT_FALSE(std::filesystem::exists(Binding().File()));
    EXPECT_FALSE(Binding().Load());
    EXPECT_EQ(Binding().Current(), before);
    EXPECT_EQ(Binding().File(), dir / kSettingsFileName);
}

TEST_F(SettingsBindingTest, SaveWritesWhatLoadReadsBack) {
    SettingsData s = Binding().Current();
    s.examType = 1;
    s.numbers[4] = "75";
    s.checks[10] = true;
    Binding().Apply(s, true);
    ASSERT_TRUE(Binding().Save());

    // Another start: the defaults, then the file.
    Binding().Apply(SettingsData{}, true);
    ASSERT_EQ(form->Lists().SelectedExamType(), 0);
    ASSERT_TRUE(Binding().Load());
    EXPECT_EQ(form->Lists().SelectedExamType(), 1);
    EXPECT_EQ(Binding().Current().numbers[4], "75");
    EXPECT_TRUE(Binding().Current().checks[10]);
}

struct ExamTypeCase {
    int stored;
    bool read;
    int selected;
};

TEST_F(SettingsBindingTest, TheStoredExamTypeIsSelectedWhenReadAndThereIsSuchAType) {
    // In order: a case that is not read keeps the selection the one before it left.
    const ExamTypeCase cases[] = {{1, true, 1}, {3, true, 0}, {2, true, 2}, {0, false, 2}};
    form->Lists().SelectExamType(1);
    for (const ExamTypeCase& c : cases) {
        SettingsData s = Binding().Current();
        s.examType = c.stored;
        Binding().Apply(s, c.read);
        EXPECT_EQ(form->Lists().SelectedExamType(), c.selected)
            << c.stored << (c.read ? " read" : " not read");
    }
}

} // namespace
} // namespace vexamo
