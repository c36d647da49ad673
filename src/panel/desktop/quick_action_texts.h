#pragma once

#include <QString>

namespace t6::panel {

// The quick actions' names in the window's language, for the menus and for the desktop's list of
// shortcuts. `place` is 1-4: left, top, right, bottom, as the card's effect buttons lie.
QString SceneActionText(int scene);
QString EffectActionText(int place);
QString EffectItemText(int place, int effect);  // with the name of the effect it carries now
QString MuteItemText();
QString MuteActionText();
QString MicStepActionText(int step);

}  // namespace t6::panel
