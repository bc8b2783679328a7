#include "plotview.h"

#include "numberreader.h"
#include "plotpoints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace partanex {

namespace {

constexpr QRgb PointColour = qRgb(31, 90, 170);
constexpr QRgb GridColour = qRgb(228, 228, 228);
const QColor HighlightColour(230, 70, 20);
// How far from a point the mouse still finds it, in widget units.
constexpr int PickRadius = 5;
// Above this many points the dots are drawn smaller and translucent, so
// that crowded places read darker than single points.
constexpr qsizetype OpaqueUpTo = 20000;
constexpr int TickLength = 4;
constexpr int Gap = 4;
// One notch of the wheel (120 eighths of a degree) shows this share of the
// span; the other way, its inverse.
constexpr double WheelStep = 0.8;
// A rectangle thinner than this (widget units) is a click whose hand slipped.
constexpr int ThinnestRectangle = 4;

// The pixel of `fraction` along `pixels` pixels, or nothing when it falls
// more than `slack` pixels outside them (or is no number).
std::optional<int> pixelAt(double fraction, int pixels, int slack)
{
    const double p = fraction * (pixels - 1);
    if (!(p >= -slack - 0.5 && p <= pixels - 1 + slack + 0.5))
        return std::nullopt;
    return int(std::lround(p));
}

QString tickLabel(const Tick &tick)
{
    return numberBoxText(tick.value);
}

AxisRange shown(const AxisRange &whole, const std::optional<ValueWindow> &zoom)
{
    if (!zoom)
        return whole;
    return axisFor(*zoom, whole).value_or(whole);
}

} // namespace

PlotView::PlotView(const PlotPoints &points, QWidget *parent) : QWidget(parent), m_points(points)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Home needs the keyboard; a click on the plot gives it.
    setFocusPolicy(Qt::ClickFocus);
}

void PlotView::setCaptions(const QString &x, const QString &y)
{
    m_xCaption = x;
    m_yCaption = y;
    update();
}

void PlotView::setToolTipText(std::function<QString(const QList<int> &)> text)
{
    m_toolTipText = std::move(text);
}

void PlotView::pointsChanged()
{
    m_drawn = false;
    update();
}

void PlotView::setHighlightedRow(int row)
{
    if (row == m_highlighted)
        return;
    m_highlighted = row;
    update();
}

void PlotView::setBusy(bool busy)
{
    m_busy = busy;
    updateCursor();
}

void PlotView::updateCursor()
{
    if (m_drag == Drag::Pan)
        setCursor(Qt::ClosedHandCursor);
    else if (m_busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

QSize PlotView::sizeHint() const
{
    return {720, 520};
}

QSize PlotView::minimumSizeHint() const
{
    return {260, 200};
}

const AxisRange &PlotView::shownXAxis()
{
    ensurePicture();
    return m_xAxis;
}

const AxisRange &PlotView::shownYAxis()
{
    ensurePicture();
    return m_yAxis;
}

void PlotView::resetZoom()
{
    resetZoom(true, true);
}

void PlotView::resetZoom(bool x, bool y)
{
    if (!(x && m_zoomX) && !(y && m_zoomY))
        return;
    if (x)
        m_zoomX.reset();
    if (y)
        m_zoomY.reset();
    m_drawn = false;
    update();
    emit zoomChanged();
}

void PlotView::zoomTo(const AxisRange &x, const AxisRange &y)
{
    m_zoomX = valueWindow(x);
    m_zoomY = valueWindow(y);
    m_drawn = false;
    update();
    emit zoomChanged();
}

void PlotView::updateAxes()
{
    m_xAxis = shown(m_points.xAxis(), m_zoomX);
    m_yAxis = shown(m_points.yAxis(), m_zoomY);
}

void PlotView::ensurePicture()
{
    const qreal ratio = devicePixelRatioF();
    if (m_drawn && m_drawnGeneration == m_points.generation() && m_drawnSize == size() && m_ratio == ratio)
        return;
    m_drawn = true;
    m_drawnGeneration = m_points.generation();
    m_drawnSize = size();
    m_ratio = ratio;
    updateAxes();

    // The margins make room for the tick labels and the captions.
    const QFontMetrics metrics = fontMetrics();
    int labelWidth = 0;
    for (const Tick &t : ticks(m_yAxis))
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tickLabel(t)));
    const int line = metrics.height();
    const int left = line + Gap + labelWidth + Gap + TickLength;
    const int bottom = TickLength + Gap + line + Gap + line + Gap;
    const int top = line / 2 + Gap;
    const int right = metrics.horizontalAdvance(QStringLiteral("0000,0")) / 2 + Gap;
    m_area = rect().adjusted(left, top, -right, -bottom);
    drawPoints();
}

