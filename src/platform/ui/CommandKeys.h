#pragma once

class QKeySequence;
class QPushButton;

// Gives a window's command button its keys: they press the button from anywhere in its window
// while it is shown and enabled, and its tooltip names them after the caption ("保存 (Ctrl+S)").
void giveCommandKeys(QPushButton* button, const QKeySequence& keys);
