// One poll of the feeds: for each feed, test for a change, download and read the document,
// then flag its items, stamp, store, purge what was not seen again, and take at most one new
// notification.
#include "Exception.h"
#include "HttpClient.h"
#include "MessageBox.h"
#include "OutilAnalyseRSS.h"
#include "PollLog.h"
#include "TDataModule.h"
#include "WebAddress.h"
#include "XmlDocument.h"
#include "functionWeb.h"

#include "FileDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <exception>
#include <optional>
#include <tuple>

namespace {

// A date-time as its fields (date, then time to the millisecond); "no date" is the epoch.
std::tuple<QDate, QTime> Fields(TDateTime value) {
    if (value.IsEmpty())
        return {QDate(1899, 12, 30), QTime(0, 0)};
    const QDateTime local = value.ToQDateTime();
    return {local.date(), local.time()};
}

// The file lives for one poll and is read back at once: no need to make it durable. It is made
// anew, never opened through a link or over a file that stands there (the previous feed's
// copy is removed first, a link itself and not what it points to).
void WriteTempFile(const QString& fileName, const QByteArray& content) {
    const QByteArray name = QFile::encodeName(fileName);
    unlink(name.constData());
    const FileDescriptor descriptor(open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!descriptor.Valid()) {
        const int error = errno;
        throw Exception(QStringLiteral("Cannot make the feed file %1: %2")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    QFile file;
    if (!file.open(descriptor.Get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) ||
        file.write(content) != content.size() || !file.flush())
        throw Exception(QStringLiteral("Cannot write the feed file %1: %2").arg(fileName, file.errorString()));
}

// What the network part of a feed's turn brought: no download, a document read into
// memory, or a document that could not be read (its failure kept).
struct FetchedFeed {
    bool downloaded = false;
    TDateTime downloadDate;
    std::optional<FeedContent> content;
    std::exception_ptr readFailure;
};

// The change test, the download and the reading of the document, before any store write:
// neither the network nor a slow document holds the store's write lock.
FetchedFeed FetchFeed(TAnalyseRSS& analyser) {
    FetchedFeed fetched;
    fetched.downloaded = analyser.FeedHasChanged(analyser.FeedURL) && analyser.DownloadFeed();
    if (!fetched.downloaded)
        return fetched;
    fetched.downloadDate = Now();
    try {
        fetched.content = analyser.AnalyseFile();
    } catch (const Exception&) {
        fetched.readFailure = std::current_exception();
    }
    return fetched;
}

// A commit that fails is shown as a failed guarded write is, and ends the turn: nothing of
// it was stored.
void CommitFeedTurn(TDataModuleBDD::FeedWriteTransaction& transaction) {
    try {
        transaction.Commit();
    } catch (const Exception& failure) {
        ShowMessage(failure.Message);
        throw;
    }
}

// The feed's writes in one short transaction, one commit at most: the flags, the download
// date and, for a document that was read, its domain and items, the purge of the items not
// seen again; then the hand-out, kept only once the transaction committed, so that no
// record is handed out whose row was rolled back. A document that could not be read ends
// the turn once the flags and the date are written, with nothing purged and nothing handed
// out.
void WriteFeedTurn(TAnalyseRSS& analyser, const FetchedFeed& fetched) {
    TDataModuleBDD& store = *analyser.Store;
    std::unique_ptr<TInfoNotification> taken;
    {
        TDataModuleBDD::FeedWriteTransaction transaction(store);
        store.FlagItemsToDelete(analyser.FeedID);
        if (fetched.downloaded) {
            store.SetFeedDownloadDate(analyser.FeedID, fetched.downloadDate);
            // The transaction's end commits what was written before.
            if (fetched.readFailure)
                std::rethrow_exception(fetched.readFailure);
            analyser.StoreFeedContent(*fetched.content);
            store.DeleteFlaggedItems(analyser.FeedID);
        }
        taken = store.TakeNewNotification(analyser.FeedID);
        CommitFeedTurn(transaction);
    }
    analyser.AddFeedNotification(std::move(taken));
}

bool IsSuccess(int statusCode) {
    return statusCode >= 200 && statusCode <= 299;
}

// One feed's turn. A failure ends this feed's turn only: what was stored stays, nothing of
// the feed is purged, and the run goes on with the next feed.
void RunFeedTurn(TAnalyseRSS& analyser) {
    try {
        WriteFeedTurn(analyser, FetchFeed(analyser));
    } catch (const Exception& failure) {
        qCWarning(PollLog).noquote() << "Feed" << analyser.FeedID << analyser.FeedURL
                                     << "turn ended:" << failure.Message;
    }
}

}  // namespace

void TAnalyseRSS::AnalyseFeeds() {
    if (FeedType == FeedType::Any) {
        if (FeedID != -1) {
            FeedURL = Store->GetFeedURL(FeedID);
            if (!FeedURL.isEmpty())
                RunFeedTurn(*this);
        }
        QFile::remove(TempFile);
        return;
    }
    const TFeedMap feeds = Store->GetFeedURLs(FeedType);
    FeedURL.clear();
    FeedID = -1;
    QFile::remove(TempFile);
    for (const auto& [id, url] : feeds) {
        FeedID = id;
        FeedURL = url;
        RunFeedTurn(*this);
    }
    QFile::remove(TempFile);
}

// An https address always counts as changed; an http one when its Last-Modified is later
// than the stored download date. Any failure counts as a change, and so does an address that
// reads as no web address: its download fails and says why.
bool TAnalyseRSS::FeedHasChanged(const QString& url) {
    const auto address = WebAddress::Parse(url);
    if (!address || address->Scheme() == TransferScheme::Https)
        return true;
    try {
        HttpClient->Head(*address);
        const TDateTime lastModified = TDateTime::FromQDateTime(HttpClient->ResponseLastModified());
        const TDateTime downloaded = Store->GetFeedDownloadDate(url);
        const bool changed = Fields(lastModified) > Fields(downloaded);
        if (!changed)
            qCInfo(PollLog).noquote() << "Feed" << url << "not changed since its last download";
        return changed;
    } catch (const std::exception& failure) {
        qCInfo(PollLog).noquote() << "Feed" << url << "change test failed, downloading:" << failure.what();
        return true;
    }
}

// The document of FeedURL into TempFile, fetched by the analyser's client at the address as
// it reads (WebAddress), over TLS for https. False on any failure, an address that reads as
// no web address (no request then) and an answer whose status is not 2xx included: an error
// page is no document of the feed, however well-formed.
bool TAnalyseRSS::DownloadFeed() {
    try {
        const auto address = WebAddress::Parse(FeedURL);
        if (!address) {
            qCWarning(PollLog).noquote() << "Feed" << FeedURL
                                         << "download failed: not an http or https address with a host";
            return false;
        }
        const RawHttpResponse response = GetInternetResponse(*HttpClient, *address);
        if (!IsSuccess(response.StatusCode)) {
            qCWarning(PollLog).noquote() << "Feed" << FeedURL << "download failed: status" << response.StatusCode;
            return false;
        }
        WriteTempFile(TempFile, response.Body);
        return true;
    } catch (const std::exception& failure) {
        qCWarning(PollLog).noquote() << "Feed" << FeedURL << "download failed:" << failure.what();
        return false;
    }
}

FeedContent TAnalyseRSS::AnalyseFile() {
    const XmlDocument document = XmlDocument::LoadFromFile(TempFile);
    return ReadFeedContent(document.Root());
}

void TAnalyseRSS::AddFeedNotification(std::unique_ptr<TInfoNotification> taken) {
    Notifications.push_back(std::move(taken));
}
