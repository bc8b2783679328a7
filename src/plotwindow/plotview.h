#pragma once

#include "plotaxis.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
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
// More than DrawnAtOnceUpTo points are drawn off the GUI thread, from what
// the picture needs alone (the positions, shared and never changed, the
// axes, the size): a million of them take longer than the event loop may
// stand still. Meanwhile the view shows its previous picture moved and
// scaled onto the new axes (or, on other scales, an empty area with the
// axes), and finds no points under the mouse: the grid it has belongs to
// another picture. Each new request outdates the one before; an outdated
// picture is never shown.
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
    // Waits for a picture being drawn, told first that it is not wanted.
    ~PlotView() override;

    // Up to this many points the picture is drawn at once, in the paint:
    // a few milliseconds, and nothing on screen ever waits for it.
    static constexpr qsizetype DrawnAtOnceUpTo = 20000;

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
    const QImage &picture() const;
    // Where the picture stands in the widget, in widget coordinates.
    QRect plotArea() const { return m_area; }
    // Whether the picture on screen shows the points, the size and the zoom
    // as they are now; if not, one is asked for (pictureReady() tells when
    // it is there).
    bool pictureCurrent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click (not a drag) on the points of these list rows, ascending.
    void rowsClicked(const QList<int> &rows);
    // The view was zoomed, panned or shown whole again.
    void zoomChanged();
    // A picture drawn off the GUI thread is now on screen.
    void pictureReady();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    // What a picture shows: which points, how large, on which axes.
    struct PictureKey {
        quint64 generation = 0;  // the points'
        quint64 redraw = 0;      // grows with each pointsChanged()
        int width = 0;           // device pixels
        int height = 0;
        qreal ratio = 1;
        AxisRange x;
        AxisRange y;
        bool operator==(const PictureKey &other) const;
    };
    struct Picture;

private:
    // The plot area and the shown axes, made again when stale; then the
    // picture for them, drawn here or asked of the pool.
    void ensurePicture();
    void layOut();
    void updateAxes();
    void drawLater();
    void pictureDrawn(quint64 ticket, std::shared_ptr<const Picture> picture);
    void forgetPending();
    // The picture on screen when it shows what the view shows now; else none.
    const Picture *currentPicture();
    // Where a picture of other axes or size lies on the present ones, in
    // widget coordinates; nothing on other scales or far off.
    std::optional<QRectF> whereNow(const PictureKey &key) const;
    // Where a plotted point falls in the plot area, as a device pixel;
    // nothing when it is outside the area by more than its dot.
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
    qreal m_ratio = 1;            // device pixels per widget unit
    PictureKey m_wanted;          // the picture the layout asks for
    quint64 m_redraw = 0;
    quint64 m_laidOutGeneration = 0;
    QSize m_laidOutSize;
    bool m_laidOut = false;

    std::shared_ptr<const Picture> m_picture;  // on screen
    // The picture being drawn off the GUI thread: the number that outdates
    // every one asked for before, what it shows, and how to tell it to stop.
    quint64 m_ticket = 0;
    std::optional<PictureKey> m_pending;
    std::shared_ptr<std::atomic<bool>> m_pendingCancelled;
    QThreadPool m_pool;
};

} // namespace partanex
