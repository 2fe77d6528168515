/*
 * Hands the command line to run_program, whose result becomes the exit status.
 */
#include "app/kelmorant.h"

int main(int argc, char **argv) { return run_program(argc, argv); }
