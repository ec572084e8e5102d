// The data manager's directives ("@setdm", "@setdlog", "@chkdm" lines of
// the source) over the two counters of the system record, the header of
// the root directory: the next user database file number with the
// session's allocation direction, and the change-log sequence number. The
// reports go to standard error. And the one-shot system override that the
// "@syser" line sets, which lets one following rename or erase touch a
// system object.
#pragma once
#include <cstdint>

// "*** DMChkSys ***" and the line of the next user file number and the
// allocation direction.
void DMChkSys();
// The next user file number becomes number when it lies in 1 to 9999; the
// direction descending for the letter 'd', else ascending; the system
// record is written under the exclusive dictionary lock. 0 or the code.
int16_t DMSetSys(int16_t number, char letter);
// The change-log sequence number becomes number when that is above the
// current one (a lower one would make new change records collide and other
// agents miss changes); the system record is written under the exclusive
// dictionary lock. 0 or the code.
int16_t DMSetLogSeqNo(long number);

// The one-shot system override.
void DIRSetSysOverride(int on);
bool DIRSysOverride();
// Whether the override was set; it is cleared by the asking.
bool DIRTakeSysOverride();
