/*
 * Shared helpers for the commands: one parse step that adds a built-in help option, prints help
 * instead of failing, and checks positional counts and empty option values, plus lookups that turn
 * a "TYPE/NAME" argument into a bill entry and a word into a Placement. Each wrong input throws
 * CommandError, so a command only checks helpShown after parse.
 */
#include "cli/Commands.h"

#include "cli/CommandError.h"
#include "cli/Console.h"
#include "store/BillStore.h"

namespace Commands {

void parse(Parsed& parsed, const QStringList& args, const QList<QCommandLineOption>& options,
           const QString& help, int minPositional, int maxPositional) {
    QCommandLineParser& p = parsed.parser;
    // A single dash before a word is read as a long option, so "-bill" means "--bill" and is not
    // split into letters.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QString()});
    p.addOptions(options);
    // QCommandLineParser treats the first element as the program's name, so one is put ahead of
    // the arguments.
    if (!p.parse(QStringList{QStringLiteral("tarvel")} + args))
        throw CommandError::usage(p.errorText());
    // Help is checked before the positional counts, so --help works even when the required
    // arguments are missing.
    if (p.isSet(QStringLiteral("help"))) {
        Console::out(help);
        parsed.helpShown = true;
        return;
    }
    parsed.positional = p.positionalArguments();
    if (parsed.positional.size() < minPositional)
        throw CommandError::usage(QStringLiteral("缺少参数"));
    if (parsed.positional.size() > maxPositional)
        throw CommandError::usage(
            QStringLiteral("多余的参数：%1").arg(parsed.positional.mid(maxPositional).join(' ')));
    // Only options that take a value are checked; an option given as --values= is refused here, so
    // commands may treat an empty value as "not given".
    for (const QCommandLineOption& o : options)
        if (!o.valueName().isEmpty() && p.isSet(o.names().constFirst()) &&
            p.value(o.names().constFirst()).isEmpty())
            throw CommandError::usage(QStringLiteral("选项 --%1 的值不能为空").arg(o.names().constFirst()));
}

MainItemFlag findBill(BillStore& store, const QString& typeAndName) {
    const int slash = typeAndName.indexOf(QLatin1Char('/'));
    // Requires a slash that is neither first nor last: with no slash, or "/X", or "X/", usage
    // fails. Only the first slash splits, so "A/B/C" is type "A", name "B/C".
    if (slash <= 0 || slash == typeAndName.size() - 1)
        throw CommandError::usage(
            QStringLiteral("票据应写作 类型/名称，例如 支票/工行转帐支票：%1").arg(typeAndName));
    const QString type = typeAndName.left(slash);
    const QString name = typeAndName.mid(slash + 1);
    const int index = store.typeIndexOf(type);
    // An unknown type and an unknown name within a known type end in the same failure below.
    if (index >= 0)
        for (const MainItemFlag& e : store.billEntriesOfType(index))
            if (e.billName == name)
                return e;
    throw CommandError::failure(
        QStringLiteral("没有票据“%1”（类型“%2”，名称“%3”）").arg(typeAndName, type, name));
}

Placement placementOf(const QString& word) {
    const std::optional<Placement> placement = Placements::fromWord(word.trimmed());
    if (!placement)
        throw CommandError::usage(QStringLiteral("定位方式应为 exact 或 classic：%1").arg(word));
    return *placement;
}

} // namespace Commands
