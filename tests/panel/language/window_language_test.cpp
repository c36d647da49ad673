#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QSystemTrayIcon>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/hid/card_lock.h"
#include "panel/app/language.h"
#include "panel/controls/about_box.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/effect_chooser.h"
#include "panel/support/message_box_answer.h"
#include "panel/window/prompt_texts.h"
#include "panel/support/panel_fixture.h"
#include "sim/service/version_service.h"

namespace t6::test {
namespace {

// One text the user sees, where it is shown, and the widget that has to hold it.
struct Shown {
  QString place;
  QString text;
  QWidget* holder = nullptr;
};

QString Place(const QObject& object) {
  const QString name = object.objectName();
  return QString::fromLatin1(object.metaObject()->className()) + (name.isEmpty() ? QString() : u'#' + name);
}

void WalkMenu(const QString& where, const QMenu& menu, std::vector<Shown>& shown) {
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) shown.push_back({where + u'/' + Place(*action), action->text(), nullptr});
  }
}

// Every caption, title and list entry of a window and its children, in the order they were made.
void WalkWindow(const QString& where, QWidget& window, std::vector<Shown>& shown) {
  shown.push_back({where + QStringLiteral("/title"), window.windowTitle(), nullptr});
  for (QWidget* child : window.findChildren<QWidget*>()) {
    const QString place = where + u'/' + Place(*child);
    if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
      shown.push_back({place, label->text(), label});
    } else if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->text().isEmpty()) {
      shown.push_back({place, button->text(), button});
    } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
      shown.push_back({place, group->title(), group});
    } else if (auto* list = qobject_cast<QComboBox*>(child)) {
      for (int i = 0; i < list->count(); ++i) shown.push_back({place, list->itemText(i), list});
    }
  }
}

bool HasChineseText(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
  });
}

// The panel's own version is written as VERSION, so that the listing outlives a release.
QString Listing(const std::vector<Shown>& shown) {
  QString listing;
  for (const Shown& entry : shown) {
    const QString text = entry.place.endsWith(QStringLiteral("#panelVersion")) ? QStringLiteral("VERSION") : entry.text;
    listing += entry.place + u'\t' + QString(text).replace(u'\n', QStringLiteral("\\n")) + u'\n';
  }
  return listing;
}

// Room a caption needs in its control: a check box or radio button also holds its indicator.
int NeededWidth(const Shown& entry) {
  const QFontMetrics metrics(entry.holder->font());
  const int textWidth = metrics.horizontalAdvance(QString(entry.text).remove(u'&'));
  const QStyle* style = entry.holder->style();
  if (qobject_cast<const QCheckBox*>(entry.holder)) {
    return textWidth + style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  }
  if (qobject_cast<const QRadioButton*>(entry.holder)) {
    return textWidth + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
  }
  if (qobject_cast<const QGroupBox*>(entry.holder)) return textWidth + 2 * metrics.averageCharWidth();
  return textWidth;
}

int AvailableWidth(const Shown& entry) {
  if (const auto* label = qobject_cast<const QLabel*>(entry.holder)) return label->contentsRect().width();
  if (qobject_cast<const QPushButton*>(entry.holder)) {
    return entry.holder->width() - 2 * entry.holder->style()->pixelMetric(QStyle::PM_ButtonMargin);
  }
  return entry.holder->width();
}

class WindowLanguageTest : public PanelTest {
 protected:
  std::vector<Shown> WalkEverything() {
    std::vector<Shown> shown;
    StartOfferingService();
    sim::CardConfig config;
    config.texiao = {6, {1, 12, 27, 36}};
    const MessageBoxAnswer panelRelease(QMessageBox::Cancel);
    StartPanel(config);
    EXPECT_TRUE(WaitForRecords());
    EXPECT_TRUE(WaitUntil([&panelRelease] { return panelRelease.Answered(); }));
    WalkAnswered(QStringLiteral("panel release box"), panelRelease, shown);
    EXPECT_TRUE(WaitUntil([this] { return Control("upgrade")->isEnabled(); }));
    WalkWindow(QStringLiteral("window"), *dialog, shown);
    WalkUpgradePrompt(shown);
    WalkOtherPlugStandard(shown);
    WalkPresetsOfEveryScene(shown);
    WalkContextMenu(shown);
    WalkTray(shown);
    WalkCardGone(shown);
    WalkCardHeld(shown);
    WalkDialogs(shown);
    return shown;
  }

