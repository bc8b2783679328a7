#pragma once

// Drives the real program in a GUI test: a real catalogue file, the eleven
// windows as start-up creates them, and the user's keys and clicks.

#include "adddialog.h"
#include "catalogue.h"
#include "catalogueworker.h"
#include "categoryform.h"
#include "categorytab.h"
#include "changedialog.h"
#include "mainwindow.h"
#include "messageboxes.h"
#include "namelist.h"
#include "testcatalogue.h"
#include "windows.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace partanex::test {

// The dialogs' refusals as the user reads them.
inline const QString NameMissing = QStringLiteral("Nezadali jste název součástky.");
inline const QString UsageMissing = QStringLiteral("Nevybrali jste žádnou kategorii použití.");
inline const QString SupplyMissing = QStringLiteral("Nevybrali jste typ napájení.");

// Edit<number><code>: the name box is 1, the parameter boxes follow.
inline QString edit(const Category &c, int number)
{
    return QStringLiteral("Edit%1%2").arg(number).arg(c.code);
}

inline int parameterCount(const Category &c)
{
    return int(c.columnsOf(ColumnKind::Number).size());
}

// The control of that name under `parent`; a missing one ends the test run,
// since every later step would be meaningless.
template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Types text key by key, Czech letters, line breaks and tabs included.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (ch == QLatin1Char('\t'))
            QTest::keyClick(widget, Qt::Key_Tab);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Empties a line edit and types into it.
inline void type(QWidget *window, const QString &box, const QString &text)
{
    auto *edit = child<QLineEdit>(window, box);
    edit->clear();
    typeText(edit, text);
}

// Clicks a button of the window and answers every message box with OK;
// returns what the boxes showed.
inline QList<SeenBox> press(QWidget *window, const QString &button)
{
    BoxRecorder boxes;
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    return boxes.boxes();
}

struct App {
    // A catalogue of its own, or one the test set up (on a tiny disk, ...).
    std::unique_ptr<TestCatalogue> ownDb = std::make_unique<TestCatalogue>();
    TestCatalogue &db = *ownDb;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Windows> windows;

    App() = default;
    explicit App(TestCatalogue &other) : ownDb(), db(other) {}
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Start-up, after the test has put its parts into the tables.
    void start()
    {
        catalogue = std::make_unique<Catalogue>(db.config());
        windows = Windows::create(*catalogue);
        windows->form1->show();
    }
    ~App()
    {
        windows.reset();
        catalogue.reset();
    }

    CategoryTab *tab(const Category &c) const { return windows->form1->tab(c); }
    AddDialog *addDialog(const Category &c) const { return windows->addDialogs[c.index()]; }
    ChangeDialog *changeDialog(const Category &c) const { return windows->changeDialogs[c.index()]; }
    QListView *list(const Category &c) const
    {
        return child<QListView>(tab(c), QStringLiteral("DBListBox") + QString::number(c.index() + 1));
    }
    QPlainTextEdit *mainMemo(const Category &c) const
    {
        return child<QPlainTextEdit>(tab(c), QStringLiteral("Memo") + QString::number(c.index() + 1));
    }
    QStringList listed(const Category &c) const { return tab(c)->names().stringList(); }

    void showTab(const Category &c) const
    {
        child<QTabWidget>(windows->form1.get(), QStringLiteral("PageControl1"))->setCurrentWidget(tab(c));
    }
    // A button of the tab, clicked as a user does.
    void click(const Category &c, const QString &button) const
    {
        showTab(c);
        QTest::mouseClick(child<QPushButton>(tab(c), button), Qt::LeftButton);
    }
    void pressAdd(const Category &c) const { click(c, form(c).addButtonName); }
    void pressChange(const Category &c) const { click(c, QStringLiteral("btnZmenit") + c.code); }
    // Selects the listed name in the tab's list, as a click on it does.
    void select(const Category &c, const QString &name) const
    {
        const int row = int(listed(c).indexOf(name));
        if (row < 0)
            qFatal("%s is not listed", qPrintable(name));
        showTab(c);
        QListView *view = list(c);
        const QRect place = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
    }
    // Selects the name (unless it is empty: nothing selected) and clicks the
    // tab's button, answering every box with `answer`; returns what they said.
    QStringList clickFor(const Category &c, const QString &name, const QString &button,
                         QMessageBox::StandardButton answer = QMessageBox::Ok) const
    {
        if (!name.isEmpty())
            select(c, name);
        BoxRecorder boxes(answer);
        click(c, button);
        // What the button started off the GUI thread ends before the boxes
        // are read, as a user waits for it.
        QTest::qWaitFor([this] { return windows->form1->reads().idle(); }, 10000);
        return boxes.texts();
    }
};

// A data column "code" with one row per category.
inline void addRowPerCategory()
{
    QTest::addColumn<QString>("code");
    for (const Category &c : categories())
        QTest::newRow(qPrintable(c.code)) << c.code;
}

} // namespace partanex::test
