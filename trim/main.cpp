// VORNCROP: takes a range of columns from every line of a DOS text file.
#include "conkit/shell.h"
#include "trim/crop.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vorncrop::main_block); }
