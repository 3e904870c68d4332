/*
 * Passes argv whole, program name included, and returns run's status.
 */
#include <cstdio>

#include "verstamp/VerstampCommand.h"

int main(int argc, char** argv)
{
    return VerstampCommand::run(argc, argv, stdout, stderr);
}
