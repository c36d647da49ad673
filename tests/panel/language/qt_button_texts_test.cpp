#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "panel/app/language.h"

namespace t6::panel {
namespace {

// Sets aside the translators of the run's language for one test, and takes away those the test
// added.
class TranslatorsSetAside {
 public:
  TranslatorsSetAside() : kept_(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
    for (QTranslator* translator : kept_) QCoreApplication::removeTranslator(translator);
  }
  ~TranslatorsSetAside() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
      if (kept_.contains(translator)) continue;
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    for (QTranslator* translator : kept_) QCoreApplication::installTranslator(translator);
  }

 private:
  QList<QTranslator*> kept_;
};

// Without Debian's Qt translations a Chinese box still says 确定 and 取消, from the window's own
// catalogue, and not OK and Cancel beside a Chinese question.
TEST(QtButtonTexts, ChineseWithoutQtsOwnCatalogue) {
  const TranslatorsSetAside setAside;
  InstallTranslations(*qApp, PanelLanguage::kChinese, QStringLiteral("/nonexistent"));
  const QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

}  // namespace
}  // namespace t6::panel
