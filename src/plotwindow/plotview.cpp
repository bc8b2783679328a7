#include "plotview.h"

#include "numberreader.h"
#include "plotpoints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMetaObject>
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

bool sameAxis(const AxisRange &a, const AxisRange &b)
{
    return a.log == b.log && a.low == b.low && a.high == b.high;
}

// How often a picture being drawn asks whether it is still wanted.
constexpr qsizetype PointsBetweenChecks = 1 << 16;

} // namespace

// The points as drawn at one size and zoom, and beside them, per pixel, the
// points drawn there; never changed once made, so that any thread may read it.
struct PlotView::Picture {
    PictureKey key;
    QImage image;               // the points, key.width × key.height device pixels
    int reach = 2;              // a dot reaches this many device pixels from its centre
    std::vector<qint32> shown;  // per image pixel: the point drawn last there, -1 for none
    std::vector<qint32> under;  // per point: the point drawn before it at its pixel, -1 for none
    qsizetype inView = 0;       // points drawn in the picture
};

bool PlotView::PictureKey::operator==(const PictureKey &other) const
{
    return generation == other.generation && redraw == other.redraw && width == other.width && height == other.height
           && ratio == other.ratio && sameAxis(x, other.x) && sameAxis(y, other.y);
}

namespace {

// The picture of the points `u`, `v` for `key`; none when `cancelled` turns
// true on the way. Runs on any thread: it reads nothing else.
std::shared_ptr<PlotView::Picture> drawPicture(const PlotView::PictureKey &key, const std::vector<double> &u,
                                               const std::vector<double> &v, const std::atomic<bool> *cancelled)
{
    auto picture = std::make_shared<PlotView::Picture>();
    picture->key = key;
    const int width = key.width;
    const int height = key.height;
    if (width <= 0 || height <= 0)
        return picture;
    const AxisRange &xAxis = key.x;
    const AxisRange &yAxis = key.y;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter grid(&image);
        grid.setPen(QColor(GridColour));
        for (const Tick &t : ticks(xAxis)) {
            if (const std::optional<int> x = pixelAt(xAxis.fraction(t.position), width, 0))
                grid.drawLine(*x, 0, *x, height - 1);
        }
        for (const Tick &t : ticks(yAxis)) {
            if (const std::optional<int> y = pixelAt(yAxis.fraction(t.position), height, 0))
                grid.drawLine(0, height - 1 - *y, width - 1, height - 1 - *y);
        }
    }

    const qsizetype n = qsizetype(std::min(u.size(), v.size()));
    std::vector<qint32> &shownAt = picture->shown;
    std::vector<qint32> &under = picture->under;
    shownAt.assign(size_t(width) * size_t(height), -1);
    under.assign(size_t(n), -1);
    // Each channel moves towards the point's colour by alpha/256.
    const bool few = n <= OpaqueUpTo;
    const int alpha = few ? 256 : 96;
    // A few points as dots of 5 × 5 units, many as 3 × 3.
    picture->reach = std::max(1, int(std::lround((few ? 2 : 1) * key.ratio)));
    const int reach = picture->reach;
    const int red = qRed(PointColour), green = qGreen(PointColour), blue = qBlue(PointColour);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    qsizetype inView = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (cancelled && i % PointsBetweenChecks == 0 && cancelled->load(std::memory_order_relaxed))
            return nullptr;
        // A point outside a zoomed view is not drawn; one just beside it
        // shows the part of its dot that reaches in.
        const std::optional<int> px = pixelAt(xAxis.fraction(u[size_t(i)]), width, reach);
        if (!px)
            continue;
        const std::optional<int> py = pixelAt(yAxis.fraction(v[size_t(i)]), height, reach);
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
        qint32 &top = shownAt[size_t(y) * size_t(width) + size_t(x)];
        under[size_t(i)] = top;
        top = qint32(i);
        ++inView;
    }
    image.setDevicePixelRatio(key.ratio);
    picture->image = std::move(image);
    picture->inView = inView;
    return picture;
}

} // namespace

PlotView::PlotView(const PlotPoints &points, QWidget *parent) : QWidget(parent), m_points(points)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Home needs the keyboard; a click on the plot gives it.
    setFocusPolicy(Qt::ClickFocus);
    // One picture at a time: a newer one outdates whatever runs.
    m_pool.setMaxThreadCount(1);
}

PlotView::~PlotView()
{
    // The job posts its picture to this view: it must be over before the
    // view is gone. Told to stop, it returns within a few thousand points.
    forgetPending();
    m_pool.waitForDone();
}

const QImage &PlotView::picture() const
{
    static const QImage none;
    return m_picture ? m_picture->image : none;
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
    ++m_redraw;
    m_laidOut = false;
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
    layOut();
    return m_xAxis;
}

