#include "panel/desktop/profile_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <optional>
#include <vector>

#include "core/profile/profile_folder.h"
#include "core/profile/profile_text.h"
#include "panel/panel_card.h"

namespace t6::panel {

namespace {

class ProfileMenu {
  Q_DECLARE_TR_FUNCTIONS(t6::panel::ProfileMenu)

 public:
  static QString Title() { return tr("配置文件"); }
  static QString None() { return tr("（无）"); }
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
std::optional<std::vector<ProfileEntry>> ReadEntries(const std::string& folder, const std::string& name,
                                                     std::string& error) {
  std::string text;
  if (!ReadNamedProfile(folder, name, text, error)) return std::nullopt;
  return ParseProfile(text, error);
}

constexpr const char* kNameProperty = "profileName";

// Each profile's item checked while the card holds what it names; a profile that cannot be read
// is never the card's.
void MarkHeld(QMenu& menu, const CardState& state) {
  const std::string folder = ProfileFolder();
  for (QAction* action : menu.actions()) {
    const QByteArray name = action->property(kNameProperty).toByteArray();
    if (name.isEmpty()) continue;
    std::string error;
    const auto entries = ReadEntries(folder, name.toStdString(), error);
    action->setChecked(entries && CardHoldsProfile(state, *entries));
  }
}

void Fill(QMenu& menu, PanelCard& card, QWidget* window) {
  menu.clear();
  std::vector<std::string> names;
  std::string error;
  const std::string folder = ProfileFolder();
  if (!folder.empty()) ListProfiles(folder, names, error);
  for (const std::string& name : names) {
    QAction* item = menu.addAction(FromUtf8(name));
    item->setCheckable(true);
    item->setProperty(kNameProperty, QByteArray::fromStdString(name));
    QObject::connect(item, &QAction::triggered, window, [&card, window, name] { ApplyProfile(card, window, name); });
  }
  if (names.empty()) menu.addAction(ProfileMenu::None())->setEnabled(false);
  menu.addSeparator();
  QAction* save = menu.addAction(ProfileMenu::SaveItem());
  save->setObjectName(QStringLiteral("saveProfile"));
  QObject::connect(save, &QAction::triggered, window, [&card, window] { AskAndSaveProfile(card, window); });
  MarkHeld(menu, card.State());
}

}  // namespace

void AddProfileItems(QMenu& menu, PanelCard& card, QWidget* window) {
  QMenu* profiles = menu.addMenu(ProfileMenu::Title());
  profiles->setObjectName(QStringLiteral("profiles"));
  profiles->menuAction()->setObjectName(QStringLiteral("profiles"));
  Fill(*profiles, card, window);
  QObject::connect(profiles, &QMenu::aboutToShow, profiles, [profiles, &card, window] { Fill(*profiles, card, window); });
  QObject::connect(&card, &PanelCard::changed, profiles, [profiles](const CardState& state, const CardChanges&) {
    if (profiles->isVisible()) MarkHeld(*profiles, state);
  });
}

void ApplyProfile(PanelCard& card, QWidget* window, const std::string& name) {
  const QString shown = FromUtf8(name);
  const std::string folder = ProfileFolder();
  std::string error;
  const auto entries = folder.empty() ? std::nullopt : ReadEntries(folder, name, error);
  if (!entries) {
    Tell(window, ProfileMenu::NotApplied(shown, folder.empty() ? ProfileMenu::NoFolder() : FromUtf8(error)));
    return;
  }
  card.Get().Set(ProfileSettings(*entries), SetScope::kChangedRecords, [window = QPointer<QWidget>(window), shown](const CardOutcome& outcome) {
    if (!outcome.Ok()) Tell(window, ProfileMenu::NotApplied(shown, RefusalText(outcome)));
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
