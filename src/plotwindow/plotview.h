#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace partanex {

class PlotPoints;

// Draws the points of a PlotPoints: every point into one cached image (a
// plain loop over the image's scanlines, redrawn only when the points, the
// axes or the size change), then the frame, the ticks, the captions and the
// highlighted point over it. Beside the image it keeps, per pixel, the
// point drawn last at that pixel: the one the user sees there. Finding the
// point under the mouse then looks at a few pixels around it, however many
// points the plot holds.
class PlotView final : public QWidget
{
    Q_OBJECT
public:
    explicit PlotView(const PlotPoints &points, QWidget *parent = nullptr);

    void setCaptions(const QString &x, const QString &y);
    // The text a tooltip shows for a list row.
    void setToolTipText(std::function<QString(int row)> text);
    // The points changed: the picture is drawn again at the next paint.
    void pointsChanged();
    // The list row drawn highlighted, -1 for none.
    void setHighlightedRow(int row);
    int highlightedRow() const { return m_highlighted; }

    // Where the point of a list row is drawn, or nothing when the row has no
    // point on these axes.
    std::optional<QPoint> pixelOf(int row);
    // The list row of the point nearest to `pixel` within a few pixels, or -1.
    int rowAt(QPoint pixel);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowClicked(int row);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The plot area and the image of the points, made again when stale.
    void ensurePicture();
    void drawPoints();
    QPoint pixelOfPoint(qsizetype point) const;
    void paintAxes(class QPainter &painter) const;

    const PlotPoints &m_points;
    QString m_xCaption;
    QString m_yCaption;
    std::function<QString(int)> m_toolTipText;
    int m_highlighted = -1;

    QRect m_area;                // where the points are drawn, in widget pixels
    QImage m_image;              // the points, m_area's size
    std::vector<qint32> m_shown; // per image pixel: the point drawn last there, -1 for none
    quint64 m_drawnGeneration = 0;
    QSize m_drawnSize;
    bool m_drawn = false;
};

} // namespace partanex
