/*
 * Turns a column mapping into text a user can edit and reads it back against the headers of the
 * table at hand. Writing names sources by header where that is unambiguous and by position
 * elsewhere. Reading goes through MappingReader, which first gathers the entries by section and
 * resolves them once the category is settled, because column names mean nothing without it. A
 * malformed line or a missing, unknown or conflicting category throws TransferError, while other
 * entries it cannot place become warnings. Load and save wrap this in UTF-8 files, and a digest of
 * the headers gives a remembered mapping its file name.
 */
#include "tablemapping.h"

#include "tableguess.h"
#include "transfererror.h"
#include "transferfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace partanex {

namespace {

// The reader lower-cases what stands in the brackets before comparing, so these names must stay
// lower case. The writer spells its section lines out itself; a name changed here has to change
// there too.
const QString TableSection = QStringLiteral("table");
const QString ColumnsSection = QStringLiteral("columns");
const QString DescriptionSection = QStringLiteral("description");
const QString SubTypesSection = QStringLiteral("subtypes");
const QString UnitsSection = QStringLiteral("units");
// Compared exactly, letter case included: "Always" would be looked up as a header.
const QString AlwaysWord = QStringLiteral("always");
// Follows the sub-type column's name on the line that gives its second source, so that both lines
// can stand in the same section.
const QString ExtraMark = QStringLiteral("+");
// A description part labelled as its header says.
const QString OwnLabel = QStringLiteral("*");

// Whether a text can stand as a key: it must not read as a section, a
// comment or a second "=".
bool isWritableKey(const QString &key)
{
    // The last condition refuses spaces at the ends, doubled spaces and line breaks, which
    // trimming and splitting into lines would not give back as they were.
    return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('['))
           && !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('#')) && key == key.simplified();
}

// A header as compared when it is not found exactly: letters and digits
// only, lower case, no accents.
QString looseKey(const QString &header)
{
    // Decomposing splits "ř" into "r" and a combining mark, and the loop then drops the mark:
    // "Příkon [W]" becomes "prikonw". A header of punctuation alone gives an empty key.
    const QString decomposed = header.normalized(QString::NormalizationForm_D).toLower();
    QString key;
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber() && c.category() != QChar::Mark_NonSpacing)
            key += c;
    }
    return key;
}

// How the file names a source: its header, or "#n" where the header is not
// unique or could be read as something else.
QString sourceName(int source, const QStringList &headers)
{
    // Tested before the range check, which would otherwise turn it into an empty name and lose the
    // setting.
    if (source == TableMapping::Always)
        return AlwaysWord;
    // An empty name is how the file says that a column has no source; the reader takes it back
    // without a warning.
    if (source < 0 || source >= headers.size())
        return {};
    const QString &h = headers[source];
    // A repeated header would be read back as its first occurrence, and one that is "always" or
    // begins with "#" could be taken for the word or a position.
    const bool plain = headers.count(h) == 1 && !h.startsWith(QLatin1Char('#')) && h != AlwaysWord && !h.isEmpty()
                       && !h.startsWith(QLatin1Char(';')) && !h.startsWith(QLatin1Char('['));
    // Positions count from one in the file and from zero in the mapping: source 2 is written "#3",
    // and sourceOf() turns that back into 2.
    return plain ? h : QStringLiteral("#%1").arg(source + 1);
}

// Both UTF-16 forms are spelt with their byte order, so that encodingOf() can tell them apart.
QString encodingWord(tablefile::Encoding e)
{
    switch (e) {
    case tablefile::Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case tablefile::Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    default:
        return tablefile::encodingName(e);
    }
}

