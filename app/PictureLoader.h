#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

// Loads the picture of a notification without ever blocking the main thread: the bytes are
// fetched and decoded on a worker thread, straight to the size at which the picture is shown
// (a large photograph is never held whole), and the picture comes back on the main thread
// through Loaded(). Only the latest load counts: a later Load() or Cancel() makes earlier
// results ignored. A failed load (transfer error, not a picture) is silent. A worker still
// running when the loader is destroyed finishes on its own and delivers nothing.
class PictureLoader : public QObject {
    Q_OBJECT

public:
    // Runs on the worker thread and returns the bytes at the address, raising on failure.
    // It must touch nothing but its own objects.
    using Fetcher = std::function<QByteArray(const QString& address)>;

    explicit PictureLoader(QObject* parent = nullptr);

    // The default fetches http and https addresses with the platform's HTTP client,
    // following redirects, within its connect and stall time-outs.
    void SetFetcher(Fetcher value);
    // The picture is fitted into `box` as FittedSize() says.
    void Load(const QString& address, const QSize& box);
    void Cancel();
    // Workers started by this loader that have not ended yet.
    int Running() const { return running; }

    static QByteArray FetchWithHttpClient(const QString& address);
    // The size of a picture fitted to the box's width, keeping its proportions; one that
    // would then be taller than the box is fitted into the box whole instead.
    static QSize FittedSize(const QSize& picture, const QSize& box);
    // The picture in the bytes, decoded at its fitted size with smooth scaling (a null
    // image when the bytes hold no picture).
    static QImage DecodeFitted(const QByteArray& bytes, const QSize& box);

signals:
    // The picture of the latest load, decoded at its fitted size.
    void Loaded(const QImage& picture);
    // A worker has ended, whatever its outcome (after Loaded() when it delivered).
    void WorkerEnded();

private:
    Fetcher fetcher;
    quint64 latestLoad = 0;
    int running = 0;
};
