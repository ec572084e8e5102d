// Entry point of vakdbagent: the agent's work is VSVMain.
#include "agent_startup.h"

int main() { return VSVExitStatus(VSVMain()); }
