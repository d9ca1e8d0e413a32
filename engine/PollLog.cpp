#include "PollLog.h"

// Only critical messages would pass by default, and the poll writes none.
Q_LOGGING_CATEGORY(PollLog, "corvanelle.poll", QtCriticalMsg)
