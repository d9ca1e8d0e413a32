// What the main window's list costs on a store written before stored texts were capped: a
// feed whose rows hold descriptions of 50 MB each. Prints the time of reading the feed's list
// (GetFeedNotifications, every row) and the peak resident memory of the process that reads
// it (a child of its own, so that making the store does not count), with the length of the
// longest description read.
//
//   oversized_rows_bench [rows = 20] [megabytes per row = 50]
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <algorithm>

#include "BenchSupport.h"
#include "SqliteConnection.h"
#include "TDataModule.h"

namespace {

// Rows of the feed with descriptions of `megabytes` digits each, written by SQL alone.
void FillOversizedRows(const QString& file, int feedId, int rows, int megabytes) {
    SqliteConnection connection(file, false);
    connection.Execute("BEGIN");
    for (int row = 0; row < rows; ++row) {
        const std::string sql =
            "INSERT INTO TableData (Title, URL, Description, URLImage, MD5, URLID, ToDelete, New, DatePub) VALUES "
            "('Titre', 'https://bench.example/', hex(zeroblob(" +
            std::to_string(megabytes * 512 * 1024) + ")), '', 'id" + std::to_string(row) + "', " +
            std::to_string(feedId) + ", 0, 1, 45000)";
        connection.Execute(sql.c_str());
    }
    connection.Execute("COMMIT");
}

}  // namespace

// The child: opens the store and reads the feed's list once.
int ReadList(const QString& file, int feedId) {
    TDataModuleBDD store(nullptr, file);
    store.Init();
    QElapsedTimer timer;
    timer.start();
    qsizetype longest = 0;
    for (const auto& item : store.GetFeedNotifications(feedId, -1))
        longest = std::max(longest, item->GetDescription().size());
    std::printf("list read in %lld ms, longest description %lld UTF-16 units\n",
                static_cast<long long>(timer.elapsed()), static_cast<long long>(longest));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--read")
        return ReadList(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]));
    const int rows = argc > 1 ? std::stoi(argv[1]) : 20;
    const int megabytes = argc > 2 ? std::stoi(argv[2]) : 50;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("BDD.adb"));
    int feedId = 0;
    {
        TDataModuleBDD store(nullptr, file);
        store.Init();
        feedId = store.AddFeed(0, QStringLiteral("Flux"), QStringLiteral("https://bench.example/flux"));
        store.CloseDatabase();
    }
    FillOversizedRows(file, feedId, rows, megabytes);
    ChildOptions options;
    options.outputFile = folder.filePath(QStringLiteral("reader.txt"));
    const ChildFigures reader =
        RunChild({QString::fromLocal8Bit(argv[0]), QStringLiteral("--read"), file, QString::number(feedId)}, options);
    QFile said(options.outputFile);
    said.open(QIODevice::ReadOnly);
    std::printf("%d rows of %d MB: %s  reader's peak resident memory %ld MB\n", rows, megabytes,
                said.readAll().trimmed().constData(), reader.maxResidentKb / 1024);
    return reader.exited && reader.exitCode == 0 ? 0 : 1;
}
