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
    // Latin text set without shaping has no ligatures: a PDF's text copies "fi" as two
    // letters, not as the one ligature character. Scripts that need shaping still get it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// One line of text as the flow places it: its height on the page and where its own layout
// put it, so that the flow can move it to any column or page.
struct Line {
    const QTextLayout* layout = nullptr;
    std::size_t block = 0;     // its paragraph in the document
    int index = 0;             // in its layout
    int number = 0;            // in its paragraph
    double height = 0;         // device units: the slot the line takes
    double shift = 0;          // added to the slot's top to reach the line's own top
    bool keptWithNext = false; // no column or page break between this line and the next
};

// The lines from `first` that are kept together with it, as one unit: the index after them.
std::size_t UnitEnd(const std::vector<Line>& lines, std::size_t first) {
    std::size_t last = first;
    while (last + 1 < lines.size() && lines[last].keptWithNext)
        ++last;
    return last + 1;
}

double HeightOf(const std::vector<Line>& lines, std::size_t first, std::size_t end) {
    double height = 0;
    for (std::size_t i = first; i < end; ++i)
        height += lines[i].height;
    return height;
}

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
        tabScale_ = scale > 0 ? scale : 1;
    }

    std::vector<Line> Set(const Paragraph& paragraph, std::size_t block, double width) {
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
        // Tab stops count from the column's edge, as the word processor counts them from the
        // margin; a layout counts them from where its lines start. So the indented first line
        // is set in a layout of its own whose stops are moved back by the indent, and the
        // lines after it in another one.
        const double indent = std::min(paragraph.firstLineIndent * unit_, width);
        QTextLayout& first = NewLayout(text, formats, paragraph, indent, width);
        first.beginLayout();
        if (QTextLine line = first.createLine(); line.isValid()) {
            line.setLineWidth(width - indent);
            line.setPosition(QPointF(indent, 0));
        }
        first.endLayout();
        std::vector<Line> lines;
        Collect(first, block, paragraph, lines);

        const int rest = first.lineCount() > 0
                             ? first.lineAt(0).textStart() + first.lineAt(0).textLength()
                             : static_cast<int>(text.size());
        if (rest < text.size()) {
            QList<QTextLayout::FormatRange> tail;
            for (QTextLayout::FormatRange range : formats) {
                const int end = range.start + range.length;
                if (end <= rest)
                    continue;
                range.start = std::max(range.start, rest) - rest;
                range.length = end - rest - range.start;
                tail.append(range);
            }
            QTextLayout& others = NewLayout(text.mid(rest), tail, paragraph, 0, width);
            others.beginLayout();
            double y = 0;
            for (QTextLine line = others.createLine(); line.isValid(); line = others.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            others.endLayout();
            Collect(others, block, paragraph, lines);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].number = static_cast<int>(i);
            lines[i].keptWithNext =
                i + 1 < lines.size() ? paragraph.keepTogether : paragraph.keepWithNext;
        }
        return lines;
    }

  private:
    // A layout whose lines start `start` device units right of the column's edge.
    QTextLayout& NewLayout(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                           const Paragraph& paragraph, double start, double width) {
        // The paragraph mark's format sets the height of an empty line.
        auto layout = std::make_unique<QTextLayout>(text, FontOf(paragraph.markFormat), &device_);
        QTextOption option(paragraph.alignment == Alignment::Centre ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const double stop = kDefaultTabStop * unit_;
        if (start > 0) {
            QList<QTextOption::Tab> tabs;
            for (double at = stop; at - start <= width + stop; at += stop)
                if (at > start)
                    tabs.append(QTextOption::Tab((at - start) / tabScale_, QTextOption::LeftTab));
            option.setTabs(tabs);
        } else {
            option.setTabStopDistance(stop / tabScale_);
        }
        layout->setTextOption(option);
        layout->setFormats(formats);
        layout->setCacheEnabled(true);
        layouts_.push_back(std::move(layout));
        return *layouts_.back();
    }

    void Collect(const QTextLayout& layout, std::size_t block, const Paragraph& paragraph,
                 std::vector<Line>& lines) const {
        const double exact = paragraph.exactLineSpacing * unit_;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            Line placed{&layout, block, i, 0, line.height(), -line.y(), false};
            if (exact > 0) {
                // Exact spacing: every line takes the same slot, its text centred in it.
                placed.height = exact;
                placed.shift += (exact - line.height()) / 2;
            }
            lines.push_back(placed);
        }
    }

    QPaintDevice& device_;
    double unit_;
    double tabScale_ = 1;
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
};

struct PlacedLine {
    Line line;
    int page = 0;
    int column = 0;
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

