#pragma once

#include <string>

#include "LoopbackServer.h"

// Answers of a hostile server, for the tests of the transfer limits. Each ends early when
// the client hangs up or the server stops.

// Sends body two bytes a second: slow, yet never slow enough to count as a stall.
void AnswerTrickling(LoopbackServer& server, httplib::Response& response, std::string body);

// Sends chunk again and again, up to most bytes in all (far beyond any limit under test).
void AnswerAtLength(httplib::Response& response, std::string chunk, long long most, const std::string& contentType);
