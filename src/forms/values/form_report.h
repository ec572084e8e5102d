// The form report (statement 111): the open display written as text, one
// line per row of its extent, trailing blanks cut.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/cache/form_buffer.h"

// The rows of the live buffer's open display; 3529 when it has no extent.
int16_t FMReportRows(FormBuffer *buffer, std::vector<std::string> &rows);
// FMReportRows written to the session's output channel.
int16_t FMFormReport(FormBuffer *buffer);
