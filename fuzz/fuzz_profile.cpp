// libFuzzer target for the profile reader: a profile is a file the user places in the profiles'
// folder or hands to `t6ctl apply`, from anywhere, and what the reader accepts goes to the card.
// Whatever the file holds, the reader either says why in a line or hands back entries the card
// may take: known fields, each once, each value in its field's range.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "core/base/json_text.h"
#include "core/model/field_names.h"
#include "core/profile/profile_text.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

void CheckEntries(const std::vector<t6::ProfileEntry>& entries) {
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const t6::ProfileEntry& entry = entries[at];
    if (entry.field == nullptr) Fail("an entry without a field", entry.name);
    std::string unnamed;
    const std::optional<t6::NamedField> named = t6::NameField(t6::DefaultTable(), entry.name, unnamed);
    if (!named || named->field != entry.field) Fail("an entry whose name is not its field's", entry.name);
    if (entry.value < entry.field->min || entry.value > entry.field->max) Fail("a value out of range", entry.name);
    for (std::size_t before = 0; before < at; ++before) {
      if (entries[before].field == entry.field) Fail("a field named twice", entry.name);
    }
  }
}

// The entries written back as a profile, each value on the scale of the name it was given by,
// read as the same entries.
void CheckRoundTrip(const std::vector<t6::ProfileEntry>& entries) {
  Json::Value root(Json::objectValue);
  for (const t6::ProfileEntry& entry : entries) {
    std::string unnamed;
    root[entry.name] = t6::NameField(t6::DefaultTable(), entry.name, unnamed)->Shown(entry.value);
  }
  const std::string text = t6::JsonText(root, true);
  std::string error;
  const auto again = t6::ParseProfile(t6::DefaultTable(), text, error);
  if (!again) Fail("the entries written back are refused", error);
  if (again->size() != entries.size()) Fail("the entries written back read otherwise", text);
  for (const t6::ProfileEntry& entry : entries) {
    bool found = false;
    for (const t6::ProfileEntry& other : *again) {
      found = found || (other.field == entry.field && other.value == entry.value && other.name == entry.name);
    }
    if (!found) Fail("an entry written back reads otherwise", entry.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<std::vector<t6::ProfileEntry>> entries = t6::ParseProfile(t6::DefaultTable(), text, error);
  if (!entries) {
    if (error.empty()) Fail("a refusal without a reason", text);
    return 0;
  }
  CheckEntries(*entries);
  CheckRoundTrip(*entries);
  return 0;
}
