#pragma once

#include "catalogueworker.h"

#include <QObject>

#include <semaphore>

namespace partanex::test {

// Holds a worker's one thread until it goes away: what is posted meanwhile
// waits behind it, as behind a long read on a slow server.
class WorkerHold final
{
public:
    explicit WorkerHold(CatalogueWorker &worker) : m_worker(worker)
    {
        m_worker.post<int>(
            QStringLiteral("test:hold"), &m_context,
            [this](Catalogue &, const JobControl &) {
                m_started.release();
                m_release.acquire();
                return 0;
            },
            [](CatalogueWorker::Outcome<int>) {});
        m_started.acquire();
    }
    ~WorkerHold()
    {
        m_release.release();
        m_worker.cancel(QStringLiteral("test:hold"));
    }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

private:
    CatalogueWorker &m_worker;
    QObject m_context;
    std::binary_semaphore m_started{0};
    std::binary_semaphore m_release{0};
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
