// The template database files of the installation home: one function per
// template, each writing its file into the folder given (which exists).
// Every function returns 0 or the error code of the step that failed; the
// caller (main.cpp, or a test) has started the storage engine with
// MKTStartStorage first and stops it with MKTStopStorage afterwards.
#pragma once
#include <cstdint>
#include <string>

// Starts the run-time pieces and the storage engine the writers need; 0 or
// an error code.
int16_t MKTStartStorage();
void MKTStopStorage();

// The root directory vak0001: its header and system record, the root object
// "VAK" with its index entry and directory descriptor, the list of used file
// numbers and the program-dependency index.
int16_t MKTWriteRootDirectory(const std::string &initDir);

// The users file vak0014 (records enciphered, index 20), the change log
// vak0087 (indexes 20 and 21) and the definitions file vak0099 (sub-files 0
// to 3 empty, indexes 20 to 25), all without records.
int16_t MKTWriteUsersFile(const std::string &initDir);
int16_t MKTWriteChangeLog(const std::string &initDir);
int16_t MKTWriteDefinitions(const std::string &initDir);
