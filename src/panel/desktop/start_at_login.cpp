#include "panel/desktop/start_at_login.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>

#include <string>

#include "core/desktop/autostart_entry.h"

namespace t6::panel {

namespace {

class StartAtLogin {
  Q_DECLARE_TR_FUNCTIONS(t6::panel::StartAtLogin)

 public:
  // Puts the entry there or takes it away; a failure is told to the user, never passed over.
  static void Turn(bool on, QWidget* window) {
    const std::string path = AutostartPath();
    std::string reason;
    const bool done = on ? TurnAutostartOn(path, PanelDesktopEntry(), reason) : TurnAutostartOff(path, reason);
    if (done) return;
    const QString text = on ? tr("无法设置开机启动：%1") : tr("无法取消开机启动：%1");
    auto* box = new QMessageBox(QMessageBox::Warning, tr("开机启动"), text.arg(QString::fromStdString(reason)),
                                QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
};

void ShowState(QAction* item) { item->setChecked(AutostartOn(AutostartPath())); }

}  // namespace

void AddStartAtLoginItem(QMenu& menu, QWidget* window) {
  QAction* item = menu.addAction(StartAtLogin::tr("开机启动"));
  item->setObjectName(QStringLiteral("startAtLogin"));
  item->setCheckable(true);
  ShowState(item);
  // The desktop's own settings may change or remove the entry while the panel runs.
  QObject::connect(&menu, &QMenu::aboutToShow, item, [item] { ShowState(item); });
  QObject::connect(item, &QAction::triggered, item, [item, window](bool checked) {
    StartAtLogin::Turn(checked, window);
    ShowState(item);
  });
  // Parts the desktop items from the program's own; Qt folds it into one beside another.
  menu.addSeparator();
}

}  // namespace t6::panel
