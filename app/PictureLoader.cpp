#include "PictureLoader.h"

#include "HttpClient.h"
#include "TThread.h"
#include "UrlOpener.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Fetches and decodes one picture; the result is read by the end handler only.
class TThreadLoadPicture : public TThread {
public:
    TThreadLoadPicture(PictureLoader::Fetcher fetcher, QString address, QSize box)
        : TThread(true), fetcher(std::move(fetcher)), address(std::move(address)), box(box) {}

    QImage Picture;

protected:
    void Execute() override {
        NameThread("picture");
        Picture = PictureLoader::DecodeFitted(fetcher(address), box);
    }

private:
    PictureLoader::Fetcher fetcher;
    QString address;
    QSize box;
};

}  // namespace

PictureLoader::PictureLoader(QObject* parent) : QObject(parent), fetcher(FetchWithHttpClient) {}

void PictureLoader::SetFetcher(Fetcher value) {
    fetcher = value ? std::move(value) : Fetcher(FetchWithHttpClient);
}

void PictureLoader::Load(const QString& address, const QSize& box) {
    const quint64 load = ++latestLoad;
    auto* thread = new TThreadLoadPicture(fetcher, address, box);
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

QSize PictureLoader::FittedSize(const QSize& picture, const QSize& box) {
    if (picture.isEmpty() || box.isEmpty())
        return picture;
    // A real number: the height of a picture far taller than wide passes int at the box's width.
    // It is rounded only once it fits, and one that rounds above the box does not fit.
    const double heightAtBoxWidth = double(picture.height()) * box.width() / picture.width();
    if (heightAtBoxWidth < box.height() + 0.5)
        return QSize(box.width(), qMax(1, qRound(heightAtBoxWidth)));
    return picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The reader learns the picture's size from its header and decodes straight to the fitted
// size: a JPEG decoder then never expands the full picture, and other formats are scaled
// right after decoding, so that only the fitted picture outlives this call.
QImage PictureLoader::DecodeFitted(const QByteArray& bytes, const QSize& box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        // A picture turned a quarter by its orientation tag is scaled before it is turned.
        const bool turned =
            reader.autoTransform() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize fitted = FittedSize(turned ? size.transposed() : size, box);
        reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    QImage picture = reader.read();
    if (picture.isNull() || size.isValid())
        return picture;
    // A format that gives its size only once decoded.
    return picture.scaled(FittedSize(picture.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
