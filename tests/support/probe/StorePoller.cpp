// Polls the user's feeds of a data folder again and again until it is killed. Before each
// poll it writes "poll" to standard output, and after it the number of every item handed
// out, one a line. The tests kill it at random moments of its polls and then look at the
// store.
#include <unistd.h>

#include <string>

#include "OutilAnalyseRSS.h"

namespace {

// One write, so that a kill never leaves half a line.
bool WriteOut(const std::string& lines) {
    return lines.empty() || write(STDOUT_FILENO, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString dataFolder = QString::fromLocal8Bit(argv[1]);
    for (;;) {
        if (!WriteOut("poll\n"))
            return 1;
        TAnalyseRSS analyser(dataFolder);
        analyser.FeedType = FeedType::User;
        analyser.AnalyseFeeds();
        std::string lines;
        for (const auto& record : analyser.Notifications) {
            if (record)
                lines += std::to_string(record->GetID()) + '\n';
        }
        if (!WriteOut(lines))
            return 1;
    }
}
