#pragma once

#include "category.h"
#include "tablemapping.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;

namespace partanex {

// grdMapovani: for each of a category's columns a combo that chooses the
// table's column it takes its value from, or "(nezadáno)" (a flag also "ano
// u všech řádků"); a check box per table column to add its values to the
// description; and a combo per sub-type text the program does not
// recognise, choosing the selector item it stands for.
class MappingGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit MappingGrid(QWidget *parent = nullptr);

    // New controls for a category and a table's headers, showing `mapping`.
    void build(const Category &c, const QStringList &headers, const TableMapping &mapping);
    // The controls as the mapping they stand for.
    TableMapping mapping() const;
    // The sub-type texts to offer a combo for, in this order.
    void setSubTypeTexts(const QStringList &texts);
    const QStringList &subTypeTexts() const { return m_subTypeTexts; }

    // The texts of the combos' special items.
    static QString noneText() { return QStringLiteral("(nezadáno)"); }
    static QString alwaysText() { return QStringLiteral("ano u všech řádků"); }
    static QString skipText() { return QStringLiteral("(vynechat řádek)"); }
    static QString keepText() { return QStringLiteral("(zapsat beze změny)"); }

signals:
    // A choice changed; `sources` when one that decides the sub-type's text did.
    void changed(bool subTypeSources);

private:
    QComboBox *sourceCombo(const QString &name, bool flag);
    void select(QComboBox *combo, int source);
    void buildSubTypeValues();

    const Category *m_category = nullptr;
    QStringList m_headers;
    QGridLayout *m_grid = nullptr;
    QList<QComboBox *> m_columns;  // per descriptor column
    QComboBox *m_extra = nullptr;
    QList<QCheckBox *> m_description;  // per source column
    QList<int> m_ticked;               // the ticked sources, in the order they join the description
    QHash<int, QString> m_labels;      // labels a mapping file gave, by source
    QStringList m_assumedUnits;
    QStringList m_subTypeTexts;
    QHash<QString, QString> m_subTypeValues;  // the user's choices, kept across rebuilds
    QWidget *m_valuesBox = nullptr;
    bool m_building = false;
};

} // namespace partanex
