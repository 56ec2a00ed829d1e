/*
 * Stands in for the application's Prompter in tests. Each question or dialog call is appended to
 * asked, then answered by taking the front of its own queue, so a test fills answers, choices,
 * files or fonts in the order the code under test will ask. An empty queue adds one to unexpected
 * and gives a refusal instead of blocking on a real dialog.
 */
#include "support/ui/ScriptedPrompter.h"

ScriptedPrompter* ScriptedPrompter::install() {
    auto p = std::make_unique<ScriptedPrompter>();
    // The raw pointer is taken before ownership moves into Prompter::install, so the test can
    // still fill the queues; it stays valid only while this prompter remains installed.
    ScriptedPrompter* raw = p.get();
    Prompter::install(std::move(p));
    return raw;
}

bool ScriptedPrompter::question(QWidget*, const QString& text) {
    asked.append({QStringLiteral("question"), text});
    if (answers.isEmpty()) {
        ++unexpected;
        return false;
    }
    return answers.takeFirst();
}

int ScriptedPrompter::choose(QWidget*, const QString& text, const QStringList& choicesShown) {
    asked.append({QStringLiteral("choose"), (QStringList{text} + choicesShown).join(QLatin1Char('\n'))});
    if (choices.isEmpty()) {
        ++unexpected;
        // With no scripted choice the last shown answer is taken: for three choices that is index
        // 2, and an empty list gives -1.
        return int(choicesShown.size()) - 1;
    }
    return choices.takeFirst();
}

// Warnings, notices and errors need no answer, so they take nothing from a queue and never count
// as unexpected.
void ScriptedPrompter::warning(QWidget*, const QString& text) {
    asked.append({QStringLiteral("warning"), text});
}
void ScriptedPrompter::notice(QWidget*, const QString& text) {
    asked.append({QStringLiteral("notice"), text});
}
void ScriptedPrompter::error(QWidget*, const QString& text) {
    asked.append({QStringLiteral("error"), text});
}

QString ScriptedPrompter::nextFile(const QString& kind, const FileDialogSpec& spec) {
    asked.append({kind, spec.title});
    if (files.isEmpty()) {
        ++unexpected;
        return {};
    }
    return files.takeFirst();
}

QString ScriptedPrompter::openFile(QWidget*, const FileDialogSpec& spec) {
    return nextFile(QStringLiteral("open"), spec);
}
QString ScriptedPrompter::saveFile(QWidget*, const FileDialogSpec& spec) {
    return nextFile(QStringLiteral("save"), spec);
}
QString ScriptedPrompter::openPicture(QWidget*, const FileDialogSpec& spec) {
    return nextFile(QStringLiteral("picture"), spec);
}

std::optional<QFont> ScriptedPrompter::pickFont(QWidget*, const QFont&) {
    asked.append({QStringLiteral("font"), QString()});
    if (fonts.isEmpty()) {
        ++unexpected;
        return std::nullopt;
    }
    return fonts.takeFirst();
}

QStringList ScriptedPrompter::texts(const QString& kind) const {
    QStringList out;
    for (const Asked& a : asked)
        if (a.kind == kind)
            out << a.text;
    return out;
}
