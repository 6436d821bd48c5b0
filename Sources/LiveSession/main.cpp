/*
 * Hands the process arguments to KestruneApp::main, whose result becomes the exit status.
 */
#include "LiveSession/KestruneApp.hpp"

int main(int argc, char** argv) { return kestrune::KestruneApp::main(argc, argv); }
