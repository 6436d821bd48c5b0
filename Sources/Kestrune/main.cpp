/*
 * Hands the command line to kestrune::KestruneApp::main, which runs the application.
 */
#include "Kestrune/Shell/KestruneApp.hpp"

int main(int argc, char** argv) {
    kestrune::KestruneApp::main(argc, argv);
    return 0;
}
