/* The public header compiled as C, on its own: a host in C includes it like this. */
#include "include/i_zelk_asyn.h"

UniEntryFn zelk_public_header_uni_entry = 0;
