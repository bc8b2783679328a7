#pragma once

#include <QDialog>

namespace partanex {

// Shown instead of an error when the program starts with no catalogue at
// all: no alias file and no default catalogue file. It says so and offers
// the ways on.
class FirstStartDialog final : public QDialog
{
    Q_OBJECT
public:
    enum class Choice { DemoCatalogue, EmptyCatalogue, ImportOld, Quit };

    FirstStartDialog(const QString &aliasFile, const QString &catalogueFile, QWidget *parent = nullptr);

    // Shows the dialog and waits for the user's choice; closing it is Quit.
    Choice ask();

private:
    Choice m_choice = Choice::Quit;
};

} // namespace partanex
