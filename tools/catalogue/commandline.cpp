/*
 * Turns a list of argument strings into an Arguments object in one pass from left to right, or
 * into a Czech message and an empty result at the first error. The help functions walk the same
 * Command lists, collect label and text rows, measure the widest label and then pad to it. Help
 * requests are detected apart from parsing, by asksForHelp, because the parser accepts only
 * options the command declares.
 */
#include "commandline.h"

#include <algorithm>

namespace partanex::cataloguetool {

namespace {

const QString Program = QStringLiteral("partanex-catalogue");
// Added to the printed option list by commandHelp; findOption never looks at it.
const Option HelpOption{QStringLiteral("--help"), {}, QStringLiteral("vypíše tuto nápovědu")};

QString optionLabel(const Option &o)
{
    return o.takesValue() ? o.name + QLatin1Char(' ') + o.valueName : o.name;
}

const Option *findOption(const Command &command, const QString &name)
{
    for (const Option &o : command.options) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

using Rows = QList<std::pair<QString, QString>>;  // label, text

qsizetype labelWidth(const Rows &rows)
{
    qsizetype width = 0;
    for (const auto &[label, text] : rows)
        width = std::max(width, label.size());
    return width;
}

// A two-column block, every text starting in the same column.
QString aligned(const Rows &rows, qsizetype width)
{
    // A negative field width makes arg() pad on the right: at width 6 the label "abc" gets three
    // trailing spaces.
    QString block;
    for (const auto &[label, text] : rows)
        block += QStringLiteral("  %1  %2\n").arg(label, -int(width)).arg(text);
    return block;
}

} // namespace

bool asksForHelp(const QStringList &args)
{
    // Looks at the whole list, so a help flag counts even where it stands as another option's
    // value.
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

// A friend of Arguments, which it fills.
class Parser final
{
public:
    static std::optional<Arguments> parse(const Command &command, const QStringList &args, QString &problem)
    {
        Arguments result;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &arg = args[i];
            // A lone "-" is a name like any other.
            if (!arg.startsWith(QLatin1Char('-')) || arg.size() == 1) {
                // Positional arguments fill the declared ones in order and may stand between
                // options.
                if (result.m_arguments.size() >= command.arguments.size()) {
                    problem = QStringLiteral("Nečekaný argument „%1“ příkazu %2.").arg(arg, command.name);
                    return std::nullopt;
                }
                result.m_arguments.append(arg);
                continue;
            }
            // The whole string must equal a declared name, so "--name=value" is not split at the
            // equals sign.
            const Option *option = findOption(command, arg);
            if (!option) {
                problem = QStringLiteral("Neznámá volba „%1“ příkazu %2.").arg(arg, command.name);
                return std::nullopt;
            }
            if (!option->takesValue()) {
                result.m_switches.insert(option->name);
                continue;
            }
            // The next string is taken as the value even if it begins with a dash. Only the end of
            // the list or an empty string counts as missing.
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                problem = QStringLiteral("Volba %1 vyžaduje hodnotu %2.").arg(option->name, option->valueName);
                return std::nullopt;
            }
            // Moving i here consumes the value; otherwise the loop would read it again as an
            // argument or option.
            result.m_values.insert(option->name, args[++i]);
        }
        // Too many were refused in the loop, so the count read is also the index of the first
        // missing argument: with two declared and one given, index 1 names the second.
        if (result.m_arguments.size() < command.arguments.size()) {
            problem = QStringLiteral("Chybí argument %1 příkazu %2.")
                          .arg(command.arguments[result.m_arguments.size()].name, command.name);
            return std::nullopt;
        }
        return result;
    }
};

std::optional<Arguments> parseArguments(const Command &command, const QStringList &args, QString &problem)
{
    return Parser::parse(command, args, problem);
}

QString commandHelp(const Command &command)
{
    QString text = QStringLiteral("Použití: %1 %2").arg(Program, command.name);
    for (const Option &o : command.options)
        text += QStringLiteral(" [%1]").arg(optionLabel(o));
    for (const Argument &a : command.arguments)
        text += QLatin1Char(' ') + a.name;
    text += QStringLiteral("\n\n%1\n").arg(command.summary);

    Rows arguments;
    for (const Argument &a : command.arguments)
        arguments.append({a.name, a.help});
    Rows options;
    // The help option goes last, which also means the options block is never empty.
    for (const Option &o : command.options + QList<Option>{HelpOption})
        options.append({optionLabel(o), o.help});
    // Arguments and options line up with each other.
    const qsizetype width = labelWidth(arguments + options);
    if (!arguments.isEmpty())
        text += QStringLiteral("\nArgumenty:\n") + aligned(arguments, width);
    text += QStringLiteral("\nVolby:\n") + aligned(options, width);
    return text;
}

QString commandList(const QList<Command> &commands)
{
    Rows rows;
    for (const Command &c : commands)
        rows.append({c.name, c.summary});
    return aligned(rows, labelWidth(rows));
}

} // namespace partanex::cataloguetool
