#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/device/opcodes.h"
#include "core/link/steps.h"
#include "support/engine_host.h"
#include "support/card_reports.h"
#include "support/hid_card_socket.h"
#include "support/sim_host.h"
#include "support/sim_process.h"

namespace t6 {
namespace {

using test::Bytes;
using test::Connect;
using test::Host;
using test::IsSyncRequest;
using test::SimProcess;
using test::SyncRequest;
using SimProgramTest = test::SimTest;


TEST_F(SimProgramTest, DetectGetsTheSyncRequestInDatagramsOfTheInputReportLength) {
  struct Case {
    std::size_t in;
    std::size_t out;
    std::size_t datagrams;
  };
  for (const Case c : {Case{65, 65, 1}, Case{33, 65, 1}, Case{17, 9, 2}}) {
    SCOPED_TRACE("in " + std::to_string(c.in) + ", out " + std::to_string(c.out));
    auto sim = Start({"--in", std::to_string(c.in), "--out", std::to_string(c.out)});
    ASSERT_TRUE(sim);
    Host host(socket, c.out);
    ASSERT_TRUE(host.Send(kDetectSequence));
    Bytes received;
    for (std::size_t i = 0; i < c.datagrams; ++i) {
      const auto datagram = host.Datagram();
      ASSERT_TRUE(datagram);
      EXPECT_EQ(datagram->size(), c.in - 1);
      received.insert(received.end(), datagram->begin(), datagram->end());
    }
    EXPECT_EQ(received, test::Padded(SyncRequest(), c.datagrams * (c.in - 1)));
  }
}

TEST_F(SimProgramTest, IdentityTextsReachTheHostInGbk) {
  auto sim = Start({"--name", "声卡"});
  ASSERT_TRUE(sim);
  Host host(socket);
  const auto identification = host.BringUp();
  ASSERT_TRUE(identification);
  // Parameter 0: length 9, id 0, the name, its zero byte.
  const Bytes name{0x00, 0x09, 0x00, 0x00, 0xC9, 0xF9, 0xBF, 0xA8, 0x00};
  EXPECT_NE(std::search(identification->begin(), identification->end(), name.begin(), name.end()),
            identification->end());
}

TEST_F(SimProgramTest, AHostBeyondMaxHostsIsClosedAtOnceWhileTheOthersAreServed) {
  auto sim = Start({"--max-hosts", "2"});
  ASSERT_TRUE(sim);
  auto first = std::make_unique<Host>(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  Host second(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  Host third(socket);
  ASSERT_TRUE(third.Connected());
  EXPECT_EQ(third.Datagram(), Bytes{});
  EXPECT_TRUE(sim->WaitForLine("refused a host: --max-hosts 2 reached"));
  ASSERT_TRUE(first->Send(kDetectSequence));
  for (Host* host : {first.get(), &second}) EXPECT_EQ(host->Packet(), SyncRequest());

  // The second host kept the link: the card answers the next detect numbering on.
  first.reset();
  ASSERT_TRUE(sim->WaitForLine("host left"));
  Host fourth(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  ASSERT_TRUE(fourth.Send(kDetectSequence));
  const auto request = fourth.Packet();
  EXPECT_TRUE(IsSyncRequest(request));
  EXPECT_NE(request, SyncRequest());
  EXPECT_EQ(second.Packet(), request);
}

// As a hidraw node hands each report to every program that has it open: a host that sends nothing
// reads, in the same order, every packet the card sends another host, answers to its commands
// included.
TEST_F(SimProgramTest, EveryReportOfTheCardReachesEveryHost) {
  auto sim = Start();
  ASSERT_TRUE(sim);
  Host driver(socket);
  Host watcher(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  ASSERT_TRUE(sim->WaitForLine("host connected"));

  ASSERT_TRUE(driver.BringUp());
  const auto reply = driver.Command({opcode::kGetPara, 2});
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], opcode::kParametersReply);

  ASSERT_EQ(driver.packets.size(), 6u);
  for (std::size_t i = 0; i < driver.packets.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watcher.Packet(), driver.packets[i]);
  }
}

// Programs that take turns, as they do under the card's lock: each brings the link up anew after
// the one before left, and what one set, the next one reads.
TEST_F(SimProgramTest, ProgramsOneAfterAnotherEachBringTheLinkUpAndShareTheSettings) {
  auto sim = Start();
  ASSERT_TRUE(sim);
  const auto ctl = [this](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", "unix:" + socket, "--timeout", "5"});
    test::ChildProcess run(T6CTL_PATH, arguments);
    const std::optional<int> status = run.WaitForExit();
    return std::pair{status, run.Output()};
  };

  EXPECT_EQ(ctl({"set", "micVol=3"}).first, 0);
  const auto [status, shown] = ctl({"get"});
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("micVol=3\n"), std::string::npos) << shown;
}

// The real engine, as a program that drives the card without its lock, beside another program
// that brings the link up: the card has one link, so the second program's link synchronisation
// closes the first one's EA session, and the card's request for it, reaching every host, sends
// the first program's engine back to link synchronisation, which closes the second one's in turn.
// Only one program at a time may drive the link: that is what the card's lock is for.
class EngineOnSocket : public test::EngineHost {
 public:
  explicit EngineOnSocket(const std::string& path) : fd_(Connect(path)) {}