 private:
  // The preset captions follow the scene: its name and a number, or the fixed names of the last.
  void WalkPresetsOfEveryScene(std::vector<Shown>& shown) {
    for (int scene = 0; scene <= DefaultTable().Find("mode")->max; ++scene) {
      Button(QStringLiteral("mode.%1").arg(scene))->click();
      for (int preset = 0; preset < 9; ++preset) {
        QAbstractButton* radio = Button(QStringLiteral("preset.%1").arg(preset));
        shown.push_back({QStringLiteral("scene %1/preset %2").arg(scene).arg(preset), radio->text(), radio});
      }
    }
  }

  // The window's menu, and the About box its item opens, with the connected card's texts.
  void WalkContextMenu(std::vector<Shown>& shown) {
    bool aboutSeen = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        WalkMenu(QStringLiteral("window menu"), *menu, shown);
        menu->setActiveAction(menu->actions().value(menu->actions().size() - 1));
        QTest::keyClick(menu, Qt::Key_Return);
      } else if (auto* about = qobject_cast<panel::AboutBox*>(QApplication::activeModalWidget())) {
        const std::size_t before = shown.size();
        WalkWindow(QStringLiteral("about from the menu"), *about, shown);
        // The box goes when it is closed; the fit check measures the one WalkDialogs keeps open.
        for (std::size_t i = before; i < shown.size(); ++i) shown[i].holder = nullptr;
        aboutSeen = true;
        about->accept();
        look.stop();
      }
    });
    look.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dialog.get(), &event);
    EXPECT_TRUE(aboutSeen);
  }

  void WalkTray(std::vector<Shown>& shown) {
    dialog->close();
    ASSERT_NE(dialog->TrayIcon(), nullptr);
    WalkMenu(QStringLiteral("tray"), *dialog->TrayIcon()->contextMenu(), shown);
  }

  void WalkCardGone(std::vector<Shown>& shown) {
    const QString connected = Text("status");
    card.reset();
    EXPECT_TRUE(WaitUntil([&] { return Text("status") != connected; }));
    shown.push_back({QStringLiteral("card gone/status"), Text("status"), Control("status")});
    shown.push_back({QStringLiteral("card gone/upgrade"), Button("upgrade")->text(), Control("upgrade")});
  }

  // A card that comes back held by another program, this test itself: the status line names it,
  // its process id written as N so that the listing stays the same from run to run.
  void WalkCardHeld(std::vector<Shown>& shown) {
    const std::string path = folder.Path() + "/card";
    const OpenedFile lock = OpenCardLockFile(path);
    ASSERT_EQ(LockCard(lock.fd.Get()), 0);
    const QString gone = Text("status");
    card = std::make_unique<SocketCard>(path);
    EXPECT_TRUE(WaitUntil([&] { return Text("status") != gone; }));
    const QString held = Text("status").replace(QString::number(::getpid()), QStringLiteral("N"));
    shown.push_back({QStringLiteral("card held/status"), held, Control("status")});
    card.reset();
  }

  // Kept open until the test ends: the fit check measures their widgets.
  void WalkDialogs(std::vector<Shown>& shown) {
    about_ = std::make_unique<panel::AboutBox>(nullptr);
    WalkWindow(QStringLiteral("about"), *about_, shown);
    for (int position = 0; position < panel::kEffectPositionCount; ++position) {
      edits_.push_back(std::make_unique<panel::EffectChooser>(1, position, [](int) {}));
      WalkWindow(QStringLiteral("effects %1").arg(position), *edits_.back(), shown);
    }
  }

  // A newer firmware and a newer panel on offer, so that both prompts show.
  void StartOfferingService() {
    service::VersionConfig config;
    config.firmware = std::vector<std::uint8_t>(2000, 0x5A);
    config.description = "fixes";
    config.panelVersion = "2.1.0";
    std::string error;
    service_ = service::VersionService::Start(std::move(config), 0, error);
    ASSERT_TRUE(service_) << error;
    serviceUrl = service_->CheckUrl();
    skipPanelCheck = false;
  }

  static void WalkAnswered(const QString& where, const MessageBoxAnswer& answer, std::vector<Shown>& shown) {
    shown.push_back({where + QStringLiteral("/title"), answer.Title(), nullptr});
    shown.push_back({where + QStringLiteral("/text"), answer.Text(), nullptr});
    for (const QString& button : answer.Buttons()) shown.push_back({where + QStringLiteral("/button"), button, nullptr});
  }

  void WalkUpgradePrompt(std::vector<Shown>& shown) {
    const MessageBoxAnswer answer(QMessageBox::Cancel);
    QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    WalkAnswered(QStringLiteral("upgrade box"), answer, shown);
  }

  // The plug standard's box names the standard it is set to.
  void WalkOtherPlugStandard(std::vector<Shown>& shown) {
    Button("guobiao")->click();
    shown.push_back({QStringLiteral("other plug standard"), Button("guobiao")->text(), Button("guobiao")});
  }

  std::unique_ptr<service::VersionService> service_;
  std::unique_ptr<panel::AboutBox> about_;
  std::vector<std::unique_ptr<panel::EffectChooser>> edits_;
};

