#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Per tab: the sub-type the tab starts on, another one, and the selector
// change that leads from the first to the second.
struct TabCase {
    QString code;
    QStringList current;    // sub-type value or flags of the initial selection
    QStringList other;      // a sub-type the initial selection leaves out
    QString otherSelector;  // the selector that switches to `other`
    int otherIndex;
};

inline const QList<TabCase> &tabCases()
{
    static const QList<TabCase> cases{
        {"BT", {"NPN"}, {"PNP"}, "ComboBox1BT", 1},
        {"UT", {"N-FET"}, {"P-MOSFET"}, "ComboBox1UT", 3},
        {"OA", {"High_Zin", "Sym"}, {"High_Zin", "Nesym"}, "ComboBox2OA", 1},
        {"CFOA", {"Sym"}, {"Nesym"}, "ComboBox1CFOA", 1},
        {"TA", {"Sym"}, {"Nesym"}, "ComboBox1TA", 1},
    };
    return cases;
}

inline const TabCase &tabCase(const QString &code)
{
    for (const TabCase &t : tabCases())
        if (t.code == code)
            return t;
    qFatal("no tab %s", qPrintable(code));
}
