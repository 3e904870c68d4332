/*
 * Hands the arguments, without the program name, to the command runner.
 */
#include <iostream>

#include "tools/qnpdf/QNPdfCommand.h"

int main(int argc, char** argv)
{
    return QNPdfCommand::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
