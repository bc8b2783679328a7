/*
 * Shows a TableMapping as editable widgets and reads it back. build() replaces the whole grid for
 * a category and a set of headers, setSubTypeTexts() renews only the block of unknown sub-type
 * texts, and mapping() gathers the current choices. Source combos carry the column index or a
 * special marker as item data, so captions never have to be parsed. While m_building is set,
 * changes made by the code do not emit changed(); its argument is true only for the combos that
 * choose where the sub-type is read.
 */
#include "mappinggrid.h"

#include "tableguess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace partanex {

namespace {

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QString columnCaption(const Column &c)
{
    return c.label() + QLatin1Char(':');
}

} // namespace

MappingGrid::MappingGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grdMapovani"));
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("grdMapovaniLayout"));
}

// The None entry must stay first, because select() falls back to index 0.
QComboBox *MappingGrid::sourceCombo(const QString &name, bool flag)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItem(noneText(), TableMapping::None);
    if (flag)
        combo->addItem(alwaysText(), TableMapping::Always);
    for (int i = 0; i < m_headers.size(); ++i) {
        // Two columns of one name are told apart by their position.
        const QString &h = m_headers[i];
        // The caption counts from 1 but the data from 0: the third column, if its name repeats,
        // shows "(sloupec 3)" and carries 2.
        combo->addItem(m_headers.count(h) > 1 ? QStringLiteral("%1 (sloupec %2)").arg(h).arg(i + 1) : h, i);
    }
    // Headers come from the table and can be long, so the width follows a fixed number of
    // characters, not the longest entry.
    combo->setMinimumContentsLength(18);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// A source the combo does not offer, such as an index beyond the present headers, shows as None.
void MappingGrid::select(QComboBox *combo, int source)
{
    const int index = combo->findData(source);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

void MappingGrid::build(const Category &c, const QStringList &headers, const TableMapping &mapping)
{
    m_building = true;
    // Only the address is kept, and mapping() and buildSubTypeValues() read it later, so the
    // category must outlive its use by this grid.
    m_category = &c;
    m_headers = headers;
    // These members point to widgets that the loop below deletes, so they are reset before new
    // ones are made.
    m_columns.clear();
    m_extra = nullptr;
    m_description.clear();
    m_ticked = mapping.descriptionParts;
    m_valuesBox = nullptr;
    m_labels.clear();
    m_assumedUnits = mapping.assumedUnits;
    m_subTypeValues = mapping.subTypeValues;
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted.
    // Deleting the values box also removes the combos inside it.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    int row = 0;
    m_grid->addWidget(caption(QStringLiteral("Sloupec katalogu ← sloupec tabulky")), row++, 0, 1, 2);
    for (int i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        QComboBox *combo = sourceCombo(QStringLiteral("cmbSloupec") + col.name, col.kind == ColumnKind::Flag);
        select(combo, mapping.source(i));
        auto *label = new QLabel(columnCaption(col));
        label->setBuddy(combo);
        m_grid->addWidget(label, row, 0);
        m_grid->addWidget(combo, row++, 1);
        // The combos are stored in the order of c.columns, because mapping() writes them back by
        // that index.
        m_columns.append(combo);
        const bool subType = col.kind == ColumnKind::SubType;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, subType] {
            if (!m_building)
                emit changed(subType);
        });
        // The second source is offered only beside the sub-type column. It has no Always entry,
        // since it exists to supply further text from the table.
        if (subType) {
            m_extra = sourceCombo(QStringLiteral("cmbSloupec") + col.name + QStringLiteral("2"), false);
            select(m_extra, mapping.subTypeExtra);
            auto *extraLabel = new QLabel(QStringLiteral("%1, další sloupec:").arg(col.title));
            extraLabel->setToolTip(QStringLiteral("Sloupec, jehož text se čte spolu s typem, například technologie "
                                                  "(MOSFET, JFET) vedle kanálu (N-Channel)."));
            extraLabel->setBuddy(m_extra);
            m_grid->addWidget(extraLabel, row, 0);
            m_grid->addWidget(m_extra, row++, 1);
            connect(m_extra, &QComboBox::currentIndexChanged, this, [this] {
                if (!m_building)
                    emit changed(true);
            });
        }
    }

    m_grid->addWidget(caption(QStringLiteral("Popis z dalších sloupců")), row++, 0, 1, 2);
    for (int i = 0; i < headers.size(); ++i) {
        const QString label = tableguess::descriptionLabel(headers[i]);
        auto *check = new QCheckBox(label == headers[i] ? headers[i] : QStringLiteral("%1 (%2)").arg(headers[i], label));
        check->setObjectName(QStringLiteral("chkPopis%1").arg(i + 1));
        // This is the place within the description, not the header index. Labels are looked up by
        // the same place, and a label list that is too short simply gives none.
        const qsizetype part = mapping.descriptionParts.indexOf(i);
        // The tick is set before toggled is connected, because m_ticked already holds the
        // mapping's order. If the handler ran here, parts 4, 1 would be appended again in header
        // order and end as 1, 4.
        check->setChecked(part >= 0);
        if (part >= 0 && !mapping.descriptionLabels.value(part).isEmpty())
            m_labels.insert(i, mapping.descriptionLabels[part]);
        m_grid->addWidget(check, row++, 0, 1, 2);
        m_description.append(check);
        // A ticked column joins the description after those ticked before.
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            m_ticked.removeAll(i);
            if (on)
                m_ticked.append(i);
            if (!m_building)
                emit changed(false);
        });
    }

    if (c.subTypeColumn()) {
        m_grid->addWidget(caption(QStringLiteral("Hodnoty typu, které program nezná")), row++, 0, 1, 2);
        m_valuesBox = new QWidget;
        m_valuesBox->setObjectName(QStringLiteral("grdHodnotyTypu"));
        // The layout installs itself on the box, where buildSubTypeValues() finds it and can clear
        // it without touching the main grid.
        new QGridLayout(m_valuesBox);
        m_grid->addWidget(m_valuesBox, row++, 0, 1, 2);
        buildSubTypeValues();
    }
    // The empty row after the last one takes the spare height, so the rows above stay together at
    // the top.
    m_grid->setRowStretch(row, 1);
    m_building = false;
}

