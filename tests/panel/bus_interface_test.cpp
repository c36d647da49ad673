// The interface the panel serves is the one its introspection file in the repository describes,
// name for name and type for type, as generated bindings and t6ctl rely on it.
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QXmlStreamReader>

#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

using Members = std::set<QString>;

// One line per method, signal and property of `interface`: its kind, name and every argument's
// direction and type (argument names are documentation only).
Members InterfaceMembers(const QString& xml, const QString& interface) {
  Members members;
  QXmlStreamReader reader(xml);
  bool inside = false;
  QString member;
  const auto close = [&members, &member] {
    if (!member.isEmpty()) members.insert(member);
    member.clear();
  };
  while (!reader.atEnd()) {
    reader.readNext();
    const QStringView tag = reader.name();
    const auto attribute = [&reader](const char* name) { return reader.attributes().value(QLatin1String(name)).toString(); };
    if (reader.isEndElement() && tag == QLatin1String("interface")) inside = false;
    if (!reader.isStartElement()) continue;
    if (tag == QLatin1String("interface")) inside = attribute("name") == interface;
    if (!inside) continue;
    if (tag == QLatin1String("method") || tag == QLatin1String("signal")) {
      close();
      member = tag.toString() + QLatin1Char(' ') + attribute("name");
    } else if (tag == QLatin1String("property")) {
      close();
      members.insert(QStringLiteral("property %1 %2 %3").arg(attribute("name"), attribute("type"), attribute("access")));
    } else if (tag == QLatin1String("arg")) {
      const QString direction = attribute("direction").isEmpty() && member.startsWith(QLatin1String("signal"))
                                    ? QStringLiteral("out")
                                    : attribute("direction");
      member += QStringLiteral(" %1:%2").arg(direction, attribute("type"));
    }
  }
  close();
  return members;
}

QString Lines(const Members& members) {
  QStringList lines(members.begin(), members.end());
  return lines.join(QLatin1Char('\n'));
}

class BusInterfaceTest : public PanelTest {
 protected:
  // The panel's card, with its settings, on the bus.
  void Serve() {
    ASSERT_TRUE(bus.Running());
    StartPanel();
    ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
    QString error;
    service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
  }

  // The members the repository's file gives the interface.
  static Members Written() {
    QFile file(QStringLiteral(T6_CARD_INTERFACE_XML));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return InterfaceMembers(QString::fromUtf8(file.readAll()), panel::bus::kInterfaceName);
  }

  // The panel answers on this thread: a call must leave its loop running.
  QDBusMessage Ask(const QString& interface, const QString& member, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath, interface, member);
    call.setArguments(arguments);
    const QDBusPendingCall pending = bus.Connect(QStringLiteral("client")).asyncCall(call, kHangLimitMs);
    WaitUntil([&pending] { return pending.isFinished(); });
    return pending.reply();
  }

  PrivateSessionBus bus;
  std::unique_ptr<panel::bus::CardBusService> service;
};

TEST_F(BusInterfaceTest, TheServedInterfaceIsTheOneInTheRepository) {
  Serve();
  const Members written = Written();
  ASSERT_FALSE(written.empty());

  const QDBusMessage reply = Ask(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const Members served = InterfaceMembers(reply.arguments().value(0).toString(), panel::bus::kInterfaceName);
  EXPECT_EQ(Lines(served).toStdString(), Lines(written).toStdString());
}

// The D-Bus type of one property's value as GetAll carried it.
QString SignatureOf(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) return value.value<QDBusArgument>().currentSignature();
  return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// Every property is read from one table; each value it gives has the type the file says.
TEST_F(BusInterfaceTest, EveryPropertyServedHasTheTypeOfTheInterfaceFile) {
  Serve();
  Members written;
  for (const QString& member : Written()) {
    if (member.startsWith(QLatin1String("property "))) written.insert(member);
  }
  ASSERT_FALSE(written.empty());

  const QDBusMessage reply =
      Ask(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {panel::bus::kInterfaceName});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  Members served;
  const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  for (const auto& [name, value] : properties.asKeyValueRange()) {
    served.insert(QStringLiteral("property %1 %2 read").arg(name, SignatureOf(value)));
  }
  EXPECT_EQ(Lines(served).toStdString(), Lines(written).toStdString());
}

// On a bus that admits other users, a caller of another uid is turned away whatever it asks, and
// nothing of it reaches the card; the panel's own user is served as before.
class BusCallerTest : public PanelTest {
 protected:
  PrivateSessionBus bus{"DBUS_SESSION_BUS_ADDRESS", true};
};

TEST_F(BusCallerTest, ACallerOfAnotherUserIsRefusedEverything) {
  if (::getuid() != 0) GTEST_SKIP() << "a second user needs root to be played";
  ASSERT_TRUE(bus.Running());
  StartPanel();
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  QString error;
  auto service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
  ASSERT_TRUE(service) << error.toStdString();
  const auto commands = [this] { return card->With([](sim::VirtualCard& c) { return c.EaCommands().size(); }); };
  const std::size_t commandsBefore = commands();

  const std::string object = panel::bus::kObjectPath.toStdString();
  const std::string face = panel::bus::kInterfaceName.toStdString();
  const std::vector<std::vector<std::string>> asks{
      {face + ".Set", "dict:string:int32:micVol,3"},
      {face + ".SetMix", "boolean:true"},
      {face + ".PlayEffect", "uint32:2"},
      {face + ".Flash", "array:byte:1,2,3"},
      {"org.freedesktop.DBus.Properties.Get", "string:" + face, "string:Battery"},
      {"org.freedesktop.DBus.Properties.GetAll", "string:" + face},
      {"org.freedesktop.DBus.Properties.Set", "string:" + face, "string:Connected", "variant:boolean:false"},
      {"org.freedesktop.DBus.Introspectable.Introspect"},
  };
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask[0]);
    // setpriv changes the ids without a login session, which a bare root may lack.
    std::vector<std::string> arguments{"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/dbus-send",
                                       "--bus=" + bus.Address(), "--print-reply",
                                       "--dest=" + panel::bus::kServiceName.toStdString(), object};
    arguments.insert(arguments.end(), ask.begin(), ask.end());
    ChildProcess nobody("/usr/bin/setpriv", arguments);
    std::optional<int> status;
    ASSERT_TRUE(WaitUntil([&] { return (status = nobody.ExitStatusNow()).has_value(); }));
    EXPECT_EQ(*status, 1);
    // The panel's own refusal, not the bus daemon's.
    const std::string errors = nobody.ErrorText();
    EXPECT_NE(errors.find("org.freedesktop.DBus.Error.AccessDenied"), std::string::npos) << errors;
    EXPECT_NE(errors.find("the panel serves the user it runs as (uid 0) only"), std::string::npos) << errors;
  }
  EXPECT_EQ(commands(), commandsBefore);

  QDBusMessage get = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({panel::bus::kInterfaceName, QStringLiteral("Connected")});
  const QDBusPendingCall own = bus.Connect(QStringLiteral("client")).asyncCall(get, kHangLimitMs);
  ASSERT_TRUE(WaitUntil([&own] { return own.isFinished(); }));
  EXPECT_TRUE(own.reply().arguments().value(0).value<QDBusVariant>().variant().toBool());
}

}  // namespace
}  // namespace t6::test
