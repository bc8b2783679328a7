#include "changedialog.h"

#include "catalogue.h"
#include "componentform.h"
#include "errorguard.h"
#include "statements.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace partanex {

namespace {

QString noPartMessage(const QString &name)
{
    return QStringLiteral("V katalogu není součástka s názvem „%1“. Nic nebylo změněno.").arg(name);
}

// Without a history record there is no one to name, so the message speaks of another program
// instead.
QString whoChanged(const std::optional<HistoryRecord> &latest)
{
    return latest ? latest->byWhom() : QStringLiteral("jiný program (bez záznamu v historii)");
}

// An empty list still gives a line of text, so the messages never show a gap where the differences
// belong.
QString lines(const QStringList &list)
{
    return list.isEmpty() ? QStringLiteral("(žádný údaj se neliší)") : list.join(QLatin1Char('\n'));
}

} // namespace

ChangeDialog::ChangeDialog(const Category &category, Catalogue &catalogue, QWidget *parent)
    : ComponentDialog(category, catalogue, form(category).changeDialog, QStringLiteral("Změnit součástku"),
                      QStringLiteral("Změnit"), parent)
{
    connect(m_form->saveButton(), &QPushButton::clicked, this, &ChangeDialog::saveClicked);
}

void ChangeDialog::openFor(const std::optional<QString> &selectedName)
{
    // The name has to be in place before showAndRaise(), because show() runs formShow through
    // showEvent. A visible dialog gets no such event, so a name stored then would linger until a
    // later opening.
    if (!isVisible())
        m_nameToLoad = selectedName;
    showAndRaise();
}

void ChangeDialog::formShow()
{
    m_loaded.reset();
    guarded(this, [this] {
        m_form->clearDescription();
        const std::optional<QString> name = std::exchange(m_nameToLoad, std::nullopt);
        if (!name)
            return;
        // One look-up per field, in screen order: a failure leaves the fields
        // loaded so far with their new contents. What they read together is
        // the row the dialog remembers. The look-ups go to the server
        // together (on PostgreSQL one exchange, where each alone is a round
        // trip), and each field is filled as its answer comes.
        const qsizetype columns = m_category.columns.size();
        QList<Catalogue::TableStatement> lookups;
        for (const Column &col : m_category.columns)
            lookups.append({&m_category, statements::fieldLookup(m_category, col.name, *name)});
        PartRow loaded(columns);
        std::vector<bool> answered(size_t(columns), false);
        qsizetype filled = 0;
        const auto fillTo = [&](qsizetype end) {
            for (; filled < end; ++filled)
                m_form->load(int(filled), loaded[filled]);
        };
        m_catalogue.eachRowOfEach(lookups, [&](qsizetype i, const QVariantList &values) {
            if (answered[size_t(i)])
                return;
            answered[size_t(i)] = true;
            loaded[i] = values.value(0);
            fillTo(i + 1);
        });
        fillTo(columns);
        if (answered[size_t(m_category.nameIndex())])
            m_loaded = loaded;
    });
    // A save of the loaded part will be a stale-save check: the server's
    // one-time work for it is done while the dialog opens, not at the click.
    if (m_loaded)
        m_catalogue.prepareChangeIf(m_category);
}

void ChangeDialog::saveClicked()
{
    guarded(this, [this] {
        if (const std::optional<QString> message = refusal()) {
            showRefusal(this, *message);
            return;
        }
        const QString name = m_form->name();
        // With a history the write goes through a comparison with the loaded row; without one, the
        // update below is unconditional.
        if (m_catalogue.hasHistory(m_category)) {
            saveRecorded(name);
            return;
        }
        // The row is the one named in the name box, which may have been
        // edited since the load. The dialog never renames, so a name that no
        // row bears changes nothing, and the user must hear that their edits
        // were not stored.
        if (m_catalogue.changePart(m_category, name, m_form->valuesWithoutName()) == 0)
            showRefusal(this, noPartMessage(name));
    });
}

