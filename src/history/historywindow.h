#pragma once

#include "category.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace partanex {

class Catalogue;
class HistoryModel;

// frmHistorie<code>: the change history of a tab's table. tblHistorie<code>
// lists the records of one part (or of the whole table), newest first, one
// row per record: when, who, the operation, the part and the fields it
// changed, old → new. "Obnovit tuto verzi" (btnObnovit<code>) makes the
// chosen record's version current again, as a recorded change that refuses
// when another desk changed the part since the window read it.
// "Smazané součástky" (chkSmazane<code>) lists the deleted parts that no part
// replaces now, newest deletion first; "Obnovit" then brings the chosen one
// back as it was. Esc and Ctrl+W close the window.
class HistoryWindow final : public QWidget
{
    Q_OBJECT
public:
    HistoryWindow(const Category &category, Catalogue &catalogue, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    const Category &category() const { return m_category; }
    HistoryModel &model() { return *m_model; }
    QTableView *view() const { return m_view; }

    // The tab's "Historie": the part's records, or the table's when no name
    // is given; shows the window and brings it to the front.
    void openFor(const std::optional<QString> &name);
    // chkSmazane: the deleted parts, or back to what the window was opened for.
    void showDeleted(bool deleted);
    // btnObnovit: the selected row's version made current, or the selected
    // deleted part brought back.
    void restoreSelected();

signals:
    // A part was restored: `name` is its name now, `previousName` the name
    // it had before (empty when it did not exist).
    void partRestored(const QString &name, const QString &previousName);

private:
    void reload();
    void selectionChanged();

    const Category &m_category;
    Catalogue &m_catalogue;
    HistoryModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_title = nullptr;
    QCheckBox *m_deleted = nullptr;
    QPushButton *m_restore = nullptr;
    std::optional<QString> m_part;  // what the window was opened for
};

} // namespace partanex
