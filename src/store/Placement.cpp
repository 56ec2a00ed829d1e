/*
 * Converts a Placement to and from its window text, its command-line word and its stored number.
 * text indexes texts() by stored(), so the list must stay in stored order. fromWord also takes the
 * window texts and gives nullopt for anything else.
 */
#include "store/Placement.h"

namespace Placements {

QStringList texts() {
    return {QStringLiteral("经典"), QStringLiteral("精确")};
}

QString text(Placement placement) {
    return texts().at(stored(placement));
}

QString word(Placement placement) {
    return placement == Placement::Exact ? QStringLiteral("exact") : QStringLiteral("classic");
}

std::optional<Placement> fromWord(const QString& word) {
    if (word == QStringLiteral("exact") || word == QStringLiteral("精确"))
        return Placement::Exact;
    if (word == QStringLiteral("classic") || word == QStringLiteral("经典"))
        return Placement::Classic;
    return std::nullopt;
}

int stored(Placement placement) {
    return placement == Placement::Exact ? 1 : 0;
}

Placement fromStored(int value) {
    return value == 1 ? Placement::Exact : Placement::Classic;
}

} // namespace Placements
