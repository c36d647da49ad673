/*
 * Builds a dialog that lists profile names. Each item shows the VisibleText form of a name and
 * keeps the name itself under a data role. Typing in the search box hides the items that do not
 * match. Accepting the dialog emits chosen with the raw name of the current item, if that item is
 * still shown.
 */
#include "panel/desktop/profile_picker.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/base/visible_text.h"

namespace t6::panel {

namespace {

// The item text may differ from the name, so chosen reads the name from this role.
constexpr int kNameRole = Qt::UserRole;

}  // namespace

ProfilePicker::ProfilePicker(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), search_(new QLineEdit(this)), list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("profilePicker"));
  setWindowTitle(tr("配置文件"));
  search_->setObjectName(QStringLiteral("profileSearch"));
  search_->setPlaceholderText(tr("搜索配置文件"));
  search_->setClearButtonEnabled(true);
  list_->setObjectName(QStringLiteral("profileList"));
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QString::fromStdString(VisibleText(name)), list_);
    item->setData(kNameRole, QByteArray::fromStdString(name));
  }
  // With no names there is no row 0 and so no current item, and accepting then emits nothing.
  list_->setCurrentRow(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(search_);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  connect(search_, &QLineEdit::textChanged, this, &ProfilePicker::Narrow);
  connect(search_, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(this, &QDialog::accepted, this, [this] {
    const QListWidgetItem* item = list_->currentItem();
    // Narrow leaves no current item when nothing matches, so Enter then picks nothing.
    if (item != nullptr && !item->isHidden()) Q_EMIT chosen(item->data(kNameRole).toByteArray().toStdString());
  });
}

// The first name still shown becomes the current one, so that Enter picks it.
void ProfilePicker::Narrow(const QString& text) {
  QListWidgetItem* first = nullptr;
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    // Matching runs on the shown text, ignoring case; an empty search matches every item and shows
    // the whole list again.
    const bool shown = item->text().contains(text, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (shown && first == nullptr) first = item;
  }
  list_->setCurrentItem(first);
}

}  // namespace t6::panel
