/*
 * On the offscreen platform, puts in a Qt message handler that drops one size-hint warning and
 * forwards everything else to the handler it replaced, restoring that handler on destruction.
 */
#include "panel/app/offscreen_messages.h"

#include <QGuiApplication>
#include <QString>

namespace t6::panel {

namespace {

QtMessageHandler previous = nullptr;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  previous(type, context, message);
}

}  // namespace

OffscreenMessages::OffscreenMessages() {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
  previous = qInstallMessageHandler(Pass);
  installed_ = true;
}

OffscreenMessages::~OffscreenMessages() {
  if (installed_) qInstallMessageHandler(previous);
}

}  // namespace t6::panel