// Accepts several common spellings; nothing comes back for an unknown word, and the caller warns.
std::optional<tablefile::Encoding> encodingOf(const QString &word)
{
    // Spaces go as well as letter case, so "UTF-8 s BOM" is compared as "utf-8sbom".
    const QString w = word.trimmed().toLower().remove(QLatin1Char(' '));
    using E = tablefile::Encoding;
    if (w == QLatin1String("utf-8") || w == QLatin1String("utf8") || w == QLatin1String("utf-8sbom"))
        return E::Utf8;
    if (w == QLatin1String("windows-1250") || w == QLatin1String("cp1250") || w == QLatin1String("1250"))
        return E::Windows1250;
    if (w == QLatin1String("iso-8859-2") || w == QLatin1String("latin2") || w == QLatin1String("28592"))
        return E::Iso88592;
    // UTF-16 without a byte order is taken as little-endian.
    if (w == QLatin1String("utf-16le") || w == QLatin1String("utf-16"))
        return E::Utf16LE;
    if (w == QLatin1String("utf-16be"))
        return E::Utf16BE;
    return std::nullopt;
}

// Reads one text and is then spent, since the entries and warnings pile up in its fields. The
// category may be null at the start; the text must then name it.
class MappingReader final
{
public:
    MappingReader(const QStringList &headers, const Category *category) : m_headers(headers), m_category(category) {}

    MappingFile run(const QString &text)
    {
        QString section;
        // Held back until the whole text is read, because [table] may stand after [columns] and
        // the category decides which columns exist.
        QList<std::pair<QString, QString>> columns;
        int lineNumber = 0;
        for (const QString &raw : text.split(QLatin1Char('\n'))) {
            // Blank and comment lines count too, so that the number in a message is the one an
            // editor shows.
            ++lineNumber;
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2).trimmed().toLower();
                continue;
            }
            // A sub-type text may hold "=", an item never does.
            const qsizetype eq = section == SubTypesSection ? line.lastIndexOf(QLatin1Char('='))
                                                            : line.indexOf(QLatin1Char('='));
            // Catches both a line without "=" (-1) and one with nothing before it (0).
            if (eq <= 0)
                throw TransferError(QStringLiteral("Mapování, řádek %1: „%2“ není zápis „klíč = hodnota“.")
                                        .arg(lineNumber)
                                        .arg(line));
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (section == TableSection)
                tableKey(key, value);
            else if (section == ColumnsSection)
                columns.append({key, value});
            else if (section == DescriptionSection)
                m_description.append({key, value});
            else if (section == SubTypesSection)
                m_subTypes.append({key, value});
            else if (section == UnitsSection)
                m_units.append({key, value});
            else
                m_file.warnings.append(QStringLiteral("Oddíl „%1“ mapování nezná; řádek %2 se nepoužije.")
                                           .arg(section)
                                           .arg(lineNumber));
        }
        if (!m_category)
            throw TransferError(QStringLiteral("Mapování neudává kategorii (oddíl [table], klíč category)."));
        // Has to come before the entries are resolved: it sizes the lists that columnKey() and
        // units() assign into by index.
        m_file.mapping = TableMapping::empty(*m_category);
        for (const auto &[key, value] : std::as_const(columns))
            columnKey(key, value);
        for (const auto &[label, value] : std::as_const(m_description)) {
            const int source = sourceOf(value, label);
            // Covers an empty or unmatched source and "always" alike: none of them has a header or
            // a field to describe.
            if (source < 0)
                continue;
            // The header's own label is kept as no label of its own, so that
            // it follows the header.
            const bool own = label == OwnLabel || label == tableguess::descriptionLabel(m_headers.value(source));
            // Parts and labels are parallel lists, so each part gets a label entry even when that
            // is empty. The order of the lines becomes the order of the description.
            m_file.mapping.descriptionParts.append(source);
            m_file.mapping.descriptionLabels.append(own ? QString() : label);
        }
        subTypes();
        units();
        return m_file;
    }

