#pragma once
// The colours of the test window and its review, in one place: the usual look (the system's
// own palette for the window, our colours for the statement, the highlight, the end panel, the
// counts and the grades) and the high-contrast look ("Alto contraste"). Every text colour
// keeps at least 4.5:1 against its background in the usual look and 7:1 in high contrast.

#include <QColor>
#include <QPalette>

namespace vexamo {

struct TestPalette {
    bool high = false;
    QColor progressStrip, timeBar, questionBar; // the progress strip (no text)
    QColor statementBack, statementText;        // MemoPregunta
    QColor answerFace, answerLight, answerText; // a), c), e) and b), d)
    QColor highlightBack, highlightText;        // the answer under the pointer or focus
    QColor endPanelBack, endPanelText;          // PanelFinTest
    QColor rightText, wrongText, blankText;     // counts, review lists, reviewed answer
    QColor gradeText, netGradeBack, gradeBack;  // Nota1/Nota1b, Nota2/Nota2b
    QColor failureBoxBack;                      // TextoNumFallo
    QColor reviewedBack;                        // the correct answer in the review
    QColor givenWrongBack, givenWrongText;      // the wrong answer given, in the review
    QColor cellAnsweredBack, cellAnsweredText;  // the strip of questions ("Permitir volver
    QColor cellBlankBack, cellBlankText;        // atrás"): a question answered, blank,
    QColor cellFlaggedBack, cellFlaggedText;    // flagged

    // The usual look: `system` is the window's palette before any change of ours.
    static TestPalette Normal(const QPalette& system) {
        TestPalette p;
        p.progressStrip = QColor(192, 255, 192);
        p.timeBar = Qt::black;
        p.questionBar = QColor(0, 128, 128);
        p.statementBack = Qt::white;
        p.statementText = QColor(128, 0, 0);
        p.answerFace = QColor(240, 240, 240);
        p.answerLight = QColor(227, 227, 227);
        p.answerText = system.color(QPalette::WindowText);
        p.highlightBack = Qt::white;
        p.highlightText = QColor(0, 0, 128);
        p.endPanelBack = Qt::white;
        p.endPanelText = Qt::black;
        p.rightText = QColor(0, 128, 0);
        p.wrongText = QColor(192, 0, 0);
        p.blankText = QColor(0, 0, 255);
        p.gradeText = Qt::white;
        p.netGradeBack = QColor(0, 128, 128);
        p.gradeBack = QColor(107, 107, 0);
        p.failureBoxBack = QColor(192, 0, 0);
        p.reviewedBack = Qt::white;
        p.givenWrongBack = QColor(80, 80, 80);
        p.givenWrongText = QColor(224, 224, 224);
        p.cellAnsweredBack = QColor(0, 100, 0);
        p.cellAnsweredText = Qt::white;
        p.cellBlankBack = Qt::white;
        p.cellBlankText = Qt::black;
        p.cellFlaggedBack = QColor(255, 200, 0);
        p.cellFlaggedText = Qt::black;
        return p;
    }

    static TestPalette HighContrast() {
        TestPalette p;
        p.high = true;
        p.progressStrip = QColor(0, 64, 0);
        p.timeBar = Qt::white;
        p.questionBar = QColor(0, 255, 255);
        p.statementBack = Qt::black;
        p.statementText = Qt::white;
        p.answerFace = Qt::black;
        p.answerLight = QColor(40, 40, 40);
        p.answerText = Qt::white;
        p.highlightBack = QColor(255, 255, 0);
        p.highlightText = Qt::black;
        p.endPanelBack = Qt::black;
        p.endPanelText = Qt::white;
        p.rightText = QColor(0, 255, 0);
        p.wrongText = QColor(255, 128, 128);
        p.blankText = QColor(128, 192, 255);
        p.gradeText = Qt::black;
        p.netGradeBack = QColor(0, 255, 255);
        p.gradeBack = QColor(255, 255, 0);
        p.failureBoxBack = QColor(255, 128, 128);
        p.reviewedBack = Qt::black;
        p.givenWrongBack = QColor(64, 64, 64);
        p.givenWrongText = Qt::white;
        p.cellAnsweredBack = QColor(0, 255, 255);
        p.cellAnsweredText = Qt::black;
        p.cellBlankBack = Qt::black;
        p.cellBlankText = Qt::white;
        p.cellFlaggedBack = QColor(255, 165, 0);
        p.cellFlaggedText = Qt::black;
        return p;
    }

    // The window's own palette in high contrast: white on black, yellow selection.
    static QPalette HighContrastWindow() {
        QPalette palette;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Window, Qt::black);
            palette.setColor(group, QPalette::WindowText, Qt::white);
            palette.setColor(group, QPalette::Base, Qt::black);
            palette.setColor(group, QPalette::AlternateBase, QColor(40, 40, 40));
            palette.setColor(group, QPalette::Text, Qt::white);
            palette.setColor(group, QPalette::Button, Qt::black);
            palette.setColor(group, QPalette::ButtonText, Qt::white);
            palette.setColor(group, QPalette::Highlight, QColor(255, 255, 0));
            palette.setColor(group, QPalette::HighlightedText, Qt::black);
            palette.setColor(group, QPalette::ToolTipBase, Qt::black);
            palette.setColor(group, QPalette::ToolTipText, Qt::white);
            palette.setColor(group, QPalette::Light, QColor(128, 128, 128));
            palette.setColor(group, QPalette::Midlight, QColor(96, 96, 96));
            palette.setColor(group, QPalette::Mid, QColor(64, 64, 64));
            palette.setColor(group, QPalette::Dark, QColor(200, 200, 200));
            palette.setColor(group, QPalette::Shadow, QColor(200, 200, 200));
        }
        palette.setColor(QPalette::Disabled, QPalette::Window, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::Base, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::Button, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 160, 160));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 160, 160));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
        return palette;
    }
};

} // namespace vexamo
