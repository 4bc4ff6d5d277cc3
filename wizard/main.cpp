#include "wizard/application.h"

int main(int argc, char** argv) { return tarnwell_main(argc, argv); }
