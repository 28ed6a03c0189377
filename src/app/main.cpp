/*
 * Hands the arguments to runProgram and returns its result as the exit status.
 */
#include "app/commands.h"

int main(int argc, char** argv) { return nr4::app::runProgram(argc, argv); }
