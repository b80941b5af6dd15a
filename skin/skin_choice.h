#pragma once

#include <QString>

// The skin the user chose: its number, as text, in "皮肤.ini" in the user's configuration folder
// (the file readable by its owner only, a folder made for it the owner's alone).
namespace ftq {

// The skin every window wears until the user chooses another.
inline constexpr int defaultSkin = 14;

// The user's configuration folder (~/.config/Kiv/ftquery).
QString skinChoiceFolder();

// The chosen skin; the default when nothing was chosen or the file holds no skin's number.
int readSkinChoice(const QString &folder = skinChoiceFolder());

// Keeps the choice; false when it could not be kept (the old choice stays then).
bool writeSkinChoice(int number, const QString &folder = skinChoiceFolder());

// Puts the skin on every open window at once and keeps it for the next start.
void chooseSkin(int number, const QString &folder = skinChoiceFolder());

} // namespace ftq
