#pragma once

#include "componentdialog.h"

namespace partanex {

class CatalogueWorker;
class SimilarNameNote;

// The add dialog of one category (frmPridejBT ... frmPridejTA), modeless.
// It writes one new row per successful "Přidat"; whoever shows the list of
// the category refreshes it on partAdded.
class AddDialog final : public ComponentDialog
{
    Q_OBJECT
public:
    AddDialog(const Category &category, Catalogue &catalogue, QWidget *parent = nullptr);

    // The note under the name box asks this worker; without one it stays
    // empty.
    void setSimilarNameWorker(CatalogueWorker *worker);

    void formShow() override;  // FormShow: empties the description
    void addClicked();         // btnPridejBTClick ...

signals:
    // A part was stored: the category's list is to be refreshed, then the
    // main description emptied.
    void partAdded();
    // The input was refused (the refusal has been shown): the main
    // description is to be emptied all the same.
    void refused();

private:
    std::optional<QString> duplicateRefusal() const override;

    SimilarNameNote *m_similar = nullptr;
};

} // namespace partanex
