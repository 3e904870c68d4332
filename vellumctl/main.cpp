/*
 * Passes the arguments after the program name to VellumCtl, returning its status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "vellumctl/VellumCtl.h"

int main(int argc, char** argv)
{
    return VellumCtl(stdout, stderr).run(std::vector<std::string>(argv + 1, argv + argc));
}
