#pragma once

#include <QString>

namespace t6::panel::bus {

// The panel's place on the session bus. Scripts and t6ctl find the card here; these names are a
// contract with them and never change.
inline const QString kServiceName = QStringLiteral("io.github.oroval_ventra.t6panel");
inline const QString kObjectPath = QStringLiteral("/io/github/oroval_ventra/t6panel");
inline const QString kInterfaceName = QStringLiteral("io.github.oroval_ventra.t6panel.Card1");
// The desktop's own interface for bringing a running program to the front, on the same object.
inline const QString kApplicationInterfaceName = QStringLiteral("org.freedesktop.Application");

// The errors a request may end with, each with a message a person can read.
inline const QString kErrorNoCard = QStringLiteral("io.github.oroval_ventra.t6panel.Error.NoCard");
inline const QString kErrorInvalidValue = QStringLiteral("io.github.oroval_ventra.t6panel.Error.InvalidValue");
inline const QString kErrorNotReported = QStringLiteral("io.github.oroval_ventra.t6panel.Error.NotReported");
inline const QString kErrorBusy = QStringLiteral("io.github.oroval_ventra.t6panel.Error.Busy");
inline const QString kErrorRefused = QStringLiteral("io.github.oroval_ventra.t6panel.Error.Refused");
inline const QString kErrorTimedOut = QStringLiteral("io.github.oroval_ventra.t6panel.Error.TimedOut");

}  // namespace t6::panel::bus
