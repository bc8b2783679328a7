#pragma once

#include "aliases.h"
#include "error.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace partanex {

class Catalogue;

// A job's answer to a cancellation it noticed; the worker drops the job.
class JobCancelled final : public Error
{
public:
    JobCancelled() : Error(QStringLiteral("Akce byla zrušena.")) {}
};

// What a running job may ask: whether it is still wanted (a newer job of its
// channel, cancel() or the worker's end outdates it), and where to say how
// far it got.
class JobControl final
{
public:
    bool cancelled() const { return m_cancelled->load(std::memory_order_relaxed); }
    void throwIfCancelled() const
    {
        if (cancelled())
            throw JobCancelled();
    }
    // `done` of `total` units (-1: not known), and what is being done;
    // delivered to the job's context as soon as it has shown the report
    // before (it then gets the newest figures), never after the job's
    // outcome.
    void progress(qint64 done, qint64 total, const QString &text = {}) const;

private:
    friend class CatalogueWorker;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::function<void(qint64, qint64, const QString &)> m_progress;
};

// Reads and writes that may take longer than a frame at a million parts run
// here, off the GUI thread: one thread with a catalogue (and so connections)
// of its own, opened on first use, running one job at a time in the order
// posted. A job gets the worker's Catalogue and hands back plain values.
//
// Jobs are posted on channels ("plot", "sort", ...): posting a job outdates
// every job of its channel still queued or running. An outdated job is
// cancelled (it sees JobControl::cancelled()) and its outcome is never
// delivered, so a window never applies a result that a newer request has
// replaced. Outcomes run on the thread that made the worker, which must be
// the thread of their context objects, and not at all once the context is
// gone.
class CatalogueWorker final : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueWorker(AliasConfig config, QObject *parent = nullptr);
    // Cancels every job, waits for the running one to return, closes the
    // worker's connections.
    ~CatalogueWorker() override;

    template <typename Result>
    struct Outcome {
        std::optional<Result> value;  // set when the job returned
        QString error;                // the message of what it threw, when it did
        std::exception_ptr exception; // and what it threw, for a caller that asks by type
    };

    // Queues `job` on `channel`; `done` runs on the worker's (and
    // `context`'s) thread with the job's outcome unless the job was outdated
    // or cancelled meanwhile, and `progress` (optional) with the job's
    // progress.
    template <typename Result>
    void post(const QString &channel, QObject *context, std::function<Result(Catalogue &, const JobControl &)> job,
              std::function<void(Outcome<Result>)> done,
              std::function<void(qint64, qint64, const QString &)> progress = {})
    {
        auto result = std::make_shared<Outcome<Result>>();
        enqueue(
            channel, context,
            [job = std::move(job), result](Catalogue &catalogue, const JobControl &control) {
                try {
                    result->value.emplace(job(catalogue, control));
                } catch (const JobCancelled &) {
                    throw;
                } catch (...) {
                    result->exception = std::current_exception();
                    result->error = errorMessage(result->exception);
                }
            },
            [done = std::move(done), result] { done(std::move(*result)); }, std::move(progress));
    }

    // Outdates every job of the channel: none of them delivers anything.
    void cancel(const QString &channel);
    // Whether a job of the channel is queued or running and still wanted.
    bool busy(const QString &channel) const;
    // Whether no job of any channel is.
    bool idle() const;

signals:
    // A channel's first job was posted, or its last one ended.
    void busyChanged(const QString &channel, bool busy);
    // A job of this worker has written to `table` (an import, say); sent
    // from the worker's thread, so receivers get it through their event loop.
    void written(const QString &table);

private:
    struct Task {
        QString channel;
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void(Catalogue &, const JobControl &)> run;
        std::function<void()> deliver;
        std::function<void(qint64, qint64, const QString &)> progress;
        QPointer<QObject> context;
    };

    void enqueue(const QString &channel, QObject *context, std::function<void(Catalogue &, const JobControl &)> run,
                 std::function<void()> deliver, std::function<void(qint64, qint64, const QString &)> progress);
    void loop();
    // On the posting thread: delivers a finished task unless it is outdated.
    void finished(const QString &channel, quint64 generation, bool ran, const std::function<void()> &deliver);

    const AliasConfig m_config;
    QThread *m_thread = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Task>> m_queue;
    bool m_stopping = false;

    // The posting thread's own view: the newest generation per channel and
    // the flag of its job.
    struct Latest {
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
        bool open = false;  // posted and not yet finished
    };
    QHash<QString, Latest> m_latest;
    quint64 m_generation = 0;
};

} // namespace partanex
