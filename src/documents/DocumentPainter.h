#pragma once
// The test document on paper or in a PDF, laid out by us rather than by a word processor:
// the same page frames as the RTF file (A4 margins, the heading across the page, the
// questions in two balanced columns with a line between, the solutions on a page of their
// own), each paragraph set with QTextLayout, and the washed background picture painted first
// on every page, under the text. As in the word processor, a question moves whole to the next
// column when it does not fit, and tab stops count from the column's edge.

#include "documents/TestDocument.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QPrinter;

namespace vexamo {

// Tab stops every half inch, as the word processor places them by default.
inline constexpr double kDefaultTabStop = 36.0; // points

// Where the page flow put one line of the document: what the painter draws, open to a look
// without pixels.
struct LaidOutLine {
    std::size_t block = 0; // its paragraph's index in TestDocument::blocks
    int line = 0;          // line of that paragraph, from 0
    int page = 0;          // from 0
    int column = 0;        // 1 for the right column of the two-column part, else 0
    QRectF slot;           // device units from the paper's corner
};

// The document's lines as PaintTestDocument places them on `device`'s pages; nothing is painted.
std::vector<LaidOutLine> LayOutTestDocument(const TestDocument& document,
                                            QPagedPaintDevice& device);

// Paints the document onto `device`, which must be at its first page and not yet painted on;
// one new page after another as the text needs. The page size is the device's (A4 unless the
// user chose otherwise in the printer dialog); the margins are the document's. Returns the
// number of pages painted, 0 when the device would not take a painter.
int PaintTestDocument(const TestDocument& document, QPagedPaintDevice& device);

// A printer on A4 that paints from the paper's corner, so that the document's own margins
// are the only ones.
void PreparePrinter(QPrinter& printer, const QString& jobName);

// The document as a PDF file's bytes; empty when it could not be made.
QByteArray TestDocumentPdf(const TestDocument& document, const QString& title);

} // namespace vexamo
