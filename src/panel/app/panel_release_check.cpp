#include "panel/app/panel_release_check.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "core/net/panel_check.h"
#include "core/net/version_service.h"
#include "panel/window/prompt_texts.h"

namespace t6::panel {

PanelReleaseCheck::PanelReleaseCheck(ReleaseCheckSettings settings, QWidget* window)
    : settings_(std::move(settings)), window_(window) {}

// The answer comes back to this object's thread as a queued call, which goes with the object.
void PanelReleaseCheck::Start() {
  const std::string today = GetTodayText();
  if (!IsPanelCheckDue(settings_.settingsPath, today)) return;
  worker_.Start([this, today](HttpAbort& abort) {
    const HttpContext context = CheckContext(*settings_.trace, abort, settings_.dnsOverHttpsUrl);
    std::optional<PanelOffer> offer = CheckPanelVersion(settings_.serviceUrl, settings_.settingsPath, today, context);
    if (!offer || abort.Aborted()) return;
    QMetaObject::invokeMethod(
        this, [this, found = std::move(*offer)] { Offer(found.softwareVersion, found.pageAddress); }, Qt::QueuedConnection);
  });
}

void PanelReleaseCheck::Offer(const std::string& softwareVersion, const std::string& pageAddress) {
  const QString text = QString::fromStdString(PanelReleasePromptText(softwareVersion, MakerSiteHost()));
  QMessageBox box(QMessageBox::NoIcon, tr("新面板提醒"), text, QMessageBox::Ok | QMessageBox::Cancel, window_);
  box.setObjectName(QStringLiteral("panelReleasePrompt"));
  box.setTextFormat(Qt::PlainText);
  if (box.exec() != QMessageBox::Ok) return;
  // Only web addresses ever reach the browser.
  if (IsWebAddress(pageAddress)) QDesktopServices::openUrl(QUrl(QString::fromStdString(pageAddress)));
}

}  // namespace t6::panel
