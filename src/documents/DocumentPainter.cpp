#include "documents/DocumentPainter.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace vexamo {

namespace {

constexpr double kTwipsPerPoint = 20.0;

QFont FontOf(const CharFormat& format) {
    QFont font(QString::fromStdString(format.font));
    font.setPointSize(format.size);
    font.setBold(format.bold);
    font.setItalic(format.italic);
    return font;
}

// One line of text as the flow places it: its height on the page and where its own layout
// put it, so that the flow can move it to any column or page.
struct Line {
    const QTextLayout* layout = nullptr;
    int index = 0;
    double height = 0; // device units: the slot the line takes
    double shift = 0;  // added to the slot's top to reach the line's own top
};

// Every paragraph set at a given width; the layouts own the glyphs the lines point into.
class SetParagraphs {
  public:
    SetParagraphs(QPaintDevice& device, double unit) : device_(device), unit_(unit) {
        // A layout on a device scales tab distances by the device's resolution over the
        // screen's; measure that factor once rather than assume the screen's resolution.
        QTextLayout probe(QStringLiteral("\t"), QFont(), &device_);
        QTextOption option;
        option.setTabStopDistance(100);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(1e6);
        probe.endLayout();
        const double scale = line.naturalTextWidth() / 100;
        tabStop_ = kDefaultTabStop * unit_ / (scale > 0 ? scale : 1);
    }

    std::vector<Line> Set(const Paragraph& paragraph, double width) {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& run : paragraph.runs) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(text.size());
            text += QString::fromStdString(run.text);
            range.length = static_cast<int>(text.size()) - range.start;
            range.format.setFont(FontOf(run.format));
            const Rgb c = run.format.colour;
            range.format.setForeground(QColor(c.red, c.green, c.blue));
            if (range.length > 0)
                formats.append(range);
        }
        // The paragraph mark's format sets the height of an empty line.
        auto layout = std::make_unique<QTextLayout>(text, FontOf(paragraph.markFormat), &device_);
        QTextOption option(paragraph.alignment == Alignment::Centre ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tabStop_);
        layout->setTextOption(option);
        layout->setFormats(formats);
        layout->setCacheEnabled(true);

        const double indent = paragraph.firstLineIndent * unit_;
        layout->beginLayout();
        double y = 0;
        for (bool first = true;; first = false) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double x = first ? std::min(indent, width) : 0;
            line.setLineWidth(width - x);
            line.setPosition(QPointF(x, y));
            y += line.height();
        }
        layout->endLayout();

        std::vector<Line> lines;
        const double exact = paragraph.exactLineSpacing * unit_;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            Line placed{layout.get(), i, line.height(), -line.y()};
            if (exact > 0) {
                // Exact spacing: every line takes the same slot, its text centred in it.
                placed.height = exact;
                placed.shift += (exact - line.height()) / 2;
            }
            lines.push_back(placed);
        }
        layouts_.push_back(std::move(layout));
        return lines;
    }

  private:
    QPaintDevice& device_;
    double unit_;
    double tabStop_ = 0;
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
};

struct PlacedLine {
    Line line;
    int page = 0;
    QPointF slot; // top-left of the line's slot on its page
};

struct Separator {
    int page = 0;
    double x = 0, top = 0, bottom = 0;
};

// The page frames and the flow of lines through them.
class Flow {
  public:
    explicit Flow(QRectF frame) : frame_(frame), y_(frame.top()) {}

    // Lines across the whole frame; a line that no longer fits goes to the next page.
    void Across(const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            if (y_ + line.height > frame_.bottom() && y_ > frame_.top())
                NewPage();
            placed_.push_back({line, page_, QPointF(frame_.left(), y_)});
            y_ += line.height;
        }
    }

    // Lines in two columns, column after column, page after page; the columns of the last
    // page are balanced, as the word processor does before a continuous section break.
    void InColumns(const std::vector<Line>& lines, double gap) {
        if (lines.empty())
            return;
        const double width = (frame_.width() - gap) / 2;
        std::size_t next = 0;
        while (next < lines.size()) {
            const double top = y_;
            std::size_t end = Fill(lines, next, top, frame_.bottom(), nullptr);
            if (end == next) { // not even one line fits under what the page holds already
                NewPage();
                continue;
            }
            double bottom = frame_.bottom();
            if (end == lines.size())
                bottom = BalancedBottom(lines, next, top);
            std::vector<std::pair<int, double>> spots; // column, top of each line
            end = Fill(lines, next, top, bottom, &spots);
            double lowest = top;
            for (std::size_t i = next; i < end; ++i) {
                const auto [column, y] = spots[i - next];
                placed_.push_back(
                    {lines[i], page_, QPointF(frame_.left() + column * (width + gap), y)});
                lowest = std::max(lowest, y + lines[i].height);
            }
            separators_.push_back({page_, frame_.left() + width + gap / 2, top, lowest});
            next = end;
            if (next < lines.size())
                NewPage();
            else
                y_ = lowest;
        }
    }

    void NewPage() {
        ++page_;
        y_ = frame_.top();
    }
    // A page break: the next line starts a page unless the page is still empty.
    void BreakPage() {
        if (!placed_.empty() && placed_.back().page == page_)
            NewPage();
    }

    int Pages() const { return page_ + 1; }
    const std::vector<PlacedLine>& Placed() const { return placed_; }
    const std::vector<Separator>& Separators() const { return separators_; }

  private:
    // Lines from `first` into two columns between `top` and `bottom`: the index after the last
    // line that fits.
    std::size_t Fill(const std::vector<Line>& lines, std::size_t first, double top, double bottom,
                     std::vector<std::pair<int, double>>* spots) const {
        int column = 0;
        double y = top;
        for (std::size_t i = first; i < lines.size(); ++i) {
            const double height = lines[i].height;
            while (y + height > bottom) {
                const bool emptyColumn = y == top;
                // Taller than a whole column of an empty page: it goes there anyway.
                if (emptyColumn && top <= frame_.top())
                    break;
                if (column == 1 || emptyColumn)
                    return i;
                column = 1;
                y = top;
            }
            if (spots)
                spots->emplace_back(column, y);
            y += height;
        }
        return lines.size();
    }

    // The lowest column bottom that still takes every line from `first` on.
    double BalancedBottom(const std::vector<Line>& lines, std::size_t first, double top) const {
        double tallest = 0;
        for (std::size_t i = first; i < lines.size(); ++i)
            tallest = std::max(tallest, lines[i].height);
        double low = std::min(top + tallest, frame_.bottom()) - 0.01, high = frame_.bottom();
        for (int step = 0; step < 40 && high - low > 0.5; ++step) {
            const double middle = (low + high) / 2;
            if (Fill(lines, first, top, middle, nullptr) == lines.size())
                high = middle;
            else
                low = middle;
        }
        return high;
    }

    QRectF frame_;
    int page_ = 0;
    double y_;
    std::vector<PlacedLine> placed_;
    std::vector<Separator> separators_;
};

