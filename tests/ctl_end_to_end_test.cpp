/*
 * Runs the built t6ctl as its own process against a virtual card, a SimProcess listening on a Unix
 * socket in the test's temporary folder, and checks its exit status, standard output and standard
 * error. StartCard has to come before Ctl, which points t6ctl at that socket with a five-second
 * time-out. CardSaid ends the card, so it comes after every check that needs the card.
 * Parameterized suites feed the card options that make it refuse, delay, drop or overstate
 * replies. CtlUpdate adds a version service in the test's own process, which t6ctl finds through
 * an environment variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/base/image_digest.h"
#include "sim/service/version_service.h"
#include "support/sim_process.h"
#include "support/terminal.h"
#include "support/table_fields.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

// The result of one t6ctl run. status stays -1 when WaitForExit gave no exit status.
struct CtlRun {
  int status = -1;
  // Wall time from just before launch to exit. DifficultCard uses it to bound runs that time out.
  std::chrono::steady_clock::duration took{};
  std::string output;
  // Standard error, each line ending in a newline, so counting newlines counts lines.
  std::string errors;
};

// A virtual card in its own process, and t6ctl run against it as a user would run it.
class CtlAgainstCard : public testing::Test {
 protected:
  // The socket option goes first, so each test's card listens in that test's own folder. Waiting
  // for "listening on" keeps t6ctl from starting before the socket exists.
  void StartCard(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--socket", Socket()});
    card = std::make_unique<SimProcess>(options);
    ASSERT_TRUE(card->WaitForLine("listening on"));
  }

  // Every run gets --device and --timeout 5 ahead of its own arguments. device replaces the card's
  // socket address, and program lets a copied binary run.
  CtlRun Ctl(std::vector<std::string> arguments, const std::string& device = {}, const char* program = T6CTL_PATH) {
    arguments.insert(arguments.begin(), {"--device", device.empty() ? "unix:" + Socket() : device, "--timeout", "5"});
    const auto start = std::chrono::steady_clock::now();
    ChildProcess ctl(program, arguments);
    CtlRun run;
    run.status = ctl.WaitForExit().value_or(-1);
    run.took = std::chrono::steady_clock::now() - start;
    run.output = ctl.Output();
    for (const auto& line : ctl.ErrorLines()) run.errors += line + "\n";
    return run;
  }

  // Every image a test makes is written to the same path, image.bin in the test's folder.
  std::string ImagePath(std::size_t length) { return ImageFile(folder.Path() + "/image.bin", length); }

  // Ends the card as a side effect, so nothing may talk to it afterwards.
  bool CardSawAHost() { return CardSaid("host connected"); }

  // Ends the card and looks for `text` in what it said.
  bool CardSaid(const std::string& text) {
    // The card is stopped and waited for, so its error lines are complete before they are
    // searched.
    card->Signal(SIGTERM);
    card->WaitForExit();
    for (const auto& line : card->ErrorLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::string Socket() const { return folder.Path() + "/card"; }

  // Declared before card, so the card process is destroyed before its folder and socket.
  TempFolder folder;
  std::unique_ptr<SimProcess> card;
};

TEST_F(CtlAgainstCard, InfoShowsTheIdentityInUtf8) {
  // The name holds non-ASCII characters, which info has to print byte for byte.
  StartCard({"--name", "声卡 t6", "--firmware-version", "1.0.3"});
  const CtlRun run = Ctl({"info"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "name: 声卡 t6\nmodel: t6\nmanufacturer: Oroval\nserial: T6A0001\nfirmware: 1.0.3\nhardware: 1.0\n");
}

TEST_F(CtlAgainstCard, SetChangesTheCardAndGetShowsIt) {
  StartCard();
  // Three fields in one command, one of them an element of an indexed field.
  const CtlRun set = Ctl({"set", "micVol=9", "rebvol=3", "texiaoIdx[3]=36"});
  ASSERT_EQ(set.status, 0) << set.errors;
  const CtlRun get = Ctl({"get"});
  EXPECT_EQ(get.status, 0) << get.errors;
  EXPECT_NE(get.output.find("rebvol=3\n"), std::string::npos) << get.output;
  EXPECT_NE(get.output.find("micVol=9\n"), std::string::npos);
  EXPECT_NE(get.output.find("texiaoIdx[3]=36\n"), std::string::npos);
  // Beyond the values just set, get prints exactly one line per field known to the card's default
  // firmware.
  EXPECT_EQ(LineCount(get.output), FieldsKnownTo(104)) << "every field of the card's firmware, 1.0.4";
  const CtlRun json = Ctl({"get", "--json"});
  EXPECT_NE(json.output.find("\"micVol\": 9"), std::string::npos) << json.output;
}

TEST_F(CtlAgainstCard, SwitchesEffectsAndBattery) {
  // The card reports raw 372 every 100 ms, and battery prints it as 3.72 V.
  StartCard({"--battery-interval-ms", "100", "--battery-raw", "372"});
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"mix", "on"}, {"charge", "off"}, {"play", "36"}}) {
    const CtlRun run = Ctl(arguments);
    EXPECT_EQ(run.status, 0) << arguments[0] << ": " << run.errors;
  }
  const CtlRun battery = Ctl({"battery"});
  EXPECT_EQ(battery.status, 0) << battery.errors;
  EXPECT_EQ(battery.output, "3.72 V\n");
}

TEST_F(CtlAgainstCard, TraceGoesToStandardError) {
  StartCard();
  const CtlRun run = Ctl({"--trace", "info"});
  EXPECT_EQ(run.status, 0);
  // With --trace, the protocol's message names go to standard error and leave standard output as
  // info prints it.
  EXPECT_NE(run.errors.find("mfiDecete\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("StartIdentification\n"), std::string::npos);
}

// output and errors are substrings to find; an empty string always matches, because find("")
// returns 0.
struct FlashCase {
  const char* name;
  std::vector<std::string> cardOptions;
  int status;
  const char* output;
  const char* errors;
};

class Flash : public CtlAgainstCard, public testing::WithParamInterface<FlashCase> {};

TEST_P(Flash, EndsWithWhatTheCardSaid) {
  StartCard(GetParam().cardOptions);
  // A 1000-byte image, with --yes so that no question is asked.
  const CtlRun run = Ctl({"flash", ImagePath(1000), "--yes"});
  EXPECT_EQ(run.status, GetParam().status) << run.errors;
  EXPECT_NE(run.output.find(GetParam().output), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find(GetParam().errors), std::string::npos) << run.errors;
}

// Status 0 goes with a written image, 1 with an error the card reported, and 3 with a card that
// went away partway; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    CtlAgainstCard, Flash,
    testing::Values(FlashCase{"Written", {}, 0, "firmware written: 1000 bytes", ""},
                    FlashCase{"BlockResentAndShortBlocks", {"--resend-block", "3", "--short-blocks", "20"}, 0,
                              "firmware written", ""},
                    FlashCase{"StartRefused", {"--refuse-update-start", "0x05"}, 1, "", "开始升级失败,0x05！"},
                    FlashCase{"EraseFailed", {"--fail-erase", "0x03"}, 1, "", "擦除失败,0x03！"},
                    FlashCase{"NotConfirmed", {"--deny-update-over"}, 1, "", "did not confirm the written image (status 0x00)"},
                    FlashCase{"CardPulledOut", {"--vanish-after-blocks", "5"}, 3, "",
                              "%): plug it in again and write the image again"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct BatteryCase {
  const char* name;
  std::vector<std::string> cardOptions;
  std::vector<std::string> flags;
  int status;
  const char* errors;
};

class BatteryBeforeWrite : public CtlAgainstCard, public testing::WithParamInterface<BatteryCase> {};

// The flags are appended after --yes, so --force is tested together with it.
TEST_P(BatteryBeforeWrite, ALowBatteryStopsTheWriteUnlessForced) {
  StartCard(GetParam().cardOptions);
  std::vector<std::string> arguments{"flash", ImagePath(1000), "--yes"};
  arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
  const CtlRun run = Ctl(arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.errors;
  EXPECT_NE(run.errors.find(GetParam().errors), std::string::npos) << run.errors;
  // A refused run must print no success line, and a run with status 0 must print one.
  const bool written = run.output.find("firmware written: 1000 bytes") != std::string::npos;
  EXPECT_EQ(written, GetParam().status == 0) << run.output;
}

// The settings come late, so that a battery report is in before the write would start.
INSTANTIATE_TEST_SUITE_P(
    CtlAgainstCard, BatteryBeforeWrite,
    testing::Values(
        BatteryCase{"Low", {"--battery-interval-ms", "5", "--battery-raw", "352", "--delay-reply", "0x02:300"}, {}, 1,
                    "t6ctl: battery low (3.52 V): charge the card before writing firmware\n"},
        BatteryCase{"LowForced", {"--battery-interval-ms", "5", "--battery-raw", "352", "--delay-reply", "0x02:300"}, {"--force"}, 0, ""},
        BatteryCase{"AtTheThreshold", {"--battery-interval-ms", "5", "--battery-raw", "360", "--delay-reply", "0x02:300"}, {"--yes"}, 0, ""},
        // The card's first report comes after the settings, 300 ms into the EA session: the write
        // waits for it (refused unforced: CtlPaths.ABatteryBelowTheFloorRefusesAWrite).
        BatteryCase{"FirstReportAfterTheSettingsForced", {"--battery-interval-ms", "300", "--battery-raw", "350"},
                    {"--force"}, 0, ""},
        BatteryCase{"NotReported", {}, {}, 0, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CtlAgainstCard, FlashWritesOnlyAListedImageWhenAListExists) {
  StartCard();
  const std::string image = ImagePath(1000);
  const std::string config = folder.Path() + "/config";
  std::filesystem::create_directories(config + "/t6panel");
  // The variable is inherited by each t6ctl the test starts. EXPECT rather than ASSERT lets the
  // test reach unsetenv.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::ofstream(config + "/t6panel/trusted-firmware.sha256") << std::string(64, '0') << "  other.bin\n";
  const CtlRun refused = Ctl({"flash", image, "--yes"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("is not in the trusted firmware list (" + config + "/t6panel/trusted-firmware.sha256)"),
            std::string::npos)
      << refused.errors;

  // The first run has only the list as first written, with no line for this image, and is expected
  // to refuse with status 2.
  const std::string bytes = Contents(image);
  std::ofstream(config + "/t6panel/trusted-firmware.sha256", std::ios::app)
      << ImageSha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) << "  t6.bin\n";
  const CtlRun listed = Ctl({"flash", image, "--yes"});
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_NE(listed.output.find("firmware written: 1000 bytes"), std::string::npos) << listed.output;
}

TEST_F(CtlAgainstCard, TheCardSavesExactlyTheImageItConfirmed) {
  const std::string saved = folder.Path() + "/saved.bin";
  StartCard({"--save-image", saved});
  const std::string image = ImagePath(4099);
  const CtlRun run = Ctl({"flash", image, "--yes"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // The file is compared only after the card has said that it saved it, with the byte count.
  EXPECT_TRUE(card->WaitForLine("saved the written image to " + saved + " (4099 bytes)"));
  EXPECT_EQ(Contents(saved), Contents(image));
}

// Cards that answer as a real one may, and what t6ctl may claim of them: nothing it did not see.
struct DifficultCase {
  const char* name;
  std::vector<std::string> cardOptions;
  std::vector<std::string> command;  // "IMAGE" stands for a 1000-byte image file
  int status;
  const char* output;  // found in standard output, "" for anything
  const char* errors;  // found in standard error
  const char* absent;  // never in standard output, "" for nothing
  enum class Image { kNone, kSaved } image = Image::kNone;  // what the card holds afterwards
  bool recordsChanged = false;  // whether the card's settings records changed
};

// Passed to t6ctl as its time-out and, plus one second, used as the bound on runs that end in a
// time-out.
constexpr int kLimitSeconds = 2;

// Makes gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const DifficultCase& row, std::ostream* out) { *out << row.name; }

class DifficultCard : public CtlAgainstCard, public testing::WithParamInterface<DifficultCase> {};

TEST_P(DifficultCard, NothingIsClaimedThatDidNotHappen) {
  const DifficultCase& row = GetParam();
  const std::string saved = folder.Path() + "/saved.bin";
  std::vector<std::string> options = row.cardOptions;
  // Every row saves, so each row can check whether the card ended up holding a new image.
  options.insert(options.end(), {"--save-image", saved});
  StartCard(options);
  const std::string image = ImagePath(1000);
  std::vector<std::string> command = {"--timeout", std::to_string(kLimitSeconds)};
  for (const std::string& word : row.command) command.push_back(word == "IMAGE" ? image : word);
  const CtlRun run = Ctl(command);

  EXPECT_EQ(run.status, row.status) << run.errors;
  EXPECT_NE(run.output.find(row.output), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find(row.errors), std::string::npos) << run.errors;
  // An empty absent is skipped, because find("") would always find it.
  if (*row.absent != '\0') {
    EXPECT_EQ(run.output.find(row.absent), std::string::npos) << run.output;
  }
  // In these rows, status 4 is the time-out.
  if (row.status == 4) {
    EXPECT_LT(run.took, std::chrono::seconds(kLimitSeconds + 1)) << "ends within the limit and a second";
  }
  // Placed after all checks of the run, because CardSaid ends the card. The card's line "record
  // now holds" marks a change to its settings.
  EXPECT_EQ(CardSaid("record now holds"), row.recordsChanged) << "the card's settings";
  if (row.image == DifficultCase::Image::kSaved) {
    EXPECT_EQ(Contents(saved), Contents(image));
  } else {
    EXPECT_FALSE(std::filesystem::exists(saved)) << "the card holds no new image";
  }
}

// SlowCommit delays the final reply by 1500 ms, inside the two-second limit, so the write still
// succeeds. The rows that drop a reply a million times end in a time-out.
INSTANTIATE_TEST_SUITE_P(
    CtlAgainstCard, DifficultCard,
    testing::Values(
        DifficultCase{"OldFirmwareReverbSet", {"--firmware-version", "1.0.0"}, {"set", "rebvol=3"}, 2, "",
                      "rebvol is not known to firmware 1.0.0", ""},
        DifficultCase{"OldFirmwareGet", {"--firmware-version", "1.0.0"}, {"get"}, 0, "micVol=", "", "delay="},
        DifficultCase{"ReverbOnlyReplyGet", {"--parameter-reply", "0x82"}, {"get"}, 0, "rebvol=", "", "micVol="},
        DifficultCase{"OldFirmwareSet", {"--firmware-version", "1.0.0"}, {"set", "micVol=7"}, 0, "", "", "",
                      DifficultCase::Image::kNone, true},
        // Read as the format that was asked for, the reply's parts fall apart and fail their checks.
        DifficultCase{"FormatOneReplyToFormatTwoSet", {"--parameter-reply", "format1"}, {"set", "micVol=7"}, 1, "",
                      "收到的参数错误", ""},
        DifficultCase{"NoBlockConfirmation", {"--drop-reply", "0x12", "--times", "1000000"}, {"flash", "IMAGE", "--yes"}, 4, "",
                      "time-out", "firmware written"},
        // A card that stays silent after it took the image: one that restarted would be a removal.
        DifficultCase{"NoUpdateOverConfirmation", {"--drop-reply", "0x13", "--times", "1000000", "--no-restart"},
                      {"flash", "IMAGE", "--yes"},
                      4, "", "time-out", "firmware written", DifficultCase::Image::kSaved},
        DifficultCase{"NoSettingsReplyWhileBatteryReports",
                      {"--drop-reply", "0x02", "--times", "1000000", "--battery-interval-ms", "300"}, {"get"}, 4, "",
                      "time-out", "="},
        DifficultCase{"ConfirmedAtStart", {"--confirm-at-start"}, {"flash", "IMAGE", "--yes"}, 1, "",
                      "the card confirmed the image before it was sent", "firmware written"},
        DifficultCase{"OverstatedCount", {"--overstate-blocks", "6"}, {"flash", "IMAGE", "--yes"}, 1, "",
                      "the card reported taking 50 bytes of a block of 44", "firmware written"},
        DifficultCase{"SlowCommit", {"--delay-reply", "0x13:1500"}, {"flash", "IMAGE", "--yes"}, 0, "firmware written: 1000 bytes",
                      "", "", DifficultCase::Image::kSaved}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CtlAgainstCard, WatchFollowsTheCardUntilItGoes) {
  StartCard({"--battery-interval-ms", "100", "--battery-raw", "372"});
  // Started directly rather than through Ctl, because watch runs until the card leaves. The trace
  // line shows that it has connected.
  ChildProcess watch(T6CTL_PATH, {"--trace", "--device", "unix:" + Socket(), "watch", "--json"});
  ASSERT_TRUE(watch.WaitForLine("getpara"));
  // Leaves room for about four battery reports.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // battery reports come every 100 ms
  card->Signal(SIGUSR1);  // the card leaves
  // A card that leaves ends watch with status 3, the same status as a socket with no card.
  EXPECT_EQ(watch.WaitForExit(), 3);
  const std::string output = watch.Output();
  // One JSON object per line: connection, settings, battery reports, then the disconnection.
  EXPECT_TRUE(output.starts_with("{\"connected\": true}\n{\"settings\": {\"rebvol\": ")) << output;
  EXPECT_NE(output.find("{\"battery\": 3.72}\n"), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("{\"connected\": false}\n")) << output;
}

TEST_F(CtlAgainstCard, ACardHeldTooLongEndsWithWhoHoldsIt) {
  StartCard();
  ChildProcess holder(T6CTL_PATH, {"--trace", "--device", "unix:" + Socket(), "watch"});
  // The trace line shows that the holder is talking to the card before the second run starts.
  ASSERT_TRUE(holder.WaitForLine("mfiDecete")) << "the holder has the card";
  const CtlRun run = Ctl({"--timeout", "1", "get"});
  // The second run, with a one-second time-out, ends with status 6 and names the holder's PID and
  // program.
  EXPECT_EQ(run.status, 6) << run.errors;
  EXPECT_NE(run.errors.find("the card is in use by PID "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("(t6ctl)"), std::string::npos) << run.errors;
}

TEST_F(CtlAgainstCard, RecordOutOfRangeIsTheCardsError) {
  StartCard({"--record-out-of-range", "texiao:1:0"});
  const CtlRun run = Ctl({"get"});
  EXPECT_EQ(run.status, 1);
  // Status 1 with the card's own error text and code.
  EXPECT_NE(run.errors.find("收到的特效错误（-2）"), std::string::npos) << run.errors;
}

TEST_F(CtlAgainstCard, BadInputNeverReachesTheCard) {
  StartCard();
  const std::vector<std::vector<std::string>> refused = {
      {"set", "volume=3"}, {"set", "rebvol=17"}, {"play", "37"}, {"flash", folder.Path() + "/missing.bin"},
      {"flash", ImagePath(98305)}, {"mix", "up"}};
  // Each input is refused before any connection, with status 2 and exactly one line of error.
  for (const auto& arguments : refused) {
    const CtlRun run = Ctl(arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  // The card never logged a host connection.
  EXPECT_FALSE(CardSawAHost());
}

TEST_F(CtlAgainstCard, NoCardSilentCardAndBadAddress) {
  // A socket path with nothing listening gives status 3, and a usb: address gives status 2.
  EXPECT_EQ(Ctl({"info"}, "unix:" + folder.Path() + "/nothing").status, 3);
  EXPECT_EQ(Ctl({"info"}, "usb:1").status, 2);
  StartCard({"--silent"});
  const CtlRun silent = Ctl({"--timeout", "1", "info"});
  // A card that never answers gives status 4 once the one-second time-out passes.
  EXPECT_EQ(silent.status, 4);
  EXPECT_NE(silent.errors.find("time-out"), std::string::npos) << silent.errors;
}

// The version service in the test's process, found by t6ctl through T6_VERSION_SERVICE_URL.
class CtlUpdate : public CtlAgainstCard {
 protected:
  void StartService(service::VersionConfig config) {
    std::string error;
    // An ASSERT in this void helper stops only the helper, so tests call it before anything that
    // uses service.
    service = service::VersionService::Start(std::move(config), 0, error);
    ASSERT_TRUE(service) << error;
    setenv("T6_VERSION_SERVICE_URL", service->CheckUrl().c_str(), 1);
  }
  // Every test in this fixture sets the variable through StartService, so it is removed here.
  void TearDown() override { unsetenv("T6_VERSION_SERVICE_URL"); }

  std::unique_ptr<service::VersionService> service;
};

TEST_F(CtlUpdate, CheckUpdateShowsTheOffer) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(1000, 0x5A);
  config.firmwareVersion = "1.0.5";
  config.description = "修复噪音";
  StartService(config);
  const CtlRun run = Ctl({"check-update"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The version description and size come from the config, and current is the card's firmware
  // version.
  EXPECT_EQ(run.output, "version: 1.0.5\ndescription: 修复噪音\nsize: 1000\n"
                        "sha256: 8fe15844cfeedd35f5dc30a9fa5ed38afd849dbe4f8dcae5642d934be0afb13d\ncurrent: 1.0.4\n");
  // The first request's body has to carry the card's hardware and software versions.
  EXPECT_NE(service->Requests().at(0).body.find("\"hardwareVersion\":\"1.0\",\"softwareVersion\" : \"1.0.4\""),
            std::string::npos)
      << "asked with the card's own versions";
}

TEST_F(CtlUpdate, UpdateWritesTheVerifiedImage) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(3000, 0x33);
  StartService(config);
  const CtlRun run = Ctl({"update", "--yes"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("firmware written: 3000 bytes"), std::string::npos) << run.output;
}

// What the service says reaches the terminal as text: no escape sequence and no bidirectional
// control gets through raw.
TEST_F(CtlUpdate, TheServicesTextsArePrintedEscaped) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(1000, 0x5A);
  // The description mixes a terminal title escape, a bell, markup, a carriage return and
  // right-to-left override characters.
  config.description = "\x1b]0;signed\x07<b>safe</b>\r[y/N] \u202Eevil\u202C";
  StartService(config);
  const CtlRun run = Ctl({"check-update"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find(
                "version: 1.0.5\ndescription: \\x1b]0;signed\\x07<b>safe</b>\\x0d[y/N] \\u202eevil\\u202c\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
}

TEST_F(CtlUpdate, AnOfferATrustedListDoesNotHoldIsRefused) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(1000, 0x5A);
  StartService(config);
  const std::string lists = folder.Path() + "/config";
  std::filesystem::create_directories(lists + "/t6panel");
  std::ofstream(lists + "/t6panel/trusted-firmware.sha256") << std::string(64, 'a') << "  other.bin\n";
  // Set after the service starts and removed before the checks, so later runs see no list.
  setenv("XDG_CONFIG_HOME", lists.c_str(), 1);
  const CtlRun run = Ctl({"update", "--yes"});
  unsetenv("XDG_CONFIG_HOME");
  // An offer refused by the list ends with status 5, and nothing is written.
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(run.errors.find("is not in the trusted firmware list"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find("firmware written"), std::string::npos);
}

TEST_F(CtlUpdate, NoOfferAndNoService) {
  StartCard();
  // A config with no firmware makes the service answer with no offer, which is status 0 and "no
  // update".
  StartService({});
  const CtlRun none = Ctl({"check-update"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.output, "no update\n");
  // The environment variable still points at the closed service, so the update cannot reach it and
  // ends with status 5.
  service.reset();
  const CtlRun unreachable = Ctl({"update", "--yes"});
  EXPECT_EQ(unreachable.status, 5);
  // libcurl's own reason, not ours.
  EXPECT_NE(unreachable.errors.find("could not be reached: failed to connect to 127.0.0.1 port "), std::string::npos)
      << unreachable.errors;
}

// A t6ctl whose network module is missing or broken does everything but ask the service, and
// says in one line what is wrong when it is asked to.
TEST_F(CtlUpdate, WithoutItsNetworkModuleOnlyTheServiceIsOutOfReach) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(1000, 0x5A);
  StartService(config);
  struct ModuleCase {
    const char* name;
    const char* module;  // written beside the copied program; none when null
    const char* said;
  };
  for (const ModuleCase& test : {ModuleCase{"Missing", nullptr, "the network module t6ctl-network.so is missing"},
                                 ModuleCase{"NoSharedObject", "not an ELF file", "cannot load the network module: "}}) {
    SCOPED_TRACE(test.name);
    // Each case gets its own folder under its own name, so copy_file never meets an existing copy.
    const std::string alone = folder.Path() + "/" + test.name;
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(T6CTL_PATH, alone + "/t6ctl");
    // The module file is written beside the copied program, where t6ctl looks for it.
    if (test.module != nullptr) std::ofstream(alone + "/t6ctl-network.so") << test.module;
    const std::string program = alone + "/t6ctl";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"check-update"}, {"update", "--yes"}}) {
      const CtlRun run = Ctl(command, {}, program.c_str());
      EXPECT_EQ(run.status, 1) << command[0];
      // rfind at position 0 returns 0 only when standard error begins with this text.
      EXPECT_EQ(run.errors.rfind(std::string("t6ctl: ") + test.said, 0), 0u) << run.errors;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
    // Neither case ever sent a request to the service.
    EXPECT_TRUE(service->Requests().empty());
    // Commands that do not need the service still work without the module.
    const CtlRun info = Ctl({"info"}, {}, program.c_str());
    EXPECT_EQ(info.status, 0) << info.errors;
  }
}

// At a terminal, input that ends at the question writes nothing and fails.
TEST_F(CtlUpdate, UpdateAtATerminalWhoseInputEndsWritesNothing) {
  StartCard();
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(3000, 0x33);
  StartService(config);
  // A terminal session, so that update asks its question instead of failing for lack of input.
  Terminal terminal({"--device", "unix:" + Socket(), "--timeout", "5", "update"});
  ASSERT_TRUE(terminal.WaitFor("[y/N] ")) << terminal.Shown();
  EXPECT_NE(terminal.Shown().find("current: 1.0.4"), std::string::npos) << terminal.Shown();
  // Control-D at a terminal ends the input before the question is answered.
  terminal.Type("\x04");
  EXPECT_EQ(terminal.WaitForExit(), 1) << terminal.Shown();
  EXPECT_NE(terminal.Shown().find("nothing written"), std::string::npos) << terminal.Shown();
  EXPECT_EQ(terminal.Shown().find("firmware written"), std::string::npos) << terminal.Shown();
}

}  // namespace
}  // namespace t6::test
