/*
 * Asks the version service, at most once a day, whether a newer panel exists, and offers it to the
 * user. Start runs the request on a worker thread and hands any offer back to this object's thread
 * through a queued call. Offer then shows a modal OK/Cancel box and, on OK, opens the release page
 * in the browser.
 */
#include "panel/app/panel_release_check.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "core/base/visible_text.h"
#include "core/net/panel_check.h"
#include "core/net/version_service.h"
#include "panel/window/prompt_texts.h"

namespace t6::panel {

PanelReleaseCheck::PanelReleaseCheck(ReleaseCheckSettings settings, QWidget* window)
    : settings_(std::move(settings)), window_(window) {}

// The answer comes back to this object's thread as a queued call, which goes with the object.
void PanelReleaseCheck::Start() {
  const std::string today = GetTodayText();
  // Whether a check is due is decided from the settings file and today's text; when it is not, no
  // request is made.
  if (!IsPanelCheckDue(settings_.settingsPath, today)) {
    settings_.trace->WriteLine("panel check: done today already");
    return;
  }
  // today is captured by value, so the worker records the same day that was checked here.
  worker_.Start([this, today](HttpAbort& abort) {
    const HttpContext context = CheckContext(*settings_.trace, abort, settings_.dnsOverHttpsUrl);
    settings_.trace->WriteLine("panel check: asking " + settings_.serviceUrl + " about a newer panel");
    std::optional<PanelOffer> offer = CheckPanelVersion(settings_.serviceUrl, settings_.settingsPath, today, context);
    // An aborted check posts nothing back, so no prompt appears for a cancelled request.
    if (abort.Aborted()) return;
    settings_.trace->WriteLine(offer ? "panel check: offered panel " + VisibleText(offer->softwareVersion) + " at " +
                                           VisibleText(offer->pageAddress)
                                     : std::string("panel check: no newer panel offered"));
    if (!offer) return;
    QMetaObject::invokeMethod(
        this, [this, found = std::move(*offer)] { Offer(found.softwareVersion, found.pageAddress); }, Qt::QueuedConnection);
  });
}

void PanelReleaseCheck::Offer(const std::string& softwareVersion, const std::string& pageAddress) {
  const QString text = QString::fromStdString(PanelReleasePromptText(softwareVersion, MakerSiteHost()));
  QMessageBox box(QMessageBox::NoIcon, tr("新面板提醒"), text, QMessageBox::Ok | QMessageBox::Cancel, window_);
  box.setObjectName(QStringLiteral("panelReleasePrompt"));
  box.setTextFormat(Qt::PlainText);
  // Cancel, or closing the box, opens nothing.
  if (box.exec() != QMessageBox::Ok) return;
  // Only web addresses ever reach the browser.
  if (IsWebAddress(pageAddress)) QDesktopServices::openUrl(QUrl(QString::fromStdString(pageAddress)));
}

}  // namespace t6::panel
