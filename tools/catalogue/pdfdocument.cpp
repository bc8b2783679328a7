/*
 * Paints a simple flowing document onto A4 pages of a PDF. All drawing methods share one cursor,
 * m_y, which moves down inside m_area: each measures its text, asks ensureSpace() for room, draws
 * and moves the cursor on. A page break draws the footer of the page being left and puts the
 * cursor back at the top. The constructor must succeed before anything is drawn, and finish() has
 * to be the last call, as it alone draws the final footer and commits the file.
 */
#include "pdfdocument.h"

#include "toolerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>

namespace partanex::cataloguetool {

namespace {

const QString FontFamily = QStringLiteral("DejaVu Sans");

// Fontconfig finds DejaVu on a normal desktop; a bare platform plugin may not
// look there, so the package's files are registered directly.
QString documentFontFamily()
{
    // Registering the files is skipped when the family is already known. Afterwards the family
    // list is asked again, instead of relying on the files having loaded.
    if (QFontDatabase::families().contains(FontFamily))
        return FontFamily;
    const QStringList files{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")};
    for (const QString &file : files) {
        if (QFileInfo::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    if (QFontDatabase::families().contains(FontFamily))
        return FontFamily;
    throw ToolError(QStringLiteral("Písmo DejaVu Sans není k dispozici (balíček fonts-dejavu-core); "
                                   "bez něj by se česká písmena v dokumentech nevykreslila."));
}

// Dots per inch, so one millimetre is 300 / 25.4, about 11.8 pixels. All distances in the drawing
// methods are in these pixels and would shrink on paper if the resolution were raised.
constexpr int Resolution = 300;
constexpr int LineGap = 12;  // device pixels between blocks (about 1 mm)

} // namespace

PdfDocument::PdfDocument(const QString &path, const QString &title, const QString &footer)
    : m_path(path), m_footer(footer), m_file(path), m_writer(&m_file)
{
    // Has to come before the font lookup, since QFontDatabase cannot be used without a
    // QGuiApplication.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw ToolError(QStringLiteral("Dokumenty PDF lze kreslit jen v grafické aplikaci (QGuiApplication)."));
    m_family = documentFontFamily();
    if (!m_file.open(QIODevice::WriteOnly))
        throw ToolError(QStringLiteral("Soubor „%1“ nelze zapsat: %2")
                            .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    // Resolution and margins are set before painting begins, because the viewport read below
    // depends on them. The margins leave 170 mm of width, about 2008 pixels.
    m_writer.setResolution(Resolution);
    m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    m_writer.setTitle(title);
    m_writer.setCreator(QStringLiteral("Partanex partanex-catalogue"));
    if (!m_painter.begin(&m_writer))
        throw ToolError(QStringLiteral("Soubor „%1“ nelze zapsat.").arg(QDir::toNativeSeparators(path)));
    m_area = m_painter.viewport();
    // The footer takes the lowest 50 pixels of the viewport, so about 30 stay free between it and
    // the text.
    m_area.setBottom(m_area.bottom() - 80);  // room for the footer line
    m_y = m_area.top();
}

// Reached with an active painter when the document is given up before finish(), for example by an
// exception. The painter must let go of the writer before that is destroyed; the file is not
// committed here.
PdfDocument::~PdfDocument()
{
    if (m_painter.isActive())
        m_painter.end();
}

// Point sizes follow the resolution: 10 points are 10 / 72 * 300, about 42 pixels.
QFont PdfDocument::font(qreal points, bool bold) const
{
    QFont f(m_family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The very tall rectangle keeps the height from limiting the measurement. The width must be the
// one used for drawing, or the lines wrap differently. The painter's font is changed on the way.
int PdfDocument::textHeight(const QFont &f, int width, const QString &text)
{
    m_painter.setFont(f);
    return m_painter.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

void PdfDocument::ensureSpace(int height)
{
    // At the top of a page no break is made, because a block taller than a page would only leave
    // an empty page behind.
    if (m_y + height > m_area.bottom() && m_y > m_area.top())
        newPage();
}

void PdfDocument::newPage()
{
    // The footer comes first: it belongs to the page being left and must show its number before
    // the counter goes up.
    drawFooter();
    m_writer.newPage();
    ++m_pages;
    m_y = m_area.top();
}

void PdfDocument::drawFooter()
{
    const QRect line(m_area.left(), m_painter.viewport().bottom() - 50, m_area.width(), 50);
    m_painter.setFont(font(7.5));
    m_painter.setPen(Qt::darkGray);
    m_painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, m_footer);
    m_painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("strana %1").arg(m_pages));
}

void PdfDocument::block(const QFont &f, const QString &text, int indent, int spaceBefore, const QColor &colour)
{
    const int width = m_area.width() - indent;
    const int height = textHeight(f, width, text);
    ensureSpace(spaceBefore + height);
    // The gap separates blocks, so it is dropped at the top of a page, including one that
    // ensureSpace() has just started.
    if (m_y > m_area.top())
        m_y += spaceBefore;
    // Font and colour are set only now, because measuring changes the font and a page break leaves
    // those of the footer.
    m_painter.setFont(f);
    m_painter.setPen(colour);
    m_painter.drawText(QRect(m_area.left() + indent, m_y, width, height), Qt::TextWordWrap, text);
    m_y += height;
}

void PdfDocument::title(const QString &text)
{
    block(font(20, true), text, 0, 0, Qt::black);
    m_painter.setPen(QPen(QColor(0x33, 0x66, 0x99), 6));
    m_painter.drawLine(m_area.left(), m_y + 10, m_area.right(), m_y + 10);
    // Moves the cursor past the rule drawn 10 pixels below the title.
    m_y += 30;
}

void PdfDocument::subtitle(const QString &text)
{
    block(font(12), text, 0, LineGap, QColor(0x33, 0x66, 0x99));
}

void PdfDocument::heading(const QString &text)
{
    // Keep a heading together with at least two lines of what follows it.
    const QFont f = font(13, true);
    const int twoLines = 2 * textHeight(font(10), m_area.width(), QStringLiteral("X"));
    // Asks for more room than block() will, so the check inside block() cannot part the heading
    // from the space reserved for the lines after it.
    ensureSpace(4 * LineGap + textHeight(f, m_area.width(), text) + twoLines);
    block(f, text, 0, 4 * LineGap, QColor(0x33, 0x66, 0x99));
    m_y += LineGap / 2;
}

void PdfDocument::paragraph(const QString &text)
{
    block(font(10), text, 0, 2 * LineGap, Qt::black);
}

void PdfDocument::bullet(const QString &text)
{
    const QFont f = font(10);
    const int indent = 60;
    const int height = textHeight(f, m_area.width() - indent, text);
    // One check covers the sign and its text, which are drawn separately so that wrapped lines
    // stay aligned at the indent.
    ensureSpace(LineGap + height);
    m_y += LineGap;
    m_painter.setFont(f);
    m_painter.setPen(Qt::black);
    m_painter.drawText(QRect(m_area.left() + 15, m_y, indent, height), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("•"));
    m_painter.drawText(QRect(m_area.left() + indent, m_y, m_area.width() - indent, height), Qt::TextWordWrap, text);
    m_y += height;
}

void PdfDocument::table(const QList<QPair<QString, QString>> &rows)
{
    const QFont labelFont = font(10, true);
    const QFont valueFont = font(10);
    // Two fifths go to the labels: of about 2008 pixels, 803 for the label and, after a gap of 20,
    // 1185 for the value.
    const int labelWidth = m_area.width() * 2 / 5;
    const int valueWidth = m_area.width() - labelWidth - 20;
    const int padding = 10;
    m_y += LineGap;
    for (const auto &[label, value] : rows) {
        // The taller cell sets the height of the row. Pages break only between rows, so a label
        // stays beside its value.
        const int height = std::max(textHeight(labelFont, labelWidth - 20, label), textHeight(valueFont, valueWidth, value))
                           + 2 * padding;
        ensureSpace(height);
        // No outline for the label's background; the brush is cleared again afterwards so that
        // later drawing is not filled.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(0xee, 0xf2, 0xf7));
        m_painter.drawRect(QRect(m_area.left(), m_y, labelWidth, height));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(Qt::black);
        m_painter.setFont(labelFont);
        m_painter.drawText(QRect(m_area.left() + 10, m_y + padding, labelWidth - 20, height), Qt::TextWordWrap, label);
        m_painter.setFont(valueFont);
        m_painter.drawText(QRect(m_area.left() + labelWidth + 20, m_y + padding, valueWidth, height), Qt::TextWordWrap,
                           value);
        m_painter.setPen(QPen(QColor(0xbb, 0xc4, 0xd0), 2));
        m_painter.drawLine(m_area.left(), m_y + height, m_area.right(), m_y + height);
        m_y += height;
    }
}

void PdfDocument::note(const QString &text)
{
    QFont f = font(8.5);
    f.setItalic(true);
    block(f, text, 0, 4 * LineGap, Qt::darkGray);
}

void PdfDocument::finish()
{
    if (m_finished)
        return;
    // Set before the work, so a failed attempt is not repeated by a second call.
    m_finished = true;
    drawFooter();
    // Ending the painter completes the PDF data, so it must precede the commit; if it fails, the
    // commit is not attempted.
    if (!m_painter.end() || !m_file.commit())
        throw ToolError(QStringLiteral("Soubor „%1“ se nepodařilo dokončit: %2")
                            .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

} // namespace partanex::cataloguetool
