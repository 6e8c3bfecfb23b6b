/*
 * Hands the command line to the single Core, then runs it.
 */
#include "kvrl_core.h"

int main(int argc, char* argv[])
{
    kvrl::Core::instance().init(argc, argv);
    kvrl::Core::instance().run();
    return 0;
}