  // Brings the link up as the window does on arrival, the step timer ticking whenever the card
  // is quiet; false when the card's records did not come.
  bool BringUp() {
    engine.SetStartMode(kStartModeArrival);
    engine.Reset();
    engine.StartLink();
    for (int quiet = 0; quiet < 50 && CountEvents(EV_RECORDS, 1) == 0;) {
      pollfd entry{fd_.Get(), POLLIN, 0};
      if (::poll(&entry, 1, 100) == 1) {
        if (!ReceiveOne()) return false;
      } else {
        Tick();
        ++quiet;
      }
    }
    return CountEvents(EV_RECORDS, 1) == 1;
  }

  bool ReceiveOne() {
    const auto report = test::ReceiveDatagram(fd_.Get());
    if (!report || report->empty()) return false;
    Receive(*report);
    return true;
  }

 protected:
  void Write(const Bytes& packet) override {
    EngineHost::Write(packet);
    test::SendDatagram(fd_.Get(), test::Report(packet));
  }

 private:
  UniqueFd fd_;
};

TEST_F(SimProgramTest, TwoProgramsThatBothDriveTheLinkBreakEachOthersSession) {
  auto sim = Start();
  ASSERT_TRUE(sim);
  EngineOnSocket first(socket);
  ASSERT_TRUE(first.BringUp());
  ASSERT_EQ(first.engine.CurrentStep(), kStepIdle);
  Host second(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  ASSERT_TRUE(sim->WaitForLine("host connected"));

  // The second program starts its bring-up: the card asks it for link synchronisation and takes it.
  ASSERT_TRUE(second.Send(kDetectSequence));
  EXPECT_TRUE(IsSyncRequest(second.Packet()));
  ASSERT_TRUE(second.Send(test::LinkSync(1)));
  ASSERT_TRUE(second.Packet());

  // The first program's next command finds the EA session it opened gone: the card refuses it.
  first.engine.SetMix(1);
  EXPECT_TRUE(sim->WaitForLine("EA data before StartEAProtocolSession"));

  // What the first program reads instead is the card's request meant for the second one; its
  // engine starts its link over, and the card's acknowledgement of that reaches the second
  // program, which never asked for it.
  ASSERT_TRUE(first.ReceiveOne());
  EXPECT_EQ(first.engine.CurrentStep(), kStepLinkSync);
  ASSERT_FALSE(first.written.empty());
  EXPECT_EQ(first.written.back()[offset::kControl], kControlSyncAnswer);
  const auto unasked = second.Packet();
  ASSERT_TRUE(unasked);
  EXPECT_EQ(unasked->size(), kHeaderLength) << "a bare acknowledgement";
  EXPECT_EQ((*unasked)[offset::kAcknowledgement], first.written.back()[offset::kSequence]);
}

// Armed once, a fault strikes once for the card, not once for each host: a host that takes the
// link over from another one, which leaves without the link being forgotten, no longer meets it.
TEST_F(SimProgramTest, AFaultStrikesForTheCardWhicheverHostMeetsIt) {
  auto sim = Start({"--fail-erase", "0x03"});
  ASSERT_TRUE(sim);
  const Bytes start{opcode::kUpdateStart, 8, 0, 0, 0, 0, 0, 0, 0};
  auto first = std::make_unique<Host>(socket);
  ASSERT_TRUE(first->BringUp());
  EXPECT_EQ(first->Command(start), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(first->Command({opcode::kUpdateErase}), (Bytes{0x91, 0x03}));
  Host second(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  ASSERT_TRUE(sim->WaitForLine("host connected"));
  first.reset();
  ASSERT_TRUE(sim->WaitForLine("host left"));

  ASSERT_TRUE(second.BringUp());
  EXPECT_EQ(second.Command(start), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(second.Command({opcode::kUpdateErase}), (Bytes{0x91, kStatusOk}));
}

// The card holds the first host's report back, so it cannot have read up to that host's end
// when the next one comes, and has no room for both.
TEST_F(SimProgramTest, AHostComingRightAfterTheLastOneClosedIsServed) {
  auto sim = Start({"--report-delay-ms", "200", "--max-hosts", "1"});
  ASSERT_TRUE(sim);
  {
    Host first(socket);
    ASSERT_TRUE(sim->WaitForLine("host connected"));
    ASSERT_TRUE(first.Send(kDetectSequence));
  }
  Host next(socket);
  ASSERT_TRUE(next.Send(kDetectSequence));
  EXPECT_EQ(next.Packet(), SyncRequest());
}

// A fresh card answers the next host: its link starts over from the first sequence number, and
// the settings the last host wrote are still there.
TEST_F(SimProgramTest, TheNextHostFindsTheLinkForgottenAndTheSettingsKept) {
  auto sim = Start();
  ASSERT_TRUE(sim);
  const Bytes reverb{3, 4, 5, 6};
  {
    Host host(socket);
    ASSERT_TRUE(host.BringUp());
    Bytes setPara{opcode::kSetPara};
    setPara.insert(setPara.end(), reverb.begin(), reverb.end());
    EXPECT_EQ(host.Command(setPara), Bytes{});
  }
  ASSERT_TRUE(sim->WaitForLine("host left"));
  Host host(socket);
  ASSERT_TRUE(host.BringUp());
  const auto reply = host.Command({opcode::kGetPara, 2});
  ASSERT_TRUE(reply);
  ASSERT_GE(reply->size(), 8u);
  EXPECT_EQ(Bytes(reply->begin() + 4, reply->begin() + 8), reverb);
}

// Counts of faults that have not struck yet carry over to the next host's card.
TEST_F(SimProgramTest, AFaultStrikesAsOftenAsTimesSaysAcrossHosts) {
  auto sim = Start({"--fail-erase", "0x03", "--times", "2"});
  ASSERT_TRUE(sim);
  const Bytes start{opcode::kUpdateStart, 8, 0, 0, 0, 0, 0, 0, 0};
  const Bytes erase{opcode::kUpdateErase};
  {
    Host host(socket);
    ASSERT_TRUE(host.BringUp());
    EXPECT_EQ(host.Command(start), (Bytes{0x90, kStatusOk}));
    EXPECT_EQ(host.Command(erase), (Bytes{0x91, 0x03}));
  }
  ASSERT_TRUE(sim->WaitForLine("host left"));
  Host host(socket);
  ASSERT_TRUE(host.BringUp());
  EXPECT_EQ(host.Command(start), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(host.Command(erase), (Bytes{0x91, 0x03}));
  EXPECT_EQ(host.Command(erase), (Bytes{0x91, kStatusOk}));
}

TEST_F(SimProgramTest, SigusrOneRemovesTheCardAndSigusrTwoBringsItBack) {
  auto sim = Start();
  ASSERT_TRUE(sim);
  Host before(socket);
  ASSERT_TRUE(sim->WaitForLine("host connected"));

  sim->Signal(SIGUSR1);
  ASSERT_TRUE(sim->WaitForLine("leaving"));
  EXPECT_EQ(before.Datagram(), Bytes{});
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_TRUE(std::filesystem::exists(socket + ".lock")) << "the card's lock file outlives its socket";
  // Readable for all, so that a host that may not write in the folder can still lock it.
  const auto lockPermissions = std::filesystem::status(socket + ".lock").permissions();
  EXPECT_NE(lockPermissions & std::filesystem::perms::others_read, std::filesystem::perms::none);

  sim->Signal(SIGUSR2);
  ASSERT_TRUE(sim->WaitForLine("coming back"));
  ASSERT_TRUE(sim->WaitForLine("listening on " + socket));
  Host after(socket);
  ASSERT_TRUE(after.Send(kDetectSequence));
  EXPECT_EQ(after.Packet(), SyncRequest());
}

TEST_F(SimProgramTest, ACardThatVanishesDuringAFlashComesBackOnItsOwn) {
  auto sim = Start({"--vanish-after-blocks", "2", "--away-ms", "100"});
  ASSERT_TRUE(sim);
  Host host(socket);
  ASSERT_TRUE(host.BringUp());
  EXPECT_EQ(host.Command({opcode::kUpdateStart, 8, 0, 0, 0, 0, 0, 0, 0}), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateErase}), (Bytes{0x91, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateBlock, 0, 0, 0, 0, 4, 1, 2, 3, 4}),
            (Bytes{0x92, kStatusOk, 0, 0, 0, 0, 4}));
  ASSERT_TRUE(host.Send(test::EaData(20, {opcode::kUpdateBlock, 4, 0, 0, 0, 4, 5, 6, 7, 8})));
  EXPECT_EQ(host.Datagram(), Bytes{});
  ASSERT_TRUE(sim->WaitForLine("leaving"));

  ASSERT_TRUE(sim->WaitForLine("coming back"));
  ASSERT_TRUE(sim->WaitForLine("listening on " + socket));
  Host again(socket);
  ASSERT_TRUE(again.Send(kDetectSequence));
  EXPECT_EQ(again.Packet(), SyncRequest());
}

TEST_F(SimProgramTest, TheReportDelayHoldsEachReportBothWays) {
  auto sim = Start({"--report-delay-ms", "50"});
  ASSERT_TRUE(sim);
  Host host(socket);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.Send(kDetectSequence));
  EXPECT_EQ(host.Packet(), SyncRequest());
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(40));
}

// Nothing from the host wakes the card for these: only its clock running in real time.
TEST_F(SimProgramTest, BatteryReportsAndHeldRepliesComeOnTheRealClock) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Bytes command;  // none when empty
    Bytes answer;
  };
  const Bytes serialReply{0x8A, 'T', '6', 'C', 'P', '2', '0', '2', '6', '0', '0', '0', '1', 0};
  const std::vector<Case> cases{
      {"battery", {"--battery-interval-ms", "50", "--battery-raw", "412"}, {}, {opcode::kBatteryReport, 0x9C, 0x01}},
      {"held reply", {"--delay-reply", "0x0A:50"}, {opcode::kGetCpSerial}, serialReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Served served = StartWithHost(c.options);
    ASSERT_TRUE(served.host);
    if (!c.command.empty()) {
      ASSERT_TRUE(served.host->Send(test::EaData(20, c.command)));
    }
    EXPECT_EQ(served.host->EaAnswer(), c.answer);
  }
}

// Each report takes the next voltage, and the last one stays.
TEST_F(SimProgramTest, BatteryStepsChangeTheBatteryReportByReport) {
  const Served served = StartWithHost({"--battery-interval-ms", "20", "--battery-steps", "385,355,0x176"});
  ASSERT_TRUE(served.host);
  for (const std::uint16_t raw : {385, 355, 374, 374, 374}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(served.host->EaAnswer(),
              (Bytes{opcode::kBatteryReport, static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>(raw >> 8)}));
  }
}

// The host sends updateOver again while the card's answer is held: both are confirmed, and the
// image is saved once, when the card commits it.
TEST_F(SimProgramTest, ARepeatedUpdateOverIsConfirmedAndSavesNothingMore) {
  const std::string saved = folder.Path() + "/image";
  auto sim = Start({"--delay-reply", "0x13:300", "--save-image", saved});
  ASSERT_TRUE(sim);
  Host host(socket);
  ASSERT_TRUE(host.BringUp());
  EXPECT_EQ(host.Command({opcode::kUpdateStart, 4, 0, 0, 0, 1, 0, 0, 0}), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateErase}), (Bytes{0x91, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateBlock, 0, 0, 0, 0, 4, 1, 0, 0, 0}), (Bytes{0x92, kStatusOk, 0, 0, 0, 0, 4}));

