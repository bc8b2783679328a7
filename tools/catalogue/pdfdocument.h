#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

namespace partanex::cataloguetool {

// A generated A4 PDF whose blocks flow down the page and onto new pages as
// needed. Text is set in DejaVu Sans, which carries every Czech letter.
class PdfDocument final
{
public:
    // Throws ToolError when there is no GUI application, no usable font, or
    // the file cannot be written. The file appears only once finish() has
    // succeeded, so a failure never leaves a half-written document.
    PdfDocument(const QString &path, const QString &title, const QString &footer);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    void title(const QString &text);
    void subtitle(const QString &text);
    void heading(const QString &text);
    void paragraph(const QString &text);
    void bullet(const QString &text);
    // Two columns: a label and its value, one row each.
    void table(const QList<QPair<QString, QString>> &rows);
    void note(const QString &text);

    // Ends the last page and closes the file; throws ToolError when the
    // writer failed.
    void finish();
    int pageCount() const { return m_pages; }

private:
    QFont font(qreal points, bool bold = false) const;
    int textHeight(const QFont &f, int width, const QString &text);
    void ensureSpace(int height);
    void newPage();
    void drawFooter();
    void block(const QFont &f, const QString &text, int indent, int spaceBefore, const QColor &colour);

    QString m_path;
    QString m_footer;
    QSaveFile m_file;
    QPdfWriter m_writer;
    QPainter m_painter;
    QString m_family;
    QRect m_area;
    int m_y = 0;
    int m_pages = 1;
    bool m_finished = false;
};

} // namespace partanex::cataloguetool
