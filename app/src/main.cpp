// rodo: the desktop host of the registers module.
#include "rodo/app/application.h"

int main(int argc, char** argv) { return rodo::app::run(argc, argv); }
