#include "changedialog.h"

namespace partanex {

ChangeDialog::ChangeDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent)
    : QDialog(parent), m_category(category), m_catalogue(catalogue), m_tab(tab)
{
    setObjectName(category.changeDialog.objectName);
    setWindowTitle(QStringLiteral("Změnit součástku"));
    setModal(false);
}

void ChangeDialog::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

} // namespace partanex