void PlotView::drawPoints()
{
    // Drawn at device pixels, so that a screen with two per unit shows
    // sharp dots and lines, not scaled-up ones.
    const int width = int(std::lround(m_area.width() * m_ratio));
    const int height = int(std::lround(m_area.height() * m_ratio));
    m_inView = 0;
    if (m_area.width() <= 0 || m_area.height() <= 0 || width <= 0 || height <= 0) {
        m_image = QImage();
        m_shown.clear();
        m_under.clear();
        return;
    }
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    {
        QPainter grid(&m_image);
        grid.setPen(QColor(GridColour));
        for (const Tick &t : ticks(m_xAxis)) {
            if (const std::optional<int> x = pixelAt(m_xAxis.fraction(t.position), width, 0))
                grid.drawLine(*x, 0, *x, height - 1);
        }
        for (const Tick &t : ticks(m_yAxis)) {
            if (const std::optional<int> y = pixelAt(m_yAxis.fraction(t.position), height, 0))
                grid.drawLine(0, height - 1 - *y, width - 1, height - 1 - *y);
        }
    }

    const std::vector<double> &u = m_points.u();
    const std::vector<double> &v = m_points.v();
    const qsizetype n = m_points.plotted();
    m_shown.assign(size_t(width) * size_t(height), -1);
    m_under.assign(size_t(n), -1);
    // Each channel moves towards the point's colour by alpha/256.
    const bool few = n <= OpaqueUpTo;
    const int alpha = few ? 256 : 96;
    // A few points as dots of 5 × 5 units, many as 3 × 3.
    m_reach = std::max(1, int(std::lround((few ? 2 : 1) * m_ratio)));
    const int reach = m_reach;
    const int red = qRed(PointColour), green = qGreen(PointColour), blue = qBlue(PointColour);
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    for (qsizetype i = 0; i < n; ++i) {
        // A point outside a zoomed view is not drawn; one just beside it
        // shows the part of its dot that reaches in.
        const std::optional<int> px = pixelAt(m_xAxis.fraction(u[size_t(i)]), width, reach);
        if (!px)
            continue;
        const std::optional<int> py = pixelAt(m_yAxis.fraction(v[size_t(i)]), height, reach);
        if (!py)
            continue;
        const int x = *px;
        const int y = height - 1 - *py;
        // The dot, cut at the image's edges.
        for (int row = std::max(0, y - reach); row <= std::min(height - 1, y + reach); ++row) {
            auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
            for (int column = std::max(0, x - reach); column <= std::min(width - 1, x + reach); ++column) {
                const QRgb old = line[column];
                const int r = qRed(old) + (((red - qRed(old)) * alpha) >> 8);
                const int g = qGreen(old) + (((green - qGreen(old)) * alpha) >> 8);
                const int b = qBlue(old) + (((blue - qBlue(old)) * alpha) >> 8);
                line[column] = qRgb(r, g, b);
            }
        }
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        qint32 &top = m_shown[size_t(y) * size_t(width) + size_t(x)];
        m_under[size_t(i)] = top;
        top = qint32(i);
        ++m_inView;
    }
    m_image.setDevicePixelRatio(m_ratio);
}

std::optional<QPoint> PlotView::devicePixelOfPoint(qsizetype point) const
{
    if (m_image.isNull())
        return std::nullopt;
    const int width = m_image.width();
    const int height = m_image.height();
    const std::optional<int> x = pixelAt(m_xAxis.fraction(m_points.u()[size_t(point)]), width, 0);
    const std::optional<int> y = pixelAt(m_yAxis.fraction(m_points.v()[size_t(point)]), height, 0);
    if (!x || !y)
        return std::nullopt;
    return QPoint(std::clamp(*x, 0, width - 1), height - 1 - std::clamp(*y, 0, height - 1));
}

QPointF PlotView::toWidget(QPointF device) const
{
    return QPointF(m_area.topLeft()) + device / m_ratio;
}

QPointF PlotView::toDevice(QPointF widget) const
{
    return (widget - QPointF(m_area.topLeft())) * m_ratio;
}

QPointF PlotView::fractionsAt(QPointF widget) const
{
    const QPointF device = toDevice(widget);
    const double width = std::max(1, m_image.width() - 1);
    const double height = std::max(1, m_image.height() - 1);
    return {device.x() / width, 1 - device.y() / height};
}

