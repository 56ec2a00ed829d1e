#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How a bill's texts are placed on paper. 经典 is the route every bill had before: positions pass
// through screen pixels and whole printer dots, so texts land up to about half a millimetre off
// their template. 精确 goes from tenths of a millimetre straight to the device in floating point,
// with fonts at their exact sizes, so that a text's edges stand where the template says. Stored
// with the bill as 0 (经典) or 1 (精确); anything else reads as 经典.
enum class Placement { Classic = 0, Exact = 1 };

namespace Placements {

// "经典", "精确": as the windows show them, in stored order.
QStringList texts();
QString text(Placement placement);
// "classic", "exact": as the command line takes and prints them.
QString word(Placement placement);
std::optional<Placement> fromWord(const QString& word);
int stored(Placement placement);
Placement fromStored(int value);

} // namespace Placements
