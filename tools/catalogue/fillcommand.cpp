/*
 * Generates repeatable synthetic parts and hands them to createCatalogue as the starting rows of
 * its tables. runFill reads the count, fillCatalogue passes on a callback, and that callback asks
 * syntheticPart for one row by category and index. Each part finds its category's Profile and
 * seeds its own Random, so parts share no random state and can be made in any order. Within a part
 * the sequence of draws decides the values: adding, removing or moving a draw changes what follows
 * it.
 */
#include "fillcommand.h"

#include "catalogue.h"
#include "createcommand.h"
#include "toolerror.h"

#include <QLocale>

#include <cmath>
#include <utility>

namespace partanex::cataloguetool {

namespace {

// Both bounds must be above zero, since number() divides by low on the logarithmic path and
// rounded() takes a logarithm of the result on either path.
struct Range {
    double low;
    double high;
    bool logarithmic;  // spread evenly over the decades, as catalogue values are
};

// The weight has two readings. In a list given to pick() it is a share of the total and need not
// sum to 1; in Profile::usage it is an independent probability between 0 and 1.
template <typename T>
struct Weighted {
    T value;
    double weight;
};

// What a category's synthetic parts look like. Only data differs between
// categories; the columns come from the descriptor.
struct Profile {
    QString code{};
    QStringList prefixes{};
    QString noun{};
    // Matched by position: syntheticPart takes the next range at each number column, so there must
    // be at least as many ranges as the category has number columns, in the same order.
    QList<Range> numbers{};                    // the number columns in descriptor order
    QList<Weighted<QString>> subTypes{};       // the sub-type column's items
    QList<Weighted<QString>> usage{};          // each usage flag's own chance
    QList<Weighted<QStringList>> supply{};     // which supply flags a part has
};

// Whole combinations are weighted rather than single flags, so a drawn part has at least one
// supply flag: 45 % only the first, 33 % only the second and 22 % both.
const QList<Weighted<QStringList>> supplyMix{
    {{QStringLiteral("Sym")}, 0.45}, {{QStringLiteral("Nesym")}, 0.33}, {{QStringLiteral("Sym"), QStringLiteral("Nesym")}, 0.22}};

const QList<Profile> &profiles()
{
    // Built once, on the first call. profileOf returns references into this list, so it must stay
    // unchanged afterwards.
    static const QList<Profile> all{
        {.code = QStringLiteral("BT"),
         .prefixes = {QStringLiteral("BC"), QStringLiteral("BD"), QStringLiteral("2N"), QStringLiteral("TIP"),
                      QStringLiteral("MJ"), QStringLiteral("BF"), QStringLiteral("KT")},
         .noun = QStringLiteral("bipolární tranzistor"),
         .numbers = {{10, 1500, true}, {1, 8000, true}, {0.01, 50, true}, {0.1, 250, true}, {10, 900, true}},
         .subTypes = {{QStringLiteral("NPN"), 0.5}, {QStringLiteral("PNP"), 0.5}}},
        {.code = QStringLiteral("UT"),
         .prefixes = {QStringLiteral("BF"), QStringLiteral("J"), QStringLiteral("2N"), QStringLiteral("IRF"),
                      QStringLiteral("BS"), QStringLiteral("BSS")},
         .noun = QStringLiteral("unipolární tranzistor"),
         .numbers = {{10, 1000, true}, {0.001, 200, true}, {0.1, 300, true}},
         .subTypes = {{QStringLiteral("N-FET"), 0.25}, {QStringLiteral("P-FET"), 0.15},
                      {QStringLiteral("N-MOSFET"), 0.4}, {QStringLiteral("P-MOSFET"), 0.2}}},
        {.code = QStringLiteral("OA"),
         .prefixes = {QStringLiteral("TL"), QStringLiteral("LM"), QStringLiteral("OPA"), QStringLiteral("AD"),
                      QStringLiteral("NE"), QStringLiteral("LT"), QStringLiteral("MCP")},
         .noun = QStringLiteral("operační zesilovač"),
         .numbers = {{60, 140, false}, {0.01, 2000, true}, {0.005, 5000, true}, {1.8, 44, false}, {0.0005, 25, true}},
         .usage = {{QStringLiteral("High_speed"), 0.25}, {QStringLiteral("Hi_accuracy"), 0.2},
                   {QStringLiteral("Low_noise"), 0.25}, {QStringLiteral("Low_power"), 0.3},
                   {QStringLiteral("High_Zin"), 0.25}, {QStringLiteral("Other"), 0.1}},
         .supply = supplyMix},
        {.code = QStringLiteral("CFOA"),
         .prefixes = {QStringLiteral("AD"), QStringLiteral("THS"), QStringLiteral("OPA"), QStringLiteral("LT"),
                      QStringLiteral("EL")},
         .noun = QStringLiteral("zesilovač s proudovou zpětnou vazbou"),
         .numbers = {{10, 3000, true}, {100, 10000, true}, {5, 36, false}, {100, 10000, true}, {5, 100, false}},
         .supply = supplyMix},
        {.code = QStringLiteral("TA"),
         .prefixes = {QStringLiteral("CA"), QStringLiteral("LM"), QStringLiteral("OPA"), QStringLiteral("MAX"),
                      QStringLiteral("NE")},
         .noun = QStringLiteral("transadmitanční zesilovač"),
         .numbers = {{1, 1500, true}, {10, 10000, true}, {0.1, 100, true}, {0.1, 50, true}, {3, 36, false}},
         .supply = supplyMix},
    };
    return all;
}

const Profile &profileOf(const Category &c)
{
    // A category with no matching code is an error rather than an empty profile, as the code
    // drawing the columns relies on the profile's lists being filled.
    for (const Profile &p : profiles()) {
        if (p.code == c.code)
            return p;
    }
    throw ToolError(QStringLiteral("Pro kategorii %1 nejsou popsány syntetické součástky.").arg(c.code));
}

// SplitMix64: a small, well mixed generator whose whole state is one number,
// so each part's values follow from its index alone.
class Random final
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Unsigned arithmetic wraps on overflow, which the generator relies on.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2 to the power
    // of -53. The result is at least 0 and always below 1, so chance(0) never succeeds and
    // chance(1) always does.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    template <typename T>
    const T &pick(const QList<Weighted<T>> &choices)
    {
        // Walks the list, subtracting weights until the draw falls below zero. With weights 0.45,
        // 0.33 and 0.22 and a draw of 0.6, the first step leaves 0.15 and the second goes
        // negative, so the second value is chosen.
        double total = 0;
        for (const auto &c : choices)
            total += c.weight;
        double x = unit() * total;
        for (const auto &c : choices) {
            if ((x -= c.weight) < 0)
                return c.value;
        }
        // Reached only when floating-point rounding leaves x at zero or just above after the last
        // weight. The list must not be empty.
        return choices.last().value;
    }
    // Equal chances for the items, up to the negligible bias of the remainder; an empty list would
    // divide by zero.
    const QString &pick(const QStringList &items) { return items[qsizetype(next() % quint64(items.size()))]; }

private:
    quint64 m_state;
};

// Three significant digits, as datasheets give them.
double rounded(double value)
{
    // The scale moves the third significant digit to the units place. For 1234 the logarithm's
    // floor is 3, the scale is 0.1, and 123.4 rounds to 123, giving 1230; 0.04567 becomes 0.0457.
    // The value must be positive.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(value)));
    return std::round(value * scale) / scale;
}

double number(Random &random, const Range &r)
{
    // About three values in a hundred are left out, so the missing-value marker occurs in the
    // generated data too.
    if (random.chance(0.03))
        return NotGivenValue;
    const double u = random.unit();
    // Equal steps of u multiply the value by equal factors: from 10 to 1000, u = 0.5 gives 100,
    // where the linear formula would give 505.
    if (r.logarithmic)
        return rounded(r.low * std::pow(r.high / r.low, u));
    return rounded(r.low + (r.high - r.low) * u);
}

QString description(Random &random, const Profile &p)
{
    static const QStringList kinds{QStringLiteral("Univerzální"), QStringLiteral("Výkonový"),
                                   QStringLiteral("Nízkošumový"), QStringLiteral("Rychlý"),
                                   QStringLiteral("Přesný"), QStringLiteral("Úsporný")};
    static const QStringList packages{QStringLiteral("TO-92"), QStringLiteral("TO-220"), QStringLiteral("SOT-23"),
                                      QStringLiteral("SO-8"), QStringLiteral("DIP-8"), QStringLiteral("TO-3")};
    static const QStringList uses{
        QStringLiteral("Vhodný pro nf předzesilovače a aktivní filtry."),
        QStringLiteral("Pro spínané zdroje, budiče a řízení motorů."),
        QStringLiteral("Určený pro měřicí a vf obvody."),
        QStringLiteral("Pro bateriově napájená zařízení s malým odběrem."),
        QStringLiteral("Doplňkový typ je uveden v katalogovém listu výrobce."),
        QStringLiteral("Náhrada za starší typy téže řady; zapojení vývodů shodné.")};
    QString text = random.pick(kinds) + QLatin1Char(' ') + p.noun + QStringLiteral(" v pouzdře ")
                   + random.pick(packages) + QStringLiteral(". ") + random.pick(uses);
    // Four descriptions in ten get a second sentence, which may repeat the first, as the draws are
    // independent.
    if (random.chance(0.4))
        text += QLatin1Char(' ') + random.pick(uses);
    // Cuts the text at the column's limit, whatever the length of the drawn pieces.
    return text.left(DescriptionMaxLength);
}

// Unique by construction: the prefix and a number of fixed width follow from
// the index one to one, so no two indexes give the same name.
QString partName(const Profile &p, qsizetype index, qsizetype partsPerTable)
{
    // The remainder selects the prefix and the quotient becomes the number. With seven prefixes,
    // index 9 gives prefix 2 and number 1, so the first profile yields "2N000001".
    const qsizetype prefixes = p.prefixes.size();
    // The highest quotient any index below partsPerTable can give; the outer max covers an empty
    // table. The width grows past six digits only when this number needs it, for seven prefixes
    // from 7,000,001 parts on.
    const qsizetype largest = std::max<qsizetype>(1, (partsPerTable - 1) / prefixes);
    const int width = std::max(6, int(QString::number(largest).size()));
    return p.prefixes[index % prefixes] + QStringLiteral("%1").arg(index / prefixes, width, 10, QLatin1Char('0'));
}

QLocale czech()
{
    return QLocale(QLocale::Czech, QLocale::CzechRepublic);
}

int runFill(const Arguments &arguments, Context &context)
{
    bool ok = false;
    // Text that is not a whole number, or one too large for the type, clears ok. Zero passes and
    // asks for tables without parts. Argument 0 is present because the command declares it and the
    // parser refuses a line without it.
    const qlonglong parts = arguments.argument(0).toLongLong(&ok);
    if (!ok || parts < 0)
        throw UsageError(QStringLiteral("Počet součástek „%1“ není celé nezáporné číslo.").arg(arguments.argument(0)));
    // Called back with a category and its part count; Qt::endl flushes, so each progress line
    // shows at once during a long run.
    fillCatalogue(context.aliasConfig(), parts, arguments.isSet(QStringLiteral("--replace")),
                  [&](const Category &c, qsizetype done) {
                      context.out << QStringLiteral("%1: vloženo %2 syntetických součástek")
                                         .arg(c.table, czech().toString(qlonglong(done)))
                                  << Qt::endl;
                  });
    context.out << QStringLiteral("Katalog je připraven.\n");
    return Success;
}

} // namespace