TEST_F(WindowLanguageTest, EveryTextIsInTheDesktopsLanguage) {
  const std::vector<Shown> shown = WalkEverything();
  if (panel::EnvironmentLanguage() == panel::PanelLanguage::kEnglish) {
    for (const Shown& entry : shown) EXPECT_FALSE(HasChineseText(entry.text)) << entry.place.toStdString() << ": " << entry.text.toStdString();
    return;
  }
  QFile expected(QStringLiteral(T6_CHINESE_TEXTS_PATH));
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
  EXPECT_EQ(Listing(shown).toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
}

// The box wraps a long line flush left, so an English line that starts indented stands out from
// the wrapped lines between; the Chinese text keeps the indentation its paragraphs have.
TEST(ReleasePromptText, EnglishLinesStartFlushLeft) {
  if (panel::EnvironmentLanguage() != panel::PanelLanguage::kEnglish) GTEST_SKIP() << "the Chinese text is indented";
  const QStringList lines = QString::fromStdString(panel::PanelReleasePromptText("2.1.0", "www.oroval.example")).split('\n');
  ASSERT_EQ(lines.size(), 2);
  for (const QString& line : lines) EXPECT_FALSE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
}

// In every language's font: each key's caption ends well before the next key's circle begins.
TEST_F(WindowLanguageTest, KeyCaptionsStandApartFromTheirNeighbours) {
  constexpr int kLeastGap = 4;  // pixels
  StartPanel();
  const auto keyOf = [this](int value) { return Button(QStringLiteral("effectTone.%1").arg(value)); };
  const int keys = DefaultTable().Find("effectTone")->max + 1;
  for (int value = 0; value < keys; ++value) {
    const Shown key{keyOf(value)->objectName(), keyOf(value)->text(), keyOf(value)};
    const QRect place = keyOf(value)->geometry();
    EXPECT_LE(NeededWidth(key), AvailableWidth(key)) << value;
    for (int other = 0; other < keys; ++other) {
      const QRect next = keyOf(other)->geometry();
      if (other == value || next.top() != place.top() || next.left() <= place.left()) continue;
      EXPECT_GE(next.left() - (place.left() + NeededWidth(key)), kLeastGap) << key.text.toStdString();
    }
  }
}

TEST_F(WindowLanguageTest, EnglishCaptionsFitTheirControls) {
  if (panel::EnvironmentLanguage() != panel::PanelLanguage::kEnglish) GTEST_SKIP() << "the Chinese captions are today's";
  for (const Shown& entry : WalkEverything()) {
    if (entry.holder == nullptr || qobject_cast<QComboBox*>(entry.holder) != nullptr) continue;
    EXPECT_LE(NeededWidth(entry), AvailableWidth(entry)) << entry.place.toStdString() << ": " << entry.text.toStdString();
  }
}

}  // namespace
}  // namespace t6::test
