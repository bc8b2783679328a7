#pragma once

#include "category.h"
#include "categoryform.h"
#include "componentform.h"

#include <QDialog>

namespace partanex {

class Catalogue;

// What the add and change dialogs share: a modeless window over one
// category's form, shown by the main window's button, which loads or resets
// itself (formShow) only when it goes from hidden to visible, and a "Konec"
// that hides it and empties what the category's rule says. A dialog knows
// nothing of the main window: it gets what it needs as data and says what
// happened with signals.
class ComponentDialog : public QDialog
{
    Q_OBJECT
public:
    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

    virtual void formShow() = 0;  // FormShow
    void konecClicked();          // btnKonecBTClick ...

protected:
    // `dialog` is the category's add or change dialog; `title` and
    // `saveCaption` are the family's.
    ComponentDialog(const Category &category, Catalogue &catalogue, const DialogDescriptor &dialog, const QString &title,
                    const QString &saveCaption, QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // The first refusal of the form's input: a read-only catalogue, the
    // dialog's checks in their order, then the parameter boxes; nothing when
    // the input may be stored.
    std::optional<QString> refusal() const;
    // The duplicate check, for the dialogs that make it.
    virtual std::optional<QString> duplicateRefusal() const { return std::nullopt; }

    const Category &m_category;
    const DialogDescriptor &m_dialog;
    Catalogue &m_catalogue;
    ComponentForm *m_form = nullptr;
};

} // namespace partanex
