#pragma once

#include "paradoxlayout.h"

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QVariant>

#include <memory>

namespace partanex::paradox {

// One Paradox table, read with pxlib from bytes that readLayout() has
// checked first, so that pxlib only ever sees a sound header and block
// chain. pxlib's messages go to our own error handler, never to the console.
class Table final
{
public:
    // Throws FormatError.
    explicit Table(QByteArray bytes);
    ~Table();
    Q_DISABLE_COPY_MOVE(Table)

    const Layout &layout() const { return m_layout; }
    int recordCount() const { return m_layout.recordCount; }

    // The raw record with the given number (from 0). Throws FormatError.
    QByteArray record(int index);

    // A field of a record: a null QVariant for an empty field, the raw bytes
    // (QByteArray, up to the first NUL) for text, a double for numbers.
    // Types without a sensible value for the catalogue give an invalid
    // QVariant and *supported false.
    QVariant value(const QByteArray &record, int field, bool *supported = nullptr);

private:
    struct Pxlib;
    Layout m_layout;
    QByteArray m_bytes;
    std::unique_ptr<Pxlib> m_px;
};

} // namespace partanex::paradox
