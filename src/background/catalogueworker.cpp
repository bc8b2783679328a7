#include "catalogueworker.h"

#include "catalogue.h"
#include "cataloguechanges.h"

#include <QThread>

#include <algorithm>

namespace partanex {

void JobControl::progress(qint64 done, qint64 total, const QString &text) const
{
    if (m_progress)
        m_progress(done, total, text);
}

CatalogueWorker::CatalogueWorker(AliasConfig config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    m_thread = QThread::create([this] { loop(); });
    m_thread->setObjectName(QStringLiteral("CatalogueWorker"));
    m_thread->start();
}

CatalogueWorker::~CatalogueWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const std::shared_ptr<Task> &t : m_queue)
            t->cancelled->store(true);
        m_queue.clear();
    }
    for (const Latest &l : std::as_const(m_latest)) {
        if (l.cancelled)
            l.cancelled->store(true);
    }
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
}

void CatalogueWorker::enqueue(const QString &channel, QObject *context,
                              std::function<void(Catalogue &, const JobControl &)> run, std::function<void()> deliver,
                              std::function<void(qint64, qint64, const QString &)> progress)
{
    Latest &latest = m_latest[channel];
    if (latest.cancelled)
        latest.cancelled->store(true);
    const bool wasOpen = latest.open;
    latest.generation = ++m_generation;
    latest.cancelled = std::make_shared<std::atomic<bool>>(false);
    latest.open = true;

    auto task = std::make_shared<Task>();
    task->channel = channel;
    task->generation = latest.generation;
    task->cancelled = latest.cancelled;
    task->run = std::move(run);
    task->deliver = std::move(deliver);
    task->progress = std::move(progress);
    task->context = context;
    {
        std::lock_guard lock(m_mutex);
        // An outdated job that has not started never will.
        std::erase_if(m_queue, [&](const std::shared_ptr<Task> &t) { return t->channel == channel; });
        m_queue.push_back(task);
    }
    m_wake.notify_one();
    if (!wasOpen)
        emit busyChanged(channel, true);
}

void CatalogueWorker::cancel(const QString &channel)
{
    const auto it = m_latest.find(channel);
    if (it == m_latest.end() || !it->open)
        return;
    it->cancelled->store(true);
    // Anything still to come of the channel is outdated by this generation.
    it->generation = ++m_generation;
    it->open = false;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_queue, [&](const std::shared_ptr<Task> &t) { return t->channel == channel; });
    }
    emit busyChanged(channel, false);
}

bool CatalogueWorker::busy(const QString &channel) const
{
    return m_latest.value(channel).open;
}

bool CatalogueWorker::idle() const
{
    return std::none_of(m_latest.cbegin(), m_latest.cend(), [](const Latest &l) { return l.open; });
}

void CatalogueWorker::finished(const QString &channel, quint64 generation, bool ran, const std::function<void()> &deliver)
{
    const auto it = m_latest.find(channel);
    if (it == m_latest.end() || it->generation != generation)
        return;  // outdated: a newer job of the channel, or cancel()
    it->open = false;
    if (ran)
        deliver();
    emit busyChanged(channel, false);
}

void CatalogueWorker::loop()
{
    // The worker's catalogue lives and dies on this thread, as its
    // connections must.
    Catalogue catalogue(m_config);
    connect(&catalogue.changes(), &CatalogueChanges::written, this, &CatalogueWorker::written,
            Qt::DirectConnection);
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            task = m_queue.front();
            m_queue.pop_front();
        }
        if (task->cancelled->load())
            continue;

        JobControl control;
        control.m_cancelled = task->cancelled;
        if (task->progress) {
            // At most one report on its way to the context at a time, and it
            // shows the newest figures when it arrives: the GUI hears of every
            // step it has time for, and a fast job never floods it.
            struct Latest {
                std::mutex mutex;
                qint64 done = 0;
                qint64 total = 0;
                QString text;
                std::atomic<bool> inFlight = false;
            };
            auto latest = std::make_shared<Latest>();
            QPointer<QObject> context = task->context;
            std::function<void(qint64, qint64, const QString &)> report = task->progress;
            auto cancelled = task->cancelled;
            CatalogueWorker *self = this;
            control.m_progress = [self, latest, context, report, cancelled](qint64 done, qint64 total,
                                                                            const QString &text) {
                {
                    std::lock_guard lock(latest->mutex);
                    latest->done = done;
                    latest->total = total;
                    latest->text = text;
                }
                if (cancelled->load() || latest->inFlight.exchange(true))
                    return;
                // Posted to the worker, which outlives this thread: the
                // context may be going away on its own thread meanwhile, and
                // only there may it be asked whether it is still alive.
                QMetaObject::invokeMethod(
                    self,
                    [latest, report, cancelled, context] {
                        if (!context) {
                            latest->inFlight = false;
                            return;
                        }
                        qint64 d = 0;
                        qint64 t = 0;
                        QString x;
                        {
                            std::lock_guard lock(latest->mutex);
                            d = latest->done;
                            t = latest->total;
                            x = latest->text;
                            latest->inFlight = false;
                        }
                        if (!cancelled->load())
                            report(d, t, x);
                    },
                    Qt::QueuedConnection);
            };
        }

        bool ran = true;
        try {
            task->run(catalogue, control);
        } catch (const JobCancelled &) {
            ran = false;
        }
        if (task->cancelled->load())
            continue;
        // The worker is the receiver (it is destroyed only after this thread
        // has ended); whether the context still lives is asked on its own
        // thread, where it is destroyed.
        QMetaObject::invokeMethod(
            this,
            [this, task, ran] {
                if (task->context)
                    finished(task->channel, task->generation, ran, task->deliver);
            },
            Qt::QueuedConnection);
    }
}

} // namespace partanex
