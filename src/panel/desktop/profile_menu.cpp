#include "panel/desktop/profile_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "core/base/visible_text.h"
#include "core/profile/profile_folder.h"
#include "core/profile/profile_text.h"
#include "panel/desktop/profile_picker.h"
#include "panel/card/panel_card.h"

namespace t6::panel {

namespace {

class ProfileMenu {
  Q_DECLARE_TR_FUNCTIONS(t6::panel::ProfileMenu)

 public:
  static QString Title() { return tr("配置文件"); }
  static QString None() { return tr("（无）"); }
  static QString More() { return tr("更多配置文件…"); }
  static QString SaveItem() { return tr("将当前设置另存为…"); }
  static QString SaveTitle() { return tr("将当前设置另存为"); }
  static QString NameLabel() { return tr("配置文件名称："); }
  static QString NotApplied(const QString& name, const QString& why) {
    return tr("配置文件“%1”未应用，声卡的设置未改变：%2").arg(name, why);
  }
  static QString NotSaved(const QString& name, const QString& why) { return tr("配置文件“%1”未保存：%2").arg(name, why); }
  static QString Replace(const QString& name) { return tr("配置文件“%1”已存在。要替换它吗？").arg(name); }
  static QString NoFolder() { return tr("没有保存配置文件的文件夹（HOME 与 XDG_CONFIG_HOME 均未设置）"); }
  static QString NoSettings() { return tr("声卡尚未报告其设置"); }
  static QString NoCard() { return tr("声卡未连接"); }
  static QString Writing() { return tr("正在升级固件"); }
  static QString NotInFirmware(const QString& field) { return tr("声卡的固件不认识 %1").arg(field); }
  static QString Refused() { return tr("声卡未接受该设置"); }
};

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Told without waiting: a card's answer may come while a menu or another box is open.
void Tell(QWidget* window, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, ProfileMenu::Title(), text, QMessageBox::Ok, window);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

QString RefusalText(const CardOutcome& outcome) {
  switch (outcome.refusal) {
    case CardRefusal::kNoCard:
    case CardRefusal::kCardGone:
      return ProfileMenu::NoCard();
    case CardRefusal::kBusy:
      return ProfileMenu::Writing();
    case CardRefusal::kNotReported:
      return ProfileMenu::NoSettings();
    case CardRefusal::kNotInFirmware:
      return ProfileMenu::NotInFirmware(outcome.field != nullptr ? FromUtf8(std::string(outcome.field->name)) : QString());
    default:
      return ProfileMenu::Refused();
  }
}

// The profile's members, or nothing with the reason.
std::optional<std::vector<ProfileEntry>> ReadEntries(const FieldTable& table, const std::string& folder,
                                                     const std::string& name, std::string& error) {
  std::string text;
  if (!ReadNamedProfile(folder, name, text, error)) return std::nullopt;
  return ParseProfile(table, text, error);
}

constexpr const char* kNameProperty = "profileName";
// A menu taller than the screen pushes its last items off it; the rest are a search away.
constexpr std::size_t kMostListed = 50;
// How long a menu's opening may spend reading profiles: the usual folder is read whole in it.
constexpr std::chrono::milliseconds kReadingAtOpening{50};

// One version of a profile's file: a file written anew has another size or time.
struct FileStamp {
  off_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {status.st_size, std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

// What each listed profile holds, read once per version of its file and never on a card change:
// a folder of large profiles would otherwise be read and parsed whole at every change. Files not
// known in their current version are read as the menu opens for as long as it can wait, the rest
// one per turn of the loop after it opened.
class ProfileChecks final : public QObject {
 public:
  ProfileChecks(QMenu& menu, PanelCard& card) : QObject(&menu), menu_(menu), card_(card) {
    reader_.setSingleShot(true);
    reader_.setInterval(0);
    connect(&reader_, &QTimer::timeout, this, &ProfileChecks::ReadNext);
  }

  // The items of the menu as it was just filled from `folder`.
  void Refresh(const std::string& folder) {
    folder_ = folder;
    stale_.clear();
    std::map<std::string, Known> kept;
    for (const std::string& name : Listed()) {
      const FileStamp stamp = StampOf(ProfilePath(folder, name));
      auto known = known_.find(name);
      if (known == known_.end() || !(known->second.stamp == stamp)) {
        stale_.push_back(name);
        continue;
      }
      kept.insert(known_.extract(known));
    }
    known_ = std::move(kept);
    const auto until = std::chrono::steady_clock::now() + kReadingAtOpening;
    while (!stale_.empty() && std::chrono::steady_clock::now() < until) ReadOne();
    Mark(card_.State());
    if (!stale_.empty()) reader_.start();
  }

  // Each item checked while the card holds what its profile names, as far as it is known.
  void Mark(const CardState& state) {
    for (QAction* action : menu_.actions()) {
      const QByteArray name = action->property(kNameProperty).toByteArray();
      if (name.isEmpty()) continue;
      const auto known = known_.find(name.toStdString());
      action->setChecked(known != known_.end() && known->second.entries && CardHoldsProfile(state, *known->second.entries));
    }
  }

 private:
  struct Known {
    FileStamp stamp;
    std::optional<std::vector<ProfileEntry>> entries;  // none: it cannot be read, so the card never holds it
  };

  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const QAction* action : menu_.actions()) {
      const QByteArray name = action->property(kNameProperty).toByteArray();
      if (!name.isEmpty()) names.push_back(name.toStdString());
    }
    return names;
  }

