#pragma once

#include "catalogueworker.h"

#include <QObject>

#include <memory>
#include <semaphore>

namespace partanex::test {

// Holds a worker's one thread until it goes away: what is posted meanwhile
// waits behind it, as behind a long read on a slow server.
class WorkerHold final
{
public:
    explicit WorkerHold(CatalogueWorker &worker) : m_worker(worker)
    {
        // The job holds the semaphores too: the thread may still be leaving
        // acquire() when this object is gone.
        m_worker.post<int>(
            QStringLiteral("test:hold"), &m_context,
            [state = m_state](Catalogue &, const JobControl &) {
                state->started.release();
                state->release.acquire();
                return 0;
            },
            [](CatalogueWorker::Outcome<int>) {});
        m_state->started.acquire();
    }
    ~WorkerHold()
    {
        m_state->release.release();
        m_worker.cancel(QStringLiteral("test:hold"));
    }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

private:
    struct State {
        std::binary_semaphore started{0};
        std::binary_semaphore release{0};
    };
    CatalogueWorker &m_worker;
    QObject m_context;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The letter after a single "&" of a caption, lower-cased; none for "&&".
inline QChar mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

} // namespace partanex::test
