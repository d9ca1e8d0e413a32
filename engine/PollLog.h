#pragma once

#include <QLoggingCategory>

// The poll's own account of what it passes over without telling the user: a change test or a
// download that failed, a feed whose turn ended. Silent unless switched on, for instance with
// QT_LOGGING_RULES="corvanelle.poll=true". Only info and warning messages are written to it.
Q_DECLARE_LOGGING_CATEGORY(PollLog)
