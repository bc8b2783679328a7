/*
 * Holds the sample parts as a static table and turns them into rows ready for insertion. On first
 * use the table is converted to a list of parts with Qt strings, and later calls share that list.
 * A part lays out its values by walking a category's column descriptors, so the numbers in the
 * table have to stand in the same order as the number columns. The overload taking a category
 * copies the matching parts out of the shared list.
 */
#include "demodata.h"

#include <array>

namespace partanex::cataloguetool {

namespace {

// Stands in the table where a figure is not given and reaches the inserted row unchanged: BD139
// has it in second place, so its ft column receives NotGivenValue. It differs from the 0.0 that
// fills the unused end of a shorter number list.
constexpr double unknown = NotGivenValue;

// The raw form of a part, made of pointers to string literals and plain numbers, so the table
// itself needs no Qt strings. The table's braces fill the members by position, so changing their
// order here means rewriting every entry.
struct Row {
    // Looked up with category() during conversion, so it has to be a code which that function
    // knows. The table uses BT, UT, OA, CFOA and TA.
    const char *code;
    const char *name;
    // BT and UT entries hold one word, the sub-type, such as "NPN". The others hold one or more
    // flag column names, such as "High_Zin Low_noise Sym". Each flag must be spelled exactly like
    // its column, because values() compares them with case; a word that matches no column leaves
    // no trace in the row.
    const char *marks;  // space-separated
    // BT, OA, CFOA and TA entries fill all five places. UT entries give three, and the language
    // sets the remaining two to 0.0, which would read as real ratings if they were copied;
    // makeParts() therefore limits how many it takes. A category with more than five number
    // columns needs a larger array.
    std::array<double, 5> numbers;
    // Adjacent literals in the table are joined into one string with nothing put between them, so
    // each piece has to bring its own space or "\n" at the joint.
    const char *description;
};

// Values as the manufacturers' datasheets give them, in the captions' units:
// BT  Uce max[V], ft[MHz], Ic max[A], P tot[W], Beta[-] (minimum at the stated current)
// UT  Uds[V], Id[A], Ptot[W] (magnitudes for P-channel parts)
// OA  Au[dB], GBW[MHz], SR[V/us], Ucc[V] (largest total supply), Icc[mA]
// CFOA BW[MHz], SR[V/us], Ucc[V], Rin+[kOhm], Rin-[Ohm]
// TA  GBW[MHz], Rin[kOhm], Rout[MOhm], Iout[mA], Ucc[V]
// clang-format off
const Row rows[] = {
    // Bipolar transistors
    {"BT", "BC547", "NPN", {45, 300, 0.1, 0.5, 110},
     "Univerzální nízkovýkonový NPN tranzistor v pouzdře TO-92 pro zesilovače a spínače malých signálů. "
     "Proudový zesilovací činitel 110 až 800 podle skupiny A, B, C. Doplňkový typ BC557."},
    {"BT", "BC548", "NPN", {30, 300, 0.1, 0.5, 110},
     "Nízkovýkonový NPN tranzistor TO-92, varianta BC547 s nižším napětím Uce. "
     "Vhodný pro nf předzesilovače a spínání logických úrovní."},
    {"BT", "2N2222", "NPN", {30, 250, 0.8, 0.5, 100},
     "Rychlý spínací NPN tranzistor v kovovém pouzdře TO-18.\n"
     "Beta 100 až 300 při Ic = 150 mA.\nVerze 2N2222A snese Uce 40 V."},
    {"BT", "2N3904", "NPN", {40, 300, 0.2, 0.625, 100},
     "Univerzální NPN tranzistor TO-92 pro spínání a zesilování do 200 mA. "
     "Beta 100 až 300 při Ic = 10 mA. Doplňkový typ 2N3906."},
    {"BT", "2N3055", "NPN", {60, 2.5, 15, 115, 20},
     "Výkonový NPN tranzistor v kovovém pouzdře TO-3 pro lineární zdroje a nf koncové stupně.\n"
     "Beta 20 až 70 při Ic = 4 A; ft je zaručené minimum. Doplňkový typ MJ2955."},
    {"BT", "BD139", "NPN", {80, unknown, 1.5, 12.5, 40},
     "Středně výkonový NPN tranzistor v pouzdře SOT-32 (TO-126) pro budicí a koncové stupně. "
     "Beta 40 až 250 při Ic = 150 mA. Doplňkový typ BD140. Tranzitní kmitočet výrobce neuvádí."},
    {"BT", "TIP31C", "NPN", {100, 3, 3, 40, 25},
     "Výkonový NPN tranzistor TO-220 pro spínače a zesilovače středních výkonů. "
     "Beta nejméně 25 při Ic = 1 A. Doplňkový typ TIP32C."},
    {"BT", "BC557", "PNP", {45, 150, 0.1, 0.5, 110},
     "Univerzální nízkovýkonový PNP tranzistor TO-92, doplněk k BC547. Beta 110 až 800 podle skupiny."},
    {"BT", "2N2907", "PNP", {40, 200, 0.6, 0.4, 100},
     "Rychlý spínací PNP tranzistor v kovovém pouzdře TO-18, doplněk k 2N2222.\n"
     "Beta 100 až 300 při Ic = 150 mA."},
    {"BT", "2N3906", "PNP", {40, 250, 0.2, 0.625, 100},
     "Univerzální PNP tranzistor TO-92, doplněk k 2N3904. Beta 100 až 300 při Ic = 10 mA."},
    {"BT", "BD140", "PNP", {80, unknown, 1.5, 12.5, 40},
     "Středně výkonový PNP tranzistor SOT-32 (TO-126), doplněk k BD139. "
     "Beta 40 až 250 při Ic = 150 mA. Tranzitní kmitočet výrobce neuvádí."},
    {"BT", "TIP32C", "PNP", {100, 3, 3, 40, 25},
     "Výkonový PNP tranzistor TO-220, doplněk k TIP31C pro komplementární spínače a koncové stupně."},
    {"BT", "MJ2955", "PNP", {60, 2.5, 15, 115, 20},
     "Výkonový PNP tranzistor TO-3, doplněk k 2N3055 pro komplementární koncové stupně.\n"
     "Beta 20 až 70 při Ic = 4 A."},

    // Unipolar transistors
    {"UT", "BF245", "N-FET", {30, 0.025, 0.3},
     "N-kanálový JFET TO-92 pro vf a nf vstupní stupně.\n"
     "Idss podle skupiny: A 2 až 6,5 mA, B 6 až 15 mA, C 12 až 25 mA; uveden je horní konec skupiny C."},
    {"UT", "J310", "N-FET", {25, 0.06, 0.35},
     "N-kanálový JFET pro nízkošumové VKV zesilovače a oscilátory do 450 MHz. Idss 24 až 60 mA."},
    {"UT", "2N5457", "N-FET", {25, 0.005, 0.31},
     "Univerzální N-kanálový JFET TO-92 pro nf zesilovače a analogové spínače. Idss 1 až 5 mA."},
    {"UT", "2N5460", "P-FET", {40, 0.005, 0.35},
     "P-kanálový JFET TO-92 pro nf zesilovače a spínače.\n"
     "Napětí a proud jsou uvedeny v absolutní hodnotě; Idss 1 až 5 mA."},
    {"UT", "J175", "P-FET", {30, 0.06, 0.35},
     "P-kanálový JFET TO-92 určený jako analogový spínač; odpor sepnutého kanálu nejvýše 125 Ohm. "
     "Idss 7 až 60 mA."},
    {"UT", "J177", "P-FET", {30, 0.02, 0.35},
     "P-kanálový JFET TO-92 pro analogové spínače s malým proudem; odpor sepnutého kanálu nejvýše 300 Ohm."},
    {"UT", "2N7000", "N-MOSFET", {60, 0.2, 0.4},
     "N-kanálový MOSFET s indukovaným kanálem v pouzdře TO-92 pro spínání malých zátěží přímo z logiky. "
     "Rds(on) nejvýše 5 Ohm."},
    {"UT", "BS170", "N-MOSFET", {60, 0.5, 0.83},
     "N-kanálový MOSFET TO-92 pro malé spínače a budiče; Rds(on) typicky 1,2 Ohm. Doplňkový typ BS250."},
    {"UT", "IRF540N", "N-MOSFET", {100, 33, 130},
     "Výkonový N-kanálový MOSFET TO-220 (HEXFET) pro spínané zdroje a řízení motorů.\n"
     "Rds(on) nejvýše 44 mOhm; Id platí při teplotě pouzdra 25 °C."},
    {"UT", "IRF9540", "P-MOSFET", {100, 19, 150},
     "Výkonový P-kanálový MOSFET TO-220 pro spínání na kladné větvi napájení.\n"
     "Napětí a proud v absolutní hodnotě; Rds(on) nejvýše 0,2 Ohm."},
    {"UT", "BS250", "P-MOSFET", {45, 0.23, 0.7},
     "P-kanálový MOSFET TO-92 pro malé spínače, doplněk k BS170 v komplementárních budičích. "
     "Hodnoty v absolutní hodnotě."},
    {"UT", "IRF9Z34N", "P-MOSFET", {55, 19, 68},
     "Výkonový P-kanálový MOSFET TO-220 s Rds(on) nejvýše 0,1 Ohm pro spínání na kladné větvi do 55 V."},

    // Operational amplifiers
    {"OA", "TL071", "High_Zin Low_noise Sym", {106, 3, 13, 36, 1.4},
     "Nízkošumový operační zesilovač se vstupy JFET a vstupním odporem 10^12 Ohm.\n"
     "Napájení nejvýše ±18 V. Typické použití: nf předzesilovače a aktivní filtry."},
    {"OA", "TL081", "High_Zin Sym", {106, 3, 13, 36, 1.4},
     "Univerzální operační zesilovač se vstupy JFET; vstupní odpor 10^12 Ohm, napájení až ±18 V. "
     "Dvojitá verze TL082, čtyřnásobná TL084."},
    {"OA", "LF356", "High_Zin High_speed Sym", {106, 5, 12, 44, 5},
     "Operační zesilovač se vstupy JFET pro rychlé integrátory, vzorkovací obvody a převodníky D/A. "
     "Napájení až ±22 V."},
    {"OA", "CA3140", "High_Zin Sym Nesym", {100, 4.5, 9, 36, 4},
     "Operační zesilovač se vstupy MOSFET (vstupní odpor 1,5 TOhm).\n"
     "Pracuje s jedním napětím 4 až 36 V i se symetrickým napájením ±2 až ±18 V."},
    {"OA", "OPA2134", "High_Zin Low_noise Sym", {120, 8, 20, 36, 4},
     "Dvojitý nízkošumový nf zesilovač se vstupy FET pro špičková audio zařízení, zkreslení 0,00008 %. "
     "Napájení ±2,5 až ±18 V; odběr uveden na jeden zesilovač."},
    {"OA", "AD8610", "High_Zin Hi_accuracy High_speed Sym", {unknown, 25, 50, 26, 3},
     "Přesný rychlý zesilovač se vstupy JFET: ofset nejvýše 100 µV, malý šum a zkreslení.\n"
     "Napájení ±5 až ±13 V. Zesílení naprázdno zde není uvedeno."},
    {"OA", "NE5532", "Low_noise Sym", {100, 10, 9, 44, 8},
     "Dvojitý nízkošumový bipolární zesilovač pro profesionální audio a měřicí předzesilovače. "
     "Napájení až ±22 V; odběr platí pro oba zesilovače."},
    {"OA", "AD797", "Low_noise Hi_accuracy Sym", {unknown, 110, 20, 36, 8.2},
     "Velmi nízkošumový zesilovač (šum 0,9 nV na odmocninu Hz) pro měřicí a audio předzesilovače.\n"
     "Napájení ±5 až ±18 V."},
    {"OA", "OP07", "Hi_accuracy Sym", {112, 0.6, 0.3, 44, 2.7},
     "Přesný zesilovač s velmi malým ofsetem (typicky 10 µV) a driftem 0,2 µV/°C "
     "pro měřicí zesilovače a čidla. Napájení až ±22 V."},
    {"OA", "LM358", "Low_power Sym Nesym", {100, 0.7, 0.3, 32, 0.7},
     "Dvojitý zesilovač pro jedno napětí 3 až 32 V nebo ±1,5 až ±16 V; vstupní rozsah sahá "
     "k zápornému napájení.\nOdběr celého obvodu 0,7 mA."},
    {"OA", "LM324", "Low_power Nesym", {100, 1.2, 0.5, 32, 0.7},
     "Čtyřnásobná obdoba LM358 pro jedno napájecí napětí 3 až 32 V. "
     "Levný obvod pro komparátory, filtry a převodníky úrovní."},
    {"OA", "MCP6002", "Low_power Nesym", {112, 1, 0.6, 6, 0.1},
     "Dvojitý CMOS zesilovač s výstupem rail-to-rail pro bateriové přístroje; "
     "napájení 1,8 až 6 V, odběr 100 µA na zesilovač."},
    {"OA", "OPA333", "Hi_accuracy Low_power Nesym", {130, 0.35, 0.16, 5.5, 0.017},
     "Přesný zesilovač s automatickým nulováním (zero-drift): ofset nejvýše 10 µV, odběr 17 µA.\n"
     "Napájení 1,8 až 5,5 V, výstup rail-to-rail."},
    {"OA", "AD8655", "Low_noise Nesym", {unknown, 28, 11, 5.5, 3.7},
     "Nízkošumový CMOS zesilovač rail-to-rail pro napájení 2,7 až 5,5 V; "
     "pro audio, čidla a budiče převodníků A/D v bateriových přístrojích."},
    {"OA", "LM6172", "High_speed Sym", {unknown, 100, 3000, 36, 2.3},
     "Dvojitý rychlý zesilovač s napěťovou zpětnou vazbou: rychlost přeběhu 3000 V/µs při odběru "
     "2,3 mA na zesilovač. Pro video a rychlé převodníky, napájení ±5 až ±15 V."},
    {"OA", "AD8065", "High_speed High_Zin Sym Nesym", {unknown, 145, 180, 24, 6.4},
     "Rychlý zesilovač se vstupy FET pro fotodiody a rychlé převodníky.\n"
     "Napájení 5 až 24 V jedním napětím nebo symetricky."},
    {"OA", "LM741", "Other Sym", {106, 1, 0.5, 36, 1.7},
     "Klasický univerzální operační zesilovač s vnitřní kmitočtovou kompenzací a ochranou výstupu "
     "proti zkratu. Napájení až ±18 V. Vhodný pro výuku a nenáročné obvody."},
    {"OA", "LM3900", "Other Nesym", {70, 2.5, 0.5, 32, 6.2},
     "Čtyřnásobný Nortonův zesilovač s proudovými vstupy pro jedno napájecí napětí 4 až 32 V; "
     "pro generátory, filtry a řídicí obvody s jediným zdrojem."},

    // Current-feedback operational amplifiers
    {"CFOA", "AD844", "Sym", {60, 2000, 36, 10000, 50},
     "Rychlý zesilovač s proudovou zpětnou vazbou a vyvedeným uzlem Tz; lze jej zapojit i jako "
     "proudový konvejor CCII+.\nNapájení ±4,5 až ±18 V."},
    {"CFOA", "AD8001", "Sym", {880, 1200, 12, 10000, 50},
     "Velmi rychlý zesilovač s proudovou zpětnou vazbou (880 MHz při zesílení +1) s odběrem 5,5 mA "
     "pro video a rychlé převodníky. Napájení ±3 až ±6 V."},
    {"CFOA", "THS3001", "Sym", {420, 6500, 33, 1500, 15},
     "Rychlý zesilovač s proudovou zpětnou vazbou pro video a budiče kabelů.\n"
     "Napájení ±4,5 až ±16 V."},
    {"CFOA", "LT1227", "Sym", {140, 1100, 36, unknown, unknown},
     "Zesilovač s proudovou zpětnou vazbou s vypínacím vstupem pro video a zesilovače s proměnným "
     "ziskem. Napájení až ±18 V. Vstupní odpory zde nejsou uvedeny."},
    {"CFOA", "THS3091", "Sym", {210, 7300, 33, unknown, unknown},
     "Vysokonapěťový rychlý zesilovač s proudovou zpětnou vazbou a malým zkreslením "
     "pro budiče a generátory; napájení až ±15 V."},
    {"CFOA", "AD8011", "Sym Nesym", {300, 2000, 12, unknown, unknown},
     "Úsporný rychlý zesilovač s proudovou zpětnou vazbou: 300 MHz při odběru 1 mA.\n"
     "Pracuje s jedním napětím +5 V i se symetrickým ±5 V."},
    {"CFOA", "AD8000", "Sym Nesym", {1580, 4100, 12, unknown, unknown},
     "Velmi rychlý zesilovač s proudovou zpětnou vazbou pro video s vysokým rozlišením; "
     "napájení 4,5 až 12 V jedním napětím nebo symetricky."},
    {"CFOA", "OPA695", "Sym Nesym", {1400, 4300, 13, unknown, unknown},
     "Širokopásmový zesilovač s proudovou zpětnou vazbou pro vf a video obvody; "
     "specifikován pro ±5 V i pro jedno napětí +5 V."},

    // Transadmittance (OTA) amplifiers
    {"TA", "LM13700", "Sym Nesym", {2, 26, unknown, 2, 36},
     "Dvojitý transkonduktanční zesilovač s linearizačními diodami a výstupními Darlingtonovými "
     "sledovači.\nStrmost řízená proudem Iabc; pro napětím řízené zesilovače a filtry."},
    {"TA", "LM13600", "Sym", {2, 26, unknown, 2, 36},
     "Předchůdce LM13700 se stejným zapojením vývodů; dvojitý OTA s linearizačními diodami "
     "pro napětím řízené zesilovače, filtry a oscilátory."},
    {"TA", "NE5517", "Sym", {2, 26, unknown, 2, unknown},
     "Dvojitý transkonduktanční zesilovač s linearizačními diodami a výstupními sledovači, "
     "náhrada LM13600 pro VCA a VCF v hudebních nástrojích."},
    {"TA", "CA3080", "Sym Nesym", {2, 26, 15, 2, 36},
     "Klasický programovatelný transkonduktanční zesilovač: strmost řízená proudem Iabc do 2 mA, "
     "výstupní odpor 15 MOhm.\nPro VCA, modulátory a vzorkovací obvody."},
    {"TA", "LM3080", "Sym", {2, 26, 15, 2, 36},
     "Obdoba CA3080: programovatelný OTA pro napětím řízené zesilovače, násobičky a modulátory."},
    {"TA", "OPA860", "Sym", {470, unknown, unknown, 15, 13},
     "Širokopásmový OTA se strmostí až 95 mA/V a s oddělovacím zesilovačem (takzvaný diamantový "
     "tranzistor). Výstupní proud ±15 mA, napájení ±5 V."},
    {"TA", "OPA861", "Sym", {80, unknown, unknown, 15, 13},
     "Samostatný širokopásmový OTA bez oddělovacího zesilovače se strmostí až 95 mA/V "
     "pro rychlé řízené zesilovače a filtry; napájení ±5 V."},
};
// clang-format on

QList<DemoPart> makeParts()
{
    // Filled in the order of the table, which both demoParts() functions keep, so moving an entry
    // there changes the order in which callers receive the parts.
    QList<DemoPart> parts;
    for (const Row &r : rows) {
        // The descriptor is needed for two things below: its own spelling of the code and the
        // number of figures to take from the entry.
        const Category &c = category(QString::fromUtf8(r.code));
        DemoPart p;
        // Taken from the descriptor and not from the entry, so the comparison with c.code in
        // demoParts(c) is between two copies of the same text.
        p.code = c.code;
        p.name = QString::fromUtf8(r.name);
        // Skipping empty parts means that a doubled or trailing space adds no empty mark, and an
        // empty string gives an empty list, not a list with one empty mark. "High_Zin Low_noise
        // Sym" becomes three marks.
        p.marks = QString::fromUtf8(r.marks).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The number of filter rows decides how many figures are copied, which relies on there
        // being one filter row per number column. With three of them, IRF540N receives 100, 33 and
        // 130 and the two filler zeros stay behind. The count must not go above five, since
        // operator[] on the array does no range check.
        for (qsizetype i = 0; i < c.filterRows().size(); ++i)
            p.numbers.append(r.numbers[size_t(i)]);
        // The texts contain Czech letters and signs such as ± and µ, so the bytes are decoded
        // explicitly as UTF-8. This requires the compiler to store the literals in that encoding.
        p.description = QString::fromUtf8(r.description);
        parts.append(p);
    }
    return parts;
}

} // namespace

QVariantList DemoPart::values(const Category &c) const
{
    QVariantList result;
    // Position among the number columns alone. It is kept apart from the column position because
    // columns of other kinds take no entry from `numbers`, and it advances only in the Number
    // case.
    qsizetype number = 0;
    for (const Column &col : c.columns) {
        // There is no default branch, so a compiler can warn when a new column kind is not
        // handled. A kind without a case would append nothing and shift every later value one
        // column to the left.
        switch (col.kind) {
        case ColumnKind::Name:
            result.append(name);
            break;
        case ColumnKind::Number:
            // Number columns take the figures one after another: for BC547 they are 45, 300, 0.1,
            // 0.5 and 110. If the descriptor has more number columns than the part has figures,
            // value() returns NotGivenValue for the rest and does not read past the end.
            result.append(numbers.value(number++, NotGivenValue));
            break;
        case ColumnKind::Description:
            // The text goes in with its line breaks; that of 2N2222 contains two and so makes
            // three lines.
            result.append(description);
            break;
        case ColumnKind::SubType:
            // The sub-type is the first mark, "NPN" for BC547. With no marks at all, value(0)
            // gives an empty string where at(0) would be out of range.
            result.append(marks.value(0));
            break;
        case ColumnKind::Flag:
            // Every flag column gets an explicit value, set or clear. TL071 carries High_Zin,
            // Low_noise and Sym, so the columns of those names are set and all other flag columns
            // are cleared.
            result.append(marks.contains(col.name) ? FlagSet : FlagClear);
            break;
        }
    }
    return result;
}

const QList<DemoPart> &demoParts()
{
    // The conversion runs once, on the first call, and the language makes this initialisation safe
    // between threads. If makeParts() throws, the list stays uninitialised and the next call tries
    // again. The returned reference remains valid until static objects are destroyed at program
    // exit.
    static const QList<DemoPart> all = makeParts();
    return all;
}

// Returns a list of the caller's own, so changing it does not affect the shared one. The parts
// keep their table order, and a category without demo parts gives an empty list.
QList<DemoPart> demoParts(const Category &c)
{
    QList<DemoPart> result;
    // The call without an argument selects the overload above, which returns the full list, so
    // this is not recursion.
    for (const DemoPart &p : demoParts()) {
        if (p.code == c.code)
            result.append(p);
    }
    return result;
}

} // namespace partanex::cataloguetool
