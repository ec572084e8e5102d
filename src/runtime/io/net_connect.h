// TCP connections by host and port or service name, this machine's host
// name, and lingering on close.
#pragma once
#include <string>

// Opens a TCP connection. host: a dotted decimal address, a host name, or
// empty for this machine's host name (cut at its first '.'). port: decimal
// digits, a tcp service name, or empty for the "Port number" of the server
// configuration (5001 when it was not read). Returns the socket, or -1 after
// a line in the server log.
int NETConnect(const char *host, const char *port);

// This machine's host name (at most 64 characters), or "" when the system
// does not give it.
std::string NETHostName();

// Turns SO_LINGER on with a linger time of 1 second.
void NETSetLinger(int socket);
