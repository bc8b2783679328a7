#include "enginefailure.h"

#include <QLocale>
#include <QSqlError>

namespace partanex::enginefailure {

namespace {

using Kind = StoreError::Kind;

// SQLite reports extended result codes (the driver asks for them); their low
// byte is the primary code. PostgreSQL reports its SQLSTATE.
Kind kindOfSQLite(int code, const QString &text)
{
    if (code == 2067 || code == 1555 || (code == 19 && text.contains(QStringLiteral("UNIQUE"))))
        return Kind::UniqueViolation;
    // SQLITE_READONLY_ROLLBACK: a writer died mid-transaction, and only a
    // connection that may write can roll its journal back. The read fails,
    // and must not read as a refused write.
    if (code == 776)
        return Kind::UnfinishedWrite;
    switch (code & 0xff) {
    case 5:   // SQLITE_BUSY: the busy timeout ran out
    case 6:   // SQLITE_LOCKED
        return Kind::Busy;
    case 8:   // SQLITE_READONLY
        return Kind::ReadOnly;
    case 10:  // SQLITE_IOERR: a write that a file size limit cut short lands here too
        return Kind::DiskError;
    case 13:  // SQLITE_FULL
        return Kind::DiskFull;
    default:
        return Kind::Other;
    }
}

Kind kindOfPostgreSQL(const QString &state)
{
    if (state == QStringLiteral("23505"))
        return Kind::UniqueViolation;
    if (state == QStringLiteral("25006"))  // read_only_sql_transaction
        return Kind::ReadOnly;
    if (state == QStringLiteral("55P03") || state == QStringLiteral("40P01"))  // lock_not_available, deadlock
        return Kind::Busy;
    if (state == QStringLiteral("53100"))  // disk_full
        return Kind::DiskFull;
    if (state == QStringLiteral("58030"))  // io_error
        return Kind::DiskError;
    return Kind::Other;
}

QString seconds(int ms)
{
    return QLocale(QLocale::Czech).toString(ms / 1000.0, 'g', 6);
}

} // namespace

QString readOnlyMessage(const Category &c)
{
    return QStringLiteral("Katalog u aliasu „%1“ (tabulka %2) je otevřen jen pro čtení: součástky v něm nelze "
                          "přidávat, měnit ani mazat. Nic nebylo zapsáno.")
        .arg(c.alias(), c.table);
}

StoreError of(const Category &c, const DatabaseTarget &target, const QSqlError &error, qsizetype row)
{
    const QString code = error.nativeErrorCode();
    const QString engine = error.text().trimmed();
    const Kind kind = target.driver == DatabaseTarget::Driver::SQLite ? kindOfSQLite(code.toInt(), engine)
                                                                      : kindOfPostgreSQL(code);
    QString message;
    switch (kind) {
    case Kind::ReadOnly:
        // The same words as the program's own refusal: the user needs no
        // engine text to understand it.
        return StoreError(readOnlyMessage(c), kind, row);
    case Kind::Busy:
        message = QStringLiteral("Katalog u aliasu „%1“ (tabulka %2) má právě zamčený jiný program a zámek neuvolnil "
                                 "do %3 s. Akce se neprovedla; zopakujte ji, až jiný program svou práci dokončí.")
                      .arg(c.alias(), c.table, seconds(target.lockTimeoutMs));
        break;
    case Kind::DiskFull:
        message = QStringLiteral("Pro katalog u aliasu „%1“ (tabulka %2, %3) došlo místo na disku. Akce se "
                                 "neprovedla; uvolněte místo a zopakujte ji.")
                      .arg(c.alias(), c.table, target.describe());
        break;
    case Kind::DiskError:
        message = QStringLiteral("Katalog u aliasu „%1“ (tabulka %2, %3) nelze číst nebo zapsat: chyba disku, plný "
                                 "disk nebo překročená největší dovolená velikost souboru. Akce se neprovedla.")
                      .arg(c.alias(), c.table, target.describe());
        break;
    case Kind::UnfinishedWrite:
        message = QStringLiteral("Katalog u aliasu „%1“ (tabulka %2, %3) nelze číst: program, který do něj naposledy "
                                 "zapisoval, skončil uprostřed zápisu, a katalog otevřený jen pro čtení jeho "
                                 "nedokončený zápis vrátit nemůže. Otevřete katalog jednou programem nebo nástrojem, "
                                 "který do něj smí zapisovat (alias bez readonly); pak jej půjde číst i zde.")
                      .arg(c.alias(), c.table, target.describe());
        break;
    default:
        message = QStringLiteral("Chyba databáze u aliasu „%1“ (tabulka %2):").arg(c.alias(), c.table);
        break;
    }
    return StoreError(message + QLatin1Char('\n') + engine, kind, row);
}

} // namespace partanex::enginefailure