void MappingGrid::setSubTypeTexts(const QStringList &texts)
{
    // Unchanged texts leave the combos in place, so one the user is working in is not replaced.
    if (texts == m_subTypeTexts)
        return;
    m_subTypeTexts = texts;
    // The earlier state is put back instead of plain false, so a call made while the grid is being
    // built would not let signals through too early.
    const bool building = m_building;
    m_building = true;
    buildSubTypeValues();
    m_building = building;
}

void MappingGrid::buildSubTypeValues()
{
    // Before the first build(), or for a category without a sub-type column, there is nothing to
    // fill. The texts are already stored and the next build() uses them.
    if (!m_valuesBox || !m_category)
        return;
    auto *grid = static_cast<QGridLayout *>(m_valuesBox->layout());
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The user's choices and the mapping's come first, so none is lost when
    // the file no longer holds its text.
    QStringList texts = m_subTypeTexts;
    for (auto it = m_subTypeValues.cbegin(); it != m_subTypeValues.cend(); ++it) {
        if (!texts.contains(it.key()))
            texts.append(it.key());
    }
    if (texts.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Všechny hodnoty typu program zná."));
        none->setObjectName(QStringLiteral("lblHodnotyTypu"));
        grid->addWidget(none, 0, 0, 1, 2);
        return;
    }
    // Only the first selector's items are offered, so a category with a sub-type column must have
    // at least one selector.
    const QStringList items = m_category->selectors.front().items;
    for (int i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i];
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cmbHodnotaTypu%1").arg(i + 1));
        combo->addItem(skipText(), TableMapping::skipRow());
        for (const QString &item : items)
            combo->addItem(item, item);
        combo->addItem(keepText(), TableMapping::keepText());
        // A text nobody has decided on starts as a skipped row.
        const int chosen = combo->findData(m_subTypeValues.value(text, TableMapping::skipRow()));
        combo->setCurrentIndex(chosen < 0 ? 0 : chosen);
        auto *label = new QLabel(QStringLiteral("„%1“:").arg(text));
        label->setBuddy(combo);
        label->setWordWrap(true);
        grid->addWidget(label, i, 0);
        grid->addWidget(combo, i, 1);
        // Connected after the initial choice is set, so filling the combo does not record a
        // decision. The text is captured by value because the list it comes from ends with this
        // function.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, text] {
            m_subTypeValues.insert(text, combo->currentData().toString());
            if (!m_building)
                emit changed(false);
        });
    }
}

TableMapping MappingGrid::mapping() const
{
    if (!m_category)
        return {};
    // The assignment by index below needs the empty mapping to have one source per column of the
    // category.
    TableMapping m = TableMapping::empty(*m_category);
    for (int i = 0; i < m_columns.size(); ++i)
        m.sources[i] = m_columns[i]->currentData().toInt();
    if (m_extra)
        m.subTypeExtra = m_extra->currentData().toInt();
    // Follows the order of ticking, not of the headers, and adds one label per part so both lists
    // stay parallel. A label in m_labels survives unticking and returns when the column is ticked
    // again.
    for (const int source : m_ticked) {
        m.descriptionParts.append(source);
        m.descriptionLabels.append(m_labels.value(source));
    }
    // Leaving a text out is what happens without a choice, so only the
    // choices that say more are kept.
    for (auto it = m_subTypeValues.cbegin(); it != m_subTypeValues.cend(); ++it) {
        if (it.value() != TableMapping::skipRow())
            m.subTypeValues.insert(it.key(), it.value());
    }
    // A list of another length does not fit this category's columns, so the empty mapping's own
    // list is kept then.
    if (m_assumedUnits.size() == m.assumedUnits.size())
        m.assumedUnits = m_assumedUnits;
    return m;
}

} // namespace partanex
