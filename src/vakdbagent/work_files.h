// The work files that agents ended by a signal left behind: an agent names
// its work files after its process id (the compile work file "vakcomp.N",
// the session directory's file "vaksetd.N", the set work file "vaksett.Np"
// and the sort files "vakst0xx.Np" to "vakst3xx.Np" in the work path) and
// removes them at its end; one killed before its end cannot. The next agent
// that starts on the work path removes the files of every process id that
// no longer runs on this machine.
#pragma once
#include <string>

// The process id that a work file's name carries, or -1 when the name is
// not that of an agent's work file.
long VSVWorkFileOwner(const std::string &name);
// Removes the work files of the work path whose process has ended; returns
// how many were removed.
int VSVRemoveDeadWorkFiles();