void ChangeDialog::saveRecorded(const QString &name)
{
    const QVariantList values = m_form->valuesWithoutName();
    // Opened with nothing selected: the typed name says which part to
    // change, as it always did.
    if (!m_loaded) {
        if (m_catalogue.changePart(m_category, name, values) == 0)
            showRefusal(this, noPartMessage(name));
        return;
    }
    const QString loadedName = m_loaded->value(m_category.nameIndex()).toString();
    std::optional<PartRow> expected = m_loaded;
    if (name != loadedName) {
        // The name box now names another part: the user most likely meant
        // to rename the loaded one, and would overwrite that other part.
        const std::optional<PartRow> other = m_catalogue.partRow(m_category, name);
        if (!other) {
            showRefusal(this, noPartMessage(name));
            return;
        }
        if (!askAboutOtherPart(loadedName, *other, m_form->values()))
            return;
        expected = other;
    }
    for (;;) {
        const Catalogue::WriteOutcome outcome = m_catalogue.changePartIf(m_category, *expected, values);
        switch (outcome.status) {
        case Catalogue::WriteOutcome::Status::Done:
            m_loaded = outcome.row;
            return;
        case Catalogue::WriteOutcome::Status::Changed:
            switch (askAboutConflict(*expected, outcome)) {
            case ConflictAnswer::Overwrite:
                // Over exactly what the user was shown, and no later change.
                expected = outcome.row;
                continue;
            case ConflictAnswer::Reload:
                showRow(*outcome.row);
                m_loaded = outcome.row;
                return;
            case ConflictAnswer::Cancel:
                return;
            }
            return;
        case Catalogue::WriteOutcome::Status::Missing:
        case Catalogue::WriteOutcome::Status::NameTaken:
            sayMissing(expected->value(m_category.nameIndex()).toString(), outcome);
            return;
        }
    }
}

// The row must be in descriptor column order. Unlike formShow, this reads nothing from the
// catalogue, so the boxes show exactly the row that the question was about.
void ChangeDialog::showRow(const PartRow &row)
{
    for (int i = 0; i < m_category.columns.size(); ++i)
        m_form->load(i, row.value(i));
}

// The outcome must hold a row, since it is dereferenced for the list of differences; saveRecorded
// calls this for the Changed status only.
ChangeDialog::ConflictAnswer ChangeDialog::askAboutConflict(const PartRow &loaded, const Catalogue::WriteOutcome &outcome)
{
    const QString name = loaded.value(m_category.nameIndex()).toString();
    // All texts go in with a single arg() call. Chained calls would also replace a marker such as
    // %2 that happened to stand inside a part's name.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Součástka byla změněna"),
                    QStringLiteral("Součástku „%1“ mezitím změnil %2.\n\n"
                                   "Od chvíle, kdy jste ji načetli, se v katalogu změnilo (načteno → uloženo nyní):\n"
                                   "%3\n\n"
                                   "Přepsat: uloží hodnoty z tohoto okna přes tyto změny.\n"
                                   "Načíst znovu: načte do okna hodnoty uložené v katalogu.\n"
                                   "Zrušit: nic neuloží, okno zůstane, jak je.")
                        .arg(name, whoChanged(outcome.latest),
                             lines(history::differences(m_category, loaded, *outcome.row))),
                    QMessageBox::Save | QMessageBox::Retry | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ConflictBox"));
    // Names and values may contain characters such as <, which automatic detection could take for
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Přepsat"));
    box.button(QMessageBox::Retry)->setText(QStringLiteral("&Načíst znovu"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Zrušit"));
    // Enter, Escape and closing the box all mean Cancel, so overwriting takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return ConflictAnswer::Overwrite;
    case QMessageBox::Retry:
        return ConflictAnswer::Reload;
    default:
        return ConflictAnswer::Cancel;
    }
}

bool ChangeDialog::askAboutOtherPart(const QString &loadedName, const PartRow &other, const PartRow &written)
{
    // The name as stored, not as typed, because it tells the user which row would change.
    const QString name = other.value(m_category.nameIndex()).toString();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Změnit jinou součástku?"),
                    QStringLiteral("V poli „Název:“ je „%1“, ale načtena byla součástka „%2“. Uložením se součástka "
                                   "„%2“ nepřejmenuje: změní se součástka „%1“, která v katalogu už je, takto:\n"
                                   "%3\n\n"
                                   "Součástku přejmenujete tlačítkem „Přejmenovat“ v hlavním okně.\n"
                                   "Opravdu chcete změnit součástku „%1“?")
                        .arg(name, loadedName, lines(history::differences(m_category, other, written))),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("OtherPartBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ChangeDialog::sayMissing(const QString &name, const Catalogue::WriteOutcome &outcome)
{
    // A latest record without an after row is a deletion, whose author can be named. In other
    // cases the message leaves open whether the part was deleted or renamed.
    if (outcome.latest && !outcome.latest->after) {
        showRefusal(this, QStringLiteral("Součástku „%1“ mezitím smazal %2. Nic nebylo změněno.")
                              .arg(name, outcome.latest->byWhom()));
        return;
    }
    showRefusal(this, QStringLiteral("Součástka „%1“ už v katalogu není: mezitím ji smazal nebo přejmenoval jiný "
                                     "uživatel. Nic nebylo změněno.")
                          .arg(name));
}

} // namespace partanex
