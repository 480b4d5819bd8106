// VORNSEG: divides a text file into cutfiles of a fixed number of rows.
#include "conkit/shell.h"
#include "cut/seg.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vornseg::main_block); }