  ASSERT_TRUE(host.Send(test::EaData(20, {opcode::kUpdateOver})));
  EXPECT_EQ(host.Command({opcode::kUpdateOver}), (Bytes{0x93, kStatusOk}));
  EXPECT_EQ(host.EaAnswer(), (Bytes{0x93, kStatusOk}));

  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->WaitForExit(), 0);
  const auto saves = std::count_if(sim->ErrorLines().begin(), sim->ErrorLines().end(), [](const std::string& line) {
    return line.find("saved the written image") != std::string::npos;
  });
  EXPECT_EQ(saves, 1);
  std::ifstream file(saved, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), {}), (Bytes{1, 0, 0, 0}));
}

// A write of four bytes, confirmed by the card.
void WriteConfirmed(Host& host) {
  EXPECT_EQ(host.Command({opcode::kUpdateStart, 4, 0, 0, 0, 1, 0, 0, 0}), (Bytes{0x90, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateErase}), (Bytes{0x91, kStatusOk}));
  EXPECT_EQ(host.Command({opcode::kUpdateBlock, 0, 0, 0, 0, 4, 1, 0, 0, 0}), (Bytes{0x92, kStatusOk, 0, 0, 0, 0, 4}));
  EXPECT_EQ(host.Command({opcode::kUpdateOver}), (Bytes{0x93, kStatusOk}));
}

