#pragma once

#include "category.h"
#include "categoryform.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace partanex {

class DescriptionMemo;

// The form shared by the add and change dialogs, built from the category
// descriptor: the name box Edit1<code>, the parameter boxes Edit2<code>
// onward, the description memo Memo1<code>, the sub-type combo or the flag
// check boxes CheckBox1... in GroupBox1 "Použití:" and GroupBox2
// "Napájení:", and the save and "Konec" buttons. It reads and writes the
// controls' values; what to do with them is the dialog's business.
class ComponentForm final : public QWidget
{
    Q_OBJECT
public:
    // `dialog` names the sub-type combo and the save button, captioned
    // `saveCaption` ("Přidat" / "Změnit").
    ComponentForm(const Category &category, const DialogDescriptor &dialog, const QString &saveCaption,
                  QWidget *parent = nullptr);

    const Category &category() const { return m_category; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *konecButton() const { return m_konec; }

    // The name box's text exactly as typed.
    QString name() const;
    QLineEdit *nameBox() const { return m_boxes[m_category.nameIndex()]; }
    // A line under the name box, hidden until a dialog shows something there.
    QLabel *nameNote() const { return m_nameNote; }

    // Every column's value in the descriptor's order, ready to be bound: the
    // name and the description as text, each parameter as a number (-10 for an
    // empty box), the sub-type as its item's text, each flag as "a" or " ".
    // Throws InputError when a parameter box holds no number: ask
    // numberRefusal() first.
    QVariantList values() const;
    // The same without the name, as an update assigns them.
    QVariantList valuesWithoutName() const;

    // The refusal message of a check that the input fails, if it does. The
    // duplicate check needs the table and is left to the add dialog.
    std::optional<QString> refusal(Check check) const;
    // The refusal of the first parameter box, in screen order, that holds no
    // number.
    std::optional<QString> numberRefusal() const;

    // Shows a stored value of the column at `columnIndex` in its control:
    // -10 and a missing value as an empty box, "a" alone as ticked, the
    // sub-type as the combo item of the same text (or no item).
    void load(int columnIndex, const QVariant &stored);

    void clearDescription();
    // Empties what a "Konec" rule empties; the sub-type combo and the supply
    // flags are never touched.
    void clearFor(const KonecRule &rule);

private:
    void buildFlagGroup(QBoxLayout *layout, FlagGroup group, const QString &objectName,
                        const QString &caption);
    QVariant valueOf(int columnIndex) const;
    void setSubTypeText(const QString &stored);

    const Category &m_category;
    // One control per column, at the column's index; the others are null.
    QList<QLineEdit *> m_boxes;
    QList<QCheckBox *> m_flags;
    DescriptionMemo *m_memo = nullptr;
    QComboBox *m_subType = nullptr;
    QLabel *m_nameNote = nullptr;
    // A loaded sub-type that is none of the combo's items: kept so that a save
    // that leaves the combo alone does not overwrite it.
    QString m_unmatchedSubType;
    QPushButton *m_save = nullptr;
    QPushButton *m_konec = nullptr;
};

inline const QString UsageMissingMessage = QStringLiteral("Nevybrali jste žádnou kategorii použití.");
inline const QString SupplyMissingMessage = QStringLiteral("Nevybrali jste typ napájení.");

} // namespace partanex
