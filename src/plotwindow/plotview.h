#pragma once

#include "plotaxis.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace partanex {

class PlotPoints;

// Draws the points of a PlotPoints: every point into one cached image at
// device pixels (a plain loop over the image's scanlines, redrawn only when
// the points, the axes, the zoom or the size change), then the frame, the
// ticks, the captions and the highlighted point over it. Beside the image
// it keeps, per pixel, the points drawn there, newest first. Finding the
// points under the mouse then looks at a few pixels around it, however many
// points the plot holds.
//
// The wheel zooms around the mouse, a rectangle dragged with the left
// button zooms into it, the middle button pans, Home or a double-click shows
// every point again. A zoom is kept as the values each axis shows, so it
// outlives new points and a switch between linear and log.
class PlotView final : public QWidget
{
    Q_OBJECT
public:
    explicit PlotView(const PlotPoints &points, QWidget *parent = nullptr);

    void setCaptions(const QString &x, const QString &y);
    // The text a tooltip shows for the list rows under the mouse (ascending,
    // at least one); an empty text shows none.
    void setToolTipText(std::function<QString(const QList<int> &rows)> text);
    // The points changed: the picture is drawn again at the next paint.
    void pointsChanged();
    // The list row drawn highlighted, -1 for none.
    void setHighlightedRow(int row);
    int highlightedRow() const { return m_highlighted; }
    // A busy cursor over the plot while the window reads.
    void setBusy(bool busy);

    // Where the point of a list row is drawn, or nothing when the row has no
    // point on these axes or lies outside the zoomed view.
    std::optional<QPoint> pixelOf(int row);
    // The list row of the point nearest to `pixel` within a few pixels, or -1.
    int rowAt(QPoint pixel);
    // Every list row whose point lies under `pixel` (its dot covers it; or,
    // beside every dot, the points at the nearest drawn pixel within a few
    // pixels), ascending.
    QList<int> rowsAt(QPoint pixel);

    // The axes as drawn: the whole points' axes, or the zoomed part of them.
    const AxisRange &shownXAxis();
    const AxisRange &shownYAxis();
    bool isZoomed() const { return m_zoomX.has_value() || m_zoomY.has_value(); }
    // Shows every point again, on both axes or on one.
    void resetZoom();
    void resetZoom(bool x, bool y);
    // The picture of the points, as last drawn (device pixels, with the
    // widget's ratio set on it).
    const QImage &picture() const { return m_image; }
    // Where the picture stands in the widget, in widget coordinates.
    QRect plotArea() const { return m_area; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click (not a drag) on the points of these list rows, ascending.
    void rowsClicked(const QList<int> &rows);
    // The view was zoomed, panned or shown whole again.
    void zoomChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The plot area, the shown axes and the image of the points, made again
    // when stale.
    void ensurePicture();
    void updateAxes();
    void drawPoints();
    // Where a plotted point falls in the image, as a device pixel; nothing
    // when it is outside the picture by more than its dot.
    std::optional<QPoint> devicePixelOfPoint(qsizetype point) const;
    // Device pixel of the picture <-> widget coordinates.
    QPointF toWidget(QPointF device) const;
    QPointF toDevice(QPointF widget) const;
    // A widget position as fractions along the shown axes.
    QPointF fractionsAt(QPointF widget) const;
    void zoomTo(const AxisRange &x, const AxisRange &y);
    void updateCursor();
    void paintAxes(class QPainter &painter) const;

    const PlotPoints &m_points;
    QString m_xCaption;
    QString m_yCaption;
    std::function<QString(const QList<int> &)> m_toolTipText;
    int m_highlighted = -1;
    bool m_busy = false;

    std::optional<ValueWindow> m_zoomX;
    std::optional<ValueWindow> m_zoomY;
    AxisRange m_xAxis;                 // as drawn
    AxisRange m_yAxis;

    enum class Drag { None, Pending, Rectangle, Pan };
    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    QPoint m_dragNow;

    QRect m_area;                 // where the points are drawn, in widget coordinates
    qreal m_ratio = 1;            // device pixels per widget unit the picture was drawn for
    QImage m_image;               // the points, m_area's size in device pixels
    int m_reach = 2;              // a dot reaches this many device pixels from its centre
    std::vector<qint32> m_shown;  // per image pixel: the point drawn last there, -1 for none
    std::vector<qint32> m_under;  // per point: the point drawn before it at its pixel, -1 for none
    qsizetype m_inView = 0;       // points drawn in the picture
    quint64 m_drawnGeneration = 0;
    QSize m_drawnSize;
    bool m_drawn = false;
};

} // namespace partanex
