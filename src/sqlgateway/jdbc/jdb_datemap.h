// The JDBC back end's date map, read from "mapdate.cfg" in the current
// directory at every JDBC connect: pairs of agent dates and server dates
// that rewrite date values (year-month-day with hyphens) on their way to the
// server and back. The null date is written "5549-03-08" inside the map.
//
// File: one pair a line, "agent ; server", each part optionally blank;
// '%' starts a comment; a line ends at its first CR or LF and longer lines
// than 999 characters are read in pieces of 999. The agent part holds at
// most 8 digits (yyyymmdd, fewer fill from the right); the server part
// digits and hyphens, cut to 12 characters. Empty: the null date.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t JDB_ERR_DATE_MAP = -100048;
#define JDB_NULL_DATE "5549-03-08"
#define JDB_DATE_MAP_FILE "mapdate.cfg"
#define JDB_DATE_MAP_MESSAGE "Error in the mapdate.cfg file."

struct DateMapEntry {
  double value = 0;      // the agent part as a number (0 when empty)
  char agent[11] = {};   // year-month-day, JDB_NULL_DATE for the null date
  char server[13] = {};  // the server part as written, JDB_NULL_DATE when empty
};

// The process's table, in the order of the file's lines.
const std::vector<DateMapEntry> &JDBDateMap();
// Empties the table and reads the map from the current directory: 0, or
// -100048 at the first faulty line (the entries before it stay). A file
// that cannot be opened leaves the map empty and is no error.
int32_t JDBReadDateMap();
// The same from a text held in memory (the file's bytes).
int32_t JDBParseDateMap(const char *text, size_t size);

// Rewrites a date variable of the arena in place (to the server: by agent
// form; from the server: by server form). A variable without an indicator
// keeps none. Nothing happens while the map is empty.
void JDBDateToServer(int32_t variable);
void JDBDateFromServer(int32_t variable);
// Replaces the date's digits in text (room for 13 bytes) by its SQL literal:
// NULL, or a date in single quotes. The number of characters written.
int JDBDateLiteral(char *text, bool isNull);
// Whether the map sends the agent date of this number to the server as null.
bool JDBDateMapsToNull(double value);
