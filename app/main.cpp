#include "app/start_up.h"
#include "flows/program_wiring.h"

int main()
{
    return ftq::startUp(&ftq::wireFlows);
}
