// Polls the user's feeds of a data folder again and again until it is killed. After each
// poll it writes the number of every item handed out, one a line, to standard output. The
// tests kill it at random moments and then look at the store.
#include <unistd.h>

#include <string>

#include "OutilAnalyseRSS.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString dataFolder = QString::fromLocal8Bit(argv[1]);
    for (;;) {
        TAnalyseRSS analyser(dataFolder);
        analyser.FeedType = FeedType::User;
        analyser.AnalyseFeeds();
        std::string lines;
        for (const auto& record : analyser.Notifications) {
            if (record)
                lines += std::to_string(record->GetID()) + '\n';
        }
        // One write, so that a kill never leaves half a line.
        if (!lines.empty() && write(STDOUT_FILENO, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            return 1;
    }
}
