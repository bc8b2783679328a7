#include "plotview.h"

#include "numberreader.h"
#include "plotpoints.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace partanex {

namespace {

constexpr QRgb PointColour = qRgb(31, 90, 170);
constexpr QRgb GridColour = qRgb(228, 228, 228);
const QColor HighlightColour(230, 70, 20);
// How far from a point the mouse still finds it, in pixels.
constexpr int PickRadius = 5;
// Above this many points the dots are drawn smaller and translucent, so
// that crowded places read darker than single points.
constexpr qsizetype OpaqueUpTo = 20000;
constexpr int TickLength = 4;
constexpr int Gap = 4;

int scaled(double fraction, int pixels)
{
    return std::clamp(int(std::lround(fraction * (pixels - 1))), 0, pixels - 1);
}

QString tickLabel(const Tick &tick)
{
    return numberBoxText(tick.value);
}

} // namespace

PlotView::PlotView(const PlotPoints &points, QWidget *parent) : QWidget(parent), m_points(points)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotView::setCaptions(const QString &x, const QString &y)
{
    m_xCaption = x;
    m_yCaption = y;
    update();
}

void PlotView::setToolTipText(std::function<QString(int)> text)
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

QSize PlotView::sizeHint() const
{
    return {720, 520};
}

QSize PlotView::minimumSizeHint() const
{
    return {260, 200};
}

void PlotView::ensurePicture()
{
    if (m_drawn && m_drawnGeneration == m_points.generation() && m_drawnSize == size())
        return;
    m_drawn = true;
    m_drawnGeneration = m_points.generation();
    m_drawnSize = size();

    // The margins make room for the tick labels and the captions.
    const QFontMetrics metrics = fontMetrics();
    int labelWidth = 0;
    for (const Tick &t : ticks(m_points.yAxis()))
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
    const int width = m_area.width();
    const int height = m_area.height();
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        m_shown.clear();
        return;
    }
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    {
        QPainter grid(&m_image);
        grid.setPen(QColor(GridColour));
        for (const Tick &t : ticks(m_points.xAxis())) {
            const int x = scaled(m_points.xAxis().fraction(t.position), width);
            grid.drawLine(x, 0, x, height - 1);
        }
        for (const Tick &t : ticks(m_points.yAxis())) {
            const int y = height - 1 - scaled(m_points.yAxis().fraction(t.position), height);
            grid.drawLine(0, y, width - 1, y);
        }
    }
    m_shown.assign(size_t(width) * size_t(height), -1);

    const std::vector<double> &u = m_points.u();
    const std::vector<double> &v = m_points.v();
    const AxisRange &xAxis = m_points.xAxis();
    const AxisRange &yAxis = m_points.yAxis();
    const qsizetype n = m_points.plotted();
    // Each channel moves towards the point's colour by alpha/256.
    const bool few = n <= OpaqueUpTo;
    const int alpha = few ? 256 : 96;
    // A few points as 5 × 5 dots, many as 3 × 3.
    const int reach = few ? 2 : 1;
    const int red = qRed(PointColour), green = qGreen(PointColour), blue = qBlue(PointColour);
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    for (qsizetype i = 0; i < n; ++i) {
        const int x = scaled(xAxis.fraction(u[size_t(i)]), width);
        const int y = height - 1 - scaled(yAxis.fraction(v[size_t(i)]), height);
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
        m_shown[size_t(y) * size_t(width) + size_t(x)] = qint32(i);
    }
}

QPoint PlotView::pixelOfPoint(qsizetype point) const
{
    const int x = scaled(m_points.xAxis().fraction(m_points.u()[size_t(point)]), m_area.width());
    const int y = m_area.height() - 1 - scaled(m_points.yAxis().fraction(m_points.v()[size_t(point)]), m_area.height());
    return m_area.topLeft() + QPoint(x, y);
}

std::optional<QPoint> PlotView::pixelOf(int row)
{
    ensurePicture();
    const qsizetype point = m_points.pointOfRow(row);
    if (point < 0 || m_image.isNull())
        return std::nullopt;
    return pixelOfPoint(point);
}

int PlotView::rowAt(QPoint pixel)
{
    ensurePicture();
    if (m_image.isNull())
        return -1;
    const int width = m_area.width();
    const int height = m_area.height();
    const QPoint local = pixel - m_area.topLeft();
    qint32 best = -1;
    int bestDistance = PickRadius * PickRadius + 1;
    for (int y = std::max(0, local.y() - PickRadius); y <= std::min(height - 1, local.y() + PickRadius); ++y) {
        for (int x = std::max(0, local.x() - PickRadius); x <= std::min(width - 1, local.x() + PickRadius); ++x) {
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

bool PlotView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && m_toolTipText)
            QToolTip::showText(help->globalPos(), m_toolTipText(row), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        emit rowClicked(row);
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
        return;
    }
    const qsizetype point = m_points.pointOfRow(m_highlighted);
    if (point >= 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(HighlightColour);
        painter.drawEllipse(QPointF(pixelOfPoint(point)) + QPointF(0.5, 0.5), 6, 6);
    }
}

void PlotView::paintAxes(QPainter &painter) const
{
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    painter.setPen(palette().windowText().color());
    painter.drawRect(m_area.adjusted(0, 0, -1, -1));

    for (const Tick &t : ticks(m_points.xAxis())) {
        const int x = m_area.left() + scaled(m_points.xAxis().fraction(t.position), m_area.width());
        painter.drawLine(x, m_area.bottom() + 1, x, m_area.bottom() + TickLength);
        const QString label = tickLabel(t);
        const int w = metrics.horizontalAdvance(label);
        painter.drawText(QRect(x - w / 2 - 1, m_area.bottom() + TickLength + Gap, w + 2, line), Qt::AlignCenter, label);
    }
    for (const Tick &t : ticks(m_points.yAxis())) {
        const int y = m_area.bottom() - scaled(m_points.yAxis().fraction(t.position), m_area.height());
        painter.drawLine(m_area.left() - TickLength, y, m_area.left() - 1, y);
        const QString label = tickLabel(t);
        const int right = m_area.left() - TickLength - Gap;
        painter.drawText(QRect(0, y - line / 2, right, line), Qt::AlignRight | Qt::AlignVCenter, label);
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
