/*
 * Shows a note under a name box when the catalogue already holds a similar part. Each text change
 * reaches nameChanged(), which posts a search to the worker; the reply callback later fills the
 * label, or empties it when nothing was found or the search gave no value.
 */
#include "similarnamenote.h"

#include "catalogueworker.h"
#include "partsearch.h"

#include <QLabel>
#include <QLineEdit>

namespace partanex {

SimilarNameNote::SimilarNameNote(QLineEdit *box, QLabel *note, QString channel, QObject *parent)
    : QObject(parent), m_box(box), m_note(note), m_channel(std::move(channel))
{
    connect(m_box, &QLineEdit::textChanged, this, &SimilarNameNote::nameChanged);
}

void SimilarNameNote::setWorker(CatalogueWorker *worker)
{
    m_worker = worker;
}

QString SimilarNameNote::text(const QString &name, const QString &categoryTitle)
{
    return QStringLiteral("Podobná součástka už je v katalogu: %1 (%2)").arg(name, categoryTitle);
}

void SimilarNameNote::nameChanged(const QString &name)
{
    if (!m_worker)
        return;
    // Without a key there is nothing to compare. The channel is cancelled before the label is
    // cleared, since a pending reply could fill it again.
    if (searchtext::nameKey(name.trimmed()).isEmpty()) {
        m_worker->cancel(m_channel);
        m_note->clear();
        return;
    }
    // The job holds its own copy of the name, because it may run after this call has returned.
    m_worker->post<std::optional<SimilarPart>>(
        m_channel, this,
        [name](Catalogue &catalogue, const JobControl &control) {
            return similarPart(catalogue, name, [&control] { control.throwIfCancelled(); });
        },
        [this](CatalogueWorker::Outcome<std::optional<SimilarPart>> outcome) {
            // A note that cannot be worked out is no note; adding goes on.
            const std::optional<SimilarPart> found = outcome.value ? *outcome.value : std::nullopt;
            m_note->setText(found ? text(found->name, category(found->categoryCode).title) : QString());
        });
}

} // namespace partanex
