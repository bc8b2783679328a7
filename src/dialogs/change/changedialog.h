#pragma once

#include "category.h"

#include <QDialog>

namespace partanex {

class Catalogue;
class CategoryTab;

// The change dialog of one category (frmZmenitBT, Form2, frmZmenitOA, ...),
// modeless.
class ChangeDialog final : public QDialog
{
    Q_OBJECT
public:
    ChangeDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

private:
    const Category &m_category;
    Catalogue &m_catalogue;
    CategoryTab &m_tab;
};

} // namespace partanex
