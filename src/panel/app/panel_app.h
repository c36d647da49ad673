#pragma once

namespace t6::panel {

// The program: one panel per user, which runs until its window says it is finished. Returns the
// exit status of the process.
int RunPanel(int argc, char** argv);

}  // namespace t6::panel
