/*
 * Holds the fixed word tables that relate header words and field texts to catalogue columns, flags
 * and description labels. Every table is built from string literals by splitting them at "|", on
 * the first call of its accessor, and is then shared read-only by reference for the rest of the
 * program. The column table is built row by row; a row's category code narrows it to one category,
 * or is empty to cover them all. The other tables are plain phrase lists, flag keywords and
 * description labels. No accessor depends on another having been called first.
 */
#include "tablevocabulary.h"

namespace partanex::tablevocabulary {

namespace {

// Turns one literal into a list, so "low noise|audio" gives two items, "low noise" and "audio".
// Adjacent literals are joined by the compiler before this sees them, so a list that runs over
// several source lines needs its "|" at the end of each line but the last. Without it the last
// phrase of one line and the first of the next merge into one phrase.
QStringList split(const char *alternatives)
{
    // Skipping empty parts makes "" an empty list rather than a list with one empty phrase, which
    // is what a row without weak or excluded words needs. Nothing is trimmed: a space beside a "|"
    // would become part of the phrase.
    return QString::fromUtf8(alternatives).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Builds one row from literals; only the phrases go through split(), while code and column are
// taken whole. A row that has excluded words but no weak ones must still pass "" for `weak`, as
// the Sym row does; otherwise its "voltage" would land in the weak list and suggest the column
// instead of ruling a header out.
Entry entry(const char *code, const char *column, const char *phrases, const char *weak = "",
            const char *excluded = "")
{
    // The braces fill Entry by position. Its last three fields have the same type, so reordering
    // them in the struct would still compile and silently swap their meaning.
    return {QString::fromUtf8(code), QString::fromUtf8(column), split(phrases), split(weak), split(excluded)};
}

// clang-format off
QList<Entry> makeEntries()
{
    // Code and column together identify a row, since the same column recurs with other words.
    // "gbw" is a full phrase for Sirka_pasma under OA but a weak one under CFOA, where "bandwidth"
    // is the full phrase. Excluded words separate headers that contain one another: "gain
    // bandwidth product" holds Zesileni's "gain" and is ruled out there by "bandwidth", and "non
    // inverting input resistance" holds a phrase of Rin_inv and is ruled out by "non". The rows
    // for Napajeci_napeti under OA, CFOA and TA repeat the same lists, so a new phrase belongs in
    // all three.
    return {
        // Every category
        entry("", "Nazev_soucastky",
              "nazev soucastky|nazev|soucastka|oznaceni|oznaceni soucastky|typove oznaceni|name|part|part name|"
              "part number|part no|part nr|manufacturer part number|manufacturer part no|manufacturer part|"
              "mfr part number|mfr part no|mfr part|mfg part number|mfg part|mpn|device|component|model",
              "symbol|typ soucastky|type number",
              "digi|key|mouser|farnell|newark|tme|lcsc|rs|order|objednaci|supplier|distributor|sku|stock|"
              "customer|internal|interni|dodavatel|dodavatele|image|url|datasheet|quantity"),
        entry("", "Popis",
              "popis|description|detailed description|poznamka|poznamky|note|notes|comment|comments|remark|remarks",
              "", "image|url|datasheet"),

        // Bipolar transistors
        entry("BT", "Max_napeti_CE",
              "max napeti ce|uce max|uce|uceo|u ce|u ceo|vce|vceo|v ce|v ceo|vce max|vceo max|v br ceo|vbrceo|bvceo|"
              "collector emitter voltage|voltage collector emitter|collector emitter breakdown voltage|"
              "napeti ce|napeti kolektor emitor|napeti kolektoru",
              "napeti|voltage|max voltage",
              "saturation|sat|base|cutoff|cut|vcbo|vebo|cbo|ebo|vcesat|ucesat|min"),
        entry("BT", "Tranzitni_kmitocet",
              "tranzitni kmitocet|ft|f t|transition frequency|frequency transition|gain bandwidth product ft|"
              "gain bandwidth product|mezni kmitocet|kmitocet ft",
              "frequency|kmitocet", ""),
        entry("BT", "Max_proud_kolektorem",
              "max proud kolektorem|ic|ic max|icmax|i c|collector current|current collector|"
              "continuous collector current|dc collector current|max collector current|proud kolektoru|"
              "proud kolektorem|kolektorovy proud",
              "proud|current",
              "cutoff|cut|leakage|icbo|iceo|ices|pulse|pulsed|peak|icm|saturation|base|gain|hfe"),
        entry("BT", "Max_vykonova_ztrata",
              "max vykonova ztrata|p tot|ptot|pd|p d|power|power max|max power|power dissipation|"
              "max power dissipation|power dissipation max|pd power dissipation|ztratovy vykon|vykonova ztrata|"
              "ztrata|vykon",
              "", "supply|output|rating"),
        entry("BT", "Proudovy_zes_cinitel",
              "proudovy zes cinitel|proudovy zesilovaci cinitel|zesilovaci cinitel|proudove zesileni|beta|hfe|h fe|"
              "hfe min|h21e|h21|dc current gain|current gain|dc collector base gain|dc collector base gain hfe|"
              "gain hfe",
              "gain|zesileni", "bandwidth|product|frequency"),
        entry("BT", "Polarita",
              "polarita|polarity|transistor polarity|transistor type|npn pnp|vodivost|struktura",
              "typ|type|druh", ""),

        // Field-effect transistors
        entry("UT", "Napeti_drain_source",
              "napeti drain source|uds|vds|vdss|v dss|u ds|v ds|uds max|vds max|v br dss|vbrdss|bvdss|"
              "drain source voltage|drain to source voltage|drain source breakdown voltage|"
              "vds drain source breakdown voltage|napeti d s|napeti drain",
              "voltage breakdown v br gss|v br gss|napeti|voltage",
              "gate|threshold|vgs|vgs th|on|rds|drive|min"),
        entry("UT", "Proud_Id",
              "proud id|id|i d|id max|drain current|continuous drain current|current continuous drain|"
              "current drain|current drain idss|idss|proud drainem|proud drain|proud d",
              "proud|current",
              "pulse|pulsed|peak|idm|gate|leakage|cutoff|cut|igss|gss|supply"),
        entry("UT", "Max_vykonova_ztrata",
              "max vykonova ztrata|p tot|ptot|pd|p d|power|power max|max power|power dissipation|"
              "power dissipation max|pd power dissipation|ztratovy vykon|vykonova ztrata|ztrata|vykon",
              "", "supply|output|rating"),
        entry("UT", "Typ",
              "fet type|transistor polarity|channel type|typ kanalu|kanal|channel|polarita|polarity|"
              "transistor type",
              "typ|type|druh", ""),

        // Operational amplifiers
        entry("OA", "Zesileni",
              "zesileni|napetove zesileni|zesileni otevrene smycky|au|a u|av|aol|a ol|avol|open loop gain|"
              "voltage gain|large signal voltage gain|open loop voltage gain|gain",
              "", "bandwidth|product|current|gbw|gbp|hfe"),
        entry("OA", "Sirka_pasma",
              "sirka pasma|gbw|gbp|gb|gain bandwidth product|gain bandwidth|gbp gain bandwidth product|"
              "unity gain bandwidth|ugbw|ugf|sirka pasma gbw|tranzitni kmitocet",
              "bandwidth|3db bandwidth|3 db bandwidth|small signal bandwidth|frequency", "power|full"),
        entry("OA", "Rychlost_prebehu",
              "rychlost prebehu|sr|slew rate|sr slew rate|rychlost nabehu", "", ""),
        entry("OA", "Napajeci_napeti",
              "napajeci napeti|ucc|vcc|vs|v s|ub|vdd|supply voltage|voltage supply|supply voltage max|"
              "max supply voltage|supply voltage range|voltage supply span max|voltage supply span|"
              "voltage supply single dual|supply voltage single dual|operating supply voltage|napajeni|"
              "rozsah napajeni|max napajeci napeti|total supply voltage",
              "voltage|napeti",
              "min|minimum|current|proud|input|offset|noise|output|common|psrr"),
        entry("OA", "Proudovy_odber",
              "proudovy odber|odber|icc|icc max|iq|is|i s|idd|iss|supply current|current supply|"
              "quiescent current|operating supply current|supply current per channel|klidovy proud|"
              "napajeci proud",
              "", "output|bias|input|offset|short|noise|shutdown"),

        // Current-feedback operational amplifiers
        entry("CFOA", "Sirka_pasma",
              "sirka pasma|bw|bandwidth|3db bandwidth|3 db bandwidth|bandwidth 3db|bandwidth 3 db|"
              "small signal bandwidth|sirka pasma bw",
              "gain bandwidth product|gbw|gbp|gain bandwidth|frequency", "power|full|gain flatness"),
        entry("CFOA", "Rychlost_prebehu",
              "rychlost prebehu|sr|slew rate|sr slew rate|rychlost nabehu", "", ""),
        entry("CFOA", "Napajeci_napeti",
              "napajeci napeti|ucc|vcc|vs|v s|ub|vdd|supply voltage|voltage supply|supply voltage max|"
              "max supply voltage|supply voltage range|voltage supply span max|voltage supply span|"
              "voltage supply single dual|supply voltage single dual|operating supply voltage|napajeni|"
              "rozsah napajeni|max napajeci napeti|total supply voltage",
              "voltage|napeti",
              "min|minimum|current|proud|input|offset|noise|output|common|psrr"),
        entry("CFOA", "Rin_neinv",
              "rin neinv|rin plus|r in plus|rin noninv|rin non inv|non inverting input resistance|"
              "noninverting input resistance|input resistance non inverting|input resistance noninverting|"
              "vstupni odpor neinvertujiciho vstupu|odpor neinvertujiciho vstupu|vstupni odpor neinv",
              "input resistance|rin|vstupni odpor|input impedance", "minus|inv"),
        entry("CFOA", "Rin_inv",
              "rin inv|rin minus|r in minus|inverting input resistance|input resistance inverting|"
              "vstupni odpor invertujiciho vstupu|odpor invertujiciho vstupu|vstupni odpor inv",
              "", "non|noninverting|neinv|noninv|neinvertujiciho|plus"),

        // Transadmittance amplifiers (OTA)
        entry("TA", "Sirka_pasma",
              "sirka pasma|gbw|gbp|gain bandwidth product|gain bandwidth|unity gain bandwidth|ugbw|"
              "sirka pasma gbw",
              "bandwidth|3db bandwidth|3 db bandwidth|small signal bandwidth|frequency", "power|full"),
        entry("TA", "Vstupni_odpor",
              "vstupni odpor|rin|r in|input resistance|input impedance|zin|differential input resistance", "", ""),
        entry("TA", "Vystupni_odpor",
              "vystupni odpor|rout|r out|ro|output resistance|output impedance|zout", "", ""),
        entry("TA", "Vystupni_proud",
              "vystupni proud|iout|i out|io|output current|current output|current output channel|"
              "output current per channel|max output current",
              "iabc|i abc|amplifier bias current|proud", "short|offset|input"),
        entry("TA", "Napajeci_napeti",
              "napajeci napeti|ucc|vcc|vs|v s|ub|vdd|supply voltage|voltage supply|supply voltage max|"
              "max supply voltage|supply voltage range|voltage supply span max|voltage supply span|"
              "voltage supply single dual|supply voltage single dual|operating supply voltage|napajeni|"
              "rozsah napajeni|max napajeci napeti|total supply voltage",
              "voltage|napeti",
              "min|minimum|current|proud|input|offset|noise|output|common|psrr"),

        // Flags, where a table keeps one column per flag
        entry("", "High_speed", "high speed|hi speed|rychly|rychle", "", ""),
        entry("", "High_Zin", "high zin|hi zin|high input impedance|vysoka vstupni impedance", "", ""),
        entry("", "Hi_accuracy", "hi accuracy|high accuracy|precision|presny|presne|presnost", "", ""),
        entry("", "Low_noise", "low noise|nizky sum|nizkosumove|nizkosumovy", "", ""),
        entry("", "Low_power", "low power|nizka spotreba|usporne|usporny", "", ""),
        entry("", "Other", "other|ostatni|jine", "", ""),
        entry("", "Sym", "sym|symetricke|symetricke napajeni|symmetric|symmetric supply|dual supply", "", "voltage"),
        entry("", "Nesym", "nesym|nesymetricke|nesymetricke napajeni|single supply|asymmetric|asymmetric supply",
              "", "voltage"),
    };
}
// clang-format on

} // namespace

// Rows of all categories come back in one list, so a lookup must compare the code as well as the
// column. By column alone, the first Sirka_pasma found is the OA row, even for a CFOA table. Rows
// with an empty code count for each category.
const QList<Entry> &entries()
{
    // Built once, on the first call; the language makes this initialisation safe when several
    // threads arrive together. The returned reference stays valid after the call because the list
    // is static.
    static const QList<Entry> all = makeEntries();
    return all;
}

// Kept apart from the excluded words of the rows so that these need not be repeated for each
// number column. A word added here must not occur in the header of a real number column: "supply",
// for one, would rule out "supply voltage".
const QStringList &notNumberWords()
{
    // Several of these words, such as "package", "series" and "mounting", also stand in labels():
    // such a column gives no number but can still join the description.
    static const QStringList words = split(
        "temperature|teplota|price|cena|stock|quantity|qty|mnozstvi|packaging|baleni|datasheet|image|url|rohs|"
        "status|series|mounting|montaz|package|pouzdro|case|manufacturer|vyrobce|grade|qualification|moq|minimum order");
    return words;
}

// These phrases pick the column by its header; the texts in its fields are then a matter for
// usageKeywords(). "category" also stands in technologyPhrases().
const QStringList &usageSourcePhrases()
{
    static const QStringList phrases =
        split("amplifier type|typ zesilovace|druh zesilovace|pouziti|usage|application|applications|aplikace|"
              "features|vlastnosti|category|kategorie");
    return phrases;
}

// Some of these, such as "voltage supply single dual" and "supply voltage range", are also phrases
// of Napajeci_napeti, so one source column can serve both the voltage and the kind of supply.
// "dual supply voltage" is listed here, while the Sym flag's own row excludes "voltage".
const QStringList &supplySourcePhrases()
{
    static const QStringList phrases =
        split("voltage supply single dual|supply voltage single dual|single dual|dual supply voltage|supply type|"
              "typ napajeni|druh napajeni|napajeni|supply voltage range|voltage supply");
    return phrases;
}

// "fet type" is also a full phrase of the UT column Typ, so a header can qualify both as the
// type's main source and as its second one.
const QStringList &technologyPhrases()
{
    static const QStringList phrases = split("technology|technologie|fet technology|druh|fet type|category");
    return phrases;
}

// The first of each pair must be spelled exactly like the flag's column in entries(). Other, Sym
// and Nesym have no keywords here. One text can name several flags: "precision low power" holds a
// keyword of Hi_accuracy and one of Low_power.
const QList<std::pair<QString, QStringList>> &usageKeywords()
{
    // split() leaves the "*" in the keyword as an ordinary character, so whoever compares the
    // words has to interpret it. "presn*" stands for presny, presne and presnost alike.
    static const QList<std::pair<QString, QStringList>> keywords{
        {QStringLiteral("High_speed"),
         split("high speed|hi speed|video|fast|rychl*|wideband|wide band|high slew|vysokofrekvencni")},
        {QStringLiteral("High_Zin"),
         split("jfet|j fet|fet|fet input|bifet|cmos|high z|high zin|high impedance|high input impedance|"
               "vysoka vstupni impedance")},
        {QStringLiteral("Hi_accuracy"),
         split("precision|zero drift|chopper|auto zero|autozero|instrumentation|accuracy|hi accuracy|presn*|"
               "low offset|low drift")},
        {QStringLiteral("Low_noise"), split("low noise|audio|nizky sum|nizkosum*")},
        {QStringLiteral("Low_power"),
         split("low power|micropower|micro power|nanopower|nano power|low quiescent|low supply current|uspor*|"
               "nizka spotreba|nizkoprikonov*")},
    };
    return keywords;
}

const QStringList &currentFeedbackWords()
{
    static const QStringList words = split("current feedback|curr feedback|cfa|cfoa|proudovou zpetnou vazbou");
    return words;
}

// "ota" also sits inside words such as "total", so these have to be compared as whole words and
// not as bare substrings.
const QStringList &transconductanceWords()
{
    static const QStringList words = split("transconductance|transcond|transkonduktancni|transadmitancni|ota");
    return words;
}

// Phrases are matched in their plain form, without accents, whereas the label is the text to show
// and keeps its Czech accents. Different rows may share a label.
const QList<Label> &labels()
{
    // Two rows yield "Pouzdro", but only the first is ticked at the start, so a table with both
    // "package case" and "supplier device package" does not begin with the case given twice.
    // Besides it, only the manufacturer's row starts ticked.
    static const QList<Label> all{
        {split("package case|package|case|pouzdro|package type|case style|transistor case style|"
               "amplifier case style|puzdro"),
         QStringLiteral("Pouzdro"), true},
        {split("supplier device package|device package"), QStringLiteral("Pouzdro"), false},
        {split("manufacturer|mfr|vyrobce|brand|maker|vyrobce soucastky"), QStringLiteral("Výrobce"), true},
        {split("series|rada|product series"), QStringLiteral("Řada"), false},
        {split("mounting type|mounting style|mounting|montaz"), QStringLiteral("Montáž"), false},
        {split("operating temperature|operating temperature range|provozni teplota|teplota"),
         QStringLiteral("Provozní teplota"), false},
        {split("part status|product status|lifecycle|stav"), QStringLiteral("Stav"), false},
        {split("number of channels|number of circuits|no of amplifiers|channels|pocet kanalu"),
         QStringLiteral("Počet kanálů"), false},
        {split("output type|vystup"), QStringLiteral("Výstup"), false},
        {split("technology|technologie"), QStringLiteral("Technologie"), false},
        {split("description|popis"), QStringLiteral("Popis"), false},
    };
    return all;
}

} // namespace partanex::tablevocabulary
