#pragma once

#include <array>

namespace t6::panel {

// What the controls say, as the window's integer variables: radio group indexes, check states,
// slider positions and the numbers shown in the value labels.
struct DialogValues {
  int scene = 0;
  int preset = 0;
  int key = 0;
  std::array<int, 4> volumePosition{};
  std::array<int, 4> volumeLabel{};
  std::array<int, 4> reverbPosition{};
  std::array<int, 4> reverbLabel{};
  int denoiseSwitch = 0;
  int denoiseRange = 0;
  int denoiseRangeLabel = 0;
  int noiseFloor = 0;
  int noiseFloorLabel = 0;
  int pitch = 0;
  int pitchLabel = 0;
  int effectSwitch = 0;
  int ducking = 0;
  int promptTone = 0;
  int inEar = 0;
  int guobiao = 0;
  int stereoMix = 0;
  int charging = 0;
  int effectVolume = 0;
  int effectVolumeLabel = 0;
  // The settings byte that has no control; kept only so that it goes back to the card unchanged.
  int autoTouchApp = 0;
};

}  // namespace t6::panel
