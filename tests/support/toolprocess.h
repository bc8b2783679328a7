#pragma once

// The real catalogue tool (PARTANEX_CATALOGUE_EXE) as a child process, as a
// user starts it from a terminal: for the faults that need a process of its
// own (killed, a file size limit, a server stopped under it).

#include "category.h"
#include "toolrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace partanex::test {

class ToolProcess final
{
public:
    // `inChild` runs in the child between fork and exec (async-signal-safe
    // calls only).
    ToolProcess(const QString &aliasFile, const QStringList &arguments, std::function<void()> inChild = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PARTANEX_ALIASES"), aliasFile);
        m_process.setProcessEnvironment(environment);
        if (inChild)
            m_process.setChildProcessModifier(inChild);
        // Progress comes on stderr; waitForLine() reads it line by line.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(QStringLiteral(PARTANEX_CATALOGUE_EXE), arguments);
        if (!m_process.waitForStarted(30000))
            throw std::runtime_error("the catalogue tool did not start");
    }
    ~ToolProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Reads the tool's stderr until a line holds `text`; false when the tool
    // ended first or took more than two minutes.
    bool waitForLine(const QString &text)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine());
                m_err += line;
                if (line.contains(text))
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(1000);
        }
        return false;
    }

    // All the tool has said on stderr so far.
    const QString &said() const { return m_err; }

    void kill()
    {
        m_process.kill();  // SIGKILL: no handler, no clean-up of its own
        m_process.waitForFinished(30000);
    }

    // Waits for the end; the exit code (-1 when killed) and all it said.
    ToolOutput finish()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(600000))
            throw std::runtime_error("the catalogue tool did not finish");
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        ToolOutput o;
        o.code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        o.out = QString::fromUtf8(m_process.readAllStandardOutput());
        o.err = m_err;
        return o;
    }

private:
    QProcess m_process;
    QString m_err;
};

// One run of the tool to its end.
inline ToolOutput runToolProcess(const QString &aliasFile, const QStringList &arguments,
                                 std::function<void()> inChild = {})
{
    ToolProcess tool(aliasFile, arguments, std::move(inChild));
    return tool.finish();
}

// A standard CSV file of `rows` parts of the category named `prefix`0,
// `prefix`1, ..., each of the selectors' first sub-type and every flag set.
inline void writePartsCsv(const QString &path, const Category &c, int rows, const QString &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray text = c.columnNames().join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (int i = 0; i < rows; ++i) {
        QStringList fields;
        for (const Column &col : c.columns) {
            switch (col.kind) {
            case ColumnKind::Name: fields << prefix + QString::number(i); break;
            case ColumnKind::Number: fields << QString::number(1 + i % 100); break;
            case ColumnKind::Description: fields << QStringLiteral("popis %1").arg(i); break;
            case ColumnKind::SubType: fields << c.selectors.first().items.first(); break;
            case ColumnKind::Flag: fields << QStringLiteral("a"); break;
            }
        }
        text += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
}

} // namespace partanex::test
