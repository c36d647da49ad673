#pragma once

namespace t6::panel {

// The program: one panel per user, which runs until its window says it is finished.
class Ct6panelApp {
 public:
  // The exit status of the process.
  int InitInstance(int argc, char** argv);
};

}  // namespace t6::panel
