#include "PictureLoader.h"

#include "HttpClient.h"
#include "TThread.h"
#include "UrlOpener.h"

namespace {

// Fetches and decodes one picture; the result is read by the end handler only.
class TThreadLoadPicture : public TThread {
public:
    TThreadLoadPicture(PictureLoader::Fetcher fetcher, QString address)
        : TThread(true), fetcher(std::move(fetcher)), address(std::move(address)) {}

    QImage Picture;

protected:
    void Execute() override {
        NameThread("picture");
        QImage decoded;
        if (decoded.loadFromData(fetcher(address)))
            Picture = std::move(decoded);
    }

private:
    PictureLoader::Fetcher fetcher;
    QString address;
};

}  // namespace

PictureLoader::PictureLoader(QObject* parent) : QObject(parent), fetcher(FetchWithHttpClient) {}

void PictureLoader::SetFetcher(Fetcher value) {
    fetcher = value ? std::move(value) : Fetcher(FetchWithHttpClient);
}

void PictureLoader::Load(const QString& address) {
    const quint64 load = ++latestLoad;
    auto* thread = new TThreadLoadPicture(fetcher, address);
    thread->SetFreeOnTerminate(true);
    thread->SetOnTerminate(this, [this, load](TThread* sender) {
        --running;
        const QImage& picture = static_cast<TThreadLoadPicture*>(sender)->Picture;
        if (load == latestLoad && !picture.isNull())
            emit Loaded(picture);
        emit WorkerEnded();
    });
    ++running;
    thread->Start();
}

void PictureLoader::Cancel() {
    ++latestLoad;
}

QByteArray PictureLoader::FetchWithHttpClient(const QString& address) {
    if (!IsWebAddress(address))
        return {};
    HttpClient client;
    client.SetHandleRedirects(true);
    return client.Get(address.trimmed());
}
