/*
 * Hands the command line and the flow wiring to the start-up routine.
 */
#include "app/start_up.h"
#include "flows/program_wiring.h"

int main(int argc, char **argv)
{
    return ftq::startUp(argc, argv, &ftq::wireFlows);
}
