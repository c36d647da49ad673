#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/device/firmware_version.h"  // firmwareNumber's reading of the version, both ways
#include "core/model/field_table.h"
#include "core/link/card_identity.h"
#include "core/link/steps.h"
#include "core/model/params.h"

namespace t6 {

// The fields of a card that has not identified itself yet, and those a front checks names against
// before it reaches a card (t6ctl's arguments, a profile's file): the one model this program knows.
const FieldTable& DefaultTable();

// The card's three records as one set, in record order: reverb, settings, effects.
struct CardRecords {
  ReverbParams reverb{};
  AdvancedParams advanced{};
  TexiaoParams texiao{};

  std::span<const std::uint8_t> Bytes(RecordKind kind) const;
  std::span<std::uint8_t> Bytes(RecordKind kind);
  int ValueOf(const FieldInfo& field) const { return Bytes(field.record)[field.byte]; }
};

// Which of the three records, indexed by RecordKind.
using RecordSet = std::array<bool, 3>;

inline bool Contains(const RecordSet& set, RecordKind kind) { return set[static_cast<std::size_t>(kind)]; }

// The card's six texts about itself as UTF-8, converted once from the card's GBK.
struct CardTexts {
  std::string name;
  std::string model;
  std::string manufacturer;
  std::string serialNumber;
  std::string firmwareVersion;
  std::string hardwareVersion;
};

// A firmware write while it runs.
struct WriteProgress {
  int percent = 0;
  bool updateOverSent = false;  // the whole image went out and "updateOver" was sent
  bool silent = false;          // the card has not answered for the patience; still sent to
};

// What the card is now, as the fronts show it; copied out to views, never read back from one.
struct CardState {
  bool connected = false;
  // The fields of the card's model, chosen as it identified itself; the t6's until one did.
  const FieldTable* table = &DefaultTable();
  bool identified = false;     // the card told its texts in this link
  CardTexts identity;          // UTF-8
  CardIdentity identityAsSent; // the card's own bytes (GBK), as the About box takes them
  std::string cpSerial;        // empty until the card told it in this link
  std::optional<int> firmwareNumber;  // the firmware version as a number, when it reads as one
  std::optional<double> batteryVolts;  // the last battery report in this link
  int batteryReports = 0;              // in this link
  CardRecords records;  // what the card holds as far as the host knows: received, or sent since
  RecordSet received{};  // the records the card sent in this link; the others' values are not its
  int stereoMix = 0;     // the switches as last sent in this link; the card never reports them
  int charging = 0;
  std::optional<WriteProgress> write;  // while a firmware write runs
  int writePercent = 0;  // of the running write, or of the last one in this link once it ended
  std::uint8_t step = kStepIdle;       // the engine's current step

  // A field the card's firmware knows (the field table's rule).
  bool FirmwareKnows(const FieldInfo& field) const { return FirmwareHas(field, firmwareNumber); }
  // A field the card reported in this link, of a record it sent, that its firmware knows.
  bool Reported(const FieldInfo& field) const { return Contains(received, field.record) && FirmwareKnows(field); }
  // Every reported field, in record order.
  std::vector<const FieldInfo*> ReportedFields() const;
};

// What a change of the state touched; `fields` lists the fields whose values differ, in table
// order, so a view moves only their controls.
struct CardChanges {
  enum Part : unsigned {
    kConnection = 1u << 0,  // connected, or gone (everything else was cleared with it)
    kIdentity = 1u << 1,
    kSerial = 1u << 2,
    kBattery = 1u << 3,
    kRecords = 1u << 4,     // a record arrived or was sent; `fields` says which values moved
    kSwitches = 1u << 5,    // stereo mix or charging
    kWrite = 1u << 6,       // a write started or ended
    kStep = 1u << 7,        // the engine moved to another step
    kProgress = 1u << 8,    // a running write took another block
    kReply = 1u << 9,       // the card sent its records (a parameter reply), changed or not
  };
  unsigned parts = 0;
  std::vector<const FieldInfo*> fields;

  bool Has(Part part) const { return (parts & part) != 0; }
};

}  // namespace t6