const AxisRange &PlotView::shownYAxis()
{
    layOut();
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
    m_laidOut = false;
    update();
    emit zoomChanged();
}

void PlotView::zoomTo(const AxisRange &x, const AxisRange &y)
{
    m_zoomX = valueWindow(x);
    m_zoomY = valueWindow(y);
    m_laidOut = false;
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
    layOut();
    if (m_picture && m_picture->key == m_wanted)
        return;
    if (m_points.plotted() > DrawnAtOnceUpTo && m_wanted.width > 0 && m_wanted.height > 0) {
        if (!m_pending || !(*m_pending == m_wanted))
            drawLater();
        return;
    }
    forgetPending();
    m_picture = drawPicture(m_wanted, m_points.u(), m_points.v(), nullptr);
}

void PlotView::forgetPending()
{
    // Whatever comes of it now is outdated.
    ++m_ticket;
    if (m_pendingCancelled)
        m_pendingCancelled->store(true);
    m_pendingCancelled.reset();
    m_pending.reset();
}

void PlotView::drawLater()
{
    forgetPending();
    const quint64 ticket = m_ticket;
    m_pending = m_wanted;
    m_pendingCancelled = std::make_shared<std::atomic<bool>>(false);
    m_pool.start([this, key = m_wanted, u = m_points.sharedU(), v = m_points.sharedV(),
                  cancelled = m_pendingCancelled, ticket] {
        std::shared_ptr<const Picture> picture = drawPicture(key, *u, *v, cancelled.get());
        if (!picture || cancelled->load())
            return;
        // The destructor waits for this job, and a view being destroyed
        // drops the events posted to it: `this` is alive here.
        QMetaObject::invokeMethod(
            this, [this, ticket, picture = std::move(picture)] { pictureDrawn(ticket, picture); },
            Qt::QueuedConnection);
    });
}

void PlotView::pictureDrawn(quint64 ticket, std::shared_ptr<const Picture> picture)
{
    if (ticket != m_ticket)
        return;
    // A change since the request that has not asked for a picture yet.
    layOut();
    if (!(picture->key == m_wanted))
        return;
    m_pending.reset();
    m_pendingCancelled.reset();
    m_picture = std::move(picture);
    update();
    emit pictureReady();
}

bool PlotView::pictureCurrent()
{
    return currentPicture() != nullptr;
}

const PlotView::Picture *PlotView::currentPicture()
{
    ensurePicture();
    return m_picture && m_picture->key == m_wanted ? m_picture.get() : nullptr;
}

void PlotView::layOut()
{
    const qreal ratio = devicePixelRatioF();
    if (m_laidOut && m_laidOutGeneration == m_points.generation() && m_laidOutSize == size() && m_ratio == ratio)
        return;
    m_laidOut = true;
    m_laidOutGeneration = m_points.generation();
    m_laidOutSize = size();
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
    // Drawn at device pixels, so that a screen with two per unit shows
    // sharp dots and lines, not scaled-up ones.
    m_wanted.generation = m_points.generation();
    m_wanted.redraw = m_redraw;
    m_wanted.width = 0;
    m_wanted.height = 0;
    m_wanted.ratio = m_ratio;
    m_wanted.x = m_xAxis;
    m_wanted.y = m_yAxis;
    if (m_area.width() > 0 && m_area.height() > 0) {
        m_wanted.width = std::max(0, int(std::lround(m_area.width() * m_ratio)));
        m_wanted.height = std::max(0, int(std::lround(m_area.height() * m_ratio)));
    }
}

std::optional<QPoint> PlotView::devicePixelOfPoint(qsizetype point) const
{
    const int width = m_wanted.width;
    const int height = m_wanted.height;
    if (width <= 0 || height <= 0)
        return std::nullopt;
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
    const double width = std::max(1, m_wanted.width - 1);
    const double height = std::max(1, m_wanted.height - 1);
    return {device.x() / width, 1 - device.y() / height};
}

