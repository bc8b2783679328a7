/*
 * Supplies the Czech wording of the help documents from constant tables, each searched by the same
 * two-part key: a category code and a name. The public functions differ mainly in which table they
 * pick and which half of the key they leave empty. They all go through lookUp(), except
 * betterText(), which chooses its sentence from the column's direction alone. Nothing here changes
 * at run time, so calls may come in any order. A text that is not in the tables comes back as an
 * empty string and is not reported as an error.
 */
#include "helptexts.h"

namespace partanex::cataloguetool::help {

namespace {

// One row of any of the tables below. The pointers refer to string literals, which live as long as
// the program, so nothing is owned or freed. lookUp() decodes all three fields as UTF-8, so the
// literals have to reach the compiled program in that encoding or the Czech letters come out
// wrong.
struct Text {
    // Compared exactly, so it must have the same letter case as Category::code.
    const char *code;  // category code, or "" for every category
    // Empty in the intro and sub-type tables, where the category alone identifies the text; in the
    // unit table it is the unit's symbol.
    const char *key;   // column name or selector item
    // Long texts are split into adjacent literals, which the compiler joins with nothing between
    // them. Each piece that ends between words therefore carries its own trailing space; keep it
    // when rewrapping.
    const char *text;
};

// clang-format off
const Text introTexts[] = {
    {"BT", "", "Bipolární tranzistory mají tři vývody: bázi, kolektor a emitor. Malý proud do báze řídí "
               "mnohem větší proud kolektoru. Katalog u nich eviduje mezní napětí a proud, výkonovou ztrátu, "
               "tranzitní kmitočet a proudový zesilovací činitel."},
    {"UT", "", "Unipolární (polem řízené) tranzistory řídí proud kanálu mezi elektrodami drain a source "
               "napětím na hradle (gate); hradlo téměř neodebírá proud. Katalog rozlišuje tranzistory JFET "
               "a MOSFET s kanálem N nebo P."},
    {"OA", "", "Operační zesilovače jsou integrované zesilovače s diferenčním vstupem a velkým zesílením, "
               "které se zapojují se zápornou zpětnou vazbou. Katalog je třídí podle určení (použití) "
               "a podle způsobu napájení."},
    {"CFOA", "", "Zesilovače s proudovou zpětnou vazbou (CFOA) mají nízkoimpedanční invertující vstup, do "
                 "kterého se vrací proud ze zpětné vazby. Jejich šířka pásma téměř nezávisí na zesílení a "
                 "rychlost přeběhu je velmi vysoká; hodí se pro video, vf obvody a budiče kabelů."},
    {"TA", "", "Transadmitanční (transkonduktanční) zesilovače, zkráceně OTA, převádějí rozdíl vstupních "
               "napětí na výstupní proud. Jejich strmost se řídí proudem Iabc, proto slouží jako napětím "
               "řízené zesilovače, filtry, oscilátory a násobičky."},
};

// One row per category with an empty key, because the whole explanation of the selectors is a
// single text. The field labels quoted in it, such as „Typ:“ and „Napájení:“, are plain text here,
// so a renamed label has to be changed in these rows by hand.
const Text subTypeTexts[] = {
    {"BT", "", "Seznam na kartě ukazuje vždy tranzistory jedné polarity, zvolené v poli „Typ:“. "
               "Po změně volby se seznam hned naplní znovu."},
    {"UT", "", "Pole „Typ:“ vybírá jeden ze čtyř druhů tranzistorů; seznam ukazuje jen tranzistory "
               "zvoleného druhu."},
    {"OA", "", "Seznam ukazuje zesilovače, které mají zároveň příznak použití zvolený v poli „Použití:“ "
               "a příznak napájení zvolený v poli „Napájení:“. Příznak platí, když je u součástky uloženo "
               "malé písmeno „a“. Jeden zesilovač může mít více příznaků, a proto se objeví ve více seznamech."},
    {"CFOA", "", "Pole „Napájení:“ vybírá zesilovače s příznakem symetrického nebo nesymetrického napájení. "
                 "Příznak platí, když je u součástky uloženo malé písmeno „a“; součástka s oběma příznaky "
                 "je v obou seznamech."},
    {"TA", "", "Pole „Napájení:“ vybírá zesilovače s příznakem symetrického nebo nesymetrického napájení. "
               "Příznak platí, když je u součástky uloženo malé písmeno „a“; součástka s oběma příznaky "
               "je v obou seznamech."},
};

// Serves two kinds of key: sub-type values such as NPN, and names of flag columns such as
// Low_noise. The last two rows have no category code, so OA, CFOA and TA share one wording for Sym
// and Nesym. A category that needs its own wording gets a row with its code, and the shared row
// can stay for the others.
const Text itemTexts[] = {
    {"BT", "NPN", "kolektor je kladný vůči emitoru a tranzistor otevírá proud tekoucí do báze."},
    {"BT", "PNP", "kolektor je záporný vůči emitoru; doplněk typů NPN v komplementárních zapojeních."},
    {"UT", "N-FET", "tranzistor JFET s kanálem N; vede už při nulovém napětí hradla, záporné napětí jej zavírá."},
    {"UT", "P-FET", "tranzistor JFET s kanálem P; obdoba N-FET s opačnými polaritami."},
    {"UT", "N-MOSFET", "tranzistor MOSFET s kanálem N, obvykle s indukovaným kanálem: bez kladného napětí "
                       "na hradle nevede."},
    {"UT", "P-MOSFET", "tranzistor MOSFET s kanálem P, otevírá jej záporné napětí hradla proti source."},
    {"OA", "High_speed", "rychlé zesilovače s velkou šířkou pásma a rychlostí přeběhu "
                         "(desítky MHz, stovky V/µs a více)."},
    {"OA", "High_Zin", "zesilovače s velkým vstupním odporem, obvykle se vstupy JFET nebo MOSFET "
                       "(10^12 Ohm a více)."},
    {"OA", "Hi_accuracy", "přesné zesilovače s malým ofsetem a driftem (desítky µV, zlomky µV/°C)."},
    {"OA", "Low_noise", "nízkošumové zesilovače pro předzesilovače a měření malých signálů."},
    {"OA", "Low_power", "úsporné zesilovače s malým odběrem, vhodné pro napájení z baterie."},
    {"OA", "Other", "zesilovače, které do ostatních skupin nepatří: univerzální a zvláštní typy."},
    {"", "Sym", "součástka je určena pro symetrické napájení ±U, tedy kladné a záporné napětí proti zemi."},
    {"", "Nesym", "součástka pracuje z jednoho napájecího napětí proti zemi."},
};

// The same column name may occur once per category when its meaning or typical values differ. For
// Sirka_pasma and the code CFOA, the search passes the OA row, since that owner is neither CFOA
// nor empty, and returns the CFOA row. Rychlost_prebehu has only a shared row, so every category
// that asks for it gets the same text. Flag columns have no rows here; columnMeaning() takes them
// from itemTexts.
const Text columnTexts[] = {
    {"", "Nazev_soucastky", "Označení součástky, podle kterého ji katalog vyhledává; velká a malá písmena se "
                            "rozlišují. Podle názvu se hledá i datasheet: soubor se musí jmenovat přesně "
                            "jako součástka, s příponou .pdf."},
    {"", "Popis", "Volný text do 255 znaků, i na více řádků: pouzdro, doplňkový typ, zvláštnosti. Zobrazí se "
                  "pod seznamem, je-li zaškrtnuto „Popis:“."},
    {"BT", "Polarita", "Polarita tranzistoru, NPN nebo PNP (viz Výběr podtypu)."},
    {"UT", "Typ", "Druh tranzistoru: N-FET, P-FET, N-MOSFET nebo P-MOSFET (viz Výběr podtypu)."},

    {"BT", "Max_napeti_CE", "Největší dovolené napětí mezi kolektorem a emitorem při rozpojené bázi "
                            "(v katalogových listech VCEO). Malé signálové tranzistory mívají 20 až 60 V, "
                            "výkonové 60 až 400 V."},
    {"BT", "Tranzitni_kmitocet", "Tranzitní kmitočet, při kterém proudový zesilovací činitel klesne na 1; "
                                 "určuje, do jakých kmitočtů je tranzistor použitelný. Výkonové typy 2 až 50 MHz, "
                                 "univerzální 100 až 300 MHz, vf typy stovky MHz až jednotky GHz."},
    {"BT", "Max_proud_kolektorem", "Největší trvalý proud kolektoru. Malé tranzistory 0,1 až 0,8 A, středně "
                                   "výkonové 1 až 4 A, výkonové 10 A i více."},
    {"BT", "Max_vykonova_ztrata", "Celková výkonová ztráta, kterou tranzistor snese při teplotě 25 °C. Pouzdro "
                                  "TO-92 kolem 0,5 W, TO-126 asi 12 W, TO-220 40 až 100 W, TO-3 přes 100 W."},
    {"BT", "Proudovy_zes_cinitel", "Proudový zesilovací činitel (hFE), poměr proudu kolektoru k proudu báze, "
                                   "bez jednotky. Katalog uvádí nejmenší zaručenou hodnotu při proudu, který udává "
                                   "výrobce. Výkonové tranzistory 20 až 100, malé signálové 100 až 800."},

    {"UT", "Napeti_drain_source", "Největší dovolené napětí mezi elektrodami drain a source (VDS). U tranzistorů "
                                  "s kanálem P se uvádí absolutní hodnota. JFET typicky 25 až 40 V, výkonové "
                                  "MOSFET 30 až 1000 V."},
    {"UT", "Proud_Id", "Největší trvalý proud elektrodou drain. U JFET je uvedena horní mez proudu Idss "
                       "(při nulovém napětí hradla), tedy setiny ampéru; výkonové MOSFET snesou desítky ampérů."},
    {"UT", "Max_vykonova_ztrata", "Celková výkonová ztráta při 25 °C. Malé tranzistory v pouzdře TO-92 0,3 až "
                                  "0,8 W, výkonové v pouzdře TO-220 50 až 150 W."},

    {"OA", "Zesileni", "Napěťové zesílení naprázdno (bez zpětné vazby) v decibelech, 20·log(Au): 100 dB odpovídá "
                       "zesílení 100 000. Běžné zesilovače 90 až 120 dB, přesné až 140 dB."},
    {"OA", "Sirka_pasma", "Součin zesílení a šířky pásma (GBW): kmitočet, při kterém zesílení naprázdno klesne "
                          "na 1. Univerzální typy 1 až 10 MHz, rychlé desítky až stovky MHz."},
    {"", "Rychlost_prebehu", "Rychlost přeběhu: jak rychle se může měnit výstupní napětí. Omezuje největší "
                             "amplitudu na vysokých kmitočtech. Univerzální zesilovače 0,3 až 20 V/µs, rychlé "
                             "stovky až tisíce V/µs."},
    {"OA", "Napajeci_napeti", "Největší celkové napájecí napětí mezi kladnou a zápornou větví: symetrické ±18 V "
                              "se zapíše jako 36 V. Klasické typy 30 až 44 V, nízkonapěťové CMOS 5,5 až 6 V."},
    {"OA", "Proudovy_odber", "Klidový proud ze zdroje, jak jej uvádí výrobce (na zesilovač, nebo na celé "
                             "pouzdro, viz popis). Úsporné typy desítky µA, tedy setiny mA, běžné 1 až 5 mA, "
                             "rychlé i přes 10 mA."},

    {"CFOA", "Sirka_pasma", "Šířka pásma pro pokles o 3 dB při malém zesílení, jak ji uvádí výrobce (obvykle při "
                            "zesílení +1 nebo +2). Typicky 50 MHz až 1,5 GHz."},
    {"CFOA", "Napajeci_napeti", "Největší celkové napájecí napětí: ±6 V se zapíše jako 12 V. Rychlé CFOA mívají "
                                "10 až 13 V, vysokonapěťové 30 až 36 V."},
    {"CFOA", "Rin_neinv", "Vstupní odpor neinvertujícího vstupu. Je vysoký: stovky kOhm až desítky MOhm "
                          "(10 MOhm se zapíše jako 10 000 kOhm)."},
    {"CFOA", "Rin_inv", "Vstupní odpor invertujícího vstupu. Je naopak malý, jednotky až desítky Ohm, protože do "
                        "něj teče proud zpětné vazby."},

    {"TA", "Sirka_pasma", "Kmitočet jednotkového zesílení (GBW). Klasické OTA (CA3080, LM13700) asi 2 MHz, "
                          "širokopásmové stovky MHz."},
    {"TA", "Vstupni_odpor", "Diferenční vstupní odpor. U bipolárních OTA závisí na řídicím proudu Iabc; při "
                            "Iabc kolem 0,5 až 1 mA bývá desítky kOhm."},
    {"TA", "Vystupni_odpor", "Výstupní odpor. Proudový výstup OTA má velký odpor, jednotky až desítky MOhm, "
                             "a chová se proto jako zdroj proudu."},
    {"TA", "Vystupni_proud", "Největší výstupní proud. U klasických OTA je roven řídicímu proudu Iabc (nejvýše "
                             "asi 2 mA), u širokopásmových dosahuje desítek mA."},
    {"TA", "Napajeci_napeti", "Největší celkové napájecí napětí: ±18 V se zapíše jako 36 V."},
};

// All rows are shared, as a unit means the same in every category. The keys are spelled in plain
// ASCII, so the key is V/us while the text shows V/µs; a lookup with the µ spelling finds nothing.
// Letter case matters too: mA and MOhm would not be found as MA or mOhm.
const Text unitTexts[] = {
    {"", "V", "volt"},
    {"", "MHz", "megahertz (1 MHz = 1 000 000 Hz)"},
    {"", "A", "ampér"},
    {"", "W", "watt"},
    {"", "-", "bez jednotky (poměr dvou proudů)"},
    {"", "dB", "decibel (logaritmická míra poměru)"},
    {"", "V/us", "volt za mikrosekundu (V/µs)"},
    {"", "mA", "miliampér (1 mA = 0,001 A)"},
    {"", "kOhm", "kiloohm (1 kOhm = 1 000 Ohm)"},
    {"", "Ohm", "ohm"},
    {"", "MOhm", "megaohm (1 MOhm = 1 000 000 Ohm)"},
};
// clang-format on

// The category's own text wins over the shared one.
template<size_t N>
QString lookUp(const Text (&texts)[N], const QString &code, const QString &key)
{
    // Holds the shared text while the search goes on. Returning it at once would hide a category's
    // own row standing further down the table, so the order of shared and own rows does not
    // matter.
    QString shared;
    for (const Text &t : texts) {
        // Whole keys are compared, so Sym does not pick up the row for Nesym. An empty key from
        // the caller equals the "" of the table, even when it is a null QString.
        if (QString::fromUtf8(t.key) != key)
            continue;
        // A row of some other category matches neither test below and is passed over, even though
        // its key fits.
        const QString owner = QString::fromUtf8(t.code);
        // The first own row ends the search; a second one with the same code and key would stay
        // unreachable.
        if (owner == code)
            return QString::fromUtf8(t.text);
        // With two shared rows for one key the later one would win, the opposite of own rows, so
        // keep one shared row per key.
        if (owner.isEmpty())
            shared = QString::fromUtf8(t.text);
    }
    // Still a null string when no row fitted, which a caller can detect with isEmpty().
    return shared;
}

} // namespace

// The empty key matches every intro row, so the category code alone decides. There is no shared
// row, and a new category has no introduction until one is added to introTexts.
QString intro(const Category &c)
{
    return lookUp(introTexts, c.code, {});
}

// Works as intro() does, on the table about the selectors, which likewise has no shared fallback.
QString subTypes(const Category &c)
{
    return lookUp(subTypeTexts, c.code, {});
}

// The item must be spelled as in the table: for TA, Sym finds no row of its own and falls back to
// the shared one, while a lower-case sym gives an empty text.
QString itemMeaning(const Category &c, const QString &item)
{
    return lookUp(itemTexts, c.code, item);
}

// The kind of the column decides the table, not its name. A flag is thus described in one place
// for both the selector and the list of parameters, and the two cannot drift apart.
QString columnMeaning(const Category &c, const Column &column)
{
    // A flag column means what the selector item of the same name means.
    if (column.kind == ColumnKind::Flag)
        return lookUp(itemTexts, c.code, column.name);
    // Every other kind ends here, the name and the free-text description included.
    return lookUp(columnTexts, c.code, column.name);
}

QString betterText(const Column &column)
{
    // There is no default label, so a compiler that checks enum switches can point out a direction
    // added later.
    switch (column.better) {
    case Better::Higher:
        return QStringLiteral("Lepší je vyšší hodnota.");
    case Better::Lower:
        return QStringLiteral("Lepší je nižší hodnota.");
    // Leaves the switch for the sentence below it, which also covers a value that no case handles.
    case Better::Neither:
        break;
    }
    return QStringLiteral("Lepší není vyšší ani nižší hodnota: náhrada se hledá v rozmezí tolerance kolem hodnoty.");
}

// The empty code equals the empty owner of the unit rows, so the first row with the symbol is
// returned directly, as if it were a category's own.
QString unitName(const QString &unit)
{
    return lookUp(unitTexts, {}, unit);
}

} // namespace partanex::cataloguetool::help