QVariantList syntheticPart(const Category &c, qsizetype index, qsizetype partsPerTable)
{
    const Profile &p = profileOf(c);
    // The category's index is part of the seed, so the same row number in two tables starts from a
    // different state. The product may wrap, which is well defined for unsigned numbers.
    Random random(quint64(index) * 0x2545F4914F6CDD1DULL + quint64(c.index() + 1));
    QStringList set;  // the flag columns holding "a"
    // Each flag is drawn on its own, so a part may have several uses or none. These draws come
    // before the column values, and the Flag case below only looks the results up.
    for (const Weighted<QString> &flag : p.usage) {
        if (random.chance(flag.weight))
            set.append(flag.value);
    }
    // Every amplifier has some use; the catch-all when none was drawn.
    if (!p.usage.isEmpty() && set.isEmpty())
        set.append(p.usage.last().value);
    // Usage and supply flags share one list, as the columns are later matched by name alone.
    if (!p.supply.isEmpty())
        set += random.pick(p.supply);

    // One value for each column, in the order of the descriptor's columns.
    QVariantList values;
    // Advances only at number columns, which keeps it in step with the profile's ranges when other
    // kinds stand between them.
    qsizetype numberIndex = 0;
    for (const Column &col : c.columns) {
        switch (col.kind) {
        case ColumnKind::Name:
            values.append(partName(p, index, partsPerTable));
            break;
        case ColumnKind::Number:
            values.append(number(random, p.numbers.at(numberIndex++)));
            break;
        case ColumnKind::Description:
            values.append(description(random, p));
            break;
        case ColumnKind::SubType:
            values.append(random.pick(p.subTypes));
            break;
        case ColumnKind::Flag:
            values.append(set.contains(col.name) ? FlagSet : FlagClear);
            break;
        }
    }
    return values;
}

void fillCatalogue(const AliasConfig &config, qsizetype partsPerTable, bool replace, const FillProgress &done)
{
    // The parts go in with the tables, in the transaction that creates them:
    // a failure leaves no catalogue half filled, and the parts are where the
    // catalogue starts, as the demo's are, not changes of it.
    createCatalogue(config, {.demo = false,
                             .replace = replace,
                             .rows = partsPerTable,
                             .row = [partsPerTable](const Category &c, qsizetype i) {
                                 return syntheticPart(c, i, partsPerTable);
                             },
                             .filled = done});
}

Command fillCommand()
{
    return {.name = QStringLiteral("fill"),
            .summary = QStringLiteral("Vytvoří katalog s daným počtem syntetických součástek v každé tabulce "
                                      "(pro vyzkoušení velkého katalogu a pro měření rychlosti)."),
            .arguments = {{QStringLiteral("POČET"), QStringLiteral("počet součástek v každé z pěti tabulek")}},
            .options = {{QStringLiteral("--replace"), {},
                         QStringLiteral("smaže existující tabulky a vytvoří je znovu (jejich obsah se ztratí)")}},
            .run = &runFill};
}

} // namespace partanex::cataloguetool
