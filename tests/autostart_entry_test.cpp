/*
 * Tests the desktop entry helpers the panel uses to start at login: rewriting an entry so the
 * panel starts hidden, finding the entry among the XDG data folders, and switching an autostart
 * file on and off. Each test points the relevant environment variables into a temporary folder, so
 * the functions under test see only files the test wrote. The switch tests compare file contents
 * byte for byte, including what becomes of a user's own entry and of a path that holds something
 * other than a regular file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/desktop/autostart_entry.h"
#include "support/hid_card_socket.h"
#include "support/scoped_environment.h"

namespace t6 {
namespace {

using test::ScopedEnvironment;
using test::TempFolder;

// Reads the whole file as bytes, so line endings and a missing final newline compare exactly.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Creates missing parent folders first, then replaces any existing file.
void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Splits on newlines; a final newline adds no empty line, and a carriage return stays on its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(AutostartEntry, HiddenStartAddsTheOptionAfterTheProgramOfTheMainGroupOnly) {
  struct Case {
    const char* entry;
    const char* expected;
  };
  // In order: the option goes after the program and before its arguments or field codes; a quoted
  // path with a space stays whole; spaces around the equals sign, a CRLF line end and a missing
  // final newline are kept; an entry already hidden is left alone; an Exec in an action group is
  // never touched.
  const std::vector<Case> cases{
      {"[Desktop Entry]\nExec=t6panel\nTryExec=t6panel\n", "[Desktop Entry]\nExec=t6panel --hidden\nTryExec=t6panel\n"},
      {"[Desktop Entry]\nExec=/usr/bin/t6panel %U\n", "[Desktop Entry]\nExec=/usr/bin/t6panel --hidden %U\n"},
      {"[Desktop Entry]\nExec=\"/opt/my apps/t6panel\" --device unix:/c\n",
       "[Desktop Entry]\nExec=\"/opt/my apps/t6panel\" --hidden --device unix:/c\n"},
      {"[Desktop Entry]\nExec = t6panel\r\nName=x", "[Desktop Entry]\nExec = t6panel --hidden\r\nName=x"},
      {"[Desktop Entry]\nExec=t6panel --device unix:/c --hidden\n",
       "[Desktop Entry]\nExec=t6panel --device unix:/c --hidden\n"},
      {"[Desktop Entry]\nExec=t6panel\n[Desktop Action about]\nExec=t6panel --about\n",
       "[Desktop Entry]\nExec=t6panel --hidden\n[Desktop Action about]\nExec=t6panel --about\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(HiddenStartEntry(c.entry), c.expected);
  }
}

// The copy in the program is what the package installs: written to the autostart folder, it
// differs from the packaged file in its Exec alone.
TEST(AutostartEntry, TheBuiltInEntryIsThePackagedOneWithAHiddenStart) {
  const std::vector<std::string> packaged = Lines(Read(T6_DESKTOP_ENTRY_PATH));
  const std::vector<std::string> written = Lines(HiddenStartEntry(kBuiltInDesktopEntry));
  // Without this, a packaged file that could not be read would give two empty lists and pass.
  ASSERT_FALSE(packaged.empty());
  ASSERT_EQ(written.size(), packaged.size());
  for (std::size_t i = 0; i < packaged.size(); ++i) {
    SCOPED_TRACE(packaged[i]);
    // Every Exec= line of the packaged file is expected to become the bare hidden start, whatever
    // arguments it had.
    EXPECT_EQ(written[i], packaged[i].starts_with("Exec=") ? "Exec=t6panel --hidden" : packaged[i]);
  }
}

// The user's own data folder first, then the system's in order, then the copy in the program.
TEST(AutostartEntry, TheEntryComesFromTheFirstDataFolderThatHasIt) {
  TempFolder folder;
  const std::string home = folder.Path() + "/home";
  const std::string first = folder.Path() + "/first";
  const std::string second = folder.Path() + "/second";
  const std::string name = "/applications/io.github.oroval_ventra.t6panel.desktop";
  // Files are written from the last folder towards the first, so each result shows an earlier
  // folder winning over one already filled; before any file exists the built-in copy is returned.
  ScopedEnvironment environment({{"XDG_DATA_HOME", home}, {"XDG_DATA_DIRS", first + ":relative:" + second}});

  EXPECT_EQ(PanelDesktopEntry(), kBuiltInDesktopEntry);
  Write(second + name, "[Desktop Entry]\nExec=second\n");
  EXPECT_EQ(PanelDesktopEntry(), "[Desktop Entry]\nExec=second\n");
  Write(first + name, "[Desktop Entry]\nExec=first\n");
  EXPECT_EQ(PanelDesktopEntry(), "[Desktop Entry]\nExec=first\n");
  Write(home + name, "[Desktop Entry]\nExec=home\n");
  EXPECT_EQ(PanelDesktopEntry(), "[Desktop Entry]\nExec=home\n");
}

class AutostartFolderTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // Members are initialised in declaration order, so the environment is set before path is
  // computed from it.
  ScopedEnvironment environment{{{"XDG_CONFIG_HOME", folder.Path() + "/config"}}};
  const std::string path = AutostartPath();
};

TEST_F(AutostartFolderTest, TurningOnWritesTheEntryAndTurningOffHidesIt) {
  EXPECT_EQ(path, folder.Path() + "/config/autostart/io.github.oroval_ventra.t6panel.desktop");
  // The file does not exist yet, which counts as off.
  EXPECT_FALSE(AutostartOn(path));

  std::string reason;
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  EXPECT_TRUE(AutostartOn(path));
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry));
  // Again over its own file: still one entry, still hidden once.
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry));

  ASSERT_TRUE(TurnAutostartOff(path, reason)) << reason;
  // Turning off appends Hidden=true instead of deleting the file; a second turn off adds no second
  // key, and turning on removes it again, giving back the exact hidden-start entry.
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry) + "Hidden=true\n");
  EXPECT_FALSE(AutostartOn(path));
  EXPECT_TRUE(TurnAutostartOff(path, reason)) << reason;
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry) + "Hidden=true\n");
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  EXPECT_EQ(Read(path), HiddenStartEntry(kBuiltInDesktopEntry));
  EXPECT_TRUE(AutostartOn(path));
}

// An entry the user wrote is the user's: the switch turns it off and on again by its Hidden key
// and leaves every other line of it as it was.
TEST_F(AutostartFolderTest, AUsersOwnEntryKeepsItsLines) {
  // The main group's Exec already has the hidden option and the group disables itself with
  // X-GNOME-Autostart-enabled=false; the action group's own Hidden=true belongs to the action and
  // must survive.
  const std::string own =
      "# my panel, scaled\n[Desktop Entry]\nType=Application\nName=My Panel\n"
      "Exec=env QT_SCALE_FACTOR=2 t6panel --hidden --device /dev/hidraw3\nX-GNOME-Autostart-Delay=5\n"
      "X-GNOME-Autostart-enabled=false\n\n[Desktop Action quiet]\nExec=t6ctl set micVol=0\nHidden=true\n";
  Write(path, own);
  EXPECT_FALSE(AutostartOn(path));
  std::string reason;
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  // Turning on drops only the disabling line of the main group; the comment, the user's Exec and
  // the action group's Hidden stay.
  const std::string on =
      "# my panel, scaled\n[Desktop Entry]\nType=Application\nName=My Panel\n"
      "Exec=env QT_SCALE_FACTOR=2 t6panel --hidden --device /dev/hidraw3\nX-GNOME-Autostart-Delay=5\n"
      "\n[Desktop Action quiet]\nExec=t6ctl set micVol=0\nHidden=true\n";
  EXPECT_EQ(Read(path), on);
  EXPECT_TRUE(AutostartOn(path));
  ASSERT_TRUE(TurnAutostartOff(path, reason)) << reason;
  // Hidden=true goes at the end of the main group, after its blank line and before the next group
  // header.
  EXPECT_EQ(Read(path), "# my panel, scaled\n[Desktop Entry]\nType=Application\nName=My Panel\n"
                        "Exec=env QT_SCALE_FACTOR=2 t6panel --hidden --device /dev/hidraw3\nX-GNOME-Autostart-Delay=5\n"
                        "\nHidden=true\n[Desktop Action quiet]\nExec=t6ctl set micVol=0\nHidden=true\n");
  EXPECT_FALSE(AutostartOn(path));
  ASSERT_TRUE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason)) << reason;
  EXPECT_EQ(Read(path), on);
}

// On only while the file would start the panel at login.
TEST_F(AutostartFolderTest, OnOnlyForAnEntryThatStartsThePanel) {
  struct Case {
    const char* entry;
    bool on;
  };
  // An Exec that starts the panel counts whether by absolute path, quoted path or behind env with
  // assignments; another program behind env, a Hidden or disabling key, an Exec only in an action
  // group, and an empty file all count as off.
  const std::vector<Case> cases{
      {"[Desktop Entry]\nExec=/usr/bin/t6panel --hidden\n", true},
      {"[Desktop Entry]\nExec=\"/opt/my apps/t6panel\"\n", true},
      {"[Desktop Entry]\nExec=env QT_SCALE_FACTOR=2 t6panel --hidden\n", true},
      {"[Desktop Entry]\nExec=env t6ctl battery\n", false},
      {"[Desktop Entry]\nExec=t6panel --hidden\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=t6panel --hidden\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=t6ctl battery\n", false},
      {"[Desktop Action x]\nExec=t6panel\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Write(path, c.entry);
    EXPECT_EQ(AutostartOn(path), c.on);
  }
}

// A link, a folder or a FIFO at the entry's path is not the panel's: never followed, replaced or
// removed.
TEST_F(AutostartFolderTest, AnythingButARegularFileThereIsLeftAsItIs) {
  const std::string elsewhere = folder.Path() + "/elsewhere.desktop";
  Write(elsewhere, HiddenStartEntry(kBuiltInDesktopEntry));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& elsewhere);
  };
  // A link to a hidden-start entry elsewhere, a folder and a FIFO, each made at the entry's path
  // in turn and removed after its case.
  const std::vector<Case> cases{
      {"link", [](const std::string& at, const std::string& to) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0); }},
      {"folder", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkdir(at.c_str(), 0700), 0); }},
      {"fifo", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(path, elsewhere);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    EXPECT_FALSE(AutostartOn(path));
    std::string reason;
    // Both switches must refuse, with a reason that begins with the entry's path.
    EXPECT_FALSE(TurnAutostartOn(path, "[Desktop Entry]\nExec=t6panel\n", reason));
    EXPECT_TRUE(reason.starts_with(path + ": ")) << reason;
    reason.clear();
    EXPECT_FALSE(TurnAutostartOff(path, reason));
    EXPECT_TRUE(reason.starts_with(path + ": ")) << reason;

    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // Same type and inode before and after shows nothing was replaced, and the unchanged target
    // shows the link was not written through.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(elsewhere), HiddenStartEntry(kBuiltInDesktopEntry));
    std::filesystem::remove(path);
  }
}

TEST_F(AutostartFolderTest, AFolderThatCannotBeMadeIsToldNotPassedOver) {
  // A regular file where the autostart folder should be makes the folder impossible to create, and
  // the reason names that folder.
  Write(folder.Path() + "/config/autostart", "a file where the folder goes");
  std::string reason;
  EXPECT_FALSE(TurnAutostartOn(path, kBuiltInDesktopEntry, reason));
  EXPECT_TRUE(reason.starts_with(folder.Path() + "/config/autostart: ")) << reason;

  // With neither XDG_CONFIG_HOME nor HOME set there is no autostart path, and the switch refuses
  // the empty path.
  ScopedEnvironment nowhere({{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(AutostartPath(), "");
  EXPECT_FALSE(TurnAutostartOn(AutostartPath(), kBuiltInDesktopEntry, reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace t6