// Whether the host's connection ends, once it has read what the card sent before it went.
bool ConnectionEnds(Host& host) {
  for (;;) {
    const std::optional<Bytes> datagram = host.Datagram();
    if (!datagram) return false;
    if (datagram->empty()) return true;
  }
}

bool Holds(const Bytes& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// As the hardware: the confirmation reaches the host, then every host loses the card, which comes
// back after the pause reporting the version of the firmware it was given.
TEST_F(SimProgramTest, AConfirmedWriteRestartsTheCardIntoTheNewVersion) {
  const Served served = StartWithHost({"--version-after-update", "1.0.5", "--restart-ms", "300"});
  ASSERT_TRUE(served.host);
  Host watcher(socket);
  ASSERT_TRUE(served.sim->WaitForLine("host connected"));
  WriteConfirmed(*served.host);
  EXPECT_TRUE(ConnectionEnds(*served.host));
  EXPECT_TRUE(served.sim->WaitForLine("restarting into the written firmware"));
  EXPECT_TRUE(ConnectionEnds(watcher));
  const auto left = std::chrono::steady_clock::now();
  ASSERT_TRUE(served.sim->WaitForLine("listening on " + socket));
  EXPECT_GE(std::chrono::steady_clock::now() - left, std::chrono::milliseconds(250));

  Host after(socket);
  const auto identification = after.BringUp();
  ASSERT_TRUE(identification);
  EXPECT_TRUE(Holds(*identification, std::string_view("1.0.5\0", 6)));
  EXPECT_FALSE(Holds(*identification, "1.0.4"));
}

// As the card did before it restarted, for the hosts that need a link to last beyond a write.
TEST_F(SimProgramTest, NoRestartKeepsTheLinkAfterAConfirmedWrite) {
  const Served served = StartWithHost({"--no-restart", "--version-after-update", "1.0.5"});
  ASSERT_TRUE(served.host);
  WriteConfirmed(*served.host);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(served.host->Command({opcode::kGetCpSerial}).value_or(Bytes{}).at(0), 0x8A);
  served.sim->Signal(SIGTERM);
  ASSERT_EQ(served.sim->WaitForExit(), 0);
  for (const std::string& line : served.sim->ErrorLines()) EXPECT_EQ(line.find("restarting"), std::string::npos);
}

// Without a version to report, the restarted card reports the one it had.
TEST_F(SimProgramTest, ARestartWithoutANewVersionKeepsTheOldOne) {
  const Served served = StartWithHost({"--restart-ms", "0"});
  ASSERT_TRUE(served.host);
  WriteConfirmed(*served.host);
  ASSERT_TRUE(served.sim->WaitForLine("listening on " + socket));
  Host after(socket);
  const auto identification = after.BringUp();
  ASSERT_TRUE(identification);
  EXPECT_TRUE(Holds(*identification, std::string_view("1.0.4\0", 6)));
}

TEST_F(SimProgramTest, TraceAndViolationsGoToStandardError) {
  auto sim = Start({"--trace"});
  ASSERT_TRUE(sim);
  Host host(socket);
  ASSERT_TRUE(host.Send(kDetectSequence));
  ASSERT_TRUE(host.Packet());
  EXPECT_TRUE(sim->WaitForLine("t6card-sim: in 00 FF 55 02 00 EE 10 50 43 00"));
  EXPECT_TRUE(sim->WaitForLine("t6card-sim: out FF 5A 00 1A 80 21 00 00"));

  ASSERT_TRUE(test::SendDatagram(host.Fd(), Bytes(10, 0)));
  EXPECT_TRUE(sim->WaitForLine("t6card-sim: violation: output report 2: report of 10 bytes, expected 65"));
}

// Whole, as the card took it, so that a test outside can count what reached the card.
TEST_F(SimProgramTest, TheTraceTellsEachCommandTheCardTook) {
  auto sim = Start({"--trace"});
  ASSERT_TRUE(sim);
  Host host(socket);
  ASSERT_TRUE(host.BringUp());
  ASSERT_TRUE(host.Command({opcode::kGetPara, 2}));
  EXPECT_TRUE(sim->WaitForLine("t6card-sim: command 02 02"));
}

TEST_F(SimProgramTest, SigtermOrSigintEndsWithStatusZeroAndRemovesTheSocket) {
  for (const int signal : {SIGTERM, SIGINT}) {
    auto sim = Start();
    ASSERT_TRUE(sim);
    Host host(socket);
    ASSERT_TRUE(sim->WaitForLine("host connected"));
    sim->Signal(signal);
    EXPECT_EQ(sim->WaitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
  }
}

TEST_F(SimProgramTest, AStaleSocketFileIsReplaced) {
  {
    UniqueFd stale(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ASSERT_TRUE(std::filesystem::is_socket(socket));
  auto sim = Start();
  ASSERT_TRUE(sim);
  Host host(socket);
  ASSERT_TRUE(host.Send(kDetectSequence));
  EXPECT_EQ(host.Packet(), SyncRequest());
}

TEST_F(SimProgramTest, AnyOtherFileAtThePathIsLeftAloneAndEndsWithStatusOne) {
  std::ofstream(socket) << "keep me";
  SimProcess sim({"--socket", socket});
  EXPECT_EQ(sim.WaitForExit(), 1);
  ASSERT_EQ(sim.ErrorLines().size(), 1u);
  EXPECT_NE(sim.ErrorLines()[0].find("is not a socket"), std::string::npos);
  std::string kept;
  std::getline(std::ifstream(socket), kept);
  EXPECT_EQ(kept, "keep me");
}

}  // namespace
}  // namespace t6
