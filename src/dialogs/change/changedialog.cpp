#include "changedialog.h"

#include "catalogue.h"
#include "componentform.h"
#include "errorguard.h"
#include "statements.h"

#include <QPushButton>

#include <utility>

namespace partanex {

ChangeDialog::ChangeDialog(const Category &category, Catalogue &catalogue, QWidget *parent)
    : ComponentDialog(category, catalogue, form(category).changeDialog, QStringLiteral("Změnit součástku"),
                      QStringLiteral("Změnit"), parent)
{
    connect(m_form->saveButton(), &QPushButton::clicked, this, &ChangeDialog::saveClicked);
}

void ChangeDialog::openFor(const std::optional<QString> &selectedName)
{
    if (!isVisible())
        m_nameToLoad = selectedName;
    showAndRaise();
}

void ChangeDialog::formShow()
{
    guarded(this, [this] {
        m_form->clearDescription();
        const std::optional<QString> name = std::exchange(m_nameToLoad, std::nullopt);
        if (!name)
            return;
        // One look-up per field, in screen order: a failure leaves the fields
        // loaded so far with their new contents.
        for (int i = 0; i < m_category.columns.size(); ++i) {
            const Column &col = m_category.columns[i];
            const std::optional<QVariant> stored =
                m_catalogue.firstValue(m_category, statements::fieldLookup(m_category, col.name, *name));
            m_form->load(i, stored.value_or(QVariant()));
        }
    });
}

void ChangeDialog::saveClicked()
{
    guarded(this, [this] {
        if (const std::optional<QString> message = refusal()) {
            showRefusal(this, *message);
            return;
        }
        // The row is the one named in the name box, which may have been
        // edited since the load. The dialog never renames, so a name that no
        // row bears changes nothing, and the user must hear that their edits
        // were not stored.
        const QString name = m_form->name();
        if (m_catalogue.execute(m_category, statements::update(m_category, m_form->valuesWithoutName(), name)) == 0)
            showRefusal(this, QStringLiteral("V katalogu není součástka s názvem „%1“. Nic nebylo změněno.").arg(name));
    });
}

} // namespace partanex
