#pragma once

#include "category.h"

#include <QDialog>

namespace partanex {

class Catalogue;
class CategoryTab;

// The add dialog of one category (frmPridejBT ... frmPridejTA), modeless.
class AddDialog final : public QDialog
{
    Q_OBJECT
public:
    AddDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

private:
    const Category &m_category;
    Catalogue &m_catalogue;
    CategoryTab &m_tab;
};

} // namespace partanex
