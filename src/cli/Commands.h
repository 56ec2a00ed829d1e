#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/Placement.h"

struct MainItemFlag;
class BillStore;

// The commands of the command line, each given its arguments after the command's name. They
// return the exit code or throw CommandError; store and file errors reach the dispatcher.
namespace Commands {

int importBill(const QStringList& args);
int bills(const QStringList& args);
int placement(const QStringList& args);
int print(const QStringList& args);
int history(const QStringList& args);
int voidRecord(const QStringList& args);
int backup(const QStringList& args);
int units(const QStringList& args);
int contacts(const QStringList& args);
int store(const QStringList& args);
int reconcile(const QStringList& args);
int books(const QStringList& args);
int audit(const QStringList& args);
int proposeTemplate(const QStringList& args);
int approve(const QStringList& args);

// The arguments of one command parsed against its options. With --help the command's help went
// to standard output and helpShown is set. Wrong usage throws CommandError.
struct Parsed {
    QCommandLineParser parser;
    QStringList positional;
    bool helpShown = false;
    QString value(const QString& name) const { return parser.value(name); }
    bool isSet(const QString& name) const { return parser.isSet(name); }
};
void parse(Parsed& parsed, const QStringList& args, const QList<QCommandLineOption>& options,
           const QString& help, int minPositional, int maxPositional);

// The bill "TYPE/NAME" of the store; throws CommandError naming it when there is none.
MainItemFlag findBill(BillStore& store, const QString& typeAndName);

// "exact" or "classic" (or 精确, 经典); anything else throws CommandError as wrong usage.
Placement placementOf(const QString& word);

} // namespace Commands
