// VORNLEAF: divides a text file at its page markers into cutfiles.
#include "conkit/shell.h"
#include "pagesplit/leaf.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vornleaf::main_block); }
