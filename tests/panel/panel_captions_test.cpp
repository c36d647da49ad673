// The English captions in the field table, which t6ctl takes as names, are the English window's:
// each field's control is called in the window what the table says, and the window's words for
// values lead to the values they stand for.
#include <QCheckBox>
#include <QGroupBox>
#include <QTranslator>

#include <limits>
#include <string>
#include <vector>

#include "core/model/field_names.h"
#include "panel/fields/preset_choice.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

class EnglishWindowTest : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(english_.load(QStringLiteral("t6panel_en"), QStringLiteral(":/t6panel/translations")));
    QCoreApplication::installTranslator(&english_);
    StartPanel();
    ASSERT_TRUE(WaitForRecords());
  }
  void TearDown() override { QCoreApplication::removeTranslator(&english_); }

  // What the window calls a control: the label that names it (its buddy), a check box's own text,
  // else the title of the smallest group around it. The noise switch's box says only "On": its
  // group names it.
  QString ShownCaption(const QWidget& control) const {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->buddy() == &control) return QString(label->text()).remove(u':');
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&control); box && box->text() != QStringLiteral("On")) {
      return box->text();
    }
    const QGroupBox* around = nullptr;
    int area = std::numeric_limits<int>::max();
    for (const QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
      const QRect place = group->geometry();
      if (group->parent() != control.parent() || !place.contains(control.geometry())) continue;
      if (place.width() * place.height() < area) {
        around = group;
        area = place.width() * place.height();
      }
    }
    return around != nullptr ? around->title() : QString();
  }

  // The control of a field: its own, its first radio, or for a scene's preset the presets' radios.
  QWidget* ControlOf(const FieldInfo& field) const {
    const QString name = QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
    if (auto* own = dialog->findChild<QWidget*>(name)) return own;
    if (auto* first = dialog->findChild<QWidget*>(name + QStringLiteral(".0"))) return first;
    return Control(QStringLiteral("preset.0"));
  }

  static std::optional<int> ValueOfWords(const FieldInfo& field, const QString& words) {
    const std::optional<std::uint8_t> value = CardValueOf(NamedField{&field, true}, CaptionName(words.toStdString()));
    return value ? std::optional<int>(*value) : std::nullopt;
  }

  QTranslator english_;
};

TEST_F(EnglishWindowTest, EveryControlIsCalledWhatTheTableSays) {
  int shown = 0;
  for (const RecordKind kind : DefaultTable().Records()) {
    for (const FieldInfo& field : DefaultTable().InRecord(kind)) {
      if (field.control == ControlKind::kNone) {
        EXPECT_TRUE(field.englishCaption.empty()) << field.name << " has no control to be called anything";
        continue;
      }
      const QWidget* control = ControlOf(field);
      ASSERT_NE(control, nullptr) << field.name;
      EXPECT_EQ(ShownCaption(*control).toStdString(), field.englishCaption) << field.name;
      ++shown;
    }
  }
  EXPECT_GT(shown, 0);
}

// The scenes, the keys and each scene's presets, as the window names them, are values t6ctl takes.
TEST_F(EnglishWindowTest, TheWindowsWordsForValuesAreValues) {
  for (const char* name : {"mode", "effectTone"}) {
    const FieldInfo& field = *DefaultTable().Find(name);
    for (int value = field.min; value <= field.max; ++value) {
      const QString words = Button(QStringLiteral("%1.%2").arg(QLatin1String(name)).arg(value))->text();
      EXPECT_EQ(ValueOfWords(field, words), value) << name << ": " << words.toStdString();
    }
  }
  const std::vector<const FieldInfo*> fields = dialog->findChild<panel::PresetChoice*>()->Fields();
  for (std::size_t scene = 1; scene < fields.size(); ++scene) {
    Button(QStringLiteral("mode.%1").arg(scene - 1))->click();
    for (int preset = 0; preset < 9; ++preset) {
      const QString words = Button(QStringLiteral("preset.%1").arg(preset))->text();
      EXPECT_EQ(ValueOfWords(*fields[scene], words), preset) << fields[scene]->name << ": " << words.toStdString();
    }
  }
}

}  // namespace
}  // namespace t6::test
