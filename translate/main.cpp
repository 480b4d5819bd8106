// VORNSWAP: translates the Scandinavian letters of a DOS text file.
#include "conkit/shell.h"
#include "translate/swap.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vornswap::main_block); }