std::optional<QPoint> PlotView::pixelOf(int row)
{
    ensurePicture();
    const qsizetype point = m_points.pointOfRow(row);
    if (point < 0)
        return std::nullopt;
    const std::optional<QPoint> device = devicePixelOfPoint(point);
    if (!device)
        return std::nullopt;
    // The widget unit that holds the device pixel: rounding could name the
    // unit beyond the picture's last pixel.
    const QPointF at = toWidget(*device);
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

int PlotView::rowAt(QPoint pixel)
{
    ensurePicture();
    if (m_image.isNull())
        return -1;
    const int width = m_image.width();
    const int height = m_image.height();
    const QPoint local = toDevice(pixel).toPoint();
    const int radius = int(std::ceil(PickRadius * m_ratio));
    qint32 best = -1;
    int bestDistance = radius * radius + 1;
    for (int y = std::max(0, local.y() - radius); y <= std::min(height - 1, local.y() + radius); ++y) {
        for (int x = std::max(0, local.x() - radius); x <= std::min(width - 1, local.x() + radius); ++x) {
            const qint32 point = m_shown[size_t(y) * size_t(width) + size_t(x)];
            const int dx = x - local.x();
            const int dy = y - local.y();
            if (point >= 0 && dx * dx + dy * dy < bestDistance) {
                best = point;
                bestDistance = dx * dx + dy * dy;
            }
        }
    }
    return best < 0 ? -1 : m_points.rows()[size_t(best)];
}

QList<int> PlotView::rowsAt(QPoint pixel)
{
    ensurePicture();
    if (m_image.isNull())
        return {};
    const int width = m_image.width();
    const int height = m_image.height();
    const QPoint local = toDevice(pixel).toPoint();
    std::vector<int> rows;
    const auto collect = [&](int x, int y) {
        for (qint32 p = m_shown[size_t(y) * size_t(width) + size_t(x)]; p >= 0; p = m_under[size_t(p)])
            rows.push_back(m_points.rows()[size_t(p)]);
    };
    // Every dot that covers the pixel.
    for (int y = std::max(0, local.y() - m_reach); y <= std::min(height - 1, local.y() + m_reach); ++y) {
        for (int x = std::max(0, local.x() - m_reach); x <= std::min(width - 1, local.x() + m_reach); ++x)
            collect(x, y);
    }
    if (rows.empty()) {
        // Beside every dot: what the nearest drawn pixel holds.
        const int radius = int(std::ceil(PickRadius * m_ratio));
        QPoint nearest(-1, -1);
        int bestDistance = radius * radius + 1;
        for (int y = std::max(0, local.y() - radius); y <= std::min(height - 1, local.y() + radius); ++y) {
            for (int x = std::max(0, local.x() - radius); x <= std::min(width - 1, local.x() + radius); ++x) {
                const int dx = x - local.x();
                const int dy = y - local.y();
                if (m_shown[size_t(y) * size_t(width) + size_t(x)] >= 0 && dx * dx + dy * dy < bestDistance) {
                    nearest = {x, y};
                    bestDistance = dx * dx + dy * dy;
                }
            }
        }
        if (nearest.x() >= 0)
            collect(nearest.x(), nearest.y());
    }
    // One pixel's points come newest first, that is in falling list order.
    if (std::is_sorted(rows.rbegin(), rows.rend()))
        std::reverse(rows.begin(), rows.end());
    else
        std::sort(rows.begin(), rows.end());
    return QList<int>(rows.begin(), rows.end());
}

bool PlotView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QList<int> rows = m_drag == Drag::None ? rowsAt(help->pos()) : QList<int>();
        const QString text = !rows.isEmpty() && m_toolTipText ? m_toolTipText(rows) : QString();
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A click or the start of a rectangle: the move tells.
        m_drag = Drag::Pending;
        m_dragStart = m_dragNow = at;
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        m_drag = Drag::Pan;
        m_dragStart = m_dragNow = at;
        updateCursor();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PlotView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_drag == Drag::Pending && (at - m_dragStart).manhattanLength() >= QApplication::startDragDistance())
        m_drag = Drag::Rectangle;
    if (m_drag == Drag::Rectangle) {
        m_dragNow = at;
        update();
        return;
    }
    if (m_drag == Drag::Pan) {
        ensurePicture();
        const QPoint moved = at - m_dragNow;
        m_dragNow = at;
        if (m_image.width() < 2 || m_image.height() < 2 || moved.isNull())
            return;
        // The points follow the hand: the axes move the other way.
        const double dx = -moved.x() * m_ratio / (m_image.width() - 1);
        const double dy = moved.y() * m_ratio / (m_image.height() - 1);
        zoomTo(shiftedBy(m_xAxis, dx), shiftedBy(m_yAxis, dy));
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PlotView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_drag == Drag::Rectangle) {
        m_drag = Drag::None;
        update();
        const QRect chosen = QRect(m_dragStart, at).normalized();
        if (chosen.width() < ThinnestRectangle || chosen.height() < ThinnestRectangle)
            return;
        ensurePicture();
        const QPointF from = fractionsAt(chosen.topLeft());
        const QPointF to = fractionsAt(chosen.bottomRight());
        zoomTo(between(m_xAxis, from.x(), to.x()), between(m_yAxis, from.y(), to.y()));
        return;
    }
    if (event->button() == Qt::LeftButton && m_drag == Drag::Pending) {
        m_drag = Drag::None;
        const QList<int> rows = rowsAt(at);
        if (!rows.isEmpty())
            emit rowsClicked(rows);
        return;
    }
    if (event->button() == Qt::MiddleButton && m_drag == Drag::Pan) {
        m_drag = Drag::None;
        updateCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PlotView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The first click of the two has selected already.
    m_drag = Drag::None;
    resetZoom();
}

