#pragma once

#include "comparison.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class ProgressLine;

// frmPorovnani: the parts that "Porovnat" collected, one column each, one row
// per parameter and the description last, the best and the worst value of
// each parameter marked. One window for the whole program; it reads the
// parts' values whenever it is shown, when a part is added and after every
// write to their table (this program's, or another desk's commit through
// tableChanged()), so a part changed or deleted meanwhile shows what the
// table holds.
//
// The values are read off the GUI thread, on the worker of the windows that
// follow the lists (channel "compare"): the busy cursor at once, and a line
// that can cancel the read past a moment (pnlNacitani). A part not read yet
// shows "…"; one whose read failed a marked "?", with the reason on
// lblStavPorovnani; the next showing or change reads again.
class ComparisonWindow final : public QWidget
{
    Q_OBJECT
public:
    // The item data role that carries a value cell's Mark (as int).
    static constexpr int MarkRole = Qt::UserRole + 1;
    // What a cell shows while its part is being read, and after a read failed.
    static inline const QString UnreadText = QStringLiteral("…");
    static inline const QString FailedText = QStringLiteral("?");

    ComparisonWindow(Catalogue &catalogue, CatalogueWorker &reads, QWidget *parent = nullptr);
    ~ComparisonWindow() override;

    const Comparison &comparison() const { return m_comparison; }

    // btnPorovnatBT ...: adds the part and shows the window. A part of
    // another category asks first whether to start anew; the part already
    // there is only shown; a seventh part is refused.
    void addPart(const QString &categoryCode, const QString &name);
    // btnOdebrat1 ...: drops the part in that column (0-based).
    void removePart(int column);
    void showAndRaise();
    // Whether the parts' values are being read.
    bool isReading() const;

public slots:
    // `table` was written to (empty: some table): the parts are read again
    // if they are of that table and the window is shown.
    void tableChanged(const QString &table = {});

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool startAnewFor(const Category &c);
    // Reads the parts' values off the GUI thread, then shows them; what was
    // shown stays until they come.
    void refresh();
    void cancelReading();
    void rebuild();
    void showStatus(const QString &text);

    Catalogue &m_catalogue;
    CatalogueWorker &m_reads;
    Comparison m_comparison;
    QLabel *m_heading = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    ProgressLine *m_reading = nullptr;
    QString m_readError;
};

} // namespace partanex
