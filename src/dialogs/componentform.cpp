/*
 * Builds the input form of one category from its column list and converts between its controls and
 * the values stored in the table. m_boxes and m_flags are as long as the column list and share its
 * indexes, so reading, checking, loading and clearing all walk the columns and reach a control by
 * its column's index. A save asks for the refusals first and reads the values afterwards, because
 * valueOf throws on a parameter box that cannot be read. A loaded sub-type that the combo does not
 * offer is carried along outside the controls.
 */
#include "componentform.h"

#include "descriptionmemo.h"
#include "errorguard.h"
#include "numberbox.h"
#include "numberreader.h"
#include "values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace partanex {

namespace {

// The button has no parent yet; adding it to the form's layout makes the form its owner.
QPushButton *makeButton(const QString &objectName, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(objectName);
    b->setMinimumSize(75, 25);
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(13);
    b->setFont(font);
    return b;
}

// A text bound as a value must be text, also when the box is empty: an
// empty QString would otherwise be bound as NULL.
QString boundText(const QString &text)
{
    // QLineEdit and the memo may return either a null or an empty string for no text; both become
    // an empty, non-null one here.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

ComponentForm::ComponentForm(const Category &category, const DialogDescriptor &dialog, const QString &saveCaption,
                             QWidget *parent)
    : QWidget(parent), m_category(category)
{
    const QString &code = category.code;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *fields = new QGridLayout;
    layout->addLayout(fields);
    const qsizetype columnCount = category.columns.size();
    // The null entries matter: clearFor tests m_boxes for them to skip columns that have no text
    // box.
    m_boxes.resize(columnCount, nullptr);
    m_flags.resize(columnCount, nullptr);

    // Counts text boxes, not columns, so flags or a description standing between them leave no gap
    // in the object names.
    int editNumber = 0;
    for (qsizetype i = 0; i < columnCount; ++i) {
        const Column &col = category.columns[i];
        if (col.kind != ColumnKind::Name && col.kind != ColumnKind::Number)
            continue;
        auto *box = new QLineEdit;
        box->setObjectName(QStringLiteral("Edit%1%2").arg(++editNumber).arg(code));
        box->setMinimumWidth(90);
        if (col.kind == ColumnKind::Number)
            showValueWhileTyping(box, col.unit, EmptyMeans::NotGiven);
        auto *label = new QLabel(CategoryForm::caption(col));
        label->setBuddy(box);
        // The row under the name box is the name's note, hidden unless a
        // dialog uses it.
        const int row = editNumber == 1 ? 0 : editNumber;
        fields->addWidget(label, row, 0);
        fields->addWidget(box, row, 1);
        m_boxes[i] = box;
        if (col.kind == ColumnKind::Name) {
            m_nameNote = new QLabel;
            m_nameNote->setWordWrap(true);
            m_nameNote->hide();
            fields->addWidget(m_nameNote, 1, 0, 1, 2);
        }
    }

    layout->addWidget(new QLabel(QStringLiteral("Popis:")));
    m_memo = new DescriptionMemo(DescriptionMaxLength);
    m_memo->setObjectName(QStringLiteral("Memo1") + code);
    // Tab moves on to the next control unless the category wants it as a character in the text.
    m_memo->setTabChangesFocus(!form(category).memoWantsTab);
    m_memo->setFixedHeight(96);
    layout->addWidget(m_memo);

    if (const Column *sub = category.subTypeColumn()) {
        // The combo's items come from the category's selector for the same column. Without such a
        // selector the combo stays empty.
        const Selector *selector = nullptr;
        for (const Selector &s : category.selectors) {
            if (s.column == sub->name)
                selector = &s;
        }
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(CategoryForm::caption(*sub));
        m_subType = new QComboBox;
        m_subType->setObjectName(dialog.comboName);
        if (selector)
            m_subType->addItems(selector->items);
        // In an empty combo this selects nothing and the index stays -1, in which case valueOf
        // falls back to m_unmatchedSubType.
        m_subType->setCurrentIndex(0);
        label->setBuddy(m_subType);
        row->addWidget(label);
        row->addWidget(m_subType, 1);
        layout->addLayout(row);
    }

    buildFlagGroup(layout, FlagGroup::Usage, QStringLiteral("GroupBox1"), QStringLiteral("Použití:"));
    buildFlagGroup(layout, FlagGroup::Supply, QStringLiteral("GroupBox2"), QStringLiteral("Napájení:"));

    layout->addStretch(1);
    m_save = makeButton(dialog.saveButtonName, saveCaption);
    // Enter in a box presses "Přidat" / "Změnit"; in the memo it is a line
    // break.
    m_save->setDefault(true);
    m_konec = makeButton(QStringLiteral("btnKonec") + code, QStringLiteral("Konec"));
    layout->addWidget(m_save, 0, Qt::AlignHCenter);
    layout->addWidget(m_konec, 0, Qt::AlignHCenter);
}

// Called once per group, and each call walks all columns. A group without columns gets no box at
// all.
void ComponentForm::buildFlagGroup(QBoxLayout *layout, FlagGroup group, const QString &objectName,
                                   const QString &caption)
{
    if (m_category.flagColumns(group).isEmpty())
        return;
    auto *box = new QGroupBox(caption);
    box->setObjectName(objectName);
    auto *inner = new QVBoxLayout(box);
    // The check boxes are numbered across both groups in column order.
    int number = 0;
    for (qsizetype i = 0; i < m_category.columns.size(); ++i) {
        const Column &col = m_category.columns[i];
        if (col.kind != ColumnKind::Flag)
            continue;
        // Counted before the group is tested, so flags of the other group use up numbers too. With
        // the flags Usage, Usage, Supply, the only check box of the supply group is CheckBox3.
        ++number;
        if (col.group != group)
            continue;
        auto *check = new QCheckBox(CategoryForm::caption(col));
        check->setObjectName(QStringLiteral("CheckBox%1").arg(number));
        inner->addWidget(check);
        // Only a pointer for look-up by column; the group box owns the check box through its
        // layout.
        m_flags[i] = check;
    }
    layout->addWidget(box);
}

QString ComponentForm::name() const
{
    return boundText(m_boxes[m_category.nameIndex()]->text());
}

// The counterpart of load(): gives the control's content in the form in which the column is bound.
QVariant ComponentForm::valueOf(int i) const
{
    const Column &col = m_category.columns[i];
    switch (col.kind) {
    case ColumnKind::Name:
        return boundText(m_boxes[i]->text());
    case ColumnKind::Number:
        if (const std::optional<double> value = parameterValue(m_boxes[i]->text(), col.unit))
            return *value;
        // The callers read the columns in order, as numberRefusal() does, so the first unreadable
        // box it finds is this one and the message fits.
        throw InputError(numberRefusal().value_or(QString()));
    case ColumnKind::Description:
        return boundText(m_memo->toPlainText());
    case ColumnKind::SubType:
        // An index of -1 means that no item is chosen, as after loading an unknown text, which is
        // then written back. As soon as the user picks an item, the kept text no longer counts.
        return boundText(m_subType->currentIndex() >= 0 ? m_subType->currentText() : m_unmatchedSubType);
    case ColumnKind::Flag:
        return flagValue(m_flags[i]->isChecked());
    }
    return {};
}

QVariantList ComponentForm::values() const
{
    QVariantList result;
    for (int i = 0; i < m_category.columns.size(); ++i)
        result.append(valueOf(i));
    return result;
}

// Every column after the name moves up one place, so a column's index does not find its value in
// this list.
QVariantList ComponentForm::valuesWithoutName() const
{
    QVariantList result;
    for (int i = 0; i < m_category.columns.size(); ++i) {
        if (m_category.columns[i].kind != ColumnKind::Name)
            result.append(valueOf(i));
    }
    return result;
}

std::optional<QString> ComponentForm::refusal(Check check) const
{
    // Also true for a group that has no columns, so a dialog may list the usage or supply check
    // only for a category with such flags; otherwise every input would be refused.
    auto noneTicked = [this](FlagGroup group) {
        for (qsizetype i = 0; i < m_category.columns.size(); ++i) {
            const Column &col = m_category.columns[i];
            if (col.kind == ColumnKind::Flag && col.group == group && m_flags[i]->isChecked())
                return false;
        }
        return true;
    };
    switch (check) {
    case Check::Name:
        // Only a box without any character is refused; a name of spaces is a name.
        if (name().isEmpty())
            return NameMissingMessage;
        break;
    case Check::Usage:
        if (noneTicked(FlagGroup::Usage))
            return UsageMissingMessage;
        break;
    case Check::Supply:
        if (noneTicked(FlagGroup::Supply))
            return SupplyMissingMessage;
        break;
    case Check::Duplicate:
        break;
    }
    return std::nullopt;
}

std::optional<QString> ComponentForm::numberRefusal() const
{
    for (qsizetype i = 0; i < m_category.columns.size(); ++i) {
        const Column &col = m_category.columns[i];
        // The test asks whether the optional holds a value, not what the value is, so a parameter
        // of 0 passes.
        if (col.kind != ColumnKind::Number || parameterValue(m_boxes[i]->text(), col.unit))
            continue;
        const QString text = m_boxes[i]->text();
        // An empty box is a value not given; spaces only look like one.
        if (text.trimmed().isEmpty())
            return QStringLiteral("V poli „%1“ jsou jen mezery a samé mezery nejsou hodnota. Chcete-li hodnotu "
                                  "nechat neuvedenou, smažte je a nechte pole prázdné; jinak zadejte číslo.\n%2")
                .arg(col.label(), numberHint(col.unit));
        // The typed text goes in together with the others in one arg() call, so an input such as
        // "5%2" appears in the message as typed.
        return QStringLiteral("Hodnota „%1“ v poli „%2“ není číslo. %3\n%4")
            .arg(text, col.label(), readNumber(text, col.unit).reason, numberHint(col.unit, EmptyBox::Allowed));
    }
    return std::nullopt;
}

// A missing value arrives as an invalid QVariant, whose toString() is empty. It therefore empties
// the name box and the memo instead of leaving the previous part's text there.
void ComponentForm::load(int i, const QVariant &stored)
{
    switch (m_category.columns[i].kind) {
    case ColumnKind::Name:
        m_boxes[i]->setText(stored.toString());
        break;
    case ColumnKind::Number:
        m_boxes[i]->setText(parameterBoxText(stored));
        break;
    case ColumnKind::Description:
        m_memo->setPlainText(stored.toString());
        break;
    case ColumnKind::SubType:
        setSubTypeText(stored.toString());
        break;
    case ColumnKind::Flag:
        m_flags[i]->setChecked(isFlagSet(stored.toString()));
        break;
    }
}

void ComponentForm::setSubTypeText(const QString &stored)
{
    // Letter case counts, so a stored text that differs from an item only in case is kept as it is
    // rather than replaced by the item's spelling at the next save.
    const int index = m_subType->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_subType->setCurrentIndex(index);
    // Reset on a match as well, so that an unknown sub-type of a part loaded earlier cannot end up
    // in this one.
    m_unmatchedSubType = index < 0 ? stored : QString();
}

void ComponentForm::clearDescription()
{
    m_memo->clear();
}

// Each part of the rule works on its own, so a rule with nothing set leaves the form untouched.
void ComponentForm::clearFor(const KonecRule &rule)
{
    for (qsizetype i = 0; i < m_category.columns.size(); ++i) {
        const Column &col = m_category.columns[i];
        // Covers the name and the parameters alike, since both have their boxes in m_boxes.
        if (rule.clearEdits && m_boxes[i])
            m_boxes[i]->clear();
        // The kind is tested before m_flags is used, because the entries of columns that are not
        // flags are null.
        if (rule.clearUsageFlags && col.kind == ColumnKind::Flag && col.group == FlagGroup::Usage)
            m_flags[i]->setChecked(false);
    }
    if (rule.clearMemo)
        clearDescription();
}

} // namespace partanex
