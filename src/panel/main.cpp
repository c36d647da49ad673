/*
 * Starts the panel application, passing the command line through and returning its exit code.
 */
#include "panel/app/panel_app.h"

int main(int argc, char** argv) { return t6::panel::RunPanel(argc, argv); }