void PlotView::wheelEvent(QWheelEvent *event)
{
    const double notches = event->angleDelta().y() / 120.0;
    ensurePicture();
    if (notches == 0 || m_image.isNull() || m_drag != Drag::None) {
        event->ignore();
        return;
    }
    const QPointF anchor = fractionsAt(event->position());
    const double factor = std::pow(WheelStep, notches);
    zoomTo(zoomedAround(m_xAxis, std::clamp(anchor.x(), 0.0, 1.0), factor),
           zoomedAround(m_yAxis, std::clamp(anchor.y(), 0.0, 1.0), factor));
    event->accept();
}

void PlotView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        resetZoom();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlotView::paintEvent(QPaintEvent *)
{
    ensurePicture();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_image.isNull())
        return;
    painter.drawImage(m_area.topLeft(), m_image);
    paintAxes(painter);

    if (m_points.plotted() == 0) {
        painter.drawText(m_area, Qt::AlignCenter, QStringLiteral("Žádné body k zobrazení"));
    } else if (m_inView == 0) {
        painter.drawText(m_area, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Ve výřezu nejsou žádné body. Celý graf ukáže klávesa Home nebo dvojklik."));
    }
    const qsizetype point = m_points.pointOfRow(m_highlighted);
    const std::optional<QPoint> device = point >= 0 ? devicePixelOfPoint(point) : std::nullopt;
    if (device) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(HighlightColour);
        painter.drawEllipse(toWidget(QPointF(*device) + QPointF(0.5, 0.5)), 6, 6);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (m_drag == Drag::Rectangle) {
        QColor fill = palette().highlight().color();
        fill.setAlpha(48);
        painter.setBrush(fill);
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        painter.drawRect(QRect(m_dragStart, m_dragNow).normalized());
    }
}

void PlotView::paintAxes(QPainter &painter) const
{
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const int imageWidth = m_image.width();
    const int imageHeight = m_image.height();
    painter.setPen(palette().windowText().color());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_area.adjusted(0, 0, -1, -1));

    for (const Tick &t : ticks(m_xAxis)) {
        const std::optional<int> pixel = pixelAt(m_xAxis.fraction(t.position), imageWidth, 0);
        if (!pixel)
            continue;
        const qreal x = toWidget(QPointF(*pixel, 0)).x();
        painter.drawLine(QLineF(x, m_area.bottom() + 1, x, m_area.bottom() + TickLength));
        const QString label = tickLabel(t);
        const int w = metrics.horizontalAdvance(label);
        painter.drawText(QRectF(x - w / 2.0 - 1, m_area.bottom() + TickLength + Gap, w + 2, line), Qt::AlignCenter,
                         label);
    }
    for (const Tick &t : ticks(m_yAxis)) {
        const std::optional<int> pixel = pixelAt(m_yAxis.fraction(t.position), imageHeight, 0);
        if (!pixel)
            continue;
        const qreal y = toWidget(QPointF(0, imageHeight - 1 - *pixel)).y();
        painter.drawLine(QLineF(m_area.left() - TickLength, y, m_area.left() - 1, y));
        const QString label = tickLabel(t);
        const int right = m_area.left() - TickLength - Gap;
        painter.drawText(QRectF(0, y - line / 2.0, right, line), Qt::AlignRight | Qt::AlignVCenter, label);
    }

    const QRect xCaption(m_area.left(), height() - line - Gap, m_area.width(), line);
    painter.drawText(xCaption, Qt::AlignCenter, m_xCaption);
    painter.save();
    painter.translate(Gap / 2, m_area.bottom());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, m_area.height(), line), Qt::AlignCenter, m_yCaption);
    painter.restore();
}

} // namespace partanex
