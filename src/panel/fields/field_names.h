#pragma once

#include <QString>

#include "core/card/card_state.h"

namespace t6::panel {

// What a field is called in the window. Its caption from the table, in the window's language: a
// switch's text, a slider's name for a screen reader.
QString FieldCaption(const FieldInfo& field);

// Its card name, which its widget's object name is.
QString FieldName(const FieldInfo& field);

}  // namespace t6::panel