  void ReadOne() {
    const std::string name = std::move(stale_.front());
    stale_.pop_front();
    Known known{StampOf(ProfilePath(folder_, name)), std::nullopt};
    std::string error;
    known.entries = ReadEntries(card_.Get().Table(), folder_, name, error);
    known_[name] = std::move(known);
  }

  void ReadNext() {
    if (stale_.empty()) return;
    ReadOne();
    Mark(card_.State());
    if (!stale_.empty()) reader_.start();
  }

  QMenu& menu_;
  PanelCard& card_;
  std::string folder_;
  std::map<std::string, Known> known_;
  std::deque<std::string> stale_;
  QTimer reader_;
};

// A name as it is written, never a mnemonic ("a&b" is not "ab" with the b underlined), what would
// not show as it is escaped.
QString ItemText(const std::string& name) {
  return FromUtf8(VisibleText(name)).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void ShowPicker(PanelCard& card, QWidget* window, const std::vector<std::string>& names) {
  auto* picker = new ProfilePicker(names, window);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(picker, &ProfilePicker::chosen, window,
                   [&card, window](const std::string& name) { ApplyProfile(card, window, name); });
  picker->open();
}

void Fill(QMenu& menu, PanelCard& card, QWidget* window, ProfileChecks& checks) {
  menu.clear();
  QAction* save = menu.addAction(ProfileMenu::SaveItem());
  save->setObjectName(QStringLiteral("saveProfile"));
  QObject::connect(save, &QAction::triggered, window, [&card, window] { AskAndSaveProfile(card, window); });
  menu.addSeparator();
  std::vector<std::string> names;
  std::string error;
  const std::string folder = ProfileFolder();
  if (!folder.empty()) ListProfiles(folder, names, error);
  for (std::size_t i = 0; i < names.size() && i < kMostListed; ++i) {
    const std::string& name = names[i];
    QAction* item = menu.addAction(ItemText(name));
    item->setCheckable(true);
    item->setProperty(kNameProperty, QByteArray::fromStdString(name));
    QObject::connect(item, &QAction::triggered, window, [&card, window, name] { ApplyProfile(card, window, name); });
  }
  if (names.size() > kMostListed) {
    QAction* more = menu.addAction(ProfileMenu::More());
    more->setObjectName(QStringLiteral("moreProfiles"));
    QObject::connect(more, &QAction::triggered, window, [&card, window, names] { ShowPicker(card, window, names); });
  }
  if (names.empty()) menu.addAction(ProfileMenu::None())->setEnabled(false);
  checks.Refresh(folder);
}

}  // namespace

void AddProfileItems(QMenu& menu, PanelCard& card, QWidget* window) {
  QMenu* profiles = menu.addMenu(ProfileMenu::Title());
  profiles->setObjectName(QStringLiteral("profiles"));
  profiles->menuAction()->setObjectName(QStringLiteral("profiles"));
  auto* checks = new ProfileChecks(*profiles, card);
  Fill(*profiles, card, window, *checks);
  QObject::connect(profiles, &QMenu::aboutToShow, profiles,
                   [profiles, &card, window, checks] { Fill(*profiles, card, window, *checks); });
  QObject::connect(&card, &PanelCard::changed, profiles, [profiles, checks](const CardState& state, const CardChanges&) {
    if (profiles->isVisible()) checks->Mark(state);
  });
}

void ApplyProfile(PanelCard& card, QWidget* window, const std::string& name) {
  const QString shown = FromUtf8(name);
  const std::string folder = ProfileFolder();
  std::string error;
  const auto entries = folder.empty() ? std::nullopt : ReadEntries(card.Get().Table(), folder, name, error);
  if (!entries) {
    Tell(window, ProfileMenu::NotApplied(shown, folder.empty() ? ProfileMenu::NoFolder() : FromUtf8(error)));
    return;
  }
  // The card outlives the window: with the window gone the panel is ending, and nobody is told.
  card.Get().Set(ProfileSettings(*entries), SetScope::kChangedRecords, [window = QPointer<QWidget>(window), shown](const CardOutcome& outcome) {
    if (window && !outcome.Ok()) Tell(window, ProfileMenu::NotApplied(shown, RefusalText(outcome)));
  });
}

void AskAndSaveProfile(PanelCard& card, QWidget* window) {
  bool given = false;
  const QString name =
      QInputDialog::getText(window, ProfileMenu::SaveTitle(), ProfileMenu::NameLabel(), QLineEdit::Normal, QString(), &given);
  if (given) SaveProfileAs(card, window, name);
}

bool SaveProfileAs(PanelCard& card, QWidget* window, const QString& name) {
  const QString shown = name.trimmed();
  const std::string wanted = shown.toStdString();
  const std::string folder = ProfileFolder();
  std::string error;
  QString why;
  if (!CheckProfileName(wanted, error)) {
    why = FromUtf8(error);
  } else if (folder.empty()) {
    why = ProfileMenu::NoFolder();
  } else if (card.State().ReportedFields().empty()) {
    why = ProfileMenu::NoSettings();
  }
  if (!why.isEmpty()) {
    Tell(window, ProfileMenu::NotSaved(shown, why));
    return false;
  }
  if (ProfileExists(folder, wanted) &&
      QMessageBox::question(window, ProfileMenu::Title(), ProfileMenu::Replace(shown)) != QMessageBox::Yes) {
    return false;
  }
  if (WriteNamedProfile(folder, wanted, CardProfileText(card.State(), false), error)) return true;
  Tell(window, ProfileMenu::NotSaved(shown, FromUtf8(error)));
  return false;
}

}  // namespace t6::panel
