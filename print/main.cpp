// VORNTYPE: prints a text file on one of five printers, with pauses for changing
// paper and its own handling of a printer that is not ready.
//
// Choices this program makes:
// - Serial printers get Ä as 91 and Å as 93, where the Swedish and Finnish 7-bit
//   sets place them and where VORNSWAP puts them.
// - Page markers (a formfeed, or ".PAGE" in any case) pause every printer, the
//   Brother too: a user changing paper expects it.
// - After a pass the LA50 is initialised again as the Gabriele is, whatever ended
//   the pass, and nothing more is written to it.
// - The BIOS time-outs are put back at every end, a confirmed abort and a run-time
//   error included.
// - A printer that is a command ("|lp ...") is started by the first byte printed, so
//   a run that only shows files starts no print job.
// - A write that nothing tests stops the program with the write's code (159 out of
//   paper, 160 time-out, 162 other) as its run-time error.
#include "conkit/shell.h"
#include "print/vorntype.h"

int main(int argc, char** argv) { return conkit::run_main(argc, argv, vorntype::main_block); }
