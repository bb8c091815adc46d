#pragma once

#include <curl/curl.h>

#include <memory>

// Easy handles lent to one request at a time and kept by the thread between requests. A handle
// keeps its live connections, so the next request of the thread to the same host goes over the
// connection of the last one; TLS sessions and resolved names are shared by every handle of the
// process, so a new connection from any thread resumes the session instead of a full handshake.
// Connections themselves are never shared between threads: libcurl does not support one
// connection cache used by concurrent threads.

struct CurlHandleSockets;

// Gives the handle back to the cache of the thread that ends the request (a handle belongs to
// no thread, only to one request at a time): its options are reset, its connections kept.
struct CurlHandleReturner {
  CurlHandleSockets* sockets = nullptr;  // the open sockets of the handle's connections
  void operator()(CURL* handle) const;
};
using CurlHandlePtr = std::unique_ptr<CURL, CurlHandleReturner>;

// A handle with default options and the shared TLS sessions; null when libcurl is out of memory.
// A kept connection on which the server already sent something while it was idle (its TLS
// close_notify, most often) is closed first: libcurl 7.88 would take it for alive, send on it,
// find it dead, and send the request again on a new connection, which a POST must not be.
CurlHandlePtr AcquireCurlHandle();

// Closes the calling thread's kept handles and their connections (at shutdown, before libcurl's
// global clean-up). Other threads' handles end with their threads.
void DropThreadCurlHandles();