void PaintBackground(QPainter& painter, const QImage& picture, const QSizeF& page, double unit) {
    if (picture.isNull())
        return;
    const QSizeF box(BackgroundPicture::kBoxWidth * unit, BackgroundPicture::kBoxHeight * unit);
    const QSizeF size = QSizeF(picture.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2), size);
    painter.drawImage(target, picture);
}

} // namespace

int PaintTestDocument(const TestDocument& document, QPagedPaintDevice& device) {
    const double dpi = device.logicalDpiY();
    const double unit = dpi / 72.0;
    const QPageLayout page = device.pageLayout();
    const QRectF full = page.fullRectPixels(static_cast<int>(dpi));
    const QRectF paintable = page.paintRectPixels(static_cast<int>(dpi));
    const PageLayout& margins = document.layout;
    const QRectF frame(
        PageLayout::kLeftMargin / kTwipsPerPoint * unit, margins.topMargin / kTwipsPerPoint * unit,
        full.width() - (PageLayout::kLeftMargin + PageLayout::kRightMargin) / kTwipsPerPoint * unit,
        full.height() - (margins.topMargin + PageLayout::kBottomMargin) / kTwipsPerPoint * unit);
    const double gap = PageLayout::kColumnSpacing / kTwipsPerPoint * unit;
    const double columnWidth = (frame.width() - gap) / 2;

    SetParagraphs set(device, unit);
    Flow flow(frame);
    const std::size_t headingEnd = document.Find(BlockKind::EndOfHeading);
    const std::size_t questionsEnd = document.Find(BlockKind::EndOfQuestions);
    bool inColumns = false;
    std::vector<Line> columnLines;
    for (std::size_t i = 0; i < document.blocks.size(); ++i) {
        const Block& block = document.blocks[i];
        switch (block.kind) {
        case BlockKind::EndOfHeading:
            inColumns =
                margins.twoColumns && questionsEnd < document.blocks.size() && i == headingEnd;
            break;
        case BlockKind::EndOfQuestions:
            if (inColumns)
                flow.InColumns(columnLines, gap);
            columnLines.clear();
            inColumns = false;
            break;
        case BlockKind::PageBreak:
            flow.BreakPage();
            break;
        case BlockKind::Paragraph:
            if (inColumns) {
                std::vector<Line> lines = set.Set(block.paragraph, columnWidth);
                columnLines.insert(columnLines.end(), lines.begin(), lines.end());
            } else {
                flow.Across(set.Set(block.paragraph, frame.width()));
            }
            break;
        }
    }
    if (inColumns)
        flow.InColumns(columnLines, gap);

    QImage picture;
    if (document.background) {
        const std::string& bytes = document.background->bytes;
        picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
    }

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // The painter starts at the printable area's corner; the frames count from the paper's.
    painter.translate(full.topLeft() - paintable.topLeft());
    const QPen rule(Qt::black, std::max(1.0, 0.5 * unit));
    std::size_t next = 0;
    const std::vector<PlacedLine>& placed = flow.Placed();
    for (int p = 0; p < flow.Pages(); ++p) {
        if (p > 0)
            device.newPage();
        PaintBackground(painter, picture, full.size(), unit);
        painter.setPen(rule);
        for (const Separator& line : flow.Separators())
            if (line.page == p)
                painter.drawLine(QLineF(line.x, line.top, line.x, line.bottom));
        for (; next < placed.size() && placed[next].page == p; ++next) {
            const PlacedLine& item = placed[next];
            item.line.layout->lineAt(item.line.index)
                .draw(&painter, item.slot + QPointF(0, item.line.shift));
        }
    }
    painter.end();
    return flow.Pages();
}

void PreparePrinter(QPrinter& printer, const QString& jobName) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(jobName);
}

QByteArray TestDocumentPdf(const TestDocument& document, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vexamo"));
        if (PaintTestDocument(document, writer) == 0)
            return {};
    }
    return bytes;
}

} // namespace vexamo
