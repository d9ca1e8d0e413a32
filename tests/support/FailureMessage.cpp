/*
 * Runs the action and returns the text of the Exception it raises; other exception types pass
 * through.
 */
#include "FailureMessage.h"

#include "Exception.h"

#include <gtest/gtest.h>

QString FailureMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& failure) {
        return failure.Message;
    }
    ADD_FAILURE() << "no exception was raised";
    return {};
}
