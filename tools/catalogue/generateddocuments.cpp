/*
 * Composes two kinds of PDF, a one-part datasheet and a category's help document, from the
 * category descriptor, its form description and the help texts. Both writers build a PdfDocument
 * from top to bottom in reading order and end with finish(). Tables are first gathered as pairs of
 * label and text by walking the descriptor's columns, so the documents follow the column order.
 * Number formatting and flag captions are kept in small functions apart from the drawing.
 */
#include "generateddocuments.h"

#include "categoryform.h"
#include "demodata.h"
#include "helptexts.h"
#include "pdfdocument.h"

#include <QLocale>

namespace partanex::cataloguetool {

namespace {

// Lists the titles of the group's columns that the part is marked with, in column order rather
// than in the order of the marks, and a dash when there are none.
QString flagCaptions(const Category &c, FlagGroup group, const QStringList &marks)
{
    QStringList captions;
    for (const Column &col : c.flagColumns(group)) {
        if (marks.contains(col.name))
            captions.append(col.title);
    }
    return captions.isEmpty() ? QStringLiteral("–") : captions.join(QStringLiteral(", "));
}

QString itemCaption(const Category &c, const Selector &s, const QString &item)
{
    // For a flag selector the items are column names, so the column's title is shown with the name
    // after it; other items are already readable as they stand.
    if (!s.isFlagSelector())
        return item;
    // An item with no column of that name gives null and is shown unchanged.
    const Column *flag = c.column(item);
    return flag ? QStringLiteral("%1 (sloupec %2)").arg(flag->title, item) : item;
}

} // namespace

QString valueText(double value, const QString &unit)
{
    // An exact comparison is enough, because the marker is a stored constant and not a computed
    // result.
    if (value == NotGivenValue)
        return QStringLiteral("neuvedeno");
    // Up to ten significant digits without padding zeros, with the Czech decimal comma: 1.5
    // becomes "1,5".
    const QString number = QLocale(QLocale::Czech).toString(value, 'g', 10);
    // A dash stands for a quantity without a unit and is not printed after the number.
    if (unit.isEmpty() || unit == QStringLiteral("-"))
        return number;
    // The no-break space keeps the number and its unit on the same line.
    return number + QChar(0x00A0) + unit;
}

void writeDatasheet(const QString &path, const Category &c, const DemoPart &part)
{
    PdfDocument pdf(path, part.name, QStringLiteral("Partanex – ukázkový katalog"));
    pdf.title(part.name);

    QString kind = form(c).helpMenuCaption;
    // In a category with a sub-type column the part's first mark is its sub-type. value(0) gives
    // an empty string when there are no marks.
    if (c.subTypeColumn())
        kind += QStringLiteral(", typ ") + part.marks.value(0);
    pdf.subtitle(QStringLiteral("Kategorie: ") + kind);

    pdf.heading(QStringLiteral("Parametry"));
    QList<QPair<QString, QString>> rows;
    // Counts number columns only, since part.numbers holds no entries for the others. If the list
    // is shorter than the columns, the default makes the remaining rows read as not given.
    qsizetype number = 0;
    for (const Column &col : c.columns) {
        if (col.kind != ColumnKind::Number)
            continue;
        const QString unit = col.unit;
        rows.append({QStringLiteral("%1 [%2]").arg(col.symbol(), unit),
                     valueText(part.numbers.value(number++, NotGivenValue), unit)});
    }
    if (const Column *sub = c.subTypeColumn())
        rows.append({sub->symbol(), part.marks.value(0)});
    // Depends on the category, not the part: a category with usage flags gets the row even if this
    // part has none set, and then it shows the dash.
    if (!c.flagColumns(FlagGroup::Usage).isEmpty())
        rows.append({QStringLiteral("Použití"), flagCaptions(c, FlagGroup::Usage, part.marks)});
    if (!c.flagColumns(FlagGroup::Supply).isEmpty())
        rows.append({QStringLiteral("Napájení"), flagCaptions(c, FlagGroup::Supply, part.marks)});
    pdf.table(rows);

    pdf.heading(QStringLiteral("Popis"));
    pdf.paragraph(part.description);

    pdf.note(QStringLiteral("Tento list je souhrn, který vygeneroval nástroj partanex-catalogue z údajů ukázkového "
                            "katalogu Partanex. Hodnoty odpovídají katalogovým listům výrobců; před návrhem zapojení "
                            "je vždy ověřte v úplném katalogovém listu. Údaj „neuvedeno“ je v katalogu uložen "
                            "jako -10."));
    pdf.finish();
}

QList<QPair<QString, QString>> helpParameterRows(const Category &c)
{
    // Each cell holds two lines: caption above unit on the left, meaning above the better
    // direction on the right.
    QList<QPair<QString, QString>> parameters;
    for (const Column &col : c.filterRows()) {
        parameters.append({CategoryForm::caption(col) + QStringLiteral("\n") + help::unitName(col.unit),
                           help::columnMeaning(c, col) + QStringLiteral("\n") + help::betterText(col)});
    }
    return parameters;
}

void writeHelp(const QString &path, const Category &c)
{
    const CategoryForm &look = form(c);
    PdfDocument pdf(path, QStringLiteral("Popis parametrů: ") + look.helpMenuCaption,
                    QStringLiteral("Partanex – nápověda: ") + look.helpMenuCaption);
    pdf.title(QStringLiteral("Popis parametrů: ") + look.helpMenuCaption);
    pdf.subtitle(QStringLiteral("Nápověda ke kartě „%1“ programu Partanex").arg(look.tabCaption));
    pdf.paragraph(help::intro(c));

    pdf.heading(QStringLiteral("Výběr podtypu"));
    pdf.paragraph(help::subTypes(c));
    // The index ties the descriptor's selector to its caption in the form, so both lists must have
    // the same order and the form's must not be shorter.
    for (qsizetype i = 0; i < c.selectors.size(); ++i) {
        const Selector &s = c.selectors[i];
        pdf.paragraph(QStringLiteral("Pole „%1“ nabízí:").arg(look.selectors.at(i).caption));
        for (const QString &item : s.items)
            pdf.bullet(itemCaption(c, s, item) + QStringLiteral(" – ") + help::itemMeaning(c, item));
        // value() yields an empty string if the initial index lies outside the items, where at()
        // would not allow it.
        pdf.paragraph(QStringLiteral("Po spuštění programu je zvoleno „%1“.").arg(s.items.value(s.initialIndex)));
    }

    pdf.heading(QStringLiteral("Parametry a jednotky"));
    pdf.paragraph(QStringLiteral("Každý číselný parametr má na kartě svůj řádek třídění; jednotka stojí v hranatých "
                                 "závorkách za názvem a v téže jednotce se hodnota zapisuje do katalogu."));
    pdf.table(helpParameterRows(c));

    pdf.heading(QStringLiteral("Další údaje součástky"));
    QList<QPair<QString, QString>> others;
    // Number columns are covered by the parameter table above, and flags are described by group
    // below, so only the remaining kinds get a row of their own here.
    for (const Column &col : c.columns) {
        if (col.kind == ColumnKind::Number || col.kind == ColumnKind::Flag)
            continue;
        others.append({col.symbol(), help::columnMeaning(c, col)});
    }
    for (const Selector &s : c.selectors) {
        if (!s.isFlagSelector())
            continue;
        QStringList captions;
        // Falls back to the raw item when no column has that name, as itemCaption does.
        for (const QString &item : s.items)
            captions.append(c.column(item) ? c.column(item)->title : item);
        others.append({s.label,
                       QStringLiteral("Příznaky „%1“ se u součástky zaškrtávají v dialozích Přidat a Změnit; v katalogu "
                                      "je uloženo „a“, když vlastnost platí, jinak mezera.")
                           .arg(captions.join(QStringLiteral("“, „")))});
    }
    pdf.table(others);

    pdf.heading(QStringLiteral("Jak funguje třídění"));
    pdf.bullet(QStringLiteral("Zaškrtněte políčko u řádku parametru, podle kterého chcete třídit, a do polí „Od:“ "
                              "a „Do:“ zadejte meze. Obě meze do rozsahu patří."));
    pdf.bullet(QStringLiteral("Zaškrtnout lze více řádků; součástka musí splnit všechny zaškrtnuté rozsahy a zároveň "
                              "patřit do podtypu zvoleného ve výběru nad seznamem."));
    // Gathers the symbols of the rows whose arrows step by 10. spinStep takes the row's position
    // within filterRows(), not within all columns.
    QStringList byTen;
    for (int row = 0; row < c.filterRows().size(); ++row) {
        const Column &col = c.filterRows()[row];
        if (look.spinStep(row) == 10)
            byTen.append(QStringLiteral("„%1“").arg(col.symbol()));
    }
    QString spinners = QStringLiteral("Šipky vedle polí nastavují celá čísla od 0 do 100");
    // With no such row the sentence says simply that the arrows step by 1; otherwise it names
    // those rows and gives 1 for the rest.
    spinners += byTen.isEmpty() ? QStringLiteral(" po 1. ")
                                : QStringLiteral(", u řádků %1 po 10, u ostatních po 1. ").arg(byTen.join(QStringLiteral(", ")));
    spinners += QStringLiteral("Jiné hodnoty, i desetinné s čárkou nebo tečkou, lze do pole napsat.");
    pdf.bullet(spinners);
    pdf.bullet(QStringLiteral("Tlačítko „Třídit“ nahradí seznam výsledkem; „Načíst“ vrátí celý seznam zvoleného "
                              "podtypu. Bez zaškrtnutého řádku třídění běžné součástky nevypíše."));
    pdf.bullet(QStringLiteral("Údaj, který u součástky není zadán, je uložen jako -10. Rozsah, který -10 zahrnuje, "
                              "takovou součástku najde, jinak ji třídění vynechá. Dialog Změnit ukáže -10 jako "
                              "prázdné pole."));

    pdf.heading(QStringLiteral("Náhrada a porovnání"));
    pdf.bullet(QStringLiteral("Tlačítko „Náhrada“ vyplní řádky třídění podle vybrané součástky a hned třídí: u parametru, "
                              "u kterého je lepší vyšší hodnota, od hodnoty součástky po největší hodnotu v katalogu, "
                              "u parametru s lepší nižší hodnotou od nejmenší hodnoty v katalogu po hodnotu součástky, "
                              "u ostatních v rozmezí „Tolerance %:“ kolem hodnoty. Řádky, jejichž hodnota u součástky "
                              "není zadána, zůstanou nezaškrtnuté. Seznam pak ukáže součástky zvoleného podtypu, které "
                              "mohou vybranou nahradit, i ji samu; meze lze upravit a stisknout „Třídit“ znovu."));
    pdf.bullet(QStringLiteral("Tlačítko „Porovnat“ přidá vybranou součástku do okna porovnání, nejvýše šest součástek "
                              "jedné kategorie vedle sebe. V každém řádku je nejlepší hodnota zvýrazněna tučně zeleně "
                              "a nejhorší červeně; hodnoty, které se liší nejvýše o 1 %, platí za stejné."));

    pdf.heading(QStringLiteral("Popis a datasheet"));
    // section() returns what follows "/Datasheety", so a folder piece "/Datasheety/X/" puts "/X/"
    // into the text, which then reads "Datasheety/X/<název>.pdf".
    pdf.paragraph(QStringLiteral("Je-li zaškrtnuto „Popis:“, zobrazí se po výběru názvu v seznamu popis součástky. "
                                 "Tlačítko „Datasheet“ otevře soubor „Datasheety%1<název>.pdf“ ve složce programu; "
                                 "soubor se musí jmenovat přesně jako součástka.")
                      .arg(look.datasheetFolder.section(QStringLiteral("/Datasheety"), 1)));
    pdf.finish();
}

} // namespace partanex::cataloguetool
