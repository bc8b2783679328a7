#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;

namespace partanex {

class CatalogueWorker;

// Under an add dialog's name box: a note, while the typed name matches a
// stored part by its key or by one typo, naming that part and its category.
// It is only a note; the dialog's own duplicate check decides. Each
// keystroke asks the worker, newest first, so typing never waits.
class SimilarNameNote final : public QObject
{
    Q_OBJECT
public:
    // `channel` is the worker's channel for this box alone.
    SimilarNameNote(QLineEdit *box, QLabel *note, QString channel, QObject *parent = nullptr);

    // Without a worker the note stays empty.
    void setWorker(CatalogueWorker *worker);

    static QString text(const QString &name, const QString &categoryTitle);

private:
    void nameChanged(const QString &name);

    QLineEdit *m_box;
    QLabel *m_note;
    QString m_channel;
    QPointer<CatalogueWorker> m_worker;
};

} // namespace partanex
