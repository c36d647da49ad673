/*
 * Hands every card the Ventra t6 field table, whatever model text it sent.
 */
#include "core/model/card_models.h"

#include "core/model/ventra_t6.h"

namespace t6 {

const FieldTable& TableOfModel(std::string_view /*model*/) { return VentraT6Table(); }

}  // namespace t6
