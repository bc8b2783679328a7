#include "adddialog.h"

namespace partanex {

AddDialog::AddDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent)
    : QDialog(parent), m_category(category), m_catalogue(catalogue), m_tab(tab)
{
    setObjectName(category.addDialog.objectName);
    setWindowTitle(QStringLiteral("Nová součástka"));
    setModal(false);
}

void AddDialog::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

} // namespace partanex
