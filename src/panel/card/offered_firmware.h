#pragma once

#include <QDate>
#include <QObject>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "panel/card/card_settings.h"
#include "panel/card/worker_thread.h"

namespace t6 {
struct FirmwareOffer;
}

namespace t6::panel {

// The firmware the version service offers for the connected card: asked for on a worker thread
// once the card told its versions, verified there, and held, sized as it came, until the card's
// link changes.
class OfferedFirmware final : public QObject {
  Q_OBJECT

 public:
  explicit OfferedFirmware(const CardSettings& settings, QObject* parent = nullptr);

  // Asks the service about these versions; an answer that comes after the link changed is dropped.
  void Check(std::string hardwareVersion, std::string firmwareVersion);
  // The card's link came or went: the check on its way and the offer held were the old link's.
  void Forget();
  // The last check asked about these versions, and did so today.
  bool AskedToday(const std::string& hardwareVersion, const std::string& firmwareVersion) const;

  bool Held() const { return !image_.empty(); }
  std::span<const std::uint8_t> Image() const { return image_; }
  const std::string& Description() const { return description_; }
  const std::string& SoftwareVersion() const { return softwareVersion_; }
  const std::string& Sha256() const { return sha256_; }

 Q_SIGNALS:
  // An offer came, or the one held went.
  void changed();

 private:
  void Take(std::uint64_t check, const FirmwareOffer& offer);

  const CardSettings& settings_;
  std::uint64_t checks_ = 0;  // bumped whenever the link changes
  std::string askedHardware_;  // what the last check asked about, and on which day
  std::string askedFirmware_;
  QDate askedOn_;
  std::vector<std::uint8_t> image_;
  std::string description_;
  std::string softwareVersion_;
  std::string sha256_;
  WorkerThread worker_;  // last: joined before anything it uses goes
};

}  // namespace t6::panel
