#include "adddialog.h"

#include "catalogue.h"
#include "categorytab.h"
#include "componentform.h"
#include "errorguard.h"
#include "statements.h"
#include "storeerror.h"

#include <QPushButton>

namespace partanex {

AddDialog::AddDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent)
    : ComponentDialog(category, catalogue, tab, category.addDialog.objectName, QStringLiteral("Nová součástka"),
                      {category.addDialog.comboName, QStringLiteral("btnPridej") + category.code,
                       QStringLiteral("Přidat")},
                      category.addDialog.konec, category.addDialog.clientSize, parent)
{
    connect(m_form->saveButton(), &QPushButton::clicked, this, &AddDialog::addClicked);
}

void AddDialog::formShow()
{
    m_form->clearDescription();
}

std::optional<QString> AddDialog::refusal() const
{
    for (const Check check : m_category.addDialog.checks) {
        if (check != Check::Duplicate) {
            if (std::optional<QString> message = m_form->refusal(check))
                return message;
            continue;
        }
        const QString name = m_form->name();
        const std::optional<QVariant> stored =
            m_catalogue.firstValue(m_category, statements::storedName(m_category, name));
        const QString storedName = stored ? stored->toString() : QString();
        // Exact comparison, letter case included: "j310" is not "J310".
        if (storedName == name)
            return duplicateMessage(storedName);
    }
    return std::nullopt;
}

void AddDialog::addClicked()
{
    guarded(this, [this] {
        std::optional<QString> refused;
        QVariantList values;
        try {
            values = m_form->values();
        } catch (const InputError &e) {
            refused = e.message();
        }
        if (!refused)
            refused = refusal();
        if (!refused) {
            try {
                m_catalogue.execute(m_category, statements::insert(m_category, values));
            } catch (const StoreError &e) {
                if (e.kind() != StoreError::Kind::UniqueViolation)
                    throw;
                // Another program added the same name since the duplicate check.
                refused = QStringLiteral("Součástku %1 nelze přidat: v databázi už je součástka téhož názvu "
                                         "(mezitím ji mohl přidat jiný program). Nic nebylo zapsáno.")
                              .arg(m_form->name());
            }
        }
        if (refused) {
            showRefusal(this, *refused);
        } else {
            m_tab.refreshList();
        }
        m_tab.clearMemo();
    });
}

} // namespace partanex
