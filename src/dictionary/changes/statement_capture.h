// Statement-text capture: the text of the statement being read, kept with
// runs of blanks folded to one (not inside quoted strings), so that the
// change log can record which statement changed the dictionary. The buffer
// holds up to 255 characters; when it grows past 254 its front is cut at a
// blank at or before position 253 into an overflow line.
#pragma once
#include <string>
#include <vector>

// Empties the capture (and its overflow lines).
void DIRCaptureReset();
// Appends one delivered character: 0 for a line end or an unquoted '%';
// raw inside quoted strings.
void DIRCaptureAppend(int c, int raw);
// The captured text of the statement in hand, up to its first NUL (what
// the change log stores); its length.
int DIRCapturedText(const char **text);
// The buffer as it stands, NULs included.
std::string DIRCaptureBuffer();
// The lines cut off its front since the last reset.
const std::vector<std::string> &DIRCaptureOverflow();
