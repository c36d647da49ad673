// t6ctl calls and reads the panel's card by the names of the interface file the panel serves:
// a method, property or error renamed on either side fails here, not at a user's command.
#include <expat.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "ctl/panel/panel_bus_names.h"

namespace t6::test {
namespace {

namespace names = ctl::panel_bus;

// What the interface file says of one interface: each method with the signature of its in
// arguments, each property with its type; and the error names its comments document.
struct InterfaceFile {
  // Maps a method's name to the type attributes of its arguments whose direction is not "out",
  // joined in document order. A method with no such arguments maps to an empty string.
  std::map<std::string, std::string> methods;
  std::map<std::string, std::string> properties;
  std::set<std::string> errors;
  // Holds the text of every XML comment in the document, joined without separators, including
  // comments outside the wanted interface.
  std::string comments;
  // True only when the file opened and expat accepted the whole document.
  bool parsed = false;
};

// Parse state that expat hands back to each callback through its user-data pointer.
struct Reading {
  InterfaceFile file;
  std::string wanted;
  // True between the start and the end of the interface element whose name attribute equals
  // wanted.
  bool inside = false;
  // Names the method element being read. It is cleared at the method's end, so arg elements
  // outside a method are not counted.
  std::string method;
};

// Expat passes attributes as a null-terminated array of name and value pairs. An absent attribute
// yields an empty string, so a missing type appends nothing.
std::string Attribute(const XML_Char** attributes, std::string_view name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (name == attributes[i]) return attributes[i + 1];
  }
  return {};
}

void OnStart(void* data, const XML_Char* tag, const XML_Char** attributes) {
  auto& reading = *static_cast<Reading*>(data);
  const std::string_view element = tag;
  // Each interface element resets the flag, so the elements of any other interface are skipped,
  // before or after the wanted one.
  if (element == "interface") reading.inside = Attribute(attributes, "name") == reading.wanted;
  if (!reading.inside) return;
  const std::string name = Attribute(attributes, "name");
  if (element == "method") {
    reading.method = name;
    // Creating the entry here records a method that has no in arguments, with an empty signature.
    reading.file.methods[name];
  } else if (element == "property") {
    reading.file.properties[name] = Attribute(attributes, "type");
  } else if (element == "arg" && !reading.method.empty() && Attribute(attributes, "direction") != "out") {
    reading.file.methods[reading.method] += Attribute(attributes, "type");
  }
}

void OnEnd(void* data, const XML_Char* tag) {
  auto& reading = *static_cast<Reading*>(data);
  const std::string_view element = tag;
  if (element == "interface") reading.inside = false;
  if (element == "method") reading.method.clear();
}

void OnComment(void* data, const XML_Char* text) { static_cast<Reading*>(data)->file.comments += text; }

// Every PREFIX.Name in the comments.
std::set<std::string> ErrorNames(const std::string& comments) {
  std::set<std::string> errors;
  const std::string prefix = names::kErrorPrefix;
  // Each search starts one character past the last match. The name is the run of letters and
  // digits after the prefix, so a following dot, comma or space ends it.
  for (auto at = comments.find(prefix); at != std::string::npos; at = comments.find(prefix, at + 1)) {
    auto end = at + prefix.size();
    while (end < comments.size() && std::isalnum(static_cast<unsigned char>(comments[end])) != 0) ++end;
    errors.insert(comments.substr(at + prefix.size(), end - at - prefix.size()));
  }
  return errors;
}

InterfaceFile ReadInterfaceFile(const std::string& path, const std::string& interface) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  Reading reading;
  reading.wanted = interface;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCommentHandler(parser, OnComment);
  // in.good() is false when the file could not be opened. XML_Parse's last argument of 1 marks the
  // buffer as the whole document, so a truncated file fails instead of waiting for more input.
  reading.file.parsed = in.good() && XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  reading.file.errors = ErrorNames(reading.file.comments);
  return reading.file;
}

// Each of t6ctl's members is written in the file with the same signature or type.
void ExpectWritten(const std::map<std::string, std::string>& written, std::span<const names::Member> members) {
  // An empty map means the wanted interface was not found or declares nothing. An ASSERT here
  // returns only from this helper.
  ASSERT_FALSE(written.empty()) << "no interface " << names::kInterface << " in " << T6_CARD_INTERFACE_XML;
  for (const names::Member& member : members) {
    SCOPED_TRACE(member.name);
    ASSERT_TRUE(written.contains(member.name));
    EXPECT_EQ(written.at(member.name), member.type);
  }
}

class CtlBusNamesTest : public testing::Test {
 protected:
  // Gtest builds a new fixture for each test, so the file is read and parsed once per test.
  const InterfaceFile file = ReadInterfaceFile(T6_CARD_INTERFACE_XML, names::kInterface);
};

TEST_F(CtlBusNamesTest, EveryMethodCalledIsTheInterfacesWithItsSignature) {
  // Asserted first, so that a missing or malformed file is reported as such rather than as missing
  // members.
  ASSERT_TRUE(file.parsed);
  ExpectWritten(file.methods, names::kMethods);
}

TEST_F(CtlBusNamesTest, EveryPropertyReadIsTheInterfacesWithItsType) {
  ASSERT_TRUE(file.parsed);
  ExpectWritten(file.properties, names::kProperties);
}

TEST_F(CtlBusNamesTest, EveryErrorMappedAndThePlaceOfTheCardAreTheOnesDocumented) {
  ASSERT_TRUE(file.parsed);
  for (const char* error : names::kErrors) EXPECT_TRUE(file.errors.contains(error)) << names::kErrorPrefix << error;
  // The loop proves that each mapped error is documented. The equal count then catches a
  // documented error that t6ctl does not map.
  EXPECT_EQ(file.errors.size(), std::size(names::kErrors)) << "an error of the panel's that t6ctl does not map";
  // The bus name has to appear after "name " and before a comma, and the object path after "object
  // " and before a period.
  EXPECT_NE(file.comments.find(std::string("name ") + names::kBusName + ","), std::string::npos);
  EXPECT_NE(file.comments.find(std::string("object ") + names::kObjectPath + "."), std::string::npos);
}

}  // namespace
}  // namespace t6::test
