#include "errorguard.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace partanex {

void showError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // Engine messages and typed text are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showRefusal(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("RefusalBox"));
    // A refusal quotes what the user typed: a name is shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showInformation(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("InfoBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace partanex
