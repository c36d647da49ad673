#pragma once

#include <QString>

#include <string>

class QMenu;
class QWidget;

namespace t6::panel {

class PanelCard;

// The profiles' submenu, added to `menu` (the tray's or the window's): an item that saves the
// card's settings as a new profile, then the profiles of the folder by name, listed again each
// time it opens so that one saved by t6ctl shows, the first 50 of them (the rest through "More
// profiles…", a list to search), each checked while the card holds every value it names (each
// file read once per version of it, after the menu opened); choosing one reads and applies it.
// Messages go over `window`.
void AddProfileItems(QMenu& menu, PanelCard& card, QWidget* window);

// Puts profile NAME on the card all or nothing, as t6ctl apply does; a profile that cannot be
// read, or that the card refuses, is told in a message box and changes nothing.
void ApplyProfile(PanelCard& card, QWidget* window, const std::string& name);

// Asks a name, then saves the card's settings under it.
void AskAndSaveProfile(PanelCard& card, QWidget* window);

// Saves the card's settings as profile `name` (trimmed), asking before one is replaced; false,
// with the reason told, when nothing was written.
bool SaveProfileAs(PanelCard& card, QWidget* window, const QString& name);

}  // namespace t6::panel
