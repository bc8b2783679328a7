/*
 * Stores one new part from the shared form. A click runs the inherited refusal checks, which come
 * back to duplicateRefusal for the exact-name test, and only an input that passes is inserted. A
 * stored row is answered with partAdded, a refusal with its message and then refused; an exception
 * that leaves the guarded block emits neither signal.
 */
#include "adddialog.h"

#include "catalogue.h"
#include "componentform.h"
#include "errorguard.h"
#include "similarnamenote.h"
#include "statements.h"
#include "storeerror.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace partanex {

AddDialog::AddDialog(const Category &category, Catalogue &catalogue, QWidget *parent)
    : ComponentDialog(category, catalogue, form(category).addDialog, QStringLiteral("Nová součástka"),
                      QStringLiteral("Přidat"), parent)
{
    connect(m_form->saveButton(), &QPushButton::clicked, this, &AddDialog::addClicked);
    QLabel *note = m_form->nameNote();
    note->setObjectName(QStringLiteral("lblPodobna") + category.code);
    // Room for the longest note from the start, so that the dialog keeps its
    // size while the note comes and goes.
    note->setFixedHeight(3 * QFontMetrics(note->font()).lineSpacing());
    // Layouts leave hidden widgets out of sizeHint(), so the note must be visible before the size
    // is fixed again below. The base constructor fixed it while the note was still hidden.
    note->show();
    setFixedSize(sizeHint().expandedTo(form(category).addDialog.clientSize));
    m_similar = new SimilarNameNote(m_form->nameBox(), note, QStringLiteral("podobna-") + category.code, this);
}

void AddDialog::setSimilarNameWorker(CatalogueWorker *worker)
{
    m_similar->setWorker(worker);
}

void AddDialog::formShow()
{
    m_form->clearDescription();
}

std::optional<QString> AddDialog::duplicateRefusal() const
{
    const QString name = m_form->name();
    const std::optional<QVariant> stored = m_catalogue.firstValue(m_category, statements::storedName(m_category, name));
    const QString storedName = stored ? stored->toString() : QString();
    // Exact comparison, letter case included: "j310" is not "J310".
    if (storedName == name)
        return duplicateMessage(storedName);
    return std::nullopt;
}

void AddDialog::addClicked()
{
    guarded(this, [this] {
        std::optional<QString> refusalText = refusal();
        if (!refusalText) {
            try {
                m_catalogue.addPart(m_category, m_form->values());
            } catch (const StoreError &e) {
                // Only a name that is already taken becomes a refusal here; any other store error
                // goes on to guarded.
                if (e.kind() != StoreError::Kind::UniqueViolation)
                    throw;
                // Another program added the same name since the duplicate check.
                refusalText = QStringLiteral("Součástku %1 nelze přidat: v databázi už je součástka téhož názvu "
                                             "(mezitím ji mohl přidat jiný program). Nic nebylo zapsáno.")
                                  .arg(m_form->name());
            }
        }
        // A failed check and a lost race for the name both end here, so the user sees one message
        // either way.
        if (refusalText) {
            showRefusal(this, *refusalText);
            emit refused();
        } else {
            emit partAdded();
        }
    });
}

} // namespace partanex
