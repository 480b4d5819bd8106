// VORNTYPE: prints a text file on one of five printers.
#include "conkit/shell.h"
#include "print/vorntype.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vorntype::main_block); }
