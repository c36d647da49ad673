/*
 * Tests the version-check client against exact request bodies, a local fault server and the
 * simulated version service. CheckVersionBody output is compared as exact text. Download tests
 * serve one fixed answer and vary the checksum text and the size. Parameterized cases start a
 * VersionService with named misbehaviours and check what CheckFirmwareVersion concludes. Further
 * tests cover lists of trusted digests, the type rules of the reply parser, the panel's once-a-day
 * check kept in an ini file, and picking a web address out of a page document.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/base/image_digest.h"
#include "core/net/firmware_check.h"
#include "core/base/ini_file.h"
#include "core/net/panel_check.h"
#include "core/net/version_service.h"
#include "sim/service/check_reply.h"
#include "sim/service/check_request.h"
#include "sim/service/version_service.h"
#include "support/engine_host.h"
#include "support/fault_server.h"
#include "support/hid_card_socket.h"
#include "support/json_document.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

// Exact strings: the spacing around the colons differs from member to member and must stay that
// way. The two bodies differ only in the hardware, software and type texts.
TEST(VersionRequest, BodiesAreByteExact) {
  EXPECT_EQ(CheckVersionBody("V2", "1.0.4", kFirmwareType),
            "json={\"method\" : \"checkVersion\", \"parameters\" : { \"hardwareVersion\":\"V2\",\"softwareVersion\" : "
            "\"1.0.4\",\"type\" : \"t6-release\"}}");
  EXPECT_EQ(CheckVersionBody("1.0.0", "1.0.0", kPanelType),
            "json={\"method\" : \"checkVersion\", \"parameters\" : { \"hardwareVersion\":\"1.0.0\",\"softwareVersion\" : "
            "\"1.0.0\",\"type\" : \"panel-t6-release\"}}");
}

// An image served as it is, announced with a checksum text of the test's choosing.
class Download : public testing::Test {
 protected:
  // An ASSERT inside this helper ends only Serve; gtest marks the test failed and the caller goes
  // on.
  void Serve(std::string_view body) {
    server = std::make_unique<FaultServer>(std::vector{WholeAnswer(200, body)});
    ASSERT_TRUE(server->Valid());
  }
  // The buffer is exactly `size` bytes. These tests read a return of 0 as accepted and -1 as
  // refused.
  int Fetch(const std::string& checksum, std::uint32_t size) {
    std::vector<std::uint8_t> buffer(size);
    HttpContext context;
    context.trace = &trace;
    return DownloadFirmwareImage(server->Url("/i.bin"), checksum, size, buffer.data(), context);
  }
  CapturedTrace trace;
  std::unique_ptr<FaultServer> server;
};

TEST_F(Download, ChecksumTextMustBeEightHexDigits) {
  Serve(std::string("\x01\x00\x00\x00\xFF", 5));
  // As the expectations here and below show, the bytes 01 00 00 00 read little-endian as one
  // 32-bit word give 00000001, and a trailing partial word is left out of the checksum.
  EXPECT_EQ(Fetch("00000001", 5), 0) << "the fifth byte does not count";
  // Only exactly eight hex digits of the right value pass: a short text, a 0x prefix, surrounding
  // spaces, a wrong value and an empty text are all refused.
  for (const char* text : {"1", "0x00000001", " 00000001", "00000001 ", "00000002", ""}) {
    EXPECT_EQ(Fetch(text, 5), -1) << '"' << text << '"';
  }
  // A size larger than the body must fail rather than check a partly filled buffer.
  EXPECT_EQ(Fetch("00000001", 6), -1) << "a body one byte short of the size";
}

TEST_F(Download, ChecksumCaseDoesNotMatter) {
  Serve(std::string("\xCD\xAB\x00\x00", 4));
  EXPECT_EQ(Fetch("0000ABCD", 4), 0);
  EXPECT_EQ(Fetch("0000abcd", 4), 0);
}

// Each misbehaviour text must be one that ParseMisbehaviour accepts, because its optional result
// is dereferenced unchecked.
struct FirmwareCase {
  const char* name;
  std::vector<const char*> misbehaviours;
  std::size_t imageLength;
  FirmwareCheckResult::Outcome outcome;
};

class FirmwareCheck : public testing::TestWithParam<FirmwareCase> {};

// Whatever the service does wrong, the first request must still be the exact check body. Only an
// offer carries the image, version and description, which must match the config byte for byte.
TEST_P(FirmwareCheck, OffersOnlyAVerifiedImage) {
  service::VersionConfig config;
  config.firmware = Image(GetParam().imageLength);
  config.firmwareVersion = "1.0.5";
  config.description = "修复噪音";
  for (const char* text : GetParam().misbehaviours) config.misbehaviours.push_back(*service::ParseMisbehaviour(text));
  std::string error;
  const auto service = service::VersionService::Start(config, 0, error);
  ASSERT_TRUE(service) << error;
  CapturedTrace trace;
  HttpContext context;
  context.trace = &trace;
  // This limit bounds each case, so the slow case must still finish inside 500 ms.
  context.timeLimit = std::chrono::milliseconds(500);

  const auto result = CheckFirmwareVersion("V2", "1.0.4", service->CheckUrl(), context);

  EXPECT_EQ(result.outcome, GetParam().outcome) << result.reason;
  if (result.outcome == FirmwareCheckResult::Outcome::kOffer) {
    ASSERT_TRUE(result.offer);
    EXPECT_EQ(result.offer->image, *config.firmware);
    EXPECT_EQ(result.offer->softwareVersion, "1.0.5");
    EXPECT_EQ(result.offer->description, "修复噪音");
  }
  const auto requests = service->Requests();
  ASSERT_FALSE(requests.empty());
  // Only the first request, the check itself, is compared; the requests that follow it are not
  // inspected here.
  EXPECT_EQ(requests[0].body, CheckVersionBody("V2", "1.0.4", kFirmwareType));
}

using Outcome = FirmwareCheckResult::Outcome;
// The lambda names each instance after its `name` field, so those names must be unique and valid
// gtest names. The redirect case expects an offer even though the check is answered with a 307 and
// the image with a 302.
INSTANTIATE_TEST_SUITE_P(
    VersionService, FirmwareCheck,
    testing::Values(FirmwareCase{"Offer", {}, 1000, Outcome::kOffer},
                    FirmwareCase{"LargestImage", {}, 98304, Outcome::kOffer},
                    FirmwareCase{"FirstDownloadShort", {"first-download-short"}, 1000, Outcome::kOffer},
                    FirmwareCase{"SlowButAlive", {"slow:100"}, 1000, Outcome::kOffer},
                    FirmwareCase{"NotFound", {"not-found@check"}, 1000, Outcome::kFailed},
                    FirmwareCase{"NotJson", {"not-json@check"}, 1000, Outcome::kFailed},
                    FirmwareCase{"Compressed", {"gzip@check"}, 1000, Outcome::kFailed},
                    FirmwareCase{"WrongChecksum", {"wrong-checksum"}, 1000, Outcome::kFailed},
                    FirmwareCase{"ShortBody", {"short-body"}, 1000, Outcome::kFailed},
                    FirmwareCase{"StringFilesize", {"string-filesize"}, 1000, Outcome::kFailed},
                    FirmwareCase{"NegativeFilesize", {"negative-filesize"}, 1000, Outcome::kFailed},
                    FirmwareCase{"ArrayDescription", {"array-description"}, 1000, Outcome::kFailed},
                    FirmwareCase{"HugeFilesize", {"huge-filesize"}, 1000, Outcome::kFailed},
                    FirmwareCase{"Redirected", {"redirect:307@check", "redirect:302@firmware"}, 1000,
                                 Outcome::kOffer}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// checkHeld makes the check server never answer; `image` is the script played by the server that
// holds the image.
struct HeldCase {
  const char* name;
  bool checkHeld;
  FaultScript image;
};

// What a server does on purpose only in the fault server: a check never answered, an image cut
// short or trickled. The check's answer names the image on another fault server.
TEST(FirmwareCheckFaults, AHeldCheckOrACutOrTricklingImageGivesNoOffer) {
  service::VersionConfig config;
  config.firmware = Image(1000);
  const std::string image(config.firmware->begin(), config.firmware->end());
  // The head announces 1000 bytes. The cut case sends only the first 500 of them.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  const HeldCase cases[] = {
      {"held check", true, {}},
      {"cut image", false, {{{std::chrono::milliseconds(0), head + image.substr(0, 500)}}}},
      {"trickling image", false, {{{std::chrono::milliseconds(0), head}, {std::chrono::milliseconds(50), "x"}}, true}},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaultServer images({c.image});
    // The check answer names the image on the port of `images`, so a client that accepts it then
    // turns to the second fault server.
    const std::string offer = service::FirmwareOffer(config, {"V2", "1.0.4", kFirmwareType}, images.Port());
    FaultServer check({c.checkHeld ? FaultScript{{}, false, true}
                                   : WholeAnswer(200, offer, "Content-Type: application/json\r\n")});
    ASSERT_TRUE(images.Valid() && check.Valid());
    CapturedTrace trace;
    HttpContext context;
    context.trace = &trace;
    context.timeLimit = std::chrono::milliseconds(500);
    EXPECT_EQ(CheckFirmwareVersion("V2", "1.0.4", check.Url(), context).outcome, Outcome::kFailed);
    // The image server sees a request only when the check was answered. A held check must stop the
    // client before it asks for an image.
    EXPECT_EQ(images.Requests().empty(), c.checkHeld);
  }
}

// A service with nothing to offer.
class FirmwareCheckNoOffer : public testing::Test {
 protected:
  // An empty config gives the service nothing to offer, so every check here ends without an offer.
  void SetUp() override {
    std::string error;
    service = service::VersionService::Start({}, 0, error);
    ASSERT_TRUE(service) << error;
    context.trace = &trace;
  }
  CapturedTrace trace;
  HttpContext context;
  std::unique_ptr<service::VersionService> service;
};

TEST_F(FirmwareCheckNoOffer, OtherStatusIsNoUpdate) {
  // Even a hardware text unlike the card's ends in kNoUpdate, since an empty config yields no
  // offer status.
  EXPECT_EQ(CheckFirmwareVersion("1.0", "1.0.4", service->CheckUrl(), context).outcome, Outcome::kNoUpdate);
}

TEST_F(FirmwareCheckNoOffer, TheCardsTextsGoOutAsTheyCame) {
  CheckFirmwareVersion("声卡", "1.0.4", service->CheckUrl(), context);
  // Non-ASCII UTF-8 goes into the body unescaped.
  EXPECT_NE(service->Requests().at(0).body.find("\"hardwareVersion\":\"声卡\""), std::string::npos);
}

// The body as the texts went into it before they were escaped, spaced as the maker's panel.
std::string UnescapedBody(const std::string& hardware, const std::string& firmware) {
  // Used only for the ordinary cases, whose texts need no escaping, to compare the body against
  // plain concatenation.
  return "json={\"method\" : \"checkVersion\", \"parameters\" : { \"hardwareVersion\":\"" + hardware +
         "\",\"softwareVersion\" : \"" + firmware + "\",\"type\" : \"t6-release\"}}";
}

// Whatever the card's texts hold, the service, reading the body as form decoders and JSON readers
// do, finds one field and each text whole in its own member; ordinary texts go as they always
// went, byte for byte.
TEST_F(FirmwareCheckNoOffer, EachCardTextArrivesWholeInItsOwnMember) {
  const struct {
    std::string hardware;
    std::string firmware;
    // ordinary marks texts that must go out byte for byte. The other cases hold &, +, %, quotes,
    // backslashes, semicolons or control bytes, which the client must escape.
    bool ordinary;
  } cases[] = {
      {"V2", "1.0.4", true},
      {"V2版", "1.0.4", true},
      {"HW 2 = rev (b)", "1.0.4", true},
      {"1.0&x=1+2%00", "1.0.4", false},
      {"V2", "1.0.4\",\"type\":\"panel-t6-release", false},
      {"V2\\\"}}&json={", "1.0.4;x=1", false},
      {"\x01 \x1f\n\t", "%41+%2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hardware + " / " + c.firmware);
    // kNoUpdate shows that the service parsed the request; an unreadable one would give another
    // outcome.
    EXPECT_EQ(CheckFirmwareVersion(c.hardware, c.firmware, service->CheckUrl(), context).outcome, Outcome::kNoUpdate)
        << "the service could not read the request";
    const std::string body = service->Requests().back().body;
    if (c.ordinary) {
      EXPECT_EQ(body, UnescapedBody(c.hardware, c.firmware));
    }
    // Exactly one form field shows that no & or = inside the texts started a field of its own.
    const auto fields = service::FormFields(body);
    ASSERT_EQ(fields.size(), 1u) << body;
    EXPECT_EQ(fields[0].name, "json");
    const Json::Value root = ParseJson(fields[0].value);
    // Exact member sets catch an injected extra member, such as a second "type" carried in by a
    // text.
    EXPECT_EQ(Members(root), (std::set<std::string>{"method", "parameters"}));
    const Json::Value& parameters = root["parameters"];
    EXPECT_EQ(Members(parameters), (std::set<std::string>{"hardwareVersion", "softwareVersion", "type"}));
    EXPECT_EQ(parameters["hardwareVersion"], c.hardware);
    EXPECT_EQ(parameters["softwareVersion"], c.firmware);
    EXPECT_EQ(parameters["type"], kFirmwareType);
  }
}

struct TrustCase {
  const char* name;
  // An empty vector writes no file at all. The "empty list" case uses one empty line, which makes
  // a file that lists nothing.
  std::vector<std::string> systemList;  // lines; none: no such file
  std::vector<std::string> userList;
  Outcome outcome;
};

// sha256sum's lines, the image's own digest among them or not.
TEST(TrustedDigests, OnlyAListedImageIsOfferedWhenAListExists) {
  // 700 bytes of 0x42. Its own digest is computed below, so the test does not depend on a
  // written-out value.
  const std::vector<std::uint8_t> image(700, 0x42);
  const std::string digest = "c0a2c4b9e51b5b4d4ea4a3b1d0dcf4cd1c7e4c0b8b4a3f4aa5d8a6b2c8c3b0d8";  // not this image's
  service::VersionConfig config;
  config.firmware = image;
  std::string error;
  const auto service = service::VersionService::Start(config, 0, error);
  ASSERT_TRUE(service) << error;
  const std::string own = ImageSha256(image);
  std::string upper = own;
  // An upper-case copy shows that digests are compared without regard to case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const TrustCase cases[] = {
      {"no list", {}, {}, Outcome::kOffer},
      {"listed by the system", {digest + "  other.bin", own + "  t6-1.0.5.bin"}, {}, Outcome::kOffer},
      {"listed by the user, binary mode, upper case", {}, {upper + " *t6.bin"}, Outcome::kOffer},
      {"unlisted", {digest + "  other.bin"}, {}, Outcome::kUntrusted},
      {"empty list", {""}, {}, Outcome::kUntrusted},
      {"a digest alone is no line", {own.substr(0, 63)}, {}, Outcome::kUntrusted},
  };
  for (const TrustCase& c : cases) {
    TempFolder folder;
    // Index 0 is the system list and index 1 the user list. Both paths are always passed; only the
    // lists that have lines are written.
    const std::vector<std::string> files{folder.Path() + "/etc.sha256", folder.Path() + "/user.sha256"};
    for (std::size_t at = 0; at < 2; ++at) {
      const auto& lines = at == 0 ? c.systemList : c.userList;
      if (lines.empty()) continue;
      std::ofstream list(files[at]);
      for (const std::string& line : lines) list << line << "\n";
    }
    CapturedTrace trace;
    HttpContext context;
    context.trace = &trace;
    // With no list file present, the image is offered. Once a list exists, only an image whose
    // digest is listed there is offered, whichever of the two files lists it.
    const auto result = CheckFirmwareVersion("V2", "1.0.4", service->CheckUrl(), context, files);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.reason;
    if (result.offer) {
      EXPECT_EQ(result.offer->sha256, own) << c.name;
    }
    if (c.outcome == Outcome::kUntrusted) {
      // The reason names the image's own digest, so a person can decide whether to add it to a
      // list.
      EXPECT_NE(result.reason.find(own), std::string::npos) << result.reason;
    }
  }
}

TEST(TrustedDigests, Sha256OfKnownTexts) {
  const std::string abc = "abc";
  // These are the standard SHA-256 digests of the three bytes "abc" and of empty input. They also
  // show that the result is lowercase hex.
  EXPECT_EQ(ImageSha256(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ImageSha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(VersionReply, MembersOfAnotherTypeMakeItUnusable) {
  // A status must be a string or null, and filesize must be a non-negative integer. 4294967296 is
  // 2^32, one past the largest 32-bit value, and is refused.
  EXPECT_TRUE(ParseVersionReply("{\"status\":\"112304\",\"filesize\":10}"));
  EXPECT_TRUE(ParseVersionReply("{\"status\":null}")) << "null reads as empty";
  for (const char* text : {"[1,2]", "\"112304\"", "{\"status\":112304}", "{\"filesize\":-1}", "{\"filesize\":1.5}",
                           "{\"filesize\":\"10\"}", "{\"filesize\":4294967296}", "{\"urlPath\":{}}", "<html>", "",
                           "{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
    // A top level that is not an object, a member of the wrong type, an empty text, HTML and
    // deeply nested arrays each make the reply unusable.
    EXPECT_FALSE(ParseVersionReply(text)) << text;
  }
}

TEST(PanelDates, DueUnlessTodayIsStored) {
  TempFolder folder;
  const std::string path = folder.Path() + "/config/VentraPanel.ini";
  // The stored date and today's text are compared as exact strings, with "null" standing for a
  // missing file or key.
  EXPECT_TRUE(IsPanelCheckDue(path, "2024-3-7")) << "no file: null";
  ASSERT_TRUE(WriteIniValue(path, "Setting", "last_date", "2024-03-07"));
  EXPECT_TRUE(IsPanelCheckDue(path, "2024-3-7")) << "leading zeros make another text";
  ASSERT_TRUE(WriteIniValue(path, "Setting", "last_date", "2024-3-7"));
  EXPECT_FALSE(IsPanelCheckDue(path, "2024-3-7"));
  // Today's text is year-month-day with no leading zeros, which matches the form stored above.
  EXPECT_TRUE(std::regex_match(GetTodayText(), std::regex("[0-9]{4}-[1-9][0-9]?-[1-9][0-9]?")));
}

TEST(PanelDates, WritingKeepsTheRestOfTheFile) {
  TempFolder folder;
  const std::string path = folder.Path() + "/VentraPanel.ini";
  std::ofstream(path) << "; kept\n[Window]\nx=1\n[setting]\nlast_date = 2020-1-1\nvolume=3\n[Other]\nlast_date=9\n";
  // The section "Setting" is found as "[setting]", so section names match without regard to case.
  // last_date under [Other] is a different key and stays as it was.
  ASSERT_TRUE(WriteIniValue(path, "Setting", "last_date", "2024-3-7"));
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Only the matched line is rewritten, and its spaces around '=' are dropped. Comments, other
  // sections and other keys keep their bytes and their order.
  EXPECT_EQ(text, "; kept\n[Window]\nx=1\n[setting]\nlast_date=2024-3-7\nvolume=3\n[Other]\nlast_date=9\n");
  EXPECT_EQ(ReadIniValue(path, "Setting", "last_date", "null"), "2024-3-7");
  // A missing key gives back the default passed in.
  EXPECT_EQ(ReadIniValue(path, "Setting", "missing", "null"), "null");
}

TEST(PageAddress, OnlyWebAddressesBetweenTheBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"get it at <https://www.oroval.example/t6> today", "https://www.oroval.example/t6"},
      {"<HTTP://a.example/>", "HTTP://a.example/"},
      {"no brackets at all", ""},
      {"<https://a.example/ no end", ""},
      {"https://b.example/x>", "https://b.example/x"},
      {"<file:///etc/passwd>", ""},
      {"<javascript:alert(1)>", ""},
      {"<>", ""},
      {"<https://>", ""},
      {"<http://a<>", ""},
      {"see <https://a.ex<https://a.example/> thanks", ""},
      {"<https://a.example/ x>", ""},
  };
  // Only http or https, in any case, between '<' and '>' is taken. A closing bracket without an
  // opening one still yields the text before it. A space, a second '<', a missing end or an empty
  // host gives an empty text.
  for (const auto& [document, address] : cases) EXPECT_EQ(PageAddressFromDocument(document), address) << document;
}

struct PanelCase {
  const char* name;
  std::optional<std::string> panelVersion;
  std::string pageUrl;
  // A value here is the address expected in the offer.
  std::optional<std::string> expectedAddress;  // none: no offer
};

class PanelCheck : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelCheck, StoresTheDayAndFindsThePage) {
  service::VersionConfig config;
  config.panelVersion = GetParam().panelVersion;
  config.pageUrl = GetParam().pageUrl;
  std::string error;
  const auto service = service::VersionService::Start(config, 0, error);
  ASSERT_TRUE(service) << error;
  TempFolder folder;
  const std::string path = folder.Path() + "/VentraPanel.ini";
  CapturedTrace trace;
  HttpContext context;
  context.trace = &trace;

  // The panel always reports hardware and software as 1.0.0 under the panel type, whatever is
  // installed.
  const auto offer = CheckPanelVersion(service->CheckUrl(), path, "2024-3-7", context);

  EXPECT_EQ(service->Requests().at(0).body, CheckVersionBody("1.0.0", "1.0.0", kPanelType));
  if (!GetParam().expectedAddress) {
    EXPECT_FALSE(offer);
    // Without an offer the day is not stored, so the check stays due and will run again.
    EXPECT_FALSE(std::ifstream(path).good()) << "no offer: the settings file is not created";
    return;
  }
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->softwareVersion, *GetParam().panelVersion);
  EXPECT_EQ(offer->pageAddress, *GetParam().expectedAddress);
  // After an offer, today is stored, so a second check on the same day is not due.
  EXPECT_FALSE(IsPanelCheckDue(path, "2024-3-7"));
}

// A page address that is not http or https is replaced by DefaultDownloadPage. A missing panel
// version means no offer at all.
INSTANTIATE_TEST_SUITE_P(
    VersionService, PanelCheck,
    testing::Values(PanelCase{"DefaultPage", "2.1.0", "", DefaultDownloadPage()},
                    PanelCase{"NamedPage", "2.1.0", "https://www.oroval.example/t6/panel", "https://www.oroval.example/t6/panel"},
                    PanelCase{"FilePageRefused", "2.1.0", "file:///etc/passwd", DefaultDownloadPage()},
                    PanelCase{"ScriptPageRefused", "2.1.0", "javascript:alert(1)", DefaultDownloadPage()},
                    PanelCase{"NoOffer", std::nullopt, "", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace t6::test
