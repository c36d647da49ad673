#include "panel/app/ct6panel_app.h"

int main(int argc, char** argv) {
  t6::panel::Ct6panelApp application;
  return application.InitInstance(argc, argv);
}
