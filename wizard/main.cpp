#include "wizard/tarnwell_shel.h"

int main(int argc, char** argv) { return tarnwell_main(argc, argv); }
