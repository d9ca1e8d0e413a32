#pragma once

#include <QString>

#include <functional>

// The message of the Exception that action raises; a test failure (and empty text) when it
// raises none.
QString FailureMessage(const std::function<void()>& action);
