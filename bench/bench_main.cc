/*
 * Hands the command line to RunBenchmarks and returns its exit status.
 */
#include "bench/runner.h"

int main(int argc, char** argv) { return zelk::bench::RunBenchmarks(argc, argv); }