private:
    // Acts at once, while the lines are still being read, unlike the handling of the other
    // sections.
    void tableKey(const QString &key, const QString &value)
    {
        if (key == QLatin1String("category")) {
            const Category *named = nullptr;
            for (const Category &c : categories()) {
                if (c.code.compare(value, Qt::CaseInsensitive) == 0 || c.table.compare(value, Qt::CaseInsensitive) == 0)
                    named = &c;
            }
            if (!named)
                throw TransferError(QStringLiteral("Mapování udává neznámou kategorii „%1“.").arg(value));
            // Guards the category the caller asked for, and equally a second category line that
            // contradicts the first.
            if (m_category && named != m_category)
                throw TransferError(QStringLiteral("Mapování je pro kategorii %1, ne pro %2.").arg(named->code, m_category->code));
            m_category = named;
        } else if (key == QLatin1String("encoding")) {
            m_file.encoding = encodingOf(value);
            if (!m_file.encoding)
                m_file.warnings.append(QStringLiteral("Kódování „%1“ mapování nezná; použije se zjištěné.").arg(value));
        } else if (key == QLatin1String("separator")) {
            // The tab needs a word because the value has been trimmed, which would leave nothing
            // of the character itself.
            if (value.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
                m_file.separator = QLatin1Char('\t');
            else if (value.size() == 1 && tablefile::separators().contains(value[0]))
                m_file.separator = value[0];
            else
                m_file.warnings.append(QStringLiteral("Oddělovač „%1“ mapování nezná; použije se zjištěný.").arg(value));
        } else {
            m_file.warnings.append(QStringLiteral("Klíč „%1“ v oddílu [table] mapování nezná.").arg(key));
        }
    }

    // Tries the readings from the strictest to the loosest: the reserved word, a position, the
    // exact header, then the loose key. The first match wins, so among equal headers only a
    // position reaches the later ones.
    int sourceOf(const QString &value, const QString &forWhat)
    {
        if (value.isEmpty())
            return TableMapping::None;
        if (value == AlwaysWord)
            return TableMapping::Always;
        if (value.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int n = value.mid(1).toInt(&ok);
            // A number out of range is not refused here but goes on as a possible header: in a
            // table of five columns "#7" can still match a header of that text.
            if (ok && n >= 1 && n <= m_headers.size())
                return n - 1;
        }
        if (const qsizetype exact = m_headers.indexOf(value); exact >= 0)
            return int(exact);
        // Lets a mapping survive small changes of wording: "Ic (mA)" finds "IC [mA]", as both give
        // "icma".
        const QString key = looseKey(value);
        for (qsizetype i = 0; i < m_headers.size(); ++i) {
            // Without the test for an empty key, a value of punctuation alone would match the
            // first header that has no letters or digits either.
            if (!key.isEmpty() && looseKey(m_headers[i]) == key)
                return int(i);
        }
        m_file.warnings.append(QStringLiteral("Sloupec „%1“ (pro %2) v tabulce není.").arg(value, forWhat));
        return TableMapping::None;
    }

    void columnKey(QString key, const QString &value)
    {
        const bool extra = key.endsWith(ExtraMark);
        if (extra)
            key.chop(ExtraMark.size());
        // Trimmed again because cutting off the mark can leave a space, as in "name +".
        const Column *column = m_category->column(key.trimmed());
        if (!column || (extra && column->kind != ColumnKind::SubType)) {
            m_file.warnings.append(QStringLiteral("Kategorie %1 nemá sloupec „%2“.").arg(m_category->code, key));
            return;
        }
        int source = sourceOf(value, column->name);
        // Only a flag can hold without a field to read; elsewhere the entry falls back to no
        // source, with a warning.
        if (source == TableMapping::Always && column->kind != ColumnKind::Flag) {
            m_file.warnings.append(
                QStringLiteral("„%1“ platí jen pro příznaky, ne pro sloupec %2.").arg(AlwaysWord, column->name));
            source = TableMapping::None;
        }
        if (extra)
            m_file.mapping.subTypeExtra = source < 0 ? TableMapping::None : source;
        else
            m_file.mapping.sources[m_category->columnNames().indexOf(column->name)] = source;
    }

    void subTypes()
    {
        // Without a selector or a sub-type column there are no items, and only the two special
        // values, skipping the row and keeping the text, get through below.
        const QStringList items = m_category->selectors.isEmpty() || !m_category->subTypeColumn()
                                      ? QStringList()
                                      : m_category->selectors.front().items;
        for (const auto &[text, value] : std::as_const(m_subTypes)) {
            QString item = value;
            for (const QString &known : items) {
                // Takes over the catalogue's letter case, so that "npn" in the file is stored as
                // "NPN" where the selector has it so. The special values get no such help and must
                // match exactly.
                if (known.compare(value, Qt::CaseInsensitive) == 0)
                    item = known;
            }
            if (!items.contains(item) && item != TableMapping::skipRow() && item != TableMapping::keepText()) {
                m_file.warnings.append(QStringLiteral("Typ „%1“ kategorie %2 nezná (u hodnoty „%3“).")
                                           .arg(value, m_category->code, text));
                continue;
            }
            // Runs of spaces in the text are collapsed, so a look-up has to simplify the cell's
            // text in the same way. A text given twice keeps its last item.
            m_file.mapping.subTypeValues.insert(text.simplified(), item);
        }
    }

    void units()
    {
        for (const auto &[key, unit] : std::as_const(m_units)) {
            const Column *column = m_category->column(key);
            // A unit means something only for a number column. The unit itself is stored as
            // written, without a check here.
            if (!column || column->kind != ColumnKind::Number) {
                m_file.warnings.append(QStringLiteral("Kategorie %1 nemá číselný sloupec „%2“.").arg(m_category->code, key));
                continue;
            }
            m_file.mapping.assumedUnits[m_category->columnNames().indexOf(column->name)] = unit;
        }
    }

    // Only a reference: the headers must outlive the reader.
    const QStringList &m_headers;
    const Category *m_category;
    MappingFile m_file;
    QList<std::pair<QString, QString>> m_description;
    QList<std::pair<QString, QString>> m_subTypes;
    QList<std::pair<QString, QString>> m_units;
};

} // namespace

