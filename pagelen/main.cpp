// VORNSPAN: reports the rows and width of every page of a DOS text file.
#include "conkit/shell.h"
#include "pagelen/span.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vornspan::main_block); }
