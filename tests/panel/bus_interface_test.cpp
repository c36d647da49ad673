// The interface the panel serves is the one its introspection file in the repository describes,
// name for name and type for type, as generated bindings and t6ctl rely on it.
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QXmlStreamReader>

#include <set>

#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"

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
  PrivateSessionBus bus;
};

TEST_F(BusInterfaceTest, TheServedInterfaceIsTheOneInTheRepository) {
  ASSERT_TRUE(bus.Running());
  StartPanel();
  QString error;
  auto service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
  ASSERT_TRUE(service) << error.toStdString();

  QFile file(QStringLiteral(T6_CARD_INTERFACE_XML));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Members written = InterfaceMembers(QString::fromUtf8(file.readAll()), panel::bus::kInterfaceName);
  ASSERT_FALSE(written.empty());

  QDBusMessage introspect =
      QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                     QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  // The panel answers on this thread: the call must leave its loop running.
  const QDBusPendingCall pending = bus.Connect(QStringLiteral("client")).asyncCall(introspect, kHangLimitMs);
  ASSERT_TRUE(WaitUntil([&pending] { return pending.isFinished(); }));
  const QDBusMessage reply = pending.reply();
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const Members served = InterfaceMembers(reply.arguments().value(0).toString(), panel::bus::kInterfaceName);
  EXPECT_EQ(Lines(served).toStdString(), Lines(written).toStdString());
}

}  // namespace
}  // namespace t6::test
