#pragma once

#include "partsearch.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace partanex {

class Catalogue;
class CatalogueWorker;

// The main window's search: the box edtHledat, the result list lstVysledky
// (shown while there is a query) and the line under it, lblVysledky.
// Searching runs on a worker thread with connections of its own, so typing
// never waits for it; the newest query wins and older answers are dropped.
class SearchPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPanel(Catalogue &catalogue, QWidget *parent = nullptr);
    ~SearchPanel() override;

    // The worker the search runs on; the add dialogs' similar-name notes use
    // it too.
    CatalogueWorker &worker() { return *m_worker; }

    // Searches for the box's text now (Enter in the box).
    void searchNow();
    // Empties the box and hides the list (Esc in the box).
    void clear();
    // Focuses the box with its text selected (Ctrl+F).
    void focusBox();
    // The catalogue has changed (this desk's write or another desk's): the
    // shown results are read again a moment later, the chosen one kept, so
    // that the list never offers a part that is gone or misses a new one.
    void catalogueChanged();

    // How long the box waits for the next keystroke before it searches.
    static constexpr int TypingPause = 120;
    // How long the results wait after a change before they are read again:
    // an import's many writes cost one search.
    static constexpr int ChangePause = 300;

signals:
    // A result was chosen (Enter or a double-click on it).
    void partChosen(const partanex::SearchHit &hit);
    // A search's answer is on screen (the list filled, or the failure said).
    void resultsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();
    void showResults(const QString &query, const SearchResults &results);
    void showCount(qsizetype total);
    void showFailure(const QString &message);
    void choose(QTreeWidgetItem *item);
    void setIndexed(bool indexed);

    Catalogue &m_catalogue;
    std::unique_ptr<CatalogueWorker> m_worker;
    // Counts what lies beyond the shown results on a connection of its own:
    // a count over a big catalogue can take a while, and the next search
    // must never wait for it.
    std::unique_ptr<CatalogueWorker> m_counter;
    QLineEdit *m_box = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_pause = nullptr;
    QTimer *m_changed = nullptr;
    QList<SearchHit> m_hits;
    QString m_boxTip;
};

} // namespace partanex
