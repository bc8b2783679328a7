#pragma once

#include "category.h"
#include "testcatalogue.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace partanex::test {

// A disk of a few hundred kilobytes (a tmpfs mount of its own), for the tests
// of a full disk. Mounting needs root, which the tests have here and in CI; a
// test that cannot mount one fails with the reason, it is never skipped.
class TinyDisk final
{
public:
    // `owner`: the user the disk's root folder belongs to (a server's).
    explicit TinyDisk(qint64 bytes, uint owner = 0);
    ~TinyDisk();
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    QString path() const { return m_mount; }
    // A file that takes every byte left, as other files on a full disk do.
    void fill();
    // Deletes that file: the space is back.
    void makeRoom();
    // The disk made larger, as a user frees space the program itself filled.
    void grow(qint64 bytes);

private:
    QTemporaryDir m_dir;
    QString m_mount;
    bool m_mounted = false;
};

// A test catalogue with one category's table on a TinyDisk: on SQLite the
// whole catalogue file lives there, on PostgreSQL the table is moved into a
// tablespace there (the server's disk filling up).
class TinyDiskCatalogue final
{
public:
    TinyDiskCatalogue(const Category &c, qint64 bytes);
    ~TinyDiskCatalogue();
    TinyDiskCatalogue(const TinyDiskCatalogue &) = delete;
    TinyDiskCatalogue &operator=(const TinyDiskCatalogue &) = delete;

    TestCatalogue &db() { return *m_db; }
    TinyDisk &disk() { return *m_disk; }

private:
    void superuserExec(const QString &sql);

    std::unique_ptr<TinyDisk> m_disk;
    std::unique_ptr<TestCatalogue> m_db;
    const Category &m_category;
    QString m_tablespace;
    QString m_admin;
};

} // namespace partanex::test