// Every column starts without a source and without an assumed unit, and both lists are as long as
// the category's columns. The mapping keeps a pointer to the category, which must therefore
// outlive it.
TableMapping TableMapping::empty(const Category &c)
{
    TableMapping m;
    m.category = &c;
    m.sources = QList<int>(c.columns.size(), None);
    m.assumedUnits = QStringList(c.columns.size(), QString());
    return m;
}

// The mapping must have a category, as it is dereferenced at once. Without a format the encoding
// and separator lines are left out, and a reader finds both unset.
QString writeMappingFile(const TableMapping &mapping, const QStringList &headers,
                         const std::optional<tablefile::Format> &format)
{
    const Category &c = *mapping.category;
    QStringList lines{QStringLiteral("; Mapování sloupců tabulky pro „Importovat tabulku“ programu Partanex"),
                      QStringLiteral("[table]"), QStringLiteral("category = %1").arg(c.code)};
    if (format) {
        lines << QStringLiteral("encoding = %1").arg(encodingWord(format->encoding))
              << QStringLiteral("separator = %1")
                     .arg(format->separator == QLatin1Char('\t') ? QStringLiteral("tab") : QString(format->separator));
    }
    lines << QString() << QStringLiteral("[columns]");
    for (int i = 0; i < c.columns.size(); ++i) {
        // Columns without a source are listed too, so that the user sees what can be filled in;
        // trimming takes off the space left after "=".
        lines << QStringLiteral("%1 = %2").arg(c.columns[i].name, sourceName(mapping.source(i), headers)).trimmed();
        if (c.columns[i].kind == ColumnKind::SubType && mapping.subTypeExtra != TableMapping::None)
            lines << QStringLiteral("%1%2 = %3").arg(c.columns[i].name, ExtraMark, sourceName(mapping.subTypeExtra, headers));
    }
    if (!mapping.descriptionParts.isEmpty()) {
        lines << QString() << QStringLiteral("[description]");
        for (qsizetype i = 0; i < mapping.descriptionParts.size(); ++i) {
            const int source = mapping.descriptionParts[i];
            QString label = mapping.descriptionLabels.value(i);
            // An empty label follows the header, so the header's current label is written; the
            // reader recognises it and makes it empty again.
            if (label.isEmpty())
                label = tableguess::descriptionLabel(headers.value(source));
            // A label such as "a=b" would be split at the wrong place when read, so the mark is
            // written in its stead and the part comes back with its header's label.
            if (!isWritableKey(label))
                label = OwnLabel;
            // Both texts go into one arg() call, which fills the places in a single pass; a header
            // containing "%1" is thus not filled in again.
            lines << QStringLiteral("%1 = %2").arg(label, sourceName(source, headers));
        }
    }
    if (!mapping.subTypeValues.isEmpty()) {
        lines << QString() << QStringLiteral("[subtypes]");
        QStringList texts = mapping.subTypeValues.keys();
        // Sorted so that the same mapping gives the same text whatever order the container hands
        // out its keys in.
        texts.sort();
        for (const QString &text : std::as_const(texts))
            lines << QStringLiteral("%1 = %2").arg(text, mapping.subTypeValues.value(text));
    }
    QStringList units;
    for (int i = 0; i < c.columns.size(); ++i) {
        if (!mapping.assumedUnits.value(i).isEmpty())
            units << QStringLiteral("%1 = %2").arg(c.columns[i].name, mapping.assumedUnits[i]);
    }
    // The section appears only when some column has an assumed unit, which is why the lines are
    // gathered first.
    if (!units.isEmpty())
        lines << QString() << QStringLiteral("[units]") << units;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

MappingFile readMappingFile(const QString &text, const QStringList &headers, const Category *category)
{
    return MappingReader(headers, category).run(text);
}

MappingFile loadMappingFile(const QString &path, const QStringList &headers, const Category *category)
{
    const QByteArray bytes = readWholeFile(path);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so the error check has to
    // follow this line.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw TransferError(QStringLiteral("Mapování „%1“ není v kódování UTF-8.").arg(shownPath(path)));
    try {
        return readMappingFile(text, headers, category);
    } catch (const TransferError &e) {
        // Puts the file's name before the reader's message, which knows only line numbers and
        // entries.
        throw TransferError(QStringLiteral("Soubor „%1“: %2").arg(shownPath(path), e.message()));
    }
}

void saveMappingFile(const QString &path, const TableMapping &mapping, const QStringList &headers,
                     const std::optional<tablefile::Format> &format)
{
    const QByteArray bytes = writeMappingFile(mapping, headers, format).toUtf8();
    // The result is not looked at: if the folder cannot be made, opening the file below fails and
    // is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure at any
    // of the three steps leaves an earlier mapping as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TransferError(QStringLiteral("Mapování nelze uložit do „%1“: %2").arg(shownPath(path), file.errorString()));
}

// Tables whose headers differ only in letter case, accents, spacing or punctuation share one path;
// a changed order of columns gives another, which keeps "#n" positions meaningful.
QString rememberedMappingPath(const QString &folder, const QStringList &headers)
{
    QStringList keys;
    for (const QString &h : headers)
        keys.append(looseKey(h));
    // The joining character cannot occur in a loose key, so "ab", "c" and "a", "bc" give different
    // digests.
    const QByteArray digest =
        QCryptographicHash::hash(keys.join(QLatin1Char('\x1f')).toUtf8(), QCryptographicHash::Sha1).toHex();
    // Sixteen hexadecimal digits are 64 bits of the digest, ample to tell apart the tables one
    // folder remembers.
    return QDir(folder).filePath(QString::fromLatin1(digest.left(16)) + QStringLiteral(".ini"));
}

} // namespace partanex