    // Lines across the whole frame; a line that no longer fits goes to the next page, and so
    // does a unit of lines kept together, unless it is longer than a page.
    void Across(const std::vector<Line>& lines) {
        for (std::size_t i = 0; i < lines.size();) {
            const std::size_t end = UnitEnd(lines, i);
            const bool whole = HeightOf(lines, i, end) <= frame_.height();
            if (whole && y_ + HeightOf(lines, i, end) > frame_.bottom() && y_ > frame_.top())
                NewPage();
            for (; i < end; ++i) {
                if (!whole && y_ + lines[i].height > frame_.bottom() && y_ > frame_.top())
                    NewPage();
                placed_.push_back({lines[i], page_, 0, QPointF(frame_.left(), y_)});
                y_ += lines[i].height;
            }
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
                    {lines[i], page_, column, QPointF(frame_.left() + column * (width + gap), y)});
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
    // line that fits. A unit of lines kept together goes whole into one column, unless it is
    // longer than a column of a page, which has to break between its lines.
    std::size_t Fill(const std::vector<Line>& lines, std::size_t first, double top, double bottom,
                     std::vector<std::pair<int, double>>* spots) const {
        int column = 0;
        double y = top;
        for (std::size_t i = first; i < lines.size();) {
            const std::size_t end = UnitEnd(lines, i);
            const double unit = HeightOf(lines, i, end);
            const bool whole = unit <= frame_.height();
            for (std::size_t k = i; k < end; ++k) {
                const double height = whole ? (k == i ? unit : 0) : lines[k].height;
                while (y + height > bottom) {
                    const bool emptyColumn = y == top;
                    // Taller than a whole column of an empty page: it goes there anyway.
                    if (emptyColumn && top <= frame_.top())
                        break;
                    if (column == 1 || emptyColumn)
                        return k;
                    column = 1;
                    y = top;
                }
                if (spots)
                    spots->emplace_back(column, y);
                y += lines[k].height;
            }
            i = end;
        }
        return lines.size();
    }

    // The lowest column bottom that still takes every line from `first` on.
    double BalancedBottom(const std::vector<Line>& lines, std::size_t first, double top) const {
        double tallest = 0;
        for (std::size_t i = first; i < lines.size();) {
            const std::size_t end = UnitEnd(lines, i);
            const double unit = HeightOf(lines, i, end);
            if (unit <= frame_.height()) {
                tallest = std::max(tallest, unit);
            } else {
                for (std::size_t k = i; k < end; ++k)
                    tallest = std::max(tallest, lines[k].height);
            }
            i = end;
        }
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

// The document laid out on a device's pages: the frames, the paragraphs set in them and the
// flow of their lines. The layouts the lines point into live as long as this.
class LaidOutDocument {
  public:
    LaidOutDocument(const TestDocument& document, QPagedPaintDevice& device)
        : unit_(device.logicalDpiY() / 72.0), frame_(Frame(document, device, unit_)),
          set_(device, unit_), flow_(frame_) {
        const QRectF frame = frame_;
        const double gap = PageLayout::kColumnSpacing / kTwipsPerPoint * unit_;
        const double columnWidth = (frame.width() - gap) / 2;
        const std::size_t headingEnd = document.Find(BlockKind::EndOfHeading);
        const std::size_t questionsEnd = document.Find(BlockKind::EndOfQuestions);
        // Lines are handed to the flow a part at a time, so that the lines of a unit kept
        // together are seen together.
        bool inColumns = false;
        std::vector<Line> part;
        const auto flush = [&] {
            if (inColumns)
                flow_.InColumns(part, gap);
            else
                flow_.Across(part);
            part.clear();
        };
        for (std::size_t i = 0; i < document.blocks.size(); ++i) {
            const Block& block = document.blocks[i];
            switch (block.kind) {
            case BlockKind::EndOfHeading:
                flush();
                inColumns = document.layout.twoColumns && questionsEnd < document.blocks.size() &&
                            i == headingEnd;
                break;
            case BlockKind::EndOfQuestions:
                flush();
                inColumns = false;
                break;
            case BlockKind::PageBreak:
                flush();
                flow_.BreakPage();
                break;
            case BlockKind::Paragraph: {
                std::vector<Line> lines =
                    set_.Set(block.paragraph, i, inColumns ? columnWidth : frame.width());
                part.insert(part.end(), lines.begin(), lines.end());
                break;
            }
            }
        }
        flush();
    }

    double Unit() const { return unit_; }
    const Flow& Pages() const { return flow_; }

  private:
    static QRectF Frame(const TestDocument& document, QPagedPaintDevice& device, double unit) {
        const QRectF full =
            device.pageLayout().fullRectPixels(static_cast<int>(device.logicalDpiY()));
        const int top = document.layout.topMargin;
        return {PageLayout::kLeftMargin / kTwipsPerPoint * unit, top / kTwipsPerPoint * unit,
                full.width() -
                    (PageLayout::kLeftMargin + PageLayout::kRightMargin) / kTwipsPerPoint * unit,
                full.height() - (top + PageLayout::kBottomMargin) / kTwipsPerPoint * unit};
    }

    double unit_;
    QRectF frame_;
    SetParagraphs set_;
    Flow flow_;
};

} // namespace

std::vector<LaidOutLine> LayOutTestDocument(const TestDocument& document,
                                            QPagedPaintDevice& device) {
    const LaidOutDocument laid(document, device);
    std::vector<LaidOutLine> lines;
    for (const PlacedLine& placed : laid.Pages().Placed()) {
        const QTextLine line = placed.line.layout->lineAt(placed.line.index);
        lines.push_back({placed.line.block, placed.line.number, placed.page, placed.column,
                         QRectF(placed.slot, QSizeF(line.width(), placed.line.height))});
    }
    return lines;
}

int PaintTestDocument(const TestDocument& document, QPagedPaintDevice& device) {
    const LaidOutDocument laid(document, device);
    const Flow& flow = laid.Pages();
    const double unit = laid.Unit();
    const double dpi = device.logicalDpiY();
    const QPageLayout page = device.pageLayout();
    const QRectF full = page.fullRectPixels(static_cast<int>(dpi));
    const QRectF paintable = page.paintRectPixels(static_cast<int>(dpi));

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
