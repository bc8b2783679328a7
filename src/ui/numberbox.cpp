/*
 * Keeps the tooltip of a number box in step with its text, showing the value that readNumber gets
 * from it or the reason it is refused.
 */
#include "numberbox.h"

#include "numberreader.h"

#include <QLineEdit>

namespace partanex {

namespace {

QString valueTip(const QString &text, const QString &unit, EmptyMeans empty)
{
    if (text.isEmpty())
        return empty == EmptyMeans::NotGiven ? QStringLiteral("Prázdné pole: hodnota neuvedena (uloží se -10).")
                                             : QString();
    // Only where empty means "not given"; in a filter, blanks go on to readNumber.
    if (empty == EmptyMeans::NotGiven && text.trimmed().isEmpty())
        return QStringLiteral("Samé mezery nejsou hodnota: pro neuvedenou hodnotu nechte pole prázdné.");
    const NumberReading reading = readNumber(text, unit);
    return reading.accepted() ? numberPreviewText(*reading.value, unit) : reading.reason;
}

} // namespace

void showValueWhileTyping(QLineEdit *box, const QString &unit, EmptyMeans empty)
{
    const auto update = [box, unit, empty](const QString &text) { box->setToolTip(valueTip(text, unit, empty)); };
    // With the box as context, the connection ends when the box is destroyed.
    QObject::connect(box, &QLineEdit::textChanged, box, update);
    // textChanged reports only later changes, so the present text is handled here.
    update(box->text());
}

} // namespace partanex