std::optional<QPoint> PlotView::pixelOf(int row)
{
    // Only where the picture on screen shows it.
    if (!currentPicture())
        return std::nullopt;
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
    const Picture *picture = currentPicture();
    if (!picture || picture->image.isNull())
        return -1;
    const int width = picture->image.width();
    const int height = picture->image.height();
    const QPoint local = toDevice(pixel).toPoint();
    const int radius = int(std::ceil(PickRadius * m_ratio));
    qint32 best = -1;
    int bestDistance = radius * radius + 1;
    for (int y = std::max(0, local.y() - radius); y <= std::min(height - 1, local.y() + radius); ++y) {
        for (int x = std::max(0, local.x() - radius); x <= std::min(width - 1, local.x() + radius); ++x) {
            const qint32 point = picture->shown[size_t(y) * size_t(width) + size_t(x)];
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
    const Picture *picture = currentPicture();
    if (!picture || picture->image.isNull())
        return {};
    const int width = picture->image.width();
    const int height = picture->image.height();
    const std::vector<qint32> &shownAt = picture->shown;
    const std::vector<qint32> &under = picture->under;
    const int reach = picture->reach;
    const QPoint local = toDevice(pixel).toPoint();
    std::vector<int> rows;
    const auto collect = [&](int x, int y) {
        for (qint32 p = shownAt[size_t(y) * size_t(width) + size_t(x)]; p >= 0; p = under[size_t(p)])
            rows.push_back(m_points.rows()[size_t(p)]);
    };
    // Every dot that covers the pixel.
    for (int y = std::max(0, local.y() - reach); y <= std::min(height - 1, local.y() + reach); ++y) {
        for (int x = std::max(0, local.x() - reach); x <= std::min(width - 1, local.x() + reach); ++x)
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
                if (shownAt[size_t(y) * size_t(width) + size_t(x)] >= 0 && dx * dx + dy * dy < bestDistance) {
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
        layOut();
        const QPoint moved = at - m_dragNow;
        m_dragNow = at;
        if (m_wanted.width < 2 || m_wanted.height < 2 || moved.isNull())
            return;
        // The points follow the hand: the axes move the other way.
        const double dx = -moved.x() * m_ratio / (m_wanted.width - 1);
        const double dy = moved.y() * m_ratio / (m_wanted.height - 1);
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
        layOut();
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
    layOut();
    if (notches == 0 || m_wanted.width <= 0 || m_wanted.height <= 0 || m_drag != Drag::None) {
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
    const Picture *now = currentPicture();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_wanted.width <= 0 || m_wanted.height <= 0)
        return;
    if (now) {
        painter.drawImage(m_area.topLeft(), now->image);
    } else {
        // Never a half-drawn picture: the last whole one where it lies on
        // these axes, or an empty area until the new one comes.
        painter.fillRect(m_area, Qt::white);
        const std::optional<QRectF> there = m_picture ? whereNow(m_picture->key) : std::nullopt;
        const PictureKey &old = m_picture ? m_picture->key : m_wanted;
        if (m_picture && old.width == m_wanted.width && old.height == m_wanted.height && old.ratio == m_wanted.ratio
            && sameAxis(old.x, m_xAxis) && sameAxis(old.y, m_yAxis)) {
            // The same place (the points are being drawn anew): as it is.
            painter.drawImage(m_area.topLeft(), m_picture->image);
        } else if (there) {
            // Scaled the quick way: it shows for a moment only.
            painter.save();
            painter.setClipRect(m_area);
            painter.drawImage(*there, m_picture->image);
            painter.restore();
        }
    }
    paintAxes(painter);

    if (m_points.plotted() == 0) {
        painter.drawText(m_area, Qt::AlignCenter, QStringLiteral("Žádné body k zobrazení"));
    } else if (now && now->inView == 0) {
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

std::optional<QRectF> PlotView::whereNow(const PictureKey &key) const
{
    if (key.width < 2 || key.height < 2 || m_wanted.width < 2 || m_wanted.height < 2 || key.x.log != m_xAxis.log
        || key.y.log != m_yAxis.log)
        return std::nullopt;
    // Pixel p of the old picture stands at fraction p / (width - 1) of its
    // axis; the same unit on the present axis gives its device pixel here.
    const double newWidth = m_wanted.width - 1;
    const double newHeight = m_wanted.height - 1;
    const double left = m_xAxis.fraction(key.x.low) * newWidth;
    const double scaleX = (m_xAxis.fraction(key.x.high) - m_xAxis.fraction(key.x.low)) * newWidth / (key.width - 1);
    const double top = (1 - m_yAxis.fraction(key.y.high)) * newHeight;
    const double scaleY = (m_yAxis.fraction(key.y.high) - m_yAxis.fraction(key.y.low)) * newHeight / (key.height - 1);
    // The edges of the old image, pixel centres kept on pixel centres.
    const QPointF from(left - 0.5 * scaleX + 0.5, top - 0.5 * scaleY + 0.5);
    const QPointF to(left + (key.width - 0.5) * scaleX + 0.5, top + (key.height - 0.5) * scaleY + 0.5);
    // A picture zoomed far out of or into the present one says nothing.
    constexpr double Far = 1e5;
    for (const double c : {from.x(), from.y(), to.x(), to.y()}) {
        if (!std::isfinite(c) || std::abs(c) > Far)
            return std::nullopt;
    }
    if (to.x() - from.x() < 1 || to.y() - from.y() < 1)
        return std::nullopt;
    return QRectF(toWidget(from), toWidget(to));
}

void PlotView::paintAxes(QPainter &painter) const
{
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    const int imageWidth = m_wanted.width;
    const int imageHeight = m_wanted.height;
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
