/*
 * Serializes card requests that arrive over the bus: one request is active at a time and the rest
 * wait in a queue in arrival order. A request that fails its up-front checks is answered at once.
 * Otherwise Begin has the dialog send a command, and Wait arms a deadline. The dialog's signals
 * set acknowledged_, cardLost_ or engineError_, which Run hands to Continue. Continue then sends
 * the next record of a Set or finishes the request. Every answer goes out through Reply, as an
 * empty reply or as an error with a readable message.
 */
#include "panel/bus/card_bus_requests.h"

#include <QTimer>

#include <algorithm>
#include <span>

#include "core/device/opcodes.h"
#include "core/net/firmware_check.h"
#include "core/update/battery_check.h"
#include "panel/app/ct6panel_dlg.h"
#include "panel/bus/card_bus_names.h"

namespace t6::panel::bus {

namespace {

// Effects are numbered from 1, so 0 and 37 are both refused.
constexpr uint kEffectCount = 36;
// Records of one Set go to the card in this order, whatever order the fields came in.
constexpr RecordKind kRecordOrder[] = {RecordKind::kReverb, RecordKind::kAdvanced, RecordKind::kTexiao};

std::optional<Refusal> CheckEffect(uint effect) {
  if (effect >= 1 && effect <= kEffectCount) return std::nullopt;
  return Refusal{kErrorInvalidValue, QStringLiteral("bad effect %1: the effects are 1..%2").arg(effect).arg(kEffectCount)};
}

std::optional<Refusal> CheckImage(const QByteArray& image) {
  // An empty image is refused, and so is one larger than kMaxFirmwareImage bytes.
  if (!image.isEmpty() && image.size() <= static_cast<qsizetype>(kMaxFirmwareImage)) return std::nullopt;
  return Refusal{kErrorInvalidValue,
                 QStringLiteral("the image is %1 bytes: it must be 1..%2").arg(image.size()).arg(kMaxFirmwareImage)};
}

// Only the verdict is used here. BeginSet parses the fields again and checks them against the card
// once the request is active.
std::optional<Refusal> CheckSet(const FieldValues& fields) {
  std::vector<FieldChange> changes;
  return CheckFieldValues(fields, changes);
}

}  // namespace

CardBusRequests::CardBusRequests(QDBusConnection connection, Ct6panelDlg& dialog, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), dialog_(dialog) {
  deadline_ = new QTimer(this);
  deadline_->setSingleShot(true);
  connect(deadline_, &QTimer::timeout, this, &CardBusRequests::OnDeadline);
  // Direct connections run the slots inside the dialog's emit, so the flags are already set when
  // the emitting call returns.
  connect(&dialog_, &Ct6panelDlg::cardStateChanged, this, &CardBusRequests::OnCardStateChanged, Qt::DirectConnection);
  connect(&dialog_, &Ct6panelDlg::cardLost, this, &CardBusRequests::OnCardLost, Qt::DirectConnection);
  connect(&dialog_, &Ct6panelDlg::engineFailed, this, &CardBusRequests::OnEngineFailed, Qt::DirectConnection);
}

CardBusRequests::~CardBusRequests() {
  // Requests still open, whether active or queued, are answered so their callers are not left
  // waiting.
  const Refusal ending{kErrorNoCard, QStringLiteral("the panel is ending")};
  if (active_) Reply(active_->message, ending);
  for (const Request& request : queue_) Reply(request.message, ending);
}

void CardBusRequests::Set(const FieldValues& fields, const QDBusMessage& message) {
  Request request(Kind::kSet, message);
  request.fields = fields;
  Enqueue(std::move(request), CheckSet(fields));
}

void CardBusRequests::SetMix(bool on, const QDBusMessage& message) {
  Request request(Kind::kMix, message);
  request.on = on;
  Enqueue(std::move(request), std::nullopt);
}

void CardBusRequests::SetCharge(bool on, const QDBusMessage& message) {
  Request request(Kind::kCharge, message);
  request.on = on;
  Enqueue(std::move(request), std::nullopt);
}

void CardBusRequests::PlayEffect(uint effect, const QDBusMessage& message) {
  Request request(Kind::kPlay, message);
  request.effect = effect;
  Enqueue(std::move(request), CheckEffect(effect));
}

void CardBusRequests::Flash(const QByteArray& image, const QDBusMessage& message) {
  Request request(Kind::kFlash, message);
  request.image = image;
  Enqueue(std::move(request), CheckImage(image));
}

// What is wrong whatever the card answers is said at once, and so is a firmware write under way:
// a request queued behind it would wait for minutes.
void CardBusRequests::Enqueue(Request request, std::optional<Refusal> refusal) {
  if (!refusal && dialog_.Updating()) refusal = Refusal{kErrorBusy, QStringLiteral("a firmware write is running")};
  if (refusal) {
    Reply(request.message, refusal);
    return;
  }
  // Run starts this request only when nothing is active; otherwise it waits behind the others.
  queue_.push_back(std::move(request));
  Run();
}

void CardBusRequests::Run() {
  // An active request that was acknowledged or lost its card is settled first, which may free the
  // slot for the next one.
  if (active_ && (cardLost_ || acknowledged_)) Continue();
  while (!active_ && !queue_.empty()) {
    active_ = std::move(queue_.front());
    queue_.pop_front();
    // The per-request state is reset so that flags left by the previous request cannot settle this
    // one.
    recordsLeft_.clear();
    waiting_ = false;
    cardLost_ = false;
    engineError_.reset();
    // A request refused by Begin is answered and the loop moves on, so one refusal does not stall
    // the queue.
    if (auto refusal = Begin()) Finish(refusal);
  }
}

// The card is asked only when it can take the request; each check's error says what it lacks.
std::optional<Refusal> CardBusRequests::Begin() {
  if (!dialog_.Connected()) return Refusal{kErrorNoCard, QStringLiteral("no card is connected")};
  if (dialog_.Updating()) return Refusal{kErrorBusy, QStringLiteral("a firmware write is running")};
  // Set takes its own path before the check that the card has reported its settings.
  if (active_->kind == Kind::kSet) return BeginSet();
  if (!dialog_.Engine().ParamsReceived()) {
    return Refusal{kErrorNotReported, QStringLiteral("the card has not reported its settings yet; nothing was sent")};
  }
  switch (active_->kind) {
    case Kind::kMix:
      dialog_.SetMixFromBus(active_->on);
      break;
    case Kind::kCharge:
      dialog_.SetChargeFromBus(active_->on);
      break;
    case Kind::kPlay:
      dialog_.PlayEffect(static_cast<int>(active_->effect));
      break;
    case Kind::kFlash:
      if (const auto volts = BatteryVolts(dialog_.Engine().BatteryText()); BatteryTooLowToWrite(volts)) {
        return Refusal{kErrorRefused, QString::fromStdString(LowBatteryMessage(*volts))};
      }
      // The progress at the start becomes the baseline that OnCardStateChanged compares against
      // when it restarts the deadline.
      progressSeen_ = dialog_.ProgressShown();
      dialog_.WriteFirmware(std::span(reinterpret_cast<const std::uint8_t*>(active_->image.constData()),
                                      static_cast<std::size_t>(active_->image.size())));
      break;
    case Kind::kSet:
      break;
  }
  return Wait();
}

// Every field is checked before anything is sent; the window then shows all of them at once, and
// each record they touch goes to the card once, after the one before was acknowledged.
std::optional<Refusal> CardBusRequests::BeginSet() {
  std::vector<FieldChange> changes;
  if (auto refusal = CheckFieldValues(active_->fields, changes)) return refusal;
  if (auto refusal = CheckFieldsAgainstCard(changes, dialog_.Engine())) return refusal;
  dialog_.ApplyBusChanges(changes);
  for (const RecordKind kind : kRecordOrder) {
    // Each record goes out once, however many fields touch it. For example, two reverb fields and
    // one texiao field give the list reverb, texiao.
    const bool touched = std::any_of(changes.begin(), changes.end(), [kind](const FieldChange& c) { return c.kind == kind; });
    if (touched) recordsLeft_.push_back(kind);
  }
  return SendNextRecord();
}

std::optional<Refusal> CardBusRequests::SendNextRecord() {
  const RecordKind kind = recordsLeft_.front();
  recordsLeft_.pop_front();
  dialog_.SendRecord(kind);
  return Wait();
}

// A command the engine took leaves it in a step of its own until the card acknowledges it.
std::optional<Refusal> CardBusRequests::Wait() {
  // If the engine is still idle right after the send, it dropped the command without sending
  // anything.
  if (dialog_.Engine().CurrentStep() == kStepIdle) {
    return Refusal{kErrorInvalidValue, QStringLiteral("the values were refused before anything was sent")};
  }
  // acknowledged_ is cleared on every send, so an acknowledgement of the previous record is not
  // taken for this one.
  acknowledged_ = false;
  waiting_ = true;
  deadline_->start(kAcknowledgeLimitMs);
  return std::nullopt;
}

void CardBusRequests::Continue() {
  waiting_ = false;
  acknowledged_ = false;
  if (cardLost_) {
    // A lost card ends the request, whatever else was seen.
    Finish(Refusal{kErrorNoCard, QStringLiteral("the card was removed")});
  } else if (active_->kind == Kind::kFlash) {
    Finish(FlashOutcome());
  } else if (recordsLeft_.empty()) {
    Finish(std::nullopt);
  } else if (auto refusal = SendNextRecord()) {
    Finish(refusal);
  }
}

// The window's own judgement of the write, with the card's reason when it failed.
std::optional<Refusal> CardBusRequests::FlashOutcome() const {
  // An engine failure reported during the write comes first. After that come the card's final
  // status and whether the whole image was written.
  if (engineError_) return Refusal{kErrorRefused, *engineError_};
  const std::optional<std::uint8_t> status = dialog_.Engine().UpdateOverStatus();
  if (!status) return Refusal{kErrorRefused, QStringLiteral("the firmware write ended before the card confirmed the image")};
  if (*status != kStatusOk) {
    // The status is shown as two hex digits, so 5 appears as 0x05.
    return Refusal{kErrorRefused, QStringLiteral("the card did not confirm the written image (status 0x%1)")
                                      .arg(*status, 2, 16, QLatin1Char('0'))};
  }
  if (!dialog_.FirmwareWrittenWhole()) {
    return Refusal{kErrorRefused, QStringLiteral("the card confirmed an image that was not written whole")};
  }
  return std::nullopt;
}

void CardBusRequests::Finish(const std::optional<Refusal>& refusal) {
  // The deadline is stopped so it cannot fire against the next request.
  deadline_->stop();
  waiting_ = false;
  Reply(active_->message, refusal);
  active_.reset();
}

void CardBusRequests::OnDeadline() {
  if (!active_) return;
  const QString message =
      active_->kind == Kind::kFlash
          ? QStringLiteral("the card took no firmware block for %1 s (at %2%)").arg(kAcknowledgeLimitMs / 1000).arg(progressSeen_)
          : QStringLiteral("the card did not acknowledge within %1 s").arg(kAcknowledgeLimitMs / 1000);
  Finish(Refusal{kErrorTimedOut, message});
  // Once the timed-out request is answered, the next queued one is started.
  Run();
}

void CardBusRequests::Reply(const QDBusMessage& message, const std::optional<Refusal>& refusal) {
  // Without a refusal the caller gets an empty success reply.
  connection_.send(refusal ? message.createErrorReply(refusal->error, refusal->message) : message.createReply());
}

void CardBusRequests::OnCardStateChanged() {
  // Signals that arrive while no command awaits an answer change nothing.
  if (!active_ || !waiting_) return;
  if (active_->kind != Kind::kFlash) {
    // Once seen, the acknowledgement stays: a change the user makes next has a step of its own.
    if (dialog_.Engine().CurrentStep() == kStepIdle) acknowledged_ = true;
    return;
  }
  // The time limit counts from the card's last progress: a whole image takes minutes.
  if (dialog_.ProgressShown() != progressSeen_) {
    progressSeen_ = dialog_.ProgressShown();
    deadline_->start(kAcknowledgeLimitMs);
  }
  // The write counts as done once the dialog no longer reports an update; FlashOutcome then judges
  // the result.
  if (!dialog_.Updating()) acknowledged_ = true;
}

void CardBusRequests::OnCardLost() {
  // The loss is only recorded here; Continue answers the request with a no-card error.
  if (active_) cardLost_ = true;
}

void CardBusRequests::OnEngineFailed(const QString& text) {
  // Failures outside a flash that is waiting are ignored. The kept text becomes the refusal
  // message in FlashOutcome.
  if (active_ && active_->kind == Kind::kFlash && waiting_) engineError_ = text;
}

}  // namespace t6::panel::bus
